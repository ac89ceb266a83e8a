/*
 * Checks how the kernel lays out, resizes, fills, flags, counts and deletes object blocks. Each
 * test makes objects through the fixture, calls the kernel, then reads back the block's header
 * offsets and sizes, the recorded messages and the recorded errors. A block holds a header, the
 * class's fixed part, an array of reference slots and the data space, in that order, so a change
 * to the slot array moves the data behind it. Deletion depends on references: an object that
 * others still hold by unpaired links stays allocated, marked deleted, until the last such link is
 * removed. Messages and errors pile up during a test, so tests clear them before the step they
 * measure.
 */
#include "kernel_fixture.h"

#include <cstring>

namespace kerneltest {
namespace {

using ObjectStore = KernelTest;

TEST_F(ObjectStore, CreateLaysOutTheBlockAndSendsCreate)
{
    const OBJHANDLE h = make();
    ASSERT_EQ(h, 1u);
    const OBJectHead *head = HeadLock(kernel, h);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->classIndex, 0u);
    EXPECT_EQ(head->size, 128u);
    EXPECT_EQ(head->flags, OBJ_APPEND | OBJF_CURRENTHEAD);
    // The slot array runs from 80 to 112, room for four references of 8 bytes, and the data space
    // takes the remaining 16 bytes up to 128.
    EXPECT_EQ(head->refOffset, 80u);
    EXPECT_EQ(head->dataOffset, 112u);
    EXPECT_EQ(head->refsHeld, 0u);
    EXPECT_EQ(head->refsIncoming, 0u);
    // Everything is zero except what the procedure wrote on OBJM_CREATE.
    const char *fixed = OBJectLock(kernel, h);
    EXPECT_EQ(LoadField<uint32_t>(fixed, 4), CREATE_MARK);
    const auto *bytes = reinterpret_cast<const unsigned char *>(head);
    // The mark sits 4 bytes into the fixed part, which begins right after the header. That puts it
    // at block bytes 32 to 35, the only ones past the header allowed to be non-zero.
    for (uint32_t i = OBJ_HEAD_SIZE; i < head->size; ++i)
        if (i < 32 || i >= 36) {
            ASSERT_EQ(bytes[i], 0) << i;
        }
    ASSERT_EQ(messages().size(), 1u);
    const Message &m = messages()[0];
    EXPECT_EQ(m.message, OBJM_CREATE);
    EXPECT_EQ(m.sender, h);
    EXPECT_EQ(m.receiver, h);
    EXPECT_EQ(m.wParam, 0u);
    // The create message carries the block size in lParam.
    EXPECT_EQ(m.lParam, 128);
    EXPECT_EQ(DataSpaceSize(kernel, h), 16u);
    EXPECT_EQ(GetOBJectSize(kernel, h), 128u);
    EXPECT_EQ(OBJectSizeBank(kernel, h), 128u);
    EXPECT_EQ(HeadRefsOffset(kernel, h), 80u);
    EXPECT_EQ(HeadDataOffset(kernel, h), 112u);
}

TEST_F(ObjectStore, UnregisteredClassIsAnInternalError)
{
    // Handle 0 stands for no object, so a failed creation is told by the return value as well as
    // by the recorded error.
    EXPECT_EQ(CreateOBJect(kernel, 0x7777), 0u);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Bad object class");
}

TEST_F(ObjectStore, PointerHelpersAgree)
{
    const OBJHANDLE h = make();
    char *fixed = OBJectLock(kernel, h);
    EXPECT_EQ(OBJectSpaceBegin(fixed), HeadLock(kernel, h));
    EXPECT_EQ(GetOBJectHandle(kernel, fixed), h);
    EXPECT_EQ(DataSpaceBegin(fixed), fixed - OBJ_HEAD_SIZE + 112);
    // The end is inclusive: it is the address of the last data byte, 127, not one past it.
    EXPECT_EQ(DataSpaceEnd(fixed), fixed - OBJ_HEAD_SIZE + 127);
}

struct ResizeCase {
    int32_t grow;  // first grow the data space by this (to have room to shrink)
    int32_t delta; // then resize by this
    uint32_t size; // expected block size afterwards
    bool message;  // whether OBJM_RESIZED was sent by the second resize
    LPARAM change;
};

class ObjectResize : public KernelTest, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(ObjectResize, RoundsAndStopsAtTheMinimum)
{
    const ResizeCase &c = GetParam();
    const OBJHANDLE h = make();
    if (c.grow) {
        ASSERT_EQ(ReSizeOBJect(kernel, h, c.grow), h);
    }
    // Drops the messages of creation and of the preparatory growth, so that what remains comes
    // from the second resize alone.
    messages().clear();
    // The handle comes back even when rounding or the minimum leaves the size as it was; only the
    // message tells the two apart.
    EXPECT_EQ(ReSizeOBJect(kernel, h, c.delta), h);
    EXPECT_EQ(GetOBJectSize(kernel, h), c.size);
    EXPECT_EQ(OBJectSizeBank(kernel, h), c.size);
    // No references are added here, so the data space still starts at 112.
    EXPECT_EQ(DataSpaceSize(kernel, h), c.size - 112);
    const auto got = messagesTo(h);
    if (c.message) {
        ASSERT_EQ(got, std::vector<uint16_t>{OBJM_RESIZED});
        EXPECT_EQ(messages()[0].lParam, c.change);
    } else {
        EXPECT_TRUE(got.empty());
    }
}

// Growing by 64 first takes the block from 128 to 192. From there -16 gives 176, while -1000 is
// held at 128, so the reported change is -64 and not the amount asked for. Without that growth, 17
// becomes 24, 128 + 24 is 152, and the next multiple of 16 is 160, a change of 32.
INSTANTIATE_TEST_SUITE_P(Cases, ObjectResize,
                         ::testing::Values(ResizeCase{0, 1, 144, true, 16},  // +1 -> +8 -> next 16
                                           ResizeCase{0, -1, 128, false, 0}, // rounds to 0
                                           ResizeCase{0, 16, 144, true, 16}, ResizeCase{0, 17, 160, true, 32},
                                           ResizeCase{64, -16, 176, true, -16},
                                           ResizeCase{64, -7, 192, false, 0},     // cut towards zero
                                           ResizeCase{64, -1000, 128, true, -64}, // stops at the class size
                                           ResizeCase{0, -1000, 128, false, 0}));

// A holder of seven plain references: its slot array has grown to eight.
class SevenHeld : public KernelTest {
protected:
    void SetUp() override
    {
        KernelTest::SetUp();
        holder = make();
        for (int i = 0; i < 7; ++i) {
            held.push_back(make());
            // Position -1 appends, which lets the tests compare targets(holder) with held in
            // order.
            ASSERT_NE(InsRef(kernel, holder, 0x0003, held.back(), -1), OBJ_INVALID);
        }
    }

