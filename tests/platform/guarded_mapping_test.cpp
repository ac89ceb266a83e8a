/*
 * Checks a read-only file mapping that outlives a cut of its file: lost pages read as zeros and
 * the mapping reports the damage, where a plain mmap would raise SIGBUS. The tests write a file of
 * 64 pages, open it and map its descriptor.
 */
#include "platform/guarded_mapping.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t kSize = 64 * 4096;

struct OpenFile {
    explicit OpenFile(const QString &path) : fd(open(path.toLocal8Bit().constData(), O_RDONLY)) {}
    ~OpenFile()
    {
        if (fd >= 0)
            close(fd);
    }
    int fd;
};

// The QFile is closed on return, so all bytes are written out before the caller opens the path.
// The name is fixed, so a second file needs a directory of its own.
QString FileOf(const QTemporaryDir &dir, char fill)
{
    const QString path = dir.path() + "/bytes";
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(qsizetype(kSize), fill));
    return path;
}

TEST(GuardedMappingTest, PagesCutFromTheFileReadAsZerosAndMarkTheMappingDamaged)
{
    QTemporaryDir dir;
    const QString path = FileOf(dir, 'x');
    const OpenFile file(path);
    const GuardedMapping mapping(file.fd, kSize);
    ASSERT_NE(mapping.Data(), nullptr);
    EXPECT_EQ(mapping.Data()[kSize - 1], 'x');
    EXPECT_FALSE(mapping.Damaged());

    // Cut to its first two pages: the last pages are gone from the file.
    ASSERT_TRUE(QFile::resize(path, 2 * 4096));
    EXPECT_EQ(mapping.Data()[100], 'x') << "what the file still holds reads as before";
    // Page 40 was not read before the cut, page 63 was: both must now give zeros. Damaged() is
    // asked only after these reads.
    EXPECT_EQ(mapping.Data()[40 * 4096 + 7], 0);
    EXPECT_EQ(mapping.Data()[kSize - 1], 0);
    EXPECT_TRUE(mapping.Damaged());

    // A new mapping of another file starts whole.
    QTemporaryDir other;
    const OpenFile second(FileOf(other, 'y'));
    const GuardedMapping fresh(second.fd, kSize);
    ASSERT_NE(fresh.Data(), nullptr);
    EXPECT_EQ(fresh.Data()[kSize - 1], 'y');
    EXPECT_FALSE(fresh.Damaged());
}

TEST(GuardedMappingTest, NothingToMapGivesNoData)
{
    EXPECT_EQ(GuardedMapping(-1, kSize).Data(), nullptr);
    QTemporaryDir dir;
    const OpenFile file(FileOf(dir, 'x'));
    EXPECT_EQ(GuardedMapping(file.fd, 0).Data(), nullptr);
}

} // namespace
