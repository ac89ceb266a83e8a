// A map page control with its documents over a recording host, on one
// control kind, with the test's own registry and data folders.
#pragma once

#include "editor/shell/documents/map_documents.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/data_folders.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/recent_file_menu.h"
#include "editor/shell/support/save_dialog.h"
#include "tests/editor/shell/map/map_fixture.h"

#include "platform/file_dialog.h"
#include "platform/message_box.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>

#include <deque>
#include <fstream>
#include <optional>
#include <sstream>
#include <unistd.h>

// The main window as the documents see it: it records what they ask of it.
class RecordingHost : public TDocumentHost {
public:
    RecordingHost() : recent(&menu, 0) { recent.SetMaxFiles(6); }

    bool IsBusy() override { return busy; }
    // Returns a reference to the pointer, so the documents can change the current map and a test
    // reads the result in `current`.
    TPMap *&CurrentMap() override { return current; }
    void SubscribeMap(TPMap &map) override { subscribed.push_back(&map); }
    void SetProgressMode(bool on) override { progress.push_back(on); }
    void InvokeTool(uint8_t id) override { tools.push_back(id); }
    void MapChangedRefresh(TMapInfo &info) override { refreshed.push_back(&info); }
    TRecentFileMenu &RecentFiles() override { return recent; }
    // Hands the identifier out once; a second call gets an empty string.
    std::string TakeStartupIdentifier() override { return std::exchange(identifier, {}); }
    bool RunInstallationChecks(TPMap &map) override
    {
        checked.push_back(&map);
        return checksChanged;
    }
    void ShowGridSystemDialog(TPMap &) override { ++gridDialogs; }
    void CloseLayerProperties() override {}
    void SetButtonStates() override { ++buttonStates; }
    void UpdateCaption() override { ++captions; }

    bool busy = false;
    bool checksChanged = false; // what the installation checks answer
    TPMap *current = nullptr;
    // Declared before `recent`, which is built on its address: members are constructed in this
    // order and destroyed in reverse.
    QMenu menu;
    TRecentFileMenu recent;
    std::string identifier;
    // Plain pointers that own nothing. They may outlive the maps they name, so compare or count
    // them rather than follow them.
    std::vector<TPMap *> subscribed, checked;
    std::vector<TMapInfo *> refreshed;
    std::vector<bool> progress;
    std::vector<uint8_t> tools;
    int gridDialogs = 0, buttonStates = 0, captions = 0;
};

