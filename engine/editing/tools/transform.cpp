/*
 * Turns, scales and shifts map objects about a centre, and derives angles, scales and projected
 * points from the two points stored in a nail. The parameters of an operation are gathered once by
 * prepare; transformObject then picks the routine for the object's class, and that routine sends
 * its points through GeomOperRotScal. The class routines keep one order: compute and check the
 * range, stop there in a dry run, record for undo, then write and notify. Objects are changed one
 * after another, so when one is refused for leaving the 32-bit plane the others still change.
 * SelectionTransformFits runs the same path without writing and can answer that question
 * beforehand.
 */
#include "engine/editing/tools/transform.h"

#include "engine/editing/set_geometry.h"
#include "engine/geometry/point_set.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/graph_services.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "engine/view/text/text_object.h"
#include "platform/wait_cursor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr double kDegreesToRadians = 0.017453292222222222;
constexpr double kRadiansToDegrees = 57.295780490442965;

// Half away from zero; false when the value does not fit 32 bits.
bool roundToInt32(double v, int32_t *out)
{
    // 2.5 gives 3 and -2.5 gives -3. The range test is written as a negation so that NaN, for
    // which every comparison is false, is refused too; on refusal the output keeps its old value.
    const double r = v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
    if (!(r >= double(std::numeric_limits<int32_t>::min()) &&
          r <= double(std::numeric_limits<int32_t>::max())))
        return false;
    *out = int32_t(r);
    return true;
}

// A crossing beyond the 32-bit plane stays on its edge.
int32_t onPlane(double v)
{
    // NaN has to be caught first because clamp would let it through, and converting NaN or an
    // out-of-range double to an integer is undefined.
    if (std::isnan(v))
        return 0;
    return int32_t(std::clamp(v, double(std::numeric_limits<int32_t>::min()),
                              double(std::numeric_limits<int32_t>::max())));
}

// Halves go up, not away from zero: 2.5 gives 3 but -2.5 gives -2, unlike roundToInt32.
int32_t floorHalfUp(double v) { return onPlane(std::floor(v + 0.5)); }

int32_t fractionalRound(double v) { return onPlane(std::fmod(v, 1.0) >= 0.5 ? std::ceil(v) : std::trunc(v)); }

// The crossing of line AB with line PQ, the points' coordinates whole
// numbers held exactly in doubles (so that a second line's point may lie
// beyond the 32-bit plane).
void crossPoint(double ax, double ay, double bx, double by, double px, double py, double qx, double qy,
                int32_t *x, int32_t *y)
{
    // PQ is horizontal, so its y is known and AB is solved for x. With A (0,0), B (10,10), P
    // (0,4), Q (8,4), x is 0 - (0 - 4) * 10 / 10 = 4. When AB is horizontal as well there is no
    // single crossing and P is the answer.
    if (qy == py) {
        if (by != ay) {
            *x = fractionalRound(ax - (ay - py) * (bx - ax) / (by - ay));
            *y = onPlane(qy);
        } else {
            *x = onPlane(px);
            *y = onPlane(py);
        }
        return;
    }
    if (bx != ax) {
        // k is the x step of PQ per unit of y, m the y step of AB per unit of x. Taken this way
        // round, neither divides by zero here, even for a vertical PQ, where k is 0. A product of
        // 1 means parallel lines, for which P is returned.
        const double k = (qx - px) / (qy - py), m = (by - ay) / (bx - ax);
        if (k * m == 1.0) {
            *x = onPlane(px);
            *y = onPlane(py);
            return;
        }
        // This comes from putting y = ay + m * (x - ax) into x = px + k * (y - py). With A (0,0),
        // B (2,2), P (4,0), Q (2,2), k is -1 and m is 1, so rx = 4 / 2 = 2 and y = 2. The y is
        // worked out from the unrounded rx, so the rounding of x does not carry over into it.
        const double rx = (px - ax * k * m + k * (ay - py)) / (1 - k * m);
        *x = floorHalfUp(rx);
        *y = floorHalfUp((rx - ax) * m + ay);
        return;
    }
    // AB is vertical here, so x is its x and y is read off PQ at that place. If PQ is vertical
    // too, the lines are parallel and P is returned.
    if (qx != px) {
        *x = onPlane(bx);
        *y = fractionalRound(py + (ax - px) * (qy - py) / (qx - px));
        return;
    }
    *x = onPlane(px);
    *y = onPlane(py);
}

