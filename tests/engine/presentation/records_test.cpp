// The presentation records: descriptors, columns and presentation objects
// in the object store, their record interface, deletion with undo, anchors
// and their survival in a saved document.
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/undo.h"
#include "engine/presentation/data_links.h"
#include "engine/presentation/pres_dots_block.h"
#include "engine/presentation/pres_pie_block.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_symbols_block.h"
#include "engine/presentation/pres_texts_block.h"
#include "engine/editing/window_level/window_groups.h"
#include "engine/editing/window_level/window_points.h"
#include "engine/editing/window_level/window_shapes.h"
#include "platform/clipboard.h"
#include "platform/global_memory.h"
#include "engine/kernel/layers.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "engine/view/viewrecord/view_zoom.h"
#include "tests/engine/presentation/clipboard_fixture.h"
#include "tests/support/canvas.h"
#include "tests/engine/presentation/presentation_window_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Fixture for the record tests. Its helpers reach the document through the attached window and
// through rec.kernel, which is looked up again at each use, so they go on working after a test has
// deleted the kernel and read a saved document in its place.
class PresRecordsTest : public AttachedPresentationWindowTest {
protected:
    OBJectKernel *kernel() const { return rec.kernel; }
    OBJHANDLE presList() const { return GetRootOBJect(window, CLASS_PRESLIST); }

    // The points are taken by value, which gives pts.data() a writable pointer. A failure is
    // reported with EXPECT because the ASSERT macros of GoogleTest return without a value and
    // cannot stand in a function that returns a handle.
    OBJHANDLE polygon(std::vector<MAP_COORDPT> pts)
    {
        OBJHANDLE h = 0;
        EXPECT_EQ(map_polygon_Create(window, &h, pts.data(), int32_t(pts.size()), 0), 1);
        return h;
    }
    OBJHANDLE polyline(std::vector<MAP_COORDPT> pts)
    {
        OBJHANDLE h = 0;
        EXPECT_EQ(map_polyline_Create(window, &h, pts.data(), int32_t(pts.size()), 0), 1);
        return h;
    }
    // Copies the first n bytes out of the store, so a snapshot stays as it was while the test
    // changes the object. A failed lock gives an empty vector; n must not pass the object's end,
    // as nothing here checks it.
    std::vector<char> fixedBytes(OBJHANDLE h, size_t n) const
    {
        const char *p = OBJectLock(rec.kernel, h);
        return p ? std::vector<char>(p, p + n) : std::vector<char>();
    }
};

