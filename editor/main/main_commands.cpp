// The dispatch of tool ids from buttons, menu items and shortcuts, the
// enabled states, the tool tabs, the keyboard, and the main window's own
// commands: files, import and export, maintenance and launchers.
#include "editor/main/main_form.h"

#include "editor/exchange/exchange_forms.h"
#include "editor/shell/catalogue/shortcuts.h"
#include "editor/shell/catalogue/tool_button.h"
#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/main/main_rules.h"
#include "editor/shell/map/map_scopes.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/dialogs/options.h"
#include "editor/shell/dialogs/small_dialogs.h"
#include "editor/shell/layers/layer_list.h"
#include "editor/shell/standins/dialogs.h"
#include "editor/shell/support/data_folders.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/paths.h"
#include "editor/shell/support/shell_routines.h"
#include "editor/shell/support/tracer_form.h"
#include "editor/shell/tools/tool_framework.h"
#include "editor/shell/tools/undo_redo_tools.h"
#include "editor/tools/map_cleaner.h"

#include "platform/file_dialog.h"
#include "platform/input_turns.h"
#include "platform/text_codec.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include <map>

namespace {

constexpr int32_t kCleanerActionCode = 40;
// The layer list's removal of layers: "Layer Removal".
constexpr int32_t kLayerRemovalCode = 102;

// The undo step of an import through the engine's converters, by format.
int32_t ImportStepCode(const std::string &formatKey) { return formatKey == "MIFF" ? 47 : 46; }

// Whether a tab of the pages (other than the one given) holds the map: a
// command that let messages run checks that its map was not closed
// meanwhile.
bool OpenIn(TMapPageControl &pages, const TPMap *map, const TMapTab *besides = nullptr)
{
    for (int i = 0; map && i < pages.TabCount(); ++i)
        if (const TMapTab *tab = pages.Tab(i); tab && tab != besides && tab->Info().Map() == map)
            return true;
    return false;
}
constexpr uint8_t kDeselectToolId = 223;

// The open dialog's filter of each import library.
const std::map<std::string, const char *> kImportFilters = {
    {"GMLLib", "GML Files (*.gml)|*.gml"},
    {"DXFLib", "DXF Files (*.dxf)|*.dxf"},
    {"KMLLib", "KML Files (*.kml)|*.kml"},
    {"SHPLib", "SHP Files (*.shp)|*.shp"},
    {"RPALib", "RPA Files (*.shp, *.zip)|*.shp; *.zip"},
    {"CSVLib", "Comma Separated Variable Files (*.csv, *.txt)|*.csv; *.txt"},
    {"RasterLib", "Raster Files (*.bmp, *.png, *.jpg, *.tif)|*.bmp; *.png; *.jpg; *.tif|All Files (*.*)|*.*"},
};

// The import and export commands by tool id, with their library's key.
const std::map<uint8_t, std::string> kImportCommands = {
    {19, "GMLLib"},    {20, "DXFLib"}, {21, "SHPLib"}, {22, "RPALib"},
    {24, "RasterLib"}, {25, "KMLLib"}, {26, "CSVLib"}, {27, "DXFLib"},
};
const std::map<uint8_t, std::string> kExportCommands = {{31, "DXFLib"}, {32, "SHPLib"}, {33, ""}};

// The Qt key of a Windows arrow key code.
Qt::Key QtKeyOfArrow(int virtualKey)
{
    switch (virtualKey) {
    case 37:
        return Qt::Key_Left;
    case 38:
        return Qt::Key_Up;
    case 39:
        return Qt::Key_Right;
    default:
        return Qt::Key_Down;
    }
}

// The user manual's file name: the application key's "UserManual", else the
// manual that ships.
std::string UserManualName()
{
    const std::string name = Global().AppKey().GetString("UserManual", "");
    return name.empty() ? kUserManualFile : name;
}

} // namespace

// --- Dispatch ---

void TfrmMain::ToolButtonClick(QObject *sender)
{
    // A click that comes while the map handles a click or a key (a trace
    // line lets pending events run) waits for it to end: a tool chosen in
    // the middle of finishing a figure would be undone by its end.
    const QPointer<QObject> button(sender);
    HandleInputInTurn(this, [this, button] {
        if (!button)
            return;
        if (IsBusy()) {
            Global().TraceNote("+++ Ignored while BUSY : " + buttons_->ToolCaption(ToolIdOf(button)) +
                               " +++");
            return;
        }
        InvokeTool(button, ToolIdOf(button));
    });
}

