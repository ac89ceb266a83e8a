/*
 * Publishes a polyline or polygon to automation clients through one member table: its object and
 * layer handles, its kind and its point list. A poly starts without an engine object and just
 * stores what it is given; once it has a map control and an object handle, a change of layer is
 * passed on to the engine too. The points sit in a separate counted object.
 */
#include "control/automation/krt_poly.h"

#include "control/automation/engine_bridge.h"
#include "control/automation/library_objects.h"
#include "control/automation/member_helpers.h"
#include "control/krtmap_module.h"
#include "platform/map_control_contract.h"

namespace m = automation_members;

std::shared_ptr<const MemberTable> KrtPoly::Table()
{
    static const auto table = LibraryTable(ClassInfo{
        .className = "KrtPoly",
        .progId = kKrtPolyProgId,
        .clsid = kKrtPolyClsid,
        .dispatchIid = kIKrtPolyIid,
        .interfaceName = "IKrtPoly",
        .members =
            {
                m::ReadOnly(m::Long("hObject", &KrtPoly::hObject)),
                {.name = "hLayer",
                 .kind = MemberKind::Property,
                 .type = VT_I4,
                 .get = [](DispatchObject &o,
                           MemberCall &c) { c.SetLong(int32_t(m::As<KrtPoly>(o).hLayer)); },
                 .put =
                     [](DispatchObject &o, MemberCall &c) {
                         KrtPoly &self = m::As<KrtPoly>(o);
                         self.hLayer = OBJHANDLE(c.value().lVal);
                         // The layer is stored in either case, but a free-standing poly has no
                         // engine object to move.
                         if (CMapCtrl *control = self.map.control(); control && self.hObject)
                             MoveObjectToLayer(*control, self.hObject, self.hLayer);
                     }},
                m::Bool("IsPolyline", &KrtPoly::isPolyline),
                m::ReadOnly({.name = "Points",
                             .kind = MemberKind::Property,
                             .type = VT_VARIANT,
                             .get =
                                 [](DispatchObject &o, MemberCall &c) {
                                     KrtPoints *points = m::As<KrtPoly>(o).pointsObject();
                                     // This reference goes to the client; without it the client's
                                     // release would use up the poly's own.
                                     points->AddRef();
                                     c.SetDispatch(points);
                                 }}),
            },
    });
    return table;
}

// Adopt takes over the reference the new list starts with, so none is added here.
KrtPoly::KrtPoly()
    : DispatchObject(Table()), points_(ComPtr<KrtPoints>::Adopt(new KrtPoints)), lock_(KrtMapModule())
{
}
KrtPoly::~KrtPoly() = default;
