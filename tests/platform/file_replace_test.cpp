// The temporary files of atomic saves: never a way around a target's
// permissions, and no name while being written where the file system
// allows.
#include "platform/file.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path &p, const std::string &text) { std::ofstream(p, std::ios::binary) << text; }

class FileReplaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/file_replace_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        fs::permissions(dir_, fs::perms::all); // others may write: the folder is not the guard
    }
    void TearDown() override
    {
        fs::permissions(dir_, fs::perms::owner_all);
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

TEST_F(FileReplaceTest, WritingLeavesNoNameUntilCommitted)
{
    const fs::path target = dir_ / "doc.mpd";
    put(target, "old content");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const int probe = ::open(dir_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (probe < 0)
        GTEST_SKIP() << "this file system has no unnamed temporary files";
    ::close(probe);
    File f;
    ASSERT_TRUE(f.Open(target.string(), File::Mode::ReplaceAtomic));
    ASSERT_TRUE(f.Write("new", 3));
    EXPECT_EQ(FileNamesIn(dir_), std::set<std::string>{"doc.mpd"});
    ASSERT_TRUE(f.Commit());
    EXPECT_EQ(contents(target), "new");
    EXPECT_EQ(FileNamesIn(dir_), std::set<std::string>{"doc.mpd"});
    // The replaced file keeps the target's permissions.
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Abandoned, nothing changes and nothing stays.
    ASSERT_TRUE(f.Open(target.string(), File::Mode::ReplaceAtomic));
    ASSERT_TRUE(f.Write("other", 5));
    f.Abandon();
    EXPECT_EQ(contents(target), "new");
    EXPECT_EQ(FileNamesIn(dir_), std::set<std::string>{"doc.mpd"});
}

// A target the user may not write is refused, though its folder would let
// a rename replace it; a folder the user may not write refuses a new file.
TEST_F(FileReplaceTest, PermissionsAreHonoured)
{
    const fs::path target = dir_ / "locked.mpd";
    put(target, "keep me");
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const fs::path closed = dir_ / "closed";
    fs::create_directory(closed);
    put(closed / "doc.mpd", "keep me too");
    fs::permissions(closed / "doc.mpd", fs::perms::all);
    fs::permissions(closed, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    struct Case {
        fs::path path;
        int error;
    };
    const Case cases[] = {{target, EACCES}, {closed / "new.mpd", EACCES}, {closed / "doc.mpd", EACCES}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.string());
        const int result = AsUnprivileged([&] {
            File f;
            if (f.Open(c.path.string(), File::Mode::ReplaceAtomic))
                return f.Write("x", 1) && f.Commit() ? 1 : 2;
            return f.Error() == c.error ? 0 : 3;
        });
        EXPECT_EQ(result, 0);
    }
    EXPECT_EQ(contents(target), "keep me");
    EXPECT_EQ(contents(closed / "doc.mpd"), "keep me too");
    EXPECT_EQ(FileNamesIn(closed), std::set<std::string>{"doc.mpd"});
    EXPECT_EQ(FileNamesIn(dir_), (std::set<std::string>{"closed", "locked.mpd"}));
    // A new file where the user may write is no refusal.
    File fresh;
    ASSERT_TRUE(fresh.Open((dir_ / "missing.mpd").string(), File::Mode::ReplaceAtomic));
    fresh.Abandon();
    EXPECT_FALSE(fs::exists(dir_ / "missing.mpd"));
}

// A new file never writes through what lies at its name: CreateNew refuses
// anything there, Recreate deletes a plain file or a link (never what the
// link points to) and refuses a folder.
TEST_F(FileReplaceTest, NewFilesLeaveWhatLiesAtTheirName)
{
    put(dir_ / "elsewhere.txt", "not mine");
    struct Case {
        const char *existing; // "", "file", "link" or "folder"
        File::Mode mode;
        bool opens;
    };
    const Case cases[] = {
        {"", File::Mode::CreateNew, true},       {"file", File::Mode::CreateNew, false},
        {"link", File::Mode::CreateNew, false},  {"folder", File::Mode::CreateNew, false},
        {"file", File::Mode::Recreate, true},    {"link", File::Mode::Recreate, true},
        {"folder", File::Mode::Recreate, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.existing) + (c.mode == File::Mode::Recreate ? " recreate" : " new"));
        const fs::path name = dir_ / "out.bin";
        fs::remove_all(name);
        if (c.existing == std::string("file"))
            put(name, "old");
        else if (c.existing == std::string("link"))
            fs::create_symlink(dir_ / "elsewhere.txt", name);
        else if (c.existing == std::string("folder"))
            fs::create_directory(name);
        File f;
        ASSERT_EQ(f.Open(name.string(), c.mode), c.opens) << f.Error();
        if (c.opens) {
            EXPECT_EQ(f.WriteThrough("new", 3), 3u);
            EXPECT_TRUE(f.Commit());
            EXPECT_FALSE(fs::is_symlink(name));
            EXPECT_EQ(contents(name), "new");
        } else {
            EXPECT_NE(f.Error(), 0);
        }
        EXPECT_EQ(contents(dir_ / "elsewhere.txt"), "not mine");
    }
    // Reading moves anywhere, past the end too.
    put(dir_ / "read.bin", "new");
    File in;
    ASSERT_TRUE(in.Open((dir_ / "read.bin").string(), File::Mode::Read));
    char byte = 0;
    ASSERT_TRUE(in.Seek(2));
    EXPECT_EQ(in.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, 'w');
    ASSERT_TRUE(in.Seek(10));
    EXPECT_EQ(in.Read(&byte, 1), 0u);
    ASSERT_TRUE(in.Seek(0));
    EXPECT_EQ(in.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, 'n');
}

// The replaced file stays under the name asked for, and a name that is the
// target's own, however spelt, keeps nothing but never loses the target.
TEST_F(FileReplaceTest, TheReplacedFileIsKeptUnlessTheNameIsItsOwn)
{
    struct Case {
        const char *keepAs; // beside the target, in dir_
        const char *kept;   // what the kept name holds afterwards; "" for nothing
    };
    const Case cases[] = {
        {"Titles.old", "old"},
        {"Titles.lib", ""},
        {"./Titles.lib", ""},
        {"link.lib", ""}, // a symbolic link to the target
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keepAs);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        const fs::path target = dir_ / "Titles.lib";
        put(target, "old");
        fs::create_symlink(target, dir_ / "link.lib");
        const fs::path keep = dir_ / c.keepAs;
        const AtomicSave saved = SaveFileAtomically(target.string(), std::string_view("new"), keep.string());
        ASSERT_TRUE(saved) << saved.reason;
        EXPECT_EQ(contents(target), "new");
        if (*c.kept)
            EXPECT_EQ(contents(keep), c.kept);
    }
}

} // namespace
