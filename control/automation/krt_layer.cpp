#include "control/automation/krt_layer.h"

#include "control/automation/engine_bridge.h"
#include "control/automation/krt_group.h"
#include "control/automation/library_objects.h"
#include "control/automation/member_helpers.h"
#include "control/krtmap_module.h"
#include "control/map_ctrl.h"
#include "engine/kernel/groups.h"
#include "engine/kernel/layer_groups.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/window_record.h"
#include "engine/editing/window_level/window_objects.h"
#include "platform/map_control_contract.h"

namespace m = automation_members;

namespace {

void ThemeGet(DispatchObject &o, MemberCall &c)
{
    const KrtLayer &self = m::As<KrtLayer>(o);
    const HWND window = self.map.window();
    const OBJHANDLE group = window && self.hObject ? map_object_group_Get(window, self.hObject) : 0;
    c.SetDispatch(group ? KrtGroup::ForEngineGroup(self.map, group) : nullptr);
}

void ThemePut(DispatchObject &o, MemberCall &c)
{
    const KrtLayer &self = m::As<KrtLayer>(o);
    IDispatch *given = m::DispatchOf(c.value());
    const KrtGroup *group = LibraryObjectAs<KrtGroup>(given);
    CMapCtrl *control = self.map.control();
    // A layer or a group the user deleted (kept hidden for undo) is gone to
    // a host: neither takes the other. A group read from another map (or
    // from a document this control has closed since) names a group there,
    // not the one of this map with that number.
    if (!group || !group->hObject || !control || !self.hObject || DiscardedObject(*control, self.hObject) ||
        DiscardedObject(*control, group->hObject) || OfAnotherMap(*control, given))
        return;
    _WNDRES *record = control->wndRes();
    OBJectKernel *kernel = record->kernel;
    if (!kernel || !LG_CheckIfLGTree(kernel, group->hObject))
        return;
    control->StopForHostWrite();
    // The layer's own theme given again changes nothing to save.
    const bool wasLayerGroup = LG_IsLayerGroup(kernel, group->hObject) != 0;
    const bool wasMember = map_object_group_Get(control->hwnd(), self.hObject) == group->hObject;
    if (!LG_SetGroupAsLG(kernel, record->rootObject, group->hObject))
        return;
    const bool joined = PutInGroup(kernel, self.hObject, group->hObject) != 0 && !wasMember;
    if (!wasLayerGroup || joined)
        MarkMapModified(*control);
}

} // namespace

std::shared_ptr<const MemberTable> KrtLayer::Table()
{
    static const auto table = LibraryTable(ClassInfo{
        .className = "KrtLayer",
        .progId = kKrtLayerProgId,
        .clsid = kKrtLayerClsid,
        .dispatchIid = kIKrtLayerIid,
        .interfaceName = "IKrtLayer",
        .members =
            {
                {.name = "Name",
                 .kind = MemberKind::Property,
                 .type = VT_VARIANT,
                 .get =
                     [](DispatchObject &o, MemberCall &c) {
                         // An empty name reads as a single space.
                         const std::string &name = m::As<KrtLayer>(o).name;
                         c.SetString(name.empty() ? std::string(" ") : name);
                     },
                 .put = [](DispatchObject &o,
                           MemberCall &c) { m::As<KrtLayer>(o).SetName(m::TextOf(c.value())); },
                 .isDefault = true},
                m::ReadOnly(m::Long("hObject", &KrtLayer::hObject)),
                m::FlagBit("Visible", &KrtLayer::flags, kVisible),
                m::FlagBit("Selectable", &KrtLayer::flags, kSelectable),
                m::FlagBit("Active", &KrtLayer::flags, kActive),
                m::Long("FillColor", &KrtLayer::fillColor),
                m::Long("Number", &KrtLayer::number),
                m::Long("Transparency", &KrtLayer::transparency),
                m::Long("Order", &KrtLayer::order),
                m::FlagBit("NoFillColor", &KrtLayer::flags, kNoFillColor),
                {.name = "LineStyle",
                 .kind = MemberKind::Property,
                 .type = VT_VARIANT,
                 .get =
                     [](DispatchObject &o, MemberCall &c) {
                         KrtLineStyle &style = m::As<KrtLayer>(o).lineStyle();
                         style.AddRef();
                         c.SetDispatch(&style);
                     },
                 .put =
                     [](DispatchObject &o, MemberCall &c) {
                         const KrtLineStyle *given = LibraryObjectAs<KrtLineStyle>(m::DispatchOf(c.value()));
                         KrtLineStyle &style = m::As<KrtLayer>(o).lineStyle();
                         if (!given || given == &style)
                             return;
                         style.color = given->color;
                         style.style = given->style;
                         style.width = given->width;
                         style.flags = given->flags;
                     },
                 .putRef = true},
                m::FlagBit("Preview", &KrtLayer::flags, kPreview),
                {.name = "Theme",
                 .kind = MemberKind::Property,
                 .type = VT_VARIANT,
                 .get = ThemeGet,
                 .put = ThemePut,
                 .putRef = true},
                m::Double("VisibleFromScale", &KrtLayer::visibleFromScale),
                m::Double("VisibleToScale", &KrtLayer::visibleToScale),
                [] {
                    MemberInfo pattern = m::Long("FillPattern", &KrtLayer::fillPattern);
                    pattern.aliases = {"FillHatch"};
                    return pattern;
                }(),
                m::ReadOnly({.name = "Objects",
                             .kind = MemberKind::Property,
                             .type = VT_VARIANT,
                             .get =
                                 [](DispatchObject &o, MemberCall &c) {
                                     const KrtLayer &self = m::As<KrtLayer>(o);
                                     c.SetDispatch(
                                         MakeCollection(self.map, kCollectionOfLayer, self.hObject));
                                 }}),
            },
    });
    return table;
}

KrtLayer::KrtLayer()
    : DispatchObject(Table()), lineStyle_(ComPtr<KrtLineStyle>::Adopt(new KrtLineStyle)),
      lock_(KrtMapModule())
{
}
KrtLayer::~KrtLayer() = default;

void KrtLayer::SetName(std::string text)
{
    if (text.size() > kNameMax)
        text.resize(kNameMax);
    // Each control character becomes a blank, as in the Layers dialog (a
    // leading tab would hide the layer from every list). Nothing but control
    // characters and blanks would leave a name of blanks, and the editor's
    // layer list purges a layer named by one blank with everything on it:
    // such a name is refused, the layer keeps its own.
    if (BlankControlCharacters(text) && IsBlankName(text))
        return;
    name = std::move(text);
}
