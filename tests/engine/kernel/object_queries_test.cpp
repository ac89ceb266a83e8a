/*
 * Checks the smaller queries around the kernel: type masks, enclosing groups and trimming of
 * references on the fixture document, and handle arrays, global memory helpers, coded points and
 * cover records on their own. Lists travel in moveable global blocks that the caller owns and the
 * query may resize, so tests read them back through the updated handle and count. Several tests
 * start outputs at odd values to prove that a failing call resets them, and compare block totals
 * to catch leaks.
 */
#include "engine/kernel/object_queries.h"

#include "docmodel_fixture.h"
#include "engine/kernel/coded_points.h"
#include "engine/kernel/cover_record.h"
#include "engine/kernel/global_memory_helpers.h"
#include "engine/kernel/map_obj_arr.h"
#include "platform/global_memory.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using docmodeltest::DocModelTest;

// Adds helpers that turn a vector into the global block the queries expect and back again.
class QueriesTest : public DocModelTest {
protected:
    // The handle list as a moveable block, the way callers hand it over.
    HGLOBAL listOf(const std::vector<OBJHANDLE> &handles)
    {
        // GHND gives a moveable block, which has to be locked before its memory can be written.
        // The caller frees it, or whatever handle the query put in its place.
        const HGLOBAL mem = GlobalAlloc(GHND, handles.size() * sizeof(OBJHANDLE));
        std::memcpy(GlobalLock(mem), handles.data(), handles.size() * sizeof(OBJHANDLE));
        GlobalUnlock(mem);
        return mem;
    }

    std::vector<OBJHANDLE> contents(HGLOBAL mem, int32_t n)
    {
        // Copies the handles out and unlocks again at once, so the block can be resized or freed
        // afterwards.
        const auto *p = static_cast<const OBJHANDLE *>(GlobalLock(mem));
        std::vector<OBJHANDLE> out(p, p + n);
        GlobalUnlock(mem);
        return out;
    }
};

TEST_F(QueriesTest, CheckTypeMatchesEachClassToItsBit)
{
    // The eleven bits run from 0x0001 to 0x0400 without a gap and together make 0x07FF, the mask
    // used below to test all the other types at once.
    struct Case {
        uint16_t classId;
        ObjTypeMask bit;
    } cases[] = {
        {CLASS_POLYLINE, 0x0001}, {CLASS_POLYGON, 0x0002}, {CLASS_TEXT, 0x0004},  {CLASS_LEGEND, 0x0008},
        {CLASS_BITMAP, 0x0010},   {CLASS_PAGE, 0x0020},    {CLASS_NAIL, 0x0040},  {CLASS_PRESDESCR, 0x0080},
        {CLASS_PRESENT, 0x0100},  {CLASS_LAYER, 0x0200},   {CLASS_GROUP, 0x0400},
    };
    for (const Case &c : cases) {
        const OBJHANDLE h = CreateOBJect(kernel, c.classId);
        ASSERT_NE(h, 0u) << std::hex << c.classId;
        EXPECT_EQ(CheckType(kernel, h, c.bit), 1) << std::hex << c.classId;
        EXPECT_EQ(CheckType(kernel, h, OTM_ANY), 1) << std::hex << c.classId;
        // Every type bit except the object's own: for text, 0x07FF without 0x0004 is 0x07FB. A
        // match here would mean that two classes share a bit.
        EXPECT_EQ(CheckType(kernel, h, 0x07FF & ~c.bit), 0) << std::hex << c.classId;
        EXPECT_EQ(CheckType(kernel, h, c.bit | OTM_SELECTION), 1) << "selection bits are not looked at";
    }
    // These classes have no type bit, so even a mask with all bits set must not match them.
    for (uint16_t other : {CLASS_DISTRICT, CLASS_ID, CLASS_EXTRA, CLASS_ASPECT}) {
        const OBJHANDLE h = CreateOBJect(kernel, other);
        EXPECT_EQ(CheckType(kernel, h, 0xFFFFFFFF), 0) << std::hex << other;
    }
    const OBJHANDLE any = makeObject(layer0);
    EXPECT_EQ(CheckType(nullptr, any, OTM_ANY), 0);
    EXPECT_EQ(CheckType(kernel, 0, OTM_ANY), 0);
    EXPECT_EQ(CheckType(kernel, 0xFFFFFFFF, OTM_ANY), 0);
}

