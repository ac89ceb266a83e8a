// The editor's main window: its frame (menus, tool bars, the tool tabs on
// the left, the map tabs on the right, the status bar), the start-up work
// that runs a second after the frame shows, the status display of the
// pointer and the selection, units, the dispatch of tool ids from buttons,
// menu items and shortcuts, and the main window's own commands. It hosts
// the map documents (TMapDocuments) and the tool manager (TToolMgr).
#pragma once

#include "editor/shell/documents/document_host.h"
#include "editor/shell/documents/map_documents.h"

#include <QElapsedTimer>
#include <QMainWindow>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QMenu;
class QMimeData;
class QSplitter;
class QTabWidget;
class QTimer;
class TAboutBox;
class TExporterForm;
class TfrmButtons;
class TfrmCartesian;
class TfrmCleaner;
class TfrmDataLink;
class TfrmDebug;
class TfrmOptions;
class TGeoLib;
class TImporterForm;
class TLayerList;
class TProgressPanel;
class TRecentFileMenu;
class TToolMgr;
class TToolPanel;
class TToolPanelLite;
class TToolPanelMgr;
class TToolTab;

class TfrmMain : public QMainWindow, public TDocumentHost {
public:
    // FormCreate: the frame only; the start-up timer does the rest.
    // arguments: the command line after the program's name.
    explicit TfrmMain(std::vector<std::string> arguments = {}, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // The program body creates the remaining forms after the main window.
    void CreateForms();

    // --- Start-up ---
    void DelayedInit();
    void SetMenuDefaults();
    void BuildMenus();
    void BuildToolBars();
    // A right click on a tool bar: on the fixed bar, turns to the standard
    // panels with its buttons and customises them; on a standard panel,
    // enters or leaves customising.
    void CustomiseToolBars();
    void BuildStatusBar();
    void CheckUserFolders();
    // The command line's document and identifier; true when a document
    // was named.
    bool CheckParms(std::string &fileName, std::string &identifier) const;
    // The time the start-up timer waited before its work began, in ms;
    // negative before it ran.
    double StartupPauseMs() const { return startupPauseMs_; }
    // The part of that wait spent loading the map control's library and the
    // printer support, in ms: the user waits for it.
    double StartupPauseWorkMs() const { return startupPauseWorkMs_; }
    QTimer *StartupTimer() const { return startupTimer_; }
    // Whether the Ctrl key is held as the first document is chosen; the
    // keyboard's state unless a test sets it.
    std::function<bool()> CtrlHeld;
    // `report` runs once, from the event loop, when the first map has been
    // painted: once the start-up work is done, the current map's widget
    // painted the whole of its finished picture. Set before or after that
    // happens; an empty function cancels.
    void WhenFirstMapPainted(std::function<void()> report);
    // Runs with a tool id each time a command taken through InvokeTool has
    // ended (a command run inside another ends first).
    std::function<void(uint8_t id)> CommandDone;
    // Runs each time a change of the current map's selection has been shown
    // whole: the status panels and the commands' enabled states follow it.
    std::function<void()> SelectionShown;

    // --- Busy state and progress ---
    // Busy from the first progress value, and for the whole of a progress
    // mode: a long command lets the event loop run (its progress, the
    // control's messages), and a command taken then would run inside it.
    // Busy too while a map is being installed: its tab is current before
    // the tools have it, so a command then would act on the map before.
    bool IsBusy() override
    {
        return busyMark_ >= 0 || progressMode_ || (documents_ && documents_->Installing());
    }
    void SetProgressMode(bool on) override;
    void ShowProgress(int percent);
    bool InProgressMode() const { return progressMode_; }

    // --- Status bar ---
    QLabel *StatusPanel(int index) const { return panels_.at(size_t(index)); }
    void OnMapMouse(TPMap &sender);
    // The pointer panels for a position of the map (the pointer's, or the
    // view's centre before the pointer has been over the map).
    void ShowPointer(TPMap &map, int32_t x, int32_t y);
    // The whole status bar for a map that has just become current.
    void ShowStatusOf(TPMap &map);
    void OnSelection(TPMap &sender);
    void ShowSelectionMeasures(TPMap *map);
    void OnMapProgress(TPMap &sender, int32_t operationId, int32_t progress);
    void OnMapMessage(TPMap &sender, const std::string &text);
    // Map event 14: the map is about to go.
    void OnMapClosing(TPMap &sender);
    void OnGlobalMessage(const std::string &text);

    // --- Units and caption ---
    void UnitsClick(uint8_t id);
    // False when the registry could not keep the units.
    bool UpdateUnitsMenu();
    void LoadUnits();
    void UpdateCaption() override;
    void AppException(const std::string &message);

    // --- Tool-id dispatch ---
    void ToolButtonClick(QObject *sender);
    void InvokeTool(QObject *component, uint8_t id);
    void InvokeTool(uint8_t id) override { InvokeTool(nullptr, id); }
    bool IsCommandEnabled(uint8_t id);
    void UpdateButtonState(QObject *component);
    void SetButtonStates() override;
    bool OpenUITool(uint8_t id);
    void ShowToolTab(int order);
    void PresetTab(uint8_t id, bool fixed);
    void ServiceCommand(uint8_t id);
    // The key after the main window saw it: 0 when consumed, an arrow key
    // when a keypad digit moves the view, else the key unchanged.
    int FormKeyDown(int virtualKey, Qt::KeyboardModifiers modifiers);

    // --- Main-window commands ---
    bool Import(const std::string &libraryKey);
    bool ImportKRT(const std::string &formatKey);
    bool Export(const std::string &libraryKey);
    bool ExportKRT(const std::string &formatKey);
    void RelocatePageOutline();
    void RelocatePageOutline(TPMap &map);
    void ShowOptions(int page);
    void MapCleaner();
    // Cleans the map given, while it is open.
    void MapCleaner(TPMap *map);
    void PurgeLayers();
    void CopyPage();
    void UserManual();
    // The user manual's file, empty when it is not found.
    std::string UserManualFile() const;
    void VornSupport();
    void CheckUpdates();

    // --- TDocumentHost ---
    TPMap *&CurrentMap() override { return currentMap_; }
    void SubscribeMap(TPMap &map) override;
    void MapChangedRefresh(TMapInfo &info) override;
    TRecentFileMenu &RecentFiles() override { return *recent_; }
    std::string TakeStartupIdentifier() override;
    bool RunInstallationChecks(TPMap &map) override;
    void ShowGridSystemDialog(TPMap &map) override;
    void CloseLayerProperties() override {}

    // --- Parts the tests and the program body reach ---
    TMapDocuments &Documents() const { return *documents_; }
    TMapPageControl &MapPages() const { return *mapPages_; }
    QTabWidget &ToolPages() const { return *toolPages_; }
    TLayerList &LayerList() const { return *layerList_; }
    TToolMgr &ToolMgr() const { return *toolMgr_; }
    TfrmButtons &Buttons() const { return *buttons_; }
    // The fixed main tool bar (lite layout), else null.
    TToolPanelLite *MainLitePanel() const { return mainLite_; }
    TToolPanel *MainPanel() const { return mainPanel_; }
    TToolPanelMgr *PanelMgr() const { return panelMgr_.get(); }
    QMenu *UnitsMenu() const { return unitsMenu_; }
    // The import or export dialog of a library key ("" the raster export).
    TImporterForm *Importer(const std::string &key) const;
    TExporterForm *Exporter(const std::string &key) const;
    TfrmOptions *Options() const { return options_; }
    TfrmCleaner *Cleaner() const { return cleaner_; }
    int MaxTabs() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    // Set while a close that waited for the input under way has its turn.
    bool closeInTurn_ = false;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    // The local files of a drop go to the documents, unless busy; true when
    // some went.
    bool FilesDropped(const QMimeData &data);
    // Closing: true when every map tab closed (or none asked).
    bool FormCloseQuery();
    void FormClose();

private:
    void FormCreate();
    TfrmButtons *CatalogueForm();
    void BuildToolPanels();
    void PlaceStandardPanels();
    void RunMainCommand(uint8_t id);
    // Releases the control's tool whose button is down, when there is one.
    void ReleaseMapTool();
    void WriteEngineOptions(bool all);
    void WatchFirstPaint();
    void ReportFirstPaint();
    // Whether the current map's widget has the whole map to show: nothing
    // is being drawn or due to be drawn (the control says; its drawing
    // thread copies a pass's picture only at its end).
    bool MapPictureReady() const;
    std::vector<TToolTab *> ToolTabs() const;

    std::vector<std::string> arguments_;
    int busyMark_ = 1;
    bool progressMode_ = false;
    // The start-up work is done: the map's paints count from here on.
    bool firstPaintWatched_ = false;
    // The key that waited for its turn and is being delivered again.
    const QEvent *replayedKey_ = nullptr;
    bool firstPaintSeen_ = false;
    bool firstPaintReported_ = false;
    std::function<void()> firstMapPainted_;
    double startupPauseMs_ = -1;
    double startupPauseWorkMs_ = 0;
    QElapsedTimer startupPauseClock_;
    std::string startupIdentifier_;
    int32_t referenceX_ = 0;
    int32_t referenceY_ = 0;
    TPMap *currentMap_ = nullptr;

    QTimer *startupTimer_ = nullptr;
    QSplitter *splitter_ = nullptr;
    QWidget *leftPanel_ = nullptr;
    QWidget *rightPanel_ = nullptr;
    QTabWidget *toolPages_ = nullptr;
    QWidget *layersTab_ = nullptr;
    QWidget *frame_ = nullptr; // the main tool bar above the splitter
    TLayerList *layerList_ = nullptr;
    TMapPageControl *mapPages_ = nullptr;
    TToolPanelLite *mainLite_ = nullptr;
    TToolPanelLite *layersLite_ = nullptr;
    TToolPanel *mainPanel_ = nullptr;
    TToolPanel *secondPanel_ = nullptr;
    TToolPanel *overflowPanel_ = nullptr;
    TToolPanel *layersPanel_ = nullptr;
    std::unique_ptr<TToolPanelMgr> panelMgr_;
    QMenu *unitsMenu_ = nullptr;
    QMenu *officeMenu_ = nullptr;
    std::array<QLabel *, 9> panels_{};
    TProgressPanel *progressPanel_ = nullptr;

    TfrmButtons *buttons_ = nullptr;
    std::unique_ptr<TToolMgr> toolMgr_;
    std::unique_ptr<TMapDocuments> documents_;
    std::unique_ptr<TRecentFileMenu> recent_;
    std::unique_ptr<TGeoLib> geoLib_;

    TfrmOptions *options_ = nullptr;
    TfrmCleaner *cleaner_ = nullptr;
    TfrmDataLink *dataLink_ = nullptr;
    TAboutBox *about_ = nullptr;
    TfrmDebug *debug_ = nullptr;
    TfrmCartesian *cartesian_ = nullptr;
    std::map<std::string, TImporterForm *> importers_;
    std::map<std::string, TExporterForm *> exporters_;
};
