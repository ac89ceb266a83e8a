#include "tests/engine/window/clipboard/clipboard_fixture.h"

#include "engine/kernel/settings.h"
#include "engine/view/text/window_text.h"
#include "engine/editing/window_level/page.h"
#include "engine/window/page_copy.h"
#include "engine/editing/window_level/window_groups.h"
#include "engine/editing/window_level/window_identifiers.h"
#include "engine/editing/window_level/window_layers.h"
#include "engine/editing/window_level/window_objects.h"

#include <algorithm>

namespace {

bool samePoints(const std::vector<MAP_COORDPT> &a, const std::vector<MAP_COORDPT> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](MAP_COORDPT p, MAP_COORDPT q) { return p.x == q.x && p.y == q.y; });
}

// A window with its page; the tests place objects relative to the page's
// printable rectangle and its strip (the printable width, the page height).
class PageCopyTest : public ClipboardWindowTest {
protected:
    void SetUp() override
    {
        ClipboardWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ForgetCopiedPage();
        page = PageGetFromWindow(window);
        ASSERT_NE(page, 0u);
        PageRecord r{};
        ASSERT_TRUE(PageRead(kernel, page, &r));
        pr = r.printable;
        origin = r.origin;
        extension = r.extension;
        ASSERT_LT(pr.x1, pr.x2);
        ASSERT_LT(pr.y1, pr.y2);
        // The printable area lies inside the page, below its top.
        ASSERT_GT(int64_t(origin.y) + extension.y, pr.y2);
        w = pr.x2 - pr.x1;
        h = pr.y2 - pr.y1;
    }
    void TearDown() override
    {
        ForgetCopiedPage();
        ClipboardWindowTest::TearDown();
    }

    MAP_COORDPT at(double fx, double fy) const { return {int32_t(pr.x1 + fx * w), int32_t(pr.y1 + fy * h)}; }
    MAP_COORDPT pageOrigin()
    {
        MAP_COORDPT o{}, e{};
        PageGetOrgExtInWindow(window, &o, &e);
        return o;
    }
    MAP_COORDRECT bounds(OBJHANDLE hnd)
    {
        MAP_COORDRECT b{};
        map_object_boundrect_Get(window, hnd, &b);
        return b;
    }
    // The user deletes everything, as one undo step: the copy is still
    // rendered from the document as it stood.
    void deleteAll()
    {
        for (uint16_t cls : {CLASS_POLYGON, CLASS_POLYLINE, CLASS_TEXT})
            for (OBJHANDLE object : objectsOf(cls))
                Undo_DeleteTree(kernel, object);
        Undo_SetNewStep(window, kernel, UNDO_OP_DELETE);
    }

    OBJHANDLE page = 0;
    MAP_COORDRECT pr{};
    MAP_COORDPT origin{}, extension{};
    int32_t w = 0, h = 0;
};

TEST_F(PageCopyTest, PastingWithoutACopyDoesNothing)
{
    const MAP_COORDPT before = pageOrigin();
    make(CLASS_POLYGON, {at(0.1, 0.1), at(0.3, 0.1), at(0.3, 0.3)});
    EXPECT_EQ(PastePage(window), 0);
    EXPECT_EQ(pageOrigin().x, before.x);
    EXPECT_EQ(pageOrigin().y, before.y);
    EXPECT_EQ(objectsOf(CLASS_POLYGON).size(), 1u);
}

// Pasting moves the page back where it was copied: a change to save, even
// when another program has since emptied the clipboard, and one the window
// shows with nothing pasted to repaint it.
TEST_F(PageCopyTest, ThePageMovedBackMarksTheMapModifiedWithNothingToPaste)
{
    ASSERT_EQ(CopyPage(window), 0);
    ASSERT_EQ(PageMoveOrigin(kernel, page, 50000, 70000), 1);
    ASSERT_TRUE(OpenClipboard(other));
    EmptyClipboard();
    CloseClipboard();
    rec.flags &= ~WNDRES_MODIFIED;
    ValidateRect(window, nullptr);
    PastePage(window);
    EXPECT_EQ(pageOrigin().x, origin.x);
    EXPECT_EQ(pageOrigin().y, origin.y);
    EXPECT_TRUE(rec.flags & WNDRES_MODIFIED);
    RECT pending{};
    EXPECT_TRUE(GetUpdateRect(window, &pending, FALSE)) << "where the page stood and where it stands";

    // Pasted where it already is, the page makes no change.
    rec.flags &= ~WNDRES_MODIFIED;
    PastePage(window);
    EXPECT_FALSE(rec.flags & WNDRES_MODIFIED);
}