TEST_F(QueriesTest, EnclosingGroupsOfAListOfObjects)
{
    const OBJHANDLE a = makeObject(layer0), b = makeObject(layer0), c = makeObject(layer0);
    const OBJHANDLE d = makeObject(layer0);
    const OBJHANDLE g = makeGroup(aspect, {a, b, c});
    const OBJHANDLE outer = makeGroup(aspect, {d});
    const OBJHANDLE top = makeGroup(aspect, {});
    // This moves outer below top and gives d two groups to climb through.
    ASSERT_EQ(PutInGroup(kernel, outer, top), 1);

    // complete = 1 takes a group only if all its members are listed, and drop = 1 removes members
    // whose group was taken. For {a, b} the group g still lacks c and stays out. For {d} the list
    // becomes outer and then top, because each holds just one member. aspect does not appear in
    // any result.
    struct Case {
        const char *what;
        std::vector<OBJHANDLE> list;
        int complete, drop;
        std::vector<OBJHANDLE> expected;
    } cases[] = {
        {"a whole group replaced by the group", {a, b, c}, 1, 1, {g}},
        {"members kept beside their group", {a, b, c}, 1, 0, {a, b, c, g}},
        {"an incomplete group left out", {a, b}, 1, 1, {a, b}},
        {"an incomplete group taken without the completeness test", {a}, 0, 0, {a, g}},
        {"nested groups climbed", {d}, 1, 1, {top}},
        {"a duplicate listed once", {a, a}, 0, 0, {a, g}},
        {"handles that name no object dropped", {0, a, 0xFFFFFFFF}, 1, 0, {a}},
    };
    for (const Case &cs : cases) {
        SCOPED_TRACE(cs.what);
        // Handle and count are passed by address, because the list may grow and its block may then
        // be replaced.
        HGLOBAL mem = listOf(cs.list);
        int32_t n = int32_t(cs.list.size());
        EXPECT_EQ(AddEnclosingGroups(kernel, &mem, &n, cs.complete, cs.drop), int32_t(cs.expected.size()));
        EXPECT_EQ(n, int32_t(cs.expected.size()));
        EXPECT_EQ(contents(mem, n), cs.expected);
        // The block may be larger than the list but must hold all n handles of 4 bytes each.
        EXPECT_GE(GlobalSize(mem), size_t(n) * 4);
        GlobalFree(mem);
    }
    // The user mark must be clear again on all objects involved, including groups that were looked
    // at but not taken.
    for (OBJHANDLE h : {a, b, c, d, g, outer, top})
        EXPECT_EQ(GetOBJectFlag(kernel, h, OBJF_USERMARK), 0);

    // A null kernel, an empty block handle and a null pointer to it all give 0, although the count
    // claims one entry.
    int32_t n = 1;
    HGLOBAL none = 0;
    EXPECT_EQ(AddEnclosingGroups(nullptr, &none, &n, 1, 1), 0);
    EXPECT_EQ(AddEnclosingGroups(kernel, &none, &n, 1, 1), 0);
    EXPECT_EQ(AddEnclosingGroups(kernel, nullptr, &n, 1, 1), 0);
}

