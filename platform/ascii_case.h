// Case folding and classing of the ASCII letters alone, whatever the locale
// (the C library's toupper, tolower and isalpha follow the process's locale,
// which Qt sets from the user's): the names of registry keys, profile
// sections, automation members, window classes and clipboard formats compare
// this way, and keywords of file formats are read this way.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
constexpr bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsAsciiLetterOrDigit(char c) { return IsAsciiLetter(c) || (c >= '0' && c <= '9'); }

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