// A page copied near one end of the plane and moved near the other goes
// back where it was copied: the way back is longer than one 32-bit move.
TEST_F(PageCopyTest, ThePageGoesBackAcrossMostOfThePlane)
{
    // Moves of the page by any 64-bit distance, in 32-bit steps.
    const auto moveBy = [&](int64_t dx, int64_t dy) {
        while (dx != 0 || dy != 0) {
            const auto x = int32_t(std::clamp<int64_t>(dx, INT32_MIN, INT32_MAX)),
                       y = int32_t(std::clamp<int64_t>(dy, INT32_MIN, INT32_MAX));
            ASSERT_EQ(PageMoveOrigin(kernel, page, x, y), 1);
            dx -= x;
            dy -= y;
        }
    };
    const int64_t farAway = 1500000000;
    moveBy(-farAway - origin.x, -farAway - origin.y);
    const MAP_COORDPT copiedAt = pageOrigin();
    ASSERT_EQ(copiedAt.x, -farAway);
    ASSERT_EQ(CopyPage(window), 0);
    moveBy(2 * farAway, 2 * farAway);
    ASSERT_EQ(pageOrigin().x, farAway);

    rec.flags &= ~WNDRES_MODIFIED;
    PastePage(window);
    EXPECT_EQ(pageOrigin().x, copiedAt.x);
    EXPECT_EQ(pageOrigin().y, copiedAt.y);
    EXPECT_TRUE(rec.flags & WNDRES_MODIFIED);
}

TEST_F(PageCopyTest, ATextAboveThePrintableAreaStaysBehindAPolygonThereGoes)
{
    // Between the printable area's top and the page's top: inside the strip.
    const int32_t top = int32_t((int64_t(pr.y2) + origin.y + extension.y) / 2);
    const MAP_COORDPT anchor{pr.x1 + w / 4, top};
    OBJHANDLE text = 0;
    map_text_Create(window, &text, "Title", &anchor, "Arial", 10, 0, 0xFFFFFFFF, 0, 0, 0, 0);
    ASSERT_NE(text, 0u);
    const MAP_COORDRECT tb = bounds(text);
    ASSERT_GT(tb.y1, pr.y2) << "the test wants the text wholly above the printable area";
    const int32_t side = std::max<int32_t>((tb.y1 - pr.y2) / 2, 2);
    make(CLASS_POLYGON,
         {{pr.x1 + w / 2, tb.y1}, {pr.x1 + w / 2 + side, tb.y1}, {pr.x1 + w / 2, tb.y1 + side}});
    const OBJHANDLE kept = make(CLASS_POLYGON, {at(0.1, 0.1), at(0.2, 0.1), at(0.2, 0.2)});
    select({kept});

    EXPECT_EQ(CopyPage(window), 0);
    // The selection is as it was.
    int32_t selected = 0;
    map_selection_Get(window, &selected, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr, 0);
    EXPECT_EQ(selected, 1);
    const std::string copied = readText();
    EXPECT_EQ(copied.find("Title"), std::string::npos) << copied;

    // What was copied, pasted back where it was.
    deleteAll();
    ASSERT_EQ(DstrEditPaste(window), 1);
    EXPECT_EQ(objectsOf(CLASS_TEXT).size(), 0u);
    EXPECT_EQ(objectsOf(CLASS_POLYGON).size(), 2u);
}

