/*
 * Computes union, intersection, exclusive or and complement on polygons and groups. Operands are
 * flattened into PlgOpResult sets (contours that index one shared point array), combined by
 * main_polygon_logical, and turned back into polygon objects by DisplaySelectAndDelPolygonStruct,
 * which also frees the set. There are three ways in: a command on the whole selection, a click
 * that supplies the second operand, and a direct call with two handles. They share an order that
 * must hold: read the operands, form the result, note the selection for undo where asked, delete
 * inputs if the result is complete, then create the new polygons.
 */
#include "engine/editing/operations/polygon_boolean.h"

#include "engine/editing/beep.h"
#include "engine/editing/hit_tests.h"
#include "engine/editing/operations/operation_support.h"
#include "engine/editing/set_geometry.h"
#include "engine/editing/tools/undo_helpers.h"
#include "engine/geometry/point_set.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/map_notify_codes.h"
#include "engine/kernel/map_obj_arr.h"
#include "engine/kernel/references.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_access.h"
#include "engine/view/viewrecord/vertex_bitmap.h"
#include "engine/editing/window_level/window_groups.h"
#include "engine/editing/window_level/window_objects.h"
#include "engine/editing/window_level/window_points.h"
#include "engine/editing/window_level/window_selection.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Lets SetPtr own a set; release() is used where DisplaySelectAndDelPolygonStruct takes the
// ownership over.
struct SetDeleter {
    void operator()(PlgOpResult *set) const { DeletePlgOpResult(set); }
};
using SetPtr = std::unique_ptr<PlgOpResult, SetDeleter>;

// A count of 0 leaves that array null. The elements are not filled here; the caller must write
// each contour and point it asked for.
PlgOpResult *NewSet(int32_t contours, int32_t points)
{
    auto *set = new PlgOpResult{};
    set->polygons = contours ? new PlgListWithNumPoints[size_t(contours)] : nullptr;
    set->points = points ? new PlgList[size_t(points)] : nullptr;
    set->numPolygons = contours;
    set->totalPoints = points;
    return set;
}

// One operation: the control's command that runs it on the selection, the
// undo code that closes the command, and the registry names of its
// deletion switches (polygon operands, then polygons inside group operands).
struct OperationKind {
    int command;
    int operation;
    uint16_t undoCode;
    const char *polygons;
    const char *groups;
};

// The complement must stay at index 3, because SwitchesOf falls back to that entry by number.
constexpr OperationKind kOperations[] = {
    {kCommandUnion, PLG_UNION, kUndoUnion, "Delete Polygons After Union",
     "Delete Polygons In Groups After Union"},
    {kCommandIntersection, PLG_INTERSECTION, kUndoIntersection, "Delete Polygons After Intersection",
     "Delete Polygons In Groups After Intersection"},
    {kCommandXor, PLG_EXCLUSIVE_OR, kUndoXor, "Delete Polygons After Xor",
     "Delete Polygons In Groups After Xor"},
    {kCommandComplement, PLG_A_MINUS_B, kUndoComplement, "Delete First Polygon After Complement",
     "Delete Polygons In First Group After Complement"},
};

// The kind of a command; null for another number.
const OperationKind *KindOfCommand(int command)
{
    for (const OperationKind &k : kOperations)
        if (k.command == command)
            return &k;
    return nullptr;
}

// The switches of an operation; any other one has the complement's.
const OperationKind &SwitchesOf(int operation)
{
    for (const OperationKind &k : kOperations)
        if (k.operation == operation)
            return k;
    return kOperations[3];
}

void DeleteObject(HWND window, OBJectKernel *kernel, OBJHANDLE object, int undo)
{
    if (undo)
        Undo_DeleteTree(kernel, object);
    else
        map_objects_Delete(window, &object, 1, 0);
}

