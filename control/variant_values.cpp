/*
 * Builds string VARIANTs and reads VARIANTs into strings and 32-bit numbers. Both readers first
 * unwrap one level of reference, then go by the type tag; they give 1 on success, and 0 with the
 * output left as it was.
 */
#include "control/variant_values.h"

#include "platform/leading_number.h"

namespace {

// One level of VARIANT-by-reference unwrapped; null for a reference to nothing.
const VARIANT *Unwrap(const VARIANT &value)
{
    if (value.vt == (VT_BYREF | VT_VARIANT))
        return value.pvarVal;
    return &value;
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
    // Numbers are not turned into text: a VT_I4 ends here with 0.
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
        // Text goes through the string reader, which handles both BSTR forms; a null by-reference
        // pointer fails there, and text without a leading number fails below.
        if (!VariantGetString(*v, &text))
            return 0;
        const std::optional<int32_t> number = LeadingNumber<int32_t>(text);
        if (!number)
            return 0;
        *out = *number;
        return 1;
    }
    default:
        return 0;
    }
}
