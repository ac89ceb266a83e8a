/*
 * Puts the map control widget behind an automation interface. A call from the host is looked up in
 * one shared member table, whose handler unpacks the arguments, finds the widget through Ctl and
 * stores the widget's answer as the result. In the other direction the widget reports to this
 * object, which passes events and property changes on to two connection points. The object makes
 * the widget and deletes it, but the widget can go first, so each use of it starts with a check.
 */
#include "control/map_control_object.h"

#include "control/automation/map_object_getters.h"
#include "control/control_ids.h"
#include "control/krtmap_module.h"
#include "platform/dialog_presenters.h"

namespace {

// Gives a handler the widget behind the automation object, or raises E_UNEXPECTED when it has
// gone, so handlers need no null check of their own. The downcast is unchecked and holds because
// these handlers sit only in MapControl's table. The reference is meant for the one call: the
// widget may be gone by the next, so it should not be kept.
CMapCtrl &Ctl(DispatchObject &o)
{
    CMapCtrl *c = static_cast<MapControl &>(o).control();
    if (!c)
        throw AutomationException(E_UNEXPECTED, "The map control's window no longer exists.");
    return *c;
}

// Members of IMap take their names, ids and types from the contract.
MemberInfo Method(MapMember::Id id, MemberHandler get) { return MapMemberInfo(id, {.get = std::move(get)}); }

// Read-only without a put.
MemberInfo Property(MapMember::Id id, MemberHandler get, MemberHandler put = {})
{
    // This is worked out before put is moved from. Initialisers in braces are evaluated in order,
    // so testing put inside them, after the move, could see an emptied handler and mark a writable
    // property read-only. PictureComplete, given no put, comes out true here; MapScale, given one,
    // comes out false.
    const bool readOnly = !put;
    return MapMemberInfo(id, {.get = std::move(get), .put = std::move(put), .readOnly = readOnly});
}

} // namespace