// Climbs from parent to parent and remembers the last group found: for a polygon in G1, itself in
// G2, top becomes G1, then G2, and the next lookup ends the loop. An object outside any group
// gives 0. The depth limit ends the climb even if the parent references formed a ring.
OBJHANDLE OutermostGroup(const MapDoc &doc, OBJHANDLE object)
{
    OBJHANDLE top = 0;
    for (int depth = 0; depth < kMaxSetDepth; ++depth) {
        const OBJHANDLE parent = ParentGroup(doc, object);
        if (!parent)
            break;
        top = object = parent;
    }
    return top;
}

// GroupLeaves looks through nested groups, so a polygon at any depth is found.
bool GroupHoldsPolygon(const MapDoc &doc, OBJHANDLE group)
{
    for (OBJHANDLE h : GroupLeaves(doc.kernel, group))
        if (doc.classOf(h) == CLASS_POLYGON)
            return true;
    return false;
}

// The set of a polygon or a group operand; null for anything else.
PlgOpResult *OperandSet(const MapDoc &doc, OBJHANDLE object, bool allowPolyline)
{
    // The two readers differ when there is nothing to read: a group without polygons gives an
    // empty set, while a polygon without points gives null.
    const uint16_t classId = doc.classOf(object);
    if (classId == CLASS_GROUP)
        return PlgOpResultFromGroup(doc.kernel, object);
    return PlgOpResultFromPolygon(doc.kernel, object, allowPolyline);
}

void DeleteBySettings(HWND window, const MapDoc &doc, OBJHANDLE object, int operation, int undo)
{
    const OperationKind &names = SwitchesOf(operation);
    const uint16_t classId = doc.classOf(object);
    // A missing switch reads as 0, so inputs are kept unless the setting asks for their deletion.
    if (classId == CLASS_POLYGON && EngineSettingInt(names.polygons, 0))
        DeleteObject(window, doc.kernel, object, undo);
    else if (classId == CLASS_GROUP && EngineSettingInt(names.groups, 0))
        DeleteGroupPolygons(window, object, 0, undo);
}

// Deletes whatever the registry switches say; of a group its polygons go, and other members stay.
void DeleteOperand(HWND window, const MapDoc &doc, OBJHANDLE object, int undo)
{
    if (doc.classOf(object) == CLASS_GROUP)
        DeleteGroupPolygons(window, object, 0, undo);
    else
        DeleteObject(window, doc.kernel, object, undo);
}

// The selection's inputs deleted by the settings of the operation.
void DeleteSelectionInputs(HWND window, const MapDoc &doc, int operation, int undo)
{
    const OperationKind &names = SwitchesOf(operation);
    const bool polygons = EngineSettingInt(names.polygons, 0) != 0;
    const bool groups = EngineSettingInt(names.groups, 0) != 0;
    if (!polygons && !groups)
        return;
    // Handles are gathered before the first deletion, since DeleteGroupPolygons clears the
    // selection on its way.
    std::vector<OBJHANDLE> listed;
    for (OBJHANDLE h : SelectedObjects(window)) {
        const uint16_t classId = doc.classOf(h);
        if ((classId == CLASS_POLYGON && polygons) || (classId == CLASS_GROUP && groups))
            listed.push_back(h);
    }
    // The class is asked for again because an earlier deletion in this loop may have changed what
    // a handle stands for.
    for (OBJHANDLE h : listed) {
        if (doc.classOf(h) == CLASS_POLYGON)
            DeleteObject(window, doc.kernel, h, undo);
        else if (doc.classOf(h) == CLASS_GROUP)
            DeleteGroupPolygons(window, h, 0, undo);
    }
}

SetPtr Combine(const PlgOpResult *a, const PlgOpResult *b, int operation, bool &complete)
{
    PlgOpStatus status = PLG_OP_OK;
    SetPtr out(main_polygon_logical(a, b, operation, &status));
    // The flag can fall but never rises again here, so one variable can run through a chain of
    // calls and tell at the end whether every one succeeded. The caller has to start it as true.
    complete = complete && status == PLG_OP_OK;
    return out;
}