TEST_F(PageCopyTest, PastedObjectsAreClippedToThePrintableAreaOnTheMovedBackPage)
{
    // As the editor sets it: the intersection replaces its operands.
    m_RegValueSet("Settings", "Delete Polygons After Intersection", 1);
    // A polygon over the printable area's right edge, with an identifier.
    const OBJHANDLE wide = make(CLASS_POLYGON, {at(0.6, 0.2), at(1.4, 0.2), at(1.4, 0.4), at(0.6, 0.4)});
    ASSERT_EQ(map_object_id_Set(window, wide, "P7", "Field", 0, 0, 0), 1);
    // A polyline across the same edge, and one wholly inside.
    make(CLASS_POLYLINE, {at(0.5, 0.6), at(1.5, 0.6)});
    const std::vector<MAP_COORDPT> shortLine{at(0.2, 0.8), at(0.4, 0.85)};
    make(CLASS_POLYLINE, shortLine);
    ASSERT_EQ(CopyPage(window), 0);

    // The document changes and the page moves away.
    deleteAll();
    ASSERT_EQ(PageMoveOrigin(kernel, page, 50000, 70000), 1);
    // An object already there before the paste is left alone.
    const std::vector<MAP_COORDPT> stayingPoints{at(0.7, 0.05), at(1.3, 0.05), at(1.3, 0.1)};
    const OBJHANDLE staying = make(CLASS_POLYGON, stayingPoints);

    PastePage(window);
    EXPECT_EQ(pageOrigin().x, origin.x);
    EXPECT_EQ(pageOrigin().y, origin.y);
    EXPECT_TRUE(samePoints(pointsOf(staying), stayingPoints));

    // The polygon: its intersection with the printable rectangle, with the
    // pasted polygon's identifier.
    const std::vector<OBJHANDLE> polygons = objectsOf(CLASS_POLYGON);
    ASSERT_EQ(polygons.size(), 2u) << "the clipped polygon and the one left alone, no frame";
    const OBJHANDLE clipped = polygons[0] == staying ? polygons[1] : polygons[0];
    const MAP_COORDRECT cb = bounds(clipped);
    EXPECT_NEAR(cb.x1, at(0.6, 0).x, 1);
    EXPECT_NEAR(cb.x2, pr.x2, 1);
    EXPECT_NEAR(cb.y1, at(0, 0.2).y, 1);
    EXPECT_NEAR(cb.y2, at(0, 0.4).y, 1);
    EXPECT_EQ(map_id_Search(window, "P7", "Field"), clipped);

    // The polylines: the crossing one's part inside the strip remains, the
    // short one stays whole.
    const std::vector<OBJHANDLE> lines = objectsOf(CLASS_POLYLINE);
    ASSERT_EQ(lines.size(), 2u);
    bool sawShort = false, sawPiece = false;
    for (const OBJHANDLE line : lines) {
        const MAP_COORDRECT b = bounds(line);
        EXPECT_LE(b.x2, pr.x2);
        EXPECT_GE(b.x1, pr.x1);
        if (samePoints(pointsOf(line), shortLine))
            sawShort = true;
        else if (std::abs(b.x1 - at(0.5, 0).x) <= 1 && std::abs(b.x2 - pr.x2) <= 1)
            sawPiece = true;
    }
    EXPECT_TRUE(sawShort);
    EXPECT_TRUE(sawPiece);
}

// The pasted polygon gives way to its part inside the printable area
// whatever the user chose for the Intersection command's operands.
TEST_F(PageCopyTest, APastedPolygonIsReplacedByItsClippedPartWhateverTheIntersectionKeeps)
{
    for (const int deleteAfter : {0, 1}) {
        m_RegValueSet("Settings", "Delete Polygons After Intersection", deleteAfter);
        for (OBJHANDLE object : objectsOf(CLASS_POLYGON))
            Undo_DeleteTree(kernel, object);
        Undo_SetNewStep(window, kernel, UNDO_OP_DELETE);
        const OBJHANDLE wide = make(CLASS_POLYGON, {at(0.6, 0.2), at(1.4, 0.2), at(1.4, 0.4), at(0.6, 0.4)});
        ASSERT_EQ(map_object_id_Set(window, wide, "P7", "Field", 0, 0, 0), 1);
        ASSERT_EQ(CopyPage(window), 0);
        deleteAll();
        PastePage(window);
        const std::vector<OBJHANDLE> polygons = objectsOf(CLASS_POLYGON);
        ASSERT_EQ(polygons.size(), 1u) << "the clipped part alone, setting " << deleteAfter;
        const MAP_COORDRECT cb = bounds(polygons[0]);
        EXPECT_NEAR(cb.x2, pr.x2, 1) << deleteAfter;
        EXPECT_EQ(map_id_Search(window, "P7", "Field"), polygons[0]) << deleteAfter;
    }
}

