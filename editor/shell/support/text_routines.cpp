/*
 * Checks, splits and trims byte strings, keeping no state between calls. The number checks build
 * on each other: ValidInteger calls ValidFloat, which lets IsNumeric reject a text before
 * ParseDecimal converts it, and both write their output only on success. NextField keeps its place
 * in the caller's position, so a text is walked by passing the same variable again.
 */
#include "editor/shell/support/text_routines.h"

#include "editor/shell/support/numbers.h"

#include <algorithm>
#include <cmath>
#include <string_view>

bool IsNumeric(const std::string &text)
{
    if (text.empty())
        return false;
    std::string_view rest = text;
    int points = 0;
    // Only one character is dropped, so "-.5" passes with its point counted in the loop, while
    // "+-5" fails there.
    if (rest[0] == '+' || rest[0] == '-' || rest[0] == '.') {
        points = rest[0] == '.' ? 1 : 0;
        rest.remove_prefix(1); // a lone sign or point counts as "1": nothing left to test
    }
    for (char c : rest) {
        if (c == '.')
            ++points;
        else if (c < '0' || c > '9')
            return false;
    }
    return points <= 1;
}

bool ValidFloat(const std::string &text, double &value)
{
    double parsed = 0;
    if (!IsNumeric(text) || !ParseDecimal(text, parsed))
        return false;
    value = parsed;
    return true;
}

bool ValidInteger(const std::string &text, int32_t &value)
{
    double parsed = 0;
    if (!ValidFloat(text, parsed))
        return false;
    const double rounded = std::nearbyint(parsed); // the default mode: half to even
    // Tested after rounding and before the cast, which is undefined outside the range:
    // 2147483647.4 passes, 2147483647.5 rounds to 2147483648 and fails.
    if (rounded < -2147483648.0 || rounded > 2147483647.0)
        return false;
    value = int32_t(rounded);
    return true;
}

std::string ReplaceChar(char c, char replacement, const std::string &text)
{
    std::string result = text;
    std::replace(result.begin(), result.end(), c, replacement);
    return result;
}

std::string RemoveSpaces(const std::string &text)
{
    std::string result = text;
    result.erase(std::remove(result.begin(), result.end(), ' '), result.end());
    return result;
}

std::string NextField(int &position, char delimiter, const std::string &text)
{
    if (text.empty())
        return {};
    const int length = int(text.size());
    if (position <= 0)
        position = 1;
    while (position <= length && text[size_t(position - 1)] == ' ')
        ++position;
    if (position > length) {
        position = length + 1;
        return {};
    }
    const size_t start = size_t(position - 1);
    const size_t stop = text.find(delimiter, start);
    if (stop == std::string::npos) {
        position = length + 1;
        return text.substr(start);
    }
    // stop is 0-based: one step makes it 1-based, the other passes the delimiter. In "a,b" the
    // comma at 1 gives position 3, the "b".
    position = int(stop) + 2;
    return text.substr(start, stop - start);
}

std::string StripBlanks(std::string_view text) { return TrimWhite(text, " "); }

std::string TrimWhite(std::string_view text, std::string_view blanks)
{
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

std::string UpperAscii(std::string text)
{
    std::ranges::transform(text, text.begin(),
                           [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    return text;
}

std::string_view TrimControls(std::string_view text)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and accented
    // letters would be trimmed as controls.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}