// The operation's result and, for exclusive or, its first part before it:
// first minus second, the result being second minus first.
std::pair<SetPtr, SetPtr> Operate(const PlgOpResult *a, const PlgOpResult *b, int operation, bool &complete)
{
    // Other operations have no first part; the null in its place is accepted by
    // DisplaySelectAndDelPolygonStruct, which then does nothing.
    if (operation != PLG_EXCLUSIVE_OR)
        return {nullptr, Combine(a, b, operation, complete)};
    // The two differences do not overlap, so they can be created as separate polygons without a
    // further union. Both read the original operands, which must outlive this call.
    SetPtr part = Combine(a, b, PLG_A_MINUS_B, complete);
    return {std::move(part), Combine(b, a, PLG_A_MINUS_B, complete)};
}

void UnselectAll(HWND window, const MapDoc &doc) { SetOfObjectsUnSelect(window, doc.root(CLASS_LAYERS)); }

// The selection recorded for undo before a command takes it. When the command
// then makes and deletes nothing (an empty result, no deletion switch set),
// the record is taken back, which gives the selection back: no step, no
// modified mark for a command that changed nothing.
class SelectionNote {
public:
    // Construct it before the inputs are deleted and the selection is cleared; later the recorded
    // selection would no longer be the user's.
    SelectionNote(HWND window, const MapDoc &doc) : kernel_(doc.kernel)
    {
        before_ = Undo_GetPositionCurStep(kernel_);
        UndoRecordSelection(window);
        noted_ = Undo_GetPositionCurStep(kernel_);
    }
    void DropIfNothingFollowed() const
    {
        // An unchanged position means no deletion or new polygon was recorded since. With before_
        // 10 and noted_ 11, a position still at 11 drops the records back to 10, and the
        // UndoStepScope around the command then finds nothing to close.
        if (Undo_GetPositionCurStep(kernel_) == noted_)
            UndoDropRecordsSince(kernel_, before_);
    }

private:
    OBJectKernel *kernel_;
    int before_ = 0;
    int noted_ = 0;
};

// Progress of the selection commands: kind 9 announced, then percentages.
class Progress {
public:
    explicit Progress(HWND window) : window_(window)
    {
        SendProgress(window_, MAPN_KIND_BUFFER, MAPN_PROGRESS_START);
        SendProgress(window_, MAPN_KIND_RUNNING, 0);
    }
    // Sent from the destructor so that the end is announced on every way out of the command.
    ~Progress() { SendProgress(window_, MAPN_KIND_RUNNING, MAPN_PROGRESS_END); }
    void add(double amount)
    {
        value_ += amount;
        // The fraction is cut for the message but kept in value_, so it is not lost over several
        // steps: two additions of 22.5 report 22 and then 45.
        SendProgress(window_, MAPN_KIND_RUNNING, LPARAM(value_));
    }
    void set(double value)
    {
        value_ = value;
        SendProgress(window_, MAPN_KIND_RUNNING, LPARAM(value_));
    }

private:
    HWND window_;
    double value_ = 0.0;
};

void UnionOrIntersection(HWND window, const MapDoc &doc, int operation)
{
    WaitCursorScope wait;
    Progress progress(window);
    // The caller has made sure of at least two items, so the divisor is not 0. Two items give a
    // step of 22.5, spent once before and once after each Combine.
    const double step = 90.0 / (2.0 * CountSelectedPolygonItems(window));
    // Takes the old bounds now; after the deletions below they could no longer be asked for.
    const SelectionArea area(window);

    SetPtr accumulated;
    bool complete = true;
    for (OBJHANDLE h : SelectedObjects(window)) {
        const uint16_t classId = doc.classOf(h);
        if (classId != CLASS_POLYGON && classId != CLASS_GROUP)
            continue;
        SetPtr set(OperandSet(doc, h, false));
        // An empty operand is passed over, not combined: a group without polygons would otherwise
        // empty an intersection.
        if (!set || set->numPolygons == 0)
            continue;
        // The first usable set starts the chain, and each later one is combined with the result so
        // far. For A, B, C this is (A op B) op C.
        if (!accumulated) {
            accumulated = std::move(set);
            continue;
        }
        progress.add(step);
        accumulated = Combine(accumulated.get(), set.get(), operation, complete);
        progress.add(step);
    }
    const SelectionNote note(window, doc);
    // Inputs go only when the result is whole: a partial answer must not
    // cost the user the polygons it came from.
    if (complete)
        DeleteSelectionInputs(window, doc, operation, 1);
    UnselectAll(window, doc);
    // Ownership goes over with release(). A null set, left when no operand was usable, creates
    // nothing.
    DisplaySelectAndDelPolygonStruct(window, accumulated.release(), nullptr, 1, 1);
    note.DropIfNothingFollowed();

    area.Repaint();
}

