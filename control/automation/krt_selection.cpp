/*
 * Lets automation clients read and change a map's selection and walk its undo history. Methods
 * fetch the control anew through the map link and give a neutral answer or do nothing without it.
 * Code that changes map objects, or that replays, closes or clears steps, calls StopForHostWrite
 * first, because the drawing thread reads the same data. The undo methods share the record's
 * undoEnabled flag: BeginStep sets it to 0, and EndStep or DropStep must set it back to 1 before
 * Undo and Redo work again.
 */
#include "control/automation/krt_selection.h"

#include "control/automation/krt_line_style.h"
#include "control/automation/krt_objects.h"
#include "control/automation/library_objects.h"
#include "control/automation/model_members.h"
#include "control/automation/object_ids.h"
#include "control/krt_geometry.h"
#include "control/krtmap_module.h"
#include "control/map_ctrl.h"
#include "control/variant_values.h"
#include "engine/geometry/point_set.h"
#include "engine/kernel/failure_report.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "engine/window/undo_window.h"
#include "platform/window.h"

#include <algorithm>
#include <cmath>

using namespace model;

namespace {

// Undo codes of a vertex moved by dragging it.
constexpr uint16_t kMoveVertexOfPolygon = 220;
constexpr uint16_t kMoveVertexOfPolyline = 222;
// Upper limit of the Radius property. A put is clamped to 0 to 20, so 35 stores 20 and -4 stores
// 0.
constexpr int32_t kMaxSelectionRadius = 20;

// Gives 0 for a null control too, so a caller that has tested the list may use the control without
// a test of its own.
OBJHANDLE SelectionList(CMapCtrl *ctl) { return ctl ? GetRootOBJect(ctl->hwnd(), CLASS_SELLIST) : 0; }

} // namespace

// --- KrtSelection --------------------------------------------------------------

