/*
 * Checks path shortening, file copies, folder listing and clearing, and drive kinds, mostly
 * against real files on disk. The shortening and drive tests run tables of inputs and expected
 * results through a loop, with a trace or streamed value to name the row that failed. The file
 * tests build their own small tree below root(), call one routine and then read the disk back, so
 * the return value and what is left on disk both count. Steps inside such a test depend on their
 * order, since later ones reuse files made by earlier ones.
 */
#include "editor/shell/support/file_routines.h"

#include "file_helpers.h"
#include "support_fixture.h"

#include <QDir>

#include <fcntl.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using FileRoutinesTest = SupportTest;

// The result keeps the leading folders that fit, then "..." and the name. At 30, "/home/me/" (9),
// ".../" (4) and "file.mpd" (8) make 21; keeping "Documents/" as well would make 31, one too many,
// while 35 has room for it.
TEST(ShortenPathTest, CutsBetweenSeparators)
{
    struct Case {
        const char *path;
        int maximum;
        const char *result;
    };
    // A maximum below the name's length plus 7 gives the bare name even if the whole path would
    // fit: "/a/file.mpd" has 11 characters, yet 14 is less than 8 + 7. A maximum of 0 gives an
    // empty text. A relative path whose first folder does not fit also gives an empty text, while
    // the same folder after a leading slash gives "/.../file.mpd".
    const Case cases[] = {
        {"C:\\Users\\me\\Documents\\Projects\\file.mpd", 30, "C:\\Users\\me\\...\\file.mpd"},
        {"/home/me/Documents/Projects/file.mpd", 30, "/home/me/.../file.mpd"},
        {"/home/me/Documents/Projects/file.mpd", 36, "/home/me/Documents/Projects/file.mpd"},
        {"/home/me/Documents/Projects/file.mpd", 35, "/home/me/Documents/.../file.mpd"},
        {"/a/file.mpd", 15, "/a/file.mpd"},
        {"/a/file.mpd", 14, "file.mpd"}, // shorter than the name + 7: the name wins
        {"/longfoldername/file.mpd", 20, "/.../file.mpd"},
        {"longfoldername/file.mpd", 20, ""},
        {"/a/b/c\\d/file.mpd", 16, "/a/.../file.mpd"},
        {"C:\\dir/sub\\deeper/file.mpd", 20, "C:\\dir/.../file.mpd"},
        {"file.mpd", 3, "file.mpd"},
        {"/a/file.mpd", 0, ""},
        {"", 10, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.maximum));
        const std::string result = ShortenPath(c.path, c.maximum);
        EXPECT_EQ(result, c.result);
    }
}

// Shown paths count Unicode characters: a letter beyond ASCII (two bytes in
// UTF-8) or beyond the basic plane (four bytes, two UTF-16 units) is one.
TEST(ShortenPathTest, ShownPathsCountCharactersNotBytes)
{
    struct Case {
        const char *path;
        int maximum;
        const char *result;
    };
    // At 34 the first path loses its last folder: 17 characters up to "Pläne/", 4 for ".../" and 8
    // for the name make 29. In the row with "x/" the path has 17 characters against 16, and
    // keeping the folder of three symbols would need 7 + 4 + 8 = 19, so the cut falls right after
    // "/a/".
    const Case cases[] = {
        // 35 characters in 39 bytes: fits 35.
        {"/data/j\u00f6rg/Pl\u00e4ne/\u00dcbersicht/file.mpd", 35,
         "/data/j\u00f6rg/Pl\u00e4ne/\u00dcbersicht/file.mpd"},
        {"/data/j\u00f6rg/Pl\u00e4ne/\u00dcbersicht/file.mpd", 34, "/data/j\u00f6rg/Pl\u00e4ne/.../file.mpd"},
        // A name of 9 characters (10 bytes) still leaves room for the path at 16.
        {"/a/b/Pl\u00e4ne.mpd", 16, "/a/b/Pl\u00e4ne.mpd"},
        {"/a/b/Pl\u00e4ne.mpd", 15, "Pl\u00e4ne.mpd"},
        // Three characters outside the basic plane: 15 characters in all.
        {"/a/\U0001F5FA\U0001F5FA\U0001F5FA/file.mpd", 15, "/a/\U0001F5FA\U0001F5FA\U0001F5FA/file.mpd"},
        {"/a/\U0001F5FA\U0001F5FA\U0001F5FA/x/file.mpd", 16, "/a/.../file.mpd"},
        {"/data/j\u00f6rg/Dokumente/Projekte/file.mpd", 30, "/data/j\u00f6rg/.../file.mpd"},
        {"\u00c4/file.mpd", 0, ""},
        {"", 10, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.maximum));
        const QString result = ShortenShownPath(QString::fromUtf8(c.path), c.maximum);
        EXPECT_EQ(result.toStdString(), c.result);
    }
}