void ExclusiveOr(HWND window, const MapDoc &doc)
{
    WaitCursorScope wait;
    Progress progress(window);
    // For two selected polygons the bar reaches 45 after reading, 50 after the deletions and 95
    // after the two pieces.
    const double step = 90.0 / (2.0 * CountSelectedPolygonItems(window));
    const SelectionArea area(window);

    std::vector<SetPtr> sets;
    for (OBJHANDLE h : SelectedObjects(window)) {
        const uint16_t classId = doc.classOf(h);
        if (classId == CLASS_POLYGON || classId == CLASS_GROUP) {
            SetPtr set(OperandSet(doc, h, false));
            if (set && set->numPolygons > 0)
                sets.push_back(std::move(set));
        }
        progress.add(step);
    }
    // Each item less every other: the parts covered by exactly one item.
    bool complete = true;
    std::vector<SetPtr> pieces;
    for (size_t i = 0; i < sets.size(); ++i) {
        // Starts from a copy because sets[i] itself is still needed to cut the other pieces.
        SetPtr rest(PlgOpResultCopy(sets[i].get()));
        // Three items give A-B-C, B-A-C and C-A-B, six Combine calls in all; n items need n*(n-1).
        // An area under all three belongs to no piece, unlike an odd-even exclusive or, which
        // would keep it.
        for (size_t j = 0; j < sets.size(); ++j)
            if (j != i)
                rest = Combine(rest.get(), sets[j].get(), PLG_A_MINUS_B, complete);
        pieces.push_back(std::move(rest));
    }
    const SelectionNote note(window, doc);
    if (complete)
        DeleteSelectionInputs(window, doc, PLG_EXCLUSIVE_OR, 1);
    progress.add(5);
    UnselectAll(window, doc);
    for (SetPtr &piece : pieces) {
        DisplaySelectAndDelPolygonStruct(window, piece.release(), nullptr, 1, 1);
        progress.add(step);
    }
    note.DropIfNothingFollowed();
    area.Repaint();
}