    OBJHANDLE holder = 0;
    std::vector<OBJHANDLE> held;
};

TEST_F(SevenHeld, MinimumCountsReferencesBeyondTheClassSlots)
{
    // 80 + 8 slots of 8 bytes = 144.
    ASSERT_EQ(HeadDataOffset(kernel, holder), 144u); // 8 slots
    ASSERT_EQ(ReSizeOBJect(kernel, holder, -100000), holder);
    // Seven references, three beyond the class's four slots: 128 + 24.
    EXPECT_EQ(GetOBJectSize(kernel, holder), 152u);
    // The block ends at 152 and the data space begins at 144.
    EXPECT_EQ(DataSpaceSize(kernel, holder), 8u);
    EXPECT_EQ(targets(holder), held);
}

TEST_F(SevenHeld, ShrinkingTheDataSpaceStopsAtItsStart)
{
    // Eight slots, five of them used: the class minimum (128 + 8) lies below
    // the data offset (144), and a shrink down to it would end the block
    // before its data space begins.
    for (int i = 0; i < 2; ++i) {
        // Removes positions 6 and then 5, last first, so the remaining positions do not shift and
        // held can drop its back element in step.
        ASSERT_NE(RemRef(kernel, holder, 6 - i), OBJ_INVALID);
        held.pop_back();
    }
    ASSERT_EQ(HeadDataOffset(kernel, holder), 144u) << "the slot array keeps its room";
    ASSERT_EQ(ReSizeOBJect(kernel, holder, -100000), holder);
    EXPECT_EQ(GetOBJectSize(kernel, holder), 144u);
    EXPECT_EQ(DataSpaceSize(kernel, holder), 0u);
    EXPECT_EQ(targets(holder), held);
}

TEST_F(ObjectStore, ReferenceAreaResizeMovesTheDataSpace)
{
    const OBJHANDLE h = make();
    const char text[] = "data space!12345";
    // Sixteen bytes fill the data space exactly; the string's closing zero is left out.
    ASSERT_EQ(TransferOBJectData(kernel, h, const_cast<char *>(text), 16, 1), 16u);
    messages().clear();
    // Adds 32 bytes to the reference area, four more slots, so the data offset goes from 112 to
    // 144 while the data keeps its size and content.
    ASSERT_EQ(ReSizeOBJExported(kernel, h, 32, 0), h);
    EXPECT_EQ(HeadDataOffset(kernel, h), 144u);
    EXPECT_EQ(DataSpaceSize(kernel, h), 16u);
    EXPECT_EQ(std::memcmp(DataSpaceBegin(OBJectLock(kernel, h)), text, 16), 0);
    // The bytes the data space left are empty slots now.
    const char *slots = OBJectLock(kernel, h) - OBJ_HEAD_SIZE + 112;
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(slots[i], 0);
    // Unlike a resize of the data space, this one sends no OBJM_RESIZED.
    EXPECT_TRUE(messages().empty());
    ASSERT_EQ(ReSizeOBJExported(kernel, h, -32, 0), h);
    EXPECT_EQ(HeadDataOffset(kernel, h), 112u);
    EXPECT_EQ(std::memcmp(DataSpaceBegin(OBJectLock(kernel, h)), text, 16), 0);
}

TEST_F(ObjectStore, ResizeDataSetsTheExactSize)
{
    const OBJHANDLE h = make();
    // Takes the new size of the data space, not a difference. There is no rounding and no class
    // minimum: 112 + 3 = 115, below the 128 the object was created with.
    ASSERT_EQ(ReSizeOBJectData(kernel, h, 3), h);
    EXPECT_EQ(GetOBJectSize(kernel, h), 115u);
    EXPECT_EQ(DataSpaceSize(kernel, h), 3u);
}

TEST_F(ObjectStore, TransferGrowsForWritesAndClipsReads)
{
    const OBJHANDLE h = make();
    std::vector<char> in(100);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = char(i + 1);
    // With no buffer and a zero count the call just reports the size of the data space.
    EXPECT_EQ(TransferOBJectData(kernel, h, nullptr, 0, 0), 16u);
    EXPECT_EQ(TransferOBJectData(kernel, h, in.data(), 100, 1), 100u);
    EXPECT_GE(DataSpaceSize(kernel, h), 100u);
    std::vector<char> out(1000, 0);
    // Asks for more than the object holds. The count returned is the whole data space, which may
    // exceed the 100 bytes written because growth can round up.
    const uint32_t n = TransferOBJectData(kernel, h, out.data(), 1000, 0);
    EXPECT_EQ(n, DataSpaceSize(kernel, h));
    EXPECT_EQ(std::memcmp(out.data(), in.data(), 100), 0);
    // Writing less never shrinks.
    EXPECT_EQ(TransferOBJectData(kernel, h, in.data(), 4, 1), 4u);
    EXPECT_EQ(DataSpaceSize(kernel, h), n);
}

TEST_F(ObjectStore, OnlyTheUserMarkCanBeSet)
{
    const OBJHANDLE h = make();
    // The return value is the flag word after the change, so a full mask shows which bits the call
    // lets through.
    EXPECT_EQ(SetOBJectFlag(kernel, h, 0xFFFF, 1), OBJ_APPEND | OBJF_CURRENTHEAD | OBJF_USERMARK);
    EXPECT_EQ(GetOBJectFlag(kernel, h, OBJF_USERMARK), OBJF_USERMARK);
    EXPECT_EQ(SetOBJectFlag(kernel, h, 0xFFFF, 0), OBJ_APPEND | OBJF_CURRENTHEAD);
}

TEST_F(ObjectStore, DeleteWithOnlyPairedReferencesFreesTheObject)
{
    const OBJHANDLE layer = make(), obj = make();
    // This reference kind is paired: obj gets a link back to layer, and such links do not keep obj
    // alive.
    ASSERT_EQ(InsertRefInPos(kernel, layer, REF_LAYER_MEMBER, obj, -1, -1), 0u);
    messages().clear();
    EXPECT_EQ(OBJectDelete(kernel, obj), 0);
    EXPECT_EQ(HeadLock(kernel, obj), nullptr);
    EXPECT_TRUE(targets(layer).empty());
    // The back link from obj has to go as well, or layer would stay counted as referenced by a
    // freed object.
    EXPECT_EQ(GetNumberOfReferencesTo(kernel, layer), 0u);
    const auto got = messagesTo(obj);
    // Other messages may come in between; only the first and the last are fixed.
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got.front(), OBJM_DELETING);
    EXPECT_EQ(got.back(), OBJM_DELETED);
    EXPECT_EQ(GetNumberOfOBJectsKernel(kernel, CLS_APPEND), 1u);
}