// The paste clips each object in its own layer: afterwards the layer the
// user had active is active again as it stood, here hidden and locked,
// where the last pasted object's layer stayed active.
TEST_F(PageCopyTest, PastingKeepsTheActiveLayerAsItStood)
{
    m_RegValueSet("Settings", "Delete Polygons After Intersection", 1);
    const OBJHANDLE first = layer;
    make(CLASS_POLYGON, {at(0.6, 0.2), at(1.4, 0.2), at(1.4, 0.4), at(0.6, 0.4)});
    ASSERT_EQ(CopyPage(window), 0);
    deleteAll();
    ASSERT_EQ(PageMoveOrigin(kernel, page, 50000, 70000), 1);
    OBJHANDLE other = 0;
    ASSERT_EQ(map_layer_Create(window, &other, nullptr, 0, 7, "Other", 0xFFFFFFFFu, -1, -1, -1, LDF_ACTIVE,
                               LAYER_FLAGS_KEEP, 0),
              1);
    const auto look = [&](OBJHANDLE l) {
        uint16_t flags = 0;
        map_layer_Get(window, l, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                      &flags, nullptr);
        return flags;
    };
    ASSERT_EQ(GetActiveLayer(kernel, layers), other);
    const uint16_t otherLook = look(other);
    ASSERT_EQ(otherLook & (LDF_VISIBLE | LDF_SELECTABLE), 0);

    PastePage(window);
    // The polygon was pasted into its own layer and clipped there.
    const std::vector<OBJHANDLE> polygons = objectsOf(CLASS_POLYGON);
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_EQ(GetOBJectLayer(kernel, polygons[0]), first);
    EXPECT_NEAR(bounds(polygons[0]).x2, pr.x2, 1);
    EXPECT_EQ(GetActiveLayer(kernel, layers), other);
    EXPECT_EQ(look(other), otherLook);
}

// The paste clears the history and the clipping works outside any step:
// the page paste as a whole leaves nothing to undo, so that Undo neither
// brings back a frame and the unclipped polygon nor drops the line pieces.
TEST_F(PageCopyTest, APastedPageLeavesNothingToUndo)
{
    // Every polygon's and line's points, in one sorted list.
    const auto shapes = [&] {
        std::vector<std::vector<std::pair<int32_t, int32_t>>> out;
        for (uint16_t cls : {CLASS_POLYGON, CLASS_POLYLINE})
            for (OBJHANDLE h : objectsOf(cls)) {
                out.emplace_back();
                for (MAP_COORDPT p : pointsOf(h))
                    out.back().emplace_back(p.x, p.y);
            }
        std::sort(out.begin(), out.end());
        return out;
    };
    for (const int deleteAfter : {0, 1}) {
        SCOPED_TRACE(deleteAfter);
        m_RegValueSet("Settings", "Delete Polygons After Intersection", deleteAfter);
        for (uint16_t cls : {CLASS_POLYGON, CLASS_POLYLINE})
            for (OBJHANDLE object : objectsOf(cls))
                Undo_DeleteTree(kernel, object);
        Undo_SetNewStep(window, kernel, UNDO_OP_DELETE);
        const OBJHANDLE wide = make(CLASS_POLYGON, {at(0.6, 0.2), at(1.4, 0.2), at(1.4, 0.4), at(0.6, 0.4)});
        ASSERT_EQ(map_object_id_Set(window, wide, "P7", "Field", 0, 0, 0), 1);
        make(CLASS_POLYGON, {at(0.1, 0.2), at(0.3, 0.2), at(0.3, 0.4)});
        make(CLASS_POLYLINE, {at(0.5, 0.6), at(1.5, 0.6)});
        ASSERT_EQ(CopyPage(window), 0);
        deleteAll();

        PastePage(window);
        const auto pasted = shapes();
        ASSERT_EQ(pasted.size(), 3u) << "two clipped polygons and the line's piece";
        EXPECT_FALSE(Undo_HasUndoStep(kernel));
        Undo_Undo(kernel);
        EXPECT_EQ(shapes(), pasted) << "an undo changed the pasted page";
        for (OBJHANDLE p : objectsOf(CLASS_POLYGON))
            EXPECT_LE(bounds(p).x2, pr.x2) << "a frame or an unclipped polygon came back";
    }
}

// A page paste that pastes nothing keeps the user's history.
TEST_F(PageCopyTest, APagePasteOfNothingKeepsTheHistory)
{
    ASSERT_EQ(CopyPage(window), 0);
    ASSERT_TRUE(OpenClipboard(other));
    EmptyClipboard();
    CloseClipboard();
    make(CLASS_POLYGON, {at(0.1, 0.2), at(0.3, 0.2), at(0.3, 0.4)});
    const int32_t steps = Undo_KernelUndoStepsCount(kernel);
    PastePage(window);
    EXPECT_EQ(Undo_KernelUndoStepsCount(kernel), steps);
}