// The operation between a first operand and a clicked object.
int PairOperation(HWND window, OBJHANDLE first, OBJHANDLE second, int operation, bool bySettings, int undo)
{
    const MapDoc doc(window);
    if (!doc || !first || !second || first == second)
        return 0;
    auto valid = [&](OBJHANDLE h) {
        const uint16_t c = doc.classOf(h);
        return (c == CLASS_POLYGON || c == CLASS_GROUP || (!bySettings && c == CLASS_POLYLINE)) &&
               IsOBJectInDocument(doc.kernel, h);
    };
    if (!valid(first) || !valid(second))
        return 0;
    // A member of a group stands for the outermost group that holds it.
    OBJHANDLE secondOperand = second;
    // A group passed as second operand is taken as it is, even when it lies inside another group;
    // other objects are replaced by their outermost group.
    if (doc.classOf(second) != CLASS_GROUP)
        if (const OBJHANDLE top = OutermostGroup(doc, second))
            secondOperand = top;
    // Checked again after the replacement: a member of the first operand's group has now become
    // that group, and an operation on itself is refused.
    if (secondOperand == first)
        return 0;
    SetPtr a(OperandSet(doc, first, !bySettings));
    SetPtr b(OperandSet(doc, secondOperand, !bySettings));
    if (!a || !b)
        return 0;

    WaitCursorScope wait;
    // Announced as the selection commands announce it: the kind, then 0.
    SendProgress(window, MAPN_KIND_BUFFER, MAPN_PROGRESS_START);
    SendProgress(window, MAPN_KIND_RUNNING, 0);
    // Both rectangles are read while the operands still exist; they are invalidated at the end,
    // when the operands may be gone.
    MAP_COORDRECT firstRect{}, secondRect{};
    map_object_boundrect_Get(window, first, &firstRect);
    map_object_boundrect_Get(window, secondOperand, &secondRect);

    bool complete = true;
    SendProgress(window, MAPN_KIND_RUNNING, 25);
    // Formed before anything is deleted, so that a failed operation can
    // keep its inputs.
    auto [part, result] = Operate(a.get(), b.get(), operation, complete);
    // Optional because the selection is recorded only when undo is wanted. It must come before the
    // deletions, so that their records follow its noted position.
    std::optional<SelectionNote> note;
    if (undo)
        note.emplace(window, doc);
    if (bySettings && complete) {
        DeleteBySettings(window, doc, first, operation, undo);
        // In a complement the second operand only cuts the first and stays on the map; the other
        // operations may use up both.
        if (operation != PLG_A_MINUS_B)
            DeleteBySettings(window, doc, secondOperand, operation, undo);
    }
    UnselectAll(window, doc);
    SendProgress(window, MAPN_KIND_RUNNING, 50);
    DisplaySelectAndDelPolygonStruct(window, part.release(), nullptr, 1, undo);
    SendProgress(window, MAPN_KIND_RUNNING, 80);
    DisplaySelectAndDelPolygonStruct(window, result.release(), nullptr, 1, undo);
    if (note)
        note->DropIfNothingFollowed();
    InvalidateMapArea(window, firstRect);
    InvalidateMapArea(window, secondRect);
    SendProgress(window, MAPN_KIND_RUNNING, MAPN_PROGRESS_END);
    return 1;
}

} // namespace

// Copies the points into a set with a single contour, so the set no longer depends on the object
// and survives its deletion. Null for an object without points or of another class; a polyline
// passes if allowPolyline is set, and its points are then taken as a contour.
PlgOpResult *PlgOpResultFromPolygon(OBJectKernel *kernel, OBJHANDLE polygon, bool allowPolyline)
{
    PointSetAccess access;
    if (!LockPointSet(kernel, polygon, access) || access.count == 0)
        return nullptr;
    const uint16_t classId = GetOBJectClassID(kernel, polygon);
    if (classId != CLASS_POLYGON && !(allowPolyline && classId == CLASS_POLYLINE))
        return nullptr;
    PlgOpResult *set = NewSet(1, int32_t(access.count));
    set->polygons[0].firstPoint = 0;
    set->polygons[0].numPoints = int32_t(access.count);
    for (uint32_t i = 0; i < access.count; ++i) {
        const MAP_COORDPT p = access.at(i);
        set->points[i].x = p.x;
        set->points[i].y = p.y;
    }
    return set;
}

// Joins two sets into a new one without any geometry: contours that overlap stay as they are.
// Either argument may be null and counts as empty, and both inputs remain the caller's to delete.
PlgOpResult *PlgOpResultConcat(const PlgOpResult *a, const PlgOpResult *b)
{
    const PlgOpResult none{};
    if (!a)
        a = &none;
    if (!b)
        b = &none;
    PlgOpResult *set = NewSet(a->numPolygons + b->numPolygons, a->totalPoints + b->totalPoints);
    std::copy_n(a->points, a->totalPoints, set->points);
    std::copy_n(b->points, b->totalPoints, set->points + a->totalPoints);
    std::copy_n(a->polygons, a->numPolygons, set->polygons);
    for (int32_t i = 0; i < b->numPolygons; ++i) {
        // Contours index the shared point array, and b's points now lie behind a's: with 4 points
        // in a, a contour of b that started at 0 starts at 4.
        set->polygons[a->numPolygons + i].firstPoint = b->polygons[i].firstPoint + a->totalPoints;
        set->polygons[a->numPolygons + i].numPoints = b->polygons[i].numPoints;
    }
    return set;
}

