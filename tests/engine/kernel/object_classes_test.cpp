/*
 * Tests the registry of object classes and the messages that reach objects through their class
 * procedures. RegisterOBJectClass turns a fixed size, a slot count and a reserve into the block
 * layout of new objects. The send, propagate, send-one and branch calls then differ in which
 * referenced objects they reach. The recording procedure is expected to answer with the message
 * number plus one, so 0x4001 comes back as 0x4002. Tests clear the recorded messages just before
 * the call they check, so that nothing from the set-up is counted.
 */
#include "kernel_fixture.h"

namespace kerneltest {
namespace {

using ObjectClasses = KernelTest;

struct SizeCase {
    uint32_t fixed;
    int32_t slots;
    uint32_t reserve;
    // From here on the fields hold expected results; the three above are what the class asks for.
    uint32_t blockSize;
    uint32_t finalSlots;
    uint32_t finalReserve;
};

class BlockSizeRule : public KernelTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(BlockSizeRule, GivesBlockSizeSlotsAndReserve)
{
    const SizeCase &c = GetParam();
    const int index =
        RegisterOBJectClass(0x0200, c.fixed, c.slots, c.reserve, nullptr, recordingProc, OBJ_APPEND, "Sized");
    ASSERT_GE(index, 0);
    // The descriptor is looked up through an object's handle, so one object has to be made first.
    const OBJHANDLE h = make(0x0200);
    const OBJectClassDescr *d = GetOBJectClassDescr(kernel, h);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->blockSize, c.blockSize);
    EXPECT_EQ(d->slots, c.finalSlots);
    EXPECT_EQ(d->reserve, c.finalReserve);
    // The end of the fixed data is kept unaligned: 208 bytes end at 236, while the slots start at
    // 240.
    EXPECT_EQ(d->fixedEnd, 28 + c.fixed);
    // The new object puts its slots right after the fixed data, aligned to 8.
    EXPECT_EQ(HeadRefsOffset(kernel, h), (c.fixed + 28 + 7) / 8 * 8);
    // The reserve takes the tail of the block: 128 - 16 puts it at offset 112 in the first case.
    EXPECT_EQ(HeadDataOffset(kernel, h), c.blockSize - c.finalReserve);
}

// A slot takes 8 bytes and the block is rounded up to a multiple of 16. The space gained goes to
// the reserve if one was asked for, otherwise to slots. Fixed 208 with one slot: 236 aligned to
// 240, plus 8 is 248, rounded to 256, which leaves room for a second slot. Fixed 24 with four
// slots and reserve 2: 56 + 32 + 2 is 90, rounded to 96, so the reserve grows to 8.
INSTANTIATE_TEST_SUITE_P(Table, BlockSizeRule,
                         ::testing::Values(SizeCase{52, 4, 16, 128, 4, 16}, SizeCase{100, 10, 0, 208, 10, 0},
                                           SizeCase{208, 1, 0, 256, 2, 0}, SizeCase{24, 4, 2, 96, 4, 8},
                                           SizeCase{0, 0, 0, 32, 0, 0}, SizeCase{4, 0, 1, 48, 0, 16}));

TEST_F(ObjectClasses, RegistrationReplacesInPlaceAndStopsAt32)
{
    EXPECT_EQ(GetNumberOfClasses(), 5);
    EXPECT_EQ(IsClassRegistered(CLS_BYKEY), 1);
    EXPECT_EQ(IsClassRegistered(0x0200), 0);
    EXPECT_EQ(GetClassId(3), CLS_BYKEY);
    EXPECT_EQ(GetClassId(5), 0);
    // Gives the class a count of one, so that the zero after registering again shows a real reset.
    make(CLS_FIRST);
    // Registering an id again keeps its index and resets its counters.
    EXPECT_EQ(
        RegisterOBJectClass(CLS_FIRST, 16, 1, 0, nullptr, nullptr, OBJ_APPEND, "A much longer class name"),
        1);
    EXPECT_EQ(GetNumberOfClasses(), 5);
    EXPECT_EQ(GetNumberOfOBJects(CLS_FIRST), 0u);
    OBJHANDLE h = make(CLS_FIRST);
    // The name is cut to its first 13 characters.
    EXPECT_STREQ(GetOBJectClassDescr(kernel, h)->name, "A much longer");
    // The ASSERT also ends the loop: if a registration failed, the number of classes would stop
    // growing and the condition would stay true.
    for (uint16_t id = 0x0300; GetNumberOfClasses() < OBJ_MAX_CLASSES; ++id)
        ASSERT_GE(RegisterOBJectClass(id, 0, 0, 0, nullptr, nullptr, 0, nullptr), 0);
    errors.clear();
    EXPECT_EQ(RegisterOBJectClass(0x0400, 0, 0, 0, nullptr, nullptr, 0, "x"), -1);
    EXPECT_EQ(errors, std::vector<std::string>{"Too many classes"});
    // An id already there may still be replaced.
    EXPECT_EQ(RegisterOBJectClass(CLS_NOPROC, 8, 2, 0, nullptr, nullptr, 0, "x"), 4);
}

TEST_F(ObjectClasses, SortedKeyModeNeedsACompareProcedure)
{
    EXPECT_EQ(RegisterOBJectClass(0x0200, 8, 2, 0, nullptr, nullptr, OBJ_SORTEDKEY, "x"), -1);
    EXPECT_EQ(errors, std::vector<std::string>{"OBJ_SORTEDKEY mode requires comparation function"});
    // The refusal leaves no entry behind, so the id is still free.
    EXPECT_EQ(IsClassRegistered(0x0200), 0);
}

// A layout the object head cannot describe is refused: negative slots, a
// fixed part whose end passes the 16-bit reference offset, a block beyond
// 2 GB.
TEST_F(ObjectClasses, LayoutsTheHeadCannotHoldAreRefused)
{
    struct Layout {
        uint32_t fixed;
        int32_t slots;
        uint32_t reserve;
    };
    // With the 28-byte head, 0xFFF8 ends at 0x10014, past the 16-bit limit of 0xFFFF. The third
    // layout needs 48 bytes before its reserve, which brings the block to 0x80000020. The largest
    // accepted part, further down, ends at exactly 0xFFF8; one byte more would be aligned up to
    // 0x10000.
    for (const Layout &l : {Layout{8, -1, 0}, Layout{0xFFF8, 0, 0}, Layout{8, 1, 0x7FFFFFF0}}) {
        errors.clear();
        EXPECT_EQ(RegisterOBJectClass(0x0200, l.fixed, l.slots, l.reserve, nullptr, nullptr, OBJ_APPEND, "x"),
                  -1)
            << l.fixed << " " << l.slots << " " << l.reserve;
        EXPECT_EQ(errors, std::vector<std::string>{"Bad object class"});
        EXPECT_EQ(IsClassRegistered(0x0200), 0);
    }
    // The largest fixed part whose slots still start within the field.
    EXPECT_GE(RegisterOBJectClass(0x0200, 0xFFF8 - OBJ_HEAD_SIZE, 0, 0, nullptr, nullptr, OBJ_APPEND, "x"),
              0);
}

TEST_F(ObjectClasses, ClassProcedureCanBeReplaced)
{
    EXPECT_EQ(GetOBJectClassFN(CLS_APPEND), &recordingProc);
    EXPECT_EQ(GetOBJectClassFN(0x7777), nullptr);
    // Setting a procedure hands back the one it replaces; for an unknown id the answer is null.
    EXPECT_EQ(SetOBJectClassFN(CLS_APPEND, nullptr), &recordingProc);
    EXPECT_EQ(GetOBJectClassFN(CLS_APPEND), nullptr);
    EXPECT_EQ(SetOBJectClassFN(0x7777, recordingProc), nullptr);
    // A class without a procedure can still make objects: nothing is recorded, and a message to
    // such an object answers 0.
    const OBJHANDLE h = make();
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(SendOBJectMessage(kernel, h, h, 0, 0x4001, 0, 0), 0);
    EXPECT_EQ(GetClassDescrSize(), int(sizeof(OBJectClassDescr)));
}

TEST_F(ObjectClasses, SendPassesEveryArgumentAndReturnsTheAnswer)
{
    // An object without a procedure can be the sender; only the receiver's class decides whether
    // anything is called.
    const OBJHANDLE a = make(), b = make(CLS_NOPROC);
    messages().clear();
    // Its address travels in lParam, so a pointer cut to 32 bits on the way would be noticed.
    char text[4];
    EXPECT_EQ(SendOBJectMessage(kernel, b, a, 0x8803, OBJM_INFOLINE, WPARAM(3),
                                LPARAM(reinterpret_cast<intptr_t>(text))),
              LRESULT(OBJM_INFOLINE + 1));
    ASSERT_EQ(messages().size(), 1u);
    const Message &m = messages()[0];
    EXPECT_EQ(m.sender, b);
    EXPECT_EQ(m.receiver, a);
    EXPECT_EQ(m.subCode, 0x8803);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_EQ(reinterpret_cast<char *>(m.lParam), text);            // a full pointer arrives
    EXPECT_EQ(SendOBJectMessage(kernel, a, b, 0, 0x4001, 0, 0), 0); // no procedure
}

struct FanOutCase {
    uint16_t filter;
    std::vector<int> reached; // indexes of the targets below
    std::vector<uint16_t> subCodes;
};

class FanOut : public KernelTest, public ::testing::WithParamInterface<FanOutCase> {};

TEST_P(FanOut, PropagateSendsToEveryMatchingTargetInSlotOrder)
{
    const FanOutCase &c = GetParam();
    const OBJHANDLE holder = make();
    // 0x8803 appears twice, first and last, so a filter for it has to step over the references
    // between. The targets are inserted in order, so an index into t is also the slot order.
    const uint16_t ids[] = {0x8803, 0x8802, 0x8807, 0x8803};
    std::vector<OBJHANDLE> t;
    for (uint16_t id : ids) {
        t.push_back(make());
        InsRef(kernel, holder, id, t.back(), -1);
    }
    messages().clear();
    const LRESULT r = PropagateOBJectMessage(kernel, holder, c.filter, 0x4001, 7, 9);
    std::vector<OBJHANDLE> reached;
    std::vector<uint16_t> subs;
    for (const Message &m : messages()) {
        EXPECT_EQ(m.sender, holder);
        EXPECT_EQ(m.wParam, 7u);
        EXPECT_EQ(m.lParam, 9);
        reached.push_back(m.receiver);
        subs.push_back(m.subCode);
    }
    std::vector<OBJHANDLE> expected;
    for (int i : c.reached)
        expected.push_back(t[size_t(i)]);
    EXPECT_EQ(reached, expected);
    EXPECT_EQ(subs, c.subCodes);
    // Several targets still give a single answer, not a sum; with no match the result is 0.
    EXPECT_EQ(r, c.reached.empty() ? 0 : LRESULT(0x4002));
}

// 0xC001 picks by bits: 0x8803 and 0x8807 have both 0x8000 and 0x0001, 0x8802 lacks the latter.
// 0x0803 matches 0x8803 without its top bit, and the receiver then sees 0x0803, not the stored id.
// Filter 0 matches every reference here and passes each stored id on.
INSTANTIATE_TEST_SUITE_P(Filters, FanOut,
                         ::testing::Values(FanOutCase{0xC001, {0, 2, 3}, {0x8803, 0x8807, 0x8803}},
                                           FanOutCase{0x8803, {0, 3}, {0x8803, 0x8803}},
                                           FanOutCase{0x0803, {0, 3}, {0x0803, 0x0803}},
                                           FanOutCase{0, {0, 1, 2, 3}, {0x8803, 0x8802, 0x8807, 0x8803}},
                                           FanOutCase{0x0999, {}, {}}));

TEST_F(ObjectClasses, SendOneReachesTheFirstOrLastMatch)
{
    const OBJHANDLE holder = make(), a = make(), b = make(), c = make();
    InsRef(kernel, holder, 0x8803, a, -1);
    InsRef(kernel, holder, 0x8803, b, -1);
    // This reference comes last but does not match 0xC001, so the last match has to be b and not
    // simply the last slot.
    InsRef(kernel, holder, 0x8802, c, -1);
    for (int last : {0, 1}) {
        messages().clear();
        EXPECT_EQ(SendOneOBJectMessage(kernel, holder, last, 0xC001, 0x4001, 0, 0), 0x4002);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].receiver, last ? b : a);
    }
    EXPECT_EQ(SendOneOBJectMessage(kernel, holder, 0, 0x0999, 0x4001, 0, 0), 0);
}

TEST_F(ObjectClasses, BranchFollowsTheChainFromTheStart)
{
    // The references form s to a, then a to b and c. At each object the walk takes the first or
    // last forward member and goes on from there, so last matters only at a: the path is a, b or
    // a, c. The start gets no message itself but stays the sender throughout.
    const OBJHANDLE s = make(), a = make(), b = make(), c = make();
    InsertRefInPos(kernel, s, REF_GROUP_MEMBER, a, -1, -1);
    InsertRefInPos(kernel, a, REF_GROUP_MEMBER, b, -1, -1);
    InsertRefInPos(kernel, a, REF_GROUP_MEMBER, c, -1, -1);
    for (int last : {0, 1}) {
        messages().clear();
        BranchOBJectMessage(kernel, s, last, REF_FILTER_FORWARD, 0x4001, 5, 6);
        std::vector<OBJHANDLE> reached;
        for (const Message &m : messages()) {
            EXPECT_EQ(m.sender, s);
            EXPECT_EQ(m.subCode, REF_GROUP_MEMBER);
            reached.push_back(m.receiver);
        }
        EXPECT_EQ(reached, (std::vector<OBJHANDLE>{a, last ? c : b}));
    }
}

} // namespace
} // namespace kerneltest
