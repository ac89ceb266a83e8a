/*
 * Frees, copies and converts tagged VARIANT values, and makes owned ones. The copying and
 * converting functions check the type tags, build their outcome in a separate VARIANT and only
 * then free what dest held, so a failed call leaves dest as it was and dest may be src.
 * VariantCopyInd and VariantChangeType first resolve a by-reference source through Deref; Convert
 * then tries objects, text and numbers in that order. An outcome held in a Variant moves to dest
 * by a plain struct copy, after which VariantInit disowns the local one. The old contents of dest
 * are freed, so it must be initialised beforehand.
 */
#include "platform/automation_variant.h"

#include "platform/automation_dispatch.h"
#include "platform/automation_safearray.h"

#include <QString>
#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

bool KnownBaseType(VARTYPE t)
{
    // VT_VARIANT is left out because it is valid only by reference, which KnownType handles
    // itself.
    static constexpr VARTYPE kKnown[] = {VT_EMPTY, VT_NULL, VT_I2,       VT_I4,    VT_R4,   VT_R8,
                                         VT_CY,    VT_BSTR, VT_DISPATCH, VT_ERROR, VT_BOOL, VT_UNKNOWN};
    return std::ranges::find(kKnown, t) != std::end(kKnown);
}

bool KnownType(VARTYPE vt)
{
    if (vt & VT_BYREF) {
        if (vt & VT_ARRAY) // arrays pass by value only
            return false;
        // EMPTY and NULL carry no value, so there is nothing for a reference to them to point at.
        const VARTYPE base = vt & VT_TYPEMASK;
        return base == VT_VARIANT || (KnownBaseType(base) && base != VT_EMPTY && base != VT_NULL);
    }
    // A bit outside the array flag and the type mask makes the tag unknown, whatever the element
    // type.
    if (vt & VT_ARRAY)
        return (vt & ~(VT_ARRAY | VT_TYPEMASK)) == 0 && SafeArrayElementTypeIsValid(vt & VT_TYPEMASK);
    return (vt & ~VT_TYPEMASK) == 0 && KnownBaseType(vt);
}

// The value a by-reference VARIANT points at, as a by-value VARIANT that
// shares (does not own) its string and object. Null for a null reference.
const VARIANT *Deref(const VARIANT *src, VARIANT *scratch)
{
    if (!(src->vt & VT_BYREF))
        return src;
    // The pointer members share one union slot, so this single test covers a null reference of
    // whichever type.
    if (!src->pvarVal)
        return nullptr;
    const VARTYPE base = src->vt & VT_TYPEMASK;
    if (base == VT_VARIANT) {
        const VARIANT *inner = src->pvarVal;
        // A reference to a VARIANT that itself refers to a plain value, such as an I4, is still
        // followed; a VARIANT reference to another VARIANT reference is refused, which also bounds
        // the recursion.
        return inner->vt == (VT_BYREF | VT_VARIANT) ? nullptr : Deref(inner, scratch); // one level only
    }
    VariantInit(scratch);
    scratch->vt = base;
    switch (base) {
    case VT_I2:
        scratch->iVal = *src->piVal;
        break;
    case VT_I4:
        scratch->lVal = *src->plVal;
        break;
    case VT_R4:
        scratch->fltVal = *src->pfltVal;
        break;
    case VT_R8:
        scratch->dblVal = *src->pdblVal;
        break;
    case VT_CY:
        scratch->cyVal = *src->pcyVal;
        break;
    case VT_BSTR:
        scratch->bstrVal = *src->pbstrVal;
        break;
    case VT_DISPATCH:
        scratch->pdispVal = *src->ppdispVal;
        break;
    case VT_ERROR:
        scratch->scode = *src->pscode;
        break;
    case VT_BOOL:
        scratch->boolVal = *src->pboolVal;
        break;
    case VT_UNKNOWN:
        scratch->punkVal = *src->ppunkVal;
        break;
    default:
        return nullptr;
    }
    return scratch;
}

// Rounds half to even, as the standard coercions do.
double RoundEven(double x)
{
    // nearbyint follows the current rounding mode, so the mode is set for this one call and the
    // caller's is then put back.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(x);
    std::fesetround(mode);
    return r;
}

// The range is tested after rounding: for I2, 32767.4 becomes 32767 and fits, while 32767.5 goes
// to the even 32768 and overflows. NaN needs its own test because it compares false with both
// bounds.
HRESULT ToInteger(double x, double lo, double hi, int64_t *out)
{
    if (std::isnan(x))
        return DISP_E_OVERFLOW;
    const double r = RoundEven(x);
    if (r < lo || r > hi)
        return DISP_E_OVERFLOW;
    *out = int64_t(r);
    return S_OK;
}

