#include "platform/text_codec.h"
#include "platform/file.h"

#include "tests/support/comma_locale.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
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

// Capitals of Windows-1252 letters, the same in every locale: ASCII and the
// accented letters of both halves of the code page; letters whose capital
// Windows-1252 lacks, digits and signs stay.
TEST(TextCodec, Windows1252CapitalsBeyondAscii)
{
    const struct {
        const char *text, *upper;
    } cases[] = {
        {"plain", "PLAIN"},
        {"M\xE9t\xE9o", "M\xC9T\xC9O"},
        {"\x9A\x9C\x9E\xFF", "\x8A\x8C\x8E\x9F"},
        {"\xE0\xFE\xF8", "\xC0\xDE\xD8"},
        {"\xDF\xB5", "\xDF\xB5"},
        {"ALREADY \xC9", "ALREADY \xC9"},
        {"1,2;\xF7\xD7|", "1,2;\xF7\xD7|"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Windows1252Upper(c.text), c.upper) << c.text;
    // Under a locale of another code page the bytes mean other letters;
    // the capitals follow Windows-1252 still.
    const char *before = setlocale(LC_CTYPE, nullptr);
    const std::string saved = before ? before : "C";
    for (const char *locale : {"C", "C.UTF-8", "en_US.ISO-8859-1", "de_DE.ISO-8859-1"})
        if (setlocale(LC_CTYPE, locale))
            EXPECT_EQ(Windows1252Upper("\xE9\x9A\xB5"), "\xC9\x8A\xB5") << locale;
    setlocale(LC_CTYPE, saved.c_str());
}

// The code page's two case maps agree with Qt's case mapping of every byte's
// character, where the other case has a Windows-1252 form.
TEST(TextCodec, CaseMapsFollowTheLettersOfEveryByte)
{
    const auto mapped = [](char c, bool upper) {
        const QChar letter = FromWindows1252(std::string_view(&c, 1)).at(0);
        const QChar other = upper ? letter.toUpper() : letter.toLower();
        const std::string back = ToWindows1252(QString(other));
        return other == letter || back == "?" ? c : back[0];
    };
    for (int b = 1; b < 256; ++b) {
        const char c = char(b);
        EXPECT_EQ(uint8_t(Windows1252Capital(c)), uint8_t(mapped(c, true))) << b;
        EXPECT_EQ(uint8_t(Windows1252SmallLetter(c)), uint8_t(mapped(c, false))) << b;
    }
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
