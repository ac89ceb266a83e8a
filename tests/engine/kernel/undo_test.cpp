#include "engine/kernel/undo.h"

#include "engine/kernel/bank.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/store_upkeep.h"
#include "tests/engine/kernel/docmodel_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <random>
#include <tuple>
#include <unistd.h>

namespace {

using docmodeltest::DocModelTest;

// Everything of one object that undo and redo must give back: class, flags,
// fixed data, data space, its references (as a set: an added object that
// redo shows again is appended to its holders) and the number of references
// to it.
struct ObjectImage {
    uint32_t classIndex;
    uint16_t flags;
    std::string fixed;
    std::string data;
    std::vector<std::pair<uint16_t, OBJHANDLE>> refs;
    uint32_t incoming;

    bool operator==(const ObjectImage &) const = default;
};

using DocumentImage = std::map<OBJHANDLE, ObjectImage>;

std::string hex(const std::string &bytes)
{
    std::string out;
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        out += buf;
    }
    return out;
}

// The first difference between two documents, "" when they are the same.
std::string difference(const DocumentImage &now, const DocumentImage &expected)
{
    for (const auto &[h, e] : expected) {
        const auto it = now.find(h);
        if (it == now.end())
            return "object " + std::to_string(h) + " is missing";
        const ObjectImage &o = it->second;
        const std::string at =
            "object " + std::to_string(h) + " class index " + std::to_string(e.classIndex) + ": ";
        if (o.classIndex != e.classIndex || o.flags != e.flags)
            return at + "class or flags " + std::to_string(o.flags) + " vs " + std::to_string(e.flags);
        if (o.fixed != e.fixed)
            return at + "fixed data " + hex(o.fixed) + " vs " + hex(e.fixed);
        if (o.data != e.data)
            return at + "data space differs";
        if (o.refs != e.refs)
            return at + std::to_string(o.refs.size()) + " references vs " + std::to_string(e.refs.size());
        if (o.incoming != e.incoming)
            return at + "incoming " + std::to_string(o.incoming) + " vs " + std::to_string(e.incoming);
    }
    for (const auto &[h, o] : now)
        if (!expected.count(h))
            return "object " + std::to_string(h) + " is extra";
    return "";
}

class UndoTest : public DocModelTest {
protected:
    void SetUp() override
    {
        DocModelTest::SetUp();
        record.undoEnabled = 1;
    }

    BankDesc *bank() { return kernel->bank; }

    OBJHANDLE addPolyline(OBJHANDLE layer, int32_t x)
    {
        const OBJHANDLE h = makeObject(layer, {x, x, x + 10, x + 10});
        setPoints(h, {{x, x}, {x + 10, x + 10}});
        EXPECT_EQ(Undo_AddNew(kernel, h), 1);
        return h;
    }

    void setPoints(OBJHANDLE h, std::vector<_COORDPT> pts)
    {
        const uint32_t bytes = uint32_t(pts.size() * sizeof(_COORDPT));
        ASSERT_EQ(TransferOBJectData(kernel, h, pts.data(), bytes, 1), bytes);
        StoreField<uint32_t>(OBJectLock(kernel, h), PS_COUNT, uint32_t(pts.size()));
    }

    std::vector<_COORDPT> points(OBJHANDLE h)
    {
        std::vector<_COORDPT> pts(LoadField<uint32_t>(OBJectLock(kernel, h), PS_COUNT));
        TransferOBJectData(kernel, h, pts.data(), uint32_t(pts.size() * sizeof(_COORDPT)), 0);
        return pts;
    }

    uint32_t incoming(OBJHANDLE h) { return HeadLock(kernel, h)->refsIncoming; }

    int32_t findSelectedBack(OBJHANDLE h)
    {
        uint16_t id;
        OBJHANDLE t;
        for (int32_t n = 0; GetRef(kernel, h, &id, &t, n); ++n)
            if (id == REF_SELECTED_BACK && t == selList)
                return n;
        return -1;
    }

    bool inDocument(OBJHANDLE h)
    {
        const OBJectHead *head = HeadLock(kernel, h);
        return head && !(head->flags & (UNDO_HIDDEN_FLAGS | OBJF_DELETED));
    }

    // Hidden objects keep their slots, which still count in their targets;
    // the document's own count leaves them out. A list's largest data space
    // is a cached bound that only grows, so it is not compared.
    DocumentImage image()
    {
        std::map<OBJHANDLE, uint32_t> fromHidden;
        for (OBJHANDLE h = 1; h < bank()->firstFree; ++h) {
            const OBJectHead *head = HeadLock(kernel, h);
            if (!head || !(head->flags & UNDO_HIDDEN_FLAGS) || isSavedCopy(h))
                continue;
            uint16_t id;
            OBJHANDLE t;
            for (int32_t n = 0; GetRef(kernel, h, &id, &t, n); ++n)
                ++fromHidden[t];
        }
        DocumentImage doc;
        for (OBJHANDLE h = 1; h < bank()->firstFree; ++h) {
            const OBJectHead *head = HeadLock(kernel, h);
            if (!head || (head->flags & UNDO_HIDDEN_FLAGS))
                continue;
            const char *base = reinterpret_cast<const char *>(head);
            ObjectImage o{head->classIndex,
                          head->flags,
                          std::string(base + OBJ_HEAD_SIZE, head->refOffset - OBJ_HEAD_SIZE),
                          std::string(base + head->dataOffset, head->size - head->dataOffset),
                          {},
                          head->refsIncoming - fromHidden[h]};
            if ((GetOBJectClassID(kernel, h) & CLASSBIT_LIST) && o.fixed.size() >= GOH_MAXDATA + 4)
                o.fixed.replace(GOH_MAXDATA, 4, 4, '\0');
            uint16_t id;
            OBJHANDLE t;
            for (int32_t n = 0; GetRef(kernel, h, &id, &t, n); ++n)
                o.refs.emplace_back(id, t);
            std::sort(o.refs.begin(), o.refs.end());
            doc[h] = std::move(o);
        }
        return doc;
    }

    // The store's bookkeeping agrees with the blocks: every incoming count
    // is the number of slots that point at the object from blocks that are
    // not saved copies, and the counters count the blocks.
    void expectConsistent()
    {
        std::map<OBJHANDLE, uint32_t> pointing;
        uint32_t blocks = 0, copies = 0, deleted = 0;
        for (OBJHANDLE h = 1; h < bank()->firstFree; ++h) {
            const OBJectHead *head = HeadLock(kernel, h);
            if (!head)
                continue;
            ++blocks;
            copies += (head->flags & OBJF_UNDOCOPY) ? 1 : 0;
            deleted += (head->flags & OBJF_DELETED) ? 1 : 0;
            if (isSavedCopy(h))
                continue;
            uint16_t id;
            OBJHANDLE t;
            for (int32_t n = 0; GetRef(kernel, h, &id, &t, n); ++n)
                ++pointing[t];
        }
        for (OBJHANDLE h = 1; h < bank()->firstFree; ++h)
            if (HeadLock(kernel, h) && !isSavedCopy(h)) {
                EXPECT_EQ(incoming(h), pointing[h]) << "incoming count of " << h;
            }
        EXPECT_EQ(kernel->objects, blocks);
        EXPECT_EQ(kernel->undoCopies, copies);
        EXPECT_EQ(kernel->deleted, deleted);
    }

    bool isSavedCopy(OBJHANDLE h)
    {
        for (uint32_t i = 0; i < bank()->undoEnd; ++i) {
            const void *r = bank()->undoRecords[i];
            if (UndoRecordKind(r) == UNDO_CHANGED && static_cast<const UndoChangeRecord *>(r)->copy == h)
                return true;
        }
        return false;
    }

    // The document as the file writer stores it.
    std::vector<char> savedBytes()
    {
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("undo_test_" + std::to_string(getpid()) + ".mpd");
        EXPECT_EQ(MapSave(window, file.c_str()), 1);
        std::ifstream in(file, std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        std::filesystem::remove(file);
        return bytes;
    }

    // Runs the edit as one step: undo saves the bytes saved before it, redo
    // those saved after it.
    void expectUndoGivesBackTheFile(const std::function<void()> &edit)
    {
        ASSERT_EQ(Undo_SetNewStep(window, kernel, 9), 1);
        const std::vector<char> before = savedBytes();
        edit();
        ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_DELETE), 1);
        const std::vector<char> after = savedBytes();
        EXPECT_NE(after, before);
        ASSERT_EQ(Undo_Undo(kernel), 1);
        EXPECT_TRUE(savedBytes() == before) << "undo gives back the file saved before";
        expectConsistent();
        ASSERT_EQ(Undo_Redo(kernel), 1);
        EXPECT_TRUE(savedBytes() == after) << "redo gives back the file saved after";
        expectConsistent();
        ASSERT_EQ(Undo_Undo(kernel), 1);
        EXPECT_TRUE(savedBytes() == before) << "undo again";
    }

    // Three steps: a line added, another added, the first one changed.
    // The two lines.
    std::pair<OBJHANDLE, OBJHANDLE> threeSteps()
    {
        const OBJHANDLE first = addPolyline(layer0, 0);
        EXPECT_EQ(Undo_SetNewStep(window, kernel, 3), 1);
        const OBJHANDLE second = addPolyline(layer0, 20);
        EXPECT_EQ(Undo_SetNewStep(window, kernel, 3), 1);
        EXPECT_EQ(Undo_ChangeObject(kernel, first), 1);
        setPoints(first, {{1, 1}});
        EXPECT_EQ(Undo_SetNewStep(window, kernel, 220), 1);
        return {first, second};
    }

    void setText(OBJHANDLE text, size_t length)
    {
        std::string s(length, 't');
        ASSERT_EQ(TransferOBJectData(kernel, text, s.data(), uint32_t(length), 1), length);
    }

    std::vector<docmodeltest::WindowMessage> undoMessages()
    {
        std::vector<docmodeltest::WindowMessage> out;
        for (const auto &m : windowMessages)
            if (m.msg == MAPN_UNDOREDOSTATE || m.msg == MAPN_UNDOREDOCAPTION)
                out.push_back(m);
        return out;
    }
};