void TfrmMain::InvokeTool(QObject *component, uint8_t id)
{
    // The command is meant for the map current when it came. Its trace line
    // lets pending events run; should they make another map current (a tab
    // made current other than by a click, which waits its turn), the command
    // would act on a map the user did not choose it for: it is dropped.
    TPMap *const map = currentMap_;
    Global().TraceText("InvokeTool(" + buttons_->ToolCaption(id) + ")");
    if (currentMap_ != map) {
        Global().TraceNote("+++ Ignored, the map changed : " + buttons_->ToolCaption(id) + " +++");
        return;
    }
    // A command without an action is disabled wherever it shows; one that
    // still arrives does nothing.
    if (!IsToolBuilt(id)) {
        Global().TraceNote("Not built : " + buttons_->ToolCaption(id));
        return;
    }
    bool handled = OpenUITool(id);
    if (handled)
        ReleaseMapTool();
    else
        handled = toolMgr_->ToolClick(component, id);
    if (!handled)
        RunMainCommand(id);
    // An undo fires the map event on which the Layers list builds itself
    // again; a redo fires none, yet it brings back layers, names and
    // colours: the list follows it here, at once.
    if (handled && id == kRedoToolId && currentMap_)
        layerList_->Rebuild();
    if (id == 68 && currentMap_)
        OnSelection(*currentMap_);
    if (mapPages_ && mapPages_->TabCount() > 0)
        SetButtonStates();
    if (CommandDone)
        CommandDone(id);
}

void TfrmMain::ReleaseMapTool()
{
    // A tool of the editor's own takes the place of the control's tool that
    // a button shows down: the control ends what it was drawing.
    const TORVTool *mapTool = toolMgr_->FindTool(0);
    if (currentMap_ && mapTool && mapTool->Button())
        currentMap_->SetCommand(ToolIdToCommand(kDeselectToolId));
}

void TfrmMain::RunMainCommand(uint8_t id)
{
    if (const auto import = kImportCommands.find(id); import != kImportCommands.end()) {
        Import(import->second);
        return;
    }
    if (const auto exporter = kExportCommands.find(id); exporter != kExportCommands.end()) {
        Export(exporter->second);
        return;
    }
    // The main window's own commands by tool id; any other id may be a unit
    // of measure.
    using TCommand = void (*)(TfrmMain &, uint8_t);
    static constexpr TCommand service = [](TfrmMain &f, uint8_t tool) { f.ServiceCommand(tool); };
    static constexpr TCommand save = [](TfrmMain &f, uint8_t tool) { f.documents_->SaveMap(tool == 13); };
    static constexpr TCommand mode = [](TfrmMain &f, uint8_t tool) { f.layerList_->SetMode(tool - 151); };
    static constexpr TCommand visibility = [](TfrmMain &f, uint8_t tool) {
        f.layerList_->SetLayers(TLayerState::Visibility, tool == 156);
    };
    static constexpr TCommand selectability = [](TfrmMain &f, uint8_t tool) {
        f.layerList_->SetLayers(TLayerState::Selectability, tool == 158);
    };
    static const std::map<uint8_t, TCommand> commands = {
        {2, service},
        {3, service},
        {4, service},
        {5, service},
        {7, service},
        {36, service},
        {10, [](TfrmMain &f, uint8_t) { f.documents_->NewMap(); }},
        {11, [](TfrmMain &f, uint8_t) { f.documents_->OpenDialog(); }},
        {12, save},
        {13, save},
        {14,
         [](TfrmMain &f, uint8_t) {
             if (f.currentMap_)
                 f.ShowGridSystemDialog(*f.currentMap_);
         }},
        {15, [](TfrmMain &f, uint8_t) { f.ShowOptions(2); }},
        {23, [](TfrmMain &f, uint8_t) { f.ImportKRT("MPD5"); }},
        {28, [](TfrmMain &f, uint8_t) { f.ImportKRT("MIFF"); }},
        {35, [](TfrmMain &f, uint8_t) { f.ExportKRT("MIFF"); }},
        // After the click's handler: the close may free the map tabs.
        {37, [](TfrmMain &f, uint8_t) { QTimer::singleShot(0, &f, [&f] { f.close(); }); }},
        {59, [](TfrmMain &f, uint8_t) { f.CopyPage(); }},
        {61, [](TfrmMain &f, uint8_t) { f.UserManual(); }},
        {62, [](TfrmMain &f, uint8_t) { f.VornSupport(); }},
        {63, [](TfrmMain &f, uint8_t) { f.CheckUpdates(); }},
        {64,
         [](TfrmMain &f, uint8_t) {
             if (f.about_) {
                 f.about_->SetMap(f.currentMap_);
                 f.about_->Execute();
             }
         }},
        {65, [](TfrmMain &f, uint8_t) { f.ShowOptions(1); }},
        {152, mode},
        {153, mode},
        {154, mode},
        {155, visibility},
        {156, visibility},
        {157, selectability},
        {158, selectability},
        {159, [](TfrmMain &f, uint8_t) { f.layerList_->ResetLayers(); }},
        {160, [](TfrmMain &f, uint8_t) { f.layerList_->AddLayer(); }},
        {163, [](TfrmMain &f, uint8_t) { f.PurgeLayers(); }},
        {165, [](TfrmMain &f, uint8_t) { f.MapCleaner(); }}};
    if (const auto command = commands.find(id); command != commands.end())
        command->second(*this, id);
    else if (UnitCodeOfTool(id))
        UnitsClick(id);
}

