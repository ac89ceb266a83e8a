/*
 * Converts between single-byte Windows-1252 and QString, and changes case directly on the bytes.
 * Both directions share one table for 0x80-0x9F; every other byte equals its Unicode code point.
 * The path helpers go through these two conversions, while the case functions use fixed offsets
 * between the code page's letters.
 */
#include "platform/text_codec.h"

#include <array>
#include <cstdint>

namespace {

// 0x80-0x9F differ from Latin-1; 0 marks the five unassigned codes, which
// are kept as the C1 control of the same value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

QString FromWindows1252(std::string_view text)
{
    QString out;
    out.reserve(qsizetype(text.size()));
    // Unsigned, so that 0xE9 widens to U+00E9 even where plain char is signed.
    for (unsigned char c : text) {
        char16_t u = c;
        if (c >= 0x80 && c <= 0x9F && kHighControls[c - 0x80] != 0)
            u = kHighControls[c - 0x80];
        out.append(QChar(u));
    }
    return out;
}

std::string ToWindows1252(const QString &text)
{
    std::string out;
    out.reserve(size_t(text.size()));
    for (QChar qc : text) {
        const char16_t u = qc.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.push_back(char(u));
            continue;
        }
        // A character beyond U+FFFF is two QChars and so gives two question marks.
        char mapped = '?';
        for (size_t i = 0; i < kHighControls.size(); ++i) {
            // The second test takes back the unassigned codes: U+0081 meets the 0 at index 1 and
            // becomes byte 0x81.
            if (kHighControls[i] == u || (kHighControls[i] == 0 && u == 0x80 + i)) {
                mapped = char(0x80 + i);
                break;
            }
        }
        out.push_back(mapped);
    }
    return out;
}

char Windows1252SmallLetter(char c)
{
    const auto b = uint8_t(c);
    // 0xD7, the multiplication sign, sits among the capitals; 0xC9 + 0x20 gives 0xE9.
    if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7))
        return char(b + 0x20);
    if (b == 0x8A || b == 0x8C || b == 0x8E)
        return char(b + 0x10);
    return b == 0x9F ? char(0xFF) : c;
}

char Windows1252Capital(char c)
{
    const auto b = uint8_t(c);
    // 0xFF is left out because subtracting 0x20 would give 0xDF, the sharp s; 0xF7 is the division
    // sign.
    if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7))
        return char(b - 0x20);
    if (b == 0x9A || b == 0x9C || b == 0x9E)
        return char(b - 0x10);
    return b == 0xFF ? char(0x9F) : c;
}

std::string Windows1252Upper(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        c = Windows1252Capital(c);
    return out;
}

bool IsWindows1252LetterOrDigit(char c)
{
    return FromWindows1252(std::string_view(&c, 1)).at(0).isLetterOrNumber();
}

std::string PathToWindows1252(std::string_view path)
{
    return ToWindows1252(QString::fromLocal8Bit(path.data(), qsizetype(path.size())));
}

std::string Windows1252ToPath(std::string_view text) { return FromWindows1252(text).toUtf8().toStdString(); }