struct Transformation {
    MAP_COORDPT centre;
    long shiftX, shiftY;
    double scaleX, scaleY;
    double angle; // as passed in, for texts
    double sine, cosine;
};

Transformation prepare(MAP_COORDPT centre, long shiftX, long shiftY, double scaleX, double scaleY,
                       double angle)
{
    // Folding touches only the sine and cosine; the unfolded angle is kept for turnedRotation,
    // which does its own reduction. A scale of exactly 0 is read as 1, so it cannot collapse all
    // points onto one coordinate.
    const double radians = AngleToRadians(FoldAngle(angle));
    return {centre,
            shiftX,
            shiftY,
            scaleX == 0.0 ? 1.0 : scaleX,
            scaleY == 0.0 ? 1.0 : scaleY,
            angle,
            std::sin(radians),
            std::cos(radians)};
}

// False means that a point would leave the 32-bit plane. With write off the result is only this
// answer, and the object is neither changed nor recorded.
bool transformPointSet(OBJectKernel *kernel, OBJHANDLE h, const Transformation &t, bool undo, bool write)
{
    PointSetAccess a;
    if (!LockPointSet(kernel, h, a))
        return true; // skipped, as an object that cannot be locked
    // The work is done on a copy, so that a refusal or a dry run leaves the object's own points
    // alone.
    std::vector<MAP_COORDPT> points(a.count);
    for (uint32_t i = 0; i < a.count; ++i)
        points[i] = a.at(i);
    const std::vector<MAP_COORDPT> was = points;
    if (!GeomOperRotScal(&t.centre, points.data(), long(points.size()), t.sine, t.cosine, t.scaleX, t.scaleY,
                         t.shiftX, t.shiftY))
        return false;
    if (!write)
        return true;
    // A turn or scale too small to move any point after rounding leaves the
    // object as it is: nothing recorded, nothing to repaint.
    if (std::equal(points.begin(), points.end(), was.begin(), was.end(),
                   [](MAP_COORDPT a, MAP_COORDPT b) { return a.x == b.x && a.y == b.y; }))
        return true;
    // The object must be recorded while it still holds the old points, and the access is then
    // taken afresh for writing instead of reusing the one from before this call.
    if (undo)
        Undo_ChangeObject(kernel, h);
    if (!LockPointSet(kernel, h, a))
        return true;
    // The old bound is read before GRM_SETBOUNDRECT replaces it, because GRM_INVALIDATE below
    // needs the area the object left.
    const MAP_COORDRECT before = a.bound();
    for (uint32_t i = 0; i < a.count; ++i)
        a.put(i, points[i]);
    MAP_COORDRECT now = PointSetBounds(a);
    SendOBJectMessage(kernel, h, h, 0, GRM_SETBOUNDRECT, 0, LPARAM(&now));
    SendOBJectMessage(kernel, h, h, 0, GRM_INVALIDATE, 0, LPARAM(&before));
    return true;
}

int16_t scaledTextSize(int16_t size, double scaleY)
{
    // Only the vertical scale changes a text's size. The fraction is dropped and the result held
    // between 1 and the int16_t maximum: 10 at scale 1.25 gives 12, and 10 at 0.05 gives 1 rather
    // than 0.
    const double v = std::trunc(double(size) * scaleY);
    return int16_t(std::clamp(v, 1.0, 32767.0));
}