TEST_F(PresRecordsTest, DescriptorsGetTheirKindsBlocks)
{
    // Block sizes 0 and -1 both mean an empty data space. They differ in PresTypeBlockSize, which
    // answers 0 for a presentation type without a block (1024) and -1 for a number that is no
    // presentation type (1025, 2000).
    struct Case {
        uint16_t type;
        int32_t block; // -1: no presentation type, empty data space
    };
    const Case cases[] = {{1024, 0},   {1025, -1}, {0, -1},   {1026, 24},  {1027, 48},
                          {1028, 104}, {1029, 72}, {1030, 2}, {1031, 224}, {2000, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const OBJHANDLE d = CreatePresDescr(kernel(), c.type, "kind");
        ASSERT_NE(d, 0u);
        EXPECT_EQ(P_GetId(kernel(), d), c.type);
        // The store gives data space in steps; the block is its start.
        if (c.block > 0) {
            // The slack of 16 is what the store's steps may add: a block of 24 bytes passes with a
            // data space of 24 to 39, one of 2 bytes with 2 to 17.
            EXPECT_GE(DataSpaceSize(kernel(), d), uint32_t(c.block));
            EXPECT_LT(DataSpaceSize(kernel(), d), uint32_t(c.block) + 16);
        } else {
            EXPECT_EQ(DataSpaceSize(kernel(), d), 0u);
        }
        PresDescrRecord r;
        ASSERT_TRUE(PresDescrRead(kernel(), d, &r));
        // No column has been made yet, so the column word starts at 0.
        EXPECT_EQ(r.columnWord, 0);
        EXPECT_STREQ(r.name, "kind");
        EXPECT_EQ(PresTypeBlockSize(c.type), c.block == -1 ? -1 : c.block);
    }
}

// Each kind goes through the same round: write a pattern, read it back, try refused calls, then
// read again to see that the refusals changed nothing in the store.
TEST_F(PresRecordsTest, TypeBlocksAreCopiedOnlyFromTheirKindsWholeBlocks)
{
    struct Case {
        uint16_t type;
        size_t size;
    };
    const Case cases[] = {{PRES_DOTS, sizeof(DotDensityBlock)},
                          {PRES_PIE, sizeof(PieBlock)},
                          {PRES_SYMBOLS, sizeof(SymbolsBlock)},
                          {PRES_TEXT, sizeof(TextsBlock)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // The struct a caller copies through must be exactly as long as the kind's block, since
        // c.size is the length for both the write and the read below.
        EXPECT_EQ(size_t(PresTypeBlockSize(c.type)), c.size);
        const OBJHANDLE d = CreatePresDescr(kernel(), c.type, "kind");
        // The output starts as 0xEE, so a read that reports success without copying is caught by
        // the comparison with the pattern.
        std::vector<unsigned char> in(c.size), out(c.size, 0xEE);
        // The pattern runs 1, 8, 15 and so on. As 7 is odd, no byte value comes twice within 256
        // bytes, and a copy shifted by even one byte would differ.
        for (size_t i = 0; i < c.size; ++i)
            in[i] = static_cast<unsigned char>(i * 7 + 1);
        ASSERT_TRUE(PresTypeBlockWrite(kernel(), d, c.type, in.data(), c.size));
        ASSERT_TRUE(PresTypeBlockRead(kernel(), d, c.type, out.data(), c.size));
        EXPECT_EQ(out, in);
        // Another kind's block, or more than the data space holds: refused,
        // nothing copied.
        std::vector<unsigned char> untouched(c.size, 0xEE);
        // Pies are asked for as dots and the other kinds as pies, so the kind asked for differs
        // from the stored one in each round.
        const uint16_t other = c.type == PRES_PIE ? PRES_DOTS : PRES_PIE;
        EXPECT_FALSE(PresTypeBlockRead(kernel(), d, other, untouched.data(), c.size));
        // One byte more than the data space, not than the block: the store may have given more
        // than the block needs, and a size of block plus one could still fit.
        std::vector<unsigned char> big(DataSpaceSize(kernel(), d) + 1, 0xEE);
        EXPECT_FALSE(PresTypeBlockRead(kernel(), d, c.type, big.data(), big.size()));
        EXPECT_FALSE(PresTypeBlockWrite(kernel(), d, c.type, big.data(), big.size()));
        // Checked after both refused calls: the read must not have copied a part before refusing.
        EXPECT_EQ(std::count(big.begin(), big.end(), 0xEE), std::ptrdiff_t(big.size()));
        EXPECT_EQ(untouched, std::vector<unsigned char>(c.size, 0xEE));
        // The refused write must not have touched the stored block either.
        ASSERT_TRUE(PresTypeBlockRead(kernel(), d, c.type, out.data(), c.size));
        EXPECT_EQ(out, in);

        // A damaged document: a descriptor of the kind without its block.
        const OBJHANDLE damaged = CreatePresDescr(kernel(), PRES_NONE, "damaged");
        PresDescrRecord r;
        ASSERT_TRUE(PresDescrRead(kernel(), damaged, &r));
        // Only the type word in the fixed record is changed. The data space stays as PRES_NONE
        // left it, so type and data no longer agree, and both calls must notice that from the size
        // of the data space.
        r.type = c.type;
        PresDescrWrite(kernel(), damaged, r);
        EXPECT_FALSE(PresTypeBlockRead(kernel(), damaged, c.type, untouched.data(), c.size));
        EXPECT_FALSE(PresTypeBlockWrite(kernel(), damaged, c.type, in.data(), c.size));
        EXPECT_EQ(untouched, std::vector<unsigned char>(c.size, 0xEE));
    }
    // A column's data and a presentation object's values, by class.
    const OBJHANDLE pie = CreatePresDescr(kernel(), PRES_PIE, "pie");
    // The column is made while its descriptor is already a pie, because a column gets its extra
    // bytes for the descriptor's kind at the time it is made.
    const OBJHANDLE column = CreatePresCol(kernel(), pie);
    // 0.25 has an exact binary form, so the value read back can be compared with EXPECT_EQ.
    const PieColumnStyle style{0, RGB(1, 2, 3), 0.25};
    ASSERT_TRUE(PresDataWrite(kernel(), column, CLASS_PRESDESCRCOL, 0, &style, sizeof style));
    PieColumnStyle back{};
    ASSERT_TRUE(PresDataRead(kernel(), column, CLASS_PRESDESCRCOL, 0, &back, sizeof back));
    EXPECT_EQ(back.colour, style.colour);
    EXPECT_EQ(back.explode, 0.25);
    // The handle is a column, so asking for descriptor data is refused although offset and size
    // would fit.
    EXPECT_FALSE(PresDataRead(kernel(), column, CLASS_PRESDESCR, 0, &back, sizeof back));
    // An offset equal to the size of the data space is its end; not even one byte may be read from
    // there.
    EXPECT_FALSE(
        PresDataRead(kernel(), column, CLASS_PRESDESCRCOL, DataSpaceSize(kernel(), column), &back, 1));
    // SIZE_MAX plus 2 wraps round to 1, so a bounds test that adds offset and size would let this
    // read pass. The offset has to be compared on its own.
    EXPECT_FALSE(PresDataRead(kernel(), column, CLASS_PRESDESCRCOL, SIZE_MAX, &back, 2));
}

TEST_F(PresRecordsTest, RedefinitionResizesOnlyToPresentationTypes)
{
    const OBJHANDLE d = CreatePresDescr(kernel(), 1024, "topic");
    // 1025 is no presentation type. The snapshot shows that asking for it leaves the descriptor
    // byte for byte as it was, type and name included.
    const std::vector<char> before = fixedBytes(d, 132);
    ReDefPresentation(window, d, 1025);
    EXPECT_EQ(fixedBytes(d, 132), before);
    EXPECT_EQ(DataSpaceSize(kernel(), d), 0u);
    ReDefPresentation(window, 0, 1026); // nothing for a null descriptor

    ReDefPresentation(window, d, 1026);
    EXPECT_EQ(P_GetId(kernel(), d), 1026);
    ASSERT_GE(DataSpaceSize(kernel(), d), 24u);
    const char *block = DataSpaceBegin(OBJectLock(kernel(), d));
    // The defaults are read by their offsets and not through the block's struct, so the test holds
    // the stored layout itself: words at 0 and 12, 32-bit values at 4 and 8, a double at 16 that
    // ends the 24 bytes. memcpy avoids any demand on alignment.
    uint16_t w0, w12;
    uint32_t d4, d8;
    double f16;
    std::memcpy(&w0, block, 2);
    std::memcpy(&d4, block + 4, 4);
    std::memcpy(&d8, block + 8, 4);
    std::memcpy(&w12, block + 12, 2);
    std::memcpy(&f16, block + 16, 8);
    EXPECT_EQ(w0, 1);
    EXPECT_EQ(d4, 0u);
    EXPECT_EQ(d8, 0u);
    EXPECT_EQ(w12, 1);
    EXPECT_EQ(f16, 1.0);

    // A new kind does not keep the old block: the pie's defaults replace
    // it, the dots' value per dot at offset 16 becomes the low radius 0.
    ReDefPresentation(window, d, 1028);
    // The 24 bytes of the dots have grown to the pie's 104, with at most 15 bytes of slack.
    EXPECT_GE(DataSpaceSize(kernel(), d), 104u);
    EXPECT_LT(DataSpaceSize(kernel(), d), 120u);
    PieBlock pie;
    // Reading through the typed call also shows that the descriptor's kind is now the pie, as a
    // block is refused when asked for under another kind.
    ASSERT_TRUE(PresBlockRead(kernel(), d, PRES_PIE, &pie));
    EXPECT_EQ(pie.flags, PIE_GRADUATED);
    EXPECT_EQ(pie.rHi, 0.5);
    EXPECT_EQ(pie.rLo, 0.0);
    EXPECT_EQ(pie.valueHigh, 0.0);
    // The pointer is fetched again after the change of kind, because the earlier one belongs to
    // the data space as it was before the resize.
    block = DataSpaceBegin(OBJectLock(kernel(), d));
    // The six bytes at offsets 2 to 7 must be zero, so the stored block carries no leftover bytes
    // there.
    EXPECT_EQ(std::count(block + 2, block + 8, 0), 6);
}

TEST_F(PresRecordsTest, ColumnsCountFindAndName)
{
    const OBJHANDLE d = CreatePresDescr(kernel(), 1024, "p");
    const OBJHANDLE a = CreatePresCol(kernel(), d);
    const OBJHANDLE b = CreatePresCol(kernel(), d);
    const OBJHANDLE c = CreatePresCol(kernel(), d);
    // Columns a and c share a name on purpose; the lookup by name below must choose between them.
    FillPresCol(kernel(), a, 1, "Value", 0, LINK_CLIPBOARD, "", 0);
    FillPresCol(kernel(), b, 2, "Other", 0, LINK_CLIPBOARD, "", 0);
    FillPresCol(kernel(), c, 3, "Value", 0, LINK_CLIPBOARD, "", 0);
    EXPECT_EQ(C_Count(kernel(), d), 3);
    struct Nth {
        int32_t n;
        OBJHANDLE want;
    };
    // With three columns the indexes 0 to 2 are valid. Both 3 and -1 give the null handle instead
    // of the nearest column.
    for (const Nth &t : {Nth{0, a}, Nth{2, c}, Nth{3, 0}, Nth{-1, 0}})
        EXPECT_EQ(C_GetNth(kernel(), d, t.n), t.want) << t.n;
    // Of two columns with the same name the later one is found. Names are compared with their
    // case, and a null descriptor has no columns to search.
    EXPECT_EQ(FindColName(kernel(), d, "Value"), c);
    EXPECT_EQ(FindColName(kernel(), d, "Other"), b);
    EXPECT_EQ(FindColName(kernel(), d, "value"), 0u);
    EXPECT_EQ(FindColName(kernel(), 0, "Value"), 0u);

    // The column word counts every column made, also one deleted since.
    OBJectDelete(kernel(), b);
    // C_Count counts the columns still there, so it drops to 2 while the column word below stays
    // at 3. The word must not be taken for a count of live columns.
    EXPECT_EQ(C_Count(kernel(), d), 2);
    PresDescrRecord r;
    ASSERT_TRUE(PresDescrRead(kernel(), d, &r));
    EXPECT_EQ(r.columnWord, 3);

    // Null handles read as nothing.
    EXPECT_EQ(P_GetId(kernel(), 0), 0);
    EXPECT_EQ(C_Count(kernel(), 0), 0);
    EXPECT_EQ(P_Count(kernel(), 0), 0);
    EXPECT_EQ(P_GetNth(kernel(), 0, 0), 0u);
    EXPECT_EQ(P_GetLinkType(kernel(), 0), 0);
    EXPECT_EQ(P_GetLinkType(kernel(), d), 0); // a descriptor is no column
}

TEST_F(PresRecordsTest, ColumnExtraBytesFollowTheKindAtCreation)
{
    // The extra bytes are those a column gets when it is made: none under 1024 or 1026, 16 under a
    // pie, 68 under 1030.
    struct Case {
        uint16_t type;
        uint32_t extra;
    };
    for (const Case &c : {Case{1024, 0}, Case{1026, 0}, Case{1028, 16}, Case{1030, 68}}) {
        const OBJHANDLE d = CreatePresDescr(kernel(), c.type, "p");
        const OBJHANDLE col = CreatePresCol(kernel(), d);
        EXPECT_GE(DataSpaceSize(kernel(), col), c.extra) << c.type;
        EXPECT_LT(DataSpaceSize(kernel(), col), c.extra + 16) << c.type;
        // Becoming a pie gives every column the pie's style data (once).
        const uint32_t pie = std::max<uint32_t>(c.extra, sizeof(PieColumnStyle));
        // The second call must add nothing. A column made under 1030 already has 68 bytes, more
        // than a pie style needs, so its size stays within 68 to 83; one made under 1024 grows
        // from nothing to the style's size.
        ReDefPresentation(window, d, 1028);
        ReDefPresentation(window, d, 1028);
        EXPECT_GE(DataSpaceSize(kernel(), col), pie) << c.type;
        EXPECT_LT(DataSpaceSize(kernel(), col), pie + 16) << c.type;
    }
}

TEST_F(PresRecordsTest, NamesHonourTheBufferAndTheField)
{
    const OBJHANDLE d = CreatePresDescr(kernel(), 1026, "Population");
    const OBJHANDLE col = CreatePresCol(kernel(), d);
    C_SetName(kernel(), col, "Households");
    struct Case {
        int32_t size;
        const char *descr;
        const char *column;
    };
    // The size counts the terminating zero: 5 leaves room for the four letters "Popu", and 1 for
    // the zero alone, which gives an empty string.
    for (const Case &c : {Case{5, "Popu", "Hous"}, Case{1, "", ""}, Case{200, "Population", "Households"}}) {
        // The strings are longer than the largest size given, 200, so the byte just past the
        // buffer can still be looked at in each round.
        std::string a(210, '#'), b(210, '#');
        P_GetName(kernel(), d, a.data(), c.size);
        C_GetName(kernel(), col, b.data(), c.size);
        EXPECT_STREQ(a.c_str(), c.descr) << c.size;
        EXPECT_STREQ(b.c_str(), c.column) << c.size;
        // Nothing past the buffer is written.
        EXPECT_EQ(a[size_t(c.size)], '#');
        // Index c.size is the first byte the call may not touch: index 5 for a buffer of 5.
        EXPECT_EQ(b[size_t(c.size)], '#');
    }
    // With size 0 there is no room even for a terminating zero, so the buffer keeps its old text.
    char untouched[4] = "abc";
    P_GetName(kernel(), d, untouched, 0);
    EXPECT_STREQ(untouched, "abc");

    // 300 letters do not fit the 128-byte name fields. They are cut to 127 and the terminating
    // zero, so a stored name can be read as a C string.
    const std::string longName(300, 'n');
    P_SetName(kernel(), d, longName.c_str());
    C_SetName(kernel(), col, longName.c_str());
    PresDescrRecord r;
    PresColumnRecord cr;
    ASSERT_TRUE(PresDescrRead(kernel(), d, &r));
    ASSERT_TRUE(PresColumnRead(kernel(), col, &cr));
    EXPECT_EQ(std::string(r.name), std::string(127, 'n'));
    EXPECT_EQ(std::string(cr.name), std::string(127, 'n'));
    P_SetName(kernel(), d, nullptr); // nothing
    ASSERT_TRUE(PresDescrRead(kernel(), d, &r));
    EXPECT_EQ(std::strlen(r.name), 127u);
}

TEST_F(PresRecordsTest, FilledColumnHasTheStoredLayout)
{
    const OBJHANDLE d = CreatePresDescr(kernel(), 1027, "p");
    const OBJHANDLE col = CreatePresCol(kernel(), d);
    // Longer than the topic field, so that the cut can be seen. The field runs from offset 140 to
    // 395; a copy that ran on would spoil the value at 396.
    const std::string topic(400, 't');
    // The third number packs a row range, the first row in the low word and the last in the high
    // word: 0x00280002 stands for rows 2 to 40.
    FillPresCol(kernel(), col, 7, "Sales", int32_t(0x00280002), LINK_DDE, topic.c_str(), 3);
    // The last field checked starts at 400 and has four bytes, hence 404.
    const std::vector<char> raw = fixedBytes(col, 404);
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, raw.data() + at, 4);
        return v;
    };
    uint16_t linkType;
    std::memcpy(&linkType, raw.data() + 132, 2);
    EXPECT_STREQ(raw.data(), "Sales");
    EXPECT_EQ(u32(128), 0x00280002u);
    EXPECT_EQ(linkType, LINK_DDE);
    // Building the string from the pointer stops at the first zero byte, so 255 letters also prove
    // that the terminating zero lies within the field.
    EXPECT_EQ(std::string(raw.data() + 140), std::string(255, 't'));
    EXPECT_EQ(u32(396), 3u);
    EXPECT_EQ(u32(400), 7u);
    EXPECT_EQ(P_GetLinkType(kernel(), col), LINK_DDE);
}

