/*
 * Creates, copies, fills and frees numeric arrays whose elements lie in one block behind a
 * separate header. SafeArrayCreate is where shape and element type are checked, and the other
 * functions rely on cDims, cbElements and rgsabound staying as it set them. An array with no
 * elements is valid and has a null pvData.
 */
#include "platform/automation_safearray.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace {

uint32_t ElementSize(VARTYPE vt)
{
    switch (vt) {
    case VT_I2:
        return 2;
    case VT_I4:
    case VT_R4:
        return 4;
    case VT_R8:
        return 8;
    // Zero doubles as the answer that no arrays of this type exist.
    default:
        return 0;
    }
}

// The element's offset in elements, or false outside the bounds.
bool Offset(const SAFEARRAY *array, const int32_t *indices, uint64_t *offset)
{
    // The stride grows by each dimension's count. For 3 by 4 elements with lower bounds of 1,
    // indices (2, 3) give 1 * 1 + 2 * 3 = 7.
    uint64_t at = 0, stride = 1;
    for (uint32_t d = 0; d < array->cDims; ++d) {
        const SAFEARRAYBOUND &b = array->rgsabound[d];
        // The subtraction is done in 64 bits, as an index far from a negative lower bound could
        // overflow 32.
        const int64_t i = int64_t(indices[d]) - b.lLbound;
        if (i < 0 || uint64_t(i) >= b.cElements)
            return false;
        at += uint64_t(i) * stride;
        stride *= b.cElements;
    }
    *offset = at;
    return true;
}

} // namespace

bool SafeArrayElementTypeIsValid(VARTYPE vt) { return ElementSize(vt) != 0; }

uint64_t SafeArrayElementCount(const SAFEARRAY *array)
{
    if (!array)
        return 0;
    uint64_t n = 1;
    for (uint32_t d = 0; d < array->cDims; ++d)
        n *= array->rgsabound[d].cElements;
    return n;
}

SAFEARRAY *SafeArrayCreate(VARTYPE vt, uint32_t dims, const SAFEARRAYBOUND *bounds)
{
    const uint32_t size = ElementSize(vt);
    if (!size || dims == 0 || dims > SAFEARRAY::kMaxDims || !bounds)
        return nullptr;
    uint64_t count = 1;
    for (uint32_t d = 0; d < dims; ++d) {
        const uint64_t n = bounds[d].cElements;
        // Dividing the limit tests the product before it is made, so count cannot wrap. The test
        // on n avoids a division by zero for an empty dimension.
        if (n && count > (uint64_t(1) << 40) / n) // far beyond any memory
            return nullptr;
        count *= n;
    }
    auto *array = new SAFEARRAY{};
    array->cDims = uint16_t(dims);
    array->vt = vt;
    array->cbElements = size;
    std::memcpy(array->rgsabound, bounds, sizeof(SAFEARRAYBOUND) * dims);
    if (count) {
        // Not calloc: malloc's per-thread cache, which calloc passes by,
        // serves the small arrays made and dropped by the thousand.
        array->pvData = new (std::nothrow) std::byte[size_t(count) * size]();
        if (!array->pvData) {
            delete array;
            return nullptr;
        }
    }
    return array;
}

HRESULT SafeArrayDestroy(SAFEARRAY *array)
{
    if (!array)
        return S_OK;
    // The cast must name the type that SafeArrayCreate allocated. Deleting a null pvData does
    // nothing.
    delete[] static_cast<std::byte *>(array->pvData);
    delete array;
    return S_OK;
}

HRESULT SafeArrayCopy(const SAFEARRAY *array, SAFEARRAY **out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!array)
        return S_OK;
    SAFEARRAY *copy = SafeArrayCreate(array->vt, array->cDims, array->rgsabound);
    if (!copy)
        return E_OUTOFMEMORY;
    // An array without elements has no block to copy.
    if (copy->pvData)
        std::memcpy(copy->pvData, array->pvData, size_t(SafeArrayElementCount(array)) * array->cbElements);
    *out = copy;
    return S_OK;
}

uint32_t SafeArrayGetDim(const SAFEARRAY *array) { return array ? array->cDims : 0; }

HRESULT SafeArrayPutElement(SAFEARRAY *array, const int32_t *indices, const void *value)
{
    if (!array || !indices || !value)
        return E_INVALIDARG;
    uint64_t at = 0;
    // In an empty array some dimension has no valid index, so this also keeps the copy below from
    // reaching a null pvData.
    if (!Offset(array, indices, &at))
        return DISP_E_BADINDEX;
    // The value's type is not known here: the caller must point to cbElements bytes of the array's
    // own element type.
    std::memcpy(static_cast<char *>(array->pvData) + at * array->cbElements, value, array->cbElements);
    return S_OK;
}

Variant VariantFromArray(SAFEARRAY *adopted)
{
    Variant v;
    if (adopted) {
        // The array is not copied. The VARIANT takes it over, so the caller must not destroy it as
        // well.
        v.vt = VARTYPE(VT_ARRAY | adopted->vt);
        v.parray = adopted;
    }
    return v;
}
