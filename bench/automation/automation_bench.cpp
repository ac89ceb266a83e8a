// The map object model against the engine it wraps:
// - adding 10 000 filled polygons of 100 points by dispatch (KrtPoly added
//   to MapObjects through Invoke) against map_polygon_Create with its undo
//   record and step (target: at most 1.5 times), each side on a control of
//   its own emptied before each run (untimed);
// - enumerating 100 000 objects with _NewEnum and reading each ObjectType
//   by dispatch against the engine's walk over the same objects (no
//   target).
// - enumerating the 100 000 objects of a selection with _NewEnum and
//   reading each ObjectType by dispatch against the engine's walk over the
//   selection list (target: at most 10 times; the collection must not walk
//   the selection again for each object);
// - reading a layer's number by dispatch (MapObjects.Item, Layer, Number)
//   in a layer of 100 000 objects against the same in a layer of 1 000
//   (target: at most 2 times; reading a layer's own fields must not walk
//   its members).
// The two sides run in alternating rounds. Outside the clock both sides'
// results are checked against the same expectation, exactly: the map holds
// the 10 000 polygons with every point given (count, sums and an ordered
// hash of the coordinates), and each walk saw every one of the 100 000
// objects as a polygon.
// Run: build/<config>/bench/automation/automation
#include "bench/automation/automation_checks.h"
#include "bench/control/control_app.h"
#include "bench/support/bench_control.h"
#include "bench/support/bench_harness.h"
#include "control/automation/krt_objects.h"
#include "control/automation/krt_poly.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "engine/editing/window_level/window_children.h"
#include "engine/editing/window_level/window_layers.h"
#include "engine/editing/window_level/window_points.h"
#include "engine/window/window_queries.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kPolygons = 10000;
constexpr int kPoints = 100;
constexpr int kEnumerated = 100000;

std::vector<MAP_COORDPT> Ring(int i)
{
    std::vector<MAP_COORDPT> points(kPoints);
    const int32_t x0 = (i % 100) * 1000, y0 = (i / 100) * 1000;
    for (int k = 0; k < kPoints; ++k) {
        const int side = k / 25, at = (k % 25) * 32;
        points[size_t(k)] = side == 0   ? MAP_COORDPT{x0 + at, y0}
                            : side == 1 ? MAP_COORDPT{x0 + 800, y0 + at}
                            : side == 2 ? MAP_COORDPT{x0 + 800 - at, y0 + 800}
                                        : MAP_COORDPT{x0, y0 + 800 - at};
    }
    return points;
}

using automation_bench::Polygons;

Polygons PolygonsOf(OBJectKernel *k)
{
    Polygons polygons;
    for (OBJHANDLE h = KernelGetNextHandle(k, 0); h; h = KernelGetNextHandle(k, h))
        if (GetOBJectClassID(k, h) == CLASS_POLYGON && !IsOBJectDeleted(k, h)) {
            char *fixed = OBJectLock(k, h);
            polygons.Add(reinterpret_cast<const int32_t *>(DataSpaceBegin(fixed)),
                         LoadField<uint32_t>(fixed, PS_COUNT));
        }
    return polygons;
}

// The polygons of the rings given.
const Polygons &Given()
{
    static const Polygons given = [] {
        Polygons p;
        for (int i = 0; i < kPolygons; ++i)
            p.Add(reinterpret_cast<const int32_t *>(Ring(i).data()), kPoints);
        return p;
    }();
    return given;
}

DISPID IdOf(IDispatch *d, const std::string &name)
{
    DISPID id = DISPID_UNKNOWN;
    d->GetIDsOfNames({&name, 1}, {&id, 1});
    return id;
}

// The polygons among a collection's objects, walked with _NewEnum and each
// asked its ObjectType by dispatch.
int64_t PolygonsEnumerated(IDispatch *collection)
{
    int64_t polygons = 0;
    Variant e = CallByName(collection, "_NewEnum", DISPATCH_PROPERTYGET);
    ComPtr<IEnumVARIANT> walk;
    e.punkVal->QueryInterface(IEnumVARIANT::kIid, walk.putVoid());
    VARIANT item;
    DISPID type = DISPID_UNKNOWN;
    while (walk->Next(1, &item, nullptr) == S_OK) {
        if (type == DISPID_UNKNOWN)
            type = IdOf(item.pdispVal, "ObjectType");
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        Variant result;
        item.pdispVal->Invoke(type, DISPATCH_PROPERTYGET, none, &result, nullptr, nullptr);
        polygons += result.lVal == 2;
        VariantClear(&item);
    }
    return polygons;
}

