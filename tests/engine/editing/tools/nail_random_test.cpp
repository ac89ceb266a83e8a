// Random sequences of the nail's operations (placing it, the Transformation
// dialog's OK, its switches, deleting it, a drag's nail operations, undo and
// redo), with what must hold after each call: the page layer holds the page
// first and at most one nail, the nail's rectangle holds its position and
// lies within its layer's and all layers' rectangles, a change of the saved
// file marks the map modified, and a call that changes nothing leaves it
// unmarked.
#include "tests/engine/editing/tools/tools_fixture.h"

#include "engine/editing/set_geometry.h"
#include "engine/editing/tools/nail.h"
#include "engine/editing/tools/transform.h"
#include "engine/editing/tools/transformation_model.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/selection_list.h"

#include <random>
#include <string>

namespace {

class NailRandomTest : public ToolsTest {
protected:
    // Edges may coincide: a rectangle holds itself, and a single point passes as a rectangle of no
    // size.
    bool holds(const MAP_COORDRECT &outer, const MAP_COORDRECT &inner)
    {
        return outer.x1 <= inner.x1 && outer.y1 <= inner.y1 && outer.x2 >= inner.x2 && outer.y2 >= inner.y2;
    }

    // An ASSERT that fails here returns from this helper alone; the loop in the test asks
    // HasFatalFailure to stop as well. The step text names the operation in each message.
    void expectInvariants(const std::string &step)
    {
        const OBJHANDLE pageLayer = GetPageLayer(window);
        ASSERT_NE(pageLayer, 0u) << step;
        std::vector<OBJHANDLE> members;
        int32_t pos = -1;
        for (OBJHANDLE h = FirstReference(kernel(), pageLayer, REF_LAYER_MEMBER, &pos); h;
             h = GetReference(kernel(), pageLayer, REF_LAYER_MEMBER, &pos))
            members.push_back(h);
        ASSERT_FALSE(members.empty()) << step;
        EXPECT_EQ(GetOBJectClassID(kernel(), members[0]), CLASS_PAGE) << step;
        int nails = 0;
        for (const OBJHANDLE h : members)
            nails += GetOBJectClassID(kernel(), h) == CLASS_NAIL;
        EXPECT_LE(nails, 1) << step;
        const OBJHANDLE nail = GetNailOBJFromPage(window);
        // The finder and the count by class must agree, so a nail the finder misses, or one it
        // reports after deletion, is caught.
        EXPECT_EQ(nail != 0, nails == 1) << step;
        if (!nail)
            return;
        EXPECT_TRUE(IsOBJectInDocument(kernel(), nail)) << step;
        NailRecord n{};
        ASSERT_TRUE(NailRead(kernel(), nail, &n)) << step;
        const MAP_COORDRECT r = ObjectBoundRect(kernel(), nail);
        // The centre is passed as a rectangle with equal corners, so the same test serves for a
        // point.
        EXPECT_TRUE(holds(r, {n.centre.x, n.centre.y, n.centre.x, n.centre.y})) << step;
        const OBJHANDLE layers = GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS);
        EXPECT_TRUE(holds(ObjectBoundRect(kernel(), pageLayer), r)) << step << ": the page layer";
        EXPECT_TRUE(holds(ObjectBoundRect(kernel(), layers), r)) << step << ": all layers";
    }
};

