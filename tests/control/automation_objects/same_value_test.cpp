// Every writable property of the objects a host reaches from the control,
// given the value it already has: nothing changes. No undo step, no
// modified mark, no event, and the saved document the same bytes (so no
// member moved in its group or layer either).
#include "object_model_fixture.h"

#include "control/automation/krt_legend.h"
#include "control/automation/krt_presentation.h"
#include "engine/editing/window_level/window_groups.h"
#include "engine/editing/window_level/window_selection.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/undo.h"
#include "engine/presentation/legend/legend.h"
#include "engine/presentation/pres_dots_block.h"
#include "engine/presentation/pres_records.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/window/window_rasters.h"
#include "tests/support/saved_map_difference.h"

#include <QTemporaryDir>

#include <functional>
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
        // A presentation of each kind over the two squares, with settings
        // apart from the defaults where a kind has them.
        Identify(square, "A1", "");
        Identify(first, "A2", "");
        for (const PresentationCase &c : Presentations())
            presentations.push_back({c.name, AddPresentation(c)});
        for (const auto &[name, h] : presentations)
            ASSERT_NE(h, 0u) << name;
        // The legend a legend tool makes for the ranges, and one a host made
        // for the pie with options of its own.
        rangesLegend = CreateOBJect(ctl->wndRes()->kernel, CLASS_LEGEND);
        ASSERT_NE(rangesLegend, 0u);
        DefaultLegend(hwnd(), rangesLegend, presentations[1].second, MAP_COORDPT{-2000, 3000});
        auto legend = ComPtr<KrtLegend>::Adopt(new KrtLegend);
        legend->hPresentation = presentations[2].second;
        legend->x = 4000;
        legend->y = 3000;
        legend->title = "Shares";
        legend->include = false;
        legend->continuous = true;
        legend->pieLegendType = "WithMinMax";
        pieLegend = Long(On(Property("MapObjects").get(), "Add", {VariantFromDispatch(legend.get())}));
        ASSERT_GT(pieLegend, 0);
        map_selection_Set(editing(), &text, 1, 0, COLORREF(-1), -1, -1, 1, 0, -1, 1, 0);
        UpdateWindow(hwnd());
        ctl->WaitForDrawing();
    }

    struct PresentationCase {
        const char *name;
        int32_t type;
        std::function<void(KrtPresentation &)> settings;
    };
    static std::vector<PresentationCase> Presentations()
    {
        return {
            {"dots", KrtPresentation::kDotDensity,
             [](KrtPresentation &p) {
                 p.dotInUnits = true;
                 p.colour = RGB(200, 0, 0);
                 p.dotValue = 2.5;
             }},
            {"ranges", KrtPresentation::kRanges, [](KrtPresentation &) {}},
            {"pie", KrtPresentation::kPieChart,
             [](KrtPresentation &p) {
                 p.colour = RGB(0, 0, 160);
                 p.font.face = "Liberation Sans";
                 p.maximum = 400;
             }},
            {"symbols", KrtPresentation::kSymbols,
             [](KrtPresentation &p) {
                 p.colour = RGB(0, 90, 90);
                 p.symbol = 72;
             }},
            {"text", KrtPresentation::kText, [](KrtPresentation &) {}},
            {"grid", KrtPresentation::kGrid, [](KrtPresentation &) {}},
        };
    }
    // A presentation made as a host makes one: its columns' values stay
    // with the objects, which the test keeps.
    OBJHANDLE AddPresentation(const PresentationCase &c)
    {
        auto p = ComPtr<KrtPresentation>::Adopt(new KrtPresentation);
        p->type = c.type;
        p->name = c.name;
        c.settings(*p.get());
        auto column = [&](const char *name, int32_t type, std::initializer_list<Variant> values) {
            auto added = ComPtr<KrtColumn>::Adopt(new KrtColumn);
            added->name = name;
            added->type = type;
            added->colour = RGB(0, 120, 0);
            for (const Variant &v : values)
                added->dataSet().Add(v);
            p->columns().Add(*added.get());
        };
        const auto n = [](double v) { return VariantFromDouble(v); };
        if (c.type == KrtPresentation::kGrid) {
            column("X", KrtColumn::kX, {n(0), n(1000), n(2500), n(0), n(1000), n(2500)});
            column("Y", KrtColumn::kY, {n(0), n(0), n(0), n(1000), n(1000), n(1000)});
            column("Z", KrtColumn::kData, {n(1), n(2), n(3), n(4), n(5), n(6)});
        } else {
            column("ID", KrtColumn::kIdentifier, {VariantFromString("A1"), VariantFromString("A2")});
            if (c.type == KrtPresentation::kText)
                column("Name", KrtColumn::kData, {VariantFromString("north"), VariantFromString("south")});
            column("Men", KrtColumn::kData, {n(10), n(30)});
            if (c.type == KrtPresentation::kPieChart)
                column("Women", KrtColumn::kData, {n(20), n(5)});
        }
        const OBJHANDLE h =
            OBJHANDLE(Long(On(Property("MapObjects").get(), "Add", {VariantFromDispatch(p.get())})));
        // Geocoding, which a copy read back does not carry, set on the
        // texts once they are made.
        if (h && c.type == KrtPresentation::kText) {
            p->geocoding = true;
            auto item = Obj(On(Property("MapObjects").get(), "Item", {VariantFromLong(int32_t(h))}));
            EXPECT_EQ(PutOn(item.get(), "Presentation", VariantFromDispatch(p.get())), S_OK);
        }
        // Dots in map units placed at random, as their page sets them: a
        // copy reads the units, not the placement.
        if (DotDensityBlock b; h && c.type == KrtPresentation::kDotDensity &&
                               PresBlockRead(ctl->wndRes()->kernel, h, PRES_DOTS, &b)) {
            b.flags = DOTS_RANDOM | DOTS_MAP_UNITS;
            EXPECT_TRUE(PresBlockWrite(ctl->wndRes()->kernel, h, PRES_DOTS, b));
        }
        kept.push_back(p);
        return h;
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
        // Each object by handle, and the typed copy of it that the host
        // changes and gives back (by the property named for its kind).
        auto items = [&](const char *collection, const char *name, OBJHANDLE h, const char *typed) {
            auto c = Property(collection);
            auto item = Obj(On(c.get(), "Item", {VariantFromLong(int32_t(h))}));
            EXPECT_TRUE(item) << name;
            if (!item)
                return;
            found.push_back({std::string(collection) + "(" + name + ")", item});
            const Variant v = On(item.get(), typed);
            EXPECT_EQ(v.vt, VT_DISPATCH) << name;
            if (v.vt == VT_DISPATCH && v.pdispVal)
                found.push_back({std::string(collection) + "(" + name + ")." + typed, Obj(v)});
        };
        items("MapObjects", "polygon", square, "Poly");
        items("MapObjects", "polyline", line, "Poly");
        items("MapObjects", "text", text, "Text");
        items("MapObjects", "group", group, "Group");
        items("MapObjects", "raster", raster, "Raster");
        items("MapObjects", "layer", roads, "Layer");
        items("MapLayers", "layer", roads, "Layer");
        for (const auto &[name, h] : presentations)
            items("MapObjects", name, h, "Presentation");
        items("MapObjects", "legend of the ranges", rangesLegend, "Legend");
        items("MapObjects", "legend of the pie", OBJHANDLE(pieLegend), "Legend");
        return found;
    }

    QTemporaryDir dir;
    OBJHANDLE roads = 0, square = 0, line = 0, text = 0, first = 0, group = 0, raster = 0;
    std::vector<std::pair<const char *, OBJHANDLE>> presentations;
    std::vector<ComPtr<KrtPresentation>> kept;
    OBJHANDLE rangesLegend = 0;
    int32_t pieLegend = 0;
};

TEST_F(SameValue, EveryPropertyPutBackAsItIsChangesNothing)
{
    const std::vector<Reached> reached = Reach();
    std::set<std::string> roads;
    for (const Reached &r : reached)
        roads.insert(r.road);
    // The crawl reached the objects the host works with.
    for (const char *road : {"Map", "Map.Page", "Map.Selection", "MapObjects(polygon)", "MapObjects(group)",
                             "MapLayers(layer)", "MapObjects(polygon).Poly", "MapObjects(raster).Raster",
                             "MapObjects(pie).Presentation", "MapObjects(legend of the ranges).Legend"})
        EXPECT_TRUE(roads.count(road)) << road << " not reached";
    int tried = 0;
    // The document as it stands before each put: what the last one left
    // (nothing runs between its save and the next put).
    QByteArray before = SavedInto(dir.path(), "before");
    ASSERT_FALSE(before.isEmpty());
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
            QByteArray after = SavedInto(dir.path(), "after");
            EXPECT_EQ(SavedMapDifference(before, after), "") << what << " changed the saved map";
            before = std::move(after);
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
