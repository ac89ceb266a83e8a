/*
 * Checks the links between kernel objects: how a link is inserted, found, filtered, retagged,
 * sorted and removed, and how trees built from links are walked and deleted. Tests make objects
 * through the fixture, change their links, then read the result back through slots, incoming
 * counts and, in places, recorded messages or errors. A paired link fills a slot on both objects,
 * so many checks look at both sides. Long holders are compared with a plain slot-by-slot read,
 * since the kernel shortens walks and look-ups for them. The tree tests share two globals with
 * their visit callbacks, which each traversal test sets before it walks.
 */
#include "kernel_fixture.h"

#include "engine/kernel/failure_report.h"
#include "engine/kernel/store_upkeep.h"
#include "engine/kernel/visible_error.h"

#include <algorithm>
#include <random>
#include <string>

namespace kerneltest {
namespace {

using References = KernelTest;

// InsertRefInPos given a paired id writes two slots: the layer gets the member id and the object
// gets the matching back id. Each side therefore holds one link and is also the target of one,
// which is why both incoming counts are 1.
TEST_F(References, PairedInsertLinksBothSides)
{
    const OBJHANDLE layer = make(), obj = make();
    // Clearing here drops whatever making the objects recorded, so messages 0 and 1 below belong
    // to the insertion.
    messages().clear();
    EXPECT_EQ(InsertRefInPos(kernel, layer, REF_LAYER_MEMBER, obj, -1, -1), 0u);
    EXPECT_EQ(GetNthReferenced(kernel, layer, 0), obj);
    EXPECT_EQ(GetNthReferenceID(kernel, layer, 0), REF_LAYER_MEMBER);
    EXPECT_EQ(GetNthReferenced(kernel, obj, 0), layer);
    EXPECT_EQ(GetNthReferenceID(kernel, obj, 0), REF_LAYER_BACK);
    EXPECT_EQ(GetNumberOfReferencesTo(kernel, layer), 1u);
    EXPECT_EQ(GetNumberOfReferencesTo(kernel, obj), 1u);
    // Messages of the first side: the target hears first, then the holder.
    ASSERT_GE(messages().size(), 2u);
    const Message &referenced = messages()[0];
    EXPECT_EQ(referenced.message, OBJM_REFERENCED);
    EXPECT_EQ(referenced.receiver, obj);
    EXPECT_EQ(referenced.sender, layer);
    EXPECT_EQ(referenced.subCode, REF_LAYER_MEMBER);
    EXPECT_EQ(referenced.lParam, 1);
    const Message &inserted = messages()[1];
    EXPECT_EQ(inserted.message, OBJM_REFINSERTED);
    EXPECT_EQ(inserted.receiver, layer);
    EXPECT_EQ(inserted.sender, obj);
    EXPECT_EQ(inserted.lParam, 0);
}

class PairedRemoval : public KernelTest, public ::testing::WithParamInterface<bool> {};

// The parameter picks the side whose slot 0 is removed. Either way both slots must go and both
// incoming counts must return to 0. Two removed links mean two OBJM_UNREFERENCED and two
// OBJM_REFREMOVED messages, one of each per side; a lower count would mean that one side went
// without notice.
TEST_P(PairedRemoval, RemovingEitherSideRemovesBoth)
{
    const OBJHANDLE layer = make(), obj = make();
    ASSERT_EQ(InsertRefInPos(kernel, layer, REF_LAYER_MEMBER, obj, -1, -1), 0u);
    const bool fromHolder = GetParam();
    messages().clear();
    EXPECT_EQ(RemoveNthReference(kernel, fromHolder ? layer : obj, 0), 0u);
    EXPECT_EQ(GetNumberOfReferencesFrom(kernel, layer, 0), 0u);
    EXPECT_EQ(GetNumberOfReferencesFrom(kernel, obj, 0), 0u);
    EXPECT_EQ(GetNumberOfReferencesTo(kernel, layer), 0u);
    EXPECT_EQ(GetNumberOfReferencesTo(kernel, obj), 0u);
    const auto &m = messages();
    EXPECT_EQ(std::count_if(m.begin(), m.end(), [](auto &x) { return x.message == OBJM_UNREFERENCED; }), 2);
    EXPECT_EQ(std::count_if(m.begin(), m.end(), [](auto &x) { return x.message == OBJM_REFREMOVED; }), 2);
}

INSTANTIATE_TEST_SUITE_P(Sides, PairedRemoval, ::testing::Bool());

// RemoveReference takes id and target and has to find the slot itself. After a leaves, the group
// holds b alone, which agrees with the returned 1, and a has lost its back link as well. A second
// removal finds no such link: it returns OBJ_INVALID and reports the error text instead of
// touching b.
TEST_F(References, RemoveReferenceFindsThePairBySlot)
{
    const OBJHANDLE group = make(), a = make(), b = make();
    InsertRefInPos(kernel, group, REF_GROUP_MEMBER, a, -1, -1);
    InsertRefInPos(kernel, group, REF_GROUP_MEMBER, b, -1, -1);
    EXPECT_EQ(RemoveReference(kernel, group, REF_GROUP_MEMBER, a), 1u);
    EXPECT_EQ(targets(group), std::vector<OBJHANDLE>{b});
    EXPECT_TRUE(targets(a).empty());
    EXPECT_EQ(RemoveReference(kernel, group, REF_GROUP_MEMBER, a), OBJ_INVALID);
    EXPECT_EQ(errors.back(), "Reference not found");
}

TEST_F(References, SlotArrayGrowsByAQuarterAndShrinksWhenMostlyFree)
{
    const OBJHANDLE holder = make();
    std::vector<OBJHANDLE> t;
    for (int i = 0; i < 4; ++i) {
        t.push_back(make());
        InsRef(kernel, holder, 0x0003, t.back(), -1);
    }
    // The slot array lies between the reference offset and the data offset of the head, at 8 bytes
    // a slot, so 32 bytes are four slots. The fifth link finds them full and makes the array 48
    // bytes, which is six slots.
    EXPECT_EQ(HeadDataOffset(kernel, holder) - HeadRefsOffset(kernel, holder), 32u);
    t.push_back(make());
    InsRef(kernel, holder, 0x0003, t.back(), -1);
    EXPECT_EQ(HeadDataOffset(kernel, holder) - HeadRefsOffset(kernel, holder), 48u); // 4 + 2
    EXPECT_EQ(targets(holder), t);
    // Capacity 6: one removal leaves max(4, 4) = 4 needed, 2 free, not more
    // than 6/4 + 1: no shrink.
    RemRef(kernel, holder, 4);
    EXPECT_EQ(HeadDataOffset(kernel, holder) - HeadRefsOffset(kernel, holder), 48u);
    // Grow to 12 slots, then remove down to 4 held: 8 free > 12/4 + 1.
    for (int i = 0; i < 7; ++i)
        InsRef(kernel, holder, 0x0003, make(), -1);
    // Four links were left after the removal and seven were added, so 11 are held and the capacity
    // cannot be below 11. The exact capacity is left open.
    const uint32_t big = (HeadDataOffset(kernel, holder) - HeadRefsOffset(kernel, holder)) / 8;
    EXPECT_GE(big, 11u);
    // Slots are taken from the end so that the survivors are the first four targets in their first
    // order. Shrinking must copy those four intact, which the comparison with the start of t
    // checks.
    while (GetNumberOfReferencesFrom(kernel, holder, 0) > 4)
        RemRef(kernel, holder, int32_t(GetNumberOfReferencesFrom(kernel, holder, 0)) - 1);
    EXPECT_EQ((HeadDataOffset(kernel, holder) - HeadRefsOffset(kernel, holder)) / 8, 4u);
    EXPECT_EQ(targets(holder), std::vector<OBJHANDLE>(t.begin(), t.begin() + 4));
}

// FindReference returns the slot, or the complement of the number of links held when there is no
// match. The layer holds one link, so a miss gives ~1; other holds none, so a miss gives ~0, which
// is -1. Callers should test for a negative result and not for -1. The pairing bit 0x8000 takes no
// part in the comparison, so 0x0803 finds the paired link.
TEST_F(References, FindReferenceComparesTheLinkBitsOnly)
{
    const OBJHANDLE layer = make(), obj = make(), other = make();
    InsertRefInPos(kernel, layer, REF_LAYER_MEMBER, obj, -1, -1);
    EXPECT_EQ(FindReference(kernel, layer, REF_LAYER_MEMBER, obj), 0);
    EXPECT_EQ(FindReference(kernel, layer, 0x0803, obj), 0);
    EXPECT_EQ(FindReference(kernel, layer, REF_LAYER_MEMBER, other), ~1);
    EXPECT_EQ(FindReference(kernel, other, REF_LAYER_MEMBER, obj), -1);
    EXPECT_EQ(FindReference(kernel, 0, REF_LAYER_MEMBER, obj), int32_t(OBJ_INVALID));
}

// One row for RefMatchesFilter: a link id, the filter put to it, and whether the two should match.
struct FilterCase {
    uint16_t id;
    uint16_t filter;
    bool match;
};

class FilterMatch : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterMatch, Matches)
{
    const FilterCase &c = GetParam();
    EXPECT_EQ(RefMatchesFilter(c.id, c.filter), c.match) << std::hex << c.id << " / " << c.filter;
}

// Filter 0 accepts any id. Without the 0x4000 bit the link bits must be equal, so 0x0803 accepts
// 0x8803 and 0xA803 but 0x8802 does not. With 0xC000 the lowest bit of the id must equal that of
// the filter: 0xC001 takes 0x8803 and 0x8807 and refuses 0x8802. Adding 0x0800 or 0x0400 also asks
// for that bit in the id. With 0x4800 the lowest bit is ignored, so both 0x8803 and 0x8802 match.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterMatch,
    ::testing::Values(FilterCase{0x8803, 0, true}, FilterCase{0x8803, 0x8803, true},
                      FilterCase{0x8803, 0x0803, true}, FilterCase{0x8803, 0x8802, false},
                      FilterCase{0x8803, 0xC001, true}, FilterCase{0x8807, 0xC001, true},
                      FilterCase{0x8802, 0xC001, false}, FilterCase{0x8802, 0xC000, true},
                      FilterCase{0x8803, 0xC000, false}, FilterCase{0x8803, 0xC801, true},
                      FilterCase{0x8405, 0xC801, false}, FilterCase{0x8405, 0xC401, true},
                      FilterCase{0x8404, 0xC400, true}, FilterCase{0x8803, 0x4800, true},
                      FilterCase{0x8802, 0x4800, true}, FilterCase{0x8203, 0x4800, false},
                      FilterCase{0xA803, 0x0803, true}));