int32_t turnedRotation(int32_t rotation, double angle)
{
    // The turned rotation is taken modulo a full turn with the sign of the
    // sum, so that a half turn either way stays as the sum gives it (1800 or
    // -1800).
    const double tenths = std::trunc(angle * 10.0);
    // Rotations are in tenths of a degree. 1700 turned by 45 degrees gives 2150, which the
    // correction below brings to -1450. fmod leaves less than a full turn either way, so one
    // correction is enough. The sum is formed in double, where a huge angle cannot overflow an
    // integer, and an angle that is not finite adds nothing.
    const double sum = double(rotation) + (std::isfinite(tenths) ? tenths : 0.0);
    int64_t r = int64_t(std::fmod(sum, 3600.0));
    if (r > 1800)
        r -= 3600;
    if (r < -1800)
        r += 3600;
    return int32_t(r);
}

bool transformText(HWND window, OBJectKernel *kernel, OBJHANDLE h, const Transformation &t, bool undo,
                   bool write)
{
    int32_t x = 0, y = 0;
    if (!TextObjectPositionGet(kernel, h, &x, &y))
        return true;
    MAP_COORDPT anchor{x, y};
    // Only the anchor goes through the point formula and can be refused; rotation and size are
    // worked out separately further down.
    if (!GeomOperRotScal(&t.centre, &anchor, 1, t.sine, t.cosine, t.scaleX, t.scaleY, t.shiftX, t.shiftY))
        return false;
    if (!write)
        return true;
    int32_t rotation = 0;
    TextObjectRotationGet(kernel, h, &rotation);
    const int32_t turned = turnedRotation(rotation, t.angle);
    const char *data = OBJectLock(kernel, h);
    // If the data cannot be locked, scaled equals size, so the comparison below sees no change of
    // size.
    const int16_t size = data ? LoadField<int16_t>(data, offsetof(TextObjectData, size)) : 0;
    const int16_t scaled = data ? scaledTextSize(size, t.scaleY) : size;
    // A text that neither moves, turns nor changes size stays as it is.
    if (anchor.x == x && anchor.y == y && turned == rotation && scaled == size)
        return true;
    if (undo)
        Undo_ChangeObject(kernel, h);
    // The old rectangle has to be read before the setters run. TextObjectRecalcRect comes after
    // position, rotation and size are stored, so that it works from the new values.
    const MAP_COORDRECT before = ObjectBoundRect(kernel, h);
    TextObjectPositionSet(kernel, h, anchor.x, anchor.y);
    TextObjectRotationSet(kernel, h, turned);
    if (char *p = OBJectLock(kernel, h))
        StoreField<int16_t>(p, offsetof(TextObjectData, size), scaled);
    TextObjectRecalcRect(window, h);
    // The layer and groups learn the rectangle the text left, so that they
    // shrink from it as they do when undo or redo puts the text back.
    MAP_COORDRECT was = before;
    SendOBJectMessage(kernel, h, h, 0, GRM_INVALIDATE, 0, LPARAM(&was));
    return true;
}

// Legends and rasters: the first corner turns about the centre, the extent
// is scaled; a mirrored extent is put back in order.
bool transformRectangle(OBJectKernel *kernel, OBJHANDLE h, const Transformation &t, bool undo, bool write)
{
    const MAP_COORDRECT before = ObjectBoundRect(kernel, h);
    MAP_COORDPT corner{before.x1, before.y1};
    if (!GeomOperRotScal(&t.centre, &corner, 1, t.sine, t.cosine, t.scaleX, t.scaleY, t.shiftX, t.shiftY))
        return false;
    // The extent is scaled but not turned, so the rectangle stays parallel to the axes. The
    // subtraction is done in 64 bits because two 32-bit coordinates can lie further apart than 32
    // bits hold.
    const double w = std::trunc(double(int64_t(before.x2) - before.x1) * t.scaleX);
    const double hgt = std::trunc(double(int64_t(before.y2) - before.y1) * t.scaleY);
    int32_t farX = 0, farY = 0;
    if (!roundToInt32(double(corner.x) + w, &farX) || !roundToInt32(double(corner.y) + hgt, &farY))
        return false;
    if (!write)
        return true;
    // A negative scale puts the far corner on the other side. The rectangle (0,0)-(100,50) scaled
    // by -1 in x about (0,0) gets farX -100, and min and max turn that into x from -100 to 0.
    MAP_COORDRECT now{std::min(corner.x, farX), std::min(corner.y, farY), std::max(corner.x, farX),
                      std::max(corner.y, farY)};
    if (now.x1 == before.x1 && now.y1 == before.y1 && now.x2 == before.x2 && now.y2 == before.y2)
        return true;
    if (undo)
        Undo_ChangeObject(kernel, h);
    SendOBJectMessage(kernel, h, h, 0, GRM_SETBOUNDRECT, 0, LPARAM(&now));
    SendOBJectMessage(kernel, h, h, 0, GRM_INVALIDATE, 0, LPARAM(&before));
    return true;
}