std::shared_ptr<const MemberTable> KrtSelection::Table()
{
    using O = DispatchObject;
    using C = MemberCall;
    // One table serves all selection objects, so the lambdas keep no state and reach their
    // instance through the first argument. The ids are written out here and must stay as they are,
    // because clients may have bound to them.
    static const auto table = LibraryTable(ClassInfo{
        .className = "KrtSelection",
        .progId = "KrtLib.KrtSelection",
        .clsid = kKrtSelectionClsid,
        .dispatchIid = kIKrtSelectionIid,
        .interfaceName = "IKrtSelection",
        .members = {
            {.name = "Objects",
             .kind = MemberKind::Property,
             .type = VT_DISPATCH,
             .get =
                 [](O &o, C &c) {
                     CMapCtrl *ctl = Self<KrtSelection>(o).control();
                     // Each get makes a new collection object, so two gets do not return the same
                     // one.
                     c.SetDispatch(ctl ? new KrtObjects(ctl, KrtObjects::kSelection) : nullptr);
                 },
             .readOnly = true,
             .dispid = 1},
            Id(2, Prop(
                      "Style", VT_VARIANT,
                      [](O &o, C &c) {
                          CMapCtrl *ctl = Self<KrtSelection>(o).control();
                          if (!ctl) {
                              c.SetDispatch(nullptr);
                              return;
                          }
                          const _WNDRES *rec = ctl->wndRes();
                          // The client gets a copy of the four look fields. Changing that copy
                          // does nothing to the map until it is put back through Style.
                          auto *look = new KrtLineStyle;
                          look->color = rec->selLineColor;
                          look->style = rec->selLineStyle;
                          look->width = rec->selLineWidth;
                          look->flags = rec->selLineFlags;
                          c.SetDispatch(look);
                      },
                      [](O &o, C &c) {
                          CMapCtrl *ctl = Self<KrtSelection>(o).control();
                          KrtLineStyle *look = LibraryObjectAs<KrtLineStyle>(ObjectOf(c.value()));
                          // A value that yields no line style object is dropped without an error,
                          // and the present look stays.
                          if (!ctl || !look)
                              return;
                          _WNDRES *rec = ctl->wndRes();
                          // The record receives only the low eight bits, so the comparison must
                          // use the narrowed value too. With 0x101 in the object and 0x01 already
                          // stored, the full value would look like a change on each put and cause
                          // a needless redraw.
                          const uint8_t flags = uint8_t(look->flags);
                          if (rec->selLineColor == look->color && rec->selLineStyle == look->style &&
                              rec->selLineWidth == look->width && rec->selLineFlags == flags)
                              return;
                          // The drawing thread reads the look as it draws the marks.
                          ctl->StopForHostWrite();
                          rec->selLineColor = look->color;
                          rec->selLineStyle = look->style;
                          rec->selLineWidth = look->width;
                          rec->selLineFlags = flags;
                          // The selected objects are drawn again in the new look, as when
                          // the settings change it.
                          if (const OBJHANDLE list = SelectionList(ctl)) {
                              // The first corner starts at the largest values and the second at
                              // the lowest: an empty rectangle that the first real bounds replace.
                              _COORDRECT bounds{2147483647, 2147483647, -2147483647, -2147483647};
                              SendOBJectMessage(rec->kernel, list, list, 0, GRM_GETBOUNDRECT, 0, LPARAM(&bounds));
                              InvalidateGraphRect(ctl->hwnd(), &bounds, 1);
                          }
                      })),
            Id(3, Prop(
                "SelectedPoint", VT_VARIANT,
                [](O &o, C &c) {
                    const auto point = Self<KrtSelection>(o).SelectedPoint();
                    if (!point) {
                        c.SetDispatch(nullptr);
                        return;
                    }
                    // A detached copy of the coordinates. Changing its x or y leaves the vertex
                    // alone; the client has to put a point back to move it.
                    auto *p = new KrtPoint;
                    p->x = point->x;
                    p->y = point->y;
                    c.SetDispatch(p);
                },
                [](O &o, C &c) {
                    // A value that is no point object is ignored. The result of the move is not
                    // passed on, so a client that needs to know reads the property again.
                    if (KrtPoint *p = AsKrtPoint(ObjectOf(c.value())))
                        Self<KrtSelection>(o).MoveSelectedPoint({p->x, p->y});
                })),
            Id(4, Prop(
                "Length", VT_R8,
                [](O &o, C &c) {
                    CMapCtrl *ctl = Self<KrtSelection>(o).control();
                    c.SetDouble(ctl ? ctl->GetObjectLength(0) : 0.0);
                },
                [](O &o, C &c) {
                    // Sets only the measure kept in the window record; no object changes its
                    // shape. MoveSelectedPoint overwrites the same field with a freshly summed
                    // length.
                    if (CMapCtrl *ctl = Self<KrtSelection>(o).control())
                        ctl->wndRes()->selLength = c.value().dblVal;
                })),
            Id(5, ReadOnly("Area", VT_R8,
                     [](O &o, C &c) {
                         CMapCtrl *ctl = Self<KrtSelection>(o).control();
                         c.SetDouble(ctl ? ctl->GetObjectArea(0) : 0.0);
                     })),
            Id(6, Prop(
                "Radius", VT_I4,
                [](O &o, C &c) {
                    CMapCtrl *ctl = Self<KrtSelection>(o).control();
                    // The pick radius lives in the gui record, which may be absent: a get then
                    // gives 0 and a put does nothing.
                    c.SetLong(ctl && ctl->wndRes()->gui ? ctl->wndRes()->gui->pickRadius : 0);
                },
                [](O &o, C &c) {
                    CMapCtrl *ctl = Self<KrtSelection>(o).control();
                    if (ctl && ctl->wndRes()->gui)
                        ctl->wndRes()->gui->pickRadius = std::clamp(c.value().lVal, 0, kMaxSelectionRadius);
                })),
            Id(7, ReadOnly("BoundingRectangle", VT_DISPATCH,
                     [](O &o, C &c) {
                         CMapCtrl *ctl = Self<KrtSelection>(o).control();
                         const OBJHANDLE list = SelectionList(ctl);
                         // This test covers a missing control as well, since SelectionList gives 0
                         // for it; the use of ctl below depends on that.
                         if (!list) {
                             c.SetDispatch(nullptr);
                             return;
                         }
                         MAP_COORDRECT r{2147483647, 2147483647, -2147483647, -2147483647};
                         SendOBJectMessage(ctl->wndRes()->kernel, 0, list, 0, GRM_GETBOUNDRECT, 0, LPARAM(&r));
                         auto *rect = new KrtRect;
                         rect->left = r.x1;
                         rect->top = r.y1;
                         rect->right = r.x2;
                         rect->bottom = r.y2;
                         c.SetDispatch(rect);
                     })),
            Id(8, ReadOnly("Angle", VT_I4, [](O &o, C &c) { c.SetLong(Self<KrtSelection>(o).Angle()); })),
            Id(9, Method("Save", VT_I4, {VT_VARIANT},
                   [](O &o, C &c) {
                       CMapCtrl *ctl = Self<KrtSelection>(o).control();
                       std::string name;
                       // A missing map or an argument that gives no string answers 0, the same
                       // value as a failed save, but shows no message.
                       if (!ctl || !VariantGetString(c.arg(0), &name)) {
                           c.SetLong(0);
                           return;
                       }
                       ctl->StopForHostWrite();
                       FailureReport failure;
                       const int saved = MapSaveReporting(ctl->hwnd(), name.c_str(), 1, &failure);
                       // A failure is both shown on the control's window and returned to the
                       // client as 0.
                       if (!saved)
                           ShowFailure(ctl->hwnd(), failure);
                       c.SetLong(saved);
                   })),
        },
    });
    return table;
}

