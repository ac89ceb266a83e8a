// Every writable property of the objects a host reaches from the control,
// given the value it already has: nothing changes. No undo step, no
// modified mark, no event, and the saved document the same bytes (so no
// member moved in its group or layer either).
#include "object_model_fixture.h"

#include "engine/editing/window_level/window_groups.h"
#include "engine/editing/window_level/window_selection.h"
#include "engine/kernel/undo.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/window/window_rasters.h"
#include "tests/support/saved_map_difference.h"

#include <QTemporaryDir>

#include <set>
#include <string>
#include <vector>

namespace {

class SameValue : public ObjectModelTest {
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(dir.isValid());
        roads = AddLayer(9, "Roads");
        square = Polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
        line = Polyline({{-500, -500}, {0, -200}, {400, -300}, {900, -100}});
        Identify(line, "RD-17", "Mill Lane");
        text = AddText("Label", {200, 1200}, "Liberation Sans");
        // A group of two, the square the second member: put back where it
        // is, it stays the second.
        first = Polygon({{2000, 0}, {2500, 0}, {2500, 500}});
        const OBJHANDLE members[] = {first, square};
        ASSERT_EQ(map_group_Create(editing(), &group, members, 2, 0), 1);
        // The line on the Roads layer.
        ASSERT_EQ(map_layer_Set(editing(), roads, &line, 1, -1, nullptr, COLORREF(-1), -1, -1, -1,
                                LDF_OWN_STATE, LAYER_FLAGS_KEEP, 0, 0),
                  1);
        // A raster of a small picture in the test's folder.
        const QString file = dir.filePath("still.png");
        ASSERT_TRUE(WritePicture(file, 40, 20, Qt::darkGreen));
        ASSERT_EQ(map_raster_Create(editing(), &raster, file.toUtf8().constData(), "PNG", 3000, 0, 400, 200,
                                    0, 0, 0, 1, 1, 0),
                  1);
        map_selection_Set(editing(), &text, 1, 0, COLORREF(-1), -1, -1, 1, 0, -1, 1, 0);
        UpdateWindow(hwnd());
        ctl->WaitForDrawing();
    }

    int32_t Steps() const { return Undo_KernelUndoStepsCount(ctl->wndRes()->kernel); }

    // The objects a host reaches: the control, what its properties give,
    // and the map's objects and layers by handle; each with the road that
    // reached it.
    struct Reached {
        std::string road;
        ComPtr<IDispatch> object;
    };
    std::vector<Reached> Reach()
    {
        std::vector<Reached> found;
        std::set<std::string> classes;
        // Objects given by properties without arguments, two steps from
        // the control; a class is followed once on each road's depth.
        std::vector<Reached> wave{{"Map", ComPtr<IDispatch>(disp())}};
        for (int depth = 0; depth < 3 && !wave.empty(); ++depth) {
            std::vector<Reached> next;
            for (const Reached &r : wave) {
                found.push_back(r);
                const MemberTable &table = static_cast<DispatchObject *>(r.object.get())->table();
                for (const MemberInfo &m : table.members()) {
                    if (m.kind != MemberKind::Property || !m.params.empty())
                        continue;
                    HRESULT hr = S_OK;
                    const Variant v = On(r.object.get(), m.name, {}, DISPATCH_PROPERTYGET, &hr);
                    if (hr != S_OK || v.vt != VT_DISPATCH || !v.pdispVal)
                        continue;
                    const std::string cls =
                        static_cast<DispatchObject *>(v.pdispVal)->table().info().className;
                    if (classes.insert(cls).second)
                        next.push_back({r.road + "." + m.name, Obj(v)});
                }
            }
            wave = std::move(next);
        }
        auto items = [&](const char *collection, const char *name, OBJHANDLE h) {
            auto c = Property(collection);
            auto item = Obj(On(c.get(), "Item", {VariantFromLong(int32_t(h))}));
            EXPECT_TRUE(item) << name;
            if (!item)
                return;
            found.push_back({std::string(collection) + "(" + name + ")", item});
            // The typed copy of the object, which the host changes and
            // gives back.
            for (const char *typed : {"Poly", "Text", "Group", "Layer", "Raster"}) {
                HRESULT hr = S_OK;
                const Variant v = On(item.get(), typed, {}, DISPATCH_PROPERTYGET, &hr);
                if (hr == S_OK && v.vt == VT_DISPATCH && v.pdispVal) {
                    found.push_back({std::string(collection) + "(" + name + ")." + typed, Obj(v)});
                    break;
                }
            }
        };
        items("MapObjects", "polygon", square);
        items("MapObjects", "polyline", line);
        items("MapObjects", "text", text);
        items("MapObjects", "group", group);
        items("MapObjects", "raster", raster);
        items("MapObjects", "layer", roads);
        items("MapLayers", "layer", roads);
        return found;
    }

