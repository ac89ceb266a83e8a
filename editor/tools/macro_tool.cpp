/*
 * Lets the user choose a macro file, shows its lines and runs it on the current map. Browse hands
 * the chosen path to LoadMacro, which builds a fresh TMacro, connects its progress, import and
 * cleaner hooks, and fills the list from what AddLines returns. Execute then gives that macro the
 * map and tool manager and runs it, with progress coming back through ShowProgress. The running
 * flag, together with the loaded macro's line count, decides when Run can be pressed. The widgets
 * are tested before use outside BuildUI, so loading and running also work without the tab built.
 */
#include "editor/tools/macro_tool.h"

#include "editor/exchange/gml_import.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/reg_link.h"
#include "editor/shell/tools/tool_manager.h"
#include "editor/shell/tools/ui_builder.h"
#include "editor/tools/map_cleaner.h"

#include "platform/file_dialog.h"
#include "platform/text_codec.h"

#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>

namespace {

const QColor kMarked(255, 96, 96);

// The file's lines (see TMacro::SplitText); a file that cannot be read or
// holds NUL bytes is told and gives no lines.
bool ReadMacroLines(const std::string &file, std::vector<std::string> &lines)
{
    QFile f(QString::fromStdString(file));
    // Opened without the text flag, so line breaks reach SplitText untranslated and it can tell LF
    // files from CR ones.
    if (!f.open(QIODevice::ReadOnly)) {
        ErrorMessage("Cannot open the macro file \"" + PathToWindows1252(file) + "\".");
        return false;
    }
    const std::optional<std::vector<std::string>> split = TMacro::SplitText(f.readAll().toStdString());
    if (!split) {
        ErrorMessage("The macro file \"" + PathToWindows1252(file) + "\" is not a text file.");
        return false;
    }
    lines = *split;
    return true;
}

} // namespace

bool TMacroTool::GetState(uint8_t id, bool &owned)
{
    owned = id == id_;
    return owned;
}

void TMacroTool::BuildUI()
{
    TUIBuilder ui(tab_);
    const int width = tab_ ? tab_->width() : 240;
    auto *openBox = ui.New<QGroupBox>(nullptr, 0, 4, 0, 96, " Open Macro File ");
    fileEdit_ = ui.Add<QLineEdit>("edtMacroFile", openBox, 8, 24, width - 16, 22);
    fileEdit_->setReadOnly(true);
    TUIBuilder::ButtonFace(fileEdit_);
    auto *browse =
        ui.Add<QPushButton>("btnBrowse", openBox, width / 2 - 8, 24 + 36, width / 2, 25, "Browse ...");
    QObject::connect(browse, &QPushButton::clicked, [this] { Browse(); });

    auto *contentBox =
        ui.New<QGroupBox>(nullptr, 0, TUIBuilder::Below(openBox) + 12, 0, 400, " Macro Content ");
    content_ = ui.Add<QListWidget>("lstMacro", contentBox, 8, 24, width - 16, 400 - 32);

    run_ = ui.Add<QPushButton>("btnRunMacro", nullptr, 8, TUIBuilder::Below(contentBox) + 12, width - 16, 25,
                               "Run Macro");
    // A macro may have been loaded before the tab was built, so the state is worked out rather
    // than simply set to off.
    run_->setEnabled(RunEnabled());
    QObject::connect(run_.data(), &QPushButton::clicked, [this] { Execute(); });
    status_ = ui.Add<QLineEdit>("edtMacroStatus", nullptr, 8, TUIBuilder::Below(run_) + 12, width - 16, 22);
    status_->setReadOnly(true);
    TUIBuilder::ButtonFace(status_);
    progress_ =
        ui.Add<QProgressBar>("pbMacro", nullptr, 8, TUIBuilder::Below(status_) + 32 - 22, width - 16, 18);
    progress_->setRange(0, 100);
    TORVUITool::BuildUI();
}

// The map is not part of this test; Execute checks for it separately and returns false without
// one.
bool TMacroTool::RunEnabled() const { return !running_ && macro_ && macro_->Count() > 0; }

