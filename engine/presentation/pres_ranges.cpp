/*
 * Colours and hatches map objects by the class interval their data value falls in. RangesMake
 * turns the rows of the presentation's first column into stored presentation objects, each holding
 * a value, a colour and a hatch, and RangesActualize brings those up to date and repaints what
 * changed. Drawing reads no rows: PresRangesObjectStyle follows the map object's references to the
 * stored result. The shared state is the presentation's block of header and intervals;
 * RangesSelfAdjust may move its bounds, so make and actualize call that first and read the
 * intervals again before they classify.
 */
#include "engine/presentation/pres_ranges.h"

#include "engine/kernel/put_if_asked.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/window_record.h"
#include "engine/presentation/geo_text.h"
#include "engine/presentation/legend/legend.h"
#include "engine/presentation/pres_kind_rows.h"
#include "engine/presentation/pres_pass_kept.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/range_intervals.h"
#include "engine/editing/window_level/window_view.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "platform/wait_cursor.h"
#include "platform/window.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

void presentWrite(OBJectKernel *kernel, OBJHANDLE present, const RangesPresentData &d)
{
    // A data space too small for the whole structure is left as it is, since the copy would run
    // past its end; the caller is not told.
    if (DataSpaceSize(kernel, present) >= sizeof d)
        std::memcpy(DataSpaceBegin(OBJectLock(kernel, present)), &d, sizeof d);
}

