#include "control/variant_values.h"

#include <charconv>
#include <string_view>

namespace {

// One level of VARIANT-by-reference unwrapped; null for a reference to nothing.
const VARIANT *Unwrap(const VARIANT &value)
{
    if (value.vt == (VT_BYREF | VT_VARIANT))
        return value.pvarVal;
    return &value;
}

// The whole number at the start of text, after blanks and an optional
// sign, whatever follows it; false when there is none or it does not fit.
bool LeadingNumber(const std::string &text, int *out)
{
    const char *p = text.c_str(), *end = p + text.size();
    while (p < end && std::string_view(" \t\n\v\f\r").find(*p) != std::string_view::npos)
        ++p;
    if (p < end && *p == '+' && ++p < end && *p == '-')
        return false; // one sign only
    const auto [rest, error] = std::from_chars(p, end, *out);
    return error == std::errc() && rest != p;
}

} // namespace

Variant VariantSetString(const std::string &text) { return VariantFromString(text.empty() ? " " : text); }

int VariantGetString(const VARIANT &value, std::string *out)
{
    const VARIANT *v = Unwrap(value);
    if (!v || !out)
        return 0;
    if (v->vt == VT_BSTR) {
        *out = BstrToWindows1252(v->bstrVal);
        return 1;
    }
    if (v->vt == (VT_BYREF | VT_BSTR) && v->pbstrVal) {
        *out = BstrToWindows1252(*v->pbstrVal);
        return 1;
    }
    return 0;
}

int VariantGetLong(const VARIANT &value, int32_t *out)
{
    const VARIANT *v = Unwrap(value);
    if (!v || !out)
        return 0;
    switch (v->vt) {
    case VT_I2:
        *out = v->iVal;
        return 1;
    case VT_BYREF | VT_I2:
        if (!v->piVal)
            return 0;
        *out = *v->piVal;
        return 1;
    case VT_I4:
        *out = v->lVal;
        return 1;
    case VT_BYREF | VT_I4:
        if (!v->plVal)
            return 0;
        *out = *v->plVal;
        return 1;
    case VT_BSTR:
    case VT_BYREF | VT_BSTR: {
        std::string text;
        int number = 0;
        if (!VariantGetString(*v, &text) || !LeadingNumber(text, &number))
            return 0;
        *out = number;
        return 1;
    }
    default:
        return 0;
    }
}
