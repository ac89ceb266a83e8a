/*
 * Turns the selected polygons, polylines and texts into buffer zones that become the new
 * selection. RunBuffer does this for the whole selection, while map_create_buffer_single takes one
 * object straight to BufferOne; both read the selection and its bounds first, because making the
 * first zone takes the old selection away. RunSelection does that at most once per run,
 * RunFailures counts the zones that were not made, and FinishRun closes the undo step and
 * repaints. The dialog entry points differ from the others in asking for the parameters and
 * showing failures in a box.
 */
#include "engine/polygon/buffer/buffer_commands.h"

#include "engine/editing/operations/operation_support.h"
#include "engine/editing/operations/polygon_boolean.h"
#include "engine/geometry/point_set.h"
#include "engine/editing/set_geometry.h"
#include "engine/editing/tools/grouping.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/map_notify_codes.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "engine/polygon/buffer/buffering_dialog.h"
#include "platform/message_box.h"
#include "platform/window.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

void Progress(HWND window, WPARAM kind, LPARAM value) { SendMessageA(window, MAPN_PROGRESS, kind, value); }

void SendSelectionCount(HWND window)
{
    SendMessageA(window, MAPN_SELCOUNT, WPARAM(SelectedObjects(window).size()), 0);
}

OBJHANDLE LayersRoot(_WNDRES *rec) { return GetRootOBJKern(rec->kernel, rec->rootObject, CLASS_LAYERS); }

// Taking the selection away before the first zone is made: the selection
// list, the layers and the selected objects are recorded first, so that
// undoing the run gives the selection back as it was. A run that makes
// nothing takes the selection away without an undo record.
class RunSelection {
public:
    explicit RunSelection(HWND window) : window_(window), rec_(GetWndRes(window)) {}
    void open()
    {
        // CreateZone calls this before every zone, but only the first call may act: a later one
        // would unselect the zones already made.
        if (opened_ || !rec_ || !rec_->kernel)
            return;
        opened_ = true;
        OBJectKernel *kernel = rec_->kernel;
        std::vector<OBJHANDLE> containers{LayersRoot(rec_),
                                          GetRootOBJKern(kernel, rec_->rootObject, CLASS_SELLIST)};
        for (OBJHANDLE item : SelectedObjects(window_))
            containers.push_back(item);
        for (OBJHANDLE leaf : SelectedLeaves(window_)) {
            containers.push_back(leaf);
            containers.push_back(GetOBJectLayer(kernel, leaf));
        }
        // The same handle can come in more than once, for example the layer shared by several
        // leaves or a selected object that is its own leaf. Sorting and removing duplicates leaves
        // one undo record for each.
        std::sort(containers.begin(), containers.end());
        containers.erase(std::unique(containers.begin(), containers.end()), containers.end());
        for (OBJHANDLE container : containers)
            if (container)
                Undo_ChangeObject(kernel, container);
        // This has to follow the recording, or the undo records would hold the objects already
        // unselected.
        SetOfObjectsUnSelect(window_, LayersRoot(rec_));
    }
    void finish()
    {
        // Once open has run, the current selection consists of new zones and must stay. Only a run
        // without a zone still has the old selection to remove here.
        if (!opened_ && rec_ && rec_->kernel)
            SetOfObjectsUnSelect(window_, LayersRoot(rec_));
        opened_ = true;
    }

private:
    HWND window_;
    _WNDRES *rec_;
    bool opened_ = false;
};

// Hands a zone to the polygon creation (new polygons of the active layer,
// recorded as added and selected), which frees it.
void CreateZone(HWND window, RunSelection &selection, PlgOpResult *set)
{
    // Takes over the set on both paths: either the polygon creation frees it or it is deleted
    // here, so the caller must not use it afterwards. The old selection is removed before the
    // creation selects the new polygons.
    if (set && set->numPolygons > 0) {
        selection.open();
        DisplaySelectAndDelPolygonStruct(window, set, nullptr, 1, 1);
    } else {
        DeletePlgOpResult(set);
    }
}

std::vector<MAP_COORDPT> ReadPoints(OBJectKernel *kernel, OBJHANDLE object)
{
    std::vector<MAP_COORDPT> points;
    PointSetAccess access;
    // An object whose points cannot be locked gives an empty vector, which BufferOne answers with
    // TooFew.
    if (LockPointSet(kernel, object, access)) {
        points.reserve(access.count);
        for (uint32_t i = 0; i < access.count; ++i)
            points.push_back(access.at(i));
    }
    return points;
}