// Repaints the window over the map rectangle (with a margin of 4 pixels for
// the outlines), or all of it without a view.
void invalidateMapRect(HWND window, const MAP_COORDRECT &b)
{
    const _WNDRES *rec = GetWndRes(window);
    RECT r{};
    if (!rec || !rec->displayView || !PM_MapToWindowRect(rec->displayView, &b, &r)) {
        map_rect_Invalidate(window, nullptr);
        return;
    }
    // The margins are added in 64 bits and clamped afterwards, so a corner near the limits of a
    // 32-bit coordinate cannot overflow.
    auto widen = [](int64_t v) { return LONG(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    // The mapping may swap the corners, so they are put in order first. InvalidateRect leaves out
    // the right and bottom edges, hence 5 there against 4 on the other sides: corners at 10 and 20
    // give 6 to 25, which repaints pixels 6 to 24.
    const RECT widened{
        widen(int64_t(std::min(r.left, r.right)) - 4), widen(int64_t(std::min(r.top, r.bottom)) - 4),
        widen(int64_t(std::max(r.left, r.right)) + 5), widen(int64_t(std::max(r.top, r.bottom)) + 5)};
    InvalidateRect(window, &widened, TRUE);
}

// Sets the colour and hatch from d.value, which the caller must have filled in. A value in no
// interval gets kRangeColourNone, which the display takes as unclassified, and the solid hatch.
void classify(const std::vector<RangeInterval> &intervals, RangesPresentData &d)
{
    const int k = RangeClassify(intervals, d.value);
    d.colour = k < 0 ? kRangeColourNone : intervals[size_t(k)].colour;
    d.hatch = k < 0 ? kHatchSolid : intervals[size_t(k)].hatch;
}

// The objects a matched object stands for: itself, or a group's members.
void leaves(OBJectKernel *kernel, OBJHANDLE object, std::vector<OBJHANDLE> &out, int depth)
{
    const uint16_t cls = GetOBJectClassID(kernel, object);
    if (cls == CLASS_POLYGON || cls == CLASS_POLYLINE || cls == CLASS_TEXT) {
        out.push_back(object);
        return;
    }
    // Groups may hold groups, so the walk is recursive; the depth limit ends it even where groups
    // refer to each other in a circle. An object of another class that is no group adds nothing to
    // the list.
    if ((cls & CLASSBIT_GROUPTREE) && depth < 64)
        for (OBJHANDLE m : PresReferenced(kernel, object, REF_FILTER_FORWARD))
            leaves(kernel, m, out, depth + 1);
}

// Rows must not be empty: without any, the header would be given DBL_MAX as its lowest value and
// -DBL_MAX as its highest. The header is read anew and written back whole, so its other fields
// keep what RangesSelfAdjust may just have stored.
void storeExtremes(OBJectKernel *kernel, OBJHANDLE presentation, const std::vector<RangesRow> &rows)
{
    RangeHeader h;
    if (!RangeHeaderRead(kernel, presentation, &h))
        return;
    double lo = DBL_MAX, hi = -DBL_MAX;
    for (const RangesRow &r : rows) {
        lo = std::min(lo, r.value);
        hi = std::max(hi, r.value);
    }
    h.highest = hi;
    h.lowest = lo;
    RangeHeaderWrite(kernel, presentation, h);
}

// Creates the stored result for one map object and links it from both sides: from the
// presentation, where RangesActualize walks the results, and from the map object, where
// PresRangesObjectStyle looks. The links are made last, so a failure before them leaves nothing
// referring to a half-made object. Returns 0 when the object cannot be created or given its data
// space.
OBJHANDLE addPresent(OBJectKernel *kernel, OBJHANDLE presentation, OBJHANDLE object, OBJHANDLE layer,
                     const RangesPresentData &d)
{
    const OBJHANDLE p = CreateOBJect(kernel, CLASS_PRESENT);
    if (!p)
        return 0;
    // The data space must have its size before presentWrite is called, which skips one that is too
    // small.
    if (!ReSizeOBJectData(kernel, p, sizeof d)) {
        OBJectDelete(kernel, p);
        return 0;
    }
    PresentRecord r{};
    const MAP_COORDRECT b = PresBoundsOf(kernel, object);
    // The map object's bounds are copied here, and RangesActualize later repaints by this copy.
    PresBoundSet(r.bound, b);
    r.type = PRES_RANGES;
    std::memcpy(OBJectLock(kernel, p), &r, sizeof r);
    presentWrite(kernel, p, d);
    InsertRefInPos(kernel, presentation, REF_PRES_RESULT, p, -1, -1);
    InsertRefInPos(kernel, object, REF_PRES_OBJECT, p, -1, -1);
    if (layer)
        InsertLayerRef(kernel, p, layer);
    return p;
}

// Whether the "Pres_Layer" of the object's window exists and is visible.
// The layer is found by its name, a walk over the layers that compares
// names, and the window by a walk up to the object's document. A display
// pass asks for every object it draws, all of one document: the answer is
// kept for the rest of the pass (nothing changes the map while a pass runs).
bool rangesLayerShown(OBJectKernel *kernel, OBJHANDLE object)
{
    thread_local PresPassKept<OBJectKernel *, bool> kept;
    // The kernel alone is the key, so the answer worked out for the first object serves the others
    // of the pass. A missing window or layer counts as not shown.
    return kept.Get(kernel, [&] {
        const HWND window = GetOBJectWnd(kernel, object);
        if (!GetWndRes(window))
            return false;
        const OBJHANDLE layer = PresLayerOf(window);
        if (!layer)
            return false;
        Layer l;
        std::memcpy(&l, OBJectLock(kernel, layer), sizeof l);
        return l.visible != 0;
    });
}

// Reads the legend's record afresh on each call, so that a call before and one after LegendBR
// cover the old and the new rectangle.
void invalidateLegend(HWND window, OBJHANDLE legend)
{
    LegendRecord r;
    RECT w;
    if (LegendRead(PresKernelOf(window), legend, &r) && LegendWindowRect(window, r, &w))
        InvalidateRect(window, &w, TRUE);
}

} // namespace

// The type is checked before the data is read, because presentation objects of other kinds share
// the class but lay out their data differently. A result of another kind therefore leaves *out
// untouched.
bool RangesPresentRead(OBJectKernel *kernel, OBJHANDLE present, RangesPresentData *out)
{
    PresentRecord r;
    return kernel && PresentRead(kernel, present, &r) && r.type == PRES_RANGES &&
           PresDataRead(kernel, present, CLASS_PRESENT, 0, out, sizeof *out);
}

// Gives one row for each map object that a key names, in the order the objects are first met. Rows
// with an empty key or value, or with a key that matches no object, are passed over. Groups are
// returned as they are; the callers that need the members use leaves.
std::vector<RangesRow> RangesMatchedRows(HWND window, OBJHANDLE presentation, bool *columnHasRows)
{
    std::vector<RangesRow> out;
    PutIfAsked(columnHasRows, false);
    const _WNDRES *rec = GetWndRes(window);
    OBJectKernel *kernel = rec ? rec->kernel : nullptr;
    const OBJHANDLE column = C_GetNth(kernel, presentation, 0);
    if (!column)
        return out;
    std::vector<PresKeyRow> rows;
    if (PresReadKeyRows(window, column, &rows) && !rows.empty()) {
        // Set as soon as the column yields rows, even if none of them matches an object.
        // PresValuesSorted relies on this to tell data without matches from data that cannot be
        // read.
        PutIfAsked(columnHasRows, true);
        std::unordered_map<OBJHANDLE, size_t> placeOf;
        for (const PresKeyRow &row : rows) {
            if (row.key.empty() || row.value.empty())
                continue;
            const OBJHANDLE o = PresObjectOfKey(window, row.key);
            if (!o)
                continue;
            double value = 0;
            if (!ParseNumber(row.value.c_str(), rec->decimalChar, &value))
                value = 0; // a text without digits reads as 0
            // An identifier that several rows name keeps one place, with
            // the value of its last row.
            const auto [at, added] = placeOf.try_emplace(o, out.size());
            // The map holds indexes into the list, which stay valid when the list grows. Rows A=1,
            // B=2, A=5 give A at place 0 and B at place 1; the third row finds place 0 and
            // overwrites the 1, leaving A=5, B=2.
            if (added)
                out.push_back({o, value});
            else
                out[at->second].value = value;
        }
    }
    return out;
}

// Collects the values in ascending order, from the rows if there are any and otherwise from the
// stored results. For a ranges presentation an object named by several rows counts once, with its
// last value; for other kinds each row counts.
std::vector<double> PresValuesSorted(HWND window, OBJHANDLE presentation)
{
    OBJectKernel *kernel = PresKernelOf(window);
    std::vector<double> v;
    if (!kernel)
        return v;
    bool hasRows = false;
    if (P_GetId(kernel, presentation) == PRES_RANGES) {
        for (const RangesRow &r : RangesMatchedRows(window, presentation, &hasRows))
            v.push_back(r.value);
    } else {
        // Other kinds (a grid's rows key positions, not objects): every
        // row that holds a key and a value counts.
        std::vector<PresKeyRow> rows;
        const char decimal = GetWndRes(window) ? GetWndRes(window)->decimalChar : '.';
        if (PresReadKeyRows(window, C_GetNth(kernel, presentation, 0), &rows) && !rows.empty()) {
            hasRows = true;
            for (const PresKeyRow &row : rows) {
                double value = 0;
                if (row.key.empty() || row.value.empty())
                    continue;
                if (!ParseNumber(row.value.c_str(), decimal, &value))
                    value = 0; // a text without digits reads as 0
                v.push_back(value);
            }
        }
    }
    // Without readable rows the values stored earlier stand in, taken from the first eight bytes
    // of each result's data space. A group then counts once for each member that has a result,
    // where the rows would count it once.
    if (!hasRows)
        for (OBJHANDLE p : PresReferenced(kernel, presentation, REF_PRES_RESULT))
            if (double value; PresDataRead(kernel, p, CLASS_PRESENT, 0, &value, sizeof value))
                v.push_back(value);
    std::sort(v.begin(), v.end());
    return v;
}

extern "C" {

// The buffer comes from malloc and passes to the caller, who releases it with free. Whenever 0 is
// returned, *values is null, provided values itself was given.
int32_t CollectPresValues(HWND window, OBJHANDLE presentation, double **values)
{
    if (!values)
        return 0;
    *values = nullptr;
    const std::vector<double> v = PresValuesSorted(window, presentation);
    if (v.empty())
        return 0;
    *values = static_cast<double *>(std::malloc(v.size() * sizeof(double)));
    if (!*values)
        return 0;
    std::memcpy(*values, v.data(), v.size() * sizeof(double));
    return int32_t(v.size());
}

// Adds a result for a single object with a value given by the caller. Groups are refused, not
// resolved into members, and the header's extremes and the class bounds stay as they are.
OBJHANDLE RangesAddPresent(HWND window, OBJHANDLE presentation, OBJHANDLE object, double value)
{
    OBJectKernel *kernel = PresKernelOf(window);
    std::vector<RangeInterval> intervals;
    const uint16_t cls = GetOBJectClassID(kernel, object);
    if (!RangeBlockRead(kernel, presentation, nullptr, &intervals) ||
        (cls != CLASS_POLYGON && cls != CLASS_POLYLINE && cls != CLASS_TEXT))
        return 0;
    RangesPresentData d{value, kRangeColourNone, kHatchSolid};
    classify(intervals, d);
    return addPresent(kernel, presentation, object, PresLayerOf(window), d);
}

void RangesSelfAdjust(HWND window, OBJHANDLE presentation)
{
    OBJectKernel *kernel = PresKernelOf(window);
    RangeHeader h;
    std::vector<RangeInterval> intervals;
    // Nothing is adjusted unless the block has classes and its flag asks for it, so bounds set by
    // hand survive a make or an actualize.
    if (!RangeBlockRead(kernel, presentation, &h, &intervals) || !h.count || !(h.flags & RANGE_SELF_ADJUST))
        return;
    if (RangesSelfAdjustBounds(h, intervals, PresValuesSorted(window, presentation)))
        RangeBlockWrite(kernel, presentation, h, intervals);
}

// Builds the results from the rows. It does not look for results that already exist, so each call
// adds a further set.
void RangesMake(HWND window, OBJHANDLE presentation)
{
    OBJectKernel *kernel = PresKernelOf(window);
    if (!kernel || C_Count(kernel, presentation) == 0)
        return;
    RangesSelfAdjust(window, presentation);
    const std::vector<RangesRow> rows = RangesMatchedRows(window, presentation, nullptr);
    if (rows.empty())
        return;
    storeExtremes(kernel, presentation, rows);
    RangeHeader h;
    std::vector<RangeInterval> intervals;
    // Read only now, since the self-adjustment above may have rewritten the bounds.
    if (!RangeBlockRead(kernel, presentation, &h, &intervals) || intervals.empty())
        return;
    const OBJHANDLE layer = PresLayerOf(window);
    for (const RangesRow &r : rows) {
        RangesPresentData d{r.value, kRangeColourNone, kHatchSolid};
        // Classified once per row: all members of a group share the value, colour and hatch of the
        // row that names the group.
        classify(intervals, d);
        std::vector<OBJHANDLE> targets;
        leaves(kernel, r.object, targets, 0);
        for (OBJHANDLE t : targets)
            addPresent(kernel, presentation, t, layer, d);
    }
}

// Brings new values into existing results only. An object without a result gets none, and a result
// whose object no row names keeps its value. Colour and hatch stay as they were, which lets
// RangesActualize compare old with new.
void RangesRefresh(HWND window, OBJHANDLE presentation)
{
    OBJectKernel *kernel = PresKernelOf(window);
    if (!kernel)
        return;
    const std::vector<RangesRow> rows = RangesMatchedRows(window, presentation, nullptr);
    for (const RangesRow &r : rows) {
        std::vector<OBJHANDLE> targets;
        leaves(kernel, r.object, targets, 0);
        for (OBJHANDLE t : targets) {
            const OBJHANDLE p = GetPresentOfObject(kernel, t, presentation);
            RangesPresentData d;
            if (!p || !RangesPresentRead(kernel, p, &d))
                continue;
            d.value = r.value;
            presentWrite(kernel, p, d);
        }
    }
    if (!rows.empty())
        storeExtremes(kernel, presentation, rows);
}

void RangesActualize(HWND window, OBJHANDLE presentation)
{
    OBJectKernel *kernel = PresKernelOf(window);
    if (!kernel)
        return;
    const WaitCursor wait;
    RangesRefresh(window, presentation);
    RangesSelfAdjust(window, presentation);
    std::vector<RangeInterval> intervals;
    if (!RangeBlockRead(kernel, presentation, nullptr, &intervals))
        return;
    // All results are classified again, including those no row named, because moved bounds can
    // change the class of an unchanged value.
    for (OBJHANDLE p : PresReferenced(kernel, presentation, REF_PRES_RESULT)) {
        RangesPresentData d;
        if (!RangesPresentRead(kernel, p, &d))
            continue;
        // The value is already the refreshed one here, while colour and hatch are still those last
        // stored.
        const RangesPresentData before = d;
        classify(intervals, d);
        presentWrite(kernel, p, d);
        // A class of the same colour may be hatched otherwise: its object is
        // drawn again too.
        if (d.colour != before.colour || d.hatch != before.hatch) {
            // The object's rectangle is that of its map object.
            if (PresentRecord r; PresentRead(kernel, p, &r))
                invalidateMapRect(window, {r.bound[0], r.bound[1], r.bound[2], r.bound[3]});
        }
    }
    // The legend lists the classes: it is repainted where it was and where
    // its new measure puts it.
    const std::vector<OBJHANDLE> legends = PresReferenced(kernel, presentation, REF_PRES_LEGEND);
    if (!legends.empty()) {
        invalidateLegend(window, legends.front());
        LegendBR(window, legends.front());
        invalidateLegend(window, legends.front());
    }
}

// Returns 1 when the object has a ranges result and the layer is shown, even if its value fell in
// no class; otherwise returns 0 and leaves the record unchanged.
int PresRangesObjectStyle(OBJectKernel *kernel, OBJHANDLE object, GraphDispl *record)
{
    if (!kernel || !object || !record)
        return 0;
    // Most objects carry no presentation: they are passed over before the
    // layer is looked for by its name.
    RangesPresentData d{};
    bool found = false;
    int32_t pos = -1;
    while (const OBJHANDLE p = GetReference(kernel, object, REF_PRES_OBJECT, &pos))
        if (IsOBJectInDocument(kernel, p) && RangesPresentRead(kernel, p, &d))
            found = true; // the last one counts
    if (!found)
        return 0;
    if (!rangesLayerShown(kernel, object))
        return 0;
    switch (GetOBJectClassID(kernel, object)) {
    case CLASS_POLYGON:
        // An unclassified polygon has only its fill colour replaced by the no-colour value; the
        // mask and the pattern stay as the caller set them.
        if (d.colour == kRangeColourNone) {
            record->fillColor = kRangeColourNone;
        } else {
            record->mask |= GD_FILLCOLOR | GD_FILLPATTERN;
            record->fillColor = d.colour;
            record->fillPattern = uint16_t(uint32_t(d.hatch) & 0xFFFF);
        }
        break;
    case CLASS_POLYLINE:
    case CLASS_TEXT:
        // Lines and texts take the colour but not the hatch, and an unclassified one keeps the
        // line colour already in the record.
        if (d.colour != kRangeColourNone)
            record->lineColor = d.colour;
        break;
    default:
        break;
    }
    return 1;
}

} // extern "C"
