// Every class of drawable object through the common editing entries: the
// object move (with its undo record) and the window-level move, and the
// vertex search over the layers. The classes include legends and
// presentation objects, whose moves the presentations make: these tests run
// with the presentation floor.
#include "tests/engine/editing/tools/tools_fixture.h"

#include "engine/editing/hit_tests.h"
#include "engine/editing/tools/nail.h"
#include "engine/editing/window_level/window_selection.h"
#include "engine/geometry/point_set.h"
#include "engine/kernel/groups.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/references.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/presentation_startup.h"
#include "engine/view/text/text_object.h"
#include "engine/view/text/window_text.h"
#include "engine/editing/window_level/page.h"
#include "engine/editing/window_level/window_objects.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

struct MadeObject {
    OBJHANDLE handle = 0;
    // The points that tell where the object is: a polygon's first vertex,
    // a text's anchor, a nail's centre, a page's origin handle, the first
    // corner of the others; a group's are its members' points.
    std::function<std::vector<MAP_COORDPT>()> where;
};

std::vector<MAP_COORDPT> Shifted(std::vector<MAP_COORDPT> points, int32_t dx, int32_t dy)
{
    for (MAP_COORDPT &p : points)
        p = {p.x + dx, p.y + dy};
    return points;
}

// The editing floor's window of the tool tests; the moves of legends and
// presentation objects are this floor's, entered as the start-up enters
// them.
class ObjectClassesTest : public ToolsTest {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        PresentationEditingServices(&editingServices);
    }

    MAP_COORDRECT boundOf(OBJHANDLE h)
    {
        MAP_COORDRECT r{};
        SendOBJectMessage(kernel(), h, h, 0, GRM_GETBOUNDRECT, 0, LPARAM(&r));
        return r;
    }
    // The object placed first, so that its layer's rectangle takes it in.
    OBJHANDLE inActiveLayer(OBJHANDLE h, MAP_COORDRECT r)
    {
        SendOBJectMessage(kernel(), h, h, 0, GRM_SETBOUNDRECT, 0, LPARAM(&r));
        const OBJHANDLE layers = GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS);
        EXPECT_NE(InsertLayerRef(kernel(), h, GetActiveLayer(kernel(), layers)), OBJ_INVALID);
        return h;
    }
    MAP_COORDPT corner(OBJHANDLE h)
    {
        const MAP_COORDRECT r = boundOf(h);
        return {r.x1, r.y1};
    }
    // A pie chart presentation: its rectangle and, first in its data, its
    // anchor.
    OBJHANDLE pie(MAP_COORDRECT r, MAP_COORDPT anchor)
    {
        OBJHANDLE h = CreateOBJect(kernel(), CLASS_PRESENT);
        h = ReSizeOBJectData(kernel(), h, sizeof(MAP_COORDPT));
        EXPECT_NE(h, 0u);
        if (char *p = OBJectLock(kernel(), h)) {
            StoreField<uint16_t>(p, offsetof(PresentRecord, type), PRES_PIE);
            std::memcpy(DataSpaceBegin(p), &anchor, sizeof anchor);
        }
        return inActiveLayer(h, r);
    }
    MAP_COORDPT pieAnchor(OBJHANDLE h)
    {
        MAP_COORDPT a{};
        if (const char *p = OBJectLock(kernel(), h))
            std::memcpy(&a, DataSpaceBegin(const_cast<char *>(p)), sizeof a);
        return a;
    }

    // One object of the named class, at about (1000, 1000).
    MadeObject make(const std::string &name)
    {
        if (name == "polygon") {
            const OBJHANDLE h = polygon({{1000, 1000}, {1000, 1400}, {1600, 1400}});
            return {h, [this, h] { return std::vector<MAP_COORDPT>{points(h)[0]}; }};
        }
        if (name == "polyline") {
            const OBJHANDLE h = polyline({{1000, 1000}, {1500, 1200}});
            return {h, [this, h] { return std::vector<MAP_COORDPT>{points(h)[0]}; }};
        }
        if (name == "text") {
            OBJHANDLE h = 0;
            const MAP_COORDPT at{1000, 1000};
            map_text_Create(window, &h, "Mill", &at, "Arial", 36, 0, 0, 0, 0, 0, 0);
            return {h, [this, h] { return std::vector<MAP_COORDPT>{anchor(h)}; }};
        }
        if (name == "raster" || name == "legend") {
            const OBJHANDLE h =
                inActiveLayer(CreateOBJect(kernel(), name == "raster" ? CLASS_BITMAP : CLASS_LEGEND),
                              {1000, 1000, 1800, 1600});
            return {h, [this, h] { return std::vector<MAP_COORDPT>{corner(h)}; }};
        }
        if (name == "page") {
            const OBJHANDLE h = PageGetFromWindow(window);
            return {h, [this, h] {
                        MAP_COORDPT p{};
                        PageHandlePosition(kernel(), h, 6, &p);
                        return std::vector<MAP_COORDPT>{p};
                    }};
        }
        if (name == "nail") {
            const MAP_COORDPT at{1000, 1000};
            const OBJHANDLE h = CreateNailOBJOnPage(window, &at);
            return {h, [this, h] {
                        NailRecord n{};
                        NailRead(kernel(), h, &n);
                        return std::vector<MAP_COORDPT>{n.centre};
                    }};
        }
        if (name == "presentation") {
            const OBJHANDLE h = pie({900, 900, 1100, 1100}, {1000, 1000});
            return {h, [this, h] { return std::vector<MAP_COORDPT>{pieAnchor(h)}; }};
        }
        if (name == "group") {
            // A polygon and a text grouped: the list moves its members.
            const OBJHANDLE area = polygon({{1000, 1000}, {1000, 1400}, {1600, 1400}});
            OBJHANDLE label = 0;
            const MAP_COORDPT at{1200, 1200};
            map_text_Create(window, &label, "Yard", &at, "Arial", 36, 0, 0, 0, 0, 0, 0);
            const OBJHANDLE h = GroupCreate(&rec, "Mill yard");
            EXPECT_NE(h, 0u);
            EXPECT_EQ(PutInGroup(kernel(), area, h), 1);
            EXPECT_EQ(PutInGroup(kernel(), label, h), 1);
            return {h, [this, area, label] {
                        return std::vector<MAP_COORDPT>{points(area)[0], anchor(label)};
                    }};
        }
        return {};
    }

    MAP_COORDPT anchor(OBJHANDLE text)
    {
        MAP_COORDPT p{};
        TextObjectPositionGet(kernel(), text, &p.x, &p.y);
        return p;
    }
    uint16_t classOf(OBJHANDLE h) { return GetOBJectClassID(kernel(), h); }
};

