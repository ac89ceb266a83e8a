/*
 * Stores named property values and moves an object's members in or out of them. A class makes the
 * same PropExchange calls for both directions, and loading_ decides whether a call writes the
 * member to the bag or sets it from there. Loading goes through Fetch, where a missing value and
 * one that does not convert look the same, so both end in the default.
 */
#include "platform/automation_property_bag.h"

#include "platform/automation_dispatch.h"

namespace {

bool Persistable(VARTYPE vt)
{
    // The whole vt is compared, so an array such as VT_ARRAY | VT_I4 falls to the default and is
    // refused.
    switch (vt) {
    case VT_EMPTY:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_BSTR:
    case VT_BOOL:
        return true;
    default:
        return false;
    }
}

} // namespace

HRESULT PropertyBag::Write(std::string_view name, const VARIANT &value)
{
    Variant v;
    if (FAILED(VariantCopyInd(&v, &value)) || !Persistable(v.vt))
        return E_INVALIDARG;
    const std::string folded = FoldName(name);
    for (Item &item : items_)
        if (FoldName(item.name) == folded) {
            // Only the value is replaced: the item keeps its place and the spelling of its first
            // write.
            item.value = v;
            return S_OK;
        }
    items_.push_back({std::string(name), v});
    return S_OK;
}

HRESULT PropertyBag::Read(std::string_view name, VARIANT *out) const
{
    if (!out)
        return E_POINTER;
    const std::string folded = FoldName(name);
    for (const Item &item : items_)
        if (FoldName(item.name) == folded)
            return VariantCopy(out, &item.value);
    return E_INVALIDARG;
}

bool PropExchange::Fetch(std::string_view name, VARTYPE vt, Variant *out) const
{
    Variant stored;
    // The stored type need not be the wanted one, as the value is converted on the way out.
    return SUCCEEDED(bag_.Read(name, &stored)) && SUCCEEDED(VariantChangeType(out, &stored, 0, vt));
}

void PropExchange::Long(std::string_view name, int32_t &value, int32_t byDefault)
{
    Variant v;
    if (!loading_)
        bag_.Write(name, VariantFromLong(value));
    else
        value = Fetch(name, VT_I4, &v) ? v.lVal : byDefault;
}

void PropExchange::Bool(std::string_view name, bool &value, bool byDefault)
{
    Variant v;
    if (!loading_)
        bag_.Write(name, VariantFromBool(value));
    else
        value = Fetch(name, VT_BOOL, &v) ? v.boolVal != VARIANT_FALSE : byDefault;
}

void PropExchange::Double(std::string_view name, double &value, double byDefault)
{
    Variant v;
    if (!loading_)
        bag_.Write(name, VariantFromDouble(value));
    else
        value = Fetch(name, VT_R8, &v) ? v.dblVal : byDefault;
}

void PropExchange::String(std::string_view name, std::string &value, std::string_view byDefault)
{
    Variant v;
    if (!loading_)
        bag_.Write(name, VariantFromString(value));
    else
        value = Fetch(name, VT_BSTR, &v) ? BstrToWindows1252(v.bstrVal) : std::string(byDefault);
}

void PropExchange::Version(uint32_t &version, uint32_t current)
{
    static constexpr std::string_view kName = "_Version";
    if (!loading_) {
        // Saving sets the caller's variable too, so that later code in the same pass that tests
        // the version sees the current layout.
        version = current;
        bag_.Write(kName, VariantFromLong(int32_t(current)));
        return;
    }
    Variant v;
    version = Fetch(kName, VT_I4, &v) ? uint32_t(v.lVal) : 0;
}