// Currency to a double, and an integer of ten-thousandths from a double.
double CyToDouble(CY c) { return double(c.int64) / 10000.0; }

// Keeps four decimals: 1.23456 scales to 12345.6 and is stored as 12346, that is 1.2346.
HRESULT CyFromDouble(double x, CY *out)
{
    const double scaled = RoundEven(x * 10000.0);
    // The bounds are -2^63, which fits in an int64_t, and 2^63, which does not; hence < on one
    // side and >= on the other.
    if (std::isnan(scaled) || scaled < -9.2233720368547758e18 || scaled >= 9.2233720368547758e18)
        return DISP_E_OVERFLOW;
    out->int64 = int64_t(scaled);
    return S_OK;
}

// A number read from text: surrounding blanks allowed, '.' as the decimal
// sign, an exponent allowed.
HRESULT ParseNumber(BSTR s, double *out)
{
    const QString text = BstrToQString(s).trimmed();
    if (text.isEmpty())
        return DISP_E_TYPEMISMATCH;
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok)
        return std::isinf(v) ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH;
    *out = v;
    return S_OK;
}

// digits counts significant digits. Large or very small values switch to an exponent, written with
// a capital E: 1e20 gives 1E+20.
QString FormatReal(double v, int digits)
{
    QString s = QString::number(v, 'g', digits);
    s.replace(QLatin1Char('e'), QLatin1Char('E'));
    return s;
}