// The centroid by the shoelace formula, an independent reckoning.
MAP_COORDPT shoelace(const std::vector<MAP_COORDPT> &p)
{
    // The sum in a is twice the signed area, which turns the divisor of six areas into 3 * a. For
    // points given in the other direction all three sums change sign and the quotients stay the
    // same. A polygon without area would divide by zero and must not be passed.
    double a = 0, cx = 0, cy = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        // The modulo joins the last point to the first, which closes the ring.
        const MAP_COORDPT &u = p[i], &v = p[(i + 1) % p.size()];
        // The factors become doubles before they are multiplied, so large map coordinates cannot
        // overflow 32 bits.
        const double cross = double(u.x) * v.y - double(v.x) * u.y;
        a += cross;
        cx += (double(u.x) + v.x) * cross;
        cy += (double(u.y) + v.y) * cross;
    }
    // The casts cut towards zero, so the result may differ by one from a rounded centroid.
    return {int32_t(cx / (3 * a)), int32_t(cy / (3 * a))};
}

TEST_F(PresRecordsTest, AnchorPoints)
{
    // Two rectangles of 12 and 10 million square units. The centroid is near (2090.9, 2590.9),
    // just outside the notch's corner at (2000, 2000): the anchor of a polygon is its centroid
    // even where that lies outside the shape.
    const std::vector<MAP_COORDPT> lShape = {{0, 0},       {6000, 0},    {6000, 2000},
                                             {2000, 2000}, {2000, 7000}, {0, 7000}};
    // All the points have y = 100, so the shoelace sum is zero and the formula has no answer. The
    // expected (300, 100) is both the mean of the points and the middle of their extent.
    const std::vector<MAP_COORDPT> flat = {{100, 100}, {500, 100}, {300, 100}}; // no area
    struct Case {
        const char *what;
        OBJHANDLE object;
        MAP_COORDPT want;
    };
    const MAP_COORDPT lWant = shoelace(lShape);
    // The middle is (20.5, 30.5) and the anchor is cut to (20, 30).
    const OBJHANDLE two = polyline({{10, 20}, {31, 41}});
    // Of the four segments the third carries the anchor: halfway from (200, 50) to (301, 81) is
    // (250.5, 65.5), cut to (250, 65). The choice goes by the number of segments; the point at
    // half the length would lie on the last, much longer one.
    const OBJHANDLE five = polyline({{0, 0}, {100, 0}, {200, 50}, {301, 81}, {400, 400}});
    const OBJHANDLE smallPolygon = polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    // Length 12000 against an area of 10000.
    const OBJHANDLE longLine = polyline({{1000, 1000}, {9000, 1000}, {9000, 5000}});
    OBJHANDLE group = 0;
    // A group compares a polygon's area and a line's length as plain numbers. Here the line wins,
    // and the group takes its anchor, (9000, 3000), the middle of the second segment.
    const OBJHANDLE members[2] = {smallPolygon, longLine};
    ASSERT_EQ(map_group_Create(window, &group, members, 2, 0), 1);
    // Of equal members the first wins; a nested group stands for its own
    // largest member.
    OBJHANDLE twins = 0;
    // Both squares have an area of 40000. The first has its centre at (100, 100); had the second
    // won, the anchor would be (1100, 100).
    const OBJHANDLE equal[2] = {polygon({{0, 0}, {200, 0}, {200, 200}, {0, 200}}),
                                polygon({{1000, 0}, {1200, 0}, {1200, 200}, {1000, 200}})};
    ASSERT_EQ(map_group_Create(window, &twins, equal, 2, 0), 1);
    OBJHANDLE inner = 0, outer = 0;
    // The inner line is 30000 long against an area of 100 for the outer square, so the nested
    // group wins and passes on the middle of its line, (15000, 5000).
    const OBJHANDLE innerMembers[1] = {polyline({{0, 5000}, {30000, 5000}})};
    ASSERT_EQ(map_group_Create(window, &inner, innerMembers, 1, 0), 1);
    const OBJHANDLE outerMembers[2] = {polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), inner};
    ASSERT_EQ(map_group_Create(window, &outer, outerMembers, 2, 0), 1);
    const Case cases[] = {
        {"two-point polyline", two, {20, 30}},
        {"five-point polyline", five, {250, 65}},
        {"L-shaped polygon", polygon(lShape), lWant},
        {"group of a polygon and a longer polyline", group, {9000, 3000}},
        {"group of two equal polygons", twins, {100, 100}},
        {"group holding a group with a long polyline", outer, {15000, 5000}},
        {"polygon without area", polygon(flat), {300, 100}},
    };
    for (const Case &c : cases) {
        // The start value is none of the expected anchors, so a call that returns 1 without
        // setting the point fails.
        MAP_COORDPT p{-1, -1};
        EXPECT_EQ(ObjectAnchorPoint(kernel(), c.object, &p), 1) << c.what;
        // Only the L-shape is allowed a difference of one, because its expected value comes from
        // the cutting casts above. The label is compared as a std::string, so the text counts and
        // not the pointer.
        EXPECT_NEAR(p.x, c.want.x, c.what == std::string("L-shaped polygon") ? 1 : 0) << c.what;
        EXPECT_NEAR(p.y, c.want.y, c.what == std::string("L-shaped polygon") ? 1 : 0) << c.what;
    }
    EXPECT_EQ(ObjectAnchorPoint(kernel(), two, nullptr), 0);
}

