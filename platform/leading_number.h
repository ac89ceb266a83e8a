// The whole number at the start of a text, as strtol would read it but in
// any locale: after blanks (space, tab, line and page breaks) and one
// optional sign, whatever follows it. Nothing when the text does not begin
// with one or it does not fit T.
#pragma once

#include <charconv>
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