TEST_F(UndoTest, StepsCarryTheirCodesAndAreCountedAndListed)
{
    addPolyline(layer0, 0);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_CREATE_POLYLINE), 1);
    const OBJHANDLE b = addPolyline(layer0, 20);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_CREATE_POLYGON), 1);
    ASSERT_EQ(Undo_DeleteOBJect(kernel, b), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_DELETE), 1);

    EXPECT_EQ(Undo_GetPositionCurStep(kernel), 5);
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel), 3);
    EXPECT_EQ(Undo_KernelRedoStepsCount(kernel), 0);
    EXPECT_EQ(Undo_KernelStepWithIndex(kernel, 0, 1), UNDO_OP_DELETE);
    EXPECT_EQ(Undo_KernelStepWithIndex(kernel, 2, 1), UNDO_OP_CREATE_POLYLINE);
    EXPECT_EQ(Undo_KernelStepWithIndex(kernel, 3, 1), 0);
    EXPECT_EQ(Undo_KernelStepWithIndex(kernel, -1, 1), 0);

    ASSERT_EQ(Undo_Undo(kernel), 1);
    ASSERT_EQ(Undo_Undo(kernel), 1);
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel), 1);
    EXPECT_EQ(Undo_KernelRedoStepsCount(kernel), 2);
    EXPECT_EQ(Undo_KernelStepWithIndex(kernel, 0, 0), UNDO_OP_CREATE_POLYGON);
    EXPECT_EQ(Undo_KernelStepWithIndex(kernel, 1, 0), UNDO_OP_DELETE);
    EXPECT_EQ(Undo_KernelStepWithIndex(kernel, 0, 1), UNDO_OP_CREATE_POLYLINE);

    // The first step has no marker below it and goes back to position 0.
    ASSERT_EQ(Undo_Undo(kernel), 1);
    EXPECT_EQ(Undo_GetPositionCurStep(kernel), -1);
    EXPECT_EQ(Undo_Undo(kernel), 0);
    EXPECT_EQ(Undo_KernelRedoStepsCount(kernel), 3);
}

TEST_F(UndoTest, NewStepSendsCaptionsThenStatesAndSkipsTheMarkerOnAnEmptyHistory)
{
    ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_DELETE), 1);
    EXPECT_EQ(Undo_GetPositionCurStep(kernel), -1) << "no marker at position 0";
    const std::vector<docmodeltest::WindowMessage> expected = {
        {MAPN_UNDOREDOCAPTION, MAPN_UNDO, 0},
        {MAPN_UNDOREDOCAPTION, MAPN_REDO, 0},
        {MAPN_UNDOREDOSTATE, MAPN_ENABLE, MAPN_UNDO},
        {MAPN_UNDOREDOSTATE, MAPN_DISABLE, MAPN_REDO},
    };
    EXPECT_EQ(undoMessages(), expected);

    windowMessages.clear();
    addPolyline(layer0, 0);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_CREATE_POLYLINE), 1);
    ASSERT_GE(undoMessages().size(), 1u);
    EXPECT_EQ(undoMessages()[0], (docmodeltest::WindowMessage{MAPN_UNDOREDOCAPTION, MAPN_UNDO, 3}));

    // Recording switched off: no marker; the records join the next step.
    record.undoEnabled = 0;
    addPolyline(layer0, 50);
    EXPECT_EQ(Undo_SetNewStep(window, kernel, 260), 0);
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel), 0) << "the last record is not a marker";
    record.undoEnabled = 1;
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 260), 1);
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel), 2);
}

TEST_F(UndoTest, UndoingAnAdditionHidesTheObjectAndRedoShowsIt)
{
    const uint32_t before = GetNumberOfOBJectsKernel(kernel, 0);
    const OBJHANDLE a = addPolyline(layer0, 0);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 3), 1);
    EXPECT_EQ(targets(layer0, REF_LAYER_MEMBER), std::vector<OBJHANDLE>{a});

    ASSERT_EQ(Undo_Undo(kernel), 1);
    EXPECT_FALSE(inDocument(a));
    EXPECT_EQ(IsOBJectUndoDeleted(kernel, a), 1);
    EXPECT_EQ(IsOBJectUndoCopy(kernel, a), 1);
    EXPECT_TRUE(targets(layer0, REF_LAYER_MEMBER).empty());
    EXPECT_EQ(GetNumberOfOBJectsKernel(kernel, 0), before);
    expectConsistent();

    ASSERT_EQ(Undo_Redo(kernel), 1);
    EXPECT_TRUE(inDocument(a));
    EXPECT_EQ(targets(layer0, REF_LAYER_MEMBER), std::vector<OBJHANDLE>{a});
    EXPECT_EQ(GetNumberOfOBJectsKernel(kernel, 0), before + 1);
    EXPECT_EQ(Undo_Redo(kernel), 0);
    expectConsistent();
}

TEST_F(UndoTest, UndoingADeletionBringsBackEveryLink)
{
    const OBJHANDLE a = addPolyline(layer0, 0);
    const OBJHANDLE b = addPolyline(layer0, 20);
    const OBJHANDLE c = addPolyline(layer0, 40);
    const std::vector<OBJHANDLE> aspectBefore = targets(aspect, REF_GROUP_MEMBER);
    const OBJHANDLE g = makeGroup(aspect, {a, b});
    ASSERT_EQ(Undo_AddNew(kernel, g), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 9), 1);
    const DocumentImage saved = image();

    ASSERT_EQ(Undo_DeleteTree(kernel, g), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_DELETE), 1);
    EXPECT_FALSE(inDocument(g));
    EXPECT_FALSE(inDocument(a));
    EXPECT_TRUE(inDocument(c));
    EXPECT_EQ(targets(layer0, REF_LAYER_MEMBER), std::vector<OBJHANDLE>{c});
    EXPECT_EQ(targets(aspect, REF_GROUP_MEMBER), aspectBefore);
    expectConsistent();

    ASSERT_EQ(Undo_Undo(kernel), 1);
    EXPECT_EQ(difference(image(), saved), "");
    // Shown objects are back where they stood in their layer's drawing order.
    EXPECT_EQ(targets(layer0, REF_LAYER_MEMBER), (std::vector<OBJHANDLE>{a, b, c}));
    EXPECT_EQ(targets(g, REF_GROUP_MEMBER), (std::vector<OBJHANDLE>{a, b}));
    expectConsistent();

    ASSERT_EQ(Undo_Redo(kernel), 1);
    EXPECT_FALSE(inDocument(b));
    expectConsistent();
}

// Deleted objects come back at the slots they held in their layer, their
// group, the aspect and the selection list, whatever order they went in.
struct DeletionCase {
    const char *name;
    std::vector<int> deleted; // drawables, in deletion order
    bool group;               // the group of drawables 4 and 5 goes as a tree
    std::vector<int> selected;
};

void PrintTo(const DeletionCase &c, std::ostream *os) { *os << c.name; }

class UndoDeletionTest : public UndoTest, public testing::WithParamInterface<DeletionCase> {};

TEST_P(UndoDeletionTest, UndoneDeletionsSaveTheBytesSavedBefore)
{
    const DeletionCase &c = GetParam();
    std::vector<OBJHANDLE> drawables;
    for (int i = 0; i < 9; ++i)
        drawables.push_back(addPolyline(layer0, 20 * i));
    const OBJHANDLE first = makeGroup(aspect, {drawables[0]});
    const OBJHANDLE middle = makeGroup(aspect, {drawables[4], drawables[5]});
    const OBJHANDLE last = makeGroup(aspect, {drawables[8]});
    for (OBJHANDLE g : {first, middle, last})
        ASSERT_EQ(Undo_AddNew(kernel, g), 1);
    std::vector<OBJHANDLE> selection;
    for (int i : c.selected)
        selection.push_back(drawables[size_t(i)]);
    SetSelection(window, selection.data(), uint32_t(selection.size()), 0, 0);
    const std::vector<OBJHANDLE> order = targets(layer0, REF_LAYER_MEMBER);
    const std::vector<OBJHANDLE> groupOrder = targets(aspect, REF_GROUP_MEMBER);

    expectUndoGivesBackTheFile([&] {
        for (int i : c.deleted)
            ASSERT_EQ(Undo_DeleteTree(kernel, drawables[size_t(i)]), 1);
        if (c.group) {
            ASSERT_EQ(Undo_DeleteTree(kernel, middle), 1);
        }
    });
    EXPECT_EQ(targets(layer0, REF_LAYER_MEMBER), order);
    EXPECT_EQ(targets(aspect, REF_GROUP_MEMBER), groupOrder);
    EXPECT_EQ(targets(middle, REF_GROUP_MEMBER), (std::vector<OBJHANDLE>{drawables[4], drawables[5]}));
    EXPECT_EQ(selected(), selection);
}

INSTANTIATE_TEST_SUITE_P(Cases, UndoDeletionTest,
                         testing::Values(DeletionCase{"OneFromTheMiddle", {3}, false, {}},
                                         DeletionCase{"SeveralInOneStep", {2, 6, 4}, false, {}},
                                         DeletionCase{"NeighboursLastFirst", {5, 4, 3}, false, {}},
                                         DeletionCase{"SelectedOnes", {3, 5}, false, {1, 3, 5, 7}},
                                         DeletionCase{"AGroupFromTheMiddleOfItsAspect", {}, true, {}},
                                         DeletionCase{"AGroupAndDrawablesAroundIt", {6, 1}, true, {4}}),
                         [](const testing::TestParamInfo<DeletionCase> &info) { return info.param.name; });

// Deletions in random order from a layer of many objects, in one step: the
// layer lists the objects left in their order, and undo gives back the
// whole layer in its order and the saved file byte for byte. A second round
// deletes others from the layer that undo filled again.
TEST_F(UndoTest, RandomDeletionsFromALongLayerComeBackInItsOrder)
{
    std::vector<OBJHANDLE> drawables;
    for (int i = 0; i < 400; ++i)
        drawables.push_back(addPolyline(layer0, 3 * i));
    const std::vector<OBJHANDLE> order = targets(layer0, REF_LAYER_MEMBER);
    for (const unsigned seed : {11u, 12u}) {
        std::vector<OBJHANDLE> doomed = drawables;
        std::shuffle(doomed.begin(), doomed.end(), std::mt19937(seed));
        doomed.resize(150);
        std::vector<OBJHANDLE> left;
        for (OBJHANDLE h : order)
            if (std::find(doomed.begin(), doomed.end(), h) == doomed.end())
                left.push_back(h);
        expectUndoGivesBackTheFile([&] {
            for (OBJHANDLE h : doomed)
                ASSERT_EQ(Undo_DeleteOBJect(kernel, h), 1);
            EXPECT_EQ(targets(layer0, REF_LAYER_MEMBER), left) << "seed " << seed;
        });
        EXPECT_EQ(targets(layer0, REF_LAYER_MEMBER), order) << "seed " << seed;
        expectConsistent();
    }
}