std::string TfrmMain::UserManualFile() const { return FindProgramFile(UserManualName()); }

bool TfrmMain::IsCommandEnabled(uint8_t id)
{
    if (!IsToolBuilt(id))
        return false;
    switch (EnableRuleOf(id)) {
    case TEnableRule::Never:
        return false;
    case TEnableRule::Always:
        return true;
    case TEnableRule::MapWritable:
        return currentMap_ && !currentMap_->ReadOnly;
    case TEnableRule::MapExists:
        return currentMap_ != nullptr;
    case TEnableRule::UserManual:
        return !UserManualFile().empty();
    case TEnableRule::UpdateChecker:
        return !Global().AppKey().GetString(kUpdateProgramValue, "").empty();
    case TEnableRule::LayerStates:
        return currentMap_ && currentMap_->HasLayerStates();
    case TEnableRule::AskTools:
        return toolMgr_->GetState(id);
    }
    return false;
}

void TfrmMain::UpdateButtonState(QObject *component)
{
    // Every tool button, lite button and tool menu item below the
    // component (itself included) gets the state of its id.
    // The tools' answers may let events run (a control call waiting for its
    // drawing): an object that goes meanwhile, a finished animation say, is
    // passed over.
    // Ours are all tool buttons or actions: the window's many other objects
    // are passed over before any cast to our types.
    const auto mayBeOurs = [](QObject *o) {
        return qobject_cast<QToolButton *>(o) || qobject_cast<QAction *>(o);
    };
    std::vector<QPointer<QObject>> all;
    if (mayBeOurs(component))
        all.emplace_back(component);
    for (QObject *child : component->findChildren<QObject *>())
        if (mayBeOurs(child))
            all.emplace_back(child);
    for (const QPointer<QObject> &held : all) {
        QObject *o = held.data();
        if (!o)
            continue;
        if (auto *b = dynamic_cast<TToolBtn *>(o))
            b->SetCommandEnabled(IsCommandEnabled(b->Id));
        else if (auto *l = dynamic_cast<TToolBtnLite *>(o))
            l->setEnabled(IsCommandEnabled(l->Id));
        else if (auto *i = dynamic_cast<TToolItem *>(o))
            i->setEnabled(IsCommandEnabled(i->Id));
    }
}

void TfrmMain::SetButtonStates()
{
    Global().TraceText("SetButtonStates()");
    UpdateButtonState(this);
}

// --- Tool tabs ---

int TfrmMain::MaxTabs() const { return Global().SettingsKey().GetInteger("MaxTabs", kDefaultMaxTabs); }

std::vector<TToolTab *> TfrmMain::ToolTabs() const
{
    std::vector<TToolTab *> tabs;
    for (int i = 1; i < toolPages_->count(); ++i)
        if (auto *tab = dynamic_cast<TToolTab *>(toolPages_->widget(i)))
            tabs.push_back(tab);
    return tabs;
}

bool TfrmMain::OpenUITool(uint8_t id)
{
    if (!toolMgr_->IsUITool(id))
        return false;
    TToolTab *tab = toolMgr_->FindTab(id);
    if (!tab) {
        tab = new TToolTab(this);
        toolPages_->addTab(tab, FromWindows1252(toolMgr_->TabCaption(id)));
        if (!toolMgr_->AttachTab(id, tab)) {
            delete tab;
            return false;
        }
    }
    ShowToolTab(tab->Order);
    return true;
}