QString FormatCurrency(CY c)
{
    const bool negative = c.int64 < 0;
    // Negating in unsigned arithmetic also works for INT64_MIN, whose magnitude has no int64_t
    // form.
    const uint64_t mag = negative ? uint64_t(0) - uint64_t(c.int64) : uint64_t(c.int64);
    QString s = QString::number(mag / 10000);
    uint64_t frac = mag % 10000;
    if (frac) {
        // Padding to four places keeps the leading zeros: 10050 leaves 50, which becomes 0050,
        // then 005, giving 1.005. The loop ends because frac is not zero.
        QString f = QString::number(frac).rightJustified(4, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        s += QLatin1Char('.') + f;
    }
    return negative ? QLatin1Char('-') + s : s;
}

// The numeric value of a by-value number, boolean or empty VARIANT.
bool AsDouble(const VARIANT *v, double *out)
{
    switch (v->vt) {
    case VT_EMPTY:
        *out = 0;
        return true;
    case VT_I2:
        *out = v->iVal;
        return true;
    case VT_I4:
        *out = v->lVal;
        return true;
    case VT_R4:
        *out = v->fltVal;
        return true;
    case VT_R8:
        *out = v->dblVal;
        return true;
    case VT_CY:
        *out = CyToDouble(v->cyVal);
        return true;
    case VT_BOOL:
        *out = v->boolVal ? -1 : 0;
        return true;
    // Text is not handled here; Convert parses a BSTR itself before it would call this.
    default:
        return false;
    }
}

// Conversion of a by-value source into an EMPTY result.
HRESULT Convert(VARIANT *res, const VARIANT *src, uint16_t flags, VARTYPE vt)
{
    // Comes before the refusals below, so NULL, ERROR and arrays can still be copied to their own
    // type.
    if (src->vt == vt)
        return VariantCopy(res, src);
    if ((src->vt & VT_ARRAY) || (vt & VT_ARRAY))
        return DISP_E_TYPEMISMATCH;
    // res is already EMPTY, so there is nothing to write.
    if (vt == VT_EMPTY) {
        return S_OK;
    }
    if (src->vt == VT_NULL || vt == VT_NULL || vt == VT_ERROR || src->vt == VT_ERROR)
        return DISP_E_TYPEMISMATCH;

    // Objects: between their two interfaces, or to a value through the
    // default member.
    if (src->vt == VT_DISPATCH || src->vt == VT_UNKNOWN) {
        IUnknown *object = src->vt == VT_DISPATCH ? src->pdispVal : src->punkVal;
        if (vt == VT_UNKNOWN) {
            res->vt = VT_UNKNOWN;
            res->punkVal = object;
            if (object)
                object->AddRef();
            return S_OK;
        }
        if (!object && vt == VT_DISPATCH) { // nothing, as the other kind of object
            res->vt = VT_DISPATCH;
            res->pdispVal = nullptr;
            return S_OK;
        }
        if (!object)
            return DISP_E_TYPEMISMATCH;
        if (vt == VT_DISPATCH) {
            void *d = nullptr;
            if (FAILED(object->QueryInterface(IDispatch::kIid, &d)))
                return DISP_E_TYPEMISMATCH;
            res->vt = VT_DISPATCH;
            // QueryInterface has already added the reference that res now owns, so no AddRef
            // follows.
            res->pdispVal = static_cast<IDispatch *>(d);
            return S_OK;
        }
        // Only a DISPATCH source is asked for a default value; an UNKNOWN one is not queried for
        // IDispatch to get at it.
        if ((flags & VARIANT_NOVALUEPROP) || src->vt != VT_DISPATCH)
            return DISP_E_TYPEMISMATCH;
        // value owns whatever Invoke stores in it and frees it on each way out.
        DISPPARAMS none{};
        Variant value;
        if (FAILED(
                src->pdispVal->Invoke(DISPID_VALUE, DISPATCH_PROPERTYGET, none, &value, nullptr, nullptr)) ||
            value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN)
            return DISP_E_TYPEMISMATCH;
        // value is not an object, as the test above made sure, so this recursion cannot come back
        // to the default member.
        return Convert(res, &value, flags, vt);
    }
    if (vt == VT_DISPATCH || vt == VT_UNKNOWN)
        return DISP_E_TYPEMISMATCH;

    // A real is written with as many digits as its type holds: an R4 of 0.1 gives 0.1 at 7 digits,
    // where 15 would show 0.100000001490116. EMPTY passes through the chain with text left empty.
    if (vt == VT_BSTR) {
        QString text;
        double d = 0;
        if (src->vt == VT_BOOL && (flags & VARIANT_ALPHABOOL))
            text = src->boolVal ? QStringLiteral("True") : QStringLiteral("False");
        else if (src->vt == VT_R4)
            text = FormatReal(src->fltVal, 7);
        else if (src->vt == VT_CY)
            text = FormatCurrency(src->cyVal);
        else if (src->vt == VT_I2 || src->vt == VT_I4 || src->vt == VT_BOOL)
            text = QString::number(AsDouble(src, &d) ? int64_t(d) : 0);
        else if (src->vt == VT_R8)
            text = FormatReal(src->dblVal, 15);
        else if (src->vt != VT_EMPTY)
            return DISP_E_TYPEMISMATCH;
        BSTR s = BstrFromQString(text);
        if (!s)
            return E_OUTOFMEMORY;
        res->vt = VT_BSTR;
        res->bstrVal = s;
        return S_OK;
    }

    // From here each source becomes a double first, which holds every I2 and I4 exactly.
    double d = 0;
    if (src->vt == VT_BSTR) {
        // The two words are matched in any case; other text must parse as a number, so "2" gives
        // true and "abc" a type mismatch.
        if (vt == VT_BOOL) {
            const QString text = BstrToQString(src->bstrVal).trimmed();
            if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
                res->vt = VT_BOOL;
                res->boolVal = VARIANT_TRUE;
                return S_OK;
            }
            if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
                res->vt = VT_BOOL;
                res->boolVal = VARIANT_FALSE;
                return S_OK;
            }
        }
        if (HRESULT hr = ParseNumber(src->bstrVal, &d); FAILED(hr))
            return hr;
    } else if (!AsDouble(src, &d)) {
        return DISP_E_TYPEMISMATCH;
    }

    int64_t n = 0;
    switch (vt) {
    case VT_I2:
        if (HRESULT hr = ToInteger(d, INT16_MIN, INT16_MAX, &n); FAILED(hr))
            return hr;
        res->iVal = int16_t(n);
        break;
    case VT_I4:
        if (HRESULT hr = ToInteger(d, INT32_MIN, INT32_MAX, &n); FAILED(hr))
            return hr;
        res->lVal = int32_t(n);
        break;
    case VT_R4:
        // Only finite values can overflow here; an infinity or NaN carries over into the float.
        if (std::isfinite(d) && std::fabs(d) > FLT_MAX)
            return DISP_E_OVERFLOW;
        res->fltVal = float(d);
        break;
    case VT_R8:
        res->dblVal = d;
        break;
    case VT_CY:
        if (HRESULT hr = CyFromDouble(d, &res->cyVal); FAILED(hr))
            return hr;
        if (src->vt == VT_I4 || src->vt == VT_I2) // exact, whatever the double's precision
            res->cyVal.int64 = int64_t(src->vt == VT_I4 ? src->lVal : src->iVal) * 10000;
        break;
    case VT_BOOL:
        res->boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    default:
        return DISP_E_BADVARTYPE;
    }
    // The tag is set last, so an early return above leaves res EMPTY with nothing to free.
    res->vt = vt;
    return S_OK;
}

} // namespace

bool VariantTypeIsValid(VARTYPE vt) { return KnownType(vt); }

void VariantInit(VARIANT *v) { InitInPlace(v); }

