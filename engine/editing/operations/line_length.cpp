#include "engine/editing/operations/line_length.h"

#include "engine/editing/operations/operation_support.h"
#include "engine/editing/set_geometry.h"
#include "engine/editing/tools/undo_helpers.h"
#include "engine/geometry/point_set.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/map_notify_codes.h"
#include "engine/kernel/references.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_access.h"
#include "engine/kernel/window_record.h"
#include "engine/editing/window_level/window_groups.h"
#include "engine/editing/window_level/window_objects.h"
#include "engine/editing/window_level/window_points.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using Points = std::vector<MAP_COORDPT>;
using Points3d = std::vector<MAP3D_COORDPT>;

MAP_COORDPT Flat(const MAP3D_COORDPT &p) { return {p.x, p.y}; }

double Hundredths(double v) { return std::trunc(v * 100.0 + 0.5) * 0.01; }

bool InRange(double v)
{
    return v >= double(std::numeric_limits<int32_t>::min()) &&
           v <= double(std::numeric_limits<int32_t>::max());
}

double PartLength(HWND window, const Points &p, size_t end)
{
    double sum = 0.0;
    for (size_t i = 0; i + 1 <= end && i + 1 < p.size(); ++i)
        sum += SetOfLineLength(window, p[i], p[i + 1]);
    return sum;
}

// Puts the last point at the length m from the last but one along their
// direction; false when the segment is too short for it or the end would
// leave the coordinate range.
bool FitLastPoint(HWND window, Points &p, double wanted)
{
    const size_t n = p.size();
    const double m = wanted - PartLength(window, p, n - 2);
    if (m <= 0.0)
        return false;
    const MAP_COORDPT P = p[n - 2], E = p[n - 1];
    const double d = SetOfLineLength(window, P, E);
    if (d < m || !(d > 0.0))
        return false;
    if (d == m)
        return true;
    const double x = std::trunc((double(E.x) - P.x) * m / d + P.x);
    const double y = std::trunc((double(E.y) - P.y) * m / d + P.y);
    if (!InRange(x) || !InRange(y))
        return false;
    p[n - 1] = {int32_t(x), int32_t(y)};
    return true;
}

// The height at a point of the line from P through E, as far along it as
// the point lies from P (beyond E when farther).
int32_t HeightAlong(HWND window, const MAP3D_COORDPT &P, const MAP3D_COORDPT &E, MAP_COORDPT at)
{
    const double d = SetOfLineLength(window, Flat(P), Flat(E));
    if (!(d > 0.0))
        return E.z;
    const double z = std::round(P.z + (double(E.z) - P.z) * (SetOfLineLength(window, Flat(P), at) / d));
    return int32_t(std::clamp(z, double(std::numeric_limits<int32_t>::min()),
                              double(std::numeric_limits<int32_t>::max())));
}

bool Shorten(HWND window, Points &p, double wanted)
{
    double running = 0.0;
    for (size_t k = 1; k < p.size(); ++k) {
        running += SetOfLineLength(window, p[k - 1], p[k]);
        if (running >= wanted) {
            p.resize(k + 1);
            return true;
        }
    }
    return false;
}

bool Lengthen(HWND window, Points &p, double wanted)
{
    const size_t n = p.size();
    const double m = wanted - PartLength(window, p, n - 2);
    if (m <= 0.0)
        return false;
    const MAP_COORDPT P = p[n - 2];
    MAP_COORDPT E = p[n - 1];
    // A last segment of no length never grows: refused, where doubling it
    // would run for ever.
    if (CoordPtEqual(P, E) || !(SetOfLineLength(window, P, E) > 0.0))
        return false;
    while (SetOfLineLength(window, P, E) < m) {
        const double x = 2.0 * E.x - P.x, y = 2.0 * E.y - P.y;
        if (!InRange(x) || !InRange(y))
            return false;
        E = {int32_t(x), int32_t(y)};
    }
    p[n - 1] = E;
    return true;
}

// ---- joining --------------------------------------------------------------

// A ring makes a polygon only with three points once a closing point equal to
// the first is left out: fewer make a polygon that has no inside (and that
// the map's consistency check deletes), so the polylines are kept instead.
bool RingMakesPolygon(const Points3d &p)
{
    const size_t n = p.size() > 1 && CoordPtEqual(Flat(p.front()), Flat(p.back())) ? p.size() - 1 : p.size();
    return n >= 3;
}