// One object by its class; false when it was left as it was. Without
// write, only whether it would stay within the plane.
bool transformObject(HWND window, OBJectKernel *kernel, OBJHANDLE h, const Transformation &t, bool undo,
                     bool write = true)
{
    // An object the user discarded is kept hidden for undo: it comes back
    // as it went, so nothing is written into it (nor recorded for it).
    if (!IsOBJectInDocument(kernel, h))
        return true;
    switch (GetOBJectClassID(kernel, h)) {
    case CLASS_POLYGON:
    case CLASS_POLYLINE:
        return transformPointSet(kernel, h, t, undo, write);
    case CLASS_TEXT:
        return transformText(window, kernel, h, t, undo, write);
    case CLASS_LEGEND:
    case CLASS_BITMAP:
        return transformRectangle(kernel, h, t, undo, write);
    // Other classes, groups among them, are left alone and count as success; callers must pass the
    // members of a group, not the group itself.
    default:
        return true;
    }
}

void collectLeaves(OBJectKernel *kernel, OBJHANDLE h, std::vector<OBJHANDLE> &out, int depth)
{
    // Stops the descent if groups contain each other in a circle; anything nested deeper is left
    // out.
    if (depth > 64)
        return;
    if (GetOBJectClassID(kernel, h) == CLASS_GROUP) {
        // pos is the cursor of the walk: it starts at -1 and is carried from call to call, so each
        // level of the recursion needs its own.
        int32_t pos = -1;
        for (OBJHANDLE m = FirstReference(kernel, h, REF_GROUP_MEMBER, &pos); m;
             m = GetReference(kernel, h, REF_GROUP_MEMBER, &pos))
            collectLeaves(kernel, m, out, depth + 1);
    } else {
        out.push_back(h);
    }
}

} // namespace

std::vector<OBJHANDLE> SelectedLeaves(OBJectKernel *kernel, OBJHANDLE list)
{
    std::vector<OBJHANDLE> leaves;
    int32_t pos = -1;
    for (OBJHANDLE h = FirstReference(kernel, list, REF_SELECTED, &pos); h;
         h = GetReference(kernel, list, REF_SELECTED, &pos))
        collectLeaves(kernel, h, leaves, 0);
    // An object can be reached twice, for instance when it is selected itself and also belongs to
    // a selected group. Without removing duplicates it would be transformed twice, and a turn of
    // 10 degrees would become 20.
    std::sort(leaves.begin(), leaves.end());
    leaves.erase(std::unique(leaves.begin(), leaves.end()), leaves.end());
    return leaves;
}

double FoldAngle(double degrees)
{
    if (!std::isfinite(degrees))
        return 0.0;
    // Whole turns first, so that the loops stay short for huge angles.
    degrees = std::fmod(degrees, 360.0 * 1024);
    // 725 becomes 365 and then 5. Exactly 360 and -360 stay as they are. After the fmod above at
    // most 1023 rounds are needed.
    while (degrees > 360.0)
        degrees -= 360.0;
    while (degrees < -360.0)
        degrees += 360.0;
    return degrees;
}

