// The trace log as the editor runs it, for a test's lifetime: its problem
// lines ("*") call up the "unusual error" box, its error lines ("!") go to
// the log alone.
#pragma once

#include "editor/shell/support/global.h"
#include "editor/shell/support/tracer_form.h"

#include <QTemporaryDir>

#include <string>
#include <vector>

class EditorTraceLog {
public:
    EditorTraceLog()
    {
        Global().StartLog(folder_.path().toStdString());
        Global().Tracer()->Model().SetMessagePump({});
    }
    ~EditorTraceLog() { Global().StopLog(); }
    // The error lines ("!" after the time and two blanks) that hold the
    // text.
    std::vector<std::string> Errors(const std::string &text) const { return Lines('!', text); }
    // The problem lines ("*") that hold the text.
    std::vector<std::string> Problems(const std::string &text) const { return Lines('*', text); }

private:
    static std::vector<std::string> Lines(char mark, const std::string &text)
    {
        std::vector<std::string> found;
        for (const std::string &line : Global().Tracer()->Model().Lines())
            if (line.size() > 9 && line[9] == mark && line.find(text) != std::string::npos)
                found.push_back(line);
        return found;
    }
    QTemporaryDir folder_;
};