struct EndEntry {
    OBJHANDLE polyline;
    int32_t x, y;
    int32_t used;
    int32_t start;
};

// The joined polyline goes (undoably); a group it leaves empty goes too, and
// a group left with one member hands it to its own enclosing group and goes.
void DeleteJoined(HWND window, const MapDoc &doc, OBJHANDLE polyline)
{
    const OBJHANDLE group = ParentGroup(doc, polyline);
    Undo_DeleteTree(doc.kernel, polyline);
    if (!group)
        return;
    const std::vector<OBJHANDLE> left = ReferenceTargets(doc.kernel, group, REF_GROUP_MEMBER);
    if (left.empty()) {
        Undo_DeleteOBJect(doc.kernel, group);
        return;
    }
    if (left.size() != 1)
        return;
    if (const OBJHANDLE enclosing = ParentGroup(doc, group)) {
        OBJHANDLE member = left[0];
        Undo_ChangeObject(doc.kernel, member);
        Undo_ChangeObject(doc.kernel, enclosing);
        Undo_ChangeObject(doc.kernel, group);
        map_group_Set(window, enclosing, &member, 1, 0, 0);
    }
    Undo_DeleteOBJect(doc.kernel, group);
}

void AddJoinedObject(HWND window, const MapDoc &doc, OBJHANDLE h)
{
    Undo_AddNew(doc.kernel, h);
    SetSelection(window, &h, 1, 1, 0);
}

class Joiner {
public:
    Joiner(HWND window, const MapDoc &doc, std::vector<EndEntry> &table)
        : window_(window), doc_(doc), t_(table)
    {
    }

    // The number of objects made.
    int Run()
    {
        for (size_t i = 0; i < t_.size(); ++i) {
            if (t_[i].used)
                continue;
            for (size_t j = i + 1; j < t_.size(); ++j) {
                if (t_[j].used || t_[j].x != t_[i].x || t_[j].y != t_[i].y)
                    continue;
                if (t_[j].polyline == t_[i].polyline)
                    CloseOne(i, j);
                else
                    Chain(i, j);
                break;
            }
        }
        return made_;
    }

private:
    // The first unused end of like's polyline, or (samePoint) at like's point;
    // -1 for none.
    int32_t FirstUnused(const EndEntry &like, bool samePoint) const
    {
        const auto at = std::ranges::find_if(t_, [&](const EndEntry &e) {
            return !e.used && (samePoint ? e.x == like.x && e.y == like.y : e.polyline == like.polyline);
        });
        return at == t_.end() ? -1 : int32_t(at - t_.begin());
    }

    void CloseOne(size_t i, size_t j)
    {
        t_[i].used = t_[j].used = 1;
        const OBJHANDLE line = t_[i].polyline;
        // The polygon keeps the line's heights.
        const HeightPoints p = PointsWithHeights(window_, line, CLASS_POLYLINE);
        if (!RingMakesPolygon(p.points))
            return;
        OBJHANDLE h = 0;
        if (!WritePointsWithHeights(window_, &h, CLASS_POLYGON, p) || !h)
            return;
        ++made_;
        AddJoinedObject(window_, doc_, h);
        DeleteJoined(window_, doc_, line);
    }

    struct Link {
        OBJHANDLE polyline;
        int32_t start;
    };

    void Walk(int32_t entry, bool front, std::vector<Link> &chain)
    {
        while (entry >= 0) {
            t_[size_t(entry)].used = 1;
            const Link link{t_[size_t(entry)].polyline, t_[size_t(entry)].start};
            if (front)
                chain.insert(chain.begin(), link);
            else
                chain.push_back(link);
            const int32_t other = FirstUnused(t_[size_t(entry)], false);
            if (other < 0)
                return;
            t_[size_t(other)].used = 1;
            entry = FirstUnused(t_[size_t(other)], true);
        }
    }