double AngleToRadians(double degrees) { return degrees * kDegreesToRadians; }
double AngleToDegrees(double radians) { return radians * kRadiansToDegrees; }

int GeomOperRotScal(const MAP_COORDPT *centre, MAP_COORDPT *points, long count, double sine, double cosine,
                    double scaleX, double scaleY, long shiftX, long shiftY)
{
    // Having no points to transform counts as success, not as a refusal.
    if (!centre || !points || count < 1)
        return 1;
    // Results are gathered here and copied back only when every point fits, so on a return of 0
    // the caller's points are unchanged.
    std::vector<MAP_COORDPT> out(static_cast<size_t>(count));
    for (long i = 0; i < count; ++i) {
        const double dx = double(int64_t(points[i].x) - centre->x);
        const double dy = double(int64_t(points[i].y) - centre->y);
        // The order is turn, then scale along the map axes, then shift. The point (10,0) about
        // (0,0) with sine 1, cosine 0, scales 2 and 3 and shifts of 5 goes to (0,10), then (0,30),
        // then (5,35); scaling before turning would give another point.
        const double x = (dx * cosine - dy * sine) * scaleX + centre->x + double(shiftX);
        const double y = (dy * cosine + dx * sine) * scaleY + centre->y + double(shiftY);
        if (!roundToInt32(x, &out[size_t(i)].x) || !roundToInt32(y, &out[size_t(i)].y))
            return 0;
    }
    std::copy(out.begin(), out.end(), points);
    return 1;
}

double AngleAboutCentre(MAP_COORDPT centre, MAP_COORDPT reference, MAP_COORDPT point)
{
    const double rx = double(int64_t(reference.x) - centre.x), ry = double(int64_t(reference.y) - centre.y);
    const double px = double(int64_t(point.x) - centre.x), py = double(int64_t(point.y) - centre.y);
    const double d = std::hypot(px, py) * std::hypot(rx, ry);
    // d is the product of the two distances from the centre. It is 0 when either point lies on the
    // centre, where no direction exists, and the angle is then 0.
    if (!(d > 0))
        return 0.0;
    // Rounding can push the quotient slightly beyond 1, for which acos would return NaN.
    const double c = std::clamp((px * rx + py * ry) / d, -1.0, 1.0);
    const double s = (py * rx - px * ry) / d;
    const double a = AngleToDegrees(std::acos(c));
    // acos gives only the size of the angle; the sign comes from the cross product. With the
    // reference at (10,0) from the centre, a point at (0,10) gives about 90 and one at (0,-10)
    // about -90. A point exactly opposite has s equal to 0 and gives about -180.
    return s > 0 ? a : -a;
}

double ScaleAboutCentre(MAP_COORDPT centre, MAP_COORDPT reference, MAP_COORDPT point)
{
    const double d0 = std::sqrt(std::pow(double(int64_t(reference.x) - centre.x), 2.0) +
                                std::pow(double(int64_t(reference.y) - centre.y), 2.0));
    const double d1 = std::sqrt(std::pow(double(int64_t(point.x) - centre.x), 2.0) +
                                std::pow(double(int64_t(point.y) - centre.y), 2.0));
    // A reference on the centre has no distance to compare with, so the scale stays 1. Otherwise
    // distances of 10 and 25 give 2.5, and a point on the centre gives 1 instead of 0, in line
    // with how prepare reads a zero scale.
    if (!(d0 > 0))
        return 1.0;
    const double s = d1 / d0;
    return s == 0.0 ? 1.0 : s;
}