TEST_F(QueriesTest, EnclosingGroupsEndOnACycle)
{
    const OBJHANDLE a = makeObject(layer0);
    const OBJHANDLE g1 = makeGroup(aspect, {a});
    const OBJHANDLE g2 = makeGroup(g1, {});
    ASSERT_NE(InsertRefInPos(kernel, g2, REF_GROUP_MEMBER, g1, -1, -1), OBJ_INVALID);
    HGLOBAL mem = listOf({a});
    int32_t n = 1;
    // With the completeness test off, the climb goes from a to g1, on to g2 and back to g1, which
    // is already listed. That ends it with three entries.
    EXPECT_EQ(AddEnclosingGroups(kernel, &mem, &n, 0, 0), 3);
    EXPECT_EQ(contents(mem, n), (std::vector<OBJHANDLE>{a, g1, g2}));
    GlobalFree(mem);
}

TEST_F(QueriesTest, RemoveNonRootRefsLeavesTheUndoListOnlyItsRootLink)
{
    const OBJHANDLE extra = CreateOBJect(kernel, CLASS_EXTRA);
    const OBJHANDLE object = makeObject(layer0);
    // One reference of each kind is added: the first leaves a link back in extra, the second
    // raises the incoming count of object. Both effects have to be undone.
    ASSERT_NE(InsertRefInPos(kernel, undo, REF_EXTRA, extra, -1, -1), OBJ_INVALID);
    ASSERT_NE(InsertRefInPos(kernel, undo, REF_GROUP_MEMBER, object, -1, -1), OBJ_INVALID);
    const uint32_t objectIncoming = GetNumberOfReferencesTo(kernel, object);

    EXPECT_EQ(RemoveNonRootRefs(kernel, undo), 1);
    // Id 0 lists all references, so the link to the root must be the only one left. Removing that
    // as well would cut the undo list off from the document.
    EXPECT_EQ(targets(undo, 0), std::vector<OBJHANDLE>{all});
    EXPECT_EQ(GetNthReferenceID(kernel, undo, 0), REF_ROOT_BACK);
    EXPECT_EQ(GetNumberOfReferencesFrom(kernel, extra, 0), 0u) << "partners go too";
    EXPECT_EQ(GetNumberOfReferencesTo(kernel, object), objectIncoming - 1);
    EXPECT_GE(FindReference(kernel, all, REF_ROOT, undo), 0) << "the root still holds the undo list";

    EXPECT_EQ(RemoveNonRootRefs(kernel, undo), 0) << "nothing left to remove";
    EXPECT_EQ(RemoveNonRootRefs(nullptr, undo), 0);
    EXPECT_EQ(RemoveNonRootRefs(kernel, 0), 0);
    EXPECT_EQ(RemoveNonRootRefs(kernel, 0xFFFFFFFF), 0);
}

// ---------------------------------------------------------------------------
// Handle arrays

TEST(MapObjArr, GrowsAppendsAndBoundsItsIndices)
{
    CMapObjArr a;
    EXPECT_TRUE(a.IsEmpty());
    // The factor puts bits into the top byte, so storage narrower than 32 bits would lose them.
    // For h = 300 the product wraps to 0x2C00012C, and the check on a[299] wraps in the same way.
    for (OBJHANDLE h = 1; h <= 300; ++h)
        EXPECT_EQ(a.Add(h * 0x01000001u), int32_t(h - 1));
    EXPECT_EQ(a.GetSize(), 300);
    EXPECT_EQ(a[299], 300u * 0x01000001u) << "handles keep all 32 bits";
    // Reading outside the array gives 0, while a write outside it is refused and does not grow the
    // array.
    EXPECT_EQ(a.GetAt(300), 0u);
    EXPECT_EQ(a.GetAt(-1), 0u);
    EXPECT_FALSE(a.SetAt(300, 5));
    EXPECT_TRUE(a.SetSize(2, 100));
    EXPECT_EQ(a.GetGrowBy(), 100);
    EXPECT_EQ(a.GetSize(), 2);
    EXPECT_FALSE(a.SetSize(-1));
    CMapObjArr b;
    b.Add(9);
    // Append returns the index of the first element it added, which is the old size of 2.
    EXPECT_EQ(a.Append(b), 2);
    EXPECT_EQ(a[2], 9u);
    // The later elements move up, so the second handle, 2 * 0x01000001, now comes first.
    EXPECT_TRUE(a.RemoveAt(0));
    EXPECT_EQ(a[0], 0x02000002u);
    // Two elements are left, and removing five from index 1 would run past the end, so nothing is
    // removed.
    EXPECT_FALSE(a.RemoveAt(1, 5));
    a.RemoveAll();
    EXPECT_EQ(a.GetData(), nullptr);
}