KrtSelection::KrtSelection() : DispatchObject(Table()), lock_(KrtMapModule()) {}
// The default constructor runs to its end first, so the table and the module lock are in place
// before the map link is assigned.
KrtSelection::KrtSelection(CMapCtrl *control) : KrtSelection() { map_ = MapLink(control); }
KrtSelection::~KrtSelection() = default;

std::optional<MAP_COORDPT> KrtSelection::SelectedPoint() const
{
    CMapCtrl *ctl = control();
    const OBJHANDLE list = SelectionList(ctl);
    if (!list)
        return std::nullopt;
    // The point starts at (0, 0) and the result of the message is not tested. A list that fills
    // nothing in therefore reads as (0, 0), while a missing list reads as no point.
    _COORDPT p{};
    SendOBJectMessage(ctl->wndRes()->kernel, list, list, 0, GRM_GETSELECTED, 0, LPARAM(&p));
    return MAP_COORDPT{p.x, p.y};
}

// Works from the list's current object and selected point, and finds the vertex by its
// coordinates, not by a stored index. The refusals come before StopForHostWrite and the undo
// record, so a call with nothing to move leaves no trace. After the change the order is: close the
// undo step, refresh the measures, give the list its new point, repaint, then tell the host.
bool KrtSelection::MoveSelectedPoint(MAP_COORDPT to)
{
    CMapCtrl *ctl = control();
    const OBJHANDLE list = SelectionList(ctl);
    if (!list)
        return false;
    _WNDRES *rec = ctl->wndRes();
    OBJectKernel *kernel = rec->kernel;
    _COORDPT old{};
    const LRESULT current = SendOBJectMessage(kernel, list, list, 0, GRM_GETSELECTED, 0, LPARAM(&old));
    // The message answers with the handle of the object that owns the selected point; zero or a
    // negative answer counts as no object.
    const OBJHANDLE object = current > 0 ? OBJHANDLE(current) : 0;
    const uint16_t classId = object ? GetOBJectClassID(kernel, object) : 0;
    if (!object || !IsPointSetClass(classId))
        return false;
    const MAP_COORDPT from{old.x, old.y};
    const int32_t index = SetOfLinesegmentOwnsPoint(kernel, object, &from);
    if (index < 0)
        return false;
    // Shared by the path that moves and the one that does not, so the host gets the same two
    // events in the same order: the mouse event at the target point, then the selection change.
    const auto told = [&] {
        const Variant mouse[] = {VariantFromLong(to.x), VariantFromLong(to.y), VariantFromLong(514),
                                 VariantFromLong(0)};
        ctl->FireEvent(EVENT_MOUSEEVENT, mouse);
        ctl->FireSelectionChanged(1);
    };
    // The vertex already where it is asked to go (the index names the
    // vertex equal to the selected point): the host is told as for a move,
    // but the map records no step and is not marked.
    if (to.x == from.x && to.y == from.y) {
        told();
        return true;
    }

    ctl->StopForHostWrite();
    // The old bounds have to be read before the vertex moves. Joined with the new ones further
    // down, they make the repaint cover both places. If the object spanned x 0 to 100 and now
    // spans 0 to 60, the area 0 to 100 is redrawn and the old outline goes away.
    _COORDRECT before{2147483647, 2147483647, -2147483647, -2147483647};
    SendOBJectMessage(kernel, 0, object, 0, GRM_GETBOUNDRECT, 0, LPARAM(&before));
    // Recorded as the node drag records it: the old object, then one step.
    Undo_ChangeObject(kernel, object);
    if (!ObjectSetVertexWhole(kernel, object, &to, index))
        return false;
    // The step carries the code of a node drag. Any point set class other than a polygon is
    // recorded with the polyline code.
    Undo_SetNewStep(ctl->hwnd(), kernel,
                    classId == CLASS_POLYGON ? kMoveVertexOfPolygon : kMoveVertexOfPolyline);
    rec->flags |= WNDRES_MODIFIED;
    // The point's setting keeps the object's rectangle exact and tells its
    // holders; asking the object to sum its members' rectangles would empty
    // it, as a polygon has no members.
    _COORDRECT after{2147483647, 2147483647, -2147483647, -2147483647};
    SendOBJectMessage(kernel, 0, object, 0, GRM_GETBOUNDRECT, 0, LPARAM(&after));
    SumBoundRect(&before, &after);

    // The record keeps the selection's total length and area, so both are summed again over the
    // whole list. Without this the record would go on holding the figures of the old shape.
    double length = 0.0, area = 0.0;
    SendOBJectMessage(kernel, 0, list, 0xC001, GRM_SUMMEASURE, SUMMEASURE_ALL | SUMMEASURE_LENGTH,
                      LPARAM(&length));
    SendOBJectMessage(kernel, 0, list, 0xC001, GRM_SUMMEASURE, SUMMEASURE_ALL | SUMMEASURE_AREA,
                      LPARAM(&area));
    rec->selLength = length;
    rec->selArea = area;

    // The list remembers the selected vertex by its coordinates. If it kept the old ones, the next
    // move would look for a vertex that is no longer there and be refused.
    const _COORDPT now{to.x, to.y};
    SendOBJectMessage(kernel, list, list, 0, GRM_SETSELECTED, WPARAM(object), LPARAM(&now));
    InvalidateGraphRect(ctl->hwnd(), &before, 1);
    // Paints at once instead of waiting for the message loop, so the map already shows the new
    // shape when the host's event handlers run.
    UpdateWindow(ctl->hwnd());
    told();
    return true;
}

