// Case folding of the ASCII letters alone, whatever the locale: the names of
// registry keys, profile sections, automation members, window classes and
// clipboard formats compare this way.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

inline std::string AsciiFolded(std::string_view s)
{
    std::string r(s);
    std::ranges::transform(r, r.begin(), AsciiLower);
    return r;
}

inline bool EqualNoCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, {}, AsciiLower, AsciiLower);
}