// A listed presentation with two columns, an object drawn for a polygon,
// and a legend.
struct Made {
    OBJHANDLE descr, col1, col2, present, legend, mapObject;
};

// Builds the records straight in the store, without drawing anything. The order in which the
// columns are made is the order C_GetNth gives them back: col1 has index 0 and col2 index 1.
Made makePresentation(HWND window, OBJectKernel *k, OBJHANDLE list, OBJHANDLE mapObject)
{
    Made m{};
    m.mapObject = mapObject;
    m.descr = CreatePresDescr(k, 1029, "Symbols");
    InsertRefInPos(k, list, REF_PRES_DESCR, m.descr, -1, -1);
    m.col1 = CreatePresCol(k, m.descr);
    m.col2 = CreatePresCol(k, m.descr);
    FillPresCol(k, m.col1, 1, "A", 0, LINK_CLIPBOARD, "", 0);
    // Value column 2 with rows 2 to 5, linked to a spreadsheet topic for which no conversation has
    // been opened.
    FillPresCol(k, m.col2, 2, "B", 0x00050002, LINK_DDE, "[Book1]Sheet1", 0);
    m.present = CreateOBJect(k, CLASS_PRESENT);
    // The resize comes before the lock: the object needs data space before the anchor can be
    // copied to its start, and the pointer must be taken from the resized object.
    ReSizeOBJect(k, m.present, 16);
    const MAP_COORDPT anchor{700, 800};
    std::memcpy(DataSpaceBegin(OBJectLock(k, m.present)), &anchor, sizeof anchor);
    // The drawn object hangs on two references, one from the descriptor and one from the map
    // object. GetPresFromPresent finds the way back to the descriptor, GetPresentOfObject the way
    // from the map object; a deletion has to undo both links.
    InsertRefInPos(k, m.descr, REF_PRES_RESULT, m.present, -1, -1);
    InsertRefInPos(k, mapObject, REF_PRES_OBJECT, m.present, -1, -1);
    m.legend = CreateOBJect(k, CLASS_LEGEND);
    InsertRefInPos(k, m.descr, REF_PRES_LEGEND, m.legend, -1, -1);
    (void)window;
    return m;
}