// The arc cosine of dx/length covers the half turn with dy at or above zero, and a negative dy is
// mirrored into the other half. So (1, 1) gives 45, (0, 1) gives 90, (-1, 0) gives 180 and (1, -1)
// gives 314. The clamp matters because rounding can push the quotient just past 1, where acos
// gives no number.
int32_t KrtSelection::AngleOf(double dx, double dy)
{
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0)
        return -1;
    // A full turn is 6.28 here, not two pi: straight down reads 269.
    double a = std::acos(std::clamp(dx / length, -1.0, 1.0));
    if (dy / length < 0)
        a = 6.28 - a;
    // The factor is 360 / 6.28, to match the full turn used above. The cast cuts off the fraction
    // and does not round: (0, -1) comes to about 269.96 and reads 269.
    return int32_t(a * 57.324840764331206);
}

int32_t KrtSelection::Angle() const
{
    const CMapCtrl *ctl = control();
    double dx = 0, dy = 0;
    // A missing map or segment gives -1, the same answer as a segment of zero length, so clients
    // cannot tell these cases apart.
    if (!ctl || !ctl->SelectionSegment(&dx, &dy))
        return -1;
    return AngleOf(dx, dy);
}

// --- KrtUndoRedo -----------------------------------------------------------------

// Dispatch ids are positions: the members of our own (DropStep, Clear) come
// after the type library's, so that its ids (UndoItems 7, RedoItems 8) stand.
std::shared_ptr<const MemberTable> KrtUndoRedo::Table()
{
    using O = DispatchObject;
    using C = MemberCall;
    // UndoItems and RedoItems take an index and share Item, which picks the history by its bool
    // argument.
    static const auto table = LibraryTable(ClassInfo{
        .className = "KrtUndoRedo",
        .clsid = kKrtUndoRedoClsid,
        .dispatchIid = kIKrtUndoRedoIid,
        .interfaceName = "IKrtUndoRedo",
        .members =
            {
                ReadOnly("UndoItemsCount", VT_I4,
                         [](O &o, C &c) { c.SetLong(Self<KrtUndoRedo>(o).UndoItemsCount()); }),
                ReadOnly("RedoItemsCount", VT_I4,
                         [](O &o, C &c) { c.SetLong(Self<KrtUndoRedo>(o).RedoItemsCount()); }),
                Method("Undo", VT_EMPTY, {VT_I4}, [](O &o, C &c) { Self<KrtUndoRedo>(o).Undo(c.Long(0)); }),
                Method("Redo", VT_EMPTY, {VT_I4}, [](O &o, C &c) { Self<KrtUndoRedo>(o).Redo(c.Long(0)); }),
                Method("BeginStep", VT_EMPTY, {}, [](O &o, C &) { Self<KrtUndoRedo>(o).BeginStep(); }),
                Method("EndStep", VT_EMPTY, {VT_I2},
                       [](O &o, C &c) { Self<KrtUndoRedo>(o).EndStep(int16_t(c.Long(0))); }),
                ReadOnly("UndoItems", VT_DISPATCH,
                         [](O &o, C &c) { c.SetDispatch(Self<KrtUndoRedo>(o).Item(c.Long(0), true)); },
                         {VT_I4}),
                ReadOnly("RedoItems", VT_DISPATCH,
                         [](O &o, C &c) { c.SetDispatch(Self<KrtUndoRedo>(o).Item(c.Long(0), false)); },
                         {VT_I4}),
                Method("DropStep", VT_EMPTY, {}, [](O &o, C &) { Self<KrtUndoRedo>(o).DropStep(); }),
                Method("Clear", VT_EMPTY, {}, [](O &o, C &) { Self<KrtUndoRedo>(o).Clear(); }),
            },
    });
    return table;
}

