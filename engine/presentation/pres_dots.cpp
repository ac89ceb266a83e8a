#include "engine/presentation/pres_dots.h"

#include "engine/geometry/point_set.h"
#include "engine/editing/set_geometry.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/window_record.h"
#include "engine/presentation/geo_text.h"
#include "engine/presentation/pres_dots_rows.h"
#include "engine/presentation/pres_kind_common.h"
#include "engine/presentation/pres_kind_rows.h"
#include "engine/presentation/pres_pass_kept.h"
#include "engine/presentation/pres_records.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "platform/dc.h"
#include "platform/dc_pixels.h"
#include "platform/event.h"
#include "platform/gdi_objects.h"
#include "platform/wait_cursor.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace {

int32_t toCoordinate(double v) { return int32_t(PresTruncClamped(v, INT32_MIN, INT32_MAX)); }

bool readValue(OBJectKernel *kernel, OBJHANDLE present, double *value)
{
    return PresDataRead(kernel, present, CLASS_PRESENT, 0, value, sizeof *value);
}
void writeValue(OBJectKernel *kernel, OBJHANDLE present, double value)
{
    PresDataWrite(kernel, present, CLASS_PRESENT, 0, &value, sizeof value);
}

// The polygon step of make (creating) or actualize (existing only).
void addToPolygon(HWND window, OBJectKernel *kernel, OBJHANDLE descr, OBJHANDLE polygon, double value,
                  bool create)
{
    const MAP_COORDRECT bound = PresBoundsOf(kernel, polygon);
    OBJHANDLE p = GetPresentOfObject(kernel, polygon, descr);
    if (!p) {
        if (!create)
            return;
        p = CreatePresentObject(kernel, descr);
        if (!p)
            return;
        InsertRefInPos(kernel, descr, REF_PRES_RESULT, p, -1, -1);
        InsertRefInPos(kernel, polygon, REF_PRES_OBJECT, p, -1, -1);
        if (const OBJHANDLE layer = PresLayerOf(window))
            InsertLayerRef(kernel, p, layer);
    }
    PresentRecord r;
    if (!PresentRead(kernel, p, &r))
        return;
    PresBoundSet(r.bound, bound);
    r.type = PRES_DOTS;
    r.changed = 0;
    PresentWrite(kernel, p, r);
    double before = 0;
    readValue(kernel, p, &before);
    writeValue(kernel, p, PresValueSum(before, value));
    if (!create && value != before) {
        _COORDRECT b = bound;
        InvalidateGraphRect(window, &b, 0);
    }
}

// A value for a polygon or shared out over a group's polygons.
void distribute(HWND window, OBJectKernel *kernel, OBJHANDLE descr, OBJHANDLE object, double value,
                bool create)
{
    const uint16_t cls = GetOBJectClassID(kernel, object);
    if (cls == CLASS_POLYGON) {
        addToPolygon(window, kernel, descr, object, value, create);
        return;
    }
    if (!(cls & CLASSBIT_GROUPTREE))
        return;
    DotDensityBlock block;
    if (!PresBlockRead(kernel, descr, PRES_DOTS, &block))
        return;
    std::vector<OBJHANDLE> members;
    std::vector<double> areas;
    for (OBJHANDLE m : PresReferenced(kernel, object, REF_FILTER_FORWARD))
        if (GetOBJectClassID(kernel, m) == CLASS_POLYGON) {
            members.push_back(m);
            areas.push_back(std::max(PolygonAreaInUnits(kernel, m), 0.0));
        }
    const std::vector<double> shares = DotDensityGroupShares(areas, value, block.valuePerDot);
    for (size_t k = 0; k < shares.size(); ++k)
        addToPolygon(window, kernel, descr, members[k], shares[k], create);
}

