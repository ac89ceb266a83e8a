/*
 * Supplies the starting values of a typed rotation, scaling and shift from the nail or a bounding
 * rectangle, converts them to and from text, and carries them out on the selection. The
 * constructor sets the nail, unit, decimal character and initial values once, and the text methods
 * only read them. Apply reads the nail afresh, refuses before it writes anything, then updates the
 * nail, transforms the selection and closes the undo step, in that order.
 */
#include "engine/editing/tools/transformation_model.h"

#include "engine/editing/tools/nail.h"
#include "engine/editing/tools/transform.h"
#include "engine/editing/tools/undo_helpers.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/number_format.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/projection/unit_table.h"
#include "engine/view/viewrecord/unit_text.h"
#include "engine/editing/window_level/window_objects.h"
#include "platform/wait_cursor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

MAP_COORDRECT selectionRect(HWND window, OBJectKernel *kernel)
{
    // Preset to the empty rectangle, so a missing selection list comes out as empty and the
    // constructor goes on to the whole map.
    MAP_COORDRECT r = kEmptyBoundRect;
    if (const OBJHANDLE list = GetRootOBJect(window, CLASS_SELLIST))
        SendOBJectMessage(kernel, list, list, 0, GRM_GETBOUNDRECT, 0, LPARAM(&r));
    return r;
}

// Equal edges are not empty: a single point still supplies a centre.
bool isEmpty(const MAP_COORDRECT &r) { return r.x1 > r.x2 || r.y1 > r.y2; }

MAP_COORDPT middle(const MAP_COORDRECT &r)
{
    // Summed in 64 bits, since two edges near the 32-bit limit would overflow. The division
    // truncates toward zero: edges -3 and 0 give -1.
    return {int32_t((int64_t(r.x1) + r.x2) / 2), int32_t((int64_t(r.y1) + r.y2) / 2)};
}

} // namespace

TransformationModel::TransformationModel(HWND window) : window_(window)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel)
        return;
    decimal_ = rec->decimalChar ? rec->decimalChar : '.';
    if (rec->displayView)
        unit_ = rec->displayView->projection.baseUnit;
    nail_ = GetNailOBJFromPage(window);
    NailRecord n{};
    if (NailRead(rec->kernel, nail_, &n)) {
        initial_.centreX = n.centre.x;
        initial_.centreY = n.centre.y;
        initial_.shiftX = n.shiftX;
        initial_.shiftY = n.shiftY;
        initial_.scaleX = initial_.scaleY = n.scale;
        initial_.angle = n.angle;
        initial_.rotateFree = n.rotationFree != 0;
        initial_.scaleFree = n.scalingFree != 0;
        return;
    }
    MAP_COORDRECT r = selectionRect(window, rec->kernel);
    // The map's rectangle is asked for only when the selection's is empty; if that fails or is
    // empty too, the centre falls to 0, 0.
    if (isEmpty(r) && (!map_object_boundrect_Get(window, 0, &r) || isEmpty(r)))
        r = {0, 0, 0, 0};
    const MAP_COORDPT c = middle(r);
    initial_.centreX = c.x;
    initial_.centreY = c.y;
}

std::string TransformationModel::CoordinateText(int32_t value) const
{
    char text[256] = {};
    if (!PM_UnitValueToText(unit_, value, text))
        return std::to_string(value);
    return text;
}

bool TransformationModel::ParseCoordinate(const std::string &text, int32_t *value) const
{
    if (PM_TextToUnitValue(unit_, value, text.c_str()))
        return true;
    char *end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // strtoll stops at the first non-digit, so "12abc" gives 12 here; CoordinateTextValid is what
    // refuses such text. A number too long for 64 bits saturates and is caught by the range check.
    if (end == text.c_str() || v < INT32_MIN || v > INT32_MAX)
        return false;
    *value = int32_t(v);
    return true;
}

bool TransformationModel::CoordinateTextValid(const std::string &text) const
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return false;
    const std::string t = text.substr(first, text.find_last_not_of(' ') + 1 - first);
    // One sign at most, then a digit: "+-5" and ".5" are refused.
    size_t i = t[0] == '-' || t[0] == '+' ? 1 : 0;
    if (i >= t.size() || t[i] < '0' || t[i] > '9')
        return false;
    const tagUnitInfo *u = FindUnitInfo(unit_);
    if (u && (u->kind & UNIT_ANGLE))
        return true; // degrees, minutes and seconds as the angle reader takes them
    const bool negative = t[0] == '-';
    // The negative side reaches one further: "-2147483648" passes, "2147483648" does not. Checking
    // after each digit also keeps the 64-bit magnitude from overflowing on long input.
    const int64_t limit = negative ? -int64_t(INT32_MIN) : INT32_MAX;
    int64_t magnitude = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (t[i] - '0');
        if (magnitude > limit)
            return false;
    }
    const size_t name = t.find_first_not_of(' ', i);
    if (name == std::string::npos)
        return true;
    // The unit's name as the field shows it after the number.
    std::string unitName;
    // A blank must separate number and name, so "12.5" is refused here: the point sits directly at
    // i.
    if (name == i || !PM_Unit2Stringf(unit_, &unitName))
        return false;
    const size_t from = unitName.find_first_not_of(' ');
    return from != std::string::npos &&
           t.substr(name) == unitName.substr(from, unitName.find_last_not_of(' ') + 1 - from);
}

bool TransformationModel::NumberTextValid(const std::string &text) const
{
    // The same cut at 63 characters and the same replacement as in ParseNumber, so that both judge
    // the same text. With a decimal comma, "1,5" becomes "1.5".
    std::string t = text.substr(0, 63);
    if (const size_t at = t.find(decimal_); at != std::string::npos)
        t[at] = '.';
    double value = 0;
    return CNumberParse(t, &value) && std::isfinite(value);
}

