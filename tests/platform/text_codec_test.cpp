#include "platform/text_codec.h"
#include "platform/file.h"

#include "tests/support/comma_locale.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

TEST(TextCodec, Windows1252RoundTrip)
{
    std::string all;
    for (int c = 1; c < 256; ++c)
        all.push_back(char(c));
    EXPECT_EQ(ToWindows1252(FromWindows1252(all)), all);
    EXPECT_EQ(FromWindows1252("\x80\x99\xE9"), QString::fromUtf8("\u20AC\u2122\u00E9"));
    EXPECT_EQ(ToWindows1252(QString::fromUtf8("\u4E2D")), "?");
}

TEST(TextCodec, PathsShowTheirLettersInWindows1252)
{
    struct Case {
        const char *path; // the file system's bytes (UTF-8)
        std::string shown;
    };
    const Case cases[] = {
        {"/maps/plain/Town.tpm", "/maps/plain/Town.tpm"},
        {"/maps/P\u00e9tanque/\u00c5se.txt", "/maps/P\xE9tanque/\xC5se.txt"},
        {"/maps/\u20ac price \u2013 list", "/maps/\x80 price \x96 list"},
        {"/maps/\u4e2d/\u00e9", "/maps/?/\xE9"},
        {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PathToWindows1252(c.path), c.shown) << c.path;
        // Every letter a Windows-1252 text holds goes back to the same path.
        if (c.shown.find('?') == std::string::npos)
            EXPECT_EQ(Windows1252ToPath(c.shown), c.path) << c.path;
    }
    // A file's failure names the file as the message box will show it.
    const std::string told = FileErrorText(FileOperation::Open, ENOENT, "/maps/P\u00e9tanque.tpm");
    EXPECT_EQ(told.rfind("Unable to open the file \"/maps/P\xE9tanque.tpm\": ", 0), 0u) << told;
}

// The system's reason for a failure comes in the user's language and the
// locale's character set (UTF-8 here); the texts that message boxes show are
// Windows-1252, so the reason is given in that set: its letters, not its
// bytes.
TEST(TextCodec, SystemReasonsComeInWindows1252)
{
    const GermanLocale german({LC_CTYPE, LC_MESSAGES});
    if (!german.active())
        GTEST_SKIP() << kNoGermanMessages;
    // "No space left on device" has umlauts in German.
    const QString reason = QString::fromUtf8(std::strerror(ENOSPC));
    if (reason.toLatin1() == QByteArray(std::strerror(ENOSPC)))
        GTEST_SKIP() << kNoGermanMessages;
    EXPECT_EQ(FromWindows1252(SystemErrorText(ENOSPC)), reason);
    const std::string told = FileErrorText(FileOperation::Write, ENOSPC, "/maps/P\u00e9tanque.mpd");
    EXPECT_EQ(FromWindows1252(told),
              QString::fromUtf8("An error occurred while writing the file \"/maps/P\u00e9tanque.mpd\": ") +
                  reason + ".");
}

} // namespace