void walkRows(HWND window, OBJHANDLE descr, bool create)
{
    const _WNDRES *rec = GetWndRes(window);
    OBJectKernel *kernel = rec ? rec->kernel : nullptr;
    DotDensityBlock block;
    if (!kernel || C_Count(kernel, descr) == 0 || !PresBlockRead(kernel, descr, PRES_DOTS, &block))
        return;
    const WaitCursor wait;
    // The rows are read before the values go back to 0: data that cannot be
    // read (a sheet closed, nothing on the clipboard) ends the walk with
    // every polygon's dots as they were, not at 0.
    std::vector<PresPlace> places;
    if (!PresReadKeyPlaces(window, C_GetNth(kernel, descr, 0), false, PresValueGiven, &places))
        return;
    // The values before an actualize: a polygon whose value came out other
    // than it was is repainted, also one that now has none (its old dots
    // would stay on the screen otherwise).
    std::vector<std::pair<OBJHANDLE, double>> before;
    if (!create)
        for (OBJHANDLE p : PresReferenced(kernel, descr, REF_PRES_RESULT)) {
            double value = 0;
            if (readValue(kernel, p, &value))
                before.emplace_back(p, value);
            writeValue(kernel, p, 0.0);
        }
    for (const PresPlace &place : places) {
        double value = 0;
        if (!ParseNumber(place.value.c_str(), rec->decimalChar, &value) || !(value > 0) ||
            !std::isfinite(value))
            value = 0;
        distribute(window, kernel, descr, place.object, value, create);
    }
    for (const auto &[p, was] : before) {
        double now = 0;
        PresentRecord r;
        if (readValue(kernel, p, &now) && now != was && PresentRead(kernel, p, &r)) {
            _COORDRECT b{r.bound[0], r.bound[1], r.bound[2], r.bound[3]};
            InvalidateGraphRect(window, &b, 0);
        }
    }
}

// The dots of one drawing, taken to the window and drawn in batches of at
// most this many; one pair of buffers per drawing thread.
constexpr size_t kDotBatch = 4096;
std::vector<POINT> &dotBatch()
{
    thread_local std::vector<POINT> batch;
    return batch;
}
std::vector<MAP_COORDPT> &dotWorldBatch()
{
    thread_local std::vector<MAP_COORDPT> batch;
    return batch;
}

// The inside test of a drawing's candidates, its room reused.
DotRingRows &dotRing()
{
    thread_local DotRingRows ring;
    return ring;
}

// Whether the layer (of a dots presentation object) is there and visible:
// asked for every polygon drawn, kept for the rest of a display pass.
bool dotsLayerShown(OBJectKernel *kernel, OBJHANDLE layer)
{
    thread_local PresPassKept<std::pair<OBJectKernel *, OBJHANDLE>, bool> kept;
    return kept.Get({kernel, layer}, [&] {
        return layer && SendOBJectMessage(kernel, 0, layer, 0, GRM_GETVISIBLE, 0, 0) != 0;
    });
}

double ringArea(const MAP_COORDPT *points, int32_t count)
{
    return points && count > 2 ? std::fabs(SetOfLinesegmentArea(uint32_t(count), points)) : 0.0;
}

} // namespace

std::vector<double> DotDensityGroupShares(const std::vector<double> &areas, double value, double valuePerDot)
{
    std::vector<double> out;
    const double total = std::accumulate(areas.begin(), areas.end(), 0.0);
    if (!(valuePerDot > 0) || !(total > 0) || !std::isfinite(total) || !std::isfinite(value) ||
        !std::isfinite(value / valuePerDot))
        return out;
    const double n = std::trunc(value / valuePerDot);
    double s = 0;
    for (double a : areas)
        s += std::trunc(a / total * value / valuePerDot);
    const double lost = n - s;
    for (size_t k = 0; k < areas.size(); ++k)
        out.push_back(areas[k] / total * value + (double(k) < lost ? valuePerDot : 0.0));
    return out;
}

int64_t DotDensityCount(double value, double valuePerDot, double share, int64_t cap)
{
    if (!(valuePerDot > 0) || !(value > 0) || !(share > 0) || cap <= 0)
        return 0;
    const double n = std::trunc(value / valuePerDot);
    if (!std::isfinite(n) || !std::isfinite(share))
        return n > 0 ? cap : 0;
    return std::min(PresTruncClamped(n * share + 0.5, 0, INT64_MAX), cap);
}