HRESULT VariantClear(VARIANT *v)
{
    if (!v)
        return E_INVALIDARG;
    if (!KnownType(v->vt))
        return DISP_E_BADVARTYPE;
    // These tests compare the whole tag, so a by-reference value matches none of them and its
    // target is left alone.
    if (v->vt == VT_BSTR)
        SysFreeString(v->bstrVal);
    else if (v->vt == VT_DISPATCH && v->pdispVal)
        v->pdispVal->Release();
    else if (v->vt == VT_UNKNOWN && v->punkVal)
        v->punkVal->Release();
    else if (v->vt & VT_ARRAY)
        SafeArrayDestroy(v->parray);
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT *dest, const VARIANT *src)
{
    if (!dest || !src)
        return E_INVALIDARG;
    if (!KnownType(src->vt))
        return DISP_E_BADVARTYPE;
    if (dest == src)
        return S_OK;
    // The bits are copied first and then the owned part is replaced or given its own reference,
    // all before dest is cleared, since clearing dest may free what src depends on.
    VARIANT copy = *src;
    if (src->vt == VT_BSTR && src->bstrVal) {
        copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
        if (!copy.bstrVal)
            return E_OUTOFMEMORY;
    } else if (src->vt == VT_DISPATCH && src->pdispVal) {
        src->pdispVal->AddRef();
    } else if (src->vt == VT_UNKNOWN && src->punkVal) {
        src->punkVal->AddRef();
    } else if (src->vt & VT_ARRAY) {
        if (HRESULT hr = SafeArrayCopy(src->parray, &copy.parray); FAILED(hr))
            return hr;
    }
    if (HRESULT hr = VariantClear(dest); FAILED(hr)) {
        // dest has an unknown type and was not touched, so the duplicate just made must be freed
        // here.
        VariantClear(&copy);
        return hr;
    }
    *dest = copy;
    return S_OK;
}

HRESULT VariantCopyInd(VARIANT *dest, const VARIANT *src)
{
    if (!dest || !src)
        return E_INVALIDARG;
    if (!KnownType(src->vt))
        return DISP_E_BADVARTYPE;
    // A plain VARIANT, with no destructor: Deref only lends it the source's string or object, so
    // it must not be cleared.
    VARIANT scratch;
    const VARIANT *value = Deref(src, &scratch);
    if (!value)
        return E_INVALIDARG;
    Variant copy;
    if (HRESULT hr = VariantCopy(&copy, value); FAILED(hr))
        return hr;
    if (HRESULT hr = VariantClear(dest); FAILED(hr))
        return hr;
    *dest = copy;
    // dest now holds the same pointers; without this the destructor of copy would free them.
    VariantInit(&copy);
    return S_OK;
}

HRESULT VariantChangeType(VARIANT *dest, const VARIANT *src, uint16_t flags, VARTYPE vt)
{
    if (!dest || !src)
        return E_INVALIDARG;
    // Checking the type of dest here means that the VariantClear below cannot fail once the
    // conversion is done. KnownBaseType also rules out arrays and VT_VARIANT as targets.
    if (!KnownType(src->vt) || !KnownType(dest->vt) || (vt & VT_BYREF) || !KnownBaseType(vt))
        return DISP_E_BADVARTYPE;
    VARIANT scratch;
    const VARIANT *value = Deref(src, &scratch);
    if (!value)
        return E_INVALIDARG;
    Variant result;
    if (HRESULT hr = Convert(&result, value, flags, vt); FAILED(hr))
        return hr;
    // value may point into dest when dest is src, so this has to wait until Convert has finished.
    VariantClear(dest);
    *dest = result;
    VariantInit(&result);
    return S_OK;
}

Variant VariantFromLong(int32_t value)
{
    Variant v;
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

Variant VariantFromShort(int16_t value)
{
    Variant v;
    v.vt = VT_I2;
    v.iVal = value;
    return v;
}

Variant VariantFromDouble(double value)
{
    Variant v;
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

Variant VariantFromBool(bool value)
{
    Variant v;
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

Variant VariantFromString(std::string_view text)
{
    Variant v;
    v.bstrVal = BstrFromWindows1252(text);
    // The tag is set only once there is a string, so a failed allocation returns an EMPTY value.
    if (v.bstrVal)
        v.vt = VT_BSTR;
    return v;
}

Variant VariantFromDispatch(IDispatch *object)
{
    Variant v;
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    // Balances the Release that VariantClear makes when the Variant goes.
    if (object)
        object->AddRef();
    return v;
}

VARIANT VariantRefTo(VARIANT *target)
{
    VARIANT v;
    VariantInit(&v);
    // target must outlive the result. If target is null or is itself a VARIANT reference, Deref
    // refuses it, and VariantCopyInd and VariantChangeType return E_INVALIDARG.
    v.vt = VT_BYREF | VT_VARIANT;
    v.pvarVal = target;
    return v;
}