double PointOnCircle(MAP_COORDPT centre, MAP_COORDPT reference, MAP_COORDPT point, MAP_COORDPT *result)
{
    const double rx = double(int64_t(reference.x) - centre.x), ry = double(int64_t(reference.y) - centre.y);
    const double px = double(int64_t(point.x) - centre.x), py = double(int64_t(point.y) - centre.y);
    const double d = std::hypot(px, py) * std::hypot(rx, ry);
    if (!(d > 0))
        return 0.0;
    // Dot and cross product over d are already the cosine and sine of the turn, so no angle is
    // needed to move the reference. With the centre at (0,0), reference (10,0) and point (0,30), c
    // is 0 and s is 1, and the result is (0,10): the point's direction at the reference's
    // distance.
    const double c = (px * rx + py * ry) / d;
    const double s = (rx * py - px * ry) / d;
    MAP_COORDPT turned = reference;
    // If the turned point would leave the plane, result is not written, yet the angle is still
    // returned; the same holds when result is null.
    if (GeomOperRotScal(&centre, &turned, 1, s, c, 1.0, 1.0, 0, 0) && result)
        *result = turned;
    return AngleAboutCentre(centre, reference, point);
}

void GetLineCrossPoint(MAP_COORDPT a, MAP_COORDPT b, MAP_COORDPT p, MAP_COORDPT q, int32_t *x, int32_t *y)
{
    crossPoint(a.x, a.y, b.x, b.y, p.x, p.y, q.x, q.y, x, y);
}

MAP_COORDPT ProjectionOnAxis(MAP_COORDPT centre, MAP_COORDPT reference, MAP_COORDPT point)
{
    // Centre and reference in one place define no axis, so the point is returned unprojected.
    if (centre.x == reference.x && centre.y == reference.y)
        return point;
    // The perpendicular's second point may lie beyond the plane: it is
    // taken exactly, not wrapped round into it.
    const double qx = double(int64_t(point.x) - (int64_t(reference.y) - centre.y));
    // The second point is the first plus the axis direction turned a quarter. For centre (0,0),
    // reference (10,0) and point (4,7) it is (4,17), and the crossing with the axis is (4,0).
    const double qy = double(int64_t(point.y) + (int64_t(reference.x) - centre.x));
    MAP_COORDPT out{};
    crossPoint(centre.x, centre.y, reference.x, reference.y, point.x, point.y, qx, qy, &out.x, &out.y);
    return out;
}

namespace {

// The nail's centre (offset 44) and reference point (offset 96).
bool nailPoints(HWND window, OBJHANDLE nail, MAP_COORDPT *centre, MAP_COORDPT *reference)
{
    _WNDRES *rec = GetWndRes(window);
    // The class is checked before anything is read, because the two offsets hold only for the data
    // of a nail.
    if (!rec || !rec->kernel || GetOBJectClassID(rec->kernel, nail) != CLASS_NAIL)
        return false;
    const char *p = OBJectLock(rec->kernel, nail);
    if (!p)
        return false;
    *centre = LoadField<MAP_COORDPT>(p, 44);
    *reference = LoadField<MAP_COORDPT>(p, 96);
    return true;
}

} // namespace

double GetAngle2(HWND window, OBJHANDLE nail, const MAP_COORDPT *point)
{
    MAP_COORDPT c{}, r{};
    // Without a usable nail or point the answer is 0, a turn that changes nothing; GetScale
    // answers 1 for the same reason.
    return point && nailPoints(window, nail, &c, &r) ? AngleAboutCentre(c, r, *point) : 0.0;
}

double GetScale(HWND window, OBJHANDLE nail, const MAP_COORDPT *point)
{
    MAP_COORDPT c{}, r{};
    return point && nailPoints(window, nail, &c, &r) ? ScaleAboutCentre(c, r, *point) : 1.0;
}

double GetPrjPointCircle(HWND window, OBJHANDLE nail, const MAP_COORDPT *point, MAP_COORDPT *result)
{
    MAP_COORDPT c{}, r{};
    // On failure result is left unwritten, and a return of 0 can also be a true angle, so the
    // caller cannot tell the two apart by the value.
    return point && nailPoints(window, nail, &c, &r) ? PointOnCircle(c, r, *point, result) : 0.0;
}