TEST_F(PresRecordsTest, LookupsOfPresentationObjects)
{
    const OBJHANDLE square = polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const Made m = makePresentation(window, kernel(), presList(), square);
    EXPECT_EQ(P_Count(kernel(), presList()), 1);
    EXPECT_EQ(P_GetNth(kernel(), presList(), 0), m.descr);
    EXPECT_EQ(P_GetNth(kernel(), presList(), 1), 0u);
    EXPECT_EQ(GetPresFromPresent(kernel(), m.present), m.descr);
    EXPECT_EQ(GetPresentOfObject(kernel(), square, m.descr), m.present);
    // The descriptor is part of the question: the square has a presentation object, but none for
    // this other handle.
    EXPECT_EQ(GetPresentOfObject(kernel(), square, m.descr + 1000), 0u);
    // The anchor must match exactly; one unit off in y finds nothing.
    EXPECT_EQ(GetPresentAtAnchor(window, 700, 800, m.descr), m.present);
    EXPECT_EQ(GetPresentAtAnchor(window, 700, 801, m.descr), 0u);
    EXPECT_EQ(GetPresFromPresent(kernel(), 0), 0u);

    // The containment test answers for presentation objects and legends.
    const MAP_COORDRECT r{10, 20, 30, 40};
    SendOBJectMessage(kernel(), m.present, m.present, 0, GRM_SETBOUNDRECT, 0, LPARAM(&r));
    struct Hit {
        OBJHANDLE object;
        int32_t x, y;
        int want;
    };
    // The edges belong to the rectangle: (10, 20) and (30, 40) are inside, x = 31 is not. The
    // square is neither a legend nor a presentation object, so a point in its middle still gives
    // 0, as does the null handle.
    for (const Hit &h : {Hit{m.present, 10, 20, 1}, Hit{m.present, 30, 40, 1}, Hit{m.present, 31, 40, 0},
                         Hit{square, 50, 50, 0}, Hit{0, 0, 0, 0}})
        EXPECT_EQ(LegendContainsPoint(kernel(), h.object, h.x, h.y), h.want) << h.object << " " << h.x;
}