TEST_F(ObjectStore, DeleteWhileReferencedKeepsTheObjectUntilTheLastReferenceGoes)
{
    const OBJHANDLE holder = make(), obj = make(), other = make();
    ASSERT_EQ(InsRef(kernel, holder, 0x0005, obj, -1), 0u); // unpaired
    // 1 means the object was kept because it is still referenced, 0 that it was freed.
    EXPECT_EQ(OBJectDelete(kernel, obj), 1);
    ASSERT_NE(HeadLock(kernel, obj), nullptr);
    EXPECT_EQ(IsOBJectDeleted(kernel, obj), 1);
    EXPECT_EQ(GetOBJectFlag(kernel, obj, OBJF_DELETED), OBJF_DELETED);
    EXPECT_EQ(KernelGetHandlesCount(kernel), 3u);          // still counted
    EXPECT_EQ(KernelGetNextHandle(kernel, holder), other); // skipped
    // Class 0 asks for all classes. This count already leaves the deleted object out, whereas the
    // handle count above keeps it until it is freed.
    EXPECT_EQ(GetNumberOfOBJectsKernel(kernel, 0), 2u);
    // No new links to it.
    EXPECT_EQ(InsRef(kernel, other, 0x0005, obj, -1), OBJ_INVALID);
    EXPECT_EQ(errors.back(), "You can't add reference to deleted object");
    // Removing the last reference is what frees the object, with no second delete call.
    EXPECT_EQ(RemRef(kernel, holder, 0), 0u);
    EXPECT_EQ(HeadLock(kernel, obj), nullptr);
    EXPECT_EQ(KernelGetHandlesCount(kernel), 2u);
    EXPECT_EQ(kernel->deleted, 0u);
}