namespace {

// DotDensityScatter with the three calls inlined: a drawing places
// thousands of dots, each asked inside and drawn.
template <typename Inside, typename Dot, typename Stop>
int64_t scatterDots(const DotScatter &scatter, Inside &&inside, Dot &&dot, Stop &&stop)
{
    const MAP_COORDRECT &r = scatter.placement;
    if (scatter.count <= 0 || r.x2 < r.x1 || r.y2 < r.y1)
        return 0;
    const int64_t width = int64_t(r.x2) - r.x1, height = int64_t(r.y2) - r.y1;
    DotRandom random(scatter.seed);
    const double step = scatter.area > 0 ? std::sqrt(scatter.area / double(scatter.count)) : 0.0;
    const double x0 = r.x1 - step / 2;
    double cx = x0, cy = r.y1 - step / 2;
    bool gridDone = scatter.random;
    int64_t drawn = 0, misses = 0, candidates = 0;
    while (drawn < scatter.count && misses < kDotMaxMisses) {
        if ((++candidates & 0xFF) == 0 && stop())
            break;
        int32_t x = 0, y = 0;
        if (gridDone) {
            // The offsets lie within the width and height: the sums stay in
            // the placement.
            int rx = 0, ry = 0;
            random.NextTwo(&rx, &ry);
            x = int32_t(r.x1 + DotRandomOffset(rx, width));
            y = int32_t(r.y1 + DotRandomOffset(ry, height));
        } else {
            if (r.x2 < cx) {
                cy += step;
                cx = x0;
            } else {
                cx += step;
            }
            if (r.y2 < cy || !(step > 0)) {
                gridDone = true; // the rest at random
                continue;
            }
            x = toCoordinate(cx + 0.5);
            y = toCoordinate(cy + 0.5);
        }
        // Const: the calls cannot change it, so its halves stay at hand
        // rather than being read back whole from where they were stored
        // apart.
        const MAP_COORDPT p{x, y};
        if (!inside(p)) {
            ++misses;
            continue;
        }
        dot(p);
        ++drawn;
    }
    return drawn;
}

} // namespace

int64_t DotDensityScatter(const DotScatter &scatter, const std::function<bool(const MAP_COORDPT &)> &inside,
                          const std::function<void(const MAP_COORDPT &)> &dot,
                          const std::function<bool()> &stop)
{
    return scatterDots(scatter, inside, dot, [&stop] { return stop && stop(); });
}