    QTemporaryDir dir;
    OBJHANDLE roads = 0, square = 0, line = 0, text = 0, first = 0, group = 0, raster = 0;
};

TEST_F(SameValue, EveryPropertyPutBackAsItIsChangesNothing)
{
    const std::vector<Reached> reached = Reach();
    std::set<std::string> roads;
    for (const Reached &r : reached)
        roads.insert(r.road);
    // The crawl reached the objects the host works with.
    for (const char *road :
         {"Map", "Map.Page", "Map.Selection", "MapObjects(polygon)", "MapObjects(group)", "MapLayers(layer)"})
        EXPECT_TRUE(roads.count(road)) << road << " not reached";
    int tried = 0;
    for (const Reached &r : reached) {
        const MemberTable &table = static_cast<DispatchObject *>(r.object.get())->table();
        for (const MemberInfo &m : table.members()) {
            if (m.kind != MemberKind::Property || !m.put || m.readOnly || !m.params.empty())
                continue;
            const std::string what = r.road + "." + m.name;
            // FileName opens the document it names, the open one too: a
            // reload a host asks for.
            if (what == "Map.FileName")
                continue;
            SCOPED_TRACE(what);
            const QByteArray before = SavedInto(dir.path(), "before");
            ASSERT_FALSE(before.isEmpty());
            ctl->SetIsModified(false);
            HRESULT hr = S_OK;
            const Variant v = On(r.object.get(), m.name, {}, DISPATCH_PROPERTYGET, &hr);
            if (hr != S_OK)
                continue;
            const int32_t steps = Steps();
            UpdateWindow(hwnd());
            ctl->WaitForDrawing();
            sink->events.clear();
            const HRESULT put = PutOn(r.object.get(), m.name, v);
            ++tried;
            EXPECT_EQ(put, S_OK);
            UpdateWindow(hwnd());
            ctl->WaitForDrawing();
            EXPECT_EQ(Steps(), steps) << what << " recorded an undo step";
            EXPECT_FALSE(ctl->GetIsModified()) << what << " marked the map modified";
            for (const RecordedEvent &e : sink->events)
                ADD_FAILURE() << what << " raised event " << e.id;
            EXPECT_EQ(SavedMapDifference(before, SavedInto(dir.path(), "after")), "")
                << what << " changed the saved map";
        }
    }
    EXPECT_GT(tried, 20);
}

} // namespace

namespace {

// One coordinate of the origin put back as it reads after the view has
// moved: the view stays, whatever the other coordinate last read or put.
TEST_F(SameValue, AnOriginCoordinatePutBackKeepsTheViewWhereItIs)
{
    for (const char *axis : {"OriginX", "OriginY"}) {
        SCOPED_TRACE(axis);
        // Both coordinates read where the view stands now ...
        Get("OriginX");
        Get("OriginY");
        // ... and the view zoomed elsewhere since.
        const double scale = Get("MapScale").dblVal;
        ASSERT_GT(scale, 0.0);
        ASSERT_EQ(Put("MapScale", VariantFromDouble(scale * 3)), S_OK);
        UpdateWindow(hwnd());
        ctl->WaitForDrawing();
        const MAP_COORDRECT before = ctl->view()->worldRect;
        sink->events.clear();
        ASSERT_EQ(Put(axis, Get(axis)), S_OK);
        const MAP_COORDRECT after = ctl->view()->worldRect;
        EXPECT_EQ(after.x1, before.x1);
        EXPECT_EQ(after.y1, before.y1);
        EXPECT_EQ(after.x2, before.x2);
        EXPECT_EQ(after.y2, before.y2);
        UpdateWindow(hwnd());
        ctl->WaitForDrawing();
        EXPECT_TRUE(sink->events.empty());
    }
}

} // namespace
