#include "documents_fixture.h"

#include "editor/shell/documents/document_files.h"
#include "editor/shell/support/file_routines.h"
#include "editor/shell/support/paths.h"
#include "platform/input_turns.h"

#include <QApplication>
#include <QFile>
#include <QLockFile>
#include <QMouseEvent>
#include <QTest>

#include <functional>
#include <set>
#include <sys/stat.h>

namespace {

constexpr double kSecond = 1.0 / 86400.0;

class Saving : public DocumentsTest {};
class SavingOnBoth : public DocumentsTest {};
class Closing : public DocumentsTest {};

INSTANTIATE_TEST_SUITE_P(Fake, Saving, ::testing::Values(ControlKind::Fake), KindName);
INSTANTIATE_TEST_SUITE_P(Kinds, SavingOnBoth, ::testing::ValuesIn(ControlKinds()), KindName);
INSTANTIATE_TEST_SUITE_P(Fake, Closing, ::testing::Values(ControlKind::Fake), KindName);

// The editor's trace log written for a scope: each of its lines lets
// pending messages run, as in the editor.
class TracingOn {
public:
    TracingOn() { Global().StartLog(logs_.path().toStdString()); }
    ~TracingOn() { Global().StopLog(); }
    TracingOn(const TracingOn &) = delete;
    TracingOn &operator=(const TracingOn &) = delete;

private:
    QTemporaryDir logs_;
};

// Only the document (and its lock) lie in the folder: no temporary file
// stays behind.
QStringList FolderFiles(const std::string &folder)
{
    return QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST_P(SavingOnBoth, SaveReplacesTheDocumentAndKeepsItsName)
{
    const std::string doc = MakeDocument("map.mpd");
    QFile::setPermissions(QString::fromStdString(doc),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    AnsweringBoxes boxes;
    documents->InstallMap(doc);
    ASSERT_EQ(Active().Info().FullName, doc);
    const std::string before = ReadAll(doc);
    Map().NewLayer("Roads", 100);
    Map().SetModified(true);
    EXPECT_TRUE(documents->SaveMap(false));
    EXPECT_FALSE(Map().IsModified());
    EXPECT_EQ(Map().FileName, doc);
    EXPECT_NE(ReadAll(doc), before) << "the new content was written";
    const QFileDevice::Permissions modeBits =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
        QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
        QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(QString::fromStdString(doc)) & modeBits,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup)
        << "the document keeps its permissions";
    EXPECT_EQ(FolderFiles(folder), (QStringList{"map.lck", "map.mpd"}));
    EXPECT_EQ(host.tools, std::vector<uint8_t>{201});
    EXPECT_EQ(host.progress, (std::vector<bool>{true, false}));
    EXPECT_TRUE(boxes.texts.empty());

    // The pen-parking layer carries the save stamp.
    const IKrtObject parking = Map().GetLayerByNumber(99);
    ASSERT_TRUE(parking);
    EXPECT_NE(parking.SecondaryID().find(" : Version 5.61"), std::string::npos);

    // What was saved reads back.
    documents->InstallMap(doc + "");
    EXPECT_EQ(pages->TabCount(), 2);
    EXPECT_TRUE(Map().ReadOnly) << "the first tab holds the lock";
    if (!IsFake()) {
        EXPECT_TRUE(Map().GetLayerByName("Roads"));
    }
}

TEST_P(Saving, FailedSaveLeavesTheDocumentByteIdentical)
{
    enum class How { HalfWritten, ControlThrows, FolderNotWritable, DocumentNotWritable };
    struct Case {
        const char *name;
        How how;
        bool network;
        // The reason the editor's box gives; none where the control's own
        // write failed, which the control tells itself.
        const char *told;
    };
    const Case cases[] = {
        {"half written", How::HalfWritten, false, nullptr},
        {"half written, network", How::HalfWritten, true, nullptr},
        {"control throws", How::ControlThrows, false, "disk gone"},
        {"control throws, network", How::ControlThrows, true, "disk gone"},
        {"folder not writable", How::FolderNotWritable, false, "Permission denied"},
        // The scratch file is local: the copy over the document is refused.
        {"folder not writable, network", How::FolderNotWritable, true, "Permission denied"},
        // The folder would let a rename replace it: the document's own
        // permissions still hold.
        {"document not writable", How::DocumentNotWritable, false, "Permission denied"},
        {"document not writable, network", How::DocumentNotWritable, true, "Permission denied"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        documents->IsNetworkFolderOf = [&](const std::string &) { return c.network; };
        const std::string doc = MakeDocument(std::string(c.name) + ".mpd");
        const std::string good = "FakeKrt map document\nobjects 7 (the user's work)\n";
        WriteAll(doc, good);
        AnsweringBoxes boxes;
        documents->InstallMap(doc);
        Map().SetModified(true);
        bool saved = true;
        if (c.how == How::HalfWritten) {
            Map().Control().PutBool("FakeSaveFails", true);
            saved = documents->SaveMap(false);
        } else if (c.how == How::ControlThrows) {
            Map().Control().Call("FakeFailNext", {VariantFromLong(1099), VariantFromString("disk gone")});
            saved = documents->SaveMap(false);
        } else if (c.how == How::DocumentNotWritable) {
            const QFileDevice::Permissions mode = QFile::permissions(QString::fromStdString(doc));
            QFile::setPermissions(QString::fromStdString(doc),
                                  QFileDevice::ReadOwner | QFileDevice::ReadOther);
            {
                WithoutPrivileges nobody(dir.path().toStdString());
                saved = documents->SaveMap(false);
            }
            QFile::setPermissions(QString::fromStdString(folder),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QFile::setPermissions(QString::fromStdString(doc), mode);
        } else {
            QFile::setPermissions(QString::fromStdString(folder),
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                      QFileDevice::ExeOther);
            {
                WithoutPrivileges nobody(dir.path().toStdString());
                saved = documents->SaveMap(false);
            }
            QFile::setPermissions(QString::fromStdString(folder),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        EXPECT_FALSE(saved);
        if (c.told) {
            // Told once, with the document's name and the system's reason.
            ASSERT_EQ(boxes.texts.size(), 1u);
            EXPECT_EQ(boxes.texts[0].rfind("Map file " + doc + " could not be saved.\r\r", 0), 0u)
                << boxes.texts[0];
            EXPECT_NE(boxes.texts[0].find(c.told), std::string::npos) << boxes.texts[0];
        } else {
            EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
        }
        EXPECT_EQ(ReadAll(doc), good);
        EXPECT_TRUE(Map().IsModified());
        EXPECT_EQ(Map().FileName, doc);
        EXPECT_EQ(Active().Info().FullName, doc);
        EXPECT_EQ(host.progress.back(), false);
        EXPECT_FALSE(Exists(Global().LocalDataFolder() + "Scratch.mpd"));
        const QStringList files = FolderFiles(folder).filter(QString::fromStdString(c.name));
        EXPECT_EQ(files.size(), 2) << files.join(", ").toStdString(); // the document and its lock
        Map().Control().PutBool("FakeSaveFails", false);
    }
}

// The control has written the map, but its file cannot take the
// document's place: the user is told why, in the boxes' Windows-1252, and
// keeps the map with its changes whether the save came from Save, Save As
// or the question on closing.
TEST_P(Saving, AReplacementRefusedIsToldAndLosesNothing)
{
    enum class In { Folder, WriteProtected };
    struct Case {
        const char *name;
        In in;
        bool network;
        const char *reason;
    };
    const Case cases[] = {
        {"folder", In::Folder, false, "Is a directory"},
        {"folder, network", In::Folder, true, "Is a directory"},
        {"write-protected", In::WriteProtected, false, "Permission denied"},
        {"write-protected, network", In::WriteProtected, true, "Permission denied"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        documents->IsNetworkFolderOf = [&](const std::string &) { return c.network; };
        // A name the boxes show in Windows-1252, not in the file system's
        // UTF-8.
        const std::string doc = MakeDocument(std::string(c.name) + " caf\xC3\xA9.mpd");
        const std::string shown = folder + c.name + " caf\xE9.mpd";
        const std::string good = "FakeKrt map document\nobjects 7 (the user's work)\n";
        WriteAll(doc, good);
        AnsweringBoxes boxes;
        documents->InstallMap(doc);
        const int tabs = pages->TabCount();
        Map().SetModified(true);
        if (c.in == In::Folder) {
            QFile::remove(QString::fromStdString(doc));
            QDir().mkdir(QString::fromStdString(doc));
        } else {
            QFile::setPermissions(QString::fromStdString(doc),
                                  QFileDevice::ReadOwner | QFileDevice::ReadOther);
        }
        auto expectKept = [&](const char *how) {
            SCOPED_TRACE(how);
            ASSERT_EQ(boxes.texts.size(), 1u);
            EXPECT_EQ(boxes.texts.back(), "Map file " + shown + " could not be saved.\r\r" + c.reason +
                                              ".\r\rThe file is left as it was; the map stays open with "
                                              "its changes.");
            boxes.texts.clear();
            EXPECT_TRUE(Map().IsModified());
            EXPECT_EQ(Map().FileName, doc);
            EXPECT_EQ(Active().Info().FullName, doc);
            EXPECT_EQ(pages->TabCount(), tabs);
            if (c.in == In::Folder) {
                EXPECT_TRUE(QFileInfo(QString::fromStdString(doc)).isDir());
                EXPECT_TRUE(QDir(QString::fromStdString(doc)).isEmpty());
            } else {
                EXPECT_EQ(ReadAll(doc), good);
            }
            // Nothing but the document (or the folder) and its lock.
            EXPECT_EQ(FolderFiles(folder).filter(QString::fromStdString(c.name)).size(),
                      c.in == In::Folder ? 1 : 2);
            EXPECT_FALSE(Exists(Global().LocalDataFolder() + "Scratch.mpd"));
        };
        {
            WithoutPrivileges nobody(dir.path().toStdString());
            EXPECT_FALSE(documents->SaveMap(false));
            expectKept("Save");

            AnsweringSaveDialog dialog;
            dialog.answer = doc;
            EXPECT_FALSE(documents->SaveMap(true));
            EXPECT_EQ(dialog.requests.size(), 1u);
            expectKept("Save As to the same name");

            boxes.answers = {IDYES};
            EXPECT_FALSE(documents->CloseMap(doc));
            boxes.texts.erase(boxes.texts.begin()); // the question
            expectKept("Yes to the question on closing");
        }
        if (c.in == In::Folder)
            QDir().rmdir(QString::fromStdString(doc));
        else
            QFile::setPermissions(QString::fromStdString(doc),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Once the place is free the same map saves whole.
        EXPECT_TRUE(documents->SaveMap(false));
        EXPECT_FALSE(Map().IsModified());
        EXPECT_EQ(ReadAll(doc).rfind("FakeKrt map document\n", 0), 0u);
        EXPECT_TRUE(boxes.texts.empty());
    }
}

TEST_P(Saving, NetworkFolderGoesThroughTheScratchFile)
{
    std::vector<std::string> asked;
    documents->IsNetworkFolderOf = [&](const std::string &f) {
        asked.push_back(f);
        return true;
    };
    const std::string doc = MakeDocument("remote.mpd");
    WriteAll(doc, "FakeKrt map document\nold\n");
    AnsweringBoxes boxes;
    documents->InstallMap(doc);
    // The control writes the scratch file: look at it when the wrapper says
    // the save is done.
    struct Watch {
        std::string scratch;
        std::string written;
        void OnSaved(TPMap &) { written = ReadAll(scratch); }
    } watch{Global().LocalDataFolder() + "Scratch.mpd", {}};
    Map().Subscribe<&Watch::OnSaved>(meSaved, &watch);
    EXPECT_TRUE(documents->SaveMap(false));
    EXPECT_EQ(asked, std::vector<std::string>{folder});
    EXPECT_EQ(watch.written.rfind("FakeKrt map document\n", 0), 0u) << watch.written;
    EXPECT_EQ(ReadAll(doc), watch.written);
    EXPECT_FALSE(Exists(watch.scratch));
    EXPECT_EQ(Map().FileName, doc) << "not the scratch file";
    EXPECT_EQ(FolderFiles(folder), (QStringList{"remote.lck", "remote.mpd"}));
    Map().Registry.Unsubscribe(&watch);
}

// Another tab made current while a save to a network folder is under way
// (its trace lines let the click on the tab run): the document gets the map
// that was saved, not the one now current.
TEST_P(Saving, ANetworkSaveWritesItsOwnMapWhateverTabBecomesCurrent)
{
    documents->IsNetworkFolderOf = [](const std::string &) { return true; };
    AnsweringBoxes boxes;
    const std::string other = MakeDocument("other.mpd");
    WriteAll(other, "FakeKrt map document\nother\n");
    documents->InstallMap(other);
    const std::string doc = MakeDocument("remote.mpd");
    WriteAll(doc, "FakeKrt map document\nold\n");
    documents->InstallMap(doc);
    ASSERT_EQ(pages->TabCount(), 2);
    TPMap *saved = Active().Info().Map();
    struct Watch {
        std::string scratch;
        std::string written;
        void OnSaved(TPMap &) { written = ReadAll(scratch); }
    } watch{Global().LocalDataFolder() + "Scratch.mpd", {}};
    saved->Subscribe<&Watch::OnSaved>(meSaved, &watch);
    // The trace lines of the save let pending messages run.
    const TracingOn tracing;
    QMetaObject::invokeMethod(
        qApp, [&] { pages->setCurrentIndex(0); }, Qt::QueuedConnection);
    EXPECT_TRUE(documents->SaveMap(false));
    EXPECT_EQ(host.current, pages->Tab(0)->Info().Map()) << "the click on the other tab came in";
    EXPECT_FALSE(watch.written.empty()) << "the saved map wrote the scratch file";
    EXPECT_EQ(ReadAll(doc), watch.written);
    EXPECT_EQ(ReadAll(other), "FakeKrt map document\nother\n");
    EXPECT_EQ(saved->FileName, doc);
    saved->Registry.Unsubscribe(&watch);
}

// Two editors of one user share the scratch file: a save to a network
// folder while another holds it is refused and loses nothing, and goes
// through once the other is done.
// A document whose page lies past the end of the plane (a damaged file)
// opens with its page brought back whole: it differs from its file, so it
// opens marked modified and Close asks to save it. A sound document opens
// unmarked.
TEST_P(SavingOnBoth, APageRepairedOnOpeningIsAChangeToSave)
{
    if (IsFake())
        GTEST_SKIP() << "the stand-in control keeps no page";
    constexpr int32_t kOrigin = 1234567; // bytes found nowhere else in the file
    const std::string doc = folder + "damaged.mpd";
    {
        QWidget scratchTab;
        TPMap maker(&scratchTab, ClassOf(GetParam()));
        const IKrtPage page = maker.GetPage();
        ASSERT_TRUE(page);
        page.PutOriginX(kOrigin);
        maker.SetPage(page);
        ASSERT_EQ(maker.GetPage().OriginX(), kOrigin);
        ASSERT_TRUE(maker.Save(doc));
    }
    AnsweringBoxes boxes;
    documents->InstallMap(doc);
    ASSERT_EQ(Active().Info().FullName, doc);
    EXPECT_FALSE(Map().IsModified()) << "a sound document opens unmarked";
    ASSERT_TRUE(documents->CloseMap(doc));

    // The page's origin moved to the plane's end, its width kept.
    std::string bytes = ReadAll(doc);
    const auto word = [](int32_t v) { return std::string(reinterpret_cast<const char *>(&v), sizeof v); };
    const int32_t past = INT32_MAX - 10;
    int found = 0;
    for (size_t at = bytes.find(word(kOrigin)); at != std::string::npos;
         at = bytes.find(word(kOrigin), at + 4)) {
        bytes.replace(at, 4, word(past));
        ++found;
    }
    ASSERT_GT(found, 0) << "the page's origin in the file";
    WriteAll(doc, bytes);
    documents->InstallMap(doc);
    ASSERT_EQ(Active().Info().FullName, doc);
    const IKrtPage page = Map().GetPage();
    ASSERT_TRUE(page);
    EXPECT_LE(int64_t(page.OriginX()) + page.Width(), int64_t(INT32_MAX)) << "the page is whole";
    EXPECT_TRUE(Map().IsModified()) << "the repair would be lost at Close";
}

TEST_P(Saving, NetworkSaveWaitsForTheScratchFileOfAnotherEditor)
{
    documents->IsNetworkFolderOf = [](const std::string &) { return true; };
    documents->ScratchWait = std::chrono::milliseconds(0);
    const std::string doc = MakeDocument("remote.mpd");
    WriteAll(doc, "FakeKrt map document\nold\n");
    AnsweringBoxes boxes;
    documents->InstallMap(doc);
    Map().SetModified(true);
    const std::string scratch = Global().LocalDataFolder() + "Scratch.mpd";
    auto other = std::make_unique<QLockFile>(QString::fromStdString(scratch + ".lock"));
    ASSERT_TRUE(other->tryLock(0));
    WriteAll(scratch, "the other editor's map\n");

    EXPECT_FALSE(documents->SaveMap(false));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("Another editor is saving through " + scratch), std::string::npos)
        << boxes.texts[0];
    EXPECT_EQ(ReadAll(doc), "FakeKrt map document\nold\n");
    EXPECT_EQ(ReadAll(scratch), "the other editor's map\n") << "the other's scratch is left alone";
    EXPECT_TRUE(Map().IsModified());

    other.reset(); // the other editor is done
    QFile::remove(QString::fromStdString(scratch));
    boxes.texts.clear();
    EXPECT_TRUE(documents->SaveMap(false));
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_NE(ReadAll(doc), "FakeKrt map document\nold\n");
    EXPECT_FALSE(Map().IsModified());
}

TEST_P(Saving, SaveAsMovesTheLockAndMakesReadOnlyWritable)
{
    const std::string doc = MakeDocument("shared.mpd");
    const std::string other = folder + "mine.mpd";
    const std::string theirs = LockText(DayCountNow() - 10 * kSecond);
    WriteAll(LockOf(doc), theirs);
    AnsweringBoxes boxes;
    documents->InstallMap(doc);
    ASSERT_TRUE(Map().ReadOnly);
    const std::string before = ReadAll(doc);

    AnsweringSaveDialog dialog;
    dialog.answer = other;
    EXPECT_TRUE(documents->SaveMap(false)) << "Save of a read-only map is Save As";
    EXPECT_EQ(dialog.requests.size(), 1u);
    EXPECT_FALSE(Map().ReadOnly);
    EXPECT_EQ(Active().Info().FullName, other);
    // The tab shows the file's name, its tool tip the whole path.
    EXPECT_EQ(Active().Info().ShortName, "mine.mpd");
    EXPECT_EQ(pages->tabText(pages->currentIndex()).trimmed(), "mine.mpd");
    EXPECT_EQ(pages->tabToolTip(pages->currentIndex()).toStdString(), other);
    EXPECT_EQ(Map().FileName, other);
    EXPECT_EQ(ReadAll(doc), before);
    EXPECT_EQ(ReadAll(LockOf(doc)), theirs) << "the other editor's lock stays";
    EXPECT_TRUE(Exists(LockOf(other))) << "the new name is locked at once";
    EXPECT_EQ(pages->Bar().GlyphNumber(pages->currentIndex()), 1010);
    EXPECT_EQ(host.captions, 1);
    EXPECT_EQ(host.recent.GetFile(0), other);
    std::string stored;
    Global().AppKey().ReadString("MPDLib", stored, "");
    EXPECT_EQ(stored, folder);

    // A plain Save now writes the new name without asking.
    dialog.requests.clear();
    EXPECT_TRUE(documents->SaveMap(false));
    EXPECT_TRUE(dialog.requests.empty());

    // Save As of a writable document takes its own lock along.
    const std::string third = folder + "third.mpd";
    dialog.answer = third;
    EXPECT_TRUE(documents->SaveMap(true));
    EXPECT_FALSE(Exists(LockOf(other))) << "the old name's own lock is cleared";
    EXPECT_TRUE(Exists(LockOf(third)));
    EXPECT_EQ(ReadAll(LockOf(doc)), theirs);
}

TEST_P(Saving, SaveAsOverADocumentEditedElsewhereIsRefusedAndWritesNothing)
{
    // A document another editor has open (its lock is fresh), opened here
    // read-only: Save proposes its own name, and writing it there would
    // take the other editor's document and lock.
    const std::string shared = MakeDocument("shared.mpd");
    const std::string theirs = LockText(DayCountNow() - 10 * kSecond);
    WriteAll(LockOf(shared), theirs);
    AnsweringBoxes boxes;
    documents->InstallMap(shared);
    ASSERT_TRUE(Map().ReadOnly);
    TMapTab &readOnlyTab = Active();
    Map().SetModified(true);
    const std::string sharedBytes = ReadAll(shared);

    // A document this editor has open writable in another tab.
    const std::string mine = MakeDocument("mine.mpd");
    documents->InstallMap(mine);
    ASSERT_FALSE(Map().ReadOnly);
    const std::string mineBytes = ReadAll(mine);
    const std::string mineLock = ReadAll(LockOf(mine));

    documents->NewMap();
    Map().SetModified(true);
    TMapTab &untitled = Active();

    AnsweringSaveDialog dialog;
    struct Case {
        const char *what;
        TMapTab *tab;
        std::string target;
    };
    const Case cases[] = {
        {"the read-only document under its own name", &readOnlyTab, shared},
        {"a new map over the document of another editor", &untitled, shared},
        {"a new map over the document of another tab", &untitled, mine},
        {"the same document named another way", &untitled, folder + "./mine.mpd"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        pages->setCurrentWidget(c.tab);
        boxes.texts.clear();
        dialog.answer = c.target;
        EXPECT_FALSE(documents->SaveMap(true));
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_NE(boxes.texts[0].find("could not be saved"), std::string::npos) << boxes.texts[0];
        EXPECT_NE(boxes.texts[0].find("open in another map or another editor"), std::string::npos);
        EXPECT_TRUE(Map().IsModified()) << "the changes are still to be saved";
        EXPECT_EQ(&Active(), c.tab);
        EXPECT_EQ(Active().Info().FullName, c.tab == &readOnlyTab ? shared : std::string());
    }
    EXPECT_TRUE(readOnlyTab.Info().Map()->ReadOnly);
    EXPECT_EQ(ReadAll(shared), sharedBytes);
    EXPECT_EQ(ReadAll(LockOf(shared)), theirs) << "the other editor keeps its lock";
    EXPECT_EQ(ReadAll(mine), mineBytes);
    EXPECT_EQ(ReadAll(LockOf(mine)), mineLock);
    EXPECT_EQ(FolderFiles(folder), (QStringList{"mine.lck", "mine.mpd", "shared.lck", "shared.mpd"}));

    // Once the other editor's lock has gone stale (it stopped), the
    // document may be taken: the read-only map saves over it and locks it.
    WriteAll(LockOf(shared), LockText(DayCountNow() - 50 * kSecond));
    pages->setCurrentWidget(&readOnlyTab);
    boxes.texts.clear();
    dialog.answer = shared;
    EXPECT_TRUE(documents->SaveMap(true));
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_FALSE(Map().ReadOnly);
    EXPECT_NE(ReadAll(LockOf(shared)), theirs);
    // And a writable document's own Save As under its own name is no
    // conflict with itself.
    pages->setCurrentWidget(pages->Tab(1));
    ASSERT_EQ(Active().Info().FullName, mine);
    dialog.answer = mine;
    EXPECT_TRUE(documents->SaveMap(true));
}

TEST_P(SavingOnBoth, ANewDocumentGetsThePermissionsTheUmaskGives)
{
    const mode_t saved = ::umask(022);
    AnsweringBoxes boxes;
    documents->NewMap();
    for (const mode_t mask : {mode_t(022), mode_t(002), mode_t(077)}) {
        SCOPED_TRACE(mask);
        ::umask(mask);
        AnsweringSaveDialog dialog;
        const std::string doc = folder + "new" + std::to_string(mask) + ".mpd";
        dialog.answer = doc;
        EXPECT_TRUE(documents->SaveMap(true));
        struct stat st {};
        ASSERT_EQ(::stat(doc.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666u & ~unsigned(mask)) << "as any program's new file";
    }
    ::umask(saved);
}

TEST_P(Saving, NewMapSaveAsLocksTheDocumentNotTheTemplate)
{
    AnsweringBoxes boxes;
    documents->NewMap();
    AnsweringSaveDialog dialog;
    dialog.answer = folder + "fresh.mpd";
    EXPECT_TRUE(documents->SaveMap(false));
    EXPECT_EQ(FolderFiles(folder), (QStringList{"fresh.lck", "fresh.mpd"}));
    const std::string common = EditorDataFolder(CSIDL_COMMON_APPDATA);
    EXPECT_TRUE(QDir(QString::fromStdString(common)).entryList({"*.lck"}, QDir::Files).isEmpty());

    // The refresh rewrites the locks of writable titled documents only.
    documents->NewMap();
    const std::string shared = MakeDocument("shared.mpd");
    const std::string theirs = LockText(DayCountNow() - 5 * kSecond);
    WriteAll(LockOf(shared), theirs);
    documents->InstallMap(shared);
    ASSERT_TRUE(Map().ReadOnly);
    QFile::remove(QString::fromStdString(folder + "fresh.lck"));
    documents->RefreshLocks();
    EXPECT_TRUE(Exists(folder + "fresh.lck"));
    EXPECT_EQ(ReadAll(LockOf(shared)), theirs);
    EXPECT_EQ(FolderFiles(folder).filter(".lck").size(), 2);
}

TEST_P(Saving, CancelledSaveAsWritesNothing)
{
    AnsweringBoxes boxes;
    documents->NewMap();
    Map().SetModified(true);
    AnsweringSaveDialog dialog; // cancelled
    EXPECT_FALSE(documents->SaveMap(true));
    EXPECT_TRUE(Map().IsModified());
    EXPECT_TRUE(FolderFiles(folder).isEmpty());
}

TEST_P(Saving, ANewMapIsProposedInTheDocumentsFolderUnderItsCaption)
{
    AnsweringBoxes boxes;
    AnsweringSaveDialog dialog; // cancelled
    documents->NewMap();
    Global().AppKey().DeleteValue("MPDLib");
    // At first the documents folder, then the folder last saved to.
    for (const std::string &expected :
         {PathJoin(Global().DocumentsFolder(), "New Map.mpd"), PathJoin(folder, "New Map.mpd")}) {
        dialog.requests.clear();
        EXPECT_FALSE(documents->SaveMap(false));
        ASSERT_EQ(dialog.requests.size(), 1u);
        EXPECT_EQ(dialog.requests[0].proposedName, expected);
        Global().AppKey().WriteString("MPDLib", folder);
    }
}

TEST_P(Closing, AsksOnlyWhenModifiedAndCancelKeepsTheMap)
{
    struct Case {
        const char *name;
        bool modified;
        int answer;
        bool saveSucceeds;
        bool closed;
        int questions;
    };
    const Case cases[] = {
        {"unmodified", false, IDCANCEL, true, true, 0},
        {"cancel", true, IDCANCEL, true, false, 1},
        {"no", true, IDNO, true, true, 1},
        {"yes", true, IDYES, true, true, 1},
        {"yes, save fails", true, IDYES, false, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string doc = MakeDocument(std::string(c.name) + ".mpd");
        AnsweringBoxes boxes(c.answer);
        documents->InstallMap(doc);
        const int tabs = pages->TabCount();
        Map().SetModified(c.modified);
        Map().Control().PutBool("FakeSaveFails", !c.saveSucceeds);
        const std::string before = ReadAll(doc);
        EXPECT_EQ(documents->CloseMap(doc), c.closed);
        ASSERT_EQ(int(boxes.texts.size()), c.questions);
        if (c.questions) {
            EXPECT_EQ(boxes.texts[0],
                      "The map " + doc + " has been updated.\r\rDo you want to save the changes?");
        }
        EXPECT_EQ(pages->TabCount(), c.closed ? tabs - 1 : tabs);
        EXPECT_EQ(Exists(LockOf(doc)), !c.closed);
        if (!c.saveSucceeds) {
            EXPECT_EQ(ReadAll(doc), before);
        }
        if (!c.closed) {
            Map().Control().PutBool("FakeSaveFails", false);
            Map().SetModified(false);
        }
    }
}

TEST_P(Closing, AnUntitledMapIsAskedAboutUnderItsTabsCaption)
{
    AnsweringBoxes boxes(IDCANCEL);
    documents->NewMap();
    Map().SetModified(true);
    EXPECT_FALSE(documents->CloseMap(Active().Info().FullName));
    EXPECT_EQ(boxes.texts, std::vector<std::string>{
                               "The map New Map has been updated.\r\rDo you want to save the changes?"});
}

TEST_P(Closing, BusyRefusesAndClosingAllStopsAtTheFirstCancel)
{
    AnsweringBoxes boxes(IDNO);
    for (const char *name : {"a.mpd", "b.mpd", "c.mpd"})
        documents->InstallMap(MakeDocument(name));
    for (int i = 0; i < 3; ++i)
        pages->Tab(i)->Info().Map()->SetModified(true);

    host.busy = true;
    EXPECT_FALSE(documents->CloseMap("c"));
    EXPECT_FALSE(documents->CloseAllMaps());
    EXPECT_EQ(pages->TabCount(), 3);
    EXPECT_TRUE(boxes.texts.empty()) << "no question, nothing dropped";
    host.busy = false;

    // The active (last) tab goes with No, the next asks and is cancelled.
    boxes.answers = {IDNO, IDCANCEL};
    EXPECT_FALSE(documents->CloseAllMaps());
    EXPECT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(pages->TabCount(), 2);

    boxes.answers = {IDNO, IDNO};
    EXPECT_TRUE(documents->CloseAllMaps());
    EXPECT_EQ(pages->TabCount(), 0);
    EXPECT_EQ(host.current, nullptr);
    EXPECT_EQ(FolderFiles(folder), (QStringList{"a.mpd", "b.mpd", "c.mpd"}));
}

TEST_P(Closing, AMapIsNotClosedWhileItIsBeingSaved)
{
    // Saving writes trace lines, which let pending messages run: a close of
    // the tab that was waiting (its glyph pressed, the window closed) comes
    // in while the save is under way.
    AnsweringBoxes boxes(IDNO);
    documents->InstallMap(MakeDocument("first.mpd"));
    const std::string second = MakeDocument("second.mpd");
    documents->InstallMap(second);
    ASSERT_EQ(pages->TabCount(), 2);
    TPMap *saved = Active().Info().Map();
    saved->SetModified(true);
    // The trace lines of the save let pending messages run.
    const TracingOn tracing;
    bool closeAnswered = false, closed = true;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            closed = documents->CloseMap(second);
            closeAnswered = true;
        },
        Qt::QueuedConnection);
    EXPECT_TRUE(documents->SaveMap(false));
    ASSERT_TRUE(closeAnswered) << "the waiting close came in";
    EXPECT_FALSE(closed) << "not while the map was being saved";
    ASSERT_EQ(pages->TabCount(), 2);
    EXPECT_EQ(Active().Info().Map(), saved);
    EXPECT_FALSE(saved->IsModified());
    EXPECT_EQ(Active().Info().FullName, second);

    // Afterwards it closes as ever.
    EXPECT_TRUE(documents->CloseMap(second));
    EXPECT_EQ(pages->TabCount(), 1);
}

TEST_P(Closing, AMapIsNotClosedWhileItIsBeingInstalled)
{
    // Installing lets pending messages run once the new tab is the active
    // one: a close that was waiting would free the map being installed.
    AnsweringBoxes boxes(IDNO);
    documents->InstallMap(MakeDocument("first.mpd"));
    documents->InstallMap(MakeDocument("second.mpd"));
    const std::string third = MakeDocument("third.mpd");
    bool closeAnswered = false, closed = true;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            closed = documents->CloseMap(Active().Info().FullName);
            closeAnswered = true;
        },
        Qt::QueuedConnection);
    documents->InstallMap(third);
    ASSERT_TRUE(closeAnswered) << "the waiting close came in";
    EXPECT_FALSE(closed) << "not while the map was being installed";
    ASSERT_EQ(pages->TabCount(), 3);
    EXPECT_EQ(Active().Info().FullName, third);
    EXPECT_EQ(host.current, Active().Info().Map());
    EXPECT_TRUE(documents->CloseMap(third));
    EXPECT_EQ(pages->TabCount(), 2);

    // Nor is one saved before it is read: the save would offer the empty
    // map of the tab under a new name.
    AnsweringSaveDialog dialog;
    dialog.answer = folder + "/elsewhere.mpd";
    bool saveAnswered = false, saved = true;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            saved = documents->SaveMap(false);
            saveAnswered = true;
        },
        Qt::QueuedConnection);
    documents->InstallMap(third);
    ASSERT_TRUE(saveAnswered) << "the waiting save came in";
    EXPECT_FALSE(saved);
    EXPECT_TRUE(dialog.requests.empty());
    EXPECT_FALSE(Exists(folder + "/elsewhere.mpd"));
    EXPECT_EQ(Active().Info().FullName, third);
}

TEST_P(Closing, TheTabClosedIsTheOneActiveAtTheCommandAndItsQuestionAllowsNoOtherClose)
{
    // The trace lines of the close, and its question, let pending messages
    // run: a click on another tab, a second close.
    const TracingOn tracing;
    int questions = 0;
    bool innerAnswered = false, innerClosed = true;
    std::function<void()> duringQuestion;
    const auto oldHook = SetMessageBoxHook([&](const MessageBoxRequest &) {
        ++questions;
        if (duringQuestion) {
            QMetaObject::invokeMethod(qApp, std::exchange(duringQuestion, {}), Qt::QueuedConnection);
            QApplication::processEvents();
        }
        return IDNO;
    });
    const std::string first = MakeDocument("first.mpd"), second = MakeDocument("second.mpd"),
                      third = MakeDocument("third.mpd");
    for (const std::string &f : {first, second, third})
        documents->InstallMap(f);
    ASSERT_EQ(pages->TabCount(), 3);
    pages->setCurrentIndex(1);
    QMetaObject::invokeMethod(
        qApp, [this] { pages->setCurrentIndex(0); }, Qt::QueuedConnection);
    EXPECT_TRUE(documents->CloseMap(second));
    ASSERT_EQ(pages->TabCount(), 2);
    EXPECT_EQ(pages->Tab(0)->Info().FullName, first);
    EXPECT_EQ(pages->Tab(1)->Info().FullName, third) << "the second tab went, as named";
    EXPECT_EQ(pages->currentIndex(), 0) << "the tab the click made active stays so";
    EXPECT_EQ(host.current, pages->Tab(0)->Info().Map());

    // A close that comes in while the question is asked is refused.
    Active().Info().Map()->SetModified(true);
    duringQuestion = [&] {
        innerClosed = documents->CloseMap(Active().Info().FullName);
        innerAnswered = true;
    };
    EXPECT_TRUE(documents->CloseMap(first));
    EXPECT_EQ(questions, 1);
    ASSERT_TRUE(innerAnswered);
    EXPECT_FALSE(innerClosed);
    ASSERT_EQ(pages->TabCount(), 1);
    EXPECT_EQ(Active().Info().FullName, third);
    SetMessageBoxHook(oldHook);
}

// Presses the left button on the tab bar at a point.
void Press(QWidget *bar, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), bar->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), bar->mapToGlobal(QPointF(at)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &release);
}

TEST_P(Closing, TheGlyphClosesOnlyTheActiveTabOfSeveral)
{
    AnsweringBoxes boxes;
    std::vector<int> glyphsAsked;
    pages->Bar().GlyphOf = [&](int n) {
        glyphsAsked.push_back(n);
        QPixmap p(16, 16);
        p.fill(Qt::red);
        return p;
    };
    documents->InstallMap(MakeDocument("first.mpd"));
    pages->show();
    TMapTabBar &bar = pages->Bar();

    bar.grab();
    EXPECT_TRUE(glyphsAsked.empty()) << "one tab shows no glyph";
    const QRect first = bar.tabRect(0);
    EXPECT_EQ(Active().Info().GlyphCentre, first.topLeft() + QPoint(12, 12));
    Press(&bar, Active().Info().GlyphCentre);
    EXPECT_EQ(pages->TabCount(), 1) << "the last tab stays";

    documents->InstallMap(MakeDocument("second.mpd"));
    ASSERT_EQ(pages->currentIndex(), 1);
    const QImage shot = bar.grab().toImage();
    EXPECT_EQ(std::set<int>(glyphsAsked.begin(), glyphsAsked.end()), (std::set<int>{1010, 1011}));
    const QRect second = bar.tabRect(1);
    EXPECT_EQ(shot.pixelColor(second.topLeft() + QPoint(12, 12)), QColor(Qt::red));
    EXPECT_EQ(pages->Tab(1)->Info().GlyphCentre, second.topLeft() + QPoint(12, 12));

    // The first press on the inactive tab's glyph only activates it.
    Press(&bar, pages->Tab(0)->Info().GlyphCentre);
    EXPECT_EQ(pages->TabCount(), 2);
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(host.current, pages->Tab(0)->Info().Map());
    EXPECT_EQ(host.refreshed.back(), &pages->Tab(0)->Info());
    EXPECT_FALSE(bar.TabChanged);

    // Beside the glyph nothing happens; on it the active tab closes.
    Press(&bar, pages->Tab(0)->Info().GlyphCentre + QPoint(8, 0));
    EXPECT_EQ(pages->TabCount(), 2);
    Press(&bar, pages->Tab(0)->Info().GlyphCentre + QPoint(7, -7));
    ASSERT_EQ(pages->TabCount(), 1);
    EXPECT_EQ(Active().Info().FullName, folder + "second.mpd");
    EXPECT_EQ(host.current, &Map());
    EXPECT_FALSE(Exists(folder + "first.lck"));
}

// A document's file name is the user's: an "&" in it is shown as it is on
// its tab, the tab is wide enough for it, and it makes no Alt key of the
// tab bar (Alt+D is the user's, not a switch to the tab of "R&D.mpd").
TEST_P(Closing, AnAmpersandInAFileNameIsNoMnemonicOfItsTab)
{
    AnsweringBoxes boxes;
    documents->InstallMap(MakeDocument("R&D.mpd"));
    documents->InstallMap(MakeDocument("roads.mpd"));
    pages->show();
    pages->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pages.get()));
    ASSERT_EQ(pages->currentIndex(), 1);
    TMapTabBar &bar = pages->Bar();
    const int drawn = 18 + bar.fontMetrics().horizontalAdvance(QStringLiteral("R&D.mpd"));
    EXPECT_GE(bar.tabRect(0).width(), drawn) << "the caption is drawn whole";
    QTest::keyClick(pages.get(), Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(pages->currentIndex(), 1) << "Alt+D did not switch tabs";
    EXPECT_EQ(&Active(), pages->Tab(1));
}

TEST_P(Closing, APressOnTheTabsWaitsForTheInputUnderWay)
{
    // A command taken from the window's input lets pending events run (its
    // trace lines, its questions): a press on another tab, or on the glyph,
    // that comes then waits for the command to end, which so goes on with
    // its map in its tab.
    AnsweringBoxes boxes;
    const TracingOn tracing;
    pages->Bar().GlyphOf = [](int) {
        QPixmap p(16, 16);
        p.fill(Qt::red);
        return p;
    };
    documents->InstallMap(MakeDocument("first.mpd"));
    documents->InstallMap(MakeDocument("second.mpd"));
    pages->show();
    TMapTabBar &bar = pages->Bar();
    bar.grab();
    ASSERT_EQ(pages->currentIndex(), 1);
    TPMap *second = pages->Tab(1)->Info().Map();
    const QPoint onFirst = bar.tabRect(0).center(), onGlyph = pages->Tab(1)->Info().GlyphCentre;
    auto post = [&bar](QPoint at) {
        QApplication::postEvent(&bar, new QMouseEvent(QEvent::MouseButtonPress, QPointF(at),
                                                      bar.mapToGlobal(QPointF(at)), Qt::LeftButton,
                                                      Qt::LeftButton, Qt::NoModifier));
        QApplication::postEvent(&bar, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(at),
                                                      bar.mapToGlobal(QPointF(at)), Qt::LeftButton,
                                                      Qt::NoButton, Qt::NoModifier));
    };
    struct Case {
        const char *what;
        QPoint at;
    };
    for (const Case &c : {Case{"a press on the other tab", onFirst}, Case{"a press on the glyph", onGlyph}}) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(pages->currentIndex(), 1);
        int seenIndex = -1, seenTabs = 0;
        TPMap *seenCurrent = nullptr;
        HandleInputInTurn(pages->window(), [&] {
            post(c.at);
            Global().TraceText("a command's trace line");
            QApplication::processEvents();
            seenIndex = pages->currentIndex();
            seenTabs = pages->TabCount();
            seenCurrent = host.current;
        });
        EXPECT_EQ(seenIndex, 1) << "the tab stayed while the command ran";
        EXPECT_EQ(seenTabs, 2);
        EXPECT_EQ(seenCurrent, second);
        // The press then has its turn.
        for (int i = 0; i < 100 && InputPending(pages->window()); ++i)
            QApplication::processEvents();
        EXPECT_FALSE(InputPending(pages->window()));
        if (c.at == onFirst) {
            EXPECT_EQ(pages->currentIndex(), 0);
            EXPECT_EQ(host.current, pages->Tab(0)->Info().Map());
            pages->setCurrentIndex(1);
        } else {
            ASSERT_EQ(pages->TabCount(), 1) << "the glyph closed the active tab afterwards";
            EXPECT_EQ(Active().Info().FullName, folder + "first.mpd");
        }
    }

    // The wheel, which turns tabs too, turns none while input is handled.
    documents->InstallMap(MakeDocument("third.mpd"));
    ASSERT_EQ(pages->currentIndex(), 1);
    HandleInputInTurn(pages->window(), [&] {
        QWheelEvent wheel(QPointF(onFirst), bar.mapToGlobal(QPointF(onFirst)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&bar, &wheel);
        EXPECT_EQ(pages->currentIndex(), 1);
    });
}

} // namespace
