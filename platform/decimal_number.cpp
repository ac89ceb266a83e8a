#include "platform/decimal_number.h"

#include <charconv>
#include <cmath>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Checks the form that from_chars would read more loosely (it also takes
// "inf", "nan" and hexadecimal forms).
bool IsDecimalForm(std::string_view s)
{
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < s.size() && IsDigit(s[i]))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        size_t exponent = 0;
        while (i < s.size() && IsDigit(s[i]))
            ++i, ++exponent;
        if (exponent == 0)
            return false;
    }
    return i == s.size();
}

} // namespace

bool ParseDecimal(std::string_view text, double &value)
{
    value = 0;
    if (!IsDecimalForm(text))
        return false;
    if (text.front() == '+')
        text.remove_prefix(1);
    double parsed = 0;
    const auto r =
        std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool ParseWholeNumber(std::string_view text, int64_t lowest, int64_t highest, int64_t &value)
{
    value = 0;
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return false;
    std::string_view t = text.substr(first, text.find_last_not_of(' ') + 1 - first);
    // from_chars takes a minus but no plus, and digits must follow a sign.
    const bool plus = t.front() == '+';
    if (plus)
        t.remove_prefix(1);
    const bool minus = !plus && !t.empty() && t.front() == '-';
    if (t.size() <= size_t(minus) || !IsDigit(t[size_t(minus)]))
        return false;
    int64_t v = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (error != std::errc{} || end != t.data() + t.size() || v < lowest || v > highest)
        return false;
    value = v;
    return true;
}