KrtUndoRedo::KrtUndoRedo() : DispatchObject(Table()) {}
KrtUndoRedo::KrtUndoRedo(CMapCtrl *control) : KrtUndoRedo() { map_ = MapLink(control); }
KrtUndoRedo::~KrtUndoRedo() = default;

int32_t KrtUndoRedo::UndoItemsCount() const
{
    CMapCtrl *ctl = map_.control();
    return ctl ? Undo_UndoStepsCount(ctl->hwnd()) : 0;
}

int32_t KrtUndoRedo::RedoItemsCount() const
{
    CMapCtrl *ctl = map_.control();
    return ctl ? Undo_RedoStepsCount(ctl->hwnd()) : 0;
}

void KrtUndoRedo::Undo(int32_t steps)
{
    CMapCtrl *ctl = map_.control();
    // Not while a grouped step is open.
    if (!ctl || ctl->wndRes()->undoEnabled != 1)
        return;
    // A drag or a figure in progress ends first, as for the Undo command:
    // the history must not take back the object it is writing into.
    ctl->StopForHostWrite();
    map_Undo_N_Times(ctl->hwnd(), steps);
}

void KrtUndoRedo::Redo(int32_t steps)
{
    CMapCtrl *ctl = map_.control();
    // As in Undo, the flag must be exactly 1; an open group (0) or any other value blocks the
    // call.
    if (!ctl || ctl->wndRes()->undoEnabled != 1)
        return;
    // A drag or a figure in progress ends first, as for the Undo command:
    // the history must not take back the object it is writing into.
    ctl->StopForHostWrite();
    map_Redo_N_Times(ctl->hwnd(), steps);
}

// The flag is a state and not a counter, so groups do not nest: a second BeginStep changes
// nothing, and the first EndStep or DropStep closes the whole group.
void KrtUndoRedo::BeginStep()
{
    if (CMapCtrl *ctl = map_.control())
        ctl->wndRes()->undoEnabled = 0;
}