// The members that deletions take out of a long layer leave holes in its
// slots, closed up later in one pass. Whatever reads the layer between the
// deletions (look-ups of one member, counts, walks both ways, slot by slot)
// finds it as if each deletion had closed it up at once, and every save,
// every step closed, undone and redone gives the bytes of a run that closes
// the layer up after each deletion. Each case deletes in its own random
// order and reads, saves and closes steps at its own pace.
struct HoleCase {
    const char *name;
    unsigned seed;
    int readEvery; // deletions between two reads of the layer; 0 for none
    int saveEvery; // deletions between two saves; 0 for none
    int stepEvery; // deletions in each step, which is undone and redone; 0 for one step
    int deleted;   // of the layer's 300 lines
};

void PrintTo(const HoleCase &c, std::ostream *os) { *os << c.name; }

class UndoHoleTest : public UndoTest, public testing::WithParamInterface<HoleCase> {
protected:
    struct Slot {
        uint16_t id;
        OBJHANDLE target;
        bool operator==(const Slot &) const = default;
    };

    std::vector<Slot> slotsOf(OBJHANDLE holder)
    {
        std::vector<Slot> out;
        Slot s{};
        for (int32_t n = 0; GetRef(kernel, holder, &s.id, &s.target, n); ++n)
            out.push_back(s);
        return out;
    }

    // One of three reads, in turn: look-ups of single members (which leave
    // the holes waiting), the counts, and the walks.
    void readLayer(int kind, const std::vector<Slot> &slots, const std::vector<OBJHANDLE> &members,
                   std::mt19937 &random)
    {
        if (kind == 0) {
            for (int k = 0; k < 6 && !slots.empty(); ++k) {
                const size_t at = std::uniform_int_distribution<size_t>(0, slots.size() - 1)(random);
                EXPECT_EQ(FindExactRef(kernel, layer0, slots[at].id, slots[at].target, 0), int32_t(at));
                EXPECT_EQ(FindTargetSlot(kernel, layer0, slots[at].target, 0), int32_t(at));
            }
            return;
        }
        if (kind == 1) {
            EXPECT_EQ(GetNumberOfReferencesFrom(kernel, layer0, 0), slots.size());
            EXPECT_EQ(GetNumberOfReferencesFrom(kernel, layer0, REF_LAYER_MEMBER), members.size());
            return;
        }
        EXPECT_EQ(targets(layer0, REF_LAYER_MEMBER), members);
        std::vector<OBJHANDLE> backwards;
        int32_t pos = -1;
        for (OBJHANDLE t = LastReference(kernel, layer0, REF_LAYER_MEMBER, &pos); t;
             t = PrevReference(kernel, layer0, REF_LAYER_MEMBER, &pos))
            backwards.push_back(t);
        EXPECT_TRUE(std::equal(backwards.rbegin(), backwards.rend(), members.begin(), members.end()));
        EXPECT_EQ(slotsOf(layer0), slots);
    }

    // The saved file, and the layer's block as it stands after the save:
    // files keep no spare slots, blocks do.
    void keep(std::vector<std::vector<char>> &files)
    {
        files.push_back(savedBytes());
        const auto *block = reinterpret_cast<const char *>(HeadLock(kernel, layer0));
        files.emplace_back(block, block + HeadLock(kernel, layer0)->size);
    }

    // Deletes the doomed lines in their order; closingUp closes the layer up
    // after each deletion. The bytes of every save and of both sides of
    // every step, in their order.
    std::vector<std::vector<char>> run(const std::vector<OBJHANDLE> &doomed, bool closingUp, bool &sawHoles)
    {
        const HoleCase &c = GetParam();
        std::mt19937 random(c.seed + 1);
        std::vector<std::vector<char>> files;
        std::vector<Slot> slots = slotsOf(layer0);
        std::vector<OBJHANDLE> members = targets(layer0, REF_LAYER_MEMBER);
        const std::vector<OBJHANDLE> first = members;
        int steps = 1;
        EXPECT_EQ(Undo_SetNewStep(window, kernel, 9), 1);
        std::vector<OBJHANDLE> before = members;
        keep(files);
        for (size_t i = 0; i < doomed.size(); ++i) {
            const int done = int(i) + 1;
            EXPECT_EQ(Undo_DeleteOBJect(kernel, doomed[i]), 1);
            std::erase(members, doomed[i]);
            std::erase_if(slots, [&](const Slot &s) { return s.target == doomed[i]; });
            if (closingUp)
                SettleSlots(kernel, layer0);
            sawHoles = sawHoles || HeldSlotCount(kernel, layer0) != HeadLock(kernel, layer0)->refsHeld;
            if (!closingUp && c.readEvery && done % c.readEvery == 0)
                readLayer(done / c.readEvery % 3, slots, members, random);
            if (c.saveEvery && done % c.saveEvery == 0)
                keep(files);
            if (c.stepEvery && done % c.stepEvery == 0) {
                EXPECT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_DELETE), 1);
                keep(files);
                EXPECT_EQ(Undo_Undo(kernel), 1);
                EXPECT_EQ(targets(layer0, REF_LAYER_MEMBER), before) << "undo after " << done;
                keep(files);
                EXPECT_EQ(Undo_Redo(kernel), 1);
                EXPECT_EQ(targets(layer0, REF_LAYER_MEMBER), members) << "redo after " << done;
                EXPECT_EQ(slotsOf(layer0), slots) << "redo after " << done;
                ++steps;
                before = members;
            }
        }
        EXPECT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_DELETE), 1);
        keep(files);
        EXPECT_EQ(targets(layer0, REF_LAYER_MEMBER), members);
        EXPECT_EQ(staleFields(layer0, REF_LAYER_MEMBER), "");
        for (int k = 0; k < steps; ++k)
            EXPECT_EQ(Undo_Undo(kernel), 1);
        EXPECT_EQ(targets(layer0, REF_LAYER_MEMBER), first);
        keep(files);
        expectConsistent();
        return files;
    }
};

TEST_P(UndoHoleTest, ReadersAndFilesNeverMeetAHole)
{
    const HoleCase &c = GetParam();
    for (int i = 0; i < 300; ++i)
        addPolyline(layer0, 3 * i);
    std::vector<OBJHANDLE> doomed = targets(layer0, REF_LAYER_MEMBER);
    std::shuffle(doomed.begin(), doomed.end(), std::mt19937(c.seed));
    doomed.resize(size_t(c.deleted));
    bool closedUpHoles = false, holes = false;
    const std::vector<std::vector<char>> closedUp = run(doomed, true, closedUpHoles);
    ASSERT_FALSE(closedUpHoles);
    const std::vector<std::vector<char>> withHoles = run(doomed, false, holes);
    EXPECT_TRUE(holes) << "no deletion left a hole";
    ASSERT_EQ(withHoles.size(), closedUp.size());
    for (size_t i = 0; i < closedUp.size(); ++i)
        EXPECT_TRUE(withHoles[i] == closedUp[i]) << (i % 2 ? "block " : "file ") << i / 2 << " differs";
}

INSTANTIATE_TEST_SUITE_P(Cases, UndoHoleTest,
                         testing::Values(HoleCase{"OneStepNoReads", 3, 0, 0, 0, 220},
                                         HoleCase{"ReadAfterEachDeletion", 4, 1, 0, 0, 220},
                                         HoleCase{"ReadsAndSaves", 5, 3, 17, 0, 220},
                                         HoleCase{"StepsUndoneAndRedone", 6, 5, 0, 40, 220},
                                         HoleCase{"EverythingOften", 7, 2, 11, 23, 220},
                                         HoleCase{"NearlyAllGoInOneStep", 8, 0, 0, 0, 296},
                                         HoleCase{"NearlyAllGoWithReads", 9, 4, 29, 0, 296}),
                         [](const testing::TestParamInfo<HoleCase> &info) { return info.param.name; });

// An object that a holder lists more than once, among other objects, comes
// back to every slot it held, and its deletion takes out exactly its own.
struct RepeatedLinkCase {
    const char *name;
    std::string group; // the group's members in order: 'h' the deleted object, 'a'..'c' others
};

void PrintTo(const RepeatedLinkCase &c, std::ostream *os) { *os << c.name; }

class UndoRepeatedLinkTest : public UndoTest, public testing::WithParamInterface<RepeatedLinkCase> {};

TEST_P(UndoRepeatedLinkTest, TheDeletedObjectComesBackToEverySlot)
{
    const std::string &arrangement = GetParam().group;
    std::map<char, OBJHANDLE> object;
    for (char name : std::string("habc"))
        object[name] = addPolyline(layer0, 20 * int32_t(object.size()));
    const OBJHANDLE g = makeGroup(aspect, {});
    ASSERT_EQ(Undo_AddNew(kernel, g), 1);
    std::vector<OBJHANDLE> members, others;
    for (char name : arrangement) {
        ASSERT_NE(InsertRefInPos(kernel, g, REF_GROUP_MEMBER, object[name], -1, -1), OBJ_INVALID);
        members.push_back(object[name]);
        if (name != 'h')
            others.push_back(object[name]);
    }
    ASSERT_EQ(targets(g, REF_GROUP_MEMBER), members);
    const std::vector<OBJHANDLE> layerOrder = targets(layer0, REF_LAYER_MEMBER);

    expectUndoGivesBackTheFile([&] {
        ASSERT_EQ(Undo_DeleteOBJect(kernel, object['h']), 1);
        EXPECT_EQ(targets(g, REF_GROUP_MEMBER), others);
        EXPECT_EQ(staleFields(g, REF_GROUP_MEMBER), "");
    });
    EXPECT_EQ(targets(g, REF_GROUP_MEMBER), members);
    EXPECT_EQ(targets(layer0, REF_LAYER_MEMBER), layerOrder);
    EXPECT_EQ(staleFields(g, REF_GROUP_MEMBER), "");
    expectConsistent();
}