PlgOpResult *PlgOpResultCopy(const PlgOpResult *set) { return PlgOpResultConcat(set, nullptr); }

PlgOpResult *PlgOpResultFromGroup(OBJectKernel *kernel, OBJHANDLE group)
{
    // Starting from an empty set means the result is never null, even for a group without
    // polygons.
    PlgOpResult *set = NewSet(0, 0);
    for (OBJHANDLE h : GroupLeaves(kernel, group)) {
        if (GetOBJectClassID(kernel, h) != CLASS_POLYGON)
            continue;
        SetPtr one(PlgOpResultFromPolygon(kernel, h));
        if (!one)
            continue;
        PlgOpResult *joined = PlgOpResultConcat(set, one.get());
        // The joined set holds copies, so the previous one is freed before it is replaced;
        // otherwise each round would leak a set.
        DeletePlgOpResult(set);
        set = joined;
    }
    return set;
}

void DisplaySelectAndDelPolygonStruct(HWND window, PlgOpResult *set, CMapObjArr *result, int select, int undo)
{
    // Takes ownership before the first check, so the early return frees the set too. The caller
    // must not use the pointer afterwards.
    SetPtr owned(set);
    const MapDoc doc(window);
    if (!doc || !set)
        return;
    // Each contour becomes a polygon object of its own; nothing here ties an inner contour to the
    // outer one.
    for (int32_t c = 0; c < set->numPolygons; ++c) {
        const PlgListWithNumPoints &contour = set->polygons[c];
        // Skips a contour whose range leaves the point array. The sum is formed in 64 bits because
        // firstPoint 2147483000 plus 1000 points would overflow 32 bits and could slip past the
        // test.
        if (contour.numPoints <= 0 || contour.firstPoint < 0 ||
            int64_t(contour.firstPoint) + contour.numPoints > set->totalPoints)
            continue;
        std::vector<MAP_COORDPT> points(size_t(contour.numPoints));
        for (int32_t i = 0; i < contour.numPoints; ++i)
            points[size_t(i)] = {set->points[contour.firstPoint + i].x,
                                 set->points[contour.firstPoint + i].y};
        OBJHANDLE h = 0;
        // A contour that cannot be created is skipped and the rest still go in, so fewer objects
        // than contours may result.
        if (!map_polygon_Create(window, &h, points.data(), contour.numPoints, 0) || !h)
            continue;
        if (undo)
            Undo_AddNew(doc.kernel, h);
        if (result)
            result->Add(h);
        if (select)
            SetSelection(window, &h, 1, 1, 0);
    }
}