TEST_F(PresRecordsTest, DeletionIsUndoneWhole)
{
    const OBJHANDLE square = polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const Made m = makePresentation(window, kernel(), presList(), square);
    // Undo is switched on after the presentation has been built, so the step taken back below is
    // the deletion and not the building.
    rec.undoEnabled = 1;
    ASSERT_NE(DeletePresentation(kernel(), m.descr), 0);
    // Closes the deletion as one step, so a single undo must bring back all five objects together.
    Undo_SetNewStep(window, kernel(), 101);
    for (OBJHANDLE h : {m.descr, m.col1, m.col2, m.present, m.legend})
        EXPECT_FALSE(IsOBJectInDocument(kernel(), h)) << h;
    EXPECT_EQ(P_Count(kernel(), presList()), 0);
    // The square itself stays in the map, but its reference to the drawn object must be gone.
    EXPECT_EQ(GetPresentOfObject(kernel(), square, m.descr), 0u);

    // The old handles are used again after the undo: the objects come back under their own
    // handles, with the order of the columns and the references from both the descriptor and the
    // square.
    ASSERT_EQ(Undo_Undo(rec.kernel), 1);
    for (OBJHANDLE h : {m.descr, m.col1, m.col2, m.present, m.legend})
        EXPECT_TRUE(IsOBJectInDocument(kernel(), h)) << h;
    EXPECT_EQ(P_Count(kernel(), presList()), 1);
    EXPECT_EQ(C_Count(kernel(), m.descr), 2);
    EXPECT_EQ(C_GetNth(kernel(), m.descr, 0), m.col1);
    EXPECT_EQ(C_GetNth(kernel(), m.descr, 1), m.col2);
    EXPECT_EQ(GetPresFromPresent(kernel(), m.present), m.descr);
    EXPECT_EQ(GetPresentOfObject(kernel(), square, m.descr), m.present);
    EXPECT_EQ(GetNumberOfReferencesFrom(kernel(), m.descr, REF_PRES_LEGEND), 1u);
}

// The record interface takes no writes into a presentation the user
// discarded (kept hidden for undo), nor deletes it again: undoing the
// discard brings back its name, columns, type block and column word as
// they were.
TEST_F(PresRecordsTest, DiscardedRecordsTakeNoWrites)
{
    const OBJHANDLE square = polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const Made m = makePresentation(window, kernel(), presList(), square);
    rec.undoEnabled = 1;
    // Gathers all that the refused calls could change into one byte vector: the descriptor's
    // record, the first column's record, the type block and the number of columns. One comparison
    // after the undo then covers them all.
    auto state = [&] {
        PresDescrRecord d{};
        PresColumnRecord c{};
        EXPECT_TRUE(PresDescrRead(kernel(), m.descr, &d));
        EXPECT_TRUE(PresColumnRead(kernel(), m.col1, &c));
        std::vector<char> bytes(reinterpret_cast<const char *>(&d), reinterpret_cast<const char *>(&d + 1));
        bytes.insert(bytes.end(), reinterpret_cast<const char *>(&c), reinterpret_cast<const char *>(&c + 1));
        char *p = OBJectLock(kernel(), m.descr);
        bytes.insert(bytes.end(), DataSpaceBegin(p), DataSpaceBegin(p) + DataSpaceSize(kernel(), m.descr));
        bytes.push_back(char(C_Count(kernel(), m.descr)));
        return bytes;
    };
    const std::vector<char> before = state();
    ASSERT_NE(DeletePresentation(kernel(), m.descr), 0);
    Undo_SetNewStep(window, kernel(), 101);
    // Taken after the deletion has been closed as a step. A refused call must not leave an undo
    // step of its own, or the next undo would take back that one instead of the deletion.
    const int steps = Undo_KernelUndoStepsCount(kernel());

    P_SetName(kernel(), m.descr, "renamed");
    C_SetName(kernel(), m.col1, "renamed");
    FillPresCol(kernel(), m.col1, 7, "filled", 9, LINK_CLIPBOARD, "topic", 3);
    // A refused creation answers with the null handle, so the caller can tell that no column was
    // made.
    EXPECT_EQ(CreatePresCol(kernel(), m.descr), 0u);
    ReDefPresentation(window, m.descr, PRES_DOTS);
    EXPECT_EQ(DeletePresentation(kernel(), m.descr), 0);
    // A column of a discarded presentation is refused as well, though the deletion was called for
    // its descriptor and not for the column.
    EXPECT_EQ(DeletePresentation(kernel(), m.col2), 0);
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps);

    ASSERT_EQ(Undo_Undo(rec.kernel), 1);
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(IsOBJectInDocument(kernel(), m.col2));
    EXPECT_EQ(C_GetNth(kernel(), m.descr, 1), m.col2);
}