INSTANTIATE_TEST_SUITE_P(Cases, UndoRepeatedLinkTest,
                         testing::Values(RepeatedLinkCase{"ApartAmongOthers", "ahbhc"},
                                         RepeatedLinkCase{"SideBySideFirst", "hhab"},
                                         RepeatedLinkCase{"FirstAndLast", "habch"},
                                         RepeatedLinkCase{"ThreeTimes", "ahhbh"}),
                         [](const testing::TestParamInfo<RepeatedLinkCase> &info) {
                             return info.param.name;
                         });

// A list's largest data space follows its members when those at the largest
// leave it or shrink, one after another, also when several share it and when
// the last of them goes; undo and redo give it back.
struct LargestCase {
    const char *name;
    std::vector<int> points; // point count of each line of the layer
    // Each edit: a line and the point count it shrinks to, or -1 to delete it.
    std::vector<std::pair<int, int>> edits;
};

void PrintTo(const LargestCase &c, std::ostream *os) { *os << c.name; }

class UndoLargestTest : public UndoTest, public testing::WithParamInterface<LargestCase> {};

TEST_P(UndoLargestTest, ListsLargestDataSpaceFollowsTheMembersThatStay)
{
    const LargestCase &c = GetParam();
    std::vector<OBJHANDLE> lines;
    for (int n : c.points) {
        const OBJHANDLE h = addPolyline(layer0, 20 * int32_t(lines.size()));
        setPoints(h, std::vector<_COORDPT>(size_t(n), {1, 2}));
        lines.push_back(h);
    }
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 3), 1);
    auto maxOf = [&](OBJHANDLE h) { return SendOBJectMessage(kernel, 0, h, 0, GRM_GETMAXDATASPACE, 0, 0); };
    ASSERT_EQ(staleFields(layer0, REF_LAYER_MEMBER), "");
    const LRESULT before = maxOf(layer0);
    const std::vector<char> savedBefore = savedBytes();
    for (const auto &[line, points] : c.edits) {
        const OBJHANDLE h = lines[size_t(line)];
        if (points < 0) {
            ASSERT_EQ(Undo_DeleteOBJect(kernel, h), 1);
        } else {
            ASSERT_EQ(Undo_ChangeObject(kernel, h), 1);
            setPoints(h, std::vector<_COORDPT>(size_t(points), {1, 2}));
            const int64_t spare = int64_t(DataSpaceSize(kernel, h)) - points * int64_t(sizeof(_COORDPT));
            ASSERT_GT(spare, 0);
            ASSERT_NE(ReSizeOBJect(kernel, h, -int32_t(spare)), 0u);
        }
        EXPECT_EQ(staleFields(layer0, REF_LAYER_MEMBER), "") << "after an edit of line " << line;
        EXPECT_EQ(staleFields(layers, REF_LAYER_MEMBER), "") << "after an edit of line " << line;
    }
    ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_DELETE), 1);
    EXPECT_LT(maxOf(layer0), before);
    const LRESULT after = maxOf(layer0);

    ASSERT_EQ(Undo_Undo(kernel), 1);
    EXPECT_EQ(maxOf(layer0), before);
    EXPECT_EQ(staleFields(layer0, REF_LAYER_MEMBER), "");
    EXPECT_TRUE(savedBytes() == savedBefore);
    ASSERT_EQ(Undo_Redo(kernel), 1);
    EXPECT_EQ(maxOf(layer0), after);
    EXPECT_EQ(staleFields(layer0, REF_LAYER_MEMBER), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UndoLargestTest,
    testing::Values(LargestCase{"BothLargestGoOneByOne", {2, 6, 3, 6}, {{1, -1}, {3, -1}}},
                    LargestCase{"TheOnlyLargestGoes", {2, 6, 3}, {{1, -1}}},
                    LargestCase{"ThreeShareItAndAllGo", {6, 6, 2, 6}, {{3, -1}, {0, -1}, {1, -1}}},
                    LargestCase{"TheLargestShrinkOneByOne", {2, 6, 6}, {{1, 1}, {2, 4}}},
                    LargestCase{"ShrinkThenDelete", {8, 2, 8}, {{0, 4}, {2, -1}}},
                    LargestCase{"EveryLineGoes", {4, 4}, {{0, -1}, {1, -1}}}),
    [](const testing::TestParamInfo<LargestCase> &info) { return info.param.name; });

// A step that makes a holder's reference block grow or shrink, undone, saves
// the bytes saved before: the file does not keep the spare slots that the
// growing and shrinking leave behind.
TEST_F(UndoTest, ReferenceBlocksResizedByAStepSaveAsBeforeWhenUndone)
{
    for (int i = 0; i < 5; ++i)
        addPolyline(layer0, 20 * i);
    expectUndoGivesBackTheFile([&] {
        for (int i = 0; i < 12; ++i)
            addPolyline(layer0, 300 + 20 * i);
    });
    expectUndoGivesBackTheFile([&] {
        const std::vector<OBJHANDLE> order = targets(layer0, REF_LAYER_MEMBER);
        for (size_t i = 1; i < order.size(); ++i)
            ASSERT_EQ(Undo_DeleteTree(kernel, order[i]), 1);
    });
    // Added to a group and taken out again in one step.
    const std::vector<OBJHANDLE> order = targets(layer0, REF_LAYER_MEMBER);
    const OBJHANDLE g = makeGroup(aspect, {order[0]});
    ASSERT_EQ(Undo_AddNew(kernel, g), 1);
    expectUndoGivesBackTheFile([&] {
        std::vector<OBJHANDLE> added;
        for (int i = 0; i < 8; ++i) {
            added.push_back(addPolyline(layer0, 600 + 20 * i));
            ASSERT_EQ(PutInGroup(kernel, added.back(), g), 1);
        }
        for (size_t i = 0; i + 1 < added.size(); ++i)
            ASSERT_EQ(Undo_DeleteOBJect(kernel, added[i]), 1);
    });
}

TEST_F(UndoTest, UndoingAChangeExchangesTheBlocksAndKeepsTheLinks)
{
    const OBJHANDLE a = addPolyline(layer0, 0);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 3), 1);
    const std::vector<_COORDPT> original = points(a);
    const DocumentImage saved = image();

    ASSERT_EQ(Undo_ChangeObject(kernel, a), 1);
    setPoints(a, {{5, 5}, {6, 6}, {7, 7}});
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 220), 1);
    expectConsistent();

    ASSERT_EQ(Undo_Undo(kernel), 1);
    EXPECT_EQ(points(a).size(), original.size());
    EXPECT_EQ(difference(image(), saved), "");
    expectConsistent();

    ASSERT_EQ(Undo_Redo(kernel), 1);
    EXPECT_EQ(points(a).size(), 3u);
    EXPECT_EQ(targets(layer0, REF_LAYER_MEMBER), std::vector<OBJHANDLE>{a});
    expectConsistent();
}

TEST_F(UndoTest, UndoingAChangeRepairsTheSelectionLinks)
{
    const OBJHANDLE a = addPolyline(layer0, 0);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 3), 1);
    ASSERT_EQ(Undo_ChangeObject(kernel, a), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 250), 1);
    // Selected after the change was recorded: the saved block has no link.
    ASSERT_NE(InsertRefInPos(kernel, selList, REF_SELECTED, a, -1, -1), OBJ_INVALID);
    ASSERT_EQ(Undo_Undo(kernel), 1);
    EXPECT_GE(findSelectedBack(a), 0);
    expectConsistent();
}

// Redo exchanges the same blocks as undo and makes the same repair: a text
// selected between an undone change and its redo keeps its link back to the
// selection list.
TEST_F(UndoTest, RedoRepairsTheSelectionLinksToo)
{
    const OBJHANDLE text = makeObject(layer0, {0, 0, 10, 10}, CLASS_TEXT);
    ASSERT_EQ(Undo_AddNew(kernel, text), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_CREATE_TEXT), 1);
    ASSERT_EQ(Undo_Reset(kernel), 1);
    ASSERT_EQ(Undo_ChangeObject(kernel, text), 1);
    ASSERT_NE(ReSizeOBJectData(kernel, text, 16), 0u);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 224), 1);
    ASSERT_EQ(Undo_Undo(kernel), 1);
    ASSERT_EQ(SetSelection(window, &text, 1, 0, 0), 1u);
    ASSERT_EQ(Undo_Redo(kernel), 1);
    EXPECT_EQ(selected(), std::vector<OBJHANDLE>{text});
    EXPECT_GE(findSelectedBack(text), 0);
    EXPECT_TRUE(graphFlags(text) & GF_SELECTED);
    expectConsistent();
    // Deselected before the undo: the object follows the list again.
    SelListClear(kernel, selList);
    ASSERT_EQ(Undo_Undo(kernel), 1);
    EXPECT_TRUE(selected().empty());
    EXPECT_LT(findSelectedBack(text), 0);
    EXPECT_FALSE(graphFlags(text) & (GF_SELECTED | GF_DRAWNSELECTED));
    expectConsistent();
}

// The selection list is found from the document's root, not by climbing
// first back links: an object whose group lost its parent is repaired too.
TEST_F(UndoTest, SelectionRepairDoesNotClimbACutChain)
{
    const OBJHANDLE a = CreateOBJect(kernel, CLASS_POLYLINE);
    const OBJHANDLE g = makeGroup(aspect, {});
    ASSERT_EQ(PutInGroup(kernel, a, g), 1); // the first back link of a names g
    ASSERT_NE(InsertLayerRef(kernel, a, layer0), OBJ_INVALID);
    ASSERT_EQ(Undo_DeleteOBJect(kernel, aspect), 1); // g has no parent now
    ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_DELETE), 1);
    ASSERT_EQ(Undo_ChangeObject(kernel, a), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 250), 1);
    ASSERT_NE(InsertRefInPos(kernel, selList, REF_SELECTED, a, -1, -1), OBJ_INVALID);
    ASSERT_EQ(Undo_Undo(kernel), 1);
    EXPECT_GE(findSelectedBack(a), 0);
    expectConsistent();
}