const char *const kMovable[] = {"polygon", "polyline", "text",         "raster", "legend",
                                "page",    "nail",     "presentation", "group"};

// Classes without a mover: the object move and the window-level move leave
// them where they are, answer 0 and record nothing.
const uint16_t kFixedClasses[] = {CLASS_ZOBJ, CLASS_POINTS, CLASS_EXTRA};

// The object move shifts each class by the distance, its rectangle with it,
// and answers 1; with the undo flag the step it makes is undone and redone
// exactly (the saved documents compare equal), and undo puts the object
// back.
TEST_F(ObjectClassesTest, ObjectMoveMovesEveryClassAndUndoRestoresIt)
{
    for (const char *name : kMovable) {
        SCOPED_TRACE(name);
        const MadeObject o = make(name);
        ASSERT_NE(o.handle, 0u);
        const std::vector<MAP_COORDPT> at = o.where();
        const MAP_COORDRECT r = boundOf(o.handle);
        expectUndoRule([&] {
            EXPECT_EQ(ObjectMove(kernel(), o.handle, 500, -300, classOf(o.handle), 1), 1);
            Undo_SetNewStep(window, kernel(), UNDO_OP_MOVING);
        });
        // After redo: moved.
        EXPECT_EQ(o.where(), Shifted(at, 500, -300));
        const MAP_COORDRECT now = boundOf(o.handle);
        EXPECT_EQ(now, (MAP_COORDRECT{r.x1 + 500, r.y1 - 300, r.x2 + 500, r.y2 - 300}));
        ASSERT_EQ(Undo_Undo(kernel()), 1);
        EXPECT_EQ(o.where(), at) << "undo puts it back";
        EXPECT_EQ(boundOf(o.handle), r);
    }
}