TEST_F(PresRecordsTest, SavedDocumentKeepsRecordsAndItsStaleIdsReadNothing)
{
    const OBJHANDLE square = polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const Made m = makePresentation(window, kernel(), presList(), square);
    // A conversation and a value array of this process, stored in the
    // document as any id is.
    PresColumnRecord r;
    ASSERT_TRUE(PresColumnRead(kernel(), m.col2, &r));
    r.conversation = 4242;
    PresColumnWrite(kernel(), m.col2, r);
    const OBJHANDLE col3 = CreatePresCol(kernel(), m.descr);
    FillPresCol(kernel(), col3, 0, "V", int32_t(0x7FFF0001), LINK_VARIANT, "", 0x7FFF0002);
    // Reads through rec.kernel at the time of the call, so the same lambda serves the old document
    // and the one read back. It has no check for a failed lock; the handles given to it must be
    // valid.
    auto bytes = [&](OBJHANDLE h, size_t n) {
        const char *p = OBJectLock(rec.kernel, h);
        return std::vector<char>(p, p + n);
    };
    const std::vector<std::vector<char>> before = {
        bytes(m.descr, 132), bytes(m.col1, 404), bytes(m.col2, 404), bytes(col3, 404), bytes(m.present, 36)};

    const std::string file = (folders.path() + "/presented.mpd").toStdString();
    ASSERT_EQ(MapSave(window, file.c_str()), 1);
    // The old kernel goes before the file is read, so nothing below can be answered from the
    // document still in memory.
    KernelDelete(rec.kernel);
    rec.kernel = nullptr;
    OBJHANDLE root = 0;
    OBJectKernel *k = nullptr;
    ASSERT_EQ(ReadMapToKern(window, file.c_str(), &root, &k, 0), 1);
    ASSERT_EQ(SetRootOBJect(window, root), root);

    // Handles of the deleted kernel mean nothing now. The list, the descriptor, the columns and
    // the drawn object are all looked up anew by their place.
    const OBJHANDLE list = presList();
    ASSERT_EQ(P_Count(rec.kernel, list), 1);
    const OBJHANDLE d = P_GetNth(rec.kernel, list, 0);
    ASSERT_EQ(C_Count(rec.kernel, d), 3);
    int32_t pos = -1;
    const OBJHANDLE present = FirstReference(rec.kernel, d, REF_PRES_RESULT, &pos);
    const std::vector<std::vector<char>> after = {bytes(d, 132), bytes(C_GetNth(rec.kernel, d, 0), 404),
                                                  bytes(C_GetNth(rec.kernel, d, 1), 404),
                                                  bytes(C_GetNth(rec.kernel, d, 2), 404), bytes(present, 36)};
    // Byte equality covers the stored conversation and value array ids too: they come back as they
    // were written, and it is left to the reader of a column to find out that they are stale.
    EXPECT_EQ(after, before);

    // The stale ids find nothing: the spreadsheet column falls back to the
    // clipboard, the value arrays give no data.
    ClipboardContent clipboard;
    ASSERT_TRUE(clipboard.PutText("k\tv\tw\r\n1\t2\t3\r\n"));
    char *keys = nullptr, *values = nullptr;
    // Value column 2 of the clipboard gives "w" and "3", column 0 the keys. Both lines count,
    // although the column itself is set to rows 2 to 5 of the sheet.
    EXPECT_EQ(ReadColKeysValues(window, C_GetNth(rec.kernel, d, 1), &keys, &values), 2);
    EXPECT_EQ(PresRowsSplit(values, 2), (std::vector<std::string_view>{"w", "3"}));
    EXPECT_EQ(PresRowsSplit(keys, 2), (std::vector<std::string_view>{"k", "1"}));
    // The split rows are views into these buffers, so they are compared before the buffers are
    // freed.
    PresRowsFree(keys);
    PresRowsFree(values);
    keys = values = nullptr;
    // A column of a value array has no clipboard to fall back on: it gives no rows and no buffers,
    // even with a fitting table on the clipboard.
    EXPECT_EQ(ReadColKeysValues(window, C_GetNth(rec.kernel, d, 2), &keys, &values), 0);
    EXPECT_EQ(keys, nullptr);
    EXPECT_EQ(values, nullptr);
}

} // namespace