// Builds the table on the first call and returns the same one afterwards. Its handlers capture
// nothing and get their object as a parameter, so one table serves all map controls. Arguments are
// numbered from 0 in call order: QueryByMapRect takes a long at 0, an object at 1 and a flag at 2.
// Boolean puts compare with VARIANT_FALSE, so 1 counts as true just as VARIANT_TRUE, which is -1,
// does. Open turns a missing argument into an empty Variant, while Save passes its argument on as
// it is.
std::shared_ptr<const MemberTable> MapControl::Table()
{
    using O = DispatchObject;
    using C = MemberCall;
    // The object getters (MapObjects, MapLayers, Selection, Page, UndoRedo,
    // MapIDs, MapTexts, MapPolygons, MapPolylines: ids 1-4 and 13-17) are
    // the object model's.
    static const auto table = std::make_shared<const MemberTable>(ClassInfo{
        .className = "Map",
        .progId = kMapCtrlProgId,
        .typeName = kMapCtrlTypeName,
        .clsid = kMapCtrlClsid,
        .dispatchIid = kIMapIid,
        .interfaceName = "IMap",
        .members = WithMapObjectGetters({
            Property(
                MapMember::Name, [](O &, C &c) { c.SetString(""); },
                [](O &o, C &) { Ctl(o).SetModifiedFlag(); }),
            Property(
                MapMember::FileName, [](O &o, C &c) { c.SetString(Ctl(o).GetFileName()); },
                [](O &o, C &c) { Ctl(o).SetFileName(BstrToWindows1252(c.value().bstrVal)); }),
            Property(
                MapMember::OffscreenDrawing, [](O &o, C &c) { c.SetBool(Ctl(o).GetOffscreenDrawing()); },
                [](O &o, C &c) { Ctl(o).SetOffscreenDrawing(c.value().boolVal != VARIANT_FALSE); }),
            // Whether the window shows the whole map as it stands; reading it
            // stops no drawing.
            Property(MapMember::PictureComplete, [](O &o, C &c) { c.SetBool(Ctl(o).PictureComplete()); }),
            Property(
                MapMember::IsModified, [](O &o, C &c) { c.SetBool(Ctl(o).GetIsModified()); },
                [](O &o, C &c) { Ctl(o).SetIsModified(c.value().boolVal != VARIANT_FALSE); }),
            Property(
                MapMember::MapScale, [](O &o, C &c) { c.SetDouble(Ctl(o).GetMapScale()); },
                [](O &o, C &c) { Ctl(o).SetMapScale(c.value().dblVal); }),
            Property(
                MapMember::OriginX, [](O &o, C &c) { c.SetLong(Ctl(o).GetOriginX()); },
                [](O &o, C &c) { Ctl(o).SetOriginX(c.value().lVal); }),
            Property(
                MapMember::OriginY, [](O &o, C &c) { c.SetLong(Ctl(o).GetOriginY()); },
                [](O &o, C &c) { Ctl(o).SetOriginY(c.value().lVal); }),
            Property(
                MapMember::OriginAlignment, [](O &o, C &c) { c.SetShort(Ctl(o).GetOriginAlignment()); },
                [](O &o, C &c) { Ctl(o).SetOriginAlignment(c.value().iVal); }),
            Method(MapMember::Open,
                   [](O &o, C &c) { c.SetLong(Ctl(o).Open(c.missing(0) ? Variant() : c.arg(0))); }),
            Method(MapMember::ShowScrolls,
                   [](O &o, C &c) { c.SetBool(Ctl(o).ShowScrolls(c.Bool(0), c.Bool(1))); }),
            Method(MapMember::QuerySelection,
                   [](O &o, C &c) { c.SetLong(Ctl(o).QuerySelection(c.Long(0))); }),
            Method(MapMember::QueryAllObjects,
                   [](O &o, C &c) { c.SetLong(Ctl(o).QueryAllObjects(c.Long(0))); }),
            Method(MapMember::QueryByMapPoint,
                   [](O &o, C &c) { c.SetLong(Ctl(o).QueryByMapPoint(c.Long(0), c.Dispatch(1))); }),
            Method(MapMember::WindowToMap,
                   [](O &o, C &c) { c.SetLong(Ctl(o).WindowToMap(c.Dispatch(0), c.Dispatch(1))); }),
            Method(MapMember::MapToWindow,
                   [](O &o, C &c) { c.SetLong(Ctl(o).MapToWindow(c.Dispatch(0), c.Dispatch(1))); }),
            Method(MapMember::QueryByWndPoint,
                   [](O &o, C &c) { c.SetLong(Ctl(o).QueryByWndPoint(c.Long(0), c.Dispatch(1))); }),
            Method(MapMember::WindowToMapRect,
                   [](O &o, C &c) { c.SetLong(Ctl(o).WindowToMapRect(c.Dispatch(0), c.Dispatch(1))); }),
            Method(MapMember::MapToWindowRect,
                   [](O &o, C &c) { c.SetLong(Ctl(o).MapToWindowRect(c.Dispatch(0), c.Dispatch(1))); }),
            Method(MapMember::QueryByMapRect,
                   [](O &o, C &c) { c.SetLong(Ctl(o).QueryByMapRect(c.Long(0), c.Dispatch(1), c.Bool(2))); }),
            Method(MapMember::QueryByWndRect,
                   [](O &o, C &c) { c.SetLong(Ctl(o).QueryByWndRect(c.Long(0), c.Dispatch(1), c.Bool(2))); }),
            Method(MapMember::Command, [](O &o, C &c) { c.SetLong(Ctl(o).Command(c.Long(0))); }),
            Method(MapMember::Close, [](O &o, C &c) { c.SetLong(Ctl(o).Close()); }),
            Method(MapMember::Import, [](O &o, C &c) { c.SetLong(Ctl(o).Import(c.Long(0))); }),
            Method(MapMember::Export, [](O &o, C &c) { c.SetLong(Ctl(o).Export(c.Long(0))); }),
            Method(MapMember::UnitsGet, [](O &o, C &c) { c.SetLong(Ctl(o).UnitsGet(c.Long(0))); }),
            Method(MapMember::UnitsSet, [](O &o, C &c) { Ctl(o).UnitsSet(c.Long(0), c.Long(1)); }),
            Method(MapMember::UnitStringGet,
                   [](O &o, C &c) { c.SetString(Ctl(o).UnitStringGet(c.Long(0), c.Long(1))); }),
            Method(MapMember::Refresh, [](O &o, C &) { Ctl(o).Refresh(); }),
            Method(MapMember::Zoom, [](O &o, C &c) { c.SetLong(Ctl(o).Zoom(c.Dispatch(0), c.Bool(1))); }),
            Method(MapMember::Save, [](O &o, C &c) { c.SetLong(Ctl(o).Save(c.arg(0))); }),
            Method(MapMember::PointUTMtoMGRS,
                   [](O &o, C &c) { c.SetString(Ctl(o).PointUTMtoMGRS(c.Long(0), c.Long(1))); }),
            Method(MapMember::CopyToClipboard,
                   [](O &o, C &c) {
                       // The widget answers with a text that is empty on success and otherwise
                       // says why it refused. The two numbers are read straight from the variant's
                       // 16-bit member, so the contract has to declare them as 16-bit integers; a
                       // wider type would not be converted here.
                       const std::string refused = Ctl(o).CopyToClipboard(
                           c.Dispatch(0), int16_t(c.arg(1).iVal), int16_t(c.arg(2).iVal));
                       // This method sets no result, so the exception is the one way a host learns
                       // of a refusal; the widget's text becomes the error's description.
                       if (!refused.empty())
                           throw AutomationException(E_FAIL, refused);
                   }),
            Method(MapMember::ExportRasterRect,
                   [](O &o, C &c) {
                       // Refusals work as in CopyToClipboard: an empty text means the export went
                       // through. Arguments 2 to 4 are again read as 16-bit integers, and the last
                       // argument is a second object beside the rectangle.
                       const std::string refused =
                           Ctl(o).ExportRasterRect(c.Dispatch(0), c.String(1), c.arg(2).iVal, c.arg(3).iVal,
                                                   c.arg(4).iVal, c.Dispatch(5));
                       if (!refused.empty())
                           throw AutomationException(E_FAIL, refused);
                   }),
            Method(MapMember::Buffering,
                   [](O &o, C &c) {
                       // Zones the run could not make are the caller's to hear;
                       // those it made stay, selected.
                       std::string notMade;
                       // The result is stored before notMade is looked at, since one run can both
                       // make zones and fail on others. An error from this method therefore does
                       // not mean that the map is unchanged.
                       c.SetBool(Ctl(o).Buffering(c.Long(0), c.Long(1), c.Long(2), c.Long(3), c.Long(4),
                                                  c.Long(5), c.Long(6), &notMade));
                       if (!notMade.empty())
                           throw AutomationException(E_FAIL, notMade);
                   }),
            Method(MapMember::MapToWorld,
                   [](O &o, C &c) { c.SetLong(Ctl(o).MapToWorld(c.Dispatch(0), c.Dispatch(1))); }),
            Method(MapMember::WorldToMap,
                   [](O &o, C &c) { c.SetLong(Ctl(o).WorldToMap(c.Dispatch(0), c.Dispatch(1))); }),
            Method(MapMember::MapToWorldRect,
                   [](O &o, C &c) { c.SetLong(Ctl(o).MapToWorldRect(c.Dispatch(0), c.Dispatch(1))); }),
            Method(MapMember::WorldToMapRect,
                   [](O &o, C &c) { c.SetLong(Ctl(o).WorldToMapRect(c.Dispatch(0), c.Dispatch(1))); }),
            Method(MapMember::ExportEx,
                   [](O &o, C &c) { c.SetLong(Ctl(o).ExportEx(c.String(0), c.String(1), c.Bool(2))); }),
            Method(MapMember::ImportEx,
                   [](O &o, C &c) { c.SetLong(Ctl(o).ImportEx(c.String(0), c.String(1), c.Bool(2))); }),
            Method(MapMember::AboutBox, [](O &o, C &) { Ctl(o).AboutBox(); }),
        }),
    });
    return table;
}