// An object deleted while referenced holds no links; one given to it later
// stayed counted in its target after the object went with its last link.
TEST_F(ObjectStore, DeletedObjectTakesNoLinksOfItsOwn)
{
    // Runs once with an unpaired and once with a paired reference kind, as a paired link would
    // also write to the other object.
    for (const uint16_t id : {uint16_t(0x0005), REF_LAYER_MEMBER}) {
        SCOPED_TRACE(id);
        const OBJHANDLE holder = make(), obj = make(), other = make();
        ASSERT_EQ(InsRef(kernel, holder, 0x0005, obj, -1), 0u); // unpaired
        ASSERT_EQ(OBJectDelete(kernel, obj), 1);
        errors.clear();
        EXPECT_EQ(InsertRefInPos(kernel, obj, id, other, -1, -1), OBJ_INVALID);
        EXPECT_EQ(errors, std::vector<std::string>{"You can't add reference to deleted object"});
        EXPECT_EQ(GetNumberOfReferencesFrom(kernel, obj, 0), 0u);
        EXPECT_EQ(GetNumberOfReferencesFrom(kernel, other, 0), 0u);
        EXPECT_EQ(GetNumberOfReferencesTo(kernel, other), 0u);
        EXPECT_EQ(RemRef(kernel, holder, 0), 0u);
        EXPECT_EQ(HeadLock(kernel, obj), nullptr);
        // The other object is free to go at once.
        EXPECT_EQ(OBJectDelete(kernel, other), 0);
        EXPECT_EQ(HeadLock(kernel, other), nullptr);
    }
}