TEST_F(References, EnumerationWithFilters)
{
    const OBJHANDLE holder = make();
    std::vector<OBJHANDLE> t;
    // The ids are chosen so that each filter picks a different set. Slot 1 is the one even id,
    // slot 3 the one with 0x0400 instead of 0x0800, and slots 0 and 4 share an id. Slot 2 differs
    // from those two in its low bits alone, so 0xC801 takes it and 0x0803 does not.
    const uint16_t ids[] = {0x8803, 0x8802, 0x8807, 0x8405, 0x8803};
    for (uint16_t id : ids) {
        t.push_back(make());
        InsRef(kernel, holder, id, t.back(), -1);
    }
    auto forward = [&](uint16_t filter) {
        std::vector<OBJHANDLE> out;
        // GetReference looks at the slots after the position, so a walk must start at -1 to
        // include slot 0. It stores the matching slot back in pos, and a handle of 0 ends the
        // walk.
        int32_t pos = -1;
        while (OBJHANDLE h = GetReference(kernel, holder, filter, &pos))
            out.push_back(h);
        return out;
    };
    EXPECT_EQ(forward(0xC001), (std::vector<OBJHANDLE>{t[0], t[2], t[3], t[4]}));
    EXPECT_EQ(forward(0xC000), (std::vector<OBJHANDLE>{t[1]}));
    EXPECT_EQ(forward(0xC801), (std::vector<OBJHANDLE>{t[0], t[2], t[4]}));
    EXPECT_EQ(forward(0x0803), (std::vector<OBJHANDLE>{t[0], t[4]}));
    EXPECT_EQ(GetNumberOfReferencesFrom(kernel, holder, 0xC001), 4u);

    // The 7 lies outside the five slots on purpose: FirstReference must ignore the incoming
    // position and set its own. On a miss it leaves 0, while LastReference and PrevReference leave
    // -1. Position 0 is also a real slot, so a caller has to tell a miss by the returned handle.
    int32_t pos = 7;
    EXPECT_EQ(FirstReference(kernel, holder, 0xC000, &pos), t[1]);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(FirstReference(kernel, holder, 0x0999, &pos), 0u);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(LastReference(kernel, holder, 0xC801, &pos), t[4]);
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(PrevReference(kernel, holder, 0xC801, &pos), t[2]);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(PrevReference(kernel, holder, 0xC801, &pos), t[0]);
    EXPECT_EQ(PrevReference(kernel, holder, 0xC801, &pos), 0u);
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(LastReference(kernel, holder, 0x0999, &pos), 0u);
    EXPECT_EQ(pos, -1);
    // At the last slot GetReference stops and keeps the position.
    pos = 4;
    EXPECT_EQ(GetReference(kernel, holder, 0, &pos), 0u);
    EXPECT_EQ(pos, 4);
    // No further match: the position goes to -1.
    pos = 0;
    EXPECT_EQ(GetReference(kernel, holder, 0xC000, &pos), t[1]);
    EXPECT_EQ(GetReference(kernel, holder, 0xC000, &pos), 0u);
    EXPECT_EQ(pos, -1);
}

TEST_F(References, SlotAccessAndRetagging)
{
    const OBJHANDLE a = make(), b = make();
    InsertRefInPos(kernel, a, REF_LAYER_MEMBER, b, -1, -1);
    // Both outputs start at 1 so that the read past the end can be seen to clear them: GetRef
    // returns 0 for slot 1 and writes 0 to id and target.
    uint16_t id = 1;
    OBJHANDLE target = 1;
    EXPECT_EQ(GetRef(kernel, a, &id, &target, 0), 1);
    EXPECT_EQ(id, REF_LAYER_MEMBER);
    EXPECT_EQ(target, b);
    EXPECT_EQ(GetRef(kernel, a, &id, &target, 1), 0);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(target, 0u);
    // Retagging a paired slot retags its partner.
    EXPECT_EQ(SetNthReferenceID(kernel, a, 0, REF_GROUP_MEMBER), REF_LAYER_MEMBER);
    EXPECT_EQ(GetNthReferenceID(kernel, b, 0), REF_GROUP_PARENT);
    // The filter 0xC001 selects by direction and not by exact id, so it finds the slot just
    // retagged to REF_GROUP_MEMBER. The returned 1 is the number of links changed, and the
    // partner's slot follows here too.
    EXPECT_EQ(ChangeReferencesID(kernel, a, 0xC001, REF_SELECTED), 1u);
    EXPECT_EQ(GetNthReferenceID(kernel, b, 0), REF_SELECTED_BACK);
    EXPECT_EQ(SetNthReferenceID(kernel, a, 5, REF_SELECTED), 0);
    // The held count can be set only within the slot array.
    EXPECT_EQ(SetNumberOfReferencesFrom(kernel, a, 0, 0), 0u);
    EXPECT_EQ(GetNumberOfReferencesFrom(kernel, a, 0), 0u);
    // The count goes from 0 back to 1 with no insertion between, so this call moves the count
    // alone and the slot contents must still be valid when it is raised. A count beyond the array
    // is refused and leaves the old one. With 5 as the third argument the call returns 0 and the
    // count stays at 1.
    EXPECT_EQ(SetNumberOfReferencesFrom(kernel, a, 0, 1), 0u);
    EXPECT_EQ(SetNumberOfReferencesFrom(kernel, a, 0, 1000), OBJ_INVALID);
    EXPECT_EQ(GetNumberOfReferencesFrom(kernel, a, 0), 1u);
    EXPECT_EQ(SetNumberOfReferencesFrom(kernel, a, 5, 0), 0u);
    EXPECT_EQ(GetNumberOfReferencesFrom(kernel, a, 0), 1u);
}

