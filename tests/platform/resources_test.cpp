/*
 * Loads strings, cursors, icons, bitmaps and menus from a folder of text and PNG files that serves
 * as a module's resources. The fixture builds the folder and binds it to module 0, which the load
 * calls then name. The binding outlives a test, so the former folder is put back afterwards; the
 * last test, which has no fixture, relies on this when it reads the default.
 */
#include "platform/resources.h"

#include "platform/gdi_objects.h"
#include "platform/menu.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {

// A module's resource folder on disk, bound to module 0 (the program).
class Resources : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString root = dir_.path();
        QDir().mkpath(root + "/cursors");
        QDir().mkpath(root + "/icons");
        QDir().mkpath(root + "/bitmaps");
        write(root + "/strings.txt", "# comment\n"
                                     "1\tOne\n"
                                     "2\tTab\\there\\nnew line \\\\ slash\n"
                                     "3\tCaf\xc3\xa9 \xe2\x82\xac\r\n"
                                     "bad line\n"
                                     "1\tduplicate ignored\n");
        // Cursor number, then the hot spot's x and y. Cursor 78 has no line here, which tests the
        // fallback.
        write(root + "/cursors/hotspots.txt", "77\t3\t4\n");
        image(8, 8).save(root + "/cursors/77.png");
        image(10, 10).save(root + "/cursors/78.png");
        image(32, 32).save(root + "/icons/5.png");
        image(9, 6).save(root + "/bitmaps/dot.png");
        // Has to be read before the next line replaces it.
        previous_ = ModuleResourceFolder(0);
        SetModuleResourceFolder(0, root.toStdString());
    }
    void TearDown() override { SetModuleResourceFolder(0, previous_); }

    static void write(const QString &path, const char *text)
    {
        // A failed ASSERT leaves only this function, so the test is marked as failed but goes on.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    static QImage image(int w, int h)
    {
        QImage i(w, h, QImage::Format_ARGB32);
        i.fill(Qt::black);
        return i;
    }

    QTemporaryDir dir_;
    std::string previous_;
};