TEST_F(NailRandomTest, RandomNailOperationsKeepTheLayerTheNailAndTheMark)
{
    const std::vector<OBJHANDLE> objects = {
        polygon({{1000, 1000}, {2000, 1000}, {2000, 2000}, {1000, 2000}}),
        polyline({{-3000, 500}, {-1000, 800}, {-500, -200}}),
        polygon({{20000, 20000}, {20500, 20000}, {20500, 21000}}),
    };
    // The fixed seed gives the same sequence on each run, so a failing step can be reached again
    // by its number.
    std::mt19937 random(1607);
    // Gives 0 to n - 1. The division is unsigned, so no negative value can come out.
    const auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    const auto coordinate = [&]() -> int32_t {
        switch (pick(4)) {
        case 0:
            // From -2000 to 5999, near the small objects.
            return int32_t(pick(8000)) - 2000;
        case 1:
            return int32_t(pick(2000000)) - 1000000;
        case 2:
            // Within 99 of either end of the range: 2147483548 to 2147483647, or the same values
            // negative. INT32_MIN itself is not drawn.
            return pick(2) ? 2147483647 - pick(100) : -2147483647 + pick(100);
        default:
            return int32_t(pick(200000)) - 100000;
        }
    };
    for (int i = 0; i < 160 && !HasFatalFailure(); ++i) {
        // Operations 0 and 1 both place the nail, so placing comes up twice as often as any other.
        // Value 8 falls to the default branch, which changes the selection.
        const int op = pick(9);
        std::string step = "step " + std::to_string(i) + " op " + std::to_string(op);
        // Every change of the saved map must mark it; the drag's nail
        // operations and undo/redo are the caller's to mark and are left out.
        const bool marks = op != 5 && op != 6 && op != 7 && op != 8;
        // Clears just the modified bit and leaves the window's other flags as they are.
        rec.flags &= uint16_t(~WNDRES_MODIFIED);
        const std::vector<char> before = marks ? saved() : std::vector<char>{};
        switch (op) {
        case 0:
        case 1: {
            // Values in braces are evaluated from left to right, so x is drawn before y and the
            // sequence stays the same with any compiler.
            const MAP_COORDPT at{coordinate(), coordinate()};
            step += " place at " + std::to_string(at.x) + "," + std::to_string(at.y);
            SetNailObj2(window, &at);
            break;
        }
        case 2: {
            TransformationModel m(window);
            TransformationValues v = m.Initial();
            if (pick(2)) {
                v.centreX = coordinate();
                v.centreY = coordinate();
            }
            // Two times in three there is no shift; otherwise it is from -100 to 99. Runs that
            // move nothing are thus mixed with real ones.
            v.shiftX = pick(3) ? 0 : int32_t(pick(200)) - 100;
            v.shiftY = pick(3) ? 0 : int32_t(pick(200)) - 100;
            // At 1e9 a point 1000 away from the centre would land 1e12 away, far past the 32-bit
            // range, so the sequence also tries values that cannot fit.
            const double scales[] = {1.0, 0.5, 2.0, 1e9};
            v.scaleX = v.scaleY = scales[pick(4)];
            const double angles[] = {0.0, 90.0, 30.0, -725.0};
            v.angle = angles[pick(4)];
            v.rotateFree = pick(2);
            v.scaleFree = pick(2);
            step += " dialog centre " + std::to_string(v.centreX) + "," + std::to_string(v.centreY);
            m.Apply(v);
            break;
        }
        case 3:
            pick(2) ? NailRotfree(window) : NailScalfree(window);
            break;
        case 4:
            // Deletes one time in three, so the nail often lives long enough for the other
            // operations to meet it.
            if (pick(3) == 0)
                NailDelete(window);
            break;
        case 5: {
            // A step is closed only if the operations moved the history's position; without a nail
            // or a selection there may be nothing to close.
            const int position = Undo_GetPositionCurStep(kernel());
            DoNailOperations(window, 1);
            if (Undo_GetPositionCurStep(kernel()) != position)
                Undo_SetNewStep(window, kernel(), UNDO_OP_NAIL_OPERATIONS);
            break;
        }
        case 6:
            Undo_Undo(kernel());
            break;
        case 7:
            Undo_Redo(kernel());
            break;
        default: {
            // Objects that have left the document are passed over, and the choice may well be
            // empty, so the nail's operations also run with nothing selected.
            std::vector<OBJHANDLE> chosen;
            for (const OBJHANDLE h : objects)
                if (IsOBJectInDocument(kernel(), h) && pick(2))
                    chosen.push_back(h);
            SetSelection(window, chosen.data(), uint32_t(chosen.size()), 0, 0);
            break;
        }
        }
        // Checked after the unmarked operations too: undo, redo and drags must keep the layer and
        // the nail in order as well.
        expectInvariants(step);
        if (marks) {
            const bool marked = modified(); // before the save clears it
            // Equality works both ways: changed bytes without the mark fail, and so does a mark
            // without changed bytes.
            EXPECT_EQ(marked, saved() != before) << step;
        }
    }
}

} // namespace