extern "C" {

void DotDensityDefault(HWND window, OBJHANDLE descr)
{
    PresBlockWrite(PresKernelOf(window), descr, PRES_DOTS, kDotDensityDefaults);
}

void MakeDotDensity(HWND window, OBJHANDLE descr) { walkRows(window, descr, true); }

void ActualizeDotDensity(HWND window, OBJHANDLE descr) { walkRows(window, descr, false); }

void PresDotDensityDisplay(HWND window, HDC dc, uint16_t, OBJHANDLE polygon, const MAP_COORDPT *points,
                           int32_t count, const MAP_COORDPT *clipped, int32_t clippedCount)
{
    // The window's record, asked for every polygon drawn: kept for the rest
    // of a display pass.
    thread_local PresPassKept<HWND, const _WNDRES *> keptRecord;
    const _WNDRES *rec = keptRecord.Get(window, [window] { return GetWndRes(window); });
    OBJectKernel *kernel = rec ? rec->kernel : nullptr;
    const PresentationManager *view = rec ? rec->displayView : nullptr;
    if (!kernel || !view || !dc || !points || count < 3)
        return;
    bool prepared = false, areaKnown = false;
    MAP_COORDRECT world{}, placement{};
    double area = 0, share = 0;
    int32_t pos = -1;
    while (const OBJHANDLE present = GetReference(kernel, polygon, REF_PRES_OBJECT, &pos)) {
        PresentRecord r;
        if (!PresentRead(kernel, present, &r) || r.type != PRES_DOTS)
            continue;
        // Its layer, "Pres_Layer", must be there and visible.
        if (!dotsLayerShown(kernel, GetOBJectLayer(kernel, present)))
            return;
        if (!prepared) {
            prepared = true;
            const MAP_COORDRECT bound = PresBoundsOf(kernel, polygon);
            PM_MapToWorldRect(view, &bound, &world);
            if (!clipped || clippedCount <= 0) {
                // Its area sets the step of a regular grid alone: worked
                // out when one is drawn.
                placement = world;
                share = 1.0;
            } else {
                const double whole = ringArea(points, count);
                // The visible part: where the clipped points lie.
                placement = MAP_COORDRECT{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
                for (int32_t i = 0; i < clippedCount; ++i) {
                    placement.x1 = std::min(placement.x1, clipped[i].x);
                    placement.y1 = std::min(placement.y1, clipped[i].y);
                    placement.x2 = std::max(placement.x2, clipped[i].x);
                    placement.y2 = std::max(placement.y2, clipped[i].y);
                }
                placement.x1 = std::max(placement.x1, world.x1);
                placement.y1 = std::max(placement.y1, world.y1);
                placement.x2 = std::min(placement.x2, world.x2);
                placement.y2 = std::min(placement.y2, world.y2);
                area = ringArea(clipped, clippedCount);
                areaKnown = true;
                share = whole > 0 ? area / whole : 0.0;
            }
        }
        double value = 0;
        const OBJHANDLE descr = GetPresFromPresent(kernel, present);
        // The descriptor's block, kept for the rest of a display pass.
        thread_local struct {
            PresPassKey key;
            bool read = false;
            DotDensityBlock block{};
        } look;
        if (look.key.Stale(window, descr)) {
            look.read = PresBlockRead(kernel, descr, PRES_DOTS, &look.block);
            look.key.Keep(window, descr);
        }
        if (!readValue(kernel, present, &value) || !look.read)
            continue;
        const DotDensityBlock &block = look.block;
        // At most one dot per pixel of the placement rectangle.
        const double pixelsWide = (double(placement.x2) - placement.x1) * view->scale + 1;
        const double pixelsHigh = (double(placement.y2) - placement.y1) * view->scale + 1;
        const int64_t cap = PresTruncClamped(pixelsWide * pixelsHigh, 0, int64_t(1) << 40);
        DotScatter scatter;
        scatter.placement = placement;
        scatter.count = DotDensityCount(value, block.valuePerDot, share, cap);
        scatter.random = (block.flags & DOTS_RANDOM) != 0;
        if (!scatter.random && !areaKnown) {
            area = ringArea(points, count);
            areaKnown = true;
        }
        scatter.area = area;
        scatter.seed = uint32_t(descr);
        if (scatter.count == 0)
            continue;
        int w = block.dotSize, h = block.dotSize;
        if (block.flags & DOTS_MAP_UNITS) {
            MAP_COORDRECT mapRect{};
            PM_WorldToMapRect(view, &world, &mapRect);
            const MAP_COORDPT v =
                PM_MapVectorToWorldVectorFromRect(view, &mapRect, block.dotSize, block.dotSize);
            w = int(PresTruncClamped(std::fabs(double(v.x)) * view->scale + 0.5, 0, 4096));
            h = int(PresTruncClamped(std::fabs(double(v.y)) * view->scale + 0.5, 0, 4096));
        }
        // Single pixels need no brush or pen.
        const bool pixels = w == 1;
        const HBRUSH brush = pixels ? 0 : CreateSolidBrush(block.colour);
        const HPEN pen = pixels ? 0 : CreatePen(PS_SOLID, 0, block.colour);
        const HGDIOBJ oldBrush = pixels ? 0 : SelectObject(dc, brush);
        const HGDIOBJ oldPen = pixels ? 0 : SelectObject(dc, pen);
        const HANDLE stopEvent = rec->stopEvent;
        // The dots are gathered in world coordinates and taken to the
        // window together: single pixels are set together, larger dots
        // drawn in the order they were placed.
        std::vector<MAP_COORDPT> &placed = dotWorldBatch();
        std::vector<POINT> &batch = dotBatch();
        placed.clear();
        const auto flush = [&] {
            if (placed.empty())
                return;
            batch.resize(placed.size());
            PM_WorldToWindow(view, placed.data(), batch.data(), int32_t(placed.size()));
            placed.clear();
            if (pixels) {
                SetPixels(dc, batch.data(), int(batch.size()), block.colour);
                return;
            }
            for (const POINT &at : batch)
                Rectangle(dc, PresClampCoord(int64_t(at.x) - w / 2), PresClampCoord(int64_t(at.y) - h / 2),
                          PresClampCoord(int64_t(at.x) + (w + 1) / 2),
                          PresClampCoord(int64_t(at.y) + (h + 1) / 2));
        };
        DotRingRows &ring = dotRing();
        ring.Reset(points, uint32_t(count), placement.y1, placement.y2,
                   DotRingRows::WorthKeeping(points, uint32_t(count),
                                             int64_t(placement.y2) - placement.y1 + 1, scatter.count));
        scatterDots(
            scatter, [&ring](const MAP_COORDPT &p) { return ring.Contains(p); },
            [&](const MAP_COORDPT &p) {
                placed.push_back(p);
                if (placed.size() >= kDotBatch)
                    flush();
            },
            [stopEvent] { return stopEvent && WaitForSingleObject(stopEvent, 0) != WAIT_TIMEOUT; });
        flush();
        if (!pixels) {
            SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
            DeleteObject(pen);
            DeleteObject(brush);
        }
    }
}

} // extern "C"