TEST_F(ObjectStore, IterationSkipsObjectsOutsideTheDocument)
{
    std::vector<OBJHANDLE> h;
    for (int i = 0; i < 4; ++i)
        h.push_back(make());
    HeadLock(kernel, h[1])->flags |= OBJF_UNDODELETED;
    HeadLock(kernel, h[2])->flags |= OBJF_UNDOCOPY;
    // Handle 0 starts the walk, and a result of 0 ends it.
    EXPECT_EQ(KernelGetNextHandle(kernel, 0), h[0]);
    EXPECT_EQ(KernelGetNextHandle(kernel, h[0]), h[3]);
    EXPECT_EQ(KernelGetNextHandle(kernel, h[3]), 0u);
    EXPECT_EQ(KernelGetHandlesCount(kernel), 2u);
    EXPECT_EQ(IsUndoneObj(kernel, h[1]), 1);
    EXPECT_EQ(IsUndoneObj(kernel, h[0]), 0);
    // This amount ignores the undo flags. The handles run from 1 to 4, and the result is one more
    // than the highest.
    EXPECT_EQ(KernGiveAllObjectsAmount(kernel), 5u);
}

TEST_F(ObjectStore, FreedHandlesAreReusedWhileTheFlagIsOn)
{
    const OBJHANDLE a = make();
    make();
    ASSERT_EQ(OBJectDelete(kernel, a), 0);
    EXPECT_EQ(make(), a);
    // Returns the previous setting. With reuse off, the freed handle 1 is passed over and the next
    // object gets 3, after 1 and 2.
    EXPECT_EQ(KernelSetEmptyFlag(kernel, 0), 1);
    EXPECT_EQ(KernGetEmptyFlag(kernel), 0);
    ASSERT_EQ(OBJectDelete(kernel, a), 0);
    EXPECT_EQ(make(), 3u);
}

TEST_F(ObjectStore, CountersFollowCreationDeletionAndKernels)
{
    // The total spans all kernels of the process, so it is compared with its value at the start
    // instead of with a fixed number.
    const uint32_t before = GetNumberOfOBJects(CLS_FIRST);
    make(CLS_FIRST);
    const OBJHANDLE b = make(CLS_FIRST);
    make(CLS_NOPROC);
    EXPECT_EQ(GetNumberOfOBJectsKernel(kernel, CLS_FIRST), 2u);
    EXPECT_EQ(GetNumberOfOBJectsKernel(kernel, CLS_NOPROC), 1u);
    EXPECT_EQ(GetNumberOfOBJectsKernel(kernel, 0), 3u);
    EXPECT_EQ(GetNumberOfOBJectsKernel(kernel, 0x7777), 0u);
    OBJectKernel *second = KernelNew();
    CreateOBJect(second, CLS_FIRST);
    // Two objects here and one in the second kernel. Killing b and deleting that kernel each take
    // one away, which leaves before + 1.
    EXPECT_EQ(GetNumberOfOBJects(CLS_FIRST), before + 3);
    KillOBJect(kernel, b);
    EXPECT_EQ(GetNumberOfOBJectsKernel(kernel, CLS_FIRST), 1u);
    EXPECT_EQ(GetOBJectClassDescrKernel(kernel, 1)->objects, 1u);
    EXPECT_EQ(GetOBJectClassKernelDescr(kernel, 1), GetOBJectClassDescrKernel(kernel, 1));
    // A deleted kernel's objects no longer count in the process totals.
    KernelDelete(second);
    EXPECT_EQ(GetNumberOfOBJects(CLS_FIRST), before + 1);
    EXPECT_EQ(GetOBJectClassID(kernel, 1), CLS_FIRST);
    EXPECT_STREQ(GetOBJectClassDescr(kernel, 1)->name, "First");
}

TEST_F(ObjectStore, InternalErrorSwitch)
{
    EXPECT_EQ(GetStateInternalErrorMessages(), 1);
    DisableInternalErrorMessages();
    EXPECT_EQ(GetStateInternalErrorMessages(), 0);
    // The switch takes no kernel, so it is turned on again here and does not stay off for later
    // tests.
    EnableInternalErrorMessages();
    EXPECT_EQ(GetStateInternalErrorMessages(), 1);
    EXPECT_EQ(KernelTimerCompactBank(), 0);
    EXPECT_EQ(ReadGormIni(0, nullptr), 0);
}

} // namespace
} // namespace kerneltest