    void Chain(size_t i, size_t j)
    {
        std::vector<Link> chain;
        Walk(int32_t(i), false, chain);
        Walk(int32_t(j), true, chain);
        const bool closed = chain.size() > 1 && chain.front().polyline == chain.back().polyline;
        if (closed)
            chain.pop_back();

        // The joined object keeps the heights when every line has them.
        std::vector<Points3d> lines;
        HeightPoints joined;
        joined.heights = true;
        size_t count = closed ? 0 : 1;
        for (const Link &l : chain) {
            HeightPoints line = PointsWithHeights(window_, l.polyline, CLASS_POLYLINE);
            joined.heights = joined.heights && line.heights;
            lines.push_back(std::move(line.points));
            count += lines.back().empty() ? 0 : lines.back().size() - 1;
        }
        Points3d &merged = joined.points;
        merged.reserve(count);
        MAP_COORDPT end{};
        for (size_t k = 0; k < lines.size(); ++k) {
            const Points3d &p = lines[k];
            if (p.empty())
                continue;
            if (k == 0) {
                if (chain[0].start)
                    merged.assign(p.rbegin(), p.rend());
                else
                    merged = p;
                end = Flat(merged.back());
                continue;
            }
            if (CoordPtEqual(Flat(p.front()), end)) {
                for (size_t q = 1; q < p.size() && merged.size() < count; ++q)
                    merged.push_back(p[q]);
                end = Flat(p.back());
            } else {
                for (size_t q = p.size() - 1; q-- > 0 && merged.size() < count;)
                    merged.push_back(p[q]);
                end = Flat(p.front());
            }
        }
        merged.resize(std::min(merged.size(), count));
        if (closed && !RingMakesPolygon(merged))
            return;
        OBJHANDLE h = 0;
        if (!WritePointsWithHeights(window_, &h, closed ? CLASS_POLYGON : CLASS_POLYLINE, joined) || !h)
            return;
        ++made_;
        // Recorded as added before the polylines go, so that undo takes it
        // out of the layer before the layer's own copy comes back.
        AddJoinedObject(window_, doc_, h);
        for (const Link &l : chain)
            DeleteJoined(window_, doc_, l.polyline);
    }

    HWND window_;
    const MapDoc &doc_;
    std::vector<EndEntry> &t_;
    int made_ = 0;
};

std::vector<OBJHANDLE> SelectedPolylines(HWND window, const MapDoc &doc)
{
    std::vector<OBJHANDLE> out;
    for (OBJHANDLE h : SelectedObjects(window)) {
        if (doc.classOf(h) == CLASS_POLYLINE)
            out.push_back(h);
        else if (doc.classOf(h) == CLASS_GROUP)
            for (OBJHANDLE leaf : GroupLeaves(doc.kernel, h))
                if (doc.classOf(leaf) == CLASS_POLYLINE)
                    out.push_back(leaf);
    }
    return out;
}

int Join(HWND window, UndoStepScope &step)
{
    const MapDoc doc(window);
    if (!doc)
        return 0;
    const std::vector<OBJHANDLE> lines = SelectedPolylines(window, doc);
    if (lines.size() < 2)
        return 0;
    const SelectionArea area(window);
    std::vector<EndEntry> table;
    table.reserve(lines.size() * 2);
    for (OBJHANDLE h : lines) {
        PointSetAccess a;
        if (!LockPointSet(doc.kernel, h, a) || a.count == 0)
            return 1; // a polyline without points: nothing further is joined
        const MAP_COORDPT first = a.at(0), last = a.at(a.count - 1);
        table.push_back({h, first.x, first.y, 0, 1});
        table.push_back({h, last.x, last.y, 0, 0});
    }
    const int position = Undo_GetPositionCurStep(doc.kernel);
    UndoRecordSelection(window);
    SetOfObjectsUnSelect(window, doc.root(CLASS_LAYERS));
    // Largest x first; equal x keep their selection order.
    std::stable_sort(table.begin(), table.end(),
                     [](const EndEntry &a, const EndEntry &b) { return a.x > b.x; });
    if (Joiner(window, doc, table).Run() == 0) {
        // Nothing joined: the selection comes back as it was, and no step.
        UndoDropRecordsSince(doc.kernel, position);
        return 1;
    }

    step.Close(kUndoJoiningPolylines);
    area.Repaint();
    SendMessageA(window, MAPN_SELCOUNT, WPARAM(SelectedObjects(window).size()), 0);
    return 1;
}

} // namespace

