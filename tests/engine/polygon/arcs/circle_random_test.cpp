// Random circles made and changed through the circle dialog's model, with
// centres and radii towards the ends of the map's range among them: each OK
// that a circle follows is one undo step with the modified mark, one left
// as loaded changes not a byte; undo and redo give back the bytes before and
// after; GEOS finds the circle's area that of its regular polygon.
#include "engine/polygon/arcs/circle_dialog.h"

#include "engine/kernel/object_store.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "tests/engine/polygon/polygon_command_fixture.h"
#include "tests/support/geos_context.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Adds a GEOS context to the command fixture, so a ring read back from the map can be measured by
// code that is independent of the engine.
class CircleRandomTest : public PolygonCommandTest {
protected:
    // Expects a ring whose first vertex is not repeated at the end, and with at least one vertex,
    // as the index is taken modulo the size. Also fails the calling test when the polygon is not
    // valid, so it is worth calling even where the area is not needed.
    double geosArea(const Ring &ring)
    {
        GEOSContextHandle_t h = geos.ctx();
        GEOSCoordSequence *seq = GEOSCoordSeq_create_r(h, unsigned(ring.size() + 1), 2);
        // GEOS wants a closed ring: for three vertices the indices run 0, 1, 2, 0, which is why
        // the sequence holds one more than the ring.
        for (size_t i = 0; i <= ring.size(); ++i)
            GEOSCoordSeq_setXY_r(h, seq, unsigned(i), ring[i % ring.size()].x, ring[i % ring.size()].y);
        // The linear ring takes over the sequence and the polygon takes over the linear ring, so
        // destroying the polygon frees all three.
        GEOSGeometry *g = GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0);
        // The result is a char, not a bool: 1 is valid, 0 is not and 2 means GEOS raised an error,
        // hence the comparison with 1.
        char valid = GEOSisValid_r(h, g);
        EXPECT_EQ(valid, 1) << "a circle that crosses itself";
        const double area = geos.Area(g);
        GEOSGeom_destroy_r(h, g);
        return area;
    }
    GeosContext geos;
};

} // namespace

