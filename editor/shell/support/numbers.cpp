/*
 * Formats doubles with std::to_chars, so the decimal point is "." in any locale.
 */
#include "editor/shell/support/numbers.h"

#include <algorithm>
#include <charconv>

std::string FormatFixed(double value, int decimals)
{
    // The largest double has 309 digits before the point; a result that outgrows the buffer comes
    // back as an empty string.
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string();
}

std::string FormatScientific(double value, int digits)
{
    char buffer[400];
    // A negative digit count is treated as 0.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                                 std::max(digits, 0));
    std::string text = r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string();
    if (const size_t e = text.find('e'); e != std::string::npos)
        text[e] = 'E';
    return text;
}