// The objects of a run whose zone could not be made: told once after the
// run, so that a zone missing from the new selection is not taken for made.
class RunFailures {
public:
    void note(BufferOutcome outcome)
    {
        // A comparison adds 0 or 1. Made and TooFew count in neither total, so an object skipped
        // for its class or its lack of points is not reported.
        offPlane_ += outcome == BufferOutcome::OffPlane;
        failed_ += outcome == BufferOutcome::Failed;
    }
    // What was not made, in words; empty when every zone was made.
    std::string text() const
    {
        std::string text;
        if (offPlane_ > 0)
            text += Zones(offPlane_) + " not made: " + (offPlane_ == 1 ? "it" : "they") +
                    " would reach beyond the range of map coordinates.";
        // The line break is added only after a first sentence. With one zone off the plane and two
        // failed, the text is one line for "1 object was" and a second for "2 objects were".
        if (failed_ > 0)
            text += std::string(text.empty() ? "" : "\n") + Zones(failed_) +
                    " not made: the polygon engine " + "could not finish " + (failed_ == 1 ? "it." : "them.");
        return text;
    }
    void tell(HWND window) const
    {
        const std::string told = text();
        if (!told.empty())
            MessageBoxA(window, told.c_str(), "Buffering", MB_OK | MB_ICONEXCLAMATION);
    }

private:
    // Includes the verb, so that the singular and plural forms agree and the caller can go on with
    // " not made".
    static std::string Zones(int count)
    {
        return count == 1 ? std::string("The buffer zone of 1 object was")
                          : "The buffer zones of " + std::to_string(count) + " objects were";
    }
    int offPlane_ = 0;
    int failed_ = 0;
};

BufferOutcome TextBuffer(HWND window, RunSelection &selection, OBJectKernel *kernel, OBJHANDLE text,
                         int64_t size, int32_t segments)
{
    // Only the anchor point goes into the outline, so the zone does not follow the extent of the
    // text. segments is already one less than the count the user gave.
    int32_t anchor[2] = {0, 0};
    SendOBJectMessage(kernel, text, text, 0, GRM_GETANCHOR, 0, LPARAM(anchor));
    const BufferResult zone = TextBufferOutline({anchor[0], anchor[1]}, size, segments);
    if (zone.outcome == BufferOutcome::Made)
        CreateZone(window, selection, zone.set);
    return zone.outcome;
}

// Steps 10 and 11 of every run: the undo step closed when something was
// recorded, the old and the new selection areas repainted.
void FinishRun(HWND window, UndoStepScope &step, const MAP_COORDRECT *before)
{
    // The old bounds must come from the caller, as that selection is gone by now; the new bounds
    // are read here from the zones just selected. before is null when the old selection had no
    // bounds.
    step.Close(UNDO_CODE_BUFFERING);
    if (before)
        InvalidateMapArea(window, *before);
    MAP_COORDRECT after{};
    if (SelectionBounds(window, after))
        InvalidateMapArea(window, after);
}

bool ValidEnums(int32_t endings, int32_t corners, int32_t type, int32_t calculation)
{
    // Checks ranges only, so it relies on each enumeration running without gaps between the two
    // constants named.
    return endings >= mc_EndingsNo && endings <= mc_EndingsRounded && corners >= mc_CornerSharped &&
           corners <= mc_CornerRounded && type >= mc_BufferInner && type <= mc_BufferBoth &&
           calculation >= mc_CalculationDefault && calculation <= mc_CalculationEx;
}

} // namespace

namespace {

BufferOutcome BufferOne(HWND window, RunSelection &selection, OBJHANDLE object,
                        const BufferParameters &parameters, int calculation)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel)
        return BufferOutcome::Failed;
    // The checks that can refuse the object come before the first progress message, so that no
    // early return leaves a progress display started and not ended.
    const uint16_t classId = GetOBJectClassID(rec->kernel, object);
    if (classId != CLASS_POLYGON && classId != CLASS_POLYLINE)
        return BufferOutcome::TooFew;
    const std::vector<MAP_COORDPT> points = ReadPoints(rec->kernel, object);
    if (points.empty())
        return BufferOutcome::TooFew;

    WaitCursorScope wait;
    Progress(window, MAPN_KIND_BUFFER, MAPN_PROGRESS_START);
    Progress(window, MAPN_KIND_RUNNING, 0);
    const BufferProgress progress = [window](double percent) {
        // The fraction is cut off, not rounded: 37.9 is sent as 37.
        Progress(window, MAPN_KIND_RUNNING, LPARAM(int32_t(percent)));
    };
    const bool polygon = classId == CLASS_POLYGON;
    // Any value other than mc_CalculationEx takes the default outline; the callers with user
    // parameters check the range beforehand.
    const BufferResult zone = calculation == mc_CalculationEx
                                  ? ExtendedBufferOutline(points, polygon, parameters, progress)
                                  : DefaultBufferOutline(points, polygon, parameters, progress);
    if (zone.outcome == BufferOutcome::Made)
        CreateZone(window, selection, zone.set);
    // Every object's run ends its progress, whatever became of it.
    Progress(window, MAPN_KIND_RUNNING, MAPN_PROGRESS_END);
    // Sent after each object, so the count grows during a run over several objects.
    SendSelectionCount(window);
    return zone.outcome;
}

} // namespace