int GetPrjPoint(HWND window, OBJHANDLE nail, const MAP_COORDPT *point, MAP_COORDPT *result)
{
    MAP_COORDPT c{}, r{};
    if (!point || !result || !nailPoints(window, nail, &c, &r))
        return 0;
    *result = ProjectionOnAxis(c, r, *point);
    return 1;
}

// Handles are taken as given: groups are not opened and duplicates are not removed, so a handle
// listed twice is transformed twice. The two unnamed parameters are ignored.
int DoOperations2(HWND window, const OBJHANDLE *objects, unsigned long count, MAP_COORDPT centre, long shiftX,
                  long shiftY, long, double scaleX, double scaleY, double, double angle, int recordUndo)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel)
        return 0;
    if (count == 0 || !objects)
        return 1;
    const WaitCursor wait;
    const Transformation t = prepare(centre, shiftX, shiftY, scaleX, scaleY, angle);
    MAP_COORDRECT area = kEmptyBoundRect;
    bool all = true;
    for (unsigned long i = 0; i < count; ++i) {
        const MAP_COORDRECT before = ObjectBoundRect(rec->kernel, objects[i]);
        SumBoundRect(&area, &before);
        // The call stands before the && so that it still runs after an earlier refusal; the other
        // way round, the remaining objects would be skipped.
        all = transformObject(window, rec->kernel, objects[i], t, recordUndo != 0) && all;
        const MAP_COORDRECT after = ObjectBoundRect(rec->kernel, objects[i]);
        SumBoundRect(&area, &after);
    }
    // The area covers every object before and after its change, so one repaint clears the old
    // places and draws the new ones.
    InvalidateGraphRect(window, &area, 1);
    return all ? 1 : 0;
}

int TransformSelection(HWND window, long centreX, long centreY, long shiftX, long shiftY, double scaleX,
                       double scaleY, double angle, int recordUndo)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel)
        return 0;
    OBJectKernel *kernel = rec->kernel;
    const WaitCursor wait;
    const Transformation t =
        prepare({int32_t(centreX), int32_t(centreY)}, shiftX, shiftY, scaleX, scaleY, angle);
    const OBJHANDLE list = GetRootOBJect(window, CLASS_SELLIST);
    if (!list)
        return 0;
    const MAP_COORDRECT before = ObjectBoundRect(kernel, list);
    // Groups are opened down to their members here, which transformObject needs because it does
    // nothing to a group itself.
    const std::vector<OBJHANDLE> leaves = SelectedLeaves(kernel, list);
    if (leaves.empty())
        return 1;
    bool all = true;
    for (const OBJHANDLE h : leaves)
        all = transformObject(window, kernel, h, t, recordUndo != 0) && all;
    const MAP_COORDRECT after = ObjectBoundRect(kernel, list);
    // The old and new rectangles are merged into one repaint only if the old one is in order;
    // otherwise they are passed on separately.
    if (before.x1 <= before.x2) {
        MAP_COORDRECT both = before;
        SumBoundRect(&both, &after);
        InvalidateGraphRect(window, &both, 1);
    } else {
        InvalidateGraphRect(window, &before, 1);
        InvalidateGraphRect(window, &after, 1);
    }
    return all ? 1 : 0;
}

int SelectionTransformFits(HWND window, long centreX, long centreY, long shiftX, long shiftY, double scaleX,
                           double scaleY, double angle)
{
    _WNDRES *rec = GetWndRes(window);
    const OBJHANDLE list = rec && rec->kernel ? GetRootOBJect(window, CLASS_SELLIST) : 0;
    if (!list)
        return 1;
    const Transformation t =
        prepare({int32_t(centreX), int32_t(centreY)}, shiftX, shiftY, scaleX, scaleY, angle);
    // The dry run stops at the first object that would leave the plane. Without a window record or
    // selection list the answer is 1, as nothing stands against the transformation.
    for (const OBJHANDLE h : SelectedLeaves(rec->kernel, list))
        if (!transformObject(window, rec->kernel, h, t, false, false))
            return 0;
    return 1;
}