void TfrmMain::ShowToolTab(int order)
{
    const std::vector<TToolTab *> tabs = ToolTabs();
    std::vector<int> orders;
    for (TToolTab *tab : tabs)
        orders.push_back(tab->Order);
    const TTabOrderResult result = ReorderToolTabs(orders, order, MaxTabs());
    // Setting the current page calls this again through the change
    // handler: the orders are written first, so that call changes nothing.
    for (size_t i = 0; i < tabs.size(); ++i) {
        tabs[i]->Order = orders[i];
        toolPages_->setTabVisible(toolPages_->indexOf(tabs[i]), result.Visible[i]);
    }
    uint8_t active = 0;
    if (result.Active) {
        active = tabs[*result.Active]->Id;
        const QSignalBlocker block(toolPages_);
        toolPages_->setCurrentWidget(tabs[*result.Active]);
    } else if (auto *current = dynamic_cast<TToolTab *>(toolPages_->currentWidget())) {
        active = current->Id;
    }
    toolMgr_->ActivateUITools(active);
}

void TfrmMain::PresetTab(uint8_t id, bool fixed)
{
    Global().TraceText("Preset Tab : " + buttons_->ToolCaption(id));
    if (toolPages_->count() >= MaxTabs())
        return;
    int ordered = 0;
    for (TToolTab *tab : ToolTabs())
        ordered += tab->Order > 0 ? 1 : 0;
    auto *tab = new TToolTab(this);
    toolPages_->addTab(tab, FromWindows1252(toolMgr_->TabCaption(id)));
    if (!toolMgr_->AttachTab(id, tab)) {
        delete tab; // no tool with its own panel has the id
        return;
    }
    tab->Order = fixed ? 0 : ordered + 1;
    toolMgr_->ActivateUITools(id);
}

void TfrmMain::ServiceCommand(uint8_t id)
{
    switch (id) {
    case 2:
        Global().CheckDebugMode(!Global().DebugMode());
        if (StatusPanel(0))
            StatusPanel(0)->setFrameStyle(QFrame::Panel |
                                          (Global().DebugMode() ? QFrame::Raised : QFrame::Sunken));
        layerList_->Rebuild();
        break;
    case 3:
        if (Global().DebugMode() && debug_)
            debug_->ShowForMap(currentMap_);
        break;
    case 4:
        if (Global().DebugMode() && Global().Tracer())
            Global().Tracer()->show();
        break;
    case 5:
        Global().SetOfficeMode(!Global().OfficeMode());
        if (officeMenu_)
            officeMenu_->menuAction()->setVisible(Global().OfficeMode());
        layerList_->Rebuild();
        break;
    case 7:
        if (AskYesNo("You are about to reset all application settings to their original values.\r"
                     "(This is not fully effective until Orvane is restarted).\r\r"
                     "Is this what you want to do?")) {
            // A settings file that cannot be written keeps every setting for
            // the next start: the user is told rather than left to believe
            // them reset. A key already gone has nothing to reset.
            const TRegLink &app = Global().AppKey();
            if (app.KeyExists() && !app.DeleteKey())
                ErrorMessage("The application settings could not be reset: the settings file could not be "
                             "written.");
        }
        break;
    case 36: {
        // The log folder, through the desktop. xdg-open tells only when it
        // ends whether a file manager showed it; a failure then is told with
        // the folder's path, so that the user can find the logs another way.
        const std::string folder = Global().LocalDataFolder();
        ShellOpenFollowed(
            this, folder,
            [folder](const std::string &reason) {
                Global().TraceText("Find Log files : " + reason);
                ErrorMessage("Unable to open the folder of the log files (" + PathToWindows1252(folder) +
                             "): " + reason + ".");
            },
            "a file manager");
        break;
    }
    default:
        break;
    }
}

// --- Keyboard ---

int TfrmMain::FormKeyDown(int virtualKey, Qt::KeyboardModifiers modifiers)
{
    if (IsBusy() || virtualKey == 0)
        return virtualKey;
    TShortcut shortcut;
    shortcut.Flags = ShortcutFlagsOf(modifiers);
    shortcut.Key = virtualKey;
    const bool mapFocused = currentMap_ && currentMap_->MapFocused();
    if (!shortcut.NeedsMapFocus() || mapFocused) {
        const int32_t position = Global().ToolbarsKey().GetInteger(shortcut.ValueName(), 0);
        if (position > 0) {
            // A position past the table names no tool (id 0, never enabled).
            const uint8_t id = TfrmButtons::ToolOfIndex(position);
            if (IsCommandEnabled(id))
                InvokeTool(nullptr, id);
            return 0;
        }
    }
    if (mapFocused) {
        if (virtualKey == VK_NUMPAD5_KEY) {
            InvokeTool(nullptr, 198);
            return 0;
        }
        if (const std::optional<int> arrow = KeypadArrowKey(virtualKey))
            return *arrow;
    }
    return virtualKey;
}