// The argument is changed in place. Despite the name, a path without a final separator gets a
// forward slash; one that already ends in either kind of slash stays as it is, so repeated calls
// do no harm.
TEST(ShortenPathTest, AddBackslashAddsTheSeparatorOnce)
{
    std::string path = "/a";
    AddBackslash(path);
    EXPECT_EQ(path, "/a/");
    AddBackslash(path);
    EXPECT_EQ(path, "/a/");
    path = "C:\\a\\";
    AddBackslash(path);
    EXPECT_EQ(path, "C:\\a\\");
}

TEST_F(FileRoutinesTest, SizesAndCopies)
{
    WriteFile(file("a.txt"), "hello");
    EXPECT_EQ(FileSizeOf(file("a.txt")), 5);
    EXPECT_EQ(FileSizeOf(file("missing")), -1);
    // A folder counts as no file: it gives -1 like a missing path, so 0 is left to mean an empty
    // file.
    EXPECT_EQ(FileSizeOf(root()), -1);

    ASSERT_TRUE(CopyFileOver(file("a.txt"), file("b.txt")));
    EXPECT_EQ(ReadFile(file("b.txt")), "hello");
    WriteFile(file("a.txt"), "second");
    // The mode is changed after b.txt already exists, so the next copy has to replace the target's
    // permissions as well as its content.
    ASSERT_EQ(::chmod(file("a.txt").c_str(), 0640), 0);
    ASSERT_TRUE(CopyFileOver(file("a.txt"), file("b.txt")));
    EXPECT_EQ(ReadFile(file("b.txt")), "second");
    struct stat st {};
    ASSERT_EQ(::stat(file("b.txt").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds and leaves the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the copy has the source's permissions";
    EXPECT_FALSE(CopyFileOver(file("missing"), file("c.txt")));
    EXPECT_FALSE(CopyFileOver(file("a.txt"), root() + "/no/such/folder/c.txt"));
    // Only a.txt and b.txt may remain: neither failed copy may leave a c.txt or a partly written
    // file behind.
    EXPECT_EQ(QDir(QString::fromStdString(root())).entryList(QDir::Files).size(), 2); // no leftovers
}

// Each target is the source under another spelling, a symbolic link or a hard link. Comparing path
// texts would miss these, and a copy that empties its target before reading would destroy the
// source. Such a copy counts as done and returns true.
TEST_F(FileRoutinesTest, CopyOntoItselfKeepsTheFile)
{
    WriteFile(file("self.txt"), "keep me");
    // The folder has to exist, or the system could not resolve "/sub/../self.txt".
    ASSERT_EQ(::mkdir(file("sub").c_str(), 0755), 0);
    ASSERT_EQ(::symlink(file("self.txt").c_str(), file("link.txt").c_str()), 0);
    ASSERT_EQ(::link(file("self.txt").c_str(), file("hard.txt").c_str()), 0);
    for (const std::string &target : {file("self.txt"), root() + "/sub/../self.txt", root() + "//self.txt",
                                      file("link.txt"), file("hard.txt")}) {
        SCOPED_TRACE(target);
        EXPECT_TRUE(CopyFileOver(file("self.txt"), target));
        EXPECT_EQ(ReadFile(file("self.txt")), "keep me");
    }
}

TEST_F(FileRoutinesTest, ClearFolderRemovesALinkButNotWhatItPointsTo)
{
    // outside/ must stay whole; work/ holds files, folders and links to
    // outside/ and to one of its files.
    for (const char *folder :
         {"outside", "outside/deep", "work", "work/sub", "work/sub/inner", "work/.hidden"})
        ASSERT_EQ(::mkdir(file(folder).c_str(), 0755), 0) << folder;
    WriteFile(file("outside/keep.txt"), "k");
    WriteFile(file("outside/deep/keep2.txt"), "k");
    WriteFile(file("work/a.txt"), "a");
    WriteFile(file("work/sub/b.txt"), "b");
    WriteFile(file("work/sub/inner/c.txt"), "c");
    ASSERT_EQ(::symlink(file("outside").c_str(), file("work/sub/folderlink").c_str()), 0);
    ASSERT_EQ(::symlink(file("outside/keep.txt").c_str(), file("work/filelink").c_str()), 0);

    std::vector<std::string> list;
    ASSERT_TRUE(ListFiles(file("work"), list));
    const std::string w = file("work") + "/";
    // The list is sorted, and a folder carries a trailing slash and comes before its contents.
    // Links have no slash, even one to a folder, and nothing below folderlink appears, so links
    // are not followed. The entry ".hidden" is left out.
    const std::vector<std::string> expected = {w + "a.txt",          w + "filelink",       w + "sub/",
                                               w + "sub/b.txt",      w + "sub/folderlink", w + "sub/inner/",
                                               w + "sub/inner/c.txt"};
    EXPECT_EQ(list, expected);

    EXPECT_TRUE(ClearFolder(file("work")));
    // The filter includes hidden entries and, through System, broken links, so a leftover of
    // either kind would show up. What the listing leaves out, clearing leaves in place.
    EXPECT_EQ(QDir(QString::fromStdString(file("work")))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList{".hidden"});
    EXPECT_EQ(ReadFile(file("outside/keep.txt")), "k");
    EXPECT_EQ(ReadFile(file("outside/deep/keep2.txt")), "k");
}

TEST_F(FileRoutinesTest, EmptyOrRootFoldersAreRefused)
{
    std::vector<std::string> list;
    // "/." and "/tmp/.." reach the root only once they are resolved, so comparing the text with
    // "/" is not enough. ClearFolder is given the machine's real root here, so the refusal has to
    // come before the first removal.
    for (const char *folder : {"", "/", "//", "/.", "/tmp/.."}) {
        SCOPED_TRACE(folder);
        EXPECT_FALSE(ListFiles(folder, list));
        EXPECT_FALSE(ClearFolder(folder));
    }
    EXPECT_FALSE(ListFiles(file("missing"), list));
    EXPECT_TRUE(list.empty());
    // A link inside the root is no way round.
    ASSERT_EQ(::symlink("/", file("rootlink").c_str()), 0);
    EXPECT_FALSE(ClearFolder(file("rootlink")));
}

TEST_F(FileRoutinesTest, CopyNewerFilesCopiesMissingAndOlderOnes)
{
    ASSERT_EQ(::mkdir(file("from").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(file("from/sub").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(file("to").c_str(), 0755), 0);
    WriteFile(file("from/new.txt"), "new");
    WriteFile(file("from/newer.txt"), "newer");
    WriteFile(file("from/same.txt"), "same");
    WriteFile(file("from/sub/skip.txt"), "skip");
    WriteFile(file("to/newer.txt"), "old");
    WriteFile(file("to/same.txt"), "target's own");
    // Writing a file stamps it with the current time, so the dates are set after all files are
    // written. The two entries are the access and the modification time.
    auto setTime = [](const std::string &path, time_t seconds) {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    // A present time below 2000000000 still looks older than this source. If the copy did not take
    // over the source's date, the second run below would copy it again.
    setTime(file("from/newer.txt"), 2000000000);
    setTime(file("to/newer.txt"), 1000000000);
    setTime(file("from/same.txt"), 1500000000);
    setTime(file("to/same.txt"), 1500000000);

    // The result tells whether anything was copied: true here for new.txt and newer.txt, false
    // later when nothing is left to do or the source folder is missing. Equal dates do not count
    // as newer, so same.txt keeps the target's text.
    EXPECT_TRUE(CopyNewerFiles(file("from"), file("to")));
    EXPECT_EQ(ReadFile(file("to/new.txt")), "new");
    EXPECT_EQ(ReadFile(file("to/newer.txt")), "newer");
    EXPECT_EQ(ReadFile(file("to/same.txt")), "target's own");
    // Files in subfolders are not copied, and the subfolder itself is not made in the target.
    EXPECT_EQ(ReadFile(file("to/skip.txt")), "<missing>");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file("to/sub"))));
    // Copies keep their source's date, so a second run has nothing to do.
    EXPECT_FALSE(CopyNewerFiles(file("from"), file("to")));
    EXPECT_FALSE(CopyNewerFiles(file("missing"), file("to")));
}

TEST(DriveTypeTest, FromTheFileSystemType)
{
    struct Case {
        // 64 bits hold 0xFF534D42 as a positive number; a signed 32-bit type would turn it
        // negative and the comparison could fail.
        int64_t type;
        unsigned drive;
    };
    // The last row is a number without an entry in the mapping, which has to give DRIVE_UNKNOWN
    // rather than a guess.
    const Case cases[] = {{0xEF53, DRIVE_FIXED},     {0x6969, DRIVE_REMOTE},      {0xFF534D42, DRIVE_REMOTE},
                          {0x9660, DRIVE_CDROM},     {0x01021994, DRIVE_RAMDISK}, {0x4D44, DRIVE_REMOVABLE},
                          {0x794C7630, DRIVE_FIXED}, {0x12345678, DRIVE_UNKNOWN}};
    for (const Case &c : cases)
        EXPECT_EQ(DriveTypeOfFileSystem(c.type), c.drive) << std::hex << c.type;
    EXPECT_EQ(DriveType("/no/such/path"), DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(DriveType(""), DRIVE_NO_ROOT_DIR);
    // Not each system has this folder, so its absence skips the check instead of failing it.
    if (QFileInfo(QStringLiteral("/dev/shm")).isDir()) {
        EXPECT_EQ(DriveType("/dev/shm"), DRIVE_RAMDISK);
    }
    // An existing folder on a file system of no listed kind is unknown, which differs from the
    // missing path above.
    EXPECT_EQ(DriveType("/proc"), DRIVE_UNKNOWN);
}

} // namespace