// RRRemRef takes a slot out of the holder and does nothing else. Afterwards b still counts one
// incoming link though a no longer names it, so a caller has to settle that count itself. The
// second call fails because the slot is gone, which shows that the first one did remove it.
TEST_F(References, RRRemRefTouchesNeitherTargetNorMessages)
{
    const OBJHANDLE a = make(), b = make();
    InsRef(kernel, a, 0x8803, b, -1);
    messages().clear();
    EXPECT_EQ(RRRemRef(kernel, a, b, 0x0803), 0u);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(GetNumberOfReferencesTo(kernel, b), 1u);
    EXPECT_EQ(RRRemRef(kernel, a, b, 0x0803), OBJ_INVALID);
}

// ---------------------------------------------------------------------------
// Ordering modes

TEST_F(References, InsertFirstPutsEachNewReferenceInFront)
{
    // In this mode the requested position 2 is ignored and each insertion returns slot 0, so the
    // targets end up in reverse order of insertion.
    const OBJHANDLE holder = make(CLS_FIRST), a = make(), b = make(), c = make();
    for (OBJHANDLE t : {a, b, c})
        EXPECT_EQ(InsRef(kernel, holder, 0x0003, t, 2), 0u);
    EXPECT_EQ(targets(holder), (std::vector<OBJHANDLE>{c, b, a}));
}

TEST_F(References, AppendHonoursAValidPositionElseTheEnd)
{
    // Position 5 is beyond the empty holder, so a lands in slot 0, and -1 puts b behind it.
    // Inserting c at 0 gives c, a, b, and d at 2 gives c, a, d, b. The value returned is the slot
    // really used, not the one asked for.
    const OBJHANDLE holder = make(), a = make(), b = make(), c = make(), d = make();
    EXPECT_EQ(InsRef(kernel, holder, 0x0003, a, 5), 0u);
    EXPECT_EQ(InsRef(kernel, holder, 0x0003, b, -1), 1u);
    EXPECT_EQ(InsRef(kernel, holder, 0x0003, c, 0), 0u);
    EXPECT_EQ(InsRef(kernel, holder, 0x0003, d, 2), 2u);
    EXPECT_EQ(targets(holder), (std::vector<OBJHANDLE>{c, a, d, b}));
    // The same link twice is allowed here.
    EXPECT_EQ(InsRef(kernel, holder, 0x0003, a, -1), 4u);
}

TEST_F(References, SortedByHandleRefusesDuplicatesAndFallsBackWhenOutOfOrder)
{
    const OBJHANDLE holder = make(CLS_BYHANDLE);
    const OBJHANDLE a = make(), b = make(), c = make();
    EXPECT_EQ(InsRef(kernel, holder, 0x0003, a, -1), 0u);
    EXPECT_EQ(InsRef(kernel, holder, 0x0003, c, -1), 1u);
    // A refused duplicate must not count as a link, so the incoming count of c stays at 1. A count
    // left too high would keep c from being freed after its last real link went.
    EXPECT_EQ(InsRef(kernel, holder, 0x0003, c, -1), OBJ_INVALID);
    EXPECT_EQ(GetNumberOfReferencesTo(kernel, c), 1u);
    EXPECT_EQ(GetOBJectFlag(kernel, holder, OBJF_MODEMASK), OBJ_SORTEDHANDLE);
    // b is smaller than c but goes to the end: the holder drops to mode 0.
    EXPECT_EQ(InsRef(kernel, holder, 0x0003, b, -1), 2u);
    EXPECT_EQ(GetOBJectFlag(kernel, holder, OBJF_MODEMASK), OBJ_INSERTFIRST);
    const OBJHANDLE d = make();
    // With the mode now OBJ_INSERTFIRST, d goes to slot 0 and the holder reads d, a, c, b.
    // SortReferences then orders all four by handle and also puts the sorted mode back, so later
    // insertions are checked for order again.
    EXPECT_EQ(InsRef(kernel, holder, 0x0003, d, -1), 0u);
    EXPECT_EQ(SortReferences(kernel, holder, OBJ_SORTEDHANDLE), 4u);
    EXPECT_EQ(targets(holder), (std::vector<OBJHANDLE>{a, b, c, d}));
    EXPECT_EQ(GetOBJectFlag(kernel, holder, OBJF_MODEMASK), OBJ_SORTEDHANDLE);
}

// Slots are kept in key order whatever the order of insertion. FindKey takes an object as the
// carrier of the key, and it need not be linked to the holder. It returns the matching slot, or
// the complement of the slot where the key would go: 25 belongs between 20 in slot 1 and 30 in
// slot 2, hence ~2.
TEST_F(References, SortedByKeyKeepsKeyOrderAndRefusesEqualKeys)
{
    const OBJHANDLE holder = make(CLS_BYKEY);
    const OBJHANDLE k30 = makeKeyed(30), k10 = makeKeyed(10), k20 = makeKeyed(20);
    for (OBJHANDLE t : {k30, k10, k20})
        ASSERT_NE(InsRef(kernel, holder, 0x0003, t, -1), OBJ_INVALID);
    EXPECT_EQ(targets(holder), (std::vector<OBJHANDLE>{k10, k20, k30}));
    const OBJHANDLE dup = makeKeyed(20);
    EXPECT_EQ(InsRef(kernel, holder, 0x0003, dup, -1), OBJ_INVALID);
    EXPECT_EQ(GetNumberOfReferencesTo(kernel, dup), 0u);
    EXPECT_EQ(FindKey(kernel, holder, 0, dup), 1);
    EXPECT_EQ(FindKey(kernel, holder, 0, makeKeyed(25)), ~2);
    // Keys that may coexist go after the existing equal ones.
    const OBJHANDLE e1 = makeKeyed(100), e2 = makeKeyed(100);
    EXPECT_EQ(InsRef(kernel, holder, 0x0003, e1, -1), 3u);
    EXPECT_EQ(InsRef(kernel, holder, 0x0003, e2, -1), 4u);
    EXPECT_EQ(GetOBJectFlag(kernel, holder, OBJF_MODEMASK), OBJ_SORTEDKEY);
}

