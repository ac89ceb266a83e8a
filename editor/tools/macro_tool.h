// The "Macros" tab: a macro file chosen and loaded, its lines listed with
// the rejected ones on light red, and the macro run on the current map.
#pragma once

#include "editor/shell/tools/tool_base.h"
#include "editor/tools/macro.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

inline constexpr uint8_t kMacroToolId = 8;

class TMacroTool : public TORVUITool {
public:
    explicit TMacroTool(TToolMgr &mgr, uint8_t id = kMacroToolId) : TORVUITool(mgr, id) {}
    bool GetState(uint8_t id, bool &owned) override;
    void BuildUI() override;
    std::string TabCaption() const override { return "Macros"; }

    // The open dialog; on OK the file is loaded and its folder remembered.
    void Browse();
    // Loads the file: every line listed, rejected ones marked.
    void LoadMacro(const std::string &file);
    // Runs the loaded macro on the map; false when nothing ran to the end.
    // Run is off while a run is under way (its lines let pending input run).
    bool Execute();
    void ShowProgress(const std::string &text, int percent);

    const TMacro *Macro() const { return macro_.get(); }
    // The lines as read, each with whether it is marked.
    const std::vector<std::pair<std::string, bool>> &Listed() const { return listed_; }
    bool RunEnabled() const;

private:
    std::string file_;
    // Shared with a run under way, which a macro loaded meanwhile must not
    // free.
    std::shared_ptr<TMacro> macro_;
    bool running_ = false;
    std::vector<std::pair<std::string, bool>> listed_;
    QPointer<QLineEdit> fileEdit_;
    QPointer<QListWidget> content_;
    QPointer<QPushButton> run_;
    QPointer<QLineEdit> status_;
    QPointer<QProgressBar> progress_;
};