// The window-level move answers 1 for what it moved, its rectangle with it,
// and records no undo; it leaves the object where it was, answering 0, for
// a class without a mover and for a distance of nothing.
TEST_F(ObjectClassesTest, WindowMoveReportsWhatItMoved)
{
    for (const char *name : kMovable) {
        SCOPED_TRACE(name);
        const MadeObject o = make(name);
        ASSERT_NE(o.handle, 0u);
        const std::vector<MAP_COORDPT> at = o.where();
        const MAP_COORDRECT r = boundOf(o.handle);
        const int position = Undo_GetPositionCurStep(kernel());
        EXPECT_EQ(map_objects_Move(window, &o.handle, 1, 0, 0, 0), 0);
        EXPECT_EQ(o.where(), at);
        rec.flags &= ~WNDRES_MODIFIED;
        EXPECT_EQ(map_objects_Move(window, &o.handle, 1, 500, -300, 0), 1);
        EXPECT_EQ(o.where(), Shifted(at, 500, -300));
        EXPECT_EQ(boundOf(o.handle), (MAP_COORDRECT{r.x1 + 500, r.y1 - 300, r.x2 + 500, r.y2 - 300}));
        EXPECT_TRUE(modified()) << "a move marks the map changed";
        EXPECT_EQ(Undo_GetPositionCurStep(kernel()), position) << "no undo record";
        // Moved back, for the next class's page and nail.
        EXPECT_EQ(map_objects_Move(window, &o.handle, 1, -500, 300, 0), 1);
        EXPECT_EQ(o.where(), at);
    }
    // A raster at (10000, 10000) moved by (500, -300).
    const OBJHANDLE raster =
        inActiveLayer(CreateOBJect(kernel(), CLASS_BITMAP), {10000, 10000, 12000, 11000});
    EXPECT_EQ(map_objects_Move(window, &raster, 1, 500, -300, 0), 1);
    EXPECT_EQ(boundOf(raster), (MAP_COORDRECT{10500, 9700, 12500, 10700}));
    // Classes that cannot move, alone and beside one that can.
    for (const uint16_t cls : kFixedClasses) {
        SCOPED_TRACE(cls);
        const OBJHANDLE fixed = inActiveLayer(CreateOBJect(kernel(), cls), {0, 0, 10, 10});
        ASSERT_NE(fixed, 0u);
        const MAP_COORDRECT r = boundOf(fixed);
        const int position = Undo_GetPositionCurStep(kernel());
        EXPECT_EQ(ObjectMove(kernel(), fixed, 5, 5, cls, 1), 0);
        EXPECT_EQ(Undo_GetPositionCurStep(kernel()), position) << "nothing recorded";
        EXPECT_EQ(map_objects_Move(window, &fixed, 1, 5, 5, 0), 0);
        EXPECT_EQ(boundOf(fixed), r);
        const MAP_COORDRECT before = boundOf(raster);
        const OBJHANDLE both[] = {fixed, raster};
        EXPECT_EQ(map_objects_Move(window, both, 2, 5, 5, 0), 1);
        EXPECT_EQ(boundOf(raster),
                  (MAP_COORDRECT{before.x1 + 5, before.y1 + 5, before.x2 + 5, before.y2 + 5}));
        EXPECT_EQ(boundOf(fixed), r);
    }
    const OBJHANDLE none = 0;
    EXPECT_EQ(map_objects_Move(window, &none, 1, 5, 5, 0), 0);
}