std::string TransformationModel::NumberText(double value) const
{
    char text[64] = {};
    if (!FloatPrintDigits(text, sizeof text, value, 3, decimal_, 1, 0))
        return "0";
    return text;
}

double TransformationModel::ParseNumber(const std::string &text) const
{
    std::string t = text.substr(0, 63);
    if (const size_t at = t.find(decimal_); at != std::string::npos)
        t[at] = '.';
    // Unlike NumberTextValid this reports no failure: an infinite or NaN value becomes 0.
    const double v = CNumberScan(t.c_str());
    return std::isfinite(v) ? v : 0.0;
}

double TransformationModel::ParseScale(const std::string &text) const
{
    const double v = ParseNumber(text);
    // Only an exact 0 is replaced, as it would flatten the selection onto the centre; a negative
    // factor passes unchanged.
    return v == 0.0 ? 1.0 : v;
}

int TransformationModel::Apply(const TransformationValues &typed)
{
    _WNDRES *rec = GetWndRes(window_);
    if (!rec || !rec->kernel)
        return 0;
    OBJectKernel *kernel = rec->kernel;
    // Shown until the step is closed; the previous cursor comes back after.
    const WaitCursor wait;
    TransformationValues v = typed;
    // Repeated here because the values need not have come through ParseScale; the nail then stores
    // 1 as well, not 0.
    if (v.scaleX == 0.0)
        v.scaleX = 1.0;
    if (v.scaleY == 0.0)
        v.scaleY = 1.0;
    // A switch that is off neutralises its operation but leaves v alone: angle 30 with rotateFree
    // off turns by 0, while the nail still stores 30.
    const double angle = v.rotateFree ? v.angle : 0.0;
    const double sx = v.scaleFree ? v.scaleX : 1.0, sy = v.scaleFree ? v.scaleY : 1.0;
    NailRecord n{};
    const bool hasNail = NailRead(kernel, nail_, &n);
    // OK on values that move nothing, with the nail (if any) holding them
    // already, is no step and no change of the document.
    const bool identity = v.shiftX == 0 && v.shiftY == 0 && sx == 1.0 && sy == 1.0 && angle == 0.0;
    if (identity && (!hasNail || (n.centre.x == v.centreX && n.centre.y == v.centreY &&
                                  n.shiftX == v.shiftX && n.shiftY == v.shiftY && n.scale == v.scaleX &&
                                  n.angle == v.angle && n.rotationFree == (v.rotateFree ? 1u : 0u) &&
                                  n.scalingFree == (v.scaleFree ? 1u : 0u))))
        return 0;
    // Values that would carry a selected object off the 32-bit plane are
    // refused as a whole: nothing is turned, nothing stored in the nail, and
    // the dialog says so rather than leaving those objects behind unsaid.
    if (!identity &&
        !SelectionTransformFits(window_, v.centreX, v.centreY, v.shiftX, v.shiftY, sx, sy, angle))
        return kLeavesPlane;
    // Worked out before n is overwritten below, since it compares the nail's old content.
    const bool nailChanged =
        hasNail && (n.centre.x != v.centreX || n.centre.y != v.centreY || n.shiftX != v.shiftX ||
                    n.shiftY != v.shiftY || n.scale != v.scaleX || n.angle != v.angle ||
                    n.rotationFree != (v.rotateFree ? 1u : 0u) || n.scalingFree != (v.scaleFree ? 1u : 0u));
    if (hasNail) {
        // The nail keeps what was typed, also what the switches leave unused.
        const bool moved = n.centre.x != v.centreX || n.centre.y != v.centreY;
        MAP_COORDRECT before = n.bound;
        n.shiftX = v.shiftX;
        n.shiftY = v.shiftY;
        n.scale = v.scaleX;
        n.angle = v.angle;
        n.rotationFree = v.rotateFree ? 1 : 0;
        n.scalingFree = v.scaleFree ? 1 : 0;
        NailWrite(kernel, nail_, n);
        const MAP_COORDPT centre{v.centreX, v.centreY};
        // The record just written still carries the old centre; this message hands the nail its
        // new one, so it must precede the request for the new bound.
        SendOBJectMessage(kernel, nail_, nail_, 0, GRM_NAILSETPOINT, 0, LPARAM(&centre));
        if (moved) {
            MAP_COORDRECT after = before;
            SendOBJectMessage(kernel, nail_, nail_, 0, GRM_GETBOUNDRECT, 0, LPARAM(&after));
            InvalidateGraphRect(window_, &before, 1);
            InvalidateGraphRect(window_, &after, 1);
        }
    }
    // Values that move nothing (only the nail's changed) turn nothing: no
    // step that would undo nothing.
    if (identity) {
        // Reached only with a changed nail, as the early return took the unchanged and nailless
        // cases.
        SetMapModified(window_);
        return 1;
    }
    const int position = Undo_GetPositionCurStep(kernel);
    const int done = TransformSelection(window_, v.centreX, v.centreY, v.shiftX, v.shiftY, sx, sy, angle, 1);
    // Every object turned is recorded first (also while the history is
    // off). Nothing selected turns nothing: no step that would undo nothing,
    // and the map is changed only by what the nail keeps.
    const bool recorded = Undo_GetPositionCurStep(kernel) != position;
    // Depends on recorded and not on done: when one object is left as it was, done is 0, yet the
    // others were turned and need their step closed.
    if (recorded)
        Undo_SetNewStep(window_, kernel, UNDO_OP_TRANSFORMATIONS);
    if (recorded || nailChanged)
        SetMapModified(window_);
    return done;
}