TEST_F(Resources, StringTable)
{
    char buf[64];
    EXPECT_EQ(LoadStringA(0, 1, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "One");
    // The escapes count as one character each: 8 for "Tab", tab and "here", 1 for the newline, 16
    // for the rest.
    EXPECT_EQ(LoadStringA(0, 2, buf, sizeof buf), 25);
    EXPECT_STREQ(buf, "Tab\there\nnew line \\ slash");
    // One byte per character gives 6, where the UTF-8 in the file takes 9. The CR at the line's
    // end is not part of the text.
    EXPECT_EQ(LoadStringA(0, 3, buf, sizeof buf), 6);
    EXPECT_STREQ(buf, "Caf\xe9 \x80") << "kept in Windows-1252";
    char small[3];
    EXPECT_EQ(LoadStringA(0, 1, small, sizeof small), 2);
    EXPECT_STREQ(small, "On");
    EXPECT_EQ(LoadStringA(0, 99, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(LoadStringA(0, 1, buf, 0), 0);
}

TEST_F(Resources, CursorsAreSharedAndCarryTheirHotSpot)
{
    const HCURSOR c = LoadCursorA(0, 77);
    ASSERT_NE(c, 0u);
    EXPECT_EQ(LoadCursorA(0, 77), c) << "loaded once";
    EXPECT_EQ(CursorShapeOf(c), Qt::BitmapCursor);
    EXPECT_EQ(CursorImage(c).size(), QSize(8, 8));
    EXPECT_EQ(CursorHotSpot(c), QPoint(3, 4));
    // The image is 10 x 10, so its centre is (5, 5).
    EXPECT_EQ(CursorHotSpot(LoadCursorA(0, 78)), QPoint(5, 5)) << "the centre without a hot spot line";
    EXPECT_EQ(CursorFromHandle(c).hotSpot(), QPoint(3, 4));
    EXPECT_EQ(LoadCursorA(0, 79), 0u);

    const HCURSOR arrow = LoadCursorA(0, IDC_ARROW);
    EXPECT_EQ(CursorShapeOf(arrow), Qt::ArrowCursor);
    EXPECT_EQ(LoadCursorA(0, IDC_ARROW), arrow);
    EXPECT_EQ(CursorShapeOf(LoadCursorA(0, IDC_WAIT)), Qt::WaitCursor);
    EXPECT_EQ(CursorShapeOf(LoadCursorA(0, IDC_SIZEALL)), Qt::SizeAllCursor);
    EXPECT_EQ(CursorFromHandle(LoadCursorA(0, IDC_CROSS)).shape(), Qt::CrossCursor);
    EXPECT_EQ(CursorShapeOf(0), Qt::ArrowCursor);
    EXPECT_TRUE(CursorImage(12345).isNull());

    const HICON icon = LoadIconA(0, 5);
    ASSERT_NE(icon, 0u);
    EXPECT_EQ(IconImage(icon).size(), QSize(32, 32));
    EXPECT_EQ(LoadIconA(0, 6), 0u);
}

TEST_F(Resources, IconsByName)
{
    // Saved after the folder was bound, so the icon has to be looked up when it is asked for.
    image(16, 16).save(QString::fromStdString(ModuleResourceFolder(0)) + "/icons/ICO_TEST.png");
    const HICON icon = LoadIconA(0, "ICO_TEST");
    ASSERT_NE(icon, 0u);
    EXPECT_EQ(LoadIconA(0, "ICO_TEST"), icon) << "loaded once";
    EXPECT_EQ(IconImage(icon).size(), QSize(16, 16));
    EXPECT_NE(LoadIconA(0, 5u), icon) << "numbered icons are others";
    EXPECT_EQ(LoadIconA(0, "ICO_MISSING"), 0u);
    // This path would lead to the existing icons/5.png, so it is the name that is refused, not a
    // missing file.
    EXPECT_EQ(LoadIconA(0, "../icons/5"), 0u) << "names never leave the folder";
    EXPECT_EQ(LoadIconA(0, static_cast<const char *>(nullptr)), 0u);
    EXPECT_EQ(LoadIconA(0, ""), 0u);
}

TEST_F(Resources, BitmapsAreNewEachTime)
{
    // The caller owns each bitmap and deletes it. With a shared handle, the second DeleteObject
    // below would find the object already gone.
    const HBITMAP a = LoadBitmapA(0, "dot");
    const HBITMAP b = LoadBitmapA(0, "dot");
    ASSERT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(GetBitmapImage(a).size(), QSize(9, 6));
    EXPECT_TRUE(DeleteObject(a));
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_EQ(LoadBitmapA(0, "missing"), 0u);
    EXPECT_EQ(LoadBitmapA(0, "../strings"), 0u) << "names never leave the folder";
    EXPECT_EQ(LoadBitmapA(0, nullptr), 0u);
}

TEST_F(Resources, MenusFromTheirFiles)
{
    // QFile does not create folders, so this one must exist before put writes into it.
    QDir().mkpath(QString::fromStdString(ModuleResourceFolder(0)) + "/menus");
    auto put = [](UINT id, const char *text) {
        write(QString::fromStdString(ModuleResourceFolder(0)) + "/menus/" + QString::number(id) + ".txt",
              text);
    };
    // POPUP opens a submenu that runs to its END, and "-" is a separator. The top level thus holds
    // "&Edit" and 14, and "&Edit" holds 11, the separator, 12 and "More", with 13 inside.
    put(10, "# the "
            "popup\nPOPUP\t&Edit\n11\t&Cut\n-\n12\tTab\\there\r\nPOPUP\tMore\n13\tDeep\nEND\nEND\n14\tTop\n");
    const HMENU menu = LoadMenuA(0, 10);
    ASSERT_TRUE(IsMenu(menu));
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    char text[32];
    GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&Edit");
    EXPECT_EQ(GetMenuItemID(menu, 1), 14u);
    const HMENU edit = GetSubMenu(menu, 0);
    ASSERT_EQ(GetMenuItemCount(edit), 4);
    EXPECT_EQ(GetMenuItemID(edit, 0), 11u);
    EXPECT_TRUE(GetMenuState(edit, 1, MF_BYPOSITION) & MF_SEPARATOR);
    GetMenuStringA(edit, 12, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "Tab\there");
    EXPECT_EQ(GetMenuItemID(GetSubMenu(edit, 3), 0), 13u);
    // Destroying the top menu takes its submenus with it, so edit must not be used after this.
    EXPECT_TRUE(DestroyMenu(menu));

    // Files of the wrong form give no menu.
    const struct {
        UINT id;
        const char *text;
    } bad[] = {{20, "POPUP\tOpen\n1\tleft open\n"}, {21, "END\n"},
               {22, "x1\tnot a number\n"},          {23, "0\tzero\n"},
               {24, "70000\ttoo large\n"},          {25, "5\n"}};
    // In order: a POPUP without END, an END without POPUP, an id that is no number, 0, an id
    // beyond 16 bits, and an item without text. One such line rejects the whole menu, whereas the
    // string table merely skips a bad line.
    for (const auto &b : bad) {
        put(b.id, b.text);
        EXPECT_EQ(LoadMenuA(0, b.id), 0u) << b.text;
    }
    EXPECT_EQ(LoadMenuA(0, 99), 0u) << "no file";
}

TEST(ResourceFolder, DefaultsToTheModuleName)
{
    EXPECT_EQ(ModuleResourceFolder(0), ":/resources/test_platform");
    EXPECT_EQ(ModuleResourceFolder(0xFFFF), "") << "an unknown module has none";
}

} // namespace