// A pie standing near the end of the coordinates is moved with the objects
// beside it or not at all: a shift that would carry it off the plane is
// refused whole by the window-level move and by the move tool's check, and
// the polygon beside it stays where it is too.
TEST_F(ObjectClassesTest, AMoveThatWouldCarryAPresentationOffThePlaneMovesNothing)
{
    const OBJHANDLE area = polygon({{1000, 1000}, {1000, 1400}, {1600, 1400}});
    const OBJHANDLE chart = pie({INT32_MAX - 200, 900, INT32_MAX - 100, 1100}, {INT32_MAX - 150, 1000});
    const std::vector<MAP_COORDPT> areaWas = points(area);
    const MAP_COORDRECT chartWas = boundOf(chart);
    const OBJHANDLE both[] = {area, chart};
    EXPECT_EQ(ObjectMoveFits(kernel(), chart, 500, 0), 0);
    EXPECT_EQ(ObjectMoveFits(kernel(), chart, 100, 0), 1) << "to the very end";
    rec.flags &= ~WNDRES_MODIFIED;
    EXPECT_EQ(map_objects_Move(window, both, 2, 500, 0, 0), 0);
    EXPECT_EQ(points(area), areaWas);
    EXPECT_EQ(boundOf(chart), chartWas);
    EXPECT_EQ(pieAnchor(chart).x, INT32_MAX - 150);
    EXPECT_FALSE(modified());
    ASSERT_EQ(map_selection_Set(window, both, 2, 0, COLORREF(-1), -1, -1, 0, 0, -1, 1, 0), 1);
    EXPECT_EQ(SelectionShiftFits(window, 500, 0), 0);
    EXPECT_EQ(SelectionShiftFits(window, 100, 0), 1);
    EXPECT_EQ(SelectionShiftFits(window, -500, 0), 1);
}

// The vertex search over the layers finds each class by its own vertices:
// point sets by a vertex, texts by their anchor and each corner, rasters by
// each corner,
// pages by a frame handle, nails by their position; legends and
// presentations have none.
TEST_F(ObjectClassesTest, VertexSearchFindsEachClassByItsVertices)
{
    struct Case {
        const char *name;
        std::function<MAP_COORDPT(OBJHANDLE)> vertex; // where to click; found there
        bool found;
    };
    auto boundCorner = [this](int which) {
        return [this, which](OBJHANDLE h) {
            const MAP_COORDRECT r = boundOf(h);
            return MAP_COORDPT{which & 1 ? r.x2 : r.x1, which & 2 ? r.y2 : r.y1};
        };
    };
    const Case cases[] = {
        {"polygon", [this](OBJHANDLE h) { return points(h)[1]; }, true},
        {"polyline", [this](OBJHANDLE h) { return points(h)[1]; }, true},
        {"text", [this](OBJHANDLE h) { return anchor(h); }, true},
        {"text", boundCorner(0), true},
        {"text", boundCorner(1), true},
        {"text", boundCorner(2), true},
        {"text", boundCorner(3), true},
        {"raster", boundCorner(0), true},
        {"raster", boundCorner(1), true},
        {"raster", boundCorner(2), true},
        {"raster", boundCorner(3), true},
        {"page",
         [this](OBJHANDLE h) {
             MAP_COORDPT p{};
             PageHandlePosition(kernel(), h, 2, &p);
             return p;
         },
         true},
        {"nail",
         [this](OBJHANDLE h) {
             NailRecord n{};
             NailRead(kernel(), h, &n);
             return n.centre;
         },
         true},
        {"legend", boundCorner(0), false},
        {"presentation", boundCorner(3), false},
    };
    const OBJHANDLE layers = GetRootOBJKern(kernel(), rec.rootObject, CLASS_LAYERS);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(&c - cases));
        // Each case alone on the map but for the page (always there).
        const MadeObject o = make(c.name);
        ASSERT_NE(o.handle, 0u);
        const MAP_COORDPT click = c.vertex(o.handle);
        if (std::strcmp(c.name, "text") == 0) {
            // The corners lie farther apart than the pick radius (3 pixels
            // of 10 units), so that each is found for itself.
            const MAP_COORDRECT r = boundOf(o.handle);
            ASSERT_GT(int64_t(r.x2) - r.x1, 60);
            ASSERT_GT(int64_t(r.y2) - r.y1, 60);
        }
        OBJHANDLE set = layers, object = 0;
        int32_t index = 7;
        const POINT p = pixel(click);
        MAP_COORDPT at{};
        const int hit = SetOfObjectsFindVertex(kernel(), &set, rec.displayView, &p, &at, &object, &index, 0);
        if (c.found) {
            EXPECT_EQ(hit, 1);
            EXPECT_EQ(object, o.handle);
            EXPECT_EQ(at, click);
        } else {
            EXPECT_TRUE(hit == 0 || object != o.handle);
        }
        if (std::strcmp(c.name, "page") != 0)
            OBJectDelete(kernel(), o.handle);
    }
}

} // namespace