// A change undone while the object sits on another layer than its saved
// block names: the block decides, and both layers agree with it.
TEST_F(UndoTest, UndoingAChangeRelinksTheLayersTheBlockNames)
{
    const OBJHANDLE second = CreateLayerOBJect(kernel, layers, 1, "second");
    const OBJHANDLE a = addPolyline(layer0, 0);
    const OBJHANDLE b = addPolyline(layer0, 20);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 3), 1);
    ASSERT_EQ(Undo_ChangeObject(kernel, a), 1);
    ASSERT_NE(RemoveNthReference(kernel, a, FindReference(kernel, a, REF_LAYER_BACK, layer0)), OBJ_INVALID);
    ASSERT_NE(InsertLayerRef(kernel, a, second), OBJ_INVALID);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_CHANGE_LAYER), 1);
    ASSERT_EQ(Undo_Undo(kernel), 1);
    // Linked again, a is appended to the end of its old layer.
    EXPECT_EQ(targets(layer0, REF_LAYER_MEMBER), (std::vector<OBJHANDLE>{b, a}));
    EXPECT_TRUE(targets(second, REF_LAYER_MEMBER).empty());
    expectConsistent();
    ASSERT_EQ(Undo_Redo(kernel), 1);
    EXPECT_EQ(targets(layer0, REF_LAYER_MEMBER), std::vector<OBJHANDLE>{b});
    EXPECT_EQ(targets(second, REF_LAYER_MEMBER), std::vector<OBJHANDLE>{a});
    expectConsistent();
}

// Fields that lists derive from their members come back with undo: the
// active layer, the layer's largest data space, the selection list's current
// object; and no field names an object that undo hid.
TEST_F(UndoTest, ListFieldsComeBackWithUndoAndRedo)
{
    const OBJHANDLE second = CreateLayerOBJect(kernel, layers, 1, "second");
    const OBJHANDLE a = addPolyline(layer0, 0);
    const OBJHANDLE b = addPolyline(layer0, 20);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 3), 1);
    ASSERT_EQ(LayersActiveLayerSet(kernel, layers, layer0), 1);
    ASSERT_EQ(SetSelection(window, &b, 1, 0, 0), 1u);
    auto maxOf = [&](OBJHANDLE h) { return SendOBJectMessage(kernel, 0, h, 0, GRM_GETMAXDATASPACE, 0, 0); };
    auto current = [&] { return LoadField<int32_t>(OBJectLock(kernel, selList), GOH_SELSLOT); };
    auto lastDeselected = [&] {
        return LoadField<uint32_t>(OBJectLock(kernel, selList), offsetof(SelList, lastDeselected));
    };
    const LRESULT maxBefore = maxOf(layer0);
    const int32_t currentBefore = current();
    ASSERT_EQ(currentBefore, int32_t(b));
    const uint32_t lastBefore = lastDeselected();

    // One step deletes the active layer's selected object and grows another.
    ASSERT_EQ(Undo_DeleteOBJect(kernel, b), 1);
    EXPECT_NE(lastDeselected(), b) << "names an object undo hid";
    ASSERT_EQ(Undo_ChangeObject(kernel, a), 1);
    const _COORDRECT old = bound(a);
    setPoints(a, std::vector<_COORDPT>(40, {1, 1}));
    SendOBJectMessage(kernel, 0, a, 0, GRM_INVALIDATE, 0, LPARAM(&old));
    ASSERT_EQ(Undo_DeleteTree(kernel, layer0), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_DELETE_LAYER), 1);
    EXPECT_EQ(GetActiveLayer(kernel, layers), second);
    const LRESULT maxAfter = maxOf(second);

    ASSERT_EQ(Undo_Undo(kernel), 1);
    EXPECT_EQ(GetActiveLayer(kernel, layers), layer0);
    EXPECT_EQ(maxOf(layer0), maxBefore);
    EXPECT_EQ(current(), currentBefore);
    EXPECT_EQ(lastDeselected(), lastBefore);
    expectConsistent();
    ASSERT_EQ(Undo_Redo(kernel), 1);
    EXPECT_EQ(GetActiveLayer(kernel, layers), second);
    EXPECT_EQ(maxOf(second), maxAfter);
    EXPECT_NE(current(), int32_t(b));
    expectConsistent();
}

// Lines given new points (or none) and moved to another layer, each in a
// step of its own: after undoing and redoing everything, no layer keeps the
// rectangle of a line it no longer holds.
TEST_F(UndoTest, LayersKeepNoRectangleOfObjectsTheyLeftAfterUndoAllAndRedoAll)
{
    const OBJHANDLE layerOf[3] = {layer0, CreateLayerOBJect(kernel, layers, 1, "second"),
                                  CreateLayerOBJect(kernel, layers, 2, "third")};
    Undo_Reset(kernel);
    // A line made on one layer, then given new points and moved to another.
    auto makeAndMove = [&](int from, int to, int32_t x, std::vector<_COORDPT> points) {
        const OBJHANDLE h = addPolyline(layerOf[from], x);
        ASSERT_EQ(Undo_SetNewStep(window, kernel, 3), 1);
        ASSERT_EQ(Undo_ChangeObject(kernel, h), 1);
        const _COORDRECT old = bound(h);
        GraphTest::setPoints(h, points); // with the line's new rectangle
        SendOBJectMessage(kernel, 0, h, 0, GRM_INVALIDATE, 0, LPARAM(&old));
        ASSERT_NE(RemoveNthReference(kernel, h, FindReference(kernel, h, REF_LAYER_BACK, layerOf[from])),
                  OBJ_INVALID);
        ASSERT_NE(InsertLayerRef(kernel, h, layerOf[to]), OBJ_INVALID);
        ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_CHANGE_LAYER), 1);
    };
    makeAndMove(0, 1, -930592, {{6999489, 2000000}, {7000000, 2000010}});
    makeAndMove(2, 0, 747597, {}); // no points left: an empty rectangle
    while (Undo_Undo(kernel)) {
    }
    for (OBJHANDLE l : layerOf)
        EXPECT_EQ(staleFields(l, REF_LAYER_MEMBER), "") << "undo all, layer " << l;
    while (Undo_Redo(kernel)) {
    }
    for (OBJHANDLE l : layerOf)
        EXPECT_EQ(staleFields(l, REF_LAYER_MEMBER), "") << "redo all, layer " << l;
    EXPECT_EQ(staleFields(layers, REF_LAYER_MEMBER), "") << "redo all";
}

// Lines of a class that counts how often its rectangle or data space is
// asked for, laid out as polylines.
constexpr uint16_t kCountedLine = 0x00E5;
int g_linesAsked = 0;

LRESULT countedLineProc(OBJectKernel *kernel, OBJHANDLE sender, OBJHANDLE receiver, uint16_t subCode,
                        uint16_t message, WPARAM wParam, LPARAM lParam)
{
    if (message == GRM_GETBOUNDRECT || message == GRM_GETMAXDATASPACE)
        ++g_linesAsked;
    return DefGraphOBjectProc(kernel, sender, receiver, subCode, message, wParam, lParam);
}

// Closing a step of deletions leaves a layer with the rectangle and largest
// data space of the members left, as undo and redo do; a layer that its
// deleted members left clear of its edges and largest gets them without
// asking every member. Eighty lines on a diagonal, two of them (5 and 9)
// with the largest data space.
TEST_F(UndoTest, ClosingADeletionStepGivesTheLayerTheFieldsOfTheMembersLeft)
{
    if (!IsClassRegistered(kCountedLine))
        ASSERT_GE(
            RegisterOBJectClass(kCountedLine, 52, 4, 16, nullptr, countedLineProc, OBJ_APPEND, "Counted"), 0);
    constexpr int kLines = 80;
    struct Case {
        std::vector<int> deleted;
        bool walksAll; // a deleted line held an edge or the only largest left
    };
    const Case cases[] = {
        {{12, 40, 66}, false}, {{5}, false},         {{9, 30}, false},      {{5, 9}, true},
        {{0, 33}, true},       {{kLines - 1}, true}, {{9, 5, 0, 79}, true}, {{20, 21, 22}, false},
    };
    for (const Case &c : cases) {
        const OBJHANDLE layer = CreateLayerOBJect(kernel, layers, 5, "counted");
        std::vector<OBJHANDLE> lines;
        for (int i = 0; i < kLines; ++i) {
            const int32_t x = 10 * i;
            const OBJHANDLE h = makeObject(layer, {x, x, x + 5, x + 5}, kCountedLine);
            setPoints(h, std::vector<_COORDPT>(i == 5 || i == 9 ? 6 : 2, {x, x}));
            ASSERT_EQ(Undo_AddNew(kernel, h), 1);
            lines.push_back(h);
        }
        ASSERT_EQ(Undo_SetNewStep(window, kernel, 3), 1);
        ASSERT_EQ(staleFields(layer, REF_LAYER_MEMBER), "");
        for (const int i : c.deleted)
            ASSERT_EQ(Undo_DeleteOBJect(kernel, lines[size_t(i)]), 1);
        g_linesAsked = 0;
        ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_DELETE), 1);
        const std::string label = ::testing::PrintToString(c.deleted);
        if (!c.walksAll)
            EXPECT_LT(g_linesAsked, kLines / 2) << label;
        EXPECT_EQ(targets(layer, REF_LAYER_MEMBER).size(), size_t(kLines) - c.deleted.size()) << label;
        EXPECT_EQ(staleFields(layer, REF_LAYER_MEMBER), "") << "deleted " << label;
        EXPECT_EQ(staleFields(layers, REF_LAYER_MEMBER), "") << "deleted " << label;
        ASSERT_EQ(Undo_Undo(kernel), 1);
        EXPECT_EQ(targets(layer, REF_LAYER_MEMBER), lines) << label;
        EXPECT_EQ(staleFields(layer, REF_LAYER_MEMBER), "") << "undone " << label;
        ASSERT_EQ(Undo_Redo(kernel), 1);
        EXPECT_EQ(staleFields(layer, REF_LAYER_MEMBER), "") << "redone " << label;
        expectConsistent();
    }
}

