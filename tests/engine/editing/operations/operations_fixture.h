// A map window with undo recording for the editing operations, and the
// check that every operation is one undo step: the document saved before,
// after the operation, after undo and after redo.
#pragma once

#include "engine/editing/operations/operation_support.h"
#include "engine/editing/set_geometry.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/map_obj_arr.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_access.h"
#include "engine/editing/window_level/window_heights.h"
#include "engine/editing/window_level/window_selection.h"
#include "platform/message_box.h"
#include "tests/engine/editing/editing_fixture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

class OperationsTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        if (HasFatalFailure())
            return;
        rec.undoEnabled = 1;
        previousBoxHook = SetMessageBoxHook([this](const MessageBoxRequest &r) {
            boxes.push_back(r);
            boxUnderWaitCursor.push_back(WaitCursor::Showing());
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook(previousBoxHook);
        EditingTest::TearDown();
    }

    // The document as the file writer stores it, selection included.
    std::vector<char> saved()
    {
        const std::string file = (folders.path() + "/doc.mpd").toStdString();
        EXPECT_EQ(MapSave(window, file.c_str()), 1);
        std::ifstream in(file, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    }

    // Runs the operation and checks that it made exactly one undo step
    // with the code: undo gives back the file saved before, redo the file
    // saved after, and the map is marked modified.
    void expectOneUndoStep(const std::function<void()> &operation, uint16_t code)
    {
        expectOneStepOn(operation, code, [this] { return saved(); });
    }

    // The same, with the document read as state() reads it.
    template <typename State>
    void expectOneStepOn(const std::function<void()> &operation, uint16_t code, const State &state)
    {
        const auto before = state();
        const int stepsBefore = Undo_KernelUndoStepsCount(kernel());
        rec.flags &= uint16_t(~WNDRES_MODIFIED);
        operation();
        EXPECT_TRUE(rec.flags & WNDRES_MODIFIED) << "the map is marked modified";
        ASSERT_EQ(Undo_KernelUndoStepsCount(kernel()), stepsBefore + 1) << "one step";
        EXPECT_EQ(Undo_CurrentStep(kernel()).code, code);
        const auto after = state();
        EXPECT_NE(after, before) << "the operation changed the document";
        ASSERT_EQ(Undo_Undo(kernel()), 1);
        const auto undone = state();
        if constexpr (std::is_same_v<std::remove_cv_t<decltype(undone)>, std::vector<char>>)
            EXPECT_EQ(undone, before)
                << "undo restores the document byte for byte" << firstDifference(undone, before);
        else
            EXPECT_EQ(undone, before) << "undo gives back the document as it was";
        ASSERT_EQ(Undo_Redo(kernel()), 1);
        EXPECT_EQ(state(), after) << "redo gives the document after the operation";
    }

    static std::string firstDifference(const std::vector<char> &a, const std::vector<char> &b)
    {
        size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i])
            ++i;
        std::string dump = "\n";
        for (size_t k = (i > 48 ? i - 48 : 0); k < i + 48 && k < a.size() && k < b.size(); ++k) {
            char t[16];
            std::snprintf(t, sizeof t, "%02x/%02x%s", uint8_t(a[k]), uint8_t(b[k]),
                          k % 16 == 15 ? "\n" : " ");
            dump += t;
        }
        return dump + " (sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
               ", first difference at " + std::to_string(i) + ")";
    }

    // Runs the operation and checks that it left the document and the
    // history alone.
    void expectNoChange(const std::function<void()> &operation)
    {
        const std::vector<char> before = saved();
        const int stepsBefore = Undo_KernelUndoStepsCount(kernel());
        operation();
        EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), stepsBefore) << "no step";
        EXPECT_EQ(saved(), before) << "nothing changed";
    }

    // A polygon or polyline with heights in the active layer, and the points
    // of an object with their heights.
    OBJHANDLE withHeights(uint16_t cls, const std::vector<MAP3D_COORDPT> &points)
    {
        OBJHANDLE h = 0;
        EXPECT_EQ((cls == CLASS_POLYGON ? map3d_polygon_Create : map3d_polyline_Create)(
                      window, &h, points.data(), int32_t(points.size()), 0),
                  1);
        return h;
    }
    std::vector<MAP3D_COORDPT> heightPoints(OBJHANDLE h)
    {
        EXPECT_EQ(map3d_is_object_3d(window, h), 1) << "the object keeps its heights";
        return PointsWithHeights(window, h, GetOBJectClassID(kernel(), h)).points;
    }

    // The polygons and polylines of the active layer, each as its class,
    // whether it keeps heights and its points with their heights, in a
    // fixed order.
    using HeightShape = std::tuple<uint16_t, bool, std::vector<std::array<int32_t, 3>>>;
    std::vector<HeightShape> layerHeights()
    {
        std::vector<HeightShape> out;
        const OBJHANDLE layer =
            GetActiveLayer(kernel(), GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS));
        for (const OBJHANDLE h : ReferenceTargets(kernel(), layer, REF_LAYER_MEMBER)) {
            const uint16_t cls = GetOBJectClassID(kernel(), h);
            if (!alive(h) || (cls != CLASS_POLYGON && cls != CLASS_POLYLINE))
                continue;
            const HeightPoints p = PointsWithHeights(window, h, cls);
            out.push_back({cls, p.heights, {}});
            for (const MAP3D_COORDPT &q : p.points)
                std::get<2>(out.back()).push_back({q.x, q.y, q.z});
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // Runs an operation on objects with heights as one undo step with the
    // code, undone and redone as the file and the objects with their heights
    // read.
    void expectOneStepWithHeights(const std::function<void()> &operation, uint16_t code)
    {
        expectOneStepOn(operation, code, [this] { return std::pair{saved(), layerHeights()}; });
    }

    void select(const std::vector<OBJHANDLE> &objects)
    {
        SetSelection(window, objects.data(), uint32_t(objects.size()), 0, 0);
    }
    std::vector<OBJHANDLE> selected() { return SelectedObjects(window); }
    bool alive(OBJHANDLE h)
    {
        return h && GetOBJectClassID(kernel(), h) != 0 && !IsOBJectUndoDeleted(kernel(), h);
    }

    MessageBoxHook previousBoxHook;
    std::vector<MessageBoxRequest> boxes;
    // Whether the wait cursor showed while each box was up.
    std::vector<bool> boxUnderWaitCursor;
};

inline std::vector<MAP_COORDPT> Square(int32_t x, int32_t y, int32_t side)
{
    return {{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}};
}
