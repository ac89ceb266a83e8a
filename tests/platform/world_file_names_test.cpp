// The names under which an image's world file is found beside it: the
// forms other programs write (".pgw" and ".pngw" for a PNG, ".wld", ".tfw"
// and ".tifw" for a TIFF ...), in any case of the extension, the image's own
// forms before the general ones.
#include "platform/world_file.h"
#include "tests/support/comma_locale.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(WorldFileNames, ExtensionsOfEachImageKind)
{
    const struct {
        const char *image;
        std::vector<std::string> expected;
    } cases[] = {
        {"png", {"pgw", "pngw", "wld", "tfw", "jgw"}}, {"PNG", {"pgw", "pngw", "wld", "tfw", "jgw"}},
        {"tif", {"tfw", "tifw", "wld", "jgw"}},        {"tiff", {"tfw", "tiffw", "wld", "jgw"}},
        {"jpg", {"jgw", "jpgw", "wld", "tfw"}},        {"jpeg", {"jgw", "jpegw", "wld", "tfw"}},
        {"bmp", {"bpw", "bmpw", "wld", "tfw", "jgw"}}, {"", {"wld", "tfw", "jgw"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WorldFileExtensions(c.image), c.expected) << c.image;
    // The same under a locale whose small letter of 'I' is a dotless i.
    const ScopedLocale turkish({LC_CTYPE}, "tr_TR", "ISO-8859-9");
    if (!turkish.active())
        GTEST_SKIP() << kNoTurkishLocale;
    const struct {
        const char *image;
        std::vector<std::string> expected;
    } dotless[] = {
        {"TIF", {"tfw", "tifw", "wld", "jgw"}},
        {"TIFF", {"tfw", "tiffw", "wld", "jgw"}},
        {"tif", {"tfw", "tifw", "wld", "jgw"}},
    };
    for (const auto &c : dotless)
        EXPECT_EQ(WorldFileExtensions(c.image), c.expected) << c.image << " under tr_TR.ISO-8859-9";
}

TEST(WorldFileNames, TheFirstCompanionThatExistsIsFoundInAnyCase)
{
    const struct {
        const char *image;
        std::vector<const char *> beside; // files written beside the image
        const char *expected;             // empty: none found
    } cases[] = {
        {"plan.png", {"plan.pgw"}, "plan.pgw"},
        {"plan.png", {"plan.pngw"}, "plan.pngw"},
        {"plan.png", {"plan.wld"}, "plan.wld"},
        {"Plan.PNG", {"Plan.PGW"}, "Plan.PGW"},
        {"Plan.png", {"Plan.Pgw"}, "Plan.Pgw"},
        {"scan.tif", {"scan.tifw"}, "scan.tifw"},
        {"scan.tiff", {"scan.tfw"}, "scan.tfw"},
        {"photo.jpg", {"photo.jpgw"}, "photo.jpgw"},
        {"photo.jpeg", {"photo.jgw"}, "photo.jgw"},
        // A TIFF's world file beside a bitmap of the same name serves it.
        {"Scan.Bmp", {"Scan.TFW"}, "Scan.TFW"},
        // The image's own form decides over the general ones.
        {"plan.png", {"plan.wld", "plan.pgw"}, "plan.pgw"},
        {"plan.png", {"plan.tfw", "plan.wld"}, "plan.wld"},
        // A name with more dots keeps all but the last.
        {"sheet.1.png", {"sheet.1.pgw", "sheet.pgw"}, "sheet.1.pgw"},
        // Another name's world file, a folder or nothing: none.
        {"plan.png", {"other.pgw"}, ""},
        {"plan.png", {"plan.txt"}, ""},
        {"plan.png", {}, ""},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        for (const char *name : c.beside) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("1\n0\n0\n-1\n0\n0\n");
        }
        const std::string folder = dir.path().toStdString() + "/";
        const std::string found = FindWorldFileOf(folder + c.image);
        EXPECT_EQ(found, *c.expected ? folder + c.expected : std::string()) << c.image;
    }
    // A folder of the world file's name is not a world file.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("plan.pgw"));
    EXPECT_EQ(FindWorldFileOf(dir.filePath("plan.png").toStdString()), "");
}

} // namespace