// Works from the inside out: polygons go, nested groups are treated by the same method with this
// group as enclosing, and a group left with one member or none is dissolved. Example: G holds
// polygon P and group H, and H holds polygon Q and polyline L. P and Q are deleted, L moves up
// into G and H goes; G then has L alone and goes too. The outermost call passes 0 as enclosing.
void DeleteGroupPolygons(HWND window, OBJHANDLE group, OBJHANDLE enclosing, int undo)
{
    const MapDoc doc(window);
    if (!doc.is(group, CLASS_GROUP))
        return;
    // Clears the whole selection, so a caller that still needs the selected handles must have
    // copied them before.
    map_selection_Clear(window, 0);
    // A copy of the member list, because the loop deletes members and nested calls move others
    // into this group.
    const std::vector<OBJHANDLE> members = ReferenceTargets(doc.kernel, group, REF_GROUP_MEMBER);
    if (members.empty())
        return;
    for (OBJHANDLE h : members) {
        const uint16_t classId = doc.classOf(h);
        if (classId == CLASS_POLYGON)
            DeleteObject(window, doc.kernel, h, undo);
        else if (classId == CLASS_GROUP)
            DeleteGroupPolygons(window, h, group, undo);
    }
    // Removes the group object by itself. Use it after the members have been moved to another
    // group; DeleteObject would take the whole tree when undo is on.
    auto deleteGroupObject = [&](OBJHANDLE g) {
        if (undo)
            Undo_DeleteOBJect(doc.kernel, g);
        else
            map_objects_Delete(window, &g, 1, 0);
    };
    // Read afresh, not derived from the old list: nested calls may have handed their last member
    // up to this group.
    const std::vector<OBJHANDLE> left = ReferenceTargets(doc.kernel, group, REF_GROUP_MEMBER);
    if (left.empty()) {
        DeleteObject(window, doc.kernel, group, undo);
        return;
    }
    // Two or more members still make a group, so it stays with what is left.
    if (left.size() > 1)
        return;
    OBJHANDLE member = left[0];
    if (enclosing) {
        if (undo) {
            // The member, its old group and its new one all take part in the move, so each is
            // noted for undo before map_group_Set changes them.
            Undo_ChangeObject(doc.kernel, member);
            Undo_ChangeObject(doc.kernel, enclosing);
            Undo_ChangeObject(doc.kernel, group);
        }
        map_group_Set(window, enclosing, &member, 1, 0, 0);
        deleteGroupObject(group);
        return;
    }
    // An outermost group whose sole member is another group takes over that group's members, and
    // the inner group goes: G holding only H, with L1 and L2 inside, becomes G holding L1 and L2.
    if (doc.classOf(member) == CLASS_GROUP) {
        const std::vector<OBJHANDLE> inner = ReferenceTargets(doc.kernel, member, REF_GROUP_MEMBER);
        if (undo) {
            Undo_ChangeObject(doc.kernel, member);
            Undo_ChangeObject(doc.kernel, group);
            for (OBJHANDLE h : inner)
                Undo_ChangeObject(doc.kernel, h);
        }
        if (!inner.empty())
            map_group_Set(window, group, inner.data(), int32_t(inner.size()), 0, 0);
        deleteGroupObject(member);
        return;
    }
    // The last member is a plain object of an outermost group: the group goes and the member
    // remains on the map.
    if (undo) {
        Undo_DeleteOBJect(doc.kernel, group);
        return;
    }
    // Without undo the member is freed from the group first and selected, and then the group is
    // deleted.
    map_objects_Ungroup(window, &member, 1, 0);
    SetSelection(window, &member, 1, 1, 0);
    map_objects_Delete(window, &group, 1, 0);
}

int CountSelectedPolygonItems(HWND window)
{
    const MapDoc doc(window);
    int count = 0;
    for (OBJHANDLE h : SelectedObjects(window)) {
        const uint16_t classId = doc.classOf(h);
        // A group counts as one item however many polygons it holds, because it enters an
        // operation as one operand.
        if (classId == CLASS_POLYGON || (classId == CLASS_GROUP && GroupHoldsPolygon(doc, h)))
            ++count;
    }
    return count;
}

int SelectedPolygonsLogicalOper(HWND window, int command)
{
    const MapDoc doc(window);
    const OperationKind *kind = KindOfCommand(command);
    // The complement is refused here since it depends on which operand comes first; it runs
    // through PolygonOperationInDLL, where the selection gives the first and the click the second.
    if (!doc || command == kCommandComplement || !kind)
        return 0;
    if (CountSelectedPolygonItems(window) < 2)
        return 0;
    // Opened before the operation records anything; otherwise Close would see no movement and
    // leave the records without a step.
    UndoStepScope step(window);
    if (command == kCommandXor)
        ExclusiveOr(window, doc);
    else
        UnionOrIntersection(window, doc, kind->operation);
    step.Close(kind->undoCode);
    return 1;
}