namespace {

bool EditsText(const QWidget &widget)
{
    return qobject_cast<const QLineEdit *>(&widget) || qobject_cast<const QTextEdit *>(&widget) ||
           qobject_cast<const QPlainTextEdit *>(&widget) || qobject_cast<const QAbstractSpinBox *>(&widget);
}

bool IsTextEditingKey(const QKeyEvent &key)
{
    for (const QKeySequence::StandardKey k :
         {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::SelectAll,
          QKeySequence::Undo, QKeySequence::Redo})
        if (key.matches(k))
            return true;
    return false;
}

// A box that only shows its text (a tab's status or file name) has nothing
// to undo, redo or paste into; it takes the focus from a button disabled
// while its work runs, and must not swallow the Undo that follows.
bool ShowsTextOnly(const QWidget &widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(&widget))
        return line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(&widget))
        return text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(&widget))
        return plain->isReadOnly();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(&widget))
        return spin->isReadOnly();
    return false;
}

bool ChangesText(const QKeyEvent &key)
{
    return key.matches(QKeySequence::Undo) || key.matches(QKeySequence::Redo) ||
           key.matches(QKeySequence::Paste);
}

// A key that puts a character into a text box: Shift with a letter types a
// capital, Shift with a digit a sign. Ctrl, Alt and Meta make commands.
bool TypesText(const QKeyEvent &key)
{
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key.text();
    return !text.isEmpty() && text.front().isPrint();
}

} // namespace

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // The first paint that shows the whole map after the start-up work:
    // with the drawing thread, the widget's first paints show the surface
    // before a pass has drawn it, and a stopped pass leaves its area to the
    // next one.
    if (event->type() == QEvent::Paint && firstPaintWatched_ && !firstPaintSeen_ && currentMap_ &&
        watched == currentMap_->Widget() && MapPictureReady()) {
        auto *view = static_cast<QWidget *>(watched);
        if ((QRegion(view->rect()) - static_cast<QPaintEvent *>(event)->region()).isEmpty()) {
            firstPaintSeen_ = true;
            ReportFirstPaint();
        } else {
            view->update(); // part of the widget still shows an older picture
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Key preview: once per key, at the widget that receives it first (the
    // focused one, or the window when nothing has the focus).
    QWidget *receiver = QApplication::focusWidget() ? QApplication::focusWidget() : this;
    if (!widget || widget != receiver || widget->window() != this)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // A text box keeps the keys that edit its text: the shortcut table
    // gives Ctrl+C, Ctrl+V and the like to the map's commands, which would
    // paste objects into the map while the user pastes a name, and a Shift
    // shortcut would run its tool where the user types a capital.
    if (EditsText(*widget) && (IsTextEditingKey(*key) || TypesText(*key)) &&
        !(ShowsTextOnly(*widget) && ChangesText(*key)))
        return false;
    if (event != replayedKey_ && InputPending(this)) {
        // A key pressed while a click or a key is handled (a trace line lets
        // pending events run) waits for its turn and then comes again.
        const std::shared_ptr<QKeyEvent> copy(key->clone());
        const QPointer<QWidget> target(widget);
        HandleInputInTurn(this, [this, copy, target] {
            if (!target)
                return;
            replayedKey_ = copy.get();
            QApplication::sendEvent(target, copy.get());
            replayedKey_ = nullptr;
        });
        return true;
    }
    const int virtualKey = VirtualKeyOfKeyEvent(*key);
    int result = virtualKey;
    const auto preview = [&] { result = FormKeyDown(virtualKey, key->modifiers()); };
    if (event == replayedKey_)
        preview(); // already in its turn
    else
        HandleInputInTurn(this, preview);
    if (result == virtualKey)
        return false;
    if (result != 0 && currentMap_ && currentMap_->Widget()) {
        QKeyEvent arrow(QEvent::KeyPress, QtKeyOfArrow(result), Qt::NoModifier);
        QApplication::sendEvent(currentMap_->Widget(), &arrow);
    }
    return true;
}

void TfrmMain::WhenFirstMapPainted(std::function<void()> report)
{
    firstMapPainted_ = std::move(report);
    ReportFirstPaint();
}

void TfrmMain::ReportFirstPaint()
{
    if (!firstPaintSeen_ || firstPaintReported_ || !firstMapPainted_)
        return;
    firstPaintReported_ = true;
    QTimer::singleShot(0, this, [this] {
        if (firstMapPainted_)
            firstMapPainted_();
    });
}

// --- Files and maintenance ---

void TfrmMain::CopyPage()
{
    // Trace lines and the making of the new map let pending messages run:
    // a click on another tab then makes another map current. The source is
    // the map current at the command (when its tab is still open), the
    // target the new map, whichever is current afterwards.
    TPMap *source = currentMap_;
    const TTraceSteps trace("CopyPage()");
    const int tabsBefore = mapPages_->TabCount();
    documents_->NewMap();
    const int tabs = mapPages_->TabCount();
    TMapTab *made = tabs > tabsBefore ? mapPages_->Tab(tabs - 1) : nullptr;
    TPMap *target = made ? made->Info().Map() : nullptr;
    if (source && OpenIn(*mapPages_, source, made) && target && target != source) {
        SetProgressMode(true);
        try {
            target->CopyFrom(*source);
        } catch (const std::exception &e) {
            // What was copied stays; the rest is told.
            Global().TraceError(std::string("CopyPage: ") + e.what());
            ErrorMessage(std::string("The page could not be copied completely: ") + e.what());
        }
        SetProgressMode(false);
        layerList_->Rebuild();
        target->SetCommand(mCmdViewPage);
    }
}

void TfrmMain::PurgeLayers()
{
    // The layers removed are those counted in the question, of the map
    // current at the command: the trace line and the question let pending
    // messages run (a click on another tab).
    TPMap *map = currentMap_;
    const TTraceSteps trace("PurgeLayers()");
    auto open = [this, map] { return OpenIn(*mapPages_, map); };
    if (!open())
        return;
    const int count = map->PurgeEmptyLayers(false);
    if (count == 0)
        InfoMessage("There are no removable empty layers.");
    else if (AskYesNo(count == 1 ? std::string("One layer will be removed.")
                                 : std::to_string(count) + " layers will be removed.") &&
             open())
        // One step, as the layer list's removal of several layers is: the
        // control would close a step for each layer, and an Undo would
        // bring back only the last.
        InUndoStepIfChanged(*map, kLayerRemovalCode, [map] { map->PurgeEmptyLayers(true); });
}

void TfrmMain::MapCleaner() { MapCleaner(currentMap_); }

void TfrmMain::MapCleaner(TPMap *map)
{
    Global().TraceEntry("MapCleaner()");
    if (map && cleaner_ && OpenIn(*mapPages_, map)) {
        // The run is one undo step, opened just before its first change: a
        // run that finds nothing leaves no step behind (after an import the
        // import's own step stays the one to undo).
        bool stepOpen = false;
        cleaner_->OnChanging = [map, &stepOpen] {
            map->BeginUndoStep();
            stepOpen = true;
        };
        cleaner_->SetMap(map);
        cleaner_->Execute();
        cleaner_->OnChanging = nullptr;
        if (stepOpen)
            map->EndUndoStep(kCleanerActionCode);
    }
    Global().TraceExit("MapCleaner()");
}

void TfrmMain::ShowOptions(int page)
{
    if (options_) {
        options_->SetMap(currentMap_);
        options_->ExecutePage(page);
    }
    WriteEngineOptions(false);
    if (currentMap_)
        currentMap_->SetOffscreenDrawing(Global().GetOption(kOptionOffscreenRedraw));
    SetButtonStates();
}

// --- Launchers ---

void TfrmMain::UserManual()
{
    Global().TraceEntry("UserManual()");
    // The manual ships with the program; the desktop's viewer shows it.
    // xdg-open tells only when it ends whether a program showed the
    // manual; a failure then is told with the file's path, so that the
    // user can open it another way.
    const std::string file = UserManualFile();
    if (file.empty())
        ErrorMessage("Unable to open User Manual (" +
                     PathToWindows1252(PathJoin(Global().CommonDataFolder(), UserManualName())) + ").");
    else
        ShellOpenFollowed(this, file, [file](const std::string &reason) {
            Global().TraceText("User Manual : " + reason);
            ErrorMessage("Unable to open User Manual (" + PathToWindows1252(file) + "): " + reason + ".");
        });
    Global().TraceExit("UserManual()");
}

void TfrmMain::VornSupport()
{
    const TTraceSteps trace("VornSupport()");
    TfrmSupport support(this);
    support.SetMap(currentMap_);
    if (support.Execute() == QDialog::Accepted) {
        const std::string program = Global().AppKey().GetString("Support Program", "");
        if (program.empty() || ShellRun(0, program, "", SW_SHOWNORMAL, "") <= 32)
            ErrorMessage("Unable to find the \"Vorn Support\" application.");
    }
}

void TfrmMain::CheckUpdates()
{
    const TTraceSteps trace("CheckUpdates()");
    const std::string program = Global().AppKey().GetString(kUpdateProgramValue, "");
    if (program.empty() || ShellRun(0, program, "/checknow", SW_SHOWNORMAL, "") < 32)
        ErrorMessage("Unable to launch Update Checker (" + PathToWindows1252(program) + ").");
}

// --- Import and export ---

bool TfrmMain::Import(const std::string &libraryKey)
{
    // The map imported into is the one current at the command, settled
    // before the first trace line: trace lines, the open dialog and the
    // import's own work let pending events run, and the view, the page and
    // the cleaner that follow belong to the map that took the objects.
    TPMap *const map = currentMap_;
    Global().TraceEntry("Import(" + libraryKey + ")");
    TImporterForm *dialog = Importer(libraryKey);
    if (!map || !dialog || !OpenIn(*mapPages_, map)) {
        Global().TraceExit("Import(" + libraryKey + ")");
        return false;
    }
    // Layers are objects of the map too: an import that purges the empty
    // layers (the DXF import takes the user's with its own) may leave fewer
    // objects than it found although it drew, so the layers are not counted.
    const auto drawn = [map] {
        return map->Control().MapObjects().Count() - map->Control().MapLayers().Count();
    };
    const int32_t before = drawn();
    FileDialogRequest request;
    request.owner = 0;
    request.initialPath = Global().AppKey().GetString(libraryKey, Global().DocumentsFolder());
    const auto filter = kImportFilters.find(libraryKey);
    request.filters = ParseFileFilter(filter != kImportFilters.end() ? filter->second : "");
    request.flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    for (;;) {
        const std::optional<std::string> chosen = ShowOpenFileDialog(request);
        if (!chosen || !OpenIn(*mapPages_, map))
            break;
        Global().AppKey().WriteString(libraryKey, ExtractFilePath(*chosen));
        dialog->Map = map;
        dialog->FileName = *chosen;
        dialog->RefreshTools = [tools = toolMgr_.get()] {
            if (tools)
                tools->RefreshUITools();
        };
        if (dialog->Execute() != TImporterForm::kRetry)
            break;
    }
    // A map closed meanwhile has nothing more to show.
    if (!OpenIn(*mapPages_, map)) {
        Global().TraceNote("+++ The map closed during the import +++");
        Global().TraceExit("Import(" + libraryKey + ")");
        return false;
    }
    // Only an import that brought objects changes the view and the page: a
    // cancelled or failed one leaves the map as it was.
    const bool grew = drawn() > before;
    if (grew) {
        map->SetCommand(mCmdViewAllObjects);
        RelocatePageOutline(*map);
    }
    // Cleaning after an import that brought nothing would only leave an
    // empty undo step.
    if (CleanerFollowsImport(grew, dialog->RunCleaner, Global().OfficeMode(), Global().DebugMode()))
        MapCleaner(map);
    Global().TraceExit("Import(" + libraryKey + ")");
    return grew;
}

bool TfrmMain::ImportKRT(const std::string &formatKey)
{
    // As Import: the map is the one current at the command, and the layers
    // (which an import may purge) do not count as what it brought.
    TPMap *const map = currentMap_;
    Global().TraceEntry("ImportKRT(" + formatKey + ")");
    bool imported = false;
    if (map && OpenIn(*mapPages_, map)) {
        FileDialogRequest request;
        request.flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
        if (formatKey == "MIFF") {
            TRegLink(HKEY_CURRENT_USER, "\\Software\\KRT\\GORM 8.0\\Converters\\Imports\\MIF")
                .WriteInteger("Multiplier", 100);
            request.filters = ParseFileFilter("MapInfo Files (*.mif)|*.mif");
        } else if (formatKey == "MPD5") {
            request.initialPath = Global().AppKey().GetString("MPDLib", Global().DocumentsFolder());
            request.filters = ParseFileFilter("Map Documents (*.mpd)|*.mpd");
        }
        const std::optional<std::string> chosen = ShowOpenFileDialog(request);
        if (chosen && OpenIn(*mapPages_, map)) {
            const auto drawn = [map] {
                return map->Control().MapObjects().Count() - map->Control().MapLayers().Count();
            };
            const int32_t before = drawn();
            // The objects the converter brings, the page fitted around them
            // and the outline moved with it are one step for Undo; an import
            // that brought nothing leaves none.
            map->BeginUndoStep();
            const auto closeStep = [&] {
                if (!OpenIn(*mapPages_, map))
                    return;
                if (drawn() > before)
                    map->EndUndoStep(ImportStepCode(formatKey));
                else
                    map->DropUndoStep();
            };
            int32_t result = -1;
            try {
                result = map->ImportFile(*chosen, formatKey);
                if (result > 0)
                    Global().TraceError("* ImportKRT = " + std::to_string(result) + "*");
                // A refused file (6) was told by the converter or by the
                // loader; the other codes come back unspoken, so the user
                // would see nothing happen.
                if (const std::string reason = ImportRefusalReason(result, formatKey); !reason.empty())
                    ErrorMessage("The file \"" + PathToWindows1252(*chosen) +
                                 "\" was not imported: " + reason + ". Nothing was imported.");
                // A failed import leaves the view and the page where they
                // were.
                if (OpenIn(*mapPages_, map) && drawn() > before) {
                    map->SetCommand(mCmdViewAllObjects);
                    RelocatePageOutline(*map);
                }
            } catch (...) {
                closeStep();
                throw;
            }
            closeStep();
            imported = result == 0;
        }
    }
    Global().TraceExit("ImportKRT(" + formatKey + ")");
    return imported;
}

bool TfrmMain::Export(const std::string &libraryKey)
{
    // The map exported is the one current at the command (the trace line
    // lets pending events run).
    TPMap *const map = currentMap_;
    Global().TraceEntry("Export(" + libraryKey + ")");
    bool exported = false;
    if (TExporterForm *dialog = Exporter(libraryKey); dialog && map && OpenIn(*mapPages_, map)) {
        dialog->Map = map;
        exported = dialog->Execute() == QDialog::Accepted;
        if (exported)
            Global().TraceText("Export succeeded");
    }
    Global().TraceExit("Export(" + libraryKey + ")");
    return exported;
}

bool TfrmMain::ExportKRT(const std::string &formatKey)
{
    TPMap *const map = currentMap_;
    Global().TraceEntry("ExportKRT(" + formatKey + ")");
    Global().ConvertersKey().WriteString("Current Export", formatKey);
    const int32_t result = formatKey == "MIFF" && map && OpenIn(*mapPages_, map) ? map->Export() : -1;
    if (result == 13)
        ErrorMessage("The filename is too long (126 characters maximum).\r\rThe map has not been exported.");
    Global().TraceText("ExportKRT : Result = " + std::to_string(result) + ")");
    Global().TraceExit("ExportKRT(" + formatKey + ")");
    return result == 0;
}

void TfrmMain::RelocatePageOutline()
{
    if (currentMap_)
        RelocatePageOutline(*currentMap_);
}

void TfrmMain::RelocatePageOutline(TPMap &map)
{
    const IKrtPage page = map.GetPage();
    const IKrtRect bounds = map.Control().MapObjects().BoundingRectangle();
    if (!page || !bounds)
        return;
    const int64_t left = page.OriginX(), bottom = page.OriginY();
    const int64_t right = left + page.Width(), top = bottom + page.Height();
    if (left != bounds.left() && right != bounds.right() && bottom != bounds.top() &&
        top != bounds.bottom()) {
        Global().TraceText("Page Outline relocation suppressed.");
        return;
    }
    // The centre of the visible window (less the scroll bars it shows) in
    // map units.
    QWidget *view = map.Widget();
    if (!view)
        return;
    int width = view->width(), height = view->height();
    for (const QScrollBar *bar : view->findChildren<QScrollBar *>())
        if (bar->isVisible()) {
            if (bar->orientation() == Qt::Vertical)
                width -= bar->width();
            else
                height -= bar->height();
        }
    const IKrtPoint window = IKrtPoint::New(), topLeft = IKrtPoint::New(), bottomRight = IKrtPoint::New();
    window.Putx(0);
    window.Puty(0);
    map.Control().WindowToMap(window, topLeft);
    window.Putx(width);
    window.Puty(height);
    map.Control().WindowToMap(window, bottomRight);
    const int64_t cx = std::llrint((int64_t(topLeft.x()) + bottomRight.x()) / 2.0);
    const int64_t cy = std::llrint((int64_t(topLeft.y()) + bottomRight.y()) / 2.0);
    page.PutOriginX(int32_t(cx - page.Width() / 2));
    page.PutOriginY(int32_t(cy - page.Height() / 2));
    map.SetPage(page);
}
