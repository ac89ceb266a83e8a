// Macros: small text files of commands run line by line against a map
// document. A line is "word(argument)"; the words are a fixed set that
// picks, creates and styles layers, selects objects by identifier, layer
// or area, moves or copies the selection, imports GML files from a folder,
// cuts the map to a stencil, opens the map cleaner, fires a few tools and
// control commands, and waits.
#pragma once

#include "editor/shell/map/krt_control.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class TPMap;
class TToolMgr;

// An argument that looks like a number but is not the whole number its
// command needs: the run stops at its line.
class EMacroConversion : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The clock that wait polls, in milliseconds; a hook lets tests drive it.
using MacroClock = std::function<int64_t()>;
// Installs a clock (an empty one restores the steady clock); returns the
// previous one.
MacroClock SetMacroClock(MacroClock clock);

class TMacro {
public:
    // The known command words, sorted.
    static const std::vector<std::string> &Commands();

    // An empty line or one beginning with "!" after trimming.
    static bool IsComment(const std::string &line);
    // The normalised line word + "(" + argument + ")" of a command line, or
    // false when the line has no "(" at position 2 or later with a ")"
    // after it.
    static bool ParseLine(const std::string &line, std::string &normalised);
    // The text before the first "(", in lower case.
    static std::string CommandOf(const std::string &line);
    // The text after the first "(" up to the line's last character.
    static std::string ArgumentOf(const std::string &line);
    // The argument as a signed 32-bit hexadecimal number; -1 when empty or
    // malformed.
    static int32_t HexValue(const std::string &argument);

    // The lines of a macro file's bytes, split at LF (at CR when they hold
    // no LF) and trimmed of blanks and control bytes; the break that ends
    // the last line starts no line. Nothing for bytes holding a NUL.
    static std::optional<std::vector<std::string>> SplitText(const std::string &bytes);
    // Offers each line as read: a command line that parses and whose word
    // is known is stored. The lines as listed, each marked when rejected
    // (comments are not).
    std::vector<std::pair<std::string, bool>> AddLines(const std::vector<std::string> &lines);
    // Stores a normalised line whose word is known: its index, else -1.
    int Add(const std::string &normalised);
    int Count() const { return int(lines_.size()); }
    const std::string &Line(int i) const { return lines_.at(size_t(i)); }

    TMacro() = default;
    TMacro(const TMacro &) = delete;
    TMacro &operator=(const TMacro &) = delete;
    // Stops hearing a watched map. Watch sets how, so that the text side of
    // the macros builds and links without the map.
    ~TMacro()
    {
        if (unwatch_)
            unwatch_(*this);
    }

    // Runs every line in order, then Finish. A line whose argument cannot be
    // converted stops the run: Finish still runs, a message names the line
    // and the result is false. The trace lines let pending messages run: a
    // map closed meanwhile ends the run before its next line (false).
    bool Run();
    // Hears Map's closing from now to the end of the next run: a caller
    // that writes trace lines before Run watches first.
    void Watch();
    // Lets the held event go and fires the content and selection events.
    void Finish();

    // The layer of a whole number above 0 by number, else by name. Throws
    // EMacroConversion for a number that is not whole.
    IKrtObject ResolveLayer(const std::string &argument) const;

    TPMap *Map = nullptr;
    TToolMgr *ToolMgr = nullptr;
    IKrtObject CurrentLayer;
    std::function<void(TMacro &, const std::string &, int)> OnProgress;
    // Square metres; the area selections take polygons strictly larger.
    double MinArea = 0;
    // Ends with "/" when set.
    std::string GmlFolder;
    // Imports one GML file into the map; unset, importgml does nothing.
    std::function<void(TPMap &, const std::string &)> ImportGml;
    // Opens the map cleaner on the map without waiting; unset, clean does
    // nothing.
    std::function<void(TPMap &)> OpenCleaner;

private:
    void MapClosing(TPMap &map);
    void Unwatch();
    void RunLine(const std::string &line);
    void SetLayer(const std::string &argument);
    void SelectAreasInside(const std::string &identifier, bool layerFilter);
    IKrtObject TargetLayer(const std::string &argument) const;
    void MoveSelection(const std::string &argument, bool copy);
    void ImportGmlMatching(const std::string &part);
    void Wait(const std::string &argument);

    std::vector<std::string> lines_;
    TPMap *watched_ = nullptr;
    void (*unwatch_)(TMacro &) = nullptr;
};