int PolygonOperationInDLL(HWND window, unsigned int, POINT point, int command)
{
    const OperationKind *kind = KindOfCommand(command);
    const MapDoc doc(window);
    if (!kind || !doc)
        return 0;
    const std::vector<OBJHANDLE> selected = SelectedObjects(window);
    // The first object in selection order is the first operand, which for a complement is the one
    // that gets cut. It is 0 without a selection, and PairOperation then refuses.
    const OBJHANDLE first = selected.empty() ? 0 : selected.front();

    OBJHANDLE clicked = 0;
    _COORDPT map{};
    POINT seek = point;
    // A successful seek looks for an object by its vertex; otherwise the first point kept by the
    // selection list is used to find an object around it.
    if (DisplayPointSeek(window, &seek, &map)) {
        OBJHANDLE set = doc.root(CLASS_LAYERS);
        int32_t index = -1;
        SetOfObjectsFindVertex(doc.kernel, &set, doc.rec->displayView, &seek, &map, &clicked, &index, 0);
    } else {
        _COORDPT kept[2]{};
        SelListPointsGet(window, &kept[0], &kept[1]);
        OBJHANDLE set = doc.root(CLASS_LAYERS);
        int32_t index = -1;
        SetOfObjectsFindInsidePoint(doc.kernel, &set, &kept[0], &clicked, &index, 0);
    }
    // A member of a group stands for its outermost group (as the pair
    // operation takes it): a click on a member of the selected group is a
    // click on the first operand itself.
    const OBJHANDLE top = clicked ? OutermostGroup(doc, clicked) : 0;
    if (!clicked || clicked == first || (top && top == first)) {
        EditingBeep();
        return 1;
    }
    UndoStepScope step(window);
    // The step is closed only when the operation ran. The method returns 1 either way, so a
    // refused pair still counts as a handled click.
    if (PairOperation(window, first, clicked, kind->operation, true, 1))
        step.Close(kind->undoCode);
    return 1;
}

int PolygonBooleanOperation(HWND window, OBJHANDLE first, OBJHANDLE second, CMapObjArr *result, int operation,
                            int deleteInputs, int bySettings, int select, int undo)
{
    const MapDoc doc(window);
    if (!doc || !first || !second || first == second)
        return 0;
    // The range test relies on PLG_UNION being the lowest and PLG_A_MINUS_B the highest operation
    // number.
    if (operation < PLG_UNION || operation > PLG_A_MINUS_B)
        return 0;
    // A discarded operand (kept hidden for undo) is refused: combining or
    // deleting it again would change what undoing its discard brings back.
    auto valid = [&](OBJHANDLE h) {
        const uint16_t c = doc.classOf(h);
        return (c == CLASS_POLYGON || c == CLASS_GROUP) && IsOBJectInDocument(doc.kernel, h);
    };
    if (!valid(first) || !valid(second))
        return 0;
    SetPtr a(OperandSet(doc, first, false));
    SetPtr b(OperandSet(doc, second, false));
    if (!a || !b)
        return 0;
    if (undo && select)
        UndoRecordSelection(window);
    bool complete = true;
    // Formed while both operands still exist, and ahead of any deletion, so that an incomplete
    // result can leave them in place.
    auto [part, formed] = Operate(a.get(), b.get(), operation, complete);
    const auto drop = [&](OBJHANDLE operand) {
        // deleteInputs overrides the registry switches; they are consulted only when it is 0 and
        // bySettings is set. With both 0 the operands stay.
        if (deleteInputs)
            DeleteOperand(window, doc, operand, undo);
        else if (bySettings)
            DeleteBySettings(window, doc, operand, operation, undo);
    };
    if (complete) {
        drop(first);
        if (operation != PLG_A_MINUS_B)
            drop(second);
    }
    DisplaySelectAndDelPolygonStruct(window, part.release(), result, select, undo);
    DisplaySelectAndDelPolygonStruct(window, formed.release(), result, select, undo);
    // Reports that the operation ran, not that it produced polygons; an empty result also gives 1.
    // No undo step is closed here, so ending it is left to the caller.
    return 1;
}
