// The whole number at the start of a text, as strtol would read it but in
// any locale: after blanks (space, tab, line and page breaks) and one
// optional sign, whatever follows it. Nothing when the text does not begin
// with one or it does not fit T.
#pragma once

#include <charconv>
#include <limits>
#include <optional>
#include <string_view>

template <class T>
std::optional<T> LeadingNumber(std::string_view text)
{
    const char *p = text.data(), *end = p + text.size();
    while (p < end && std::string_view(" \t\n\v\f\r").find(*p) != std::string_view::npos)
        ++p;
    if (p < end && *p == '+' && ++p < end && *p == '-')
        return std::nullopt; // one sign only
    T value{};
    const auto [rest, error] = std::from_chars(p, end, value);
    if (error != std::errc() || rest == p)
        return std::nullopt;
    return value;
}

// The whole number at the start of a text as atoi reads it (0 when the text
// does not begin with one), held at T's ends where it goes past them: the
// C library's atoi here keeps the low 32 bits of a larger number, so
// "4294967301" would read as 5.
template <class T>
T LeadingNumberHeld(std::string_view text)
{
    const char *p = text.data(), *end = p + text.size();
    while (p < end && std::string_view(" \t\n\v\f\r").find(*p) != std::string_view::npos)
        ++p;
    if (p < end && *p == '+' && ++p < end && *p == '-')
        return T{}; // one sign only
    T value{};
    const auto [rest, error] = std::from_chars(p, end, value);
    if (error == std::errc::result_out_of_range)
        return p < end && *p == '-' ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    return error == std::errc() && rest != p ? value : T{};
}