void TMacroTool::Browse()
{
    std::string folder;
    Global().AppKey().ReadString("MacroLib", folder, Global().DocumentsFolder());
    FileDialogRequest request;
    request.title = "Open Macro File";
    request.initialPath = folder;
    request.flags = OFN_FILEMUSTEXIST;
    const std::optional<std::string> chosen = ShowOpenFileDialog(request);
    if (chosen) {
        // The folder is stored before the file is read, so it is remembered even when loading
        // fails.
        Global().AppKey().WriteString("MacroLib",
                                      QFileInfo(QString::fromStdString(*chosen)).path().toStdString());
        LoadMacro(*chosen);
    } else
        file_.clear();
    if (fileEdit_) {
        fileEdit_->setText(QFileInfo(QString::fromStdString(file_)).fileName());
        fileEdit_->setToolTip(QString::fromStdString(file_));
    }
}

void TMacroTool::LoadMacro(const std::string &file)
{
    file_ = file;
    // A new object replaces the old one instead of being refilled, because a run under way may
    // still be using the old one. If the read then fails, the new macro has no lines and Run stays
    // off.
    macro_ = std::make_shared<TMacro>();
    macro_->OnProgress = [this](TMacro &, const std::string &text, int percent) {
        ShowProgress(text, percent);
    };
    macro_->ImportGml = [](TPMap &map, const std::string &gml) {
        TGMLImportModel().ImportFile(map, gml, TGMLImportModel::FastTrackChosen);
    };
    macro_->OpenCleaner = [](TPMap &map) {
        auto *cleaner = new TfrmCleaner;
        // Nobody keeps a pointer to this window, so closing it must free it.
        cleaner->setAttribute(Qt::WA_DeleteOnClose);
        // The map has to be set before the window is shown: showing it queues the cleaning run,
        // which starts from the event loop and reads the map then.
        cleaner->SetMap(&map);
        cleaner->ShowModeless();
    };
    listed_.clear();
    std::vector<std::string> lines;
    if (ReadMacroLines(file, lines))
        listed_ = macro_->AddLines(lines);
    if (content_) {
        content_->clear();
        for (const auto &[line, marked] : listed_) {
            // Constructing the item with the list as parent appends it and gives the list
            // ownership.
            auto *item = new QListWidgetItem(FromWindows1252(line), content_);
            if (marked)
                item->setBackground(kMarked);
        }
    }
    if (fileEdit_) {
        fileEdit_->setText(QFileInfo(QString::fromStdString(file_)).fileName());
        fileEdit_->setToolTip(QString::fromStdString(file_));
    }
    if (run_)
        run_->setEnabled(RunEnabled());
}

bool TMacroTool::Execute()
{
    // Tested again here, not just on the button, because Execute can also be called directly.
    if (!RunEnabled() || !map_)
        return false;
    // The map is the one current at the click, heard closing from here on:
    // the trace lines let pending messages run (a click on another tab, on
    // its close glyph, on Browse or Run).
    const std::shared_ptr<TMacro> macro = macro_;
    // Set before the first trace line, which may let a second click on Run through; that click
    // then finds RunEnabled false.
    running_ = true;
    if (run_)
        run_->setEnabled(false);
    // Restores the button on every way out, exceptions included. It is declared before the trace
    // object and so destroyed after it, which keeps the flag set until the trace has ended.
    // RunEnabled then looks at the macro loaded by that time, which may not be the one that ran.
    const auto ended = qScopeGuard([this] {
        running_ = false;
        if (run_)
            run_->setEnabled(RunEnabled());
    });
    macro->Map = map_;
    macro->ToolMgr = &mgr_;
    // Needs the map assigned above, and must come before the trace lines, during which the map
    // could close unheard.
    macro->Watch();
    const TTraceSteps trace("TMacroTool.Execute()");
    Global().TraceText(file_);
    return macro->Run();
}

void TMacroTool::ShowProgress(const std::string &text, int percent)
{
    if (status_) {
        status_->setText(FromWindows1252(text));
        // setText only schedules a paint, which would wait for the event loop while the run holds
        // the thread; repaint draws the text at once.
        status_->repaint();
    }
    if (progress_)
        progress_->setValue(percent);
}