// ---------------------------------------------------------------------------
// Global memory helpers

TEST(GlobalMemoryHelpers, AllocateResizeAndFreeLockedBlocks)
{
    const size_t before = GlobalBlockCount();
    const HGLOBAL mem = GlobalAllocCompact(16);
    ASSERT_NE(mem, 0u);
    const auto *bytes = static_cast<const uint8_t *>(GlobalLock(mem));
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 16), std::vector<uint8_t>(16, 0));
    GlobalUnlock(mem);
    EXPECT_EQ(ReSizeGlobalHandle(mem, 64, GMEM_MOVEABLE), mem);
    EXPECT_EQ(GlobalSize(mem), 64u);
    GlobalLock(mem);
    EXPECT_EQ(ReSizeGlobalHandle(mem, 8, GMEM_MOVEABLE), 0u) << "a locked block stays as it is";
    EXPECT_EQ(GlobalSize(mem), 64u);
    // The second lock on the same block; the free function has to undo both before the block can
    // go, and the block total shows that it did.
    GlobalLock(mem);
    EXPECT_EQ(GlobalFreeUnlocked(mem), 0u);
    EXPECT_EQ(GlobalBlockCount(), before);
    EXPECT_EQ(GlobalFreeUnlocked(0), 0u);
    EXPECT_EQ(ReSizeGlobalHandle(0, 8, GMEM_MOVEABLE), 0u);
    const HGLOBAL plain = GetGlobalHandle(GMEM_MOVEABLE, 4);
    ASSERT_NE(plain, 0u);
    EXPECT_EQ(GlobalFreeUnlocked(plain), 0u);
}

// ---------------------------------------------------------------------------
// Coded points

TEST(CodedPoints, PackAndUnpackKinds)
{
    // Kinds 1 and 2 mark x or y by storing -0x7FFFFFFF in its place, and the marked value reads
    // back as 0. Kinds 0 and 9 store the point as it is and read back as 0. Kind 3 stores
    // INT32_MIN in x, which is not a code, so only y is recognised and the point reads back as
    // kind 2. Kind 4 has a code in both places and comes back as 4.
    struct Case {
        int32_t x, y, kind;
        _COORDPT packed;
        int32_t backX, backY, backKind;
    } cases[] = {
        {0, 5, 1, {-0x7FFFFFFF, 5}, 0, 5, 1},
        {7, 0, 2, {7, -0x7FFFFFFF}, 7, 0, 2},
        {1, 2, 0, {1, 2}, 1, 2, 0},
        {1, 2, 9, {1, 2}, 1, 2, 0},
        {0, 0, 3, {INT32_MIN, 0x7FFFFFFF}, INT32_MIN, 0, 2},
        {0, 0, 4, {int32_t(0x80000001u), 0x7FFFFFFF}, 0, 0, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " kind " << c.kind);
        _COORDPT p{};
        CoordPtPackKind(&p, c.x, c.y, c.kind);
        EXPECT_EQ(p.x, c.packed.x);
        EXPECT_EQ(p.y, c.packed.y);
        // Starts at values that appear in no case, so an output left unwritten is noticed.
        int32_t x = 99, y = 99, kind = 99;
        CoordPtUnpackKind(&p, &x, &y, &kind);
        EXPECT_EQ(x, c.backX);
        EXPECT_EQ(y, c.backY);
        EXPECT_EQ(kind, c.backKind);
    }
    const _COORDPT extreme{INT32_MIN, INT32_MIN};
    int32_t x = 0, y = 0, kind = 9;
    CoordPtUnpackKind(&extreme, &x, &y, &kind);
    EXPECT_EQ(kind, 0) << "0x80000000 is not a code";
    EXPECT_EQ(x, INT32_MIN);
    // A null point has to be tolerated; these two calls merely have to return.
    CoordPtPackKind(nullptr, 1, 1, 1);
    CoordPtUnpackKind(nullptr, &x, &y, &kind);
}

