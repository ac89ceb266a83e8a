/*
 * Builds the table entries through which the map control hands out its object model. Each get
 * handler resolves the control through Ctl and wraps it in a newly made object; the collections
 * differ only in the kind they pass. Assigning a page is the one write: ApplyPage checks the
 * page's map, applies the page and repaints the client area unless the page record reads back
 * unchanged.
 */
#include "control/automation/map_object_getters.h"

#include "control/automation/krt_objects.h"
#include "control/automation/krt_page.h"
#include "control/automation/krt_selection.h"
#include "control/automation/model_members.h"
#include "control/map_control_object.h"
#include "engine/editing/window_level/page.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/window/wndres.h"
#include "platform/map_control_contract.h"
#include "platform/window.h"

#include <cstring>

using namespace model;

namespace {

// The cast is unchecked, so these handlers belong only in the table of a MapControl.
CMapCtrl &Ctl(DispatchObject &o)
{
    CMapCtrl *c = static_cast<MapControl &>(o).control();
    if (!c)
        throw AutomationException(E_UNEXPECTED, "The map control's window no longer exists.");
    return *c;
}

MemberInfo Collection(MapMember::Id id, int32_t kind)
{
    return MapMemberInfo(id, {.get = [kind](DispatchObject &o,
                                            MemberCall &c) { c.SetDispatch(new KrtObjects(&Ctl(o), kind)); },
                              .readOnly = true});
}

void ApplyPage(CMapCtrl &ctl, IDispatch *value)
{
    // bound() stays true after a map is closed while control() turns null, so a stale page is
    // refused here; a page never bound to a map passes.
    KrtPage *page = AsKrtPage(value);
    // A page read from another map (or from a document this control has
    // closed since) would be written into that map, not into this one.
    if (!page || (page->map().bound() && page->map().control() != &ctl))
        ThrowBadOleType();
    ctl.StopForHostWrite();
    // A page given as it stands paints nothing again.
    _WNDRES *record = ctl.wndRes();
    const OBJHANDLE shown = record ? PageGetFromWindow(ctl.hwnd()) : 0;
    PageRecord before{};
    const bool read = shown && PageRead(record->kernel, shown, &before);
    PageRecord after{};
    // Apply must run between the two reads. The second read happens only if the first succeeded;
    // without both records the page counts as changed and is repainted.
    if (page->Apply() && !(read && PageRead(record->kernel, shown, &after) &&
                           std::memcmp(&before, &after, sizeof before) == 0)) {
        RECT client{};
        GetClientRect(ctl.hwnd(), &client);
        if (ctl.view())
            PM_InvalidateRect(ctl.view(), ctl.hwnd(), &client, 1);
    }
    ctl.SetModifiedFlag();
}

} // namespace

std::vector<MemberInfo> MapObjectGetters()
{
    using O = DispatchObject;
    using C = MemberCall;
    // Two reads of one property give two distinct objects. UndoRedo accepts an assignment and
    // ignores it.
    return {
        Collection(MapMember::MapObjects, KrtObjects::kAllObjects),
        Collection(MapMember::MapLayers, KrtObjects::kLayers),
        MapMemberInfo(
            MapMember::Selection,
            {.get = [](O &o, C &c) { c.SetDispatch(new KrtSelection(&Ctl(o))); }, .readOnly = true}),
        MapMemberInfo(MapMember::Page, {.get = [](O &o, C &c) { c.SetDispatch(new KrtPage(&Ctl(o))); },
                                        .put = [](O &o, C &c) { ApplyPage(Ctl(o), ObjectOf(c.value())); },
                                        .putRef = true}),
        MapMemberInfo(MapMember::UndoRedo,
                      {.get = [](O &o, C &c) { c.SetDispatch(new KrtUndoRedo(&Ctl(o))); },
                       .readOnly = true,
                       .readOnlyPut = ReadOnlyPut::Ignore,
                       .putRef = true}),
        Collection(MapMember::MapIDs, KrtObjects::kIdentified),
        Collection(MapMember::MapTexts, KrtObjects::kTexts),
        Collection(MapMember::MapPolygons, KrtObjects::kPolygons),
        Collection(MapMember::MapPolylines, KrtObjects::kPolylines),
    };
}