// A layer that another passes its rectangle on to holds that one's
// rectangle until it computes its own: closing a step that deletes one of
// its members gives it its members' rectangle, as undo and redo do.
TEST_F(UndoTest, ClosingADeletionStepGivesALinkedLayerItsMembersRectangle)
{
    const OBJHANDLE below = CreateLayerOBJect(kernel, layers, 5, "below");
    std::vector<OBJHANDLE> lines;
    for (int32_t x = 0; x < 100; x += 10)
        lines.push_back(addPolyline(below, x));
    const OBJHANDLE above = CreateLayerOBJect(kernel, layers, 6, "above");
    ASSERT_NE(InsertRefInPos(kernel, above, REF_LAYER_LINK, below, -1, -1), OBJ_INVALID);
    // Its rectangle, around everything below, passed on to the layer below.
    ASSERT_EQ(Undo_AddNew(kernel, makeObject(above, {-5000, -5000, 5000, 5000})), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 3), 1);
    ASSERT_NE(staleFields(below, REF_LAYER_MEMBER), "") << "the layer above did not pass its rectangle on";
    ASSERT_EQ(Undo_DeleteOBJect(kernel, lines[4]), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_DELETE), 1);
    EXPECT_EQ(staleFields(below, REF_LAYER_MEMBER), "");
    ASSERT_EQ(Undo_Undo(kernel), 1);
    ASSERT_EQ(Undo_Redo(kernel), 1);
    EXPECT_EQ(staleFields(below, REF_LAYER_MEMBER), "") << "redone";
}

// A text that grows and moves from one group to another in one step: undo
// and redo leave neither group with the text's data space.
TEST_F(UndoTest, GroupsLargestDataSpacesFollowATextMovedBetweenThem)
{
    const OBJHANDLE text = makeObject(layer0, {0, 0, 10, 10}, CLASS_TEXT);
    setText(text, 40);
    const OBJHANDLE g1 = makeGroup(aspect, {text, addPolyline(layer0, 50)});
    const OBJHANDLE g2 = makeGroup(aspect, {addPolyline(layer0, 90)});
    for (OBJHANDLE h : {text, g1, g2})
        ASSERT_EQ(Undo_AddNew(kernel, h), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 3), 1);
    ASSERT_EQ(Undo_ChangeObject(kernel, text), 1);
    setText(text, 400);
    ASSERT_NE(RemoveNthReference(kernel, text, FindReference(kernel, text, REF_GROUP_PARENT, g1)),
              OBJ_INVALID);
    ASSERT_EQ(PutInGroup(kernel, text, g2), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_GROUPING), 1);
    for (const char *when : {"undo", "redo"}) {
        ASSERT_EQ(when[0] == 'u' ? Undo_Undo(kernel) : Undo_Redo(kernel), 1);
        for (OBJHANDLE g : {g1, g2})
            EXPECT_EQ(staleFields(g, REF_GROUP_MEMBER), "") << when << " group " << g;
        EXPECT_EQ(staleFields(aspect, REF_GROUP_MEMBER), "") << when;
    }
}

// Objects that a step deleted are hidden by undo and take no new link, as
// group or layer or as member. A line put into a deleted group used to pass
// its rectangle on to the aspect and the groups' root through the hidden
// group's link back to them, though neither lists the group any more; the
// line's next edit left them with it for good.
TEST_F(UndoTest, NothingIsLinkedIntoOrFromAnObjectUndoHid)
{
    const OBJHANDLE second = CreateLayerOBJect(kernel, layers, 1, "second");
    const OBJHANDLE third = CreateLayerOBJect(kernel, layers, 2, "third"); // in no group
    const OBJHANDLE grouped = makeGroup(aspect, {addPolyline(third, 0), addPolyline(third, 20)});
    const OBJHANDLE free = makeGroup(aspect, {addPolyline(third, 40)});
    for (OBJHANDLE h : {grouped, free})
        ASSERT_EQ(Undo_AddNew(kernel, h), 1);
    const OBJHANDLE deleted = addPolyline(third, 60);
    const OBJHANDLE kept = addPolyline(third, 80);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 3), 1);
    for (OBJHANDLE h : {grouped, second, deleted})
        ASSERT_EQ(Undo_DeleteTree(kernel, h), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_DELETE), 1);
    for (OBJHANDLE h : {grouped, second, deleted})
        ASSERT_FALSE(inDocument(h));

    const struct {
        const char *what;
        OBJHANDLE object, to;
        bool layer;
    } cases[] = {
        {"into a deleted group", kept, grouped, false},
        {"onto a deleted layer", kept, second, true},
        {"a deleted line into a group", deleted, free, false},
        {"a deleted line onto a layer", deleted, layer0, true},
    };
    const std::pair<OBJHANDLE, uint16_t> lists[] = {{aspect, REF_GROUP_MEMBER}, {groups, REF_GROUP_MEMBER},
                                                    {free, REF_GROUP_MEMBER},   {third, REF_LAYER_MEMBER},
                                                    {layer0, REF_LAYER_MEMBER}, {layers, REF_LAYER_MEMBER}};
    int32_t far = 5000000;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const uint16_t members = c.layer ? REF_LAYER_MEMBER : REF_GROUP_MEMBER;
        const std::vector<OBJHANDLE> before = targets(c.to, members);
        const OBJHANDLE group = FirstReference(kernel, c.object, REF_GROUP_PARENT, nullptr);
        const OBJHANDLE layer = FirstReference(kernel, c.object, REF_LAYER_BACK, nullptr);
        if (c.layer) {
            EXPECT_EQ(InsertLayerRef(kernel, c.object, c.to), OBJ_INVALID);
        } else {
            EXPECT_EQ(PutInGroup(kernel, c.object, c.to), 0);
        }
        EXPECT_EQ(targets(c.to, members), before);
        EXPECT_EQ(FirstReference(kernel, c.object, REF_GROUP_PARENT, nullptr), group) << "keeps its group";
        EXPECT_EQ(FirstReference(kernel, c.object, REF_LAYER_BACK, nullptr), layer) << "keeps its layer";
        // The object's next edit: new points far from everything, as an
        // editing step gives them.
        const _COORDRECT old = bound(c.object);
        far += 100000;
        GraphTest::setPoints(c.object, {{far, 2000000}, {far + 10, 2000010}});
        SendOBJectMessage(kernel, 0, c.object, 0, GRM_INVALIDATE, 0, LPARAM(&old));
        for (const auto &[list, id] : lists)
            EXPECT_EQ(staleFields(list, id), "") << "list " << list;
    }
    EXPECT_EQ(PutInGroup(kernel, kept, free), 1) << "a group in the document takes it";
    EXPECT_EQ(staleFields(aspect, REF_GROUP_MEMBER), "");
    expectConsistent();
}

// An object that undo hid keeps its links back to the lists that held it;
// changing it (through a handle kept from before) tells them nothing.
TEST_F(UndoTest, ListsTakeNothingFromAnObjectUndoHid)
{
    const OBJHANDLE line = addPolyline(layer0, 0);
    const OBJHANDLE text = makeObject(layer0, {30, 30, 40, 40}, CLASS_TEXT);
    const OBJHANDLE g = makeGroup(aspect, {line, text, addPolyline(layer0, 50)});
    for (OBJHANDLE h : {text, g})
        ASSERT_EQ(Undo_AddNew(kernel, h), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 3), 1);
    ASSERT_EQ(Undo_DeleteOBJect(kernel, line), 1);
    ASSERT_EQ(Undo_DeleteOBJect(kernel, text), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_DELETE), 1);
    ASSERT_FALSE(inDocument(line));

    const _COORDRECT old = bound(line);
    GraphTest::setPoints(line, {{-930592, 0}, {7000000, 2000010}});
    SendOBJectMessage(kernel, 0, line, 0, GRM_INVALIDATE, 0, LPARAM(&old));
    setText(text, 500);
    for (const auto &[list, members] :
         {std::pair{g, REF_GROUP_MEMBER}, std::pair{aspect, REF_GROUP_MEMBER},
          std::pair{groups, REF_GROUP_MEMBER}, std::pair{layer0, REF_LAYER_MEMBER},
          std::pair{layers, REF_LAYER_MEMBER}})
        EXPECT_EQ(staleFields(list, members), "") << "list " << list;
}

// An added object that went into its holders before their other members
// comes back there with redo, not at their ends: undoing every step and
// redoing them gives the saved bytes of before, slot for slot.
TEST_F(UndoTest, RedoPutsAddedObjectsBackWhereTheyStoodInTheirHolders)
{
    const OBJHANDLE x = addPolyline(layer0, 0);
    const OBJHANDLE y = addPolyline(layer0, 20);
    const OBJHANDLE g = makeGroup(aspect, {x, y});
    ASSERT_EQ(Undo_AddNew(kernel, g), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_GROUPING), 1);
    const OBJHANDLE a = makeObject(0, {5, 5, 15, 15});
    ASSERT_NE(InsertRefInPos(kernel, layer0, REF_LAYER_MEMBER, a, 0, -1), OBJ_INVALID);
    ASSERT_NE(InsertRefInPos(kernel, g, REF_GROUP_MEMBER, a, 1, -1), OBJ_INVALID);
    ASSERT_EQ(Undo_AddNew(kernel, a), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_CREATE_POLYLINE), 1);
    addPolyline(layer0, 40);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, UNDO_OP_CREATE_POLYLINE), 1);
    const std::vector<OBJHANDLE> layerOrder = targets(layer0, REF_LAYER_MEMBER);
    const std::vector<OBJHANDLE> groupOrder = targets(g, REF_GROUP_MEMBER);
    ASSERT_EQ(layerOrder.front(), a);
    const std::vector<char> drawn = savedBytes();
    for (int round = 0; round < 2; ++round) {
        while (Undo_Undo(kernel)) {
        }
        while (Undo_Redo(kernel)) {
        }
        EXPECT_EQ(targets(layer0, REF_LAYER_MEMBER), layerOrder) << "round " << round;
        EXPECT_EQ(targets(g, REF_GROUP_MEMBER), groupOrder) << "round " << round;
        EXPECT_TRUE(savedBytes() == drawn) << "round " << round;
    }
    // Undone again half way, and redone.
    ASSERT_EQ(Undo_Undo(kernel), 1);
    ASSERT_EQ(Undo_Undo(kernel), 1);
    ASSERT_EQ(Undo_Redo(kernel), 1);
    ASSERT_EQ(Undo_Redo(kernel), 1);
    EXPECT_EQ(targets(layer0, REF_LAYER_MEMBER), layerOrder);
    expectConsistent();
}

