#include "editor/shell/documents/map_documents.h"

#include "editor/shell/documents/document_files.h"
#include "editor/shell/geo/geo_lib.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/data_folders.h"
#include "editor/shell/support/file_routines.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/paths.h"
#include "editor/shell/support/recent_file_menu.h"
#include "editor/shell/support/save_dialog.h"

#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryFile>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <fstream>
#include <sstream>

namespace {

constexpr const char *kNewMapName = "New Map";
constexpr int kLockRefreshMs = 30000;
constexpr uint8_t kToolViewRefresh = 201;
constexpr const char *kSaveStamp = "Version 5.61";

QString Q(const std::string &path) { return QFile::decodeName(path.c_str()); }

bool FileExists(const std::string &path)
{
    const QFileInfo info(Q(path));
    return info.exists() && info.isFile();
}

std::string TimeText() { return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString(); }

std::string LockNameOf(const std::string &document) { return ChangeFileExt(document, ".lck"); }

// Whether the lock file holds an editor's fresh lock; nothing when there is
// no lock file to read. A lock that is no number, or from too far in the
// future, is stale.
std::optional<bool> LockFresh(const std::string &lockName)
{
    QFile file(Q(lockName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<double> written = ParseLockText(file.readLine(256).toStdString());
    return written && LockIsFresh(*written, DayCountNow());
}

// The same file, however its two names are written (links, "..").
bool SameFile(const std::string &a, const std::string &b)
{
    if (a == b)
        return true;
    const QString ca = QFileInfo(Q(a)).canonicalFilePath(), cb = QFileInfo(Q(b)).canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

// Sets a flag for one scope and clears it on every way out, with the wait
// cursor shown while it is set.
class FlagScope {
public:
    explicit FlagScope(bool &flag) : flag_(flag) { flag_ = true; }
    ~FlagScope()
    {
        if (cursor_)
            QApplication::restoreOverrideCursor();
        flag_ = false;
    }
    void WaitCursor(bool on)
    {
        if (on && !cursor_)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else if (!on && cursor_)
            QApplication::restoreOverrideCursor();
        cursor_ = on;
    }

private:
    bool &flag_;
    bool cursor_ = false;
};

} // namespace

// Whether the document's lock name is its own (a file named "*.lck"): it
// can hold no lock of its own, and what would be read, deleted or written
// as its lock is the document itself.
bool IsOwnLock(const std::string &document) { return SameFile(LockNameOf(document), document); }

// --- TMapInfo ----------------------------------------------------------------

TMapInfo::TMapInfo() = default;
TMapInfo::~TMapInfo() = default;

void TMapInfo::SetMap(std::unique_ptr<TPMap> map) { map_ = std::move(map); }

void TMapInfo::ReleaseMap() { map_.reset(); }

// --- TMapTab -----------------------------------------------------------------

TMapTab::TMapTab(QWidget *parent) : QWidget(parent), info_(std::make_unique<TMapInfo>())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void TMapTab::PlaceControl(QWidget *control)
{
    if (!control)
        return;
    layout()->addWidget(control);
    control->show();
}

TMapTab::~TMapTab()
{
    // The wrapper goes before the widgets it placed on the tab.
    info_->ReleaseMap();
}

// --- TMapDocuments -----------------------------------------------------------

TMapDocuments::TMapDocuments(TDocumentHost &host, TMapPageControl &pages, QWidget * /*parentWindow*/)
    : host_(host), pages_(pages)
{
    pages_.Bar().OnCloseGlyph = [this] {
        if (TMapTab *tab = pages_.ActiveTab())
            CloseMap(tab->Info().FullName);
    };
    connect(&pages_, &QTabWidget::currentChanged, this, [this](int) { MapTabChanged(); });
}

TMapDocuments::~TMapDocuments() { pages_.Bar().OnCloseGlyph = nullptr; }

void TMapDocuments::InstallMap(const std::string &fileName)
{
    if (installing_)
        return;
    Global().TraceEntry("InstallMap(" + fileName + ")");
    FlagScope scope(installing_);

    // A new map starts from the page template that ships with the program;
    // without it there is no new map, only the reason.
    std::string pageTemplate;
    if (fileName.empty()) {
        const char *name = Global().GetOption(kOptionLandscapePages) ? "L.mpd" : "P.mpd";
        std::string searched;
        pageTemplate = FindProgramFile(name, &searched);
        if (pageTemplate.empty()) {
            Global().TraceError("Page template not found : " + std::string(name) + " in " + searched);
            ErrorMessage("The page template " + std::string(name) + " of new maps was not found (" +
                         (searched.empty() ? std::string("no data folder") : PathToWindows1252(searched)) +
                         ").\r\rThe program is not completely installed: no new map was made.");
            Global().TraceExit("InstallMap()");
            return;
        }
        Global().TraceNote("Page template : " + pageTemplate);
    }

    bool readOnly = false;
    if (!fileName.empty()) {
        readOnly = CheckFileLock(fileName);
        if (readOnly)
            InfoMessage("This file is already open or is in a read-only folder.\r\r"
                        "To save changes to the map use \"Save As ...\".");
    }

    scope.WaitCursor(true);
    auto *tab = new TMapTab(&pages_);
    std::unique_ptr<TPMap> created;
    try {
        created = std::make_unique<TPMap>(tab, ControlClass);
    } catch (const ControlException &e) {
        delete tab;
        Global().TraceError("Failed to create the map control : " + std::string(e.what()));
        if (!readOnly && !fileName.empty())
            ClearLock(LockNameOf(fileName));
        scope.WaitCursor(false);
        ErrorMessage("The map could not be created.\r\r" + std::string(e.what()));
        Global().TraceExit("InstallMap()");
        return;
    }
    TPMap &map = *created;
    tab->Info().SetMap(std::move(created));
    tab->PlaceControl(map.Widget());
    const int previousIndex = pages_.currentIndex();
    {
        // The tab becomes the active one; its wrapper is the current map.
        const QSignalBlocker block(&pages_);
        pages_.setCurrentIndex(pages_.addTab(tab, QString()));
    }
    host_.CurrentMap() = &map;
    // A map that could not be made goes with its tab: the other tabs and
    // the current map stay as they were.
    bool subscribed = false;
    auto discard = [&] {
        if (subscribed)
            map.Closing();
        {
            const QSignalBlocker block(&pages_);
            pages_.removeTab(pages_.indexOf(tab));
            delete tab;
            if (previousIndex >= 0 && previousIndex < pages_.TabCount())
                pages_.setCurrentIndex(previousIndex);
        }
        host_.CurrentMap() = nullptr;
        if (pages_.TabCount() > 0) {
            MapTabChanged();
        } else {
            host_.SetButtonStates();
            host_.UpdateCaption();
        }
    };
    QApplication::processEvents();

    try {
        if (fileName.empty()) {
            if (!map.Open(pageTemplate)) {
                Global().TraceError("Page template not read : " + pageTemplate);
                scope.WaitCursor(false);
                discard();
                ErrorMessage("The page template " + PathToWindows1252(pageTemplate) +
                             " of new maps could not be read.\r\r" + OpenFailureReason(pageTemplate) +
                             " No new map was made.");
                Global().TraceExit("InstallMap()");
                return;
            }
            // The template is no document of the user's: nothing may be
            // saved or locked under its name.
            map.FileName.clear();
            const IKrtObject parking = map.NewLayer("Pen\xA0Parking", kPenParkingLayer);
            if (parking)
                map.SetActiveLayer(parking);
            if (const IKrtObject active = map.GetActiveLayer())
                active.PutPrimaryID("_" + TimeText());
        }

        map.ReadOnly = readOnly;
        SetTabFile(*tab, fileName);
        host_.SubscribeMap(map);
        subscribed = true;

        if (!fileName.empty()) {
            // Why it fails, from the file as it is before a backup may take
            // its name.
            const std::string reason = OpenFailureReason(fileName);
            bool loaded = false;
            try {
                loaded = LoadMapFile(fileName);
            } catch (const std::exception &e) {
                Global().TraceError("Failed to open file : " + std::string(e.what()));
            }
            if (!loaded) {
                // What the control holds now is not the document: the tab
                // goes, and no save can overwrite the file with it.
                Global().TraceError("Failed to open file : " + reason);
                if (!readOnly)
                    ClearLock(LockNameOf(fileName));
                host_.RecentFiles().Remove(fileName);
                scope.WaitCursor(false);
                discard();
                ErrorMessage("Map file " + PathToWindows1252(fileName) + " could not be opened.\r\r" +
                             reason);
                Global().TraceExit("InstallMap()");
                return;
            }
        }

        // A document the control repaired as it read it (a damaged page
        // brought back whole) differs from its file: closing asks to save it.
        const bool repairedOnOpen = !fileName.empty() && map.IsModified();
        scope.WaitCursor(false);
        if (map.GridSystem() == 255 && Global().GetOption(kOptionChooseGridSystem))
            host_.ShowGridSystemDialog(map);
        const bool changedByUser = host_.RunInstallationChecks(map);
        map.SetOffscreenDrawing(Global().GetOption(kOptionOffscreenRedraw));
        map.SetCommand(mCmdViewAllObjects);
        MapChanged();

        const std::string identifier = host_.TakeStartupIdentifier();
        if (!identifier.empty())
            if (const IKrtObject found = map.FindObject(identifier))
                map.ZoomToObject(found, 1);
        // What the installation added (the pen-parking layer of a new map,
        // the layers the checks make) is part of the document as it starts:
        // nothing to undo, nothing changed. A raster the user pointed at its
        // moved file is the user's change: closing asks to save it.
        map.ClearUndoHistory();
        map.SetModified(changedByUser || repairedOnOpen);
    } catch (const ControlException &e) {
        // The control failed under the installation: the tab stays with what
        // it holds, untitled, and the editor goes on.
        Global().TraceError("InstallMap failed : " + std::string(e.what()));
        map.FileName.clear();
        SetTabFile(*tab, {});
        scope.WaitCursor(false);
        ErrorMessage("The map could not be installed.\r\r" + std::string(e.what()));
    }
    Global().TraceExit("InstallMap()");
}

void TMapDocuments::NewMap()
{
    const TTraceSteps trace("NewMap()");
    InstallMap({});
    if (TPMap *map = host_.CurrentMap())
        map->SetCommand(mCmdViewPage);
}

void TMapDocuments::OpenDialog()
{
    std::string folder;
    Global().AppKey().ReadString("MPDLib", folder, Global().DocumentsFolder());
    FileDialogRequest request;
    request.title = "Open";
    request.initialPath = IncludeTrailingSeparator(folder);
    request.filters = ParseFileFilter("Map Documents (*.mpd)|*.mpd");
    request.flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    const std::optional<std::string> chosen = ShowOpenFileDialog(request);
    if (!chosen || chosen->empty())
        return;
    Global().AppKey().WriteString("MPDLib", ExtractFilePath(*chosen));
    InstallMap(*chosen);
}

void TMapDocuments::OpenRecent(QAction *item)
{
    TRecentFileMenu &recent = host_.RecentFiles();
    const std::string file = recent.FileOfItem(item);
    if (file.empty())
        return;
    if (FileExists(file)) {
        InstallMap(file);
        return;
    }
    ErrorMessage("The file " + PathToWindows1252(file) + " could not be found.");
    recent.Remove(file);
}

void TMapDocuments::DropFiles(const std::vector<std::string> &files)
{
    if (host_.IsBusy())
        return;
    for (const std::string &file : files)
        InstallMap(file);
}

bool TMapDocuments::LoadMapFile(const std::string &fileName)
{
    TPMap *map = host_.CurrentMap();
    if (!map)
        return false;
    // A document opened read-only is another editor's (or lies where no
    // lock can be written): its files are left as they are. Restoring its
    // backup would move that editor's last save to the error copy and put
    // an older version in its place, and a backup made now would replace
    // the version that editor started from; this map cannot be saved over
    // the document, so it needs no backup of its own.
    if (!map->Open(fileName))
        return !map->ReadOnly && TryBackup(fileName);
    if (Global().GetOption(kOptionKeepBackup) && !map->ReadOnly)
        MakeBackup(fileName);
    return true;
}

void TMapDocuments::MakeBackup(const std::string &fileName)
{
    Global().TraceNote("MakeBackup(" + fileName + ")");
    const std::string backup = ChangeFileExt(fileName, ".bak");
    // CopyFileOver replaces the old backup only once the new copy is whole.
    if (!CopyFileOver(fileName, backup))
        Global().TraceProblem("Backup not written : " + backup);
}

bool TMapDocuments::TryBackup(const std::string &fileName)
{
    const std::string backup = ChangeFileExt(fileName, ".bak");
    Global().TraceNote("TryBackup(" + fileName + ")");
    // A backup opened to recover from it is its own backup name: it has no
    // earlier version, and restoring it over itself would only move it to
    // the error copy.
    // A file named as a lock is no document whose backup could take its
    // name: that name is the lock of the document of the backup.
    // Nor is an error copy: restored, the backup would take its name, and
    // the copy would have to be kept under that very name.
    const std::string error = ChangeFileExt(fileName, ".err");
    if (!FileExists(backup) || SameFile(backup, fileName) || IsOwnLock(fileName) || SameFile(error, fileName))
        return false;
    if (!AskYesNo("Map file " + PathToWindows1252(fileName) +
                  " failed to open.\r\r"
                  "An earlier backup version exists. Do you want to open this backup?"))
        return false;
    Global().TraceNote("Try Backup : Back-up file requested");
    // The damaged document stays as the error copy, and is back under its
    // name when the backup cannot take it.
    if (const AtomicSave restored = ReplaceWithCopyOf(backup, fileName, error); !restored) {
        Global().TraceError("Could not rename " + backup + " to " + fileName + " : " + restored.reason);
        return false;
    }
    QFile::remove(Q(backup));
    TPMap *map = host_.CurrentMap();
    return map && map->Open(fileName);
}

// --- Locks -------------------------------------------------------------------

bool TMapDocuments::CheckFileLock(const std::string &fileName)
{
    const TTraceSteps trace("CheckFileLock()");
    const std::string lock = LockNameOf(fileName);
    // No lock can be written for such a file without overwriting it: it
    // opens read-only, as in a folder where no lock can be written.
    if (IsOwnLock(fileName)) {
        Global().TraceNote("Opened for read-only");
        return true;
    }
    bool locked = false;
    if (const std::optional<bool> fresh = LockFresh(lock)) {
        locked = *fresh;
        if (!locked)
            ClearLock(lock);
    }
    if (!locked)
        locked = !WriteLock(lock);
    if (locked)
        Global().TraceNote("Opened for read-only");
    return locked;
}

bool TMapDocuments::WriteLock(const std::string &lockName)
{
    Global().TraceNote("Writing Lock : " + lockName);
    QFile file(Q(lockName));
    const std::string text = LockText(DayCountNow());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.flush()) {
        Global().TraceNote("Unable to write LockFile");
        return false;
    }
    return true;
}

void TMapDocuments::ClearLock(const std::string &lockName)
{
    if (QFile::remove(Q(lockName)))
        Global().TraceNote("Clearing lock : " + lockName);
    else
        Global().TraceNote("Lock not found : " + lockName);
}

void TMapDocuments::RefreshLocks()
{
    for (int i = 0; i < pages_.TabCount(); ++i) {
        TMapTab *tab = pages_.Tab(i);
        if (!tab)
            continue;
        const TMapInfo &info = tab->Info();
        if (info.Map() && !info.Map()->ReadOnly && !info.FullName.empty())
            WriteLock(LockNameOf(info.FullName));
    }
}

void TMapDocuments::StartLockTimer()
{
    if (lockTimer_)
        return;
    lockTimer_ = new QTimer(this);
    lockTimer_->setInterval(kLockRefreshMs);
    connect(lockTimer_, &QTimer::timeout, this, &TMapDocuments::RefreshLocks);
    lockTimer_->start();
}

// --- Saving ------------------------------------------------------------------

bool TMapDocuments::SaveThroughScratch(TPMap &map, const std::string &fileName, const std::string &scratch)
{
    // The control writes a scratch file, whose bytes replace the document
    // in one step only once the control says it was written: a failed save
    // leaves the document as it was.
    if (!map.Save(scratch))
        return false; // the control has told the user why
    if (FileSizeOf(scratch) <= 0) {
        Global().TraceError("The control wrote no file : " + scratch);
        saveFailure_ = "The map control wrote no file.";
        return false;
    }
    if (const AtomicSave saved = ReplaceWithCopyOf(scratch, fileName); !saved) {
        Global().TraceError("Cannot replace " + fileName + " : " + saved.reason);
        saveFailure_ = saved.reason;
        return false;
    }
    return true;
}

bool TMapDocuments::SaveViaScratch(TPMap &map, const std::string &fileName)
{
    const std::string scratch = PathJoin(Global().LocalDataFolder(), "Scratch.mpd");
    // Another editor of this user saving to a network folder at the same
    // moment writes the same scratch file: without the lock each could copy
    // the other's map over its own document.
    QLockFile lock(Q(scratch + ".lock"));
    if (!lock.tryLock(int(ScratchWait.count()))) {
        Global().TraceError("Scratch file in use : " + scratch);
        saveFailure_ = "Another editor is saving through " + PathToWindows1252(scratch);
        return false;
    }
    QFile::remove(Q(scratch));
    bool saved = false;
    try {
        saved = SaveThroughScratch(map, fileName, scratch);
    } catch (const ControlException &e) {
        Global().TraceError("Save failed : " + std::string(e.what()));
        saveFailure_ = e.what();
    }
    QFile::remove(Q(scratch));
    return saved;
}

bool TMapDocuments::SaveBesideDocument(TPMap &map, const std::string &fileName)
{
    const QFileInfo targetInfo(Q(fileName));
    QTemporaryFile temporary(targetInfo.absolutePath() + "/." + targetInfo.completeBaseName() +
                             ".XXXXXX.saving.mpd");
    if (!temporary.open()) {
        Global().TraceError("Cannot write in the folder of " + fileName);
        saveFailure_ = ToWindows1252(temporary.errorString());
        return false;
    }
    temporary.close();
    return SaveThroughScratch(map, fileName, QFile::encodeName(temporary.fileName()).toStdString());
}

bool TMapDocuments::SaveMap(bool saveAs) { return SaveTab(pages_.ActiveTab(), saveAs); }

bool TMapDocuments::SaveTab(TMapTab *tab, bool saveAs)
{
    if (saving_ || installing_) {
        Global().TraceNote("+++ Save refused while saving or installing +++");
        return false;
    }
    // The map is the one current at the command, and its tab stays, though
    // the trace lines let pending messages run (a click on another tab, on
    // the close glyph): both are settled before the first of them.
    FlagScope savingNow(saving_);
    TPMap *map = tab ? tab->Info().Map() : nullptr;
    const TTraceSteps trace("SaveMap()");
    if (!map)
        return false;
    const std::string previous = tab->Info().FullName;
    std::string file = previous;
    const bool asNew = saveAs || file.empty() || map->ReadOnly;
    if (asNew) {
        Global().TraceNote("Save As ... invoked");
        SaveDialogRequest request;
        request.title = "Save MPD File ...";
        // A new map is proposed under its tab's caption in the folder of
        // the last map saved or opened (at first the documents folder).
        request.proposedName =
            !file.empty() ? file
                          : PathJoin(Global().AppKey().GetString("MPDLib", Global().DocumentsFolder()),
                                     tab->Info().ShortName + ".mpd");
        request.defaultExtension = "mpd";
        request.filters = {{"Map files (*.mpd)", "*.mpd"}};
        request.confirmOverwrite = true;
        const std::optional<std::string> chosen = ShowSaveDialog(request);
        file = chosen ? *chosen : std::string();
        // A document another tab or another editor is editing: written over
        // now, the changes made there would be lost at their next save (or
        // ours at it), and its lock would be taken from its editor.
        // Under a lock's name the saved document would be overwritten by its
        // own lock, and deleted with it on closing.
        if (!file.empty() && IsOwnLock(file)) {
            Global().TraceError("Save As refused, a lock file's name : " + file);
            ErrorMessage("Map file " + PathToWindows1252(file) +
                         " could not be saved.\r\rThe extension \".lck\" names the lock files of map "
                         "documents. Choose another name.\r\rThe map stays open with its changes.");
            return false;
        }
        if (!file.empty() && OpenElsewhere(*tab, file)) {
            Global().TraceError("Save As refused, the file is being edited elsewhere : " + file);
            ErrorMessage("Map file " + PathToWindows1252(file) +
                         " could not be saved.\r\rIt is open in another map or another editor; "
                         "saving over it would lose the changes made there. Choose another name, "
                         "or close it there first.\r\rThe file is left as it was; the map stays open "
                         "with its changes.");
            return false;
        }
    }
    host_.InvokeTool(kToolViewRefresh);

    bool saved = false;
    if (!file.empty()) {
        const std::string wrapperName = map->FileName;
        bool wasModified = true;
        saveFailure_.clear();
        host_.SetProgressMode(true);
        try {
            wasModified = map->IsModified();
            if (const IKrtObject parking = map->GetLayerByNumber(kPenParkingLayer))
                parking.PutSecondaryID(TimeText() + " : " + kSaveStamp);
            Global().TraceNote("Saving : " + file);
            saved = IsNetworkFolderOf(ExtractFilePath(file)) ? SaveViaScratch(*map, file)
                                                             : SaveBesideDocument(*map, file);
        } catch (const ControlException &e) {
            Global().TraceError("Save failed : " + std::string(e.what()));
            saveFailure_ = e.what();
        }
        host_.SetProgressMode(false);
        // The wrapper names the document, not the file the control wrote.
        map->FileName = saved ? file : wrapperName;
        if (saved) {
            Global().TraceNote("Save successful");
        } else {
            Global().TraceError("** ERROR during Save **");
            // The control may have written the scratch file: the document
            // itself is not saved.
            if (wasModified) {
                try {
                    map->SetModified(true);
                } catch (const ControlException &) {
                }
            }
            // A failure of the control's own write the control has shown;
            // one of the editor's part would otherwise reach only the log.
            if (!saveFailure_.empty()) {
                std::string reason = saveFailure_;
                if (reason.back() != '.')
                    reason += '.';
                ErrorMessage("Map file " + PathToWindows1252(file) + " could not be saved.\r\r" + reason +
                             "\r\rThe file is left as it was; the map stays open with its changes.");
            }
        }

        if (saved && asNew) {
            // The lock follows the document to its new name. A read-only
            // document's lock is another editor's (or none could be
            // written): it stays, or a third editor could open that
            // document writable while the other one still edits it.
            if (!previous.empty() && previous != file && !map->ReadOnly)
                ClearLock(LockNameOf(previous));
            map->ReadOnly = false;
            SetTabFile(*tab, file);
            WriteLock(LockNameOf(file));
            host_.UpdateCaption();
        }
    }
    if (saved) {
        host_.RecentFiles().Save();
        Global().AppKey().WriteString("MPDLib", ExtractFilePath(file));
        map->SetModified(false);
    }
    return saved;
}

bool TMapDocuments::OpenElsewhere(const TMapTab &tab, const std::string &fileName) const
{
    for (int i = 0; i < pages_.TabCount(); ++i)
        if (const TMapTab *other = pages_.Tab(i); other && other != &tab && !other->Info().FullName.empty() &&
                                                  SameFile(other->Info().FullName, fileName))
            return true;
    const TPMap *map = tab.Info().Map();
    const bool ownLock =
        map && !map->ReadOnly && !tab.Info().FullName.empty() && SameFile(tab.Info().FullName, fileName);
    return !ownLock && LockFresh(LockNameOf(fileName)).value_or(false);
}

// --- Closing -----------------------------------------------------------------

bool TMapDocuments::CloseMap(const std::string &shownName)
{
    // A map being saved, installed or asked about is in use until that is
    // done; their trace lines and message runs may bring a close in
    // meanwhile.
    if (host_.IsBusy() || saving_ || installing_ || closing_) {
        Global().TraceEntry("CloseMap(" + shownName + ")");
        Global().TraceNote("+++ Aborted while BUSY +++");
        Global().TraceExit("CloseMap()");
        return false;
    }
    // The tab closed is the one active at the command, settled before the
    // first trace line, which lets pending messages run (a click on
    // another tab).
    FlagScope closingNow(closing_);
    TMapTab *tab = pages_.ActiveTab();
    Global().TraceEntry("CloseMap(" + shownName + ")");
    if (!tab) {
        Global().TraceExit("CloseMap()");
        return false;
    }
    TPMap *map = tab->Info().Map();
    bool closed = true;
    if (map && map->IsModified()) {
        // An untitled map is named as its tab names it.
        const std::string name = shownName.empty() ? tab->Info().ShortName : shownName;
        const int answer = AskYesNoCancel("The map " + PathToWindows1252(name) +
                                          " has been updated.\r\r"
                                          "Do you want to save the changes?");
        closed = answer == IDYES ? SaveTab(tab, false) : answer == IDNO;
    }
    if (closed) {
        if (map && !map->ReadOnly && !tab->Info().FullName.empty())
            ClearLock(LockNameOf(tab->Info().FullName));
        if (map)
            map->Closing();
        if (host_.CurrentMap() == map)
            host_.CurrentMap() = nullptr;
        // The next tab becomes the active one when the closed one was (a
        // click on another tab may have come in meanwhile).
        const int index = pages_.indexOf(tab);
        if (pages_.TabCount() > 1 && pages_.currentWidget() == tab)
            pages_.setCurrentIndex((index + 1) % pages_.TabCount());
        pages_.removeTab(pages_.indexOf(tab));
        delete tab;
        if (pages_.TabCount() > 0)
            host_.SetButtonStates();
    }
    Global().TraceExit("CloseMap()");
    return closed;
}

bool TMapDocuments::CloseAllMaps()
{
    bool closed = true;
    while (closed && pages_.TabCount() > 0) {
        TMapTab *tab = pages_.ActiveTab();
        if (!tab)
            break;
        closed = CloseMap(tab->Info().FullName);
        QApplication::processEvents();
    }
    return closed;
}

// --- Tabs --------------------------------------------------------------------

void TMapDocuments::SetTabFile(TMapTab &tab, const std::string &fileName)
{
    TMapInfo &info = tab.Info();
    info.FullName = fileName;
    // The tab shows the file's name; its tool tip the whole path.
    info.ShortName = fileName.empty() ? kNewMapName : ExtractFileName(fileName);
    pages_.UpdateCaption(tab);
    if (!fileName.empty() && FileExists(fileName))
        host_.RecentFiles().Add(fileName);
}

void TMapDocuments::MapTabChanged()
{
    TMapTab *tab = pages_.ActiveTab();
    if (!tab || !tab->Info().Map())
        return;
    host_.CurrentMap() = tab->Info().Map();
    MapChanged();
}

void TMapDocuments::MapChanged()
{
    const TTraceSteps trace("MapChanged()");
    host_.CloseLayerProperties();
    TMapTab *tab = pages_.ActiveTab();
    TPMap *map = tab ? tab->Info().Map() : nullptr;
    host_.CurrentMap() = map;
    if (map) {
        const IMap &control = map->Control();
        Global().TraceNote(tab->Info().ShortName + " - " + std::to_string(control.MapLayers().Count()) + "/" +
                           std::to_string(control.MapObjects().Count()));
        Global().TraceNote("GeoGrid = " + TGeoLib::GridShortName(map->GridSystem()));
        host_.MapChangedRefresh(tab->Info());
        map->SetOffscreenDrawing(Global().GetOption(kOptionOffscreenRedraw));
    }
}