// The holder is first switched to OBJ_APPEND, because in its own mode each insertion would already
// place the target by key and leave nothing to sort. The sort returns the number of slots, 7, and
// tells the holder before and after. Switching back to OBJ_APPEND afterwards changes the mode and
// returns 0.
TEST_F(References, SortReferencesByKeySendsSortingAndSorted)
{
    const OBJHANDLE holder = make(CLS_BYKEY);
    SortReferences(kernel, holder, OBJ_APPEND); // fill in any order
    std::vector<OBJHANDLE> byKey;
    for (uint32_t key : {50u, 10u, 40u, 20u, 30u, 60u, 5u}) {
        const OBJHANDLE t = makeKeyed(key);
        InsRef(kernel, holder, 0x0003, t, -1);
    }
    messages().clear();
    EXPECT_EQ(SortReferences(kernel, holder, OBJ_SORTEDKEY), 7u);
    std::vector<uint32_t> keys;
    for (OBJHANDLE t : targets(holder))
        keys.push_back(keyOf(kernel, t));
    EXPECT_EQ(keys, (std::vector<uint32_t>{5, 10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(messagesTo(holder), (std::vector<uint16_t>{OBJM_SORTING, OBJM_SORTED}));
    EXPECT_EQ(messages()[0].wParam, WPARAM(OBJ_SORTEDKEY));
    EXPECT_NE(messages()[0].lParam, 0);
    // Modes other than 2 and 4 set the mode and sort nothing.
    EXPECT_EQ(SortReferences(kernel, holder, OBJ_APPEND), 0u);
    EXPECT_EQ(GetOBJectFlag(kernel, holder, OBJF_MODEMASK), OBJ_APPEND);
    // Mode 4 on a class without compare procedure sorts nothing either.
    EXPECT_EQ(SortReferences(kernel, make(), OBJ_SORTEDKEY), 0u);
}

constexpr uint16_t CLS_WALKER = 0x0106;
constexpr uint16_t kMemberLink = 0x0803; // a member link of one side only
constexpr uint16_t kOtherLink = 0x0021;  // no member link

// A class procedure that walks its own links when told of a sort: class
// procedures may use the reference functions inside them.
LRESULT walkingProc(OBJectKernel *kernel, OBJHANDLE sender, OBJHANDLE receiver, uint16_t subCode,
                    uint16_t message, WPARAM wParam, LPARAM lParam)
{
    // The walk runs before the slots move, so anything the kernel remembers from it describes the
    // old order. Its result is dropped because the call is made for that effect alone. The message
    // is still passed on to the recording procedure.
    if (message == OBJM_SORTING)
        (void)ReferenceTargets(kernel, receiver, kOtherLink);
    return recordingProc(kernel, sender, receiver, subCode, message, wParam, lParam);
}

// Before the sort the 20 other links fill slots 0 to 19 and the 20 members close the array.
// Sorting swaps the two halves, so the others stand in slots 20 to 39. A walk that still relied on
// the member run found during OBJM_SORTING would stop too early and miss them; the targets, the
// last link and the slot of others[0] would each show it.
TEST_F(References, AWalkDuringTheSortSeesNothingStaleAfterIt)
{
    ASSERT_GE(RegisterOBJectClass(CLS_WALKER, 8, 2, 0, compareByKey, walkingProc, OBJ_APPEND, "Walker"), 0);
    for (const uint16_t mode : {OBJ_SORTEDHANDLE, OBJ_SORTEDKEY}) {
        SCOPED_TRACE(mode);
        // Members made first with the smaller keys: sorted either way, they
        // come before the others.
        std::vector<OBJHANDLE> members, others;
        for (uint32_t i = 0; i < 20; ++i)
            members.push_back(makeKeyed(1 + i));
        for (uint32_t i = 0; i < 20; ++i)
            others.push_back(makeKeyed(21 + i));
        const OBJHANDLE holder = make(CLS_WALKER);
        // The member links close the slots until the sort.
        for (const OBJHANDLE t : others)
            ASSERT_NE(InsRef(kernel, holder, kOtherLink, t, -1), OBJ_INVALID);
        for (const OBJHANDLE t : members)
            ASSERT_NE(InsRef(kernel, holder, kMemberLink, t, -1), OBJ_INVALID);
        ASSERT_EQ(ReferenceTargets(kernel, holder, kOtherLink), others);
        EXPECT_EQ(SortReferences(kernel, holder, mode), 40u);
        EXPECT_EQ(GetNthReferenced(kernel, holder, 0), members[0]) << "the members come first";
        EXPECT_EQ(ReferenceTargets(kernel, holder, kOtherLink), others);
        int32_t pos = -1;
        EXPECT_EQ(LastReference(kernel, holder, kOtherLink, &pos), others.back());
        EXPECT_EQ(FindReference(kernel, holder, kOtherLink, others[0]), 20);
    }
}

// OBJectDelete returns the number of links that still name the object, here 2, and the object
// stays until they are gone. FindKey meets the dead target, drops that link and finds the holder
// empty, hence ~0 even though the probe has the same key. Purging the last link, from other, is
// what frees it.
TEST_F(References, FindKeyDropsALinkToADeletedObject)
{
    const OBJHANDLE holder = make(CLS_BYKEY), other = make();
    const OBJHANDLE k = makeKeyed(7);
    InsRef(kernel, holder, 0x0003, k, -1);
    InsRef(kernel, other, 0x0003, k, -1);
    EXPECT_EQ(OBJectDelete(kernel, k), 2);
    EXPECT_EQ(FindKey(kernel, holder, 0, makeKeyed(7)), ~0);
    EXPECT_EQ(GetNumberOfReferencesFrom(kernel, holder, 0), 0u);
    EXPECT_NE(HeadLock(kernel, k), nullptr); // still linked from other
    PurgeDeletedRefs(kernel, other, 0);
    EXPECT_EQ(HeadLock(kernel, k), nullptr);
}

TEST_F(References, CopyAndMoveReferences)
{
    const OBJHANDLE src = make(), dst = make(), a = make(), b = make();
    InsertRefInPos(kernel, src, REF_LAYER_MEMBER, a, -1, -1);
    InsertRefInPos(kernel, src, REF_GROUP_MEMBER, b, -1, -1);
    // Filter 0 copies both links and keeps their ids and order. The originals stay, so a is now
    // named by src and by dst, which gives the incoming count of 2.
    EXPECT_EQ(CopyReferences(kernel, dst, src, 0), 2u);
    EXPECT_EQ(targets(dst), (std::vector<OBJHANDLE>{a, b}));
    EXPECT_EQ(GetNthReferenceID(kernel, dst, 1), REF_GROUP_MEMBER);
    EXPECT_EQ(GetNumberOfReferencesTo(kernel, a), 2u);
    const OBJHANDLE dst2 = make();
    EXPECT_EQ(MoveReferences(kernel, dst2, src, REF_SELECTED), 0u); // no match
    // A move takes the link from src and gives it to dst2. The back links of a must follow, and it
    // then holds two of them, for dst and dst2, so looking for src gives ~2.
    EXPECT_EQ(MoveReferences(kernel, dst2, src, REF_LAYER_MEMBER), 1u);
    EXPECT_EQ(targets(src), std::vector<OBJHANDLE>{b});
    EXPECT_EQ(targets(dst2), std::vector<OBJHANDLE>{a});
    // a's back links now name dst and dst2, not src.
    EXPECT_EQ(FindReference(kernel, a, REF_LAYER_BACK, src), ~2);
    EXPECT_GE(FindReference(kernel, a, REF_LAYER_BACK, dst2), 0);
}

// ---------------------------------------------------------------------------
// The one visible internal error

// The kernel shows no box of its own: the box goes to the way the floor
// above entered, and with none entered (the kernel alone) nobody sees it.
TEST_F(References, BadSlotInRemRefHandsOnTheBoxWhileTheSwitchIsOn)
{
    const OBJHANDLE a = make();
    const size_t errorsBefore = errors.size();
    std::vector<FailureReport> handed;
    std::vector<HWND> owners;
    // The callback writes to local vectors by reference, so the previous one has to be put back
    // before the test ends. The call returns that previous callback for this purpose.
    const InternalErrorBoxShow previous = SetInternalErrorBoxShow([&](HWND owner, const FailureReport &r) {
        owners.push_back(owner);
        handed.push_back(r);
    });
    EXPECT_EQ(RemRef(kernel, a, 3), OBJ_INVALID);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].text, "Unlegal reference number");
    EXPECT_EQ(handed[0].caption, "");
    EXPECT_EQ(handed[0].style, UINT(MB_OK | MB_ICONSTOP));
    EXPECT_EQ(owners, std::vector<HWND>{0});
    DisableInternalErrorMessages();
    EXPECT_EQ(RemRef(kernel, a, -1), OBJ_INVALID);
    EXPECT_EQ(handed.size(), 1u);
    // Bad slots elsewhere are silent.
    EXPECT_EQ(GetNthReferenced(kernel, a, 3), 0u);
    EXPECT_EQ(handed.size(), 1u);
    // Nobody entered: shown to nobody.
    SetInternalErrorBoxShow({});
    // The switch goes on again so that the third failure is hidden by the absent callback and not
    // by the switch. The object has no links, so slots 3, -1 and 7 are all bad, and each must
    // reach the error sink whether or not a box is handed on.
    EnableInternalErrorMessages();
    EXPECT_EQ(RemRef(kernel, a, 7), OBJ_INVALID);
    SetInternalErrorBoxShow(previous);
    EXPECT_EQ(handed.size(), 1u);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(errors.size(), errorsBefore + 3) << "each goes to the internal-error sink";
}

// ---------------------------------------------------------------------------
// Trees: root -> {n1 -> {l1, l2}, l3} by forward ids, each with its back link.

// Walks for links that are no members stop before a long holder's closing
// run of member links; they must still see every such link wherever links
// come, go or change around the members.
class MemberTailWalks : public KernelTest {
protected:
    using Found = std::vector<std::pair<int32_t, OBJHANDLE>>;

    static constexpr int kMembers = 48; // beyond the length from which the kernel keeps a record

    // Every slot through the filter, read one by one.
    Found plain(OBJHANDLE holder, uint16_t filter)
    {
        // GetRef returns 0 past the last held slot, which ends the loop. Reading slot by slot
        // avoids the filtered walks under test, so this list can serve as the expected answer.
        Found out;
        uint16_t id = 0;
        OBJHANDLE target = 0;
        for (int32_t n = 0; GetRef(kernel, holder, &id, &target, n); ++n)
            if (RefMatchesFilter(id, filter))
                out.emplace_back(n, target);
        return out;
    }

    // Collects what GetReference finds together with the position it reports. A link found under a
    // wrong slot number therefore fails the comparison as surely as a missing one.
    Found walked(OBJHANDLE holder, uint16_t filter)
    {
        Found out;
        int32_t pos = -1;
        while (OBJHANDLE t = GetReference(kernel, holder, filter, &pos))
            out.emplace_back(pos, t);
        return out;
    }

    // HeldSlotsFor hands out a run of slots that may end before the closing members and may hold
    // links of other ids, so each slot is still put through the filter. A null result counts as no
    // links.
    Found slotsFor(OBJHANDLE holder, uint16_t filter)
    {
        Found out;
        uint32_t count = 0;
        const OBJectRef *refs = HeldSlotsFor(kernel, holder, filter, &count);
        for (uint32_t i = 0; refs && i < count; ++i)
            if (RefMatchesFilter(refs[i].id, filter))
                out.emplace_back(int32_t(i), refs[i].target);
        return out;
    }

    // Asks the same question by several routes and compares each with the plain read: the full
    // walk, the first match and, for exact link ids, the raw slot run. It must be called after
    // every change, because a wrong record could be put right by the next one.
    void expectWalksSeeEverything(OBJHANDLE holder, const std::string &where)
    {
        for (uint16_t filter : {REF_FILTER_LINK_BACK, REF_FILTER_BACK, REF_LAYER_LINK, REF_LAYER_BACK,
                                REF_GROUP_PARENT, REF_FILTER_LINK_FORWARD}) {
            const Found expected = plain(holder, filter);
            EXPECT_EQ(walked(holder, filter), expected) << where << ", filter " << filter;
            int32_t pos = -1;
            EXPECT_EQ(FirstReference(kernel, holder, filter, &pos), expected.empty() ? 0 : expected[0].second)
                << where << ", filter " << filter;
            // Filters with REF_FILTER_BITS set choose by kind or direction and name no single
            // link, so they are left out of the slot-run check. The others are cut down to their
            // link bits first.
            if (!(filter & REF_FILTER_BITS)) {
                EXPECT_EQ(slotsFor(holder, uint16_t(filter & REF_IDMASK)), expected)
                    << where << ", filter " << filter;
            }
        }
    }
};

// One change to the holder. An insertion passes pos straight to InsRef, while Remove and Retag
// turn a negative pos into a slot from the end. The id matters for Other and Retag; SortByHandle
// uses neither field.
struct TailStep {
    enum Kind { Member, Other, Remove, Retag, SortByHandle };
    Kind kind;
    int32_t pos; // -1 the end; for Remove and Retag a slot counted from the end when negative
    uint16_t id = 0;
};

struct TailCase {
    const char *name;
    std::vector<TailStep> steps;
};

class MemberTailCases : public MemberTailWalks, public ::testing::WithParamInterface<TailCase> {};

TEST_P(MemberTailCases, WalksSeeEveryOtherLink)
{
    const OBJHANDLE holder = make();
    for (int i = 0; i < kMembers; ++i)
        ASSERT_NE(InsRef(kernel, holder, REF_LAYER_MEMBER, make(), -1), OBJ_INVALID);
    expectWalksSeeEverything(holder, "members only");
    int step = 0;
    for (const TailStep &s : GetParam().steps) {
        // The held count is read when the lambda is called, so a negative position refers to the
        // holder as earlier steps left it. With 50 links held, -3 is slot 47.
        const auto slot = [&](int32_t pos) {
            return pos >= 0 ? pos : int32_t(GetNumberOfReferencesFrom(kernel, holder, 0)) + pos;
        };
        switch (s.kind) {
        case TailStep::Member:
            ASSERT_NE(InsRef(kernel, holder, REF_LAYER_MEMBER, make(), s.pos), OBJ_INVALID);
            break;
        case TailStep::Other:
            ASSERT_NE(InsRef(kernel, holder, s.id, make(), s.pos), OBJ_INVALID);
            break;
        case TailStep::Remove:
            ASSERT_NE(RemRef(kernel, holder, slot(s.pos)), OBJ_INVALID);
            break;
        case TailStep::Retag:
            SetNthReferenceID(kernel, holder, slot(s.pos), s.id);
            break;
        case TailStep::SortByHandle:
            SortReferences(kernel, holder, OBJ_SORTEDHANDLE);
            // Going back to OBJ_APPEND leaves the sorted slots in place and lets later steps
            // insert at a chosen position again.
            SortReferences(kernel, holder, OBJ_APPEND);
            break;
        }
        expectWalksSeeEverything(holder, std::string(GetParam().name) + ", step " + std::to_string(++step));
    }
}

// The steps put other links before, inside and after the member run. In the relinked case the
// parent ends up in slot 48 with a member behind it, 50 links in all. Removing -3 takes slot 47,
// the last of the first 48 members; the parent moves down to 47, and removing -2 from the 49 left
// takes the parent itself. In the retagged case slot 47 leaves the member run and later joins it
// again.
INSTANTIATE_TEST_SUITE_P(
    Links, MemberTailCases,
    ::testing::Values(
        TailCase{"parent first", {{TailStep::Other, 0, REF_LAYER_BACK}, {TailStep::Member, -1}}},
        TailCase{"parent after the members",
                 {{TailStep::Other, -1, REF_LAYER_BACK}, {TailStep::Member, -1}, {TailStep::Member, 3}}},
        TailCase{"several parents",
                 {{TailStep::Other, 0, REF_LAYER_BACK},
                  {TailStep::Other, 20, REF_GROUP_PARENT},
                  {TailStep::Other, -1, REF_LAYER_LINK},
                  {TailStep::Member, -1},
                  {TailStep::Remove, 20},
                  {TailStep::Member, 0}}},
        TailCase{"relinked parent",
                 {{TailStep::Other, 0, REF_LAYER_BACK},
                  {TailStep::Remove, 0},
                  {TailStep::Other, -1, REF_LAYER_BACK},
                  {TailStep::Member, -1},
                  {TailStep::Remove, -3},
                  {TailStep::Remove, -2},
                  {TailStep::Other, -1, REF_LAYER_BACK}}},
        TailCase{"the last member retagged",
                 {{TailStep::Retag, -1, REF_LAYER_BACK},
                  {TailStep::Member, -1},
                  {TailStep::Retag, -2, REF_LAYER_MEMBER}}},
        TailCase{"sorted by handle", {{TailStep::Other, 0, REF_LAYER_LINK}, {TailStep::SortByHandle, 0}}}),
    [](const ::testing::TestParamInfo<TailCase> &info) {
        std::string name = info.param.name;
        // GoogleTest accepts letters, digits and underscores in the name of a parameterized test,
        // so the spaces have to go.
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// The fixed seed makes each run repeat the same 400 changes, so a failing step number can be
// reproduced. Removals need more than 24 links held, and below that the draw falls through to
// retagging, which keeps the holder from draining. Insert positions run from 0 to held inclusive,
// held being the end.
TEST_F(MemberTailWalks, RandomChangesAgainstAPlainRead)
{
    const OBJHANDLE holder = make();
    std::mt19937 random(7);
    const uint16_t others[] = {REF_LAYER_BACK, REF_GROUP_PARENT, REF_LAYER_LINK, REF_SELECTED_BACK};
    for (int i = 0; i < kMembers; ++i)
        ASSERT_NE(InsRef(kernel, holder, REF_LAYER_MEMBER, make(), -1), OBJ_INVALID);
    for (int step = 0; step < 400; ++step) {
        const uint32_t held = GetNumberOfReferencesFrom(kernel, holder, 0);
        const int32_t at = int32_t(random() % (held + 1));
        const uint32_t what = random() % 10;
        if (what < 4)
            ASSERT_NE(InsRef(kernel, holder, REF_LAYER_MEMBER, make(), random() % 2 ? -1 : at), OBJ_INVALID);
        else if (what < 6)
            ASSERT_NE(InsRef(kernel, holder, others[random() % 4], make(), random() % 2 ? -1 : at),
                      OBJ_INVALID);
        else if (what < 9 && held > kMembers / 2)
            ASSERT_NE(RemRef(kernel, holder, int32_t(random() % held)), OBJ_INVALID);
        else if (held > 0)
            SetNthReferenceID(kernel, holder, int32_t(random() % held),
                              random() % 2 ? REF_LAYER_MEMBER : others[random() % 4]);
        expectWalksSeeEverything(holder, "step " + std::to_string(step));
        // Once one step has gone wrong the later ones would mostly repeat the same failure, so the
        // run ends with the first bad step as the last one reported.
        if (HasFailure())
            break;
    }
}

// Look-ups in a long holder (found through an index of its slots by
// target) against a plain read of its slots, after every change of a long
// random run of appends, insertions in the middle (also many at one place),
// removals from either side of a two-way link, retagging and targets named
// twice: an index left out of date by any path that writes slots gives
// another answer here.
class SlotLookups : public KernelTest {
protected:
    struct Plain {
        std::vector<OBJectRef> refs;
        // Looks from the given slot on, taking a negative start as 0. With anyLink the target
        // alone decides; with exact the whole id must be equal; otherwise the bits within
        // REF_IDMASK decide. These are the three kinds of comparison that the kernel look-ups are
        // held against.
        int32_t first(OBJHANDLE t, uint16_t id, bool exact, bool anyLink, int32_t from) const
        {
            for (size_t i = size_t(std::max(from, 0)); i < refs.size(); ++i)
                if (refs[i].target == t &&
                    (anyLink || (exact ? refs[i].id == id : ((refs[i].id ^ id) & REF_IDMASK) == 0)))
                    return int32_t(i);
            return -1;
        }
    };

    Plain plain(OBJHANDLE holder)
    {
        uint32_t count = 0;
        const OBJectRef *refs = HeldSlots(kernel, holder, &count);
        return Plain{std::vector<OBJectRef>(refs, refs + count)};
    }

    // Compares three look-ups for one target with the plain read. They report a miss differently:
    // FindExactRef and FindTargetSlot give -1, FindReference the complement of the held count.
    // That complement is worth checking, as it must follow the real count even when the answer
    // comes from the index.
    void expectLookUpsAsRead(OBJHANDLE holder, OBJHANDLE t, const std::string &where)
    {
        const Plain p = plain(holder);
        for (uint16_t id : {REF_LAYER_MEMBER, REF_GROUP_MEMBER, uint16_t(0x0003)}) {
            const int32_t first = p.first(t, id, true, false, 0);
            EXPECT_EQ(FindExactRef(kernel, holder, id, t, 0), first) << where << ", id " << id;
            if (first >= 0) {
                EXPECT_EQ(FindExactRef(kernel, holder, id, t, first + 1),
                          p.first(t, id, true, false, first + 1))
                    << where << ", id " << id << ", the next";
            }
            const int32_t linked = p.first(t, id, false, false, 0);
            EXPECT_EQ(FindReference(kernel, holder, id, t), linked >= 0 ? linked : ~int32_t(p.refs.size()))
                << where << ", id " << id;
        }
        // Steps through every slot that names the target. For slots 3 and 9 it asks from 0, 4 and
        // 10 and expects 3, 9 and -1; the final miss is compared too and then ends the loop.
        for (int32_t from = 0, want = 0; want >= 0; from = want + 1) {
            want = p.first(t, 0, false, true, from);
            ASSERT_EQ(FindTargetSlot(kernel, holder, t, from), want) << where << ", from " << from;
        }
    }
};

TEST_F(SlotLookups, RandomChangesOfALongHolderAgainstAPlainRead)
{
    constexpr int kStart = 300;
    const OBJHANDLE holder = make();
    std::vector<OBJHANDLE> named; // every target the holder named at some time
    std::mt19937 random(20261213);
    for (int i = 0; i < kStart; ++i) {
        named.push_back(make());
        ASSERT_NE(InsertRefInPos(kernel, holder, REF_LAYER_MEMBER, named.back(), -1, -1), OBJ_INVALID);
    }
    for (int step = 0; step < 600 && !HasFailure(); ++step) {
        const uint32_t held = GetNumberOfReferencesFrom(kernel, holder, 0);
        // Ranges over 0 to held, so that an insertion can also land at the very end. Where an
        // existing slot is needed, the remainder by held turns the value held into slot 0.
        const int32_t at = int32_t(random() % (held + 1));
        const OBJHANDLE again = named[random() % named.size()];
        OBJHANDLE touched = again;
        switch (random() % 9) {
        case 0: // a new member at the end
            named.push_back(touched = make());
            ASSERT_NE(InsertRefInPos(kernel, holder, REF_LAYER_MEMBER, touched, -1, -1), OBJ_INVALID);
            break;
        case 1: // a new member in the middle
            named.push_back(touched = make());
            ASSERT_NE(InsertRefInPos(kernel, holder, REF_GROUP_MEMBER, touched, at, -1), OBJ_INVALID);
            break;
        case 2: // a target named once more by a one-way link, at the end or in the middle
            ASSERT_NE(InsRef(kernel, holder, 0x0003, again, random() % 2 ? -1 : at), OBJ_INVALID);
            break;
        case 3: // a slot removed by its place
        case 4:
            // Removing by place stops at 150 links, half the starting length, so that the holder
            // stays long.
            if (held > kStart / 2) {
                touched = GetNthReferenced(kernel, holder, at % int32_t(held));
                ASSERT_NE(RemoveNthReference(kernel, holder, at % int32_t(held)), OBJ_INVALID);
            }
            break;
        case 5: // a member leaves from its own side: the holder's slot is looked up
            // The target may have left, been retagged or be named by one-way links alone, so its
            // back link is checked first. Removing from that side makes the kernel find the
            // matching slot in the long holder.
            if (FindExactRef(kernel, again, REF_LAYER_BACK, holder, 0) >= 0) {
                ASSERT_NE(RemoveReference(kernel, again, REF_LAYER_BACK, holder), OBJ_INVALID);
            }
            break;
        case 6: // a member leaves by its target
            if (FindReference(kernel, holder, REF_LAYER_MEMBER, again) >= 0) {
                ASSERT_NE(RemoveReference(kernel, holder, REF_LAYER_MEMBER, again), OBJ_INVALID);
            }
            break;
        case 7: // members added one after another at one place: the index makes room about it
            for (int k = 0; k < 40; ++k) {
                named.push_back(touched = make());
                ASSERT_NE(InsertRefInPos(kernel, holder, REF_GROUP_MEMBER, touched, at + k, -1), OBJ_INVALID);
            }
            break;
        default: // a two-way link retagged (its other side follows)
            // The test for held comes first because the remainder would otherwise divide by zero.
            // One-way links such as 0x0003 are passed over, since they have no partner to retag.
            if (held > 0 && (GetNthReferenceID(kernel, holder, at % int32_t(held)) & REF_PAIRED)) {
                touched = GetNthReferenced(kernel, holder, at % int32_t(held));
                SetNthReferenceID(kernel, holder, at % int32_t(held),
                                  random() % 2 ? REF_GROUP_MEMBER : REF_LAYER_MEMBER);
            }
            break;
        }
        const std::string where = "step " + std::to_string(step);
        expectLookUpsAsRead(holder, touched, where);
        // A change in one place shifts the slots behind it, so targets that were not touched must
        // be looked up as well. The list also contains handles that have left the holder, which
        // checks the misses.
        for (int k = 0; k < 8; ++k)
            expectLookUpsAsRead(holder, named[random() % named.size()], where);
    }
    // Two of the removal cases have no lower limit, so this confirms that the holder was still
    // long at the end.
    EXPECT_GT(GetNumberOfReferencesFrom(kernel, holder, 0), uint32_t(kStart / 2));
}

struct ResortCase {
    const char *name;
    std::vector<uint32_t> keys; // in slot order, in key order but for the one that changes
    size_t changed;             // the slot whose key changes
    uint32_t key;               // its new key
    bool keyOrder;              // the holder keeps its slots by key
};

class Resort : public KernelTest, public ::testing::WithParamInterface<ResortCase> {};

// Changes one key behind the holder's back and asks ResortReference to repair the order. The
// expected order comes from a twin holder that is sorted whole. For into_the_middle, slot 4 goes
// from 50 to 25 and the keys must read 10, 20, 25, 30, 40. The holder has to end in sorted mode
// even when it began in none.
TEST_P(Resort, MovesTheChangedSlotToItsPlace)
{
    const ResortCase &c = GetParam();
    const OBJHANDLE holder = make(CLS_BYKEY);
    // Without this the holder would place each target by key on insertion, and the case that needs
    // unordered slots would start out sorted.
    if (!c.keyOrder)
        SortReferences(kernel, holder, OBJ_APPEND);
    std::vector<OBJHANDLE> t;
    for (uint32_t key : c.keys) {
        t.push_back(makeKeyed(key));
        ASSERT_NE(InsRef(kernel, holder, 0x0003, t.back(), -1), OBJ_INVALID);
    }
    // Writing the key straight into the object's data tells the holder nothing, so its slots stay
    // in the old order until the resort.
    StoreField<uint32_t>(OBJectLock(kernel, t[c.changed]), 0, c.key);
    // Where a whole sort puts the slots, on a twin holder.
    const OBJHANDLE twin = make(CLS_BYKEY);
    SortReferences(kernel, twin, OBJ_APPEND);
    for (OBJHANDLE h : targets(holder))
        InsRef(kernel, twin, 0x0003, h, -1);
    SortReferences(kernel, twin, OBJ_SORTEDKEY);
    // Cleared after the twin is built, so that the two messages expected below come from the
    // resort.
    messages().clear();
    EXPECT_EQ(ResortReference(kernel, holder, t[c.changed]), c.keys.size());
    std::vector<uint32_t> keys;
    for (OBJHANDLE h : targets(holder))
        keys.push_back(keyOf(kernel, h));
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << ::testing::PrintToString(keys);
    EXPECT_EQ(targets(holder), targets(twin));
    EXPECT_EQ(messagesTo(holder), (std::vector<uint16_t>{OBJM_SORTING, OBJM_SORTED}));
    EXPECT_EQ(GetOBJectFlag(kernel, holder, OBJF_MODEMASK), OBJ_SORTEDKEY);
    // Found by key where it now stands.
    const int32_t found = FindKey(kernel, holder, 0, makeKeyed(c.key));
    ASSERT_GE(found, 0);
    EXPECT_EQ(keyOf(kernel, GetNthReferenced(kernel, holder, found)), c.key);
}

INSTANTIATE_TEST_SUITE_P(
    Slots, Resort,
    ::testing::Values(ResortCase{"to_the_front", {10, 20, 30, 40, 50}, 3, 5, true},
                      ResortCase{"to_the_back", {10, 20, 30, 40, 50}, 0, 60, true},
                      ResortCase{"into_the_middle", {10, 20, 30, 40, 50}, 4, 25, true},
                      ResortCase{"stays", {10, 20, 30, 40, 50}, 2, 33, true},
                      ResortCase{"holder_in_no_order", {50, 10, 40, 20, 30}, 1, 45, false}),
    [](const ::testing::TestParamInfo<ResortCase> &info) { return std::string(info.param.name); });

// One changed key affects two slots here, so moving a single slot could not restore the order.
// After the first sort the slots read b, c, a, a; with the key of a lowered to 5 both have to pass
// b and c. The holder is filled in OBJ_APPEND mode because sorted insertion refuses an equal key.
TEST_F(References, ResortReferenceSortsWholeAHolderThatNamesTheTargetTwice)
{
    const OBJHANDLE holder = make(CLS_BYKEY);
    SortReferences(kernel, holder, OBJ_APPEND);
    const OBJHANDLE a = makeKeyed(30), b = makeKeyed(10), c = makeKeyed(20);
    for (OBJHANDLE t : {a, b, a, c})
        InsRef(kernel, holder, 0x0003, t, -1);
    SortReferences(kernel, holder, OBJ_SORTEDKEY);
    StoreField<uint32_t>(OBJectLock(kernel, a), 0, 5);
    EXPECT_EQ(ResortReference(kernel, holder, a), 4u);
    EXPECT_EQ(targets(holder), (std::vector<OBJHANDLE>{a, a, b, c}));
}

// Builds a fresh five-node tree for each test. The order of the links matters: n1 is tied to root
// before it gets children, so its back link is in slot 0 and l1 and l2 are in slots 1 and 2. The
// tests rely on these slots and on the order of siblings.
class Trees : public KernelTest {
protected:
    void SetUp() override
    {
        KernelTest::SetUp();
        root = make();
        n1 = make();
        l1 = make();
        l2 = make();
        l3 = make();
        link(root, n1);
        link(n1, l1);
        link(n1, l2);
        link(root, l3);
    }
    void link(OBJHANDLE from, OBJHANDLE to)
    {
        ASSERT_NE(InsertRefInPos(kernel, from, REF_GROUP_MEMBER, to, -1, -1), OBJ_INVALID);
    }
    // A damaged link back up the tree with a forward id.
    void closeCycle()
    {
        // Clearing REF_PAIRED makes the link one-way, so root gets no back link and l2 now counts
        // root as a child.
        ASSERT_NE(InsRef(kernel, l2, REF_LAYER_MEMBER & ~REF_PAIRED, root, -1), OBJ_INVALID);
    }

    OBJHANDLE root = 0, n1 = 0, l1 = 0, l2 = 0, l3 = 0;
};

struct Visit {
    OBJHANDLE node;
    int32_t sibling;
    int last;
    bool pre;
};

// Filled by the two visit callbacks below. A test that reads the visits must empty the list first,
// and g_stopAt must be reset to 0 or a later walk would skip the children of that node.
std::vector<Visit> g_visits;
OBJHANDLE g_stopAt = 0;

// Records the visit and leaves ten times the node's handle in its visit word, which postVisit
// checks. Returning 0 for g_stopAt tells the walk not to go below that node.
int preVisit(OBJectKernel *, OBJHANDLE node, uint16_t, int32_t *word, void *, int32_t, int32_t sibling,
             int last)
{
    g_visits.push_back({node, sibling, last, true});
    *word = int32_t(node) * 10;
    return node == g_stopAt ? 0 : 1;
}

int postVisit(OBJectKernel *, OBJHANDLE node, uint16_t, int32_t *word, void *, int32_t, int32_t sibling,
              int last)
{
    // The visit word carries what the pre-call of the same node stored.
    EXPECT_EQ(*word, int32_t(node) * 10);
    g_visits.push_back({node, sibling, last, false});
    return 1;
}

// A node's pre-call comes before its children and its post-call after them, and the result counts
// the nodes visited. The sibling number counts children and not slots: l1 is sibling 0 although it
// stands in slot 1 of n1. The last flag is 0 for l1 and n1, which have a sibling after them, and 1
// for the rest, root included.
TEST_F(Trees, TraversTreeVisitsDepthFirstWithSiblingIndexAndLastFlag)
{
    g_visits.clear();
    g_stopAt = 0;
    EXPECT_EQ(TraversTree(kernel, root, REF_FILTER_FORWARD, preVisit, postVisit, nullptr), 5u);
    std::vector<OBJHANDLE> preOrder, postOrder;
    for (const Visit &v : g_visits)
        (v.pre ? preOrder : postOrder).push_back(v.node);
    EXPECT_EQ(preOrder, (std::vector<OBJHANDLE>{root, n1, l1, l2, l3}));
    EXPECT_EQ(postOrder, (std::vector<OBJHANDLE>{l1, l2, n1, l3, root}));
    for (const Visit &v : g_visits) {
        if (v.node == l1 || v.node == n1) {
            EXPECT_EQ(v.sibling, 0);
        }
        if (v.node == l2 || v.node == l3) {
            EXPECT_EQ(v.sibling, 1);
        }
        EXPECT_EQ(v.last, (v.node == l1 || v.node == n1) ? 0 : 1) << v.node;
    }
}

// Stopping at root visits that node alone. Stopping at n1 leaves out l1 and l2 but still goes on
// to its sibling l3, which gives root, n1 and l3. The walk also accepts a null post-callback.
TEST_F(Trees, TraversTreeSkipsChildrenWhenPreReturnsZero)
{
    g_visits.clear();
    g_stopAt = root;
    EXPECT_EQ(TraversTree(kernel, root, REF_FILTER_FORWARD, preVisit, nullptr, nullptr), 1u);
    g_stopAt = n1;
    EXPECT_EQ(TraversTree(kernel, root, REF_FILTER_FORWARD, preVisit, nullptr, nullptr), 3u);
    g_stopAt = 0;
}

TEST_F(Trees, WalksEndOnACycle)
{
    closeCycle();
    g_visits.clear();
    g_stopAt = 0;
    EXPECT_EQ(TraversTree(kernel, root, REF_FILTER_FORWARD, preVisit, postVisit, nullptr), 5u);
    OBJHANDLE leaves[8] = {};
    // Two leaves and not three: with the closing link l2 has a forward child, root, so it is no
    // longer a leaf although that child was already visited.
    EXPECT_EQ(GetChildrenOBJS(kernel, root, REF_FILTER_FORWARD, 8, leaves, 1), 2u);
    EXPECT_EQ(leaves[0], l1);
    EXPECT_EQ(leaves[1], l3);
    int32_t pos = 0;
    EXPECT_EQ(TreeMember(kernel, root, REF_FILTER_FORWARD, 0x7777, &pos), 0u);
    EXPECT_EQ(pos, -1);
    // A chain that comes back to its start ends there.
    const OBJHANDLE x = make(), y = make();
    InsRef(kernel, x, 0x0803, y, -1);
    InsRef(kernel, y, 0x0803, x, -1);
    messages().clear();
    EXPECT_EQ(BranchOBJectMessage(kernel, x, 0, 0x0803, 0x4001, 0, 0), LRESULT(0x4002));
    EXPECT_EQ(messages().size(), 1u);
}

// The last argument chooses between direct children, 0, and the leaves of the whole tree, 1. The
// return value is the full count even when the array is too small or null, so a caller can ask for
// the size first but must not read past its own capacity. With the back filter the same call
// climbs, and l1 yields its parent n1.
TEST_F(Trees, GetChildrenCollectsChildrenOrLeaves)
{
    OBJHANDLE out[8] = {};
    EXPECT_EQ(GetChildrenOBJS(kernel, root, REF_FILTER_FORWARD, 8, out, 0), 2u);
    EXPECT_EQ(out[0], n1);
    EXPECT_EQ(out[1], l3);
    EXPECT_EQ(GetChildrenOBJS(kernel, root, REF_FILTER_FORWARD, 8, out, 1), 3u);
    EXPECT_EQ((std::vector<OBJHANDLE>(out, out + 3)), (std::vector<OBJHANDLE>{l1, l2, l3}));
    // The count includes what did not fit; nothing is written past capacity.
    OBJHANDLE two[3] = {0, 0, 0xDEAD};
    EXPECT_EQ(GetChildrenOBJS(kernel, root, REF_FILTER_FORWARD, 2, two, 1), 3u);
    EXPECT_EQ(two[2], 0xDEADu);
    EXPECT_EQ(GetChildrenOBJS(kernel, root, REF_FILTER_FORWARD, 0, nullptr, 1), 3u);
    EXPECT_EQ(GetChildrenOBJS(kernel, l1, REF_FILTER_BACK, 8, out, 0), 1u);
    EXPECT_EQ(out[0], n1);
}

// Returns the object that holds the link to the wanted one and stores the slot of that link. The
// search covers the given subtree alone, so starting at n1 does not find l3. A null position is
// accepted.
TEST_F(Trees, TreeMemberFindsTheHolder)
{
    int32_t pos = -5;
    EXPECT_EQ(TreeMember(kernel, root, REF_FILTER_FORWARD, l2, &pos), n1);
    EXPECT_EQ(pos, 2); // after n1's back link to root and l1
    EXPECT_EQ(TreeMember(kernel, root, REF_FILTER_FORWARD, l3, &pos), root);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(TreeMember(kernel, n1, REF_FILTER_FORWARD, l3, nullptr), 0u);
}

TEST_F(Trees, DeleteTreeDeletesEverythingBelow)
{
    EXPECT_EQ(DeleteTree(kernel, root, REF_FILTER_FORWARD), 0);
    for (OBJHANDLE h : {root, n1, l1, l2, l3})
        EXPECT_EQ(HeadLock(kernel, h), nullptr) << h;
    EXPECT_EQ(GetNumberOfOBJectsKernel(kernel, 0), 0u);
}

// Root is left out of the check: the damaged link from l2 points at it, and what the test asks for
// is that the walk ends and the nodes below are gone.
TEST_F(Trees, DeleteTreeEndsOnACycle)
{
    closeCycle();
    DeleteTree(kernel, root, REF_FILTER_FORWARD);
    for (OBJHANDLE h : {n1, l1, l2, l3})
        EXPECT_EQ(HeadLock(kernel, h), nullptr) << h;
}

// The children of n1 go at once, but n1 itself survives because root still names it. When that
// link has been removed, a second call finds nothing holding n1 and frees it.
TEST_F(Trees, DeleteSubTreeKeepsANodeThatIsStillLinked)
{
    EXPECT_EQ(DeleteSubTree(kernel, n1, REF_FILTER_FORWARD), 0);
    EXPECT_EQ(HeadLock(kernel, l1), nullptr);
    EXPECT_NE(HeadLock(kernel, n1), nullptr); // root still links it
    RemoveReference(kernel, root, REF_GROUP_MEMBER, n1);
    EXPECT_EQ(DeleteSubTree(kernel, n1, REF_FILTER_FORWARD), 0);
    EXPECT_EQ(HeadLock(kernel, n1), nullptr);
}

TEST_F(Trees, KillTreeFreesWithoutMessagesAndHonoursClassBits)
{
    closeCycle();
    messages().clear();
    EXPECT_EQ(KillTree(kernel, n1, REF_FILTER_FORWARD, 0), 0);
    EXPECT_TRUE(messages().empty());
    for (OBJHANDLE h : {n1, l1, l2})
        EXPECT_EQ(HeadLock(kernel, h), nullptr) << h;
    // The cycle led back to root: it is killed as part of the tree.
    EXPECT_EQ(HeadLock(kernel, root), nullptr);
    const OBJHANDLE keep = make(), child = make(CLS_NOPROC);
    InsRef(kernel, keep, 0x0003, child, -1);
    // The last argument restricts the kill to classes that share a bit with it, while the 0 used
    // above set no such limit. The child has the bit and goes; keep lacks it and stays, although
    // the walk started there.
    KillTree(kernel, keep, 0x0003, 0x0004); // only CLS_NOPROC (0x0105) has bit 0x0004
    EXPECT_EQ(HeadLock(kernel, child), nullptr);
    EXPECT_NE(HeadLock(kernel, keep), nullptr);
}

// The node empty has no children and goes, while mid stays because its leaf does, and top stays
// because of mid. The call returns the start object if it is still there, even one whose class
// takes no part, and 0 when the handle is already gone.
TEST_F(Trees, DelEmptyTreeNodesRemovesNodesLeftWithoutChildren)
{
    // Only nodes of classes with bit 0x0002 (CLS_FIRST) take part; leaves of
    // another class stay.
    const OBJHANDLE top = make(CLS_FIRST), mid = make(CLS_FIRST), empty = make(CLS_FIRST);
    const OBJHANDLE leaf = make();
    InsertRefInPos(kernel, top, REF_GROUP_MEMBER, mid, -1, -1);
    InsertRefInPos(kernel, top, REF_GROUP_MEMBER, empty, -1, -1);
    InsertRefInPos(kernel, mid, REF_GROUP_MEMBER, leaf, -1, -1);
    EXPECT_EQ(DelEmptyTreeNodes(kernel, top, 0x0002, REF_FILTER_FORWARD), top);
    EXPECT_EQ(HeadLock(kernel, empty), nullptr);
    EXPECT_NE(HeadLock(kernel, mid), nullptr);
    EXPECT_NE(HeadLock(kernel, leaf), nullptr);
    EXPECT_EQ(DelEmptyTreeNodes(kernel, leaf, 0x0002, REF_FILTER_FORWARD), leaf);
    EXPECT_EQ(DelEmptyTreeNodes(kernel, empty, 0x0002, REF_FILTER_FORWARD), 0u); // gone
}

// Deleting l3 removes its paired link with root, but the one-way link from holder has no partner
// slot to find it by and stays, hence the returned 1. The object must remain readable until then,
// and taking away that last link frees it without another delete call.
TEST_F(Trees, RemovingTheLastReferenceToADeletedObjectFreesIt)
{
    const OBJHANDLE holder = make();
    InsRef(kernel, holder, 0x0003, l3, -1);
    EXPECT_EQ(OBJectDelete(kernel, l3), 1); // paired link to root went, this one stays
    EXPECT_NE(HeadLock(kernel, l3), nullptr);
    EXPECT_EQ(RemoveNthReference(kernel, holder, 0), 0u);
    EXPECT_EQ(HeadLock(kernel, l3), nullptr);
}

} // namespace
} // namespace kerneltest
