// Arrays of numbers in VARIANTs: bounds, elements, ownership through copy
// and clear, and refusals.
#include "platform/automation_dispatch.h"
#include "platform/automation_safearray.h"

#include <gtest/gtest.h>

namespace {

// A two-row array of int32 with columns lower..lower+columns-1.
SAFEARRAY *TwoRows(int32_t columns, int32_t lower)
{
    const SAFEARRAYBOUND bounds[2] = {{2, 0}, {uint32_t(columns), lower}};
    return SafeArrayCreate(VT_I4, 2, bounds);
}

TEST(SafeArray, ElementsAndBoundsOfTwoDimensions)
{
    SAFEARRAY *a = TwoRows(3, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(SafeArrayGetDim(a), 2u);
    EXPECT_EQ(SafeArrayElementCount(a), 6u);
    int32_t lo = 0, hi = 0;
    ASSERT_EQ(SafeArrayGetLBound(a, 2, &lo), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(a, 2, &hi), S_OK);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 3);
    EXPECT_EQ(SafeArrayGetLBound(a, 3, &lo), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetUBound(a, 0, &hi), DISP_E_BADINDEX);
    for (int32_t col = 1; col <= 3; ++col)
        for (int32_t row = 0; row < 2; ++row) {
            const int32_t at[2] = {row, col};
            const int32_t v = col * 10 + row;
            ASSERT_EQ(SafeArrayPutElement(a, at, &v), S_OK);
        }
    // The first index varies fastest in memory.
    void *data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
    const auto *ints = static_cast<const int32_t *>(data);
    EXPECT_EQ(ints[0], 10);
    EXPECT_EQ(ints[1], 11);
    EXPECT_EQ(ints[4], 30);
    EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
    ASSERT_EQ(SafeArrayUnaccessData(a), S_OK);
    EXPECT_EQ(SafeArrayUnaccessData(a), E_UNEXPECTED);

    struct Case {
        int32_t row, col;
        HRESULT hr;
    };
    for (const Case c : {Case{0, 0, DISP_E_BADINDEX}, Case{2, 1, DISP_E_BADINDEX},
                         Case{-1, 2, DISP_E_BADINDEX}, Case{0, 4, DISP_E_BADINDEX}, Case{1, 3, S_OK}}) {
        const int32_t at[2] = {c.row, c.col};
        int32_t v = -1;
        EXPECT_EQ(SafeArrayGetElement(a, at, &v), c.hr) << c.row << "," << c.col;
        EXPECT_EQ(v, c.hr == S_OK ? c.col * 10 + c.row : -1); // untouched when refused
    }
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

TEST(SafeArray, RefusesWhatItCannotHold)
{
    const SAFEARRAYBOUND one = {4, 0};
    for (VARTYPE vt : {VT_BSTR, VT_DISPATCH, VT_VARIANT, VT_BOOL, VT_EMPTY})
        EXPECT_EQ(SafeArrayCreate(vt, 1, &one), nullptr) << vt;
    EXPECT_EQ(SafeArrayCreate(VT_I4, 0, &one), nullptr);
    const SAFEARRAYBOUND nine[9] = {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_I4, 9, nine), nullptr);
    const SAFEARRAYBOUND huge[2] = {{0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_R8, 2, huge), nullptr);
    EXPECT_FALSE(VariantTypeIsValid(VT_ARRAY | VT_BSTR));
    EXPECT_FALSE(VariantTypeIsValid(VT_ARRAY | VT_BYREF | VT_I4));
    EXPECT_TRUE(VariantTypeIsValid(VT_ARRAY | VT_I4));
}

TEST(SafeArray, VariantsOwnCopyAndRefuseCoercion)
{
    Variant v = VariantFromArray(TwoRows(2, 0));
    ASSERT_EQ(v.vt, VT_ARRAY | VT_I4);
    const int32_t at[2] = {1, 1};
    const int32_t seven = 7;
    ASSERT_EQ(SafeArrayPutElement(v.parray, at, &seven), S_OK);

    Variant copy(v);
    ASSERT_EQ(copy.vt, v.vt);
    ASSERT_NE(copy.parray, v.parray); // a copy of its own
    int32_t got = 0;
    ASSERT_EQ(SafeArrayGetElement(copy.parray, at, &got), S_OK);
    EXPECT_EQ(got, 7);
    const int32_t eight = 8;
    ASSERT_EQ(SafeArrayPutElement(v.parray, at, &eight), S_OK);
    ASSERT_EQ(SafeArrayGetElement(copy.parray, at, &got), S_OK);
    EXPECT_EQ(got, 7);

    for (VARTYPE to : {VT_I4, VT_BSTR, VT_R8, VT_BOOL}) {
        Variant out;
        EXPECT_EQ(VariantChangeType(&out, &v, 0, to), DISP_E_TYPEMISMATCH) << to;
        EXPECT_EQ(out.vt, VT_EMPTY);
    }
    // A locked array is not cleared away under its user.
    void *data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(copy.parray, &data), S_OK);
    EXPECT_EQ(VariantClear(&copy), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(copy.vt, VT_ARRAY | VT_I4);
    ASSERT_EQ(SafeArrayUnaccessData(copy.parray), S_OK);
    EXPECT_EQ(VariantClear(&copy), S_OK);
    EXPECT_EQ(copy.vt, VT_EMPTY);
}

} // namespace