BufferOutcome BufferObject(HWND window, OBJHANDLE object, const BufferParameters &parameters, int calculation)
{
    // No undo step is opened and no parameter is checked here, which leaves both to the caller.
    // parameters.segments is passed on as it is, whereas the other entry points first take one off
    // the user's count. The selection is taken away even when no zone results.
    RunSelection selection(window);
    const BufferOutcome outcome = BufferOne(window, selection, object, parameters, calculation);
    selection.finish();
    return outcome;
}

namespace {

int RunBuffer(HWND window, int32_t size, int32_t segments, int32_t endings, int32_t corners, int32_t type,
              int32_t parallelLength, int32_t calculation, RunFailures *failures)
{
    // Everything that can return 0 comes before the first call of note, so a result of 0 means
    // that failures is unchanged. A result of 1 means only that the run took place; single zones
    // may still have failed. failures must not be null.
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel || size == 0 || segments < 1 || segments > kBufferMaxCircleSegments ||
        !ValidEnums(endings, corners, type, calculation))
        return 0;
    OBJectKernel *kernel = rec->kernel;
    UndoStepScope step(window);
    MAP_COORDRECT before{};
    const bool haveBefore = SelectionBounds(window, before);

    // A copy of the list is needed, because the selection is replaced while the run goes through
    // its objects.
    const std::vector<OBJHANDLE> leaves = SelectedLeaves(window);
    int polygons = 0, others = 0;
    for (OBJHANDLE h : leaves) {
        const uint16_t classId = GetOBJectClassID(kernel, h);
        polygons += classId == CLASS_POLYGON;
        others += classId == CLASS_POLYLINE || classId == CLASS_TEXT;
    }
    // Leaves the selection alone, unlike the refusal of an inner buffer without polygons further
    // down.
    if (polygons + others == 0)
        return 0;

    // 64 bits: the most negative size has no positive 32-bit partner.
    int64_t s = size;
    // The sign only turns outer into inner: -500 with mc_BufferOuter becomes 500 with
    // mc_BufferInner, while mc_BufferInner and mc_BufferBoth stay. A size of -2147483648 becomes
    // 2147483648, which needs the 64 bits.
    if (s < 0) {
        s = -s;
        if (type == mc_BufferOuter)
            type = mc_BufferInner;
    }
    // Sorted out only now because the sign may have changed the type. An inner buffer exists for
    // polygons alone, so polylines and texts drop out of it, and texts for which DoesTextContainId
    // holds get no zone in any case.
    std::vector<OBJHANDLE> lines, texts;
    for (OBJHANDLE h : leaves) {
        const uint16_t classId = GetOBJectClassID(kernel, h);
        if (classId == CLASS_POLYGON || (classId == CLASS_POLYLINE && type != mc_BufferInner))
            lines.push_back(h);
        else if (classId == CLASS_TEXT && type != mc_BufferInner && !DoesTextContainId(kernel, h))
            texts.push_back(h);
    }
    RunSelection selection(window);
    if (polygons == 0 && type == mc_BufferInner) {
        // No zone has been made, so finish removes the selection without recording it for undo.
        selection.finish();
        return 0;
    }

    // Texts go first, so their zones are created before those of polygons and polylines. The
    // accepted counts 1 to 1000 reach the outline functions as 0 to 999.
    for (OBJHANDLE text : texts)
        failures->note(TextBuffer(window, selection, kernel, text, s, segments - 1));
    BufferParameters parameters;
    parameters.size = s;
    parameters.segments = segments - 1;
    parameters.corners = corners;
    parameters.endings = endings;
    parameters.times = parallelLength;
    parameters.type = type;
    for (OBJHANDLE h : lines)
        failures->note(BufferOne(window, selection, h, parameters, calculation));
    // Has an effect only if none of the objects gave a zone; the old selection then goes all the
    // same.
    selection.finish();
    FinishRun(window, step, haveBefore ? &before : nullptr);
    return 1;
}