void KrtUndoRedo::EndStep(int16_t code)
{
    CMapCtrl *ctl = map_.control();
    // Without an open group there is nothing to close. A code below 1 leaves the group open, so
    // the caller must still end it with a positive code or drop it, or Undo and Redo stay blocked.
    if (!ctl || code < 1 || ctl->wndRes()->undoEnabled != 0)
        return;
    // Closing the step settles the lists that lost members, which moves
    // their blocks: the drawing thread must not be reading them.
    ctl->StopForHostWrite();
    ctl->wndRes()->undoEnabled = 1;
    Undo_SetNewStep(ctl->hwnd(), ctl->wndRes()->kernel, uint16_t(code));
}

void KrtUndoRedo::DropStep()
{
    CMapCtrl *ctl = map_.control();
    // Acts only on an open group, so a stray call cannot take back a step that was already closed.
    if (!ctl || ctl->wndRes()->undoEnabled != 0)
        return;
    ctl->StopForHostWrite();
    ctl->wndRes()->undoEnabled = 1;
    map_DropOpenStep(ctl->hwnd());
}

void KrtUndoRedo::Clear()
{
    CMapCtrl *ctl = map_.control();
    if (!ctl || !ctl->wndRes()->kernel)
        return;
    ctl->StopForHostWrite();
    OBJectKernel *kernel = ctl->wndRes()->kernel;
    // The history is emptied first, so the captions sent last are made from the cleared state.
    // Both commands are switched off for the host in between.
    Undo_Reset(kernel);
    Undo_SendState(ctl->hwnd(), MAPN_DISABLE, MAPN_UNDO);
    Undo_SendState(ctl->hwnd(), MAPN_DISABLE, MAPN_REDO);
    Undo_SendCaptions(ctl->hwnd(), kernel);
}

// Indexes count from 0. With three steps, index 2 gives 3 > 3, which is false, and an item is
// made; index 3 gives 4 > 3 and returns null. The sum is done in 64 bits because adding 1 to
// 2147483647 would overflow an int32_t. A negative index passes this test and is raised to 0 by
// the item's constructor.
IDispatch *KrtUndoRedo::Item(int32_t index, bool undo) const
{
    CMapCtrl *ctl = map_.control();
    const int64_t count = undo ? UndoItemsCount() : RedoItemsCount();
    if (!ctl || int64_t(index) + 1 > count)
        return nullptr;
    return new KRTUndoRedoItem(ctl, index, undo);
}

// --- KRTUndoRedoItem ---------------------------------------------------------------

std::shared_ptr<const MemberTable> KRTUndoRedoItem::Table()
{
    using O = DispatchObject;
    using C = MemberCall;
    static const auto table = LibraryTable(ClassInfo{
        .className = "KRTUndoRedoItem",
        .clsid = kKRTUndoRedoItemClsid,
        .dispatchIid = kIKRTUndoRedoItemIid,
        .interfaceName = "IKRTUndoRedoItem",
        .members =
            {
                ReadOnly("Identifier", VT_I2,
                         [](O &o, C &c) { c.SetShort(Self<KRTUndoRedoItem>(o).identifier); }),
                ReadOnly("Name", VT_BSTR, [](O &o, C &c) { c.SetString(Self<KRTUndoRedoItem>(o).name); }),
            },
    });
    return table;
}

KRTUndoRedoItem::KRTUndoRedoItem() : DispatchObject(Table()) {}

// Takes a snapshot: the code and name are read once and no link to the map is kept, so later
// changes to the history do not show in an item already handed out. The control must not be null;
// Item tests it beforehand.
KRTUndoRedoItem::KRTUndoRedoItem(CMapCtrl *control, int32_t index, bool undo) : KRTUndoRedoItem()
{
    // The code is kept as a signed 16-bit value for the VT_I2 property and turned back for the
    // name lookup. A code of 40000 would read as -25536 to the client, yet still be looked up as
    // 40000.
    identifier = int16_t(Undo_GetStepWithIndex(control->hwnd(), std::max(index, 0), undo ? 1 : 0));
    GiveOperationHumanName(&name, uint16_t(identifier));
}

KRTUndoRedoItem::~KRTUndoRedoItem() = default;