namespace {

// The legend hit test answers for presentation objects too, by their
// rectangle, edges included. The window's point query counts legends but not
// the drawn results of a presentation (a pie, a symbol), whose rectangle may
// lie over the very objects they were drawn for.
TEST_F(PresRecordsTest, LegendHitTestAnswersForPresentationObjectsThePointQueryOnlyForLegends)
{
    const OBJHANDLE layers = GetRootOBJect(window, CLASS_LAYERS);
    const OBJHANDLE layer = GetActiveLayer(kernel(), layers);
    ASSERT_NE(layer, 0u);
    // Puts an object of the given class into the active layer and sends the same rectangle twice,
    // once for the object itself and once along its layer reference. Both objects get the same
    // place, so only their class can make the point query treat them differently.
    const auto placed = [&](uint16_t classId) {
        const OBJHANDLE h = CreateOBJect(kernel(), classId);
        InsertRefInPos(kernel(), layer, REF_LAYER_MEMBER, h, -1, -1);
        const MAP_COORDRECT r{1000, 1000, 2000, 1500};
        SendOBJectMessage(kernel(), h, h, 0, GRM_SETBOUNDRECT, 0, LPARAM(&r));
        SendOBJectMessage(kernel(), h, layer, REF_LAYER_MEMBER, GRM_CHILDBOUNDRECT, 0, LPARAM(&r));
        return h;
    };
    const OBJHANDLE present = placed(CLASS_PRESENT);
    const OBJHANDLE legend = placed(CLASS_LEGEND);
    struct Case {
        MAP_COORDPT point;
        bool inside;
    };
    // The corner (2000, 1500) lies on two edges and counts as inside; x = 2001 is the first column
    // outside.
    for (const Case &c : {Case{{1500, 1200}, true}, Case{{2000, 1500}, true}, Case{{2001, 1200}, false}}) {
        EXPECT_EQ(LegendContainsPoint(kernel(), present, c.point.x, c.point.y), c.inside ? 1 : 0)
            << c.point.x;
        EXPECT_EQ(LegendContainsPoint(kernel(), legend, c.point.x, c.point.y), c.inside ? 1 : 0) << c.point.x;
        // Four zeroed places are more than the two objects need, so a presentation object wrongly
        // reported would show up both in the array and in the count.
        OBJHANDLE found[4] = {};
        int32_t count = 0;
        map_get_ContainPoint(window, &c.point, &count, found, 4);
        EXPECT_EQ(std::count(found, found + 4, legend), c.inside ? 1 : 0) << c.point.x;
        EXPECT_EQ(std::count(found, found + 4, present), 0) << c.point.x;
        EXPECT_EQ(count, c.inside ? 1 : 0) << c.point.x;
    }
}

TEST_F(PresRecordsTest, SelectionMarksAreDrawnAtTheCornersAndTakenAwayAgain)
{
    MapLibraryStartup(); // the marker bitmaps the marks are drawn from
    const OBJHANDLE present = CreateOBJect(kernel(), CLASS_PRESENT);
    RECT window4;
    GetClientRect(window, &window4);
    // A view of 40000 x 30000 map units on the 400 x 300 window.
    RECT client{0, 0, 400, 300};
    // 40000 units on 400 pixels make 100 units a pixel, so the bounds below come out at about 200
    // by 150 pixels.
    ASSERT_EQ(PM_OnWndSize(rec.displayView, window, 0, &client), 1);
    MAP_COORDRECT world{0, 0, 40000, 30000};
    ASSERT_NE(PM_SetWorldRect(rec.displayView, window, &world, 0), 0);
    const MAP_COORDRECT bounds{10000, 7000, 30000, 22000};
    SendOBJectMessage(kernel(), present, present, 0, GRM_SETBOUNDRECT, 0, LPARAM(&bounds));
    RECT shown;
    ASSERT_TRUE(PM_MapToWindowRect(rec.displayView, &bounds, &shown));
    // The sides must be well over twice the 7 pixels of a corner box, or the boxes would overlap
    // and a pixel could count for two corners.
    ASSERT_GT(std::abs(shown.right - shown.left), 50);
    ASSERT_GT(std::abs(shown.bottom - shown.top), 50);
    Canvas canvas(window4.right, window4.bottom);
    PresSelectionMarks(window, canvas.dc, present);
    const int marked = canvas.Count();
    EXPECT_GT(marked, 0);
    // Every changed pixel lies in one of the four 7 x 7 corner boxes.
    const int left = std::min(shown.left, shown.right), right = std::max(shown.left, shown.right);
    const int top = std::min(shown.top, shown.bottom), bottom = std::max(shown.top, shown.bottom);
    // The boxes lie inside the rectangle: from the left edge they cover left to left + 6, from the
    // right edge right - 7 to right - 1.
    const QRect boxes[4] = {QRect(left, top, 7, 7), QRect(right - 7, top, 7, 7),
                            QRect(right - 7, bottom - 7, 7, 7), QRect(left, bottom - 7, 7, 7)};
    int outside = 0, perBox[4] = {};
    for (int y = 0; y < canvas.image.height(); ++y)
        for (int x = 0; x < canvas.image.width(); ++x) {
            // The mask drops the alpha byte; a pixel that is still white has not been drawn on.
            if ((canvas.image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF)
                continue;
            bool in = false;
            for (int b = 0; b < 4; ++b)
                if (boxes[b].contains(x, y)) {
                    ++perBox[b];
                    in = true;
                }
            outside += in ? 0 : 1;
        }
    EXPECT_EQ(outside, 0);
    // With no pixel outside, a quarter in each box means that all four corners carry the same
    // mark.
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(perBox[b], marked / 4) << b;
    // Drawn again, the marks are gone.
    PresSelectionMarks(window, canvas.dc, present);
    // The canvas must be blank again here also for the last check, which counts pixels on the same
    // canvas.
    EXPECT_EQ(canvas.Count(), 0);

    // A rectangle at the plane's corner in a view zoomed in far maps to the
    // ends of the window's 32-bit range: the marks inside its edges are
    // placed without passing the range and, far outside, left out.
    MAP_COORDRECT near{0, 0, 40, 30};
    // 40 units on 400 pixels make ten pixels a unit. INT32_MIN times ten is far below the 32-bit
    // range, so the mapped edges are held at its end.
    ASSERT_NE(PM_SetWorldRect(rec.displayView, window, &near, 0), 0);
    const MAP_COORDRECT corner{INT32_MIN, INT32_MAX - 10, INT32_MIN + 10, INT32_MAX};
    SendOBJectMessage(kernel(), present, present, 0, GRM_SETBOUNDRECT, 0, LPARAM(&corner));
    ASSERT_TRUE(PM_MapToWindowRect(rec.displayView, &corner, &shown));
    // Even the larger of each pair of edges is INT32_MIN, so the whole rectangle has shrunk to
    // that corner, and taking 7 from its right edge in 32 bits would overflow.
    ASSERT_EQ(std::max(shown.left, shown.right), INT32_MIN);
    ASSERT_EQ(std::max(shown.top, shown.bottom), INT32_MIN);
    PresSelectionMarks(window, canvas.dc, present);
    EXPECT_EQ(canvas.Count(), 0);
}

} // namespace