// ---------------------------------------------------------------------------
// Cover records

TEST(CoverRecords, NameLetterAndExistence)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "cover_record_test";
    std::filesystem::create_directories(dir);
    const std::string existing = (dir / "map.mpD").string();
    // Creates an empty file, since only its existence matters to the result.
    std::fclose(std::fopen(existing.c_str(), "w"));
    const size_t blocks = GlobalBlockCount();

    std::string name = (dir / "map.mpd").string();
    HGLOBAL out = 0;
    // The name is edited in the caller's buffer first, and the return value then tells whether a
    // file of the new name exists. The block size, 520 bytes, is checked below as part of the
    // record's fixed form.
    EXPECT_EQ(CoverCreateStruct(&out, name.data(), 'K'), 1);
    EXPECT_EQ(name, existing) << "the third character after the dot becomes D";
    ASSERT_NE(out, 0u);
    EXPECT_EQ(GlobalSize(out), 520u);
    const auto *rec = static_cast<const CoverRecord *>(GlobalLock(out));
    EXPECT_STREQ(rec->fileName, existing.c_str());
    EXPECT_EQ(rec->kind, 13u);
    EXPECT_EQ(rec->letter, 'K');
    GlobalUnlock(out);
    GlobalFree(out);

    // other.mpd becomes other.cov, which does not exist, so the result is 0; map.xyz becomes
    // map.mpD, which was created above, so it is 1. A name without a dot is not changed.
    struct Case {
        std::string name;
        const char *extension;
        std::string after;
        int exists;
    } cases[] = {
        {(dir / "other.mpd").string(), "cov", (dir / "other.cov").string(), 0},
        {(dir / "map.xyz").string(), "mpD", existing, 1},
        {(dir / "nodot").string(), "cov", (dir / "nodot").string(), 0},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> buffer(c.name.begin(), c.name.end());
        buffer.push_back('\0'); // exactly the name's room: a longer extension must not overrun it
        HGLOBAL mem = 0;
        EXPECT_EQ(CoverCreateStruct2(&mem, buffer.data(), 'C', c.extension), c.exists);
        EXPECT_EQ(std::string(buffer.data()), c.after);
        // A missing file still gets a record: the return value reports existence, and the handle
        // tells whether a record was made.
        ASSERT_NE(mem, 0u);
        GlobalFree(mem);
    }
    // An extension longer than the one it replaces does not fit the caller's
    // buffer; cut, it would name another file: refused, nothing changes.
    for (const char *longer : {"longer", "ab"}) {
        SCOPED_TRACE(longer);
        // The old extension has one character, so even the two of "ab" would push the terminator
        // out of the buffer.
        const std::string before = (dir / "short.a").string();
        std::vector<char> buffer(before.begin(), before.end());
        buffer.push_back('\0');
        HGLOBAL mem = 77;
        EXPECT_EQ(CoverCreateStruct2(&mem, buffer.data(), 'C', longer), 0);
        EXPECT_EQ(mem, 0u) << "no record for a name the caller did not ask for";
        EXPECT_EQ(std::string(buffer.data()), before);
    }
    // Returns 0 because no such file exists, but a record is still made, which is why it is freed
    // below.
    std::string two = "a.b";
    EXPECT_EQ(CoverCreateStruct(&out, two.data(), 'X'), 0);
    EXPECT_EQ(two, "a.b") << "no third character after the dot";
    GlobalFree(out);

    EXPECT_EQ(CoverCreateStruct(nullptr, name.data(), 'K'), 0);
    // A leftover handle would invite the caller to free a block it does not own, so a failed call
    // must reset it to 0.
    out = 77;
    EXPECT_EQ(CoverCreateStruct(&out, nullptr, 'K'), 0);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(GlobalBlockCount(), blocks);
    std::filesystem::remove_all(dir);
}