// Every object on the page is copied, members of a group too: choosing
// them one after another by group levels left only a group's last member
// chosen, so the rest of the group was neither copied nor pasted. The
// user's selection is as it stood afterwards.
TEST_F(PageCopyTest, EveryMemberOfAGroupOnThePageIsCopied)
{
    m_RegValueSet("Settings", "Delete Polygons After Intersection", 1);
    const OBJHANDLE wide = make(CLASS_POLYGON, {at(0.6, 0.2), at(1.4, 0.2), at(1.4, 0.4), at(0.6, 0.4)});
    const OBJHANDLE small = make(CLASS_POLYGON, {at(0.1, 0.2), at(0.3, 0.2), at(0.3, 0.4)});
    const MAP_COORDRECT smallBounds = bounds(small);
    const OBJHANDLE members[2] = {wide, small};
    OBJHANDLE group = 0;
    ASSERT_EQ(map_group_Create(window, &group, members, 2, 0), 1);
    ASSERT_NE(group, 0u);
    select({group});

    ASSERT_EQ(CopyPage(window), 0);
    int32_t count = 0;
    OBJHANDLE selected[4] = {};
    map_selection_Get(window, &count, selected, 4, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr, 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(selected[0], group);

    deleteAll();
    PastePage(window);
    const std::vector<OBJHANDLE> polygons = objectsOf(CLASS_POLYGON);
    ASSERT_EQ(polygons.size(), 2u) << "both members pasted";
    bool sawSmall = false, sawClipped = false;
    for (const OBJHANDLE p : polygons) {
        const MAP_COORDRECT b = bounds(p);
        if (pointsOf(p).size() == 3 && b.x1 == smallBounds.x1 && b.x2 == smallBounds.x2 &&
            b.y1 == smallBounds.y1 && b.y2 == smallBounds.y2)
            sawSmall = true;
        else if (std::abs(b.x2 - pr.x2) <= 1 && std::abs(b.x1 - at(0.6, 0).x) <= 1)
            sawClipped = true;
    }
    EXPECT_TRUE(sawSmall);
    EXPECT_TRUE(sawClipped);
}

// The paste compresses the store, which moves objects to other handles:
// an object that was on the page before the paste stays as it was, also
// when the handles freed by the paste move it.
TEST_F(PageCopyTest, AnObjectThereBeforeThePasteStaysWholeWhenTheStoreIsCompressed)
{
    m_RegValueSet("Settings", "Delete Polygons After Intersection", 1);
    // Objects off the page, discarded before the paste: the paste frees
    // them for good and the store closes their gaps.
    std::vector<OBJHANDLE> offPage;
    for (int i = 0; i < 6; ++i)
        offPage.push_back(
            make(CLASS_POLYGON, {at(2.0 + i * 0.1, 0.2), at(2.05 + i * 0.1, 0.2), at(2.05 + i * 0.1, 0.3)}));
    const std::vector<MAP_COORDPT> stayingPoints{at(0.6, 0.5), at(1.4, 0.5), at(1.4, 0.6), at(0.6, 0.6)};
    make(CLASS_POLYGON, stayingPoints);
    const OBJHANDLE wide = make(CLASS_POLYGON, {at(0.6, 0.2), at(1.4, 0.2), at(1.4, 0.4), at(0.6, 0.4)});
    ASSERT_EQ(CopyPage(window), 0);
    for (OBJHANDLE h : offPage)
        Undo_DeleteTree(kernel, h);
    Undo_DeleteTree(kernel, wide);
    Undo_SetNewStep(window, kernel, UNDO_OP_DELETE);

    PastePage(window);
    int whole = 0, clipped = 0;
    for (const OBJHANDLE p : objectsOf(CLASS_POLYGON)) {
        if (samePoints(pointsOf(p), stayingPoints))
            ++whole;
        else if (std::abs(bounds(p).x2 - pr.x2) <= 1)
            ++clipped;
    }
    EXPECT_EQ(whole, 1) << "the polygon there before the paste was clipped";
    EXPECT_EQ(clipped, 2) << "the two pasted polygons";
}

} // namespace