TEST_F(CircleRandomTest, RandomCirclesKeepUndoRedoTheMarkAndTheirArea)
{
    // The fixed seed makes each run draw the same numbers. Adding, removing or reordering a pick
    // changes every later round, and with it the counts tested at the end.
    std::mt19937 rng(4188);
    auto pick = [&](uint32_t n) { return int32_t(rng() % n); };
    const int32_t edge = 2147483647;
    std::vector<OBJHANDLE> circles;
    int made = 0, untouched = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        OBJHANDLE circle = 0;
        std::vector<OBJHANDLE> alive;
        // A circle whose making was undone at the end of an earlier round stays in the list, so it
        // has to be filtered out before one is chosen to change.
        for (OBJHANDLE h : circles)
            if (!IsOBJectUndoDeleted(kernel(), h) && OBJectLock(kernel(), h))
                alive.push_back(h);
        if (!alive.empty() && pick(2))
            circle = alive[size_t(pick(uint32_t(alive.size())))];
        if (circle)
            select({circle});
        // What is typed over the fields the dialog shows (none: OK as shown).
        std::map<int, std::string> typed;
        // Picks 3 to 5 share the default branch, so about half the rounds draw ordinary values; an
        // eighth of those type nothing and act like case 0.
        switch (pick(6)) {
        case 0:
            break;
        case 1: // towards the ends of the range
            // The centre itself stays in the 32-bit range, but with the radius the circle can pass
            // it: centre 2147483600 and radius 200000 would need an x beyond 2147483647.
            typed[kCircleCentreXId] = std::to_string(pick(2) ? edge - pick(100000) : -edge + pick(100000));
            typed[kCircleRadiusId] = std::to_string(1 + pick(200000));
            typed[kCircleSegmentsId] = std::to_string(3 + pick(50));
            break;
        case 2: // small
            typed[kCircleRadiusId] = std::to_string(1 + pick(4));
            typed[kCircleSegmentsId] = std::to_string(3 + pick(8));
            break;
        default:
            if (pick(2))
                typed[kCircleRadiusId] = std::to_string(1 + pick(100000));
            if (pick(2))
                typed[kCircleSegmentsId] = std::to_string(3 + pick(300));
            if (pick(2))
                typed[kCircleCentreYId] = std::to_string(pick(20000) - 10000);
            break;
        }
        std::string what = circle ? "changed" : "new";
        for (const auto &[id, text] : typed)
            what += " " + std::to_string(id) + "=" + text;
        SCOPED_TRACE(what);
        // The field values as they stood when OK was clicked, including those not typed over; the
        // geometry checks below rely on them.
        std::map<int, int32_t> used;
        bool refused = false;
        SetModalDialogHook([&](QDialog &dialog, int) {
            for (int id : {kCircleCentreXId, kCircleCentreYId, kCircleRadiusId, kCircleSegmentsId}) {
                auto *edit = DialogItemAs<QLineEdit>(&dialog, id);
                if (auto it = typed.find(id); it != typed.end())
                    edit->setText(QString::fromStdString(it->second));
                used[id] = edit->text().toInt();
            }
            DialogItemAs<QPushButton>(&dialog, IDOK)->click();
            // A result still 0 after the click means the dialog did not accept the values.
            // Returning IDCANCEL then ends the modal call instead of leaving it with no outcome.
            refused = dialog.result() == 0;
            return refused ? IDCANCEL : dialog.result();
        });
        SetMessageBoxHook([](const MessageBoxRequest &) { return IDOK; });
        const std::vector<char> before = saved();
        // Cleared before the dialog runs, so that a mark seen afterwards comes from this round.
        rec.flags &= ~WNDRES_MODIFIED;
        const int position = Undo_GetPositionCurStep(kernel());
        const int steps = Undo_KernelUndoStepsCount(kernel());
        const MAP_COORDPT at{1 + pick(5000), 1 + pick(5000)};
        const int opened = circle ? ReDefCircle(window) : DlgCircle(window, 0, at);
        // The undo position tells a real change from an OK that left the circle as loaded, since
        // both open the dialog and neither is refused.
        const bool applied = opened && !refused && Undo_GetPositionCurStep(kernel()) != position;
        const bool marked = rec.flags & WNDRES_MODIFIED;
        const std::vector<char> after = saved();
        if (!applied) {
            ++untouched;
            EXPECT_EQ(Undo_GetPositionCurStep(kernel()), position);
            EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps);
            EXPECT_FALSE(marked);
            EXPECT_EQ(after, before);
            continue;
        }
        ++made;
        EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps + 1);
        EXPECT_TRUE(marked);
        EXPECT_NE(after, before) << "an empty step";
        const std::vector<OBJHANDLE> now = selected();
        ASSERT_EQ(now.size(), 1u);
        // A change must keep the object's handle; a new circle joins the list that later rounds
        // draw from.
        if (circle)
            EXPECT_EQ(now[0], circle);
        else
            circles.push_back(now[0]);
        const Ring ring = points(now[0]);
        ASSERT_GE(ring.size(), 3u);
        EXPECT_LE(ring.size(), size_t(used[kCircleSegmentsId]));
        // Rounding moves each coordinate by at most 0.5, so a vertex by at most about 0.71, which
        // keeps its distance from the centre within 1 of the radius.
        for (const MAP_COORDPT &p : ring)
            EXPECT_NEAR(
                std::hypot(double(p.x) - used[kCircleCentreXId], double(p.y) - used[kCircleCentreYId]),
                used[kCircleRadiusId], 1);
        // The regular polygon's area, within what rounding each vertex to
        // whole units moves (and vertices merged at the smallest radii).
        const double n = double(used[kCircleSegmentsId]), r = double(used[kCircleRadiusId]);
        // The polygon is n triangles of area r * r * sin(2 * pi / n) / 2. For n = 4 and r = 100
        // that gives 2 * 10000 * 1 = 20000, with a perimeter near 566 as the tolerance.
        const double regular = n / 2 * r * r * std::sin(2 * M_PI / n);
        double perimeter = 0;
        // Converting to double before subtracting keeps the difference from overflowing for
        // vertices far apart.
        for (size_t i = 0; i < ring.size(); ++i)
            perimeter += std::hypot(double(ring[(i + 1) % ring.size()].x) - ring[i].x,
                                    double(ring[(i + 1) % ring.size()].y) - ring[i].y);
        const bool merged = ring.size() < size_t(used[kCircleSegmentsId]);
        // With merged vertices the ring has fewer corners than the formula assumes, so only its
        // validity is tested.
        if (!merged)
            EXPECT_NEAR(geosArea(ring), regular, 1 + perimeter);
        else
            geosArea(ring);

        // The second pass shows that a redone step can be undone again; the loop ends with the
        // change in place.
        for (int twice = 0; twice < 2; ++twice) {
            ASSERT_EQ(Undo_Undo(kernel()), 1);
            EXPECT_EQ(saved(), before) << "undo";
            ASSERT_EQ(Undo_Redo(kernel()), 1);
            EXPECT_EQ(saved(), after) << "redo";
        }
        // Leaves about a quarter of the changes undone, so the next round starts with a step that
        // could still be redone.
        if (pick(4) == 0)
            ASSERT_EQ(Undo_Undo(kernel()), 1);
    }
    // Guards against a run that passes because hardly any round took one of the two paths.
    EXPECT_GT(made, 20);
    EXPECT_GT(untouched, 2);
}