// A map of 100 000 (or `count`) small polygons on its active layer.
struct FilledControl : BenchControl {
    explicit FilledControl(int count = kEnumerated)
    {
        for (int i = 0; i < count; ++i) {
            const int32_t x = (i % 400) * 25, y = (i / 400) * 25;
            const MAP_COORDPT p[] = {{x, y}, {x + 20, y}, {x + 10, y + 18}};
            OBJHANDLE h = 0;
            map_polygon_Create(ctl->hwnd(), &h, p, 3, 0);
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    const ControlBenchApp app(argv);
    bench::Harness harness("automation: the object model's time / the engine's", argc, argv);
    if (harness.BadArguments())
        return 1;
    if (harness.Wanted("add polygons by dispatch / engine")) {
        BenchControl byDispatch, engine;
        std::vector<std::vector<MAP_COORDPT>> rings;
        for (int i = 0; i < kPolygons; ++i)
            rings.push_back(Ring(i));
        std::vector<ComPtr<KrtPoly>> polys;
        Variant collection;
        DISPID add = DISPID_UNKNOWN;
        bench::Case adding(
            "add polygons by dispatch / engine",
            [&] {
                IDispatch *objects = collection.pdispVal;
                for (const ComPtr<KrtPoly> &p : polys) {
                    Variant arg = VariantFromDispatch(p.get());
                    DISPPARAMS params{&arg, nullptr, 1, 0};
                    Variant result;
                    objects->Invoke(add, DISPATCH_METHOD, params, &result, nullptr, nullptr);
                }
            },
            [&] {
                const HWND window = engine.ctl->hwnd();
                OBJectKernel *kernel = engine.ctl->wndRes()->kernel;
                for (const auto &ring : rings) {
                    OBJHANDLE h = 0;
                    map_polygon_Create(window, &h, ring.data(), kPoints, 0);
                    Undo_AddNew(kernel, h);
                    Undo_SetNewStep(window, kernel, 2);
                }
            },
            [&] {
                const bench::Verdict ours =
                    automation_bench::CheckAdded(PolygonsOf(byDispatch.ctl->wndRes()->kernel), Given());
                if (!ours.passed)
                    return bench::Verdict{false, "by dispatch: " + ours.why};
                const bench::Verdict reference =
                    automation_bench::CheckAdded(PolygonsOf(engine.ctl->wndRes()->kernel), Given());
                if (!reference.passed)
                    return bench::Verdict{false, "in the engine: " + reference.why};
                return reference;
            },
            1.5);
        // An empty map and the polys to add made before each run.
        adding.prepareOurs = [&] {
            byDispatch.ctl->Close();
            polys.clear();
            polys.reserve(kPolygons);
            for (int i = 0; i < kPolygons; ++i) {
                auto p = ComPtr<KrtPoly>::Adopt(new KrtPoly);
                p->isPolyline = false;
                p->points().Assign(Ring(i));
                polys.push_back(std::move(p));
            }
            collection = CallByName(byDispatch.object.get(), "MapObjects", DISPATCH_PROPERTYGET);
            add = IdOf(collection.pdispVal, "Add");
        };
        adding.prepareReference = [&] { engine.ctl->Close(); };
        adding.minRunSeconds = 0; // every run starts from an empty map
        harness.Run(adding);
    }
    if (harness.Wanted("enumerate by dispatch / engine")) {
        FilledControl c;
        _WNDRES *rec = c.ctl->wndRes();
        const HWND window = c.ctl->hwnd();
        int64_t seenByDispatch = 0, seenByEngine = 0;
        harness.Run(
            {"enumerate by dispatch / engine",
             [&] {
                 const Variant collection = CallByName(c.object.get(), "MapPolygons", DISPATCH_PROPERTYGET);
                 seenByDispatch = PolygonsEnumerated(collection.pdispVal);
             },
             [&] {
                 seenByEngine = 0;
                 for (OBJHANDLE h = GetNextHandle(rec, 0, OTM_POLYGON); h;
                      h = GetNextHandle(rec, h, OTM_POLYGON))
                     seenByEngine += map_object_type_Get(window, h) == 2;
             },
             [&] { return automation_bench::CheckSeen(seenByDispatch, seenByEngine, kEnumerated); }, 0});
    }
    if (harness.Wanted("enumerate the selection by dispatch / engine")) {
        FilledControl c;
        _WNDRES *rec = c.ctl->wndRes();
        const HWND window = c.ctl->hwnd();
        std::vector<OBJHANDLE> polygons;
        for (OBJHANDLE h = GetNextHandle(rec, 0, OTM_POLYGON); h; h = GetNextHandle(rec, h, OTM_POLYGON))
            polygons.push_back(h);
        SetSelection(window, polygons.data(), uint32_t(polygons.size()), 0, 0);
        const OBJHANDLE selList = GetRootOBJect(window, CLASS_SELLIST);
        int64_t seenByDispatch = 0, seenByEngine = 0;
        harness.Run(
            {"enumerate the selection by dispatch / engine",
             [&] {
                 const Variant selection = CallByName(c.object.get(), "Selection", DISPATCH_PROPERTYGET);
                 const Variant objects = CallByName(selection.pdispVal, "Objects", DISPATCH_PROPERTYGET);
                 seenByDispatch = PolygonsEnumerated(objects.pdispVal);
             },
             [&] {
                 seenByEngine = 0;
                 int32_t pos = -1;
                 for (OBJHANDLE h = GetReference(rec->kernel, selList, REF_SELECTED, &pos); h;
                      h = GetReference(rec->kernel, selList, REF_SELECTED, &pos))
                     seenByEngine += map_object_type_Get(window, h) == 2;
             },
             [&] { return automation_bench::CheckSeen(seenByDispatch, seenByEngine, kEnumerated); }, 10.0});
    }
    if (harness.Wanted("layer read by dispatch, 10^5 / 10^3 members")) {
        constexpr int kReads = 1000;
        FilledControl large, small(1000);
        // The layer of each map's first polygon, and the number each side read.
        auto layerOf = [](FilledControl &c) {
            _WNDRES *rec = c.ctl->wndRes();
            return GetOBJectLayer(rec->kernel, GetNextHandle(rec, 0, OTM_POLYGON));
        };
        const OBJHANDLE largeLayer = layerOf(large), smallLayer = layerOf(small);
        int32_t readLarge = -1, readSmall = -1;
        auto read = [](FilledControl &c, OBJHANDLE layer) {
            const Variant objects = CallByName(c.object.get(), "MapObjects", DISPATCH_PROPERTYGET);
            const Variant handle = VariantFromLong(int32_t(layer));
            int32_t number = -1;
            for (int i = 0; i < kReads; ++i) {
                const Variant item = CallByName(objects.pdispVal, "Item", DISPATCH_PROPERTYGET, {&handle, 1});
                const Variant fields = CallByName(item.pdispVal, "Layer", DISPATCH_PROPERTYGET);
                number = CallByName(fields.pdispVal, "Number", DISPATCH_PROPERTYGET).lVal;
            }
            return number;
        };
        auto engineNumber = [](FilledControl &c, OBJHANDLE layer) {
            int32_t number = -2;
            map_layer_Get(c.ctl->hwnd(), layer, nullptr, nullptr, 0, &number, nullptr, 0, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr);
            return number;
        };
        harness.Run(
            {"layer read by dispatch, 10^5 / 10^3 members", [&] { readLarge = read(large, largeLayer); },
             [&] { readSmall = read(small, smallLayer); },
             [&] {
                 return automation_bench::CheckLayerNumbers(readLarge, engineNumber(large, largeLayer),
                                                            readSmall, engineNumber(small, smallLayer));
             },
             2.0});
    }
    return harness.Finish();
}
