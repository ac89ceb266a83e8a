// The unpacking of zip archives: a sound archive gives its files inside the
// folder; every hostile one is refused whole, with its reason, and nothing
// is written, inside the folder or beside it.
#include "modules/zip/zip_extract.h"

#include "test_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Unpacks prepared zip archives and checks both the returned result and what is left on disk. A
// Python script writes the archives once into a temporary folder that the whole suite shares, and
// each test only reads from it. The tests that unpack into a real folder make a fresh one of their
// own, so nothing carries over between them. A listing of that folder, directories included, is
// then compared with the exact names expected.
class ZipExtract : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        archives_ = new QTemporaryDir;
        QProcess script;
        script.start("python3", {QString(MAP_TEST_DATA_DIR) + "/zip/make_zips.py", archives_->path()});
        ASSERT_TRUE(script.waitForFinished(120000));
        ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete archives_;
        archives_ = nullptr;
    }
    // Only joins the name to the shared folder; whether the file exists is left for Unzip to find
    // out.
    static std::string Archive(const std::string &name)
    {
        return archives_->filePath(QString::fromStdString(name)).toStdString();
    }

    // Every file below the root, as relative paths.
    static QStringList Files(const QString &root)
    {
        QStringList files;
        // System brings in FIFOs and broken links, Hidden brings in dot files, and Dirs makes even
        // an empty leftover folder show up in the listing.
        QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(root).relativeFilePath(it.next());
        // The iterator promises no order, so sorting is what makes the lists comparable.
        files.sort();
        return files;
    }

    static QTemporaryDir *archives_;
};

QTemporaryDir *ZipExtract::archives_ = nullptr;

TEST_F(ZipExtract, ASoundArchiveGivesItsFilesInsideTheFolder)
{
    QTemporaryDir work;
    const QString target = work.filePath("Unzip");
    ASSERT_TRUE(QDir().mkpath(target));
    const zipx::TUnzipResult r = zipx::Unzip(Archive("good.zip"), target.toStdString());
    ASSERT_EQ(r.code, zipx::kOk) << r.reason;
    // Only files are counted: the listing below has three entries because it also names the folder
    // parcels.
    EXPECT_EQ(r.files, 2);
    EXPECT_EQ(Files(target), (QStringList{"b.txt", "parcels", "parcels/a.txt"}));
    QFile b(target + "/b.txt");
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), QByteArray("beta\n").repeated(100));
}

TEST_F(ZipExtract, HostileArchivesAreRefusedWholeAndWriteNothing)
{
    struct Case {
        const char *archive;
        int32_t code;
        const char *reason;
    };
    const Case cases[] = {
        {"dotdot.zip", zipx::kUnsafeName, "../x.shp"},
        {"absolute.zip", zipx::kUnsafeName, "/x.shp"},
        {"inner_dotdot.zip", zipx::kUnsafeName, "a/../../x.shp"},
        {"link.zip", zipx::kNotARegularFile, "link.shp"},
        {"fifo.zip", zipx::kNotARegularFile, "fifo"},
        {"repeated.zip", zipx::kRepeatedName, "x.shp"},
        {"badcrc.zip", zipx::kDamaged, "crc.txt"},
        {"encrypted.zip", zipx::kEncrypted, "secret.shp"},
        {"huge.zip", zipx::kTooLarge, "big.shp"},
        {"notzip.zip", zipx::kNotAZip, "not a zip"},
        {"missing.zip", zipx::kNotAZip, "not a zip"},
    };
    for (const Case &c : cases) {
        QTemporaryDir work;
        // The target sits one level down in work, so "../x.shp" would land on work/x.shp.
        // "a/../../x.shp" ends there too: the first ".." cancels a, the second leaves the target.
        const QString target = work.filePath("Unzip");
        ASSERT_TRUE(QDir().mkpath(target));
        // A file beside the folder, where a climbing name would land.
        QFile beside(work.filePath("x.shp"));
        ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
        beside.write("kept");
        beside.close();
        const zipx::TUnzipResult r = zipx::Unzip(Archive(c.archive), target.toStdString());
        EXPECT_EQ(r.code, c.code) << c.archive << ": " << r.reason;
        // A substring is enough, so the wording around the entry's name may change freely.
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << c.archive << ": " << r.reason;
        EXPECT_EQ(r.files, 0) << c.archive;
        EXPECT_TRUE(Files(target).isEmpty()) << c.archive << ": " << Files(target).join(",").toStdString();
        EXPECT_EQ(Files(work.path()), (QStringList{"Unzip", "x.shp"})) << c.archive;
        ASSERT_TRUE(beside.open(QIODevice::ReadOnly));
        EXPECT_EQ(beside.readAll(), "kept") << c.archive;
        beside.close();
    }
}

// The archive is the sound one, so the refusal can only come from the folder.
TEST_F(ZipExtract, AMissingFolderIsRefused)
{
    const zipx::TUnzipResult r = zipx::Unzip(Archive("good.zip"), "/nonexistent/folder");
    EXPECT_EQ(r.code, zipx::kNoTarget);
    EXPECT_EQ(zipx::Unzip(Archive("good.zip"), "").code, zipx::kNoTarget);
}

} // namespace