// The selection list's current and last deselected objects chosen after a
// step was recorded come back when the step is undone and redone.
TEST_F(UndoTest, SelectionFieldsChosenAfterAStepComeBackWithItsRedo)
{
    const OBJHANDLE a = addPolyline(layer0, 0);
    const OBJHANDLE b = addPolyline(layer0, 20);
    const OBJHANDLE c = addPolyline(layer0, 40);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 3), 1);
    ASSERT_EQ(Undo_ChangeObject(kernel, c), 1);
    setPoints(c, {{1, 1}, {2, 2}});
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 220), 1);
    const OBJHANDLE ab[] = {a, b};
    ASSERT_EQ(SetSelection(window, ab, 2, 0, 0), 2u);
    auto current = [&] { return LoadField<int32_t>(OBJectLock(kernel, selList), GOH_SELSLOT); };
    auto lastDeselected = [&] {
        return LoadField<uint32_t>(OBJectLock(kernel, selList), offsetof(SelList, lastDeselected));
    };
    ASSERT_EQ(current(), int32_t(b));
    ASSERT_NE(RemoveReference(kernel, selList, REF_SELECTED, b), OBJ_INVALID); // the current one goes
    ASSERT_EQ(current(), int32_t(a));
    ASSERT_EQ(lastDeselected(), b);

    ASSERT_EQ(Undo_Undo(kernel), 1);
    ASSERT_EQ(Undo_Redo(kernel), 1);
    EXPECT_EQ(current(), int32_t(a));
    EXPECT_EQ(lastDeselected(), b);
    // And the step below, undone and redone with it.
    ASSERT_EQ(Undo_Undo(kernel), 1);
    ASSERT_EQ(Undo_Undo(kernel), 1);
    ASSERT_EQ(Undo_Redo(kernel), 1);
    ASSERT_EQ(Undo_Redo(kernel), 1);
    EXPECT_EQ(current(), int32_t(a));
    EXPECT_EQ(lastDeselected(), b);
    expectConsistent();
}

TEST_F(UndoTest, ANewChangeDropsTheRedoBranchAndFreesItsObjects)
{
    const auto [keep, dropped] = threeSteps();
    const uint32_t layerIncoming = incoming(layer0);

    ASSERT_EQ(Undo_Undo(kernel), 1);
    ASSERT_EQ(Undo_Undo(kernel), 1);
    EXPECT_EQ(incoming(layer0), layerIncoming) << "the hidden object still holds its layer";

    ASSERT_EQ(Undo_AddNew(kernel, addPolyline(0, 90)), 1);
    EXPECT_EQ(Undo_KernelRedoStepsCount(kernel), 0) << "nothing to redo while the step is recorded";
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 3), 1);
    EXPECT_EQ(BankLock(bank(), dropped), nullptr) << "freed with the redo branch";
    EXPECT_EQ(incoming(layer0), layerIncoming - 1) << "its link no longer counts in the layer";
    EXPECT_EQ(Undo_KernelRedoStepsCount(kernel), 0);
    EXPECT_EQ(Undo_Redo(kernel), 0);
    EXPECT_EQ(points(keep).size(), 2u) << "the undone change stays undone";
    expectConsistent();
}

// An operation that records its objects and then finds nothing to do drops
// its records: the steps waiting to be redone come back with the document
// as it was, and go only when a step with content is closed or the history
// is replayed past them.
TEST_F(UndoTest, AStepThatComesToNothingKeepsTheStepsToRedo)
{
    struct Case {
        const char *what;
        std::function<void(OBJHANDLE keep)> run;
        bool redoKept;
    };
    const auto recordChange = [this](OBJHANDLE keep) {
        ASSERT_EQ(Undo_ChangeObject(kernel, layer0), 1);
        ASSERT_EQ(Undo_ChangeObject(kernel, keep), 1);
        setPoints(keep, {{7, 7}, {8, 8}, {9, 9}});
    };
    const Case cases[] = {
        {"all records dropped",
         [&](OBJHANDLE keep) {
             const int position = Undo_GetPositionCurStep(kernel);
             recordChange(keep);
             Undo_DropSince(kernel, position);
         },
         true},
        {"an added object dropped with its record",
         [&](OBJHANDLE) {
             const int position = Undo_GetPositionCurStep(kernel);
             addPolyline(layer0, 300);
             Undo_DropSince(kernel, position);
         },
         true},
        {"records taken back one by one, then the branch freed",
         [&](OBJHANDLE keep) {
             const int position = Undo_GetPositionCurStep(kernel);
             recordChange(keep);
             while (Undo_GetPositionCurStep(kernel) > position)
                 ASSERT_NE(Undo_One(kernel), nullptr);
             ASSERT_EQ(Undo_FreeFromCur(kernel), 1);
         },
         true},
        {"some records dropped, the step closed with the rest",
         [&](OBJHANDLE keep) {
             ASSERT_EQ(Undo_ChangeObject(kernel, layer0), 1);
             const int position = Undo_GetPositionCurStep(kernel);
             recordChange(keep);
             Undo_DropSince(kernel, position);
             ASSERT_EQ(Undo_SetNewStep(window, kernel, 261), 1);
         },
         false},
        {"the step closed with content",
         [&](OBJHANDLE keep) {
             recordChange(keep);
             ASSERT_EQ(Undo_SetNewStep(window, kernel, 220), 1);
         },
         false},
        {"undone while still open",
         [&](OBJHANDLE keep) {
             recordChange(keep);
             ASSERT_EQ(Undo_Undo(kernel), 1);
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Undo_Reset(kernel), 1);
        const auto [keep, added] = threeSteps();
        const DocumentImage after = image();
        ASSERT_EQ(Undo_Undo(kernel), 1);
        ASSERT_EQ(Undo_Undo(kernel), 1);
        const DocumentImage undone = image();
        ASSERT_EQ(Undo_KernelRedoStepsCount(kernel), 2);

        c.run(keep);
        if (c.redoKept) {
            EXPECT_EQ(image(), undone) << "the document is as it was";
            EXPECT_TRUE(Undo_HasRedoStep(kernel));
            EXPECT_EQ(Undo_KernelRedoStepsCount(kernel), 2);
            expectConsistent();
            ASSERT_EQ(Undo_Redo(kernel), 1);
            ASSERT_EQ(Undo_Redo(kernel), 1);
            EXPECT_TRUE(inDocument(added));
            EXPECT_EQ(image(), after) << "both steps redone";
        } else {
            EXPECT_FALSE(Undo_HasRedoStep(kernel));
            EXPECT_EQ(Undo_KernelRedoStepsCount(kernel), 0);
            EXPECT_EQ(BankLock(bank(), added), nullptr) << "freed with the redo branch";
        }
        expectConsistent();
    }
}

TEST_F(UndoTest, ResetMakesDeletionsFinalAndLowersTheTargetsCounts)
{
    const OBJHANDLE a = addPolyline(layer0, 0);
    const OBJHANDLE b = addPolyline(layer0, 20);
    const OBJHANDLE g = makeGroup(aspect, {a, b});
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 3), 1);
    const uint32_t layerIncoming = incoming(layer0);
    const uint32_t aspectIncoming = incoming(aspect);
    const uint32_t live = GetNumberOfOBJectsKernel(kernel, 0);

    ASSERT_EQ(Undo_DeleteTree(kernel, g), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 100), 1);
    ASSERT_EQ(Undo_ChangeObject(kernel, layer0), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 261), 1);
    EXPECT_EQ(GetNumberOfOBJectsKernel(kernel, 0), live - 3);

    ASSERT_EQ(Undo_Reset(kernel), 1);
    EXPECT_EQ(BankLock(bank(), a), nullptr);
    EXPECT_EQ(BankLock(bank(), g), nullptr);
    EXPECT_EQ(incoming(layer0), layerIncoming - 2);
    EXPECT_EQ(incoming(aspect), aspectIncoming - 1);
    EXPECT_EQ(GetNumberOfOBJectsKernel(kernel, 0), live - 3);
    EXPECT_EQ(kernel->undoCopies, 0u);
    EXPECT_EQ(Undo_Undo(kernel), 0);
    EXPECT_EQ(Undo_GetPositionCurStep(kernel), -1);
    expectConsistent();
}

TEST_F(UndoTest, ResetFreesATargetThatWasDeletedWhileTheHiddenObjectHeldIt)
{
    const OBJHANDLE holder = addPolyline(layer0, 0);
    const OBJHANDLE extra = CreateOBJect(kernel, CLASS_EXTRA);
    ASSERT_NE(InsertRefInPos(kernel, holder, REF_EXTRA, extra, -1, -1), OBJ_INVALID);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 3), 1);
    ASSERT_EQ(Undo_DeleteOBJect(kernel, holder), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 100), 1);
    // The hidden holder's link still counts: deleting the target keeps it.
    EXPECT_GT(OBJectDelete(kernel, extra), 0);
    ASSERT_NE(BankLock(bank(), extra), nullptr);

    ASSERT_EQ(Undo_Reset(kernel), 1);
    EXPECT_EQ(BankLock(bank(), holder), nullptr);
    EXPECT_EQ(BankLock(bank(), extra), nullptr) << "went with its last reference";
    expectConsistent();
}

TEST_F(UndoTest, TwoMarkersInARowAreOneStepEach)
{
    addPolyline(layer0, 0);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 3), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 100), 1);
    ASSERT_EQ(Undo_GetPositionCurStep(kernel), 2);
    ASSERT_EQ(Undo_Undo(kernel), 1);
    EXPECT_EQ(Undo_GetPositionCurStep(kernel), 1) << "only the upper marker passed";
    ASSERT_EQ(Undo_Redo(kernel), 1);
    EXPECT_EQ(Undo_GetPositionCurStep(kernel), 2);
}

TEST_F(UndoTest, DeferredResetFreesTheHistoryAtTheNextRecord)
{
    const OBJHANDLE a = addPolyline(layer0, 0);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 3), 1);
    ASSERT_EQ(Undo_DeleteOBJect(kernel, a), 1);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 100), 1);
    ASSERT_EQ(Undo_SetResetNext(kernel, 1), 1);
    windowMessages.clear();
    Undo_SendCaptions(window, kernel);
    ASSERT_EQ(undoMessages().size(), 2u);
    EXPECT_EQ(undoMessages()[0].lParam, 0) << "no caption while a reset is pending";

    addPolyline(layer0, 30);
    EXPECT_EQ(Undo_IsResetNextT(kernel), 0u);
    EXPECT_EQ(BankLock(bank(), a), nullptr);
    EXPECT_EQ(Undo_GetPositionCurStep(kernel), 0) << "only the new record";
    expectConsistent();
}