TEST_F(CircleRandomTest, MoreSegmentsThanTheRadiusHoldsChangeNothing)
{
    // A small circle whose vertices merge: a count of segments that rounds
    // to the same vertices is no change (no step, no mark, the same bytes).
    const MAP_COORDPT centre{1000, 2000};
    const int32_t radius = 2;
    int32_t first = 0, second = 0;
    // Tries pairs with a < b until two counts give equal vertices. A nonzero second stops both
    // loops, so the first pair found is kept.
    for (int32_t a = 8; a < 64 && !second; ++a)
        for (int32_t b = a + 1; b < 64 && !second; ++b)
            if (CirclePolygonVertices(centre.x, centre.y, radius, uint32_t(a)) ==
                CirclePolygonVertices(centre.x, centre.y, radius, uint32_t(b))) {
                first = a;
                second = b;
            }
    ASSERT_NE(second, 0) << "no two counts give the same vertices";
    const OBJHANDLE circle = CirclePolygonCreate(window, centre.x, centre.y, radius, uint32_t(first));
    ASSERT_NE(circle, 0u);
    select({circle});
    const std::vector<char> before = saved();
    rec.flags &= ~WNDRES_MODIFIED;
    const int steps = Undo_KernelUndoStepsCount(kernel());
    // The radius is typed again with its old value, so the segment count is the only field that
    // differs from the stored circle.
    SetModalDialogHook([&](QDialog &dialog, int) {
        DialogItemAs<QLineEdit>(&dialog, kCircleSegmentsId)->setText(QString::number(second));
        DialogItemAs<QLineEdit>(&dialog, kCircleRadiusId)->setText(QString::number(radius));
        DialogItemAs<QPushButton>(&dialog, IDOK)->click();
        return dialog.result();
    });
    // The call still returns 1, since the dialog was accepted; the absence of a change shows only
    // in the steps, the mark and the bytes.
    ASSERT_EQ(ReDefCircle(window), 1);
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel()), steps);
    EXPECT_FALSE(rec.flags & WNDRES_MODIFIED);
    EXPECT_EQ(saved(), before);
}
