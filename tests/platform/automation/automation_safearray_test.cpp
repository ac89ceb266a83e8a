// Arrays of numbers in VARIANTs: elements, ownership through copy
// and clear, and refusals.
#include "platform/automation_dispatch.h"
#include "platform/automation_safearray.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A two-row array of int32 with columns lower..lower+columns-1.
SAFEARRAY *TwoRows(int32_t columns, int32_t lower)
{
    // Each bound is a count followed by its lowest index, so TwoRows(3, 1) has rows 0 to 1 and
    // columns 1 to 3. The caller owns the array and must destroy it or hand it to a Variant.
    const SAFEARRAYBOUND bounds[2] = {{2, 0}, {uint32_t(columns), lower}};
    return SafeArrayCreate(VT_I4, 2, bounds);
}

TEST(SafeArray, ElementsOfTwoDimensions)
{
    SAFEARRAY *a = TwoRows(3, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(SafeArrayGetDim(a), 2u);
    EXPECT_EQ(SafeArrayElementCount(a), 6u);
    for (int32_t col = 1; col <= 3; ++col)
        for (int32_t row = 0; row < 2; ++row) {
            const int32_t at[2] = {row, col};
            // The value names its own place: row 1 of column 2 holds 21.
            const int32_t v = col * 10 + row;
            ASSERT_EQ(SafeArrayPutElement(a, at, &v), S_OK);
        }
    // The first index varies fastest in memory.
    const auto *ints = static_cast<const int32_t *>(a->pvData);
    // An element lies at row + (column - 1) * 2, so row 1 of column 2 is at 1 + 2 = 3, where 21
    // stands.
    const int32_t filled[6] = {10, 11, 20, 21, 30, 31};
    EXPECT_TRUE(std::equal(ints, ints + 6, filled));

    // Indices outside the bounds are refused and write nothing.
    struct Case {
        int32_t row, col;
    };
    const int32_t minusOne = -1;
    // Each case oversteps one bound: column 0 and row -1 are too low, row 2 and column 4 too high.
    // Column 0 would pass if the lower bound of 1 were ignored.
    for (const Case c : {Case{0, 0}, Case{2, 1}, Case{-1, 2}, Case{0, 4}}) {
        const int32_t at[2] = {c.row, c.col};
        EXPECT_EQ(SafeArrayPutElement(a, at, &minusOne), DISP_E_BADINDEX) << c.row << "," << c.col;
    }
    EXPECT_TRUE(std::equal(ints, ints + 6, filled));
    // No Variant took this array over, so the test destroys it itself.
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

TEST(SafeArray, RefusesWhatItCannotHold)
{
    // A bound that is fine in itself, so the type or the dimension count must be what is refused.
    const SAFEARRAYBOUND one = {4, 0};
    for (VARTYPE vt : {VT_BSTR, VT_DISPATCH, VT_VARIANT, VT_BOOL, VT_EMPTY})
        EXPECT_EQ(SafeArrayCreate(vt, 1, &one), nullptr) << vt;
    EXPECT_EQ(SafeArrayCreate(VT_I4, 0, &one), nullptr);
    // Nine dimensions of one element each need hardly any memory; their number is the only reason
    // to refuse.
    const SAFEARRAYBOUND nine[9] = {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_I4, 9, nine), nullptr);
    // The element count still fits in 64 bits, but times eight bytes it does not. The array must
    // be refused instead of being allocated at a wrapped size.
    const SAFEARRAYBOUND huge[2] = {{0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_R8, 2, huge), nullptr);
    EXPECT_FALSE(VariantTypeIsValid(VT_ARRAY | VT_BSTR));
    EXPECT_FALSE(VariantTypeIsValid(VT_ARRAY | VT_BYREF | VT_I4));
    EXPECT_TRUE(VariantTypeIsValid(VT_ARRAY | VT_I4));
}

TEST(SafeArray, VariantsOwnCopyAndRefuseCoercion)
{
    // The Variant takes over the array, which is why the test never destroys it directly.
    Variant v = VariantFromArray(TwoRows(2, 0));
    ASSERT_EQ(v.vt, VT_ARRAY | VT_I4);
    const int32_t at[2] = {1, 1};
    const int32_t seven = 7;
    ASSERT_EQ(SafeArrayPutElement(v.parray, at, &seven), S_OK);

    Variant copy(v);
    ASSERT_EQ(copy.vt, v.vt);
    ASSERT_NE(copy.parray, v.parray); // a copy of its own
    // Element (1, 1) of two rows lies at 1 + 1 * 2.
    const auto *copied = static_cast<const int32_t *>(copy.parray->pvData);
    EXPECT_EQ(copied[3], 7);
    const int32_t eight = 8;
    // Written after the copy was made: the original changes to 8 and the copy keeps its 7.
    ASSERT_EQ(SafeArrayPutElement(v.parray, at, &eight), S_OK);
    EXPECT_EQ(static_cast<const int32_t *>(v.parray->pvData)[3], 8);
    EXPECT_EQ(copied[3], 7);

    for (VARTYPE to : {VT_I4, VT_BSTR, VT_R8, VT_BOOL}) {
        Variant out;
        EXPECT_EQ(VariantChangeType(&out, &v, 0, to), DISP_E_TYPEMISMATCH) << to;
        EXPECT_EQ(out.vt, VT_EMPTY);
    }
    // Clearing frees the copy's array, so copied must not be read from here on.
    EXPECT_EQ(VariantClear(&copy), S_OK);
    EXPECT_EQ(copy.vt, VT_EMPTY);
}

} // namespace