TEST_F(UndoTest, GoingToASavedStepAndBack)
{
    for (int i = 0; i < 4; ++i) {
        addPolyline(layer0, i * 20);
        ASSERT_EQ(Undo_SetNewStep(window, kernel, uint16_t(2 + i)), 1);
    }
    const int savedStep = Undo_CurrentStep(kernel).index;
    ASSERT_EQ(Undo_Undo(kernel), 1);
    ASSERT_EQ(Undo_Undo(kernel), 1);
    const int here = Undo_CurrentStep(kernel).index;
    int out = 0;
    EXPECT_EQ(GoToSavedRedo(kernel, savedStep, &out), 2);
    EXPECT_EQ(out, 1);
    EXPECT_EQ(Undo_CurrentStep(kernel).index, savedStep);
    EXPECT_EQ(GoToSavedUndo(kernel, here, &out), 2);
    EXPECT_EQ(Undo_CurrentStep(kernel).index, here);
}

TEST_F(UndoTest, CaptionsOfTheOperationCodes)
{
    const std::pair<uint16_t, const char *> cases[] = {
        {0, ""},
        {9, "Create Group"},
        {10, "Create Group"},
        {1, "Unrecognized Operation"},
        {999, "Unrecognized Operation"},
        {100, "Delete"},
        {222, "Node dragging"},
        {400, "Import from OS MasterMap file"},
    };
    for (const auto &[code, text] : cases) {
        std::string caption = "x";
        GiveOperationHumanName(&caption, code);
        EXPECT_EQ(caption, text) << code;
    }
}

TEST_F(UndoTest, BadInputFailsAndChangesNothing)
{
    const OBJHANDLE a = addPolyline(layer0, 0);
    ASSERT_EQ(Undo_SetNewStep(window, kernel, 3), 1);
    const OBJHANDLE freed = CreateOBJect(kernel, CLASS_POLYLINE);
    OBJectDelete(kernel, freed);
    const DocumentImage saved = image();
    const int position = Undo_GetPositionCurStep(kernel);

    for (OBJHANDLE h : {OBJHANDLE(0), freed, OBJHANDLE(0x7FFFFFFF)}) {
        EXPECT_EQ(Undo_AddNew(kernel, h), 0) << h;
        EXPECT_EQ(Undo_DeleteOBJect(kernel, h), 0) << h;
        EXPECT_EQ(Undo_ChangeObject(kernel, h), 0) << h;
        EXPECT_EQ(Undo_DeleteTree(kernel, h), 0) << h;
        EXPECT_EQ(CheckIfObjectExists(kernel, h), 0) << h;
        EXPECT_EQ(IsOBJectUndoCopy(kernel, h), 0) << h;
    }
    EXPECT_EQ(Undo_AddNew(nullptr, a), 0);
    EXPECT_EQ(Undo_DeleteOBJect(nullptr, a), 0);
    EXPECT_EQ(Undo_ChangeObject(nullptr, a), 0);
    EXPECT_EQ(Undo_Undo(nullptr), 0);
    EXPECT_EQ(Undo_Redo(nullptr), 0);
    EXPECT_EQ(Undo_One(nullptr), nullptr);
    EXPECT_EQ(Redo_One(nullptr), nullptr);
    EXPECT_EQ(Undo_Reset(nullptr), 0);
    EXPECT_EQ(Undo_GetPositionCurStep(nullptr), -1);
    EXPECT_EQ(Undo_KernelUndoStepsCount(nullptr), 0);
    EXPECT_EQ(ReplaceSelList(nullptr, a, nullptr), nullptr);
    EXPECT_EQ(ReplaceSelList(kernel, 0x7FFFFFFF, nullptr), nullptr);
    EXPECT_EQ(Undo_SetNewStep(0, kernel, 3), 0);
    EXPECT_EQ(Undo_SetNewStep(window, nullptr, 3), 0);
    EXPECT_EQ(CopySelList(window, kernel, 0), 0);
    EXPECT_EQ(CopySelList(0, kernel, a), 0);

    // Deleting an object twice records it once.
    ASSERT_EQ(Undo_DeleteOBJect(kernel, a), 1);
    EXPECT_EQ(Undo_DeleteOBJect(kernel, a), 0);
    ASSERT_EQ(Undo_Undo(kernel), 1);
    EXPECT_EQ(difference(image(), saved), "");
    EXPECT_EQ(Undo_GetPositionCurStep(kernel), position);
}

TEST_F(UndoTest, SavedSelectionCopyIsAFreshByteCopy)
{
    ASSERT_EQ(CopySelList(window, kernel, selList), 1);
    void *first = record.selCopy;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::memcmp(first, HeadLock(kernel, selList), HeadLock(kernel, selList)->size), 0);
    ASSERT_EQ(CopySelList(window, kernel, selList), 1);
    EXPECT_NE(record.selCopy, nullptr);
    // Putting the copy into the slot and back restores the slot's block.
    void *live = ReplaceSelList(kernel, selList, record.selCopy);
    EXPECT_EQ(ReplaceSelList(kernel, selList, live), record.selCopy);
    EXPECT_EQ(BankLock(bank(), selList), live);
    std::free(record.selCopy);
    record.selCopy = nullptr;
}

TEST_F(UndoTest, UndoListSelectedObjectIsRemapped)
{
    const OBJHANDLE a = addPolyline(layer0, 0);
    SendOBJectMessage(kernel, 0, undo, 0, GRM_SETSELECTED, WPARAM(a), 0);
    EXPECT_EQ(Undo_ListSelectedGet(kernel, undo), a);
    ASSERT_EQ(Undo_RemapListSelected(kernel, undo, [a](OBJHANDLE h) { return h == a ? 7u : 0u; }), 1);
    EXPECT_EQ(Undo_ListSelectedGet(kernel, undo), 7u);
    ASSERT_EQ(Undo_RemapListSelected(kernel, undo, [](OBJHANDLE) { return 0u; }), 1);
    EXPECT_EQ(Undo_ListSelectedGet(kernel, undo), 0u) << "a vanished object leaves no selection";
    EXPECT_EQ(Undo_RemapListSelected(kernel, layer0, [](OBJHANDLE h) { return h; }), 0);
}

// Random edits, undos and redos against the document as it was after each
// step: every object's content, references and counts must come back.
TEST_F(UndoTest, RandomEditUndoRedoSequencesGiveBackTheSavedDocuments)
{
    std::mt19937 rng(20240917);
    auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    const OBJHANDLE layer1 = CreateLayerOBJect(kernel, layers, 1, "second");
    ASSERT_NE(layer1, 0u);
    const OBJHANDLE layerOf[2] = {layer0, layer1};
    Undo_Reset(kernel);

    std::vector<DocumentImage> saved{image()};
    size_t at = 0;
    auto liveDrawables = [&] {
        std::vector<OBJHANDLE> out;
        for (OBJHANDLE l : layerOf)
            for (OBJHANDLE h : targets(l, REF_LAYER_MEMBER))
                out.push_back(h);
        return out;
    };
    auto ungrouped = [&] {
        std::vector<OBJHANDLE> out;
        for (OBJHANDLE h : liveDrawables())
            if (!FirstReference(kernel, h, REF_GROUP_PARENT, nullptr))
                out.push_back(h);
        return out;
    };

    for (int round = 0; round < 400; ++round) {
        const int op = pick(10);
        if (op < 3) {
            addPolyline(layerOf[pick(2)], pick(1000));
            ASSERT_EQ(Undo_SetNewStep(window, kernel, 3), 1);
        } else if (op == 3) {
            const std::vector<OBJHANDLE> free = ungrouped();
            if (free.size() < 2)
                continue;
            const OBJHANDLE g = makeGroup(aspect, {free[0], free[1]});
            ASSERT_EQ(Undo_AddNew(kernel, g), 1);
            ASSERT_EQ(Undo_SetNewStep(window, kernel, 201), 1);
        } else if (op == 4) {
            const std::vector<OBJHANDLE> live = liveDrawables();
            if (live.empty())
                continue;
            ASSERT_EQ(Undo_DeleteTree(kernel, live[size_t(pick(int(live.size())))]), 1);
            ASSERT_EQ(Undo_SetNewStep(window, kernel, 100), 1);
        } else if (op == 5) {
            const std::vector<OBJHANDLE> live = liveDrawables();
            if (live.empty())
                continue;
            const OBJHANDLE h = live[size_t(pick(int(live.size())))];
            ASSERT_EQ(Undo_ChangeObject(kernel, h), 1);
            std::vector<_COORDPT> pts(size_t(1 + pick(5)));
            for (_COORDPT &p : pts)
                p = {pick(500), pick(500)};
            setPoints(h, pts);
            ASSERT_EQ(Undo_SetNewStep(window, kernel, 220), 1);
        } else if (op < 8) {
            const int steps = Undo_KernelUndoStepsCount(kernel);
            const int want = 1 + pick(3);
            int undone = 0;
            while (undone < want && Undo_Undo(kernel))
                ++undone;
            ASSERT_EQ(undone, std::min(want, steps));
            ASSERT_EQ(size_t(steps), at);
            at -= size_t(std::min<int>(undone, int(at)));
            ASSERT_EQ(difference(image(), saved[at]), "") << "after undo, round " << round;
            expectConsistent();
            continue;
        } else {
            int n = 1 + pick(3), redone = 0;
            while (n-- > 0 && Undo_Redo(kernel))
                ++redone;
            at += size_t(redone);
            ASSERT_LT(at, saved.size());
            ASSERT_EQ(difference(image(), saved[at]), "") << "after redo, round " << round;
            expectConsistent();
            continue;
        }
        saved.resize(at + 1);
        saved.push_back(image());
        ++at;
        expectConsistent();
        if (HasFatalFailure())
            return;
    }
    // Everything undone gives the empty document again.
    while (Undo_Undo(kernel)) {
    }
    EXPECT_EQ(difference(image(), saved[0]), "");
    ASSERT_EQ(Undo_Reset(kernel), 1);
    EXPECT_EQ(difference(image(), saved[0]), "");
    expectConsistent();
}

} // namespace