// The dialog's answer as a run's size and type; false on Cancel or a size
// of 0.
bool AskParameters(HWND window, CBufferingDlg &dialog, int64_t *size, int32_t *type)
{
    // Turns the sign of the size into a type: -300 gives 300 with mc_BufferInner, but 300 with
    // mc_BufferBoth when both sides are chosen. On false, size and type are not written. The other
    // answers stay in the dialog object, where the callers read them.
    dialog.Initialize(GetWndRes(window));
    if (dialog.DoModal(window) != IDOK || dialog.bufferSize == 0)
        return false;
    int64_t s = dialog.bufferSize;
    if (dialog.bothSides) {
        *type = mc_BufferBoth;
        s = s < 0 ? -s : s;
    } else if (s < 0) {
        *type = mc_BufferInner;
        s = -s;
    } else {
        *type = mc_BufferOuter;
    }
    *size = s;
    return true;
}

} // namespace

// The host's road: its caller hears what was made from the selection.
int BufferSelection(HWND window, int32_t size, int32_t segments, int32_t endings, int32_t corners,
                    int32_t type, int32_t parallelLength, int32_t calculation, std::string *notMade)
{
    RunFailures failures;
    const int ran =
        RunBuffer(window, size, segments, endings, corners, type, parallelLength, calculation, &failures);
    // A refused run also gives an empty text, so the caller needs the return value to tell it from
    // a run in which every zone was made.
    if (notMade)
        *notMade = failures.text();
    return ran;
}

int map_create_buffer2(HWND window, int32_t size, int32_t segments, int32_t endings, int32_t corners,
                       int32_t type, int32_t parallelLength, int32_t calculation)
{
    // With null for notMade, zones that could not be made go unreported; the return value does not
    // show them either.
    return BufferSelection(window, size, segments, endings, corners, type, parallelLength, calculation,
                           nullptr);
}

int map_create_buffer(HWND window)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel)
        return 0;
    // Looks for something to buffer before the dialog opens, so that the user is not asked for
    // parameters in vain.
    bool any = false;
    for (OBJHANDLE h : SelectedLeaves(window)) {
        const uint16_t classId = GetOBJectClassID(rec->kernel, h);
        any = any || classId == CLASS_POLYGON || classId == CLASS_POLYLINE || classId == CLASS_TEXT;
    }
    if (!any)
        return 0;
    CBufferingDlg dialog;
    int64_t size = 0;
    int32_t type = 0;
    if (!AskParameters(window, dialog, &size, &type))
        return 0;
    RunFailures failures;
    // The sign is already in type, so size is positive here. A dialog size of -2147483648 would
    // come back from AskParameters as 2147483648, turn negative again in this cast, and be made
    // positive once more in 64 bits by RunBuffer, with the type unchanged.
    const int ran = RunBuffer(window, int32_t(size), dialog.circleSegments, dialog.endingsType,
                              dialog.cornersType, type, dialog.times, dialog.calculationType, &failures);
    failures.tell(window);
    return ran;
}

int map_create_buffer_single(HWND window)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel)
        return 0;
    const std::vector<OBJHANDLE> selected = SelectedObjects(window);
    if (selected.empty())
        return 0;
    // Takes the selected object itself, not its leaves, so a first object of any other class ends
    // the call even if later ones could be buffered.
    const OBJHANDLE object = selected.front();
    const uint16_t classId = GetOBJectClassID(rec->kernel, object);
    if (classId != CLASS_POLYGON && classId != CLASS_POLYLINE)
        return 0;
    CBufferingDlg dialog;
    int64_t size = 0;
    int32_t type = 0;
    // This path does not go through RunBuffer, so it has to check the segment count and the
    // enumerations itself, before anything is recorded or unselected.
    if (!AskParameters(window, dialog, &size, &type) || dialog.circleSegments < 1 ||
        dialog.circleSegments > kBufferMaxCircleSegments ||
        !ValidEnums(dialog.endingsType, dialog.cornersType, type, dialog.calculationType))
        return 0;
    UndoStepScope step(window);
    MAP_COORDRECT before{};
    const bool haveBefore = SelectionBounds(window, before);
    // Covers the whole selection: the other selected objects lose their selection too, although
    // only the first one is buffered.
    RunSelection selection(window);
    BufferParameters parameters;
    parameters.size = size;
    parameters.segments = dialog.circleSegments - 1;
    parameters.corners = dialog.cornersType;
    parameters.endings = dialog.endingsType;
    parameters.times = dialog.times;
    // The type matters only for polygons.
    parameters.type = classId == CLASS_POLYLINE ? mc_BufferInner : type;
    RunFailures failures;
    // A failed zone still leads to a result of 1; the box shown at the end is what tells the user.
    failures.note(BufferOne(window, selection, object, parameters, dialog.calculationType));
    selection.finish();
    FinishRun(window, step, haveBefore ? &before : nullptr);
    failures.tell(window);
    return 1;
}
