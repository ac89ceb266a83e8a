/*
 * Presents a map group to automation hosts through a table of named members. ForEngineGroup copies
 * the group's name and parent handle out of the engine once, and later reads of Name and Parent
 * start from those copies, while Objects goes back through the stored map link and handle.
 */
#include "control/automation/krt_group.h"

#include "control/automation/library_objects.h"
#include "control/automation/member_helpers.h"
#include "control/krtmap_module.h"
#include "engine/kernel/layer_groups.h"
#include "engine/editing/window_level/window_objects.h"
#include "platform/map_control_contract.h"

#include <vector>

namespace m = automation_members;

std::shared_ptr<const MemberTable> KrtGroup::Table()
{
    static const auto table = LibraryTable(ClassInfo{
        .className = "KrtGroup",
        .progId = kKrtGroupProgId,
        .clsid = kKrtGroupClsid,
        .dispatchIid = kIKrtGroupIid,
        .interfaceName = "IKrtGroup",
        .members =
            {
                m::ReadOnly({.name = "Objects",
                             .kind = MemberKind::Property,
                             .type = VT_VARIANT,
                             .get =
                                 [](DispatchObject &o, MemberCall &c) {
                                     const KrtGroup &self = m::As<KrtGroup>(o);
                                     c.SetDispatch(
                                         MakeCollection(self.map, kCollectionOfGroup, self.hObject));
                                 }}),
                m::Long("hObject", &KrtGroup::hObject),
                m::Long("hLayer", &KrtGroup::hLayer),
                m::String("Name", &KrtGroup::name),
                {.name = "Parent",
                 .kind = MemberKind::Property,
                 .type = VT_VARIANT,
                 .get =
                     [](DispatchObject &o, MemberCall &c) {
                         const KrtGroup &self = m::As<KrtGroup>(o);
                         // The parent is kept as a handle, so each read makes a new object that
                         // has looked up its own parent: a host climbs one level per read, and
                         // gets null where the handle is 0.
                         c.SetDispatch(self.parent ? ForEngineGroup(self.map, self.parent) : nullptr);
                     },
                 .put =
                     [](DispatchObject &o, MemberCall &c) {
                         // Only a group without a handle changes the parent:
                         // to none.
                         const KrtGroup *given = LibraryObjectAs<KrtGroup>(m::DispatchOf(c.value()));
                         if (given && given->hObject == 0)
                             m::As<KrtGroup>(o).parent = 0;
                     },
                 .putRef = true},
            },
    });
    return table;
}

KrtGroup::KrtGroup() : DispatchObject(Table()), lock_(KrtMapModule()) {}
KrtGroup::~KrtGroup() = default;

KrtGroup *KrtGroup::ForEngineGroup(const MapLink &map, OBJHANDLE group)
{
    auto *g = new KrtGroup;
    g->map = map;
    // Set before the record is tested: with no record the object still carries its handle, with an
    // empty name and no parent.
    g->hObject = group;
    if (_WNDRES *record = map.record()) {
        uint32_t length = 0;
        // Asked first without a buffer, for the length alone; a failure or a zero length leaves
        // the name empty.
        if (map_LG_Get(record, group, &length, nullptr, 0, nullptr, nullptr, 0) && length > 0) {
            // The two extra zero bytes leave a terminator after the text even if the length does
            // not count one: 5 gives a buffer of 7.
            std::vector<char> buffer(size_t(length) + 2, '\0');
            map_LG_Get(record, group, &length, buffer.data(), uint32_t(buffer.size()), nullptr, nullptr, 0);
            g->name = buffer.data();
        }
        // Outside the name's test, so a group without a name still gets its parent.
        g->parent = map_object_group_Get(map.window(), group);
    }
    return g;
}
