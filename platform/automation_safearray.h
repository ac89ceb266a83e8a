// Arrays of numbers carried by a VARIANT (VT_ARRAY | element type): one to
// eight dimensions, each with its lower bound and element count, elements
// of one numeric type (I2, I4, R4, R8) stored with the first index varying
// fastest. Indices are given in natural order (dimension 1 first).
#pragma once

#include "platform/automation_variant.h"

#include <cstdint>

struct SAFEARRAYBOUND {
    uint32_t cElements;
    int32_t lLbound;
};

struct SAFEARRAY {
    static constexpr uint32_t kMaxDims = 8;
    uint16_t cDims;
    VARTYPE vt;          // the element type
    uint32_t cbElements; // bytes of one element
    void *pvData;
    SAFEARRAYBOUND rgsabound[kMaxDims]; // natural order
};

// Whether arrays of that element type exist.
bool SafeArrayElementTypeIsValid(VARTYPE vt);
// A zero-filled array; null for an element type without arrays, no or too
// many dimensions, or more elements than memory allows.
SAFEARRAY *SafeArrayCreate(VARTYPE vt, uint32_t dims, const SAFEARRAYBOUND *bounds);
HRESULT SafeArrayDestroy(SAFEARRAY *array);
HRESULT SafeArrayCopy(const SAFEARRAY *array, SAFEARRAY **out);
uint32_t SafeArrayGetDim(const SAFEARRAY *array);
// Elements in all dimensions together.
uint64_t SafeArrayElementCount(const SAFEARRAY *array);
// Sets one element by its indices (as many as the array has dimensions);
// DISP_E_BADINDEX outside the bounds. The elements are read through pvData.
HRESULT SafeArrayPutElement(SAFEARRAY *array, const int32_t *indices, const void *value);

// A VARIANT owning the array (null gives EMPTY).
Variant VariantFromArray(SAFEARRAY *adopted);