// Answers message boxes from a list (then with the default) and keeps their
// texts.
class AnsweringBoxes {
public:
    explicit AnsweringBoxes(int otherwise = IDOK) : otherwise_(otherwise)
    {
        // The hook holds `this`, so the destructor has to put the old one back. Nested objects
        // must end in reverse order, as scopes do.
        old_ = SetMessageBoxHook([this](const MessageBoxRequest &r) {
            texts.push_back(r.text);
            // With answers {IDYES} and the default IDOK, the first box gets IDYES and the later
            // ones IDOK.
            if (answers.empty())
                return otherwise_;
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    ~AnsweringBoxes() { SetMessageBoxHook(old_); }
    std::deque<int> answers;
    std::vector<std::string> texts;

private:
    int otherwise_;
    MessageBoxHook old_;
};

// Answers the save dialog with a path (or cancels) and keeps the requests.
class AnsweringSaveDialog {
public:
    AnsweringSaveDialog()
    {
        old_ = SetSaveDialogHook([this](const SaveDialogRequest &r) {
            requests.push_back(r);
            return answer;
        });
    }
    ~AnsweringSaveDialog() { SetSaveDialogHook(old_); }
    // Empty means cancelled. It is not used up: each request gets the same answer until the test
    // changes it.
    std::optional<std::string> answer;
    std::vector<SaveDialogRequest> requests;

private:
    SaveDialogHook old_;
};

// Binary mode keeps "\r\n" as it is in the file. A missing file reads as an empty string, so use
// Exists to tell it from an empty one.
inline std::string ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteAll(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// True for a folder as well as for a file.
inline bool Exists(const std::string &path) { return QFileInfo::exists(QString::fromStdString(path)); }

// What the fake control reads as a document.
inline const std::string kFakeDocument = "FakeKrt map document\nobjects 0\n";

class DocumentsTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // A skip in the base SetUp only leaves that function, so it has to be asked for here
        // before anything is built.
        if (IsSkipped())
            return;
        // Set before the first EditorDataFolder call below, so that the templates land in the
        // test's own folder.
        setenv(kEditorFoldersVariable, dir.path().toLocal8Bit().constData(), 1);
        // Options are global, so a known state is set here; a test that turns one on gets no reset
        // from TearDown.
        for (int bit : {kOptionLandscapePages, kOptionKeepBackup, kOptionChooseGridSystem})
            Global().SetOption(bit, false);
        folder = dir.path().toStdString() + "/maps/";
        QDir().mkpath(QString::fromStdString(folder));
        const std::string common = EditorDataFolder(CSIDL_COMMON_APPDATA);
        QDir().mkpath(QString::fromStdString(common));
        // For the fake control a short text is template enough; the real one needs the documents
        // made by the build.
        if (GetParam() == ControlKind::Fake)
            for (const char *t : {"P.mpd", "L.mpd"})
                WriteAll(common + t, kFakeDocument);
        else
            CopyBuiltTemplates(common);
        pages = std::make_unique<TMapPageControl>();
        pages->resize(600, 400);
        documents = std::make_unique<TMapDocuments>(host, *pages);
        documents->ControlClass = ClassOf(GetParam());
    }
    void TearDown() override
    {
        // The documents were built on a reference to the pages, so they go first. After a skipped
        // SetUp both pointers are null and the resets do nothing.
        documents.reset();
        pages.reset();
        unsetenv(kEditorFoldersVariable);
        ControlTest::TearDown();
    }

    // A document the control can read, saved by the control itself.
    std::string MakeDocument(const std::string &name)
    {
        const std::string path = folder + name;
        if (GetParam() == ControlKind::Fake) {
            WriteAll(path, kFakeDocument);
            return path;
        }
        // Declared before the map that has it as parent, so the map is destroyed first.
        QWidget scratchTab;
        TPMap maker(&scratchTab, ClassOf(GetParam()));
        EXPECT_TRUE(maker.Save(path));
        return path;
    }
    // "maps/plan.mpd" gives "maps/plan.lck", and a document already named "plan.lck" gives its own
    // name.
    static std::string LockOf(const std::string &doc) { return doc.substr(0, doc.rfind('.')) + ".lck"; }
    // Needs an open tab, as does Map(): the pointer is followed without a check.
    TMapTab &Active() { return *pages->ActiveTab(); }
    TPMap &Map() { return *pages->ActiveTab()->Info().Map(); }
    bool IsFake() const { return GetParam() == ControlKind::Fake; }
    void CopyBuiltTemplates(const std::string &common);

    QTemporaryDir dir;
    // Ends in a slash, so file names are appended directly.
    std::string folder;
    RecordingHost host;
    std::unique_ptr<TMapPageControl> pages;
    std::unique_ptr<TMapDocuments> documents;
};

// Runs a block without root's right to ignore file permissions (a test run
// by a user already has none): the effective user becomes "nobody" for the
// scope. The test's folders are opened to everyone first.
class WithoutPrivileges {
public:
    explicit WithoutPrivileges(const std::string &root)
    {
        if (geteuid() != 0)
            return;
        // Has to happen while still root, since changing the permissions of files owned by others
        // needs that right.
        OpenToAll(QString::fromStdString(root));
        for (const char *v : {"MAP_REGISTRY_DIR", "MAP_PROFILE_DIR"})
            if (const char *p = std::getenv(v))
                OpenToAll(QString::fromLocal8Bit(p));
        // The group changes first, because once the effective user is no longer root the process
        // may not switch to this group.
        active_ = setegid(65534) == 0 && seteuid(65534) == 0;
    }
    ~WithoutPrivileges()
    {
        if (active_) {
            // The user comes back first, as restoring the group needs root again. This works
            // because only the effective ids were changed.
            [[maybe_unused]] const int a = seteuid(0);
            [[maybe_unused]] const int b = setegid(0);
        }
    }

private:
    static void OpenToAll(const QString &path)
    {
        QDir().mkpath(path);
        const QFileInfo info(path);
        // What its owner may not write stays so for everyone.
        const QFileDevice::Permissions mine = QFile::permissions(path);
        // A folder its owner may only read and enter gets just read and enter for others, so a
        // test that made it read-only still finds it so.
        const QFileDevice::Permissions others =
            mine & QFileDevice::WriteOwner
                ? QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther
                : QFileDevice::ReadOther | QFileDevice::ExeOther;
        QFile::setPermissions(path, mine | others);
        if (!info.isDir())
            return;
        // Hidden entries are included, and each folder is opened before its contents are visited.
        for (const QFileInfo &child :
             QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            OpenToAll(child.absoluteFilePath());
    }
    bool active_ = false;
};