// Creates the widget without a parent, which leaves its deletion to this object's destructor. The
// widget is told of its event target last, once both connection points exist, because FireEvent
// and PropertyChanged use those pointers unchecked.
MapControl::MapControl() : DispatchObject(Table()), control_(new CMapCtrl), lock_(KrtMapModule())
{
    // The control shows the boxes and file dialogs of its floors to the
    // host's user, whichever host made it.
    InstallDialogPresenters();
    // Hosts that want the map's own events connect here; the next one serves the standard COM
    // interface for property changes.
    events_ = &AddConnectionPoint(kIMapEventsIid);
    notices_ = &AddConnectionPoint(IPropertyNotifySink::kIid);
    control_->SetEventTarget(this);
}

// Deletes the widget if it still exists; when it was destroyed earlier, control_ yields null and
// there is nothing left to do.
MapControl::~MapControl()
{
    if (CMapCtrl *c = control_.data()) {
        // Detached first, so that nothing the widget does while it is torn down can call back into
        // this half-destroyed object.
        c->SetEventTarget(nullptr);
        delete c;
    }
}

// Adds the widget interface to those the base class knows; other ids must go on to the base, or
// hosts would lose its interfaces.
void *MapControl::FindInterface(const IID &iid)
{
    // The cast has to come before the pointer turns into void *: with several base classes the
    // IControlWidget part can lie at another address than the object itself, and the caller could
    // not correct that later.
    if (iid == IControlWidget::kIid)
        return static_cast<IControlWidget *>(this);
    return DispatchObject::FindInterface(iid);
}

// Called by the widget through its event target; the arguments are passed on unchanged and in the
// order given.
void MapControl::FireEvent(DISPID id, std::span<const Variant> args) { events_->FireEvent(id, args); }

// Tells connected sinks only which property changed, by its dispatch id; a host that wants the new
// value reads the property again.
void MapControl::PropertyChanged(DISPID id) { notices_->FireOnChanged(id); }
