/*
 * Checks what library start-up makes available: cursors and icons by number, strings by id,
 * message boxes built from an exception or errno, and marker bitmaps. The fixture starts the
 * library before each test and does not shut it down, so the tests rest on start-up being
 * repeatable. The message box tests install a hook that records each request, then put the
 * previous hook back. Only the final test calls MapLibraryExit.
 */
#include "engine/kernel/module_startup.h"

#include "platform/gdi_objects.h"
#include "platform/message_box.h"
#include "platform/resources.h"
#include "platform/text_codec.h"

#include "tests/support/comma_locale.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

class Startup : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(MapLibraryStartup(), 1); }
};

TEST_F(Startup, CursorAndIconTable)
{
    // A number below the range, the gap at 7 and the first number past 22 give 0, not a handle.
    EXPECT_EQ(GetGDIObject(-1), 0u);
    EXPECT_EQ(GetGDIObject(7), 0u);
    EXPECT_EQ(GetGDIObject(23), 0u);
    EXPECT_EQ(GetGDIObject(1), LoadCursorA(0, IDC_ARROW));
    EXPECT_EQ(CursorShapeOf(GetGDIObject(0)), Qt::CrossCursor);
    EXPECT_EQ(CursorShapeOf(GetGDIObject(2)), Qt::WaitCursor);
    EXPECT_EQ(CursorShapeOf(GetGDIObject(14)), Qt::SizeAllCursor);
    for (int n : {3, 4, 5, 6, 8, 9, 10, 11, 15, 16, 17, 18, 19, 20, 21, 22}) {
        ASSERT_NE(GetGDIObject(n), 0u) << "cursor number " << n;
        EXPECT_EQ(CursorImage(GetGDIObject(n)).size(), QSize(32, 32)) << n;
        EXPECT_EQ(CursorHotSpot(GetGDIObject(n)), QPoint(15, 15)) << n;
    }
    // These cursors share one size and hot spot, so it takes this check to notice two numbers
    // giving the same cursor.
    EXPECT_NE(GetGDIObject(3), GetGDIObject(4));
    EXPECT_FALSE(IconImage(GetGDIObject(12)).isNull());
    EXPECT_FALSE(IconImage(GetGDIObject(13)).isNull());
    EXPECT_EQ(MapLibraryStartup(), 1) << "a second start-up changes nothing";
    EXPECT_EQ(GetGDIObject(1), LoadCursorA(0, IDC_ARROW));
}

TEST_F(Startup, StringsOfTheLibrary)
{
    char text[64];
    EXPECT_EQ(LoadStringMap(172, text, sizeof text), 16);
    EXPECT_STREQ(text, "Default Settings");
    // An unknown id returns 0 and also empties the buffer, so the text of the call before does not
    // linger.
    EXPECT_EQ(LoadStringMap(9999, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
}

TEST_F(Startup, ErrorMessageBoxes)
{
    std::vector<MessageBoxRequest> shown;
    auto previous = SetMessageBoxHook([&](const MessageBoxRequest &r) {
        shown.push_back(r);
        return IDOK;
    });
    GormExceptionMessage(std::runtime_error("M"), "T");
    GormExceptionMessage(std::runtime_error(std::string(500, 'm')), "Cannot read: ");
    errno = ENOENT;
    GormLastErrorMessageBox();
    // The hook holds a reference to the local list, so it must be gone before the list is.
    SetMessageBoxHook(previous);

    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "TM") << "no separator";
    EXPECT_EQ(shown[0].type & 0xF0, MB_ICONSTOP);
    // The message is cut to 259 characters; the 13 of the prefix do not count towards that.
    EXPECT_EQ(shown[1].text, "Cannot read: " + std::string(259, 'm'));
    EXPECT_EQ(shown[2].text, "No such file or directory");
    EXPECT_EQ(shown[2].type & 0xF0, MB_ICONINFORMATION);
}

// In the user's language the system's text comes in the locale's character
// set; the box, which shows Windows-1252 texts, gets its letters.
TEST_F(Startup, LastErrorBoxShowsTheUsersLanguageInWindows1252)
{
    std::vector<MessageBoxRequest> shown;
    auto previous = SetMessageBoxHook([&](const MessageBoxRequest &r) {
        shown.push_back(r);
        return IDOK;
    });
    QString reason;
    {
        const GermanLocale german({LC_CTYPE, LC_MESSAGES});
        if (german.active()) {
            reason = QString::fromUtf8(std::strerror(ENOSPC));
            errno = ENOSPC;
            GormLastErrorMessageBox();
        }
    }
    SetMessageBoxHook(previous);
    // Without a German locale, reason stays empty and no box was shown. Equal Latin-1 and UTF-8
    // bytes mean pure ASCII, which could not show whether the letters were converted.
    if (shown.empty() || reason.toLatin1() == reason.toUtf8())
        GTEST_SKIP() << kNoGermanMessages;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(FromWindows1252(shown[0].text), reason);
}

// Last: the exit frees the marker bitmaps.
TEST_F(Startup, MarkerBitmapsLiveUntilExit)
{
    HBITMAP markers[MARKER_BITMAP_COUNT];
    for (int i = 0; i < MARKER_BITMAP_COUNT; ++i) {
        markers[i] = MarkerBitmap(i);
        ASSERT_NE(markers[i], 0u) << i;
        // Every mark is 7 x 7, drawn centred on its point.
        EXPECT_EQ(GetBitmapImage(markers[i]).size(), QSize(7, 7)) << i;
    }
    EXPECT_EQ(MarkerBitmap(5), 0u);
    MapLibraryExit();
    for (int i = 0; i < MARKER_BITMAP_COUNT; ++i) {
        // The lookup must forget the handle, and the handle kept from before must name no object
        // any more.
        EXPECT_EQ(MarkerBitmap(i), 0u);
        EXPECT_EQ(GetObjectType(markers[i]), 0u) << "deleted";
    }
}

} // namespace