int SetLineLength(HWND window, OBJHANDLE polyline, double length, int undo)
{
    const MapDoc doc(window);
    // A discarded polyline (kept hidden for undo) is no longer the user's:
    // refused, so that undoing the discard brings back the line as it was.
    if (!doc || !(length >= 1.0) || !doc.is(polyline, CLASS_POLYLINE) ||
        !IsOBJectInDocument(doc.kernel, polyline))
        return 0;
    const HeightPoints was = PointsWithHeights(window, polyline, CLASS_POLYLINE);
    Points p;
    p.reserve(was.points.size());
    for (const MAP3D_COORDPT &q : was.points)
        p.push_back(Flat(q));
    const double current = Hundredths(PartLength(window, p, p.size() - (p.empty() ? 0 : 1)));
    const double wanted = Hundredths(length);
    if (current == wanted)
        return 1;
    if (p.size() < 2)
        return 0;
    const Points before = p;
    const bool ok = wanted < current ? Shorten(window, p, wanted) : Lengthen(window, p, wanted);
    if (!ok || !FitLastPoint(window, p, wanted))
        return 0;
    if (std::equal(p.begin(), p.end(), before.begin(), before.end(), CoordPtEqual))
        return 1;
    // The points kept keep their heights; the moved end takes the height
    // of its place on the line through the last two points.
    HeightPoints now{{}, was.heights};
    for (size_t i = 0; i < p.size(); ++i)
        now.points.push_back({p[i].x, p[i].y, was.points[i].z});
    if (was.heights)
        now.points.back().z =
            HeightAlong(window, was.points[p.size() - 2], was.points[p.size() - 1], p.back());
    // Recorded only now that the line is known to change.
    MAP_COORDRECT rect{};
    map_object_boundrect_Get(window, polyline, &rect);
    if (undo)
        Undo_ChangeObject(doc.kernel, polyline);
    OBJHANDLE h = polyline;
    WritePointsWithHeights(window, &h, CLASS_POLYLINE, now);
    if (undo)
        Undo_SetNewStep(window, doc.kernel, kUndoSettingPolylineLength);
    SetMapModified(window);
    InvalidateMapArea(window, rect);
    map_object_boundrect_Get(window, polyline, &rect);
    InvalidateMapArea(window, rect);
    return 1;
}

int SelectedPolylinesJoin(HWND window)
{
    UndoStepScope step(window);
    return Join(window, step);
}

int SelectedPolylinesJoinExt(HWND window)
{
    const MapDoc doc(window);
    const std::vector<OBJHANDLE> selected = SelectedObjects(window);
    if (!doc || selected.empty() || doc.classOf(selected[0]) != CLASS_POLYLINE)
        return 0;
    UndoStepScope step(window);
    PointSetAccess a;
    if (!LockPointSet(doc.kernel, selected[0], a))
        return 0;
    MAP_COORDPT r = LoadField<MAP_COORDPT>(a.fixed, GOH_SELPOINT);
    OBJHANDLE previous = selected[0];
    for (size_t i = 1; i < selected.size(); ++i) {
        const OBJHANDLE h = selected[i];
        if (doc.classOf(h) != CLASS_POLYLINE || !LockPointSet(doc.kernel, h, a) || a.count == 0)
            continue;
        const MAP_COORDPT s = a.at(0), e = a.at(a.count - 1);
        const double toS = std::hypot(double(s.x) - r.x, double(s.y) - r.y);
        const double toE = std::hypot(double(e.x) - r.x, double(e.y) - r.y);
        const MAP_COORDPT near = toS >= toE ? e : s;
        const Linesegment bridge{r.x, r.y, near.x, near.y};
        // The bridge is a change of the previous polyline: recorded. Ends
        // that already meet need none (it would stay in the joined line as
        // a point twice over).
        if (!CoordPtEqual(r, near) && SetOfLinesegmentIsEndPoint(doc.kernel, previous, &r)) {
            Undo_ChangeObject(doc.kernel, previous);
            SetOfLinesegmentJoinLinesegment(doc.kernel, &previous, &bridge);
        }
        r = toS >= toE ? s : e;
        previous = h;
    }
    const int joined = Join(window, step);
    step.Close(kUndoJoiningPolylines);
    return joined;
}