// Folders with dots in their names, and names too long for the record.
TEST(CoverRecords, OnlyTheFileNamesOwnDotCountsAndLongNamesAreRefused)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    // Both folder names contain a dot. A search over the whole path would find one of them when
    // the file name has none and would cut the path there.
    const std::string dir = base.path().toStdString() + "/first.last/maps.v2";
    std::filesystem::create_directories(dir);
    const size_t blocks = GlobalBlockCount();

    // Without an extension the third character after the dot becomes D. With one, everything after
    // the first dot of the file name is replaced, so map.tar.gz turns into map.cov and not
    // map.tar.cov.
    struct Case {
        std::string name;
        const char *extension;
        std::string after;
    } cases[] = {
        {dir + "/nodot", "cov", dir + "/nodot"},        {dir + "/nodot", nullptr, dir + "/nodot"},
        {dir + "/map.mpd", nullptr, dir + "/map.mpD"},  {dir + "/map.mpd", "cov", dir + "/map.cov"},
        {dir + "/map.tar.gz", "cov", dir + "/map.cov"},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name + (c.extension ? " with " + std::string(c.extension) : ""));
        // The path of the temporary folder depends on the machine; if it were too long, the
        // refusal tested further down would strike here instead.
        ASSERT_LT(c.name.size(), COVER_NAME_SIZE) << "the temporary folder is too long for this test";
        std::vector<char> buffer(c.name.begin(), c.name.end());
        buffer.push_back('\0');
        HGLOBAL mem = 0;
        EXPECT_EQ(CoverCreateStruct2(&mem, buffer.data(), 'C', c.extension), 0);
        EXPECT_EQ(std::string(buffer.data()), c.after);
        ASSERT_NE(mem, 0u);
        const auto *rec = static_cast<const CoverRecord *>(GlobalLock(mem));
        EXPECT_EQ(std::string(rec->fileName), c.after);
        GlobalUnlock(mem);
        GlobalFree(mem);
    }

    // A name that does not fit the record's field is refused whole.
    for (const size_t length : {COVER_NAME_SIZE - 1, COVER_NAME_SIZE, COVER_NAME_SIZE + 200}) {
        SCOPED_TRACE(length);
        std::string name = dir + "/";
        // Pads the name to the exact length, with 4 set aside for ".mpd". With a folder part of 40
        // characters and a length of 100, 56 letters are added.
        name += std::string(length - name.size() - 4, 'n') + ".mpd";
        ASSERT_EQ(name.size(), length);
        const std::string before = name;
        HGLOBAL mem = 77;
        CoverCreateStruct(&mem, name.data(), 'K');
        if (length < COVER_NAME_SIZE) {
            ASSERT_NE(mem, 0u);
            const auto *rec = static_cast<const CoverRecord *>(GlobalLock(mem));
            // The name ends with its three-letter extension, so the character that becomes D is
            // the last one.
            EXPECT_EQ(std::string(rec->fileName), before.substr(0, length - 1) + "D");
            GlobalUnlock(mem);
            GlobalFree(mem);
        } else {
            EXPECT_EQ(mem, 0u) << "no record with a cut name";
            EXPECT_EQ(name, before) << "the caller's name is left alone";
        }
    }
    EXPECT_EQ(GlobalBlockCount(), blocks);
}

} // namespace
