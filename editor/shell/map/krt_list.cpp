/*
 * Walks, holds and regroups the control's objects. A collection is read through its COM
 * enumerator, one object at a time, and an empty object marks the end. The selection walk builds
 * on that and uses the held list as a queue of groups still to be opened; the regrouper uses the
 * same list for its new groups, matched by index to old handles. Regrouping has an order: ask for
 * groups object by object first and copy identifiers last, because that step covers only the
 * handles gathered so far and, within one map, deletes the old groups.
 */
#include "editor/shell/map/krt_list.h"

#include "editor/shell/map/tpmap.h"
#include "platform/automation_enum.h"

#include <algorithm>

// --- TKRTList ----------------------------------------------------------------------

TKRTObject *TKRTList::GetObject(int index) const
{
    // The range test comes before the cast, since a negative index would turn into a huge size_t.
    return index >= 0 && index < Count() ? items_[size_t(index)].get() : nullptr;
}

IKrtObject TKRTList::GetItem(int index) const
{
    const TKRTObject *holder = GetObject(index);
    return holder ? holder->Object : IKrtObject();
}

int TKRTList::AddItem(const IKrtObject &object)
{
    items_.push_back(std::make_unique<TKRTObject>(object));
    return Count() - 1;
}

// --- TMapEnumerator ----------------------------------------------------------------

TMapEnumerator::TMapEnumerator(const IKrtObjects &collection)
{
    if (collection.IsNone())
        return;
    const ComPtr<IUnknown> e = collection.NewEnum();
    // Without a collection or this interface enumerator_ stays empty, and Next then reports the
    // end at once.
    if (e)
        e->QueryInterface(IEnumVARIANT::kIid, enumerator_.putVoid());
}

TMapEnumerator::~TMapEnumerator() = default;

IKrtObject TMapEnumerator::Next()
{
    if (!enumerator_)
        return {};
    Variant item;
    ULONG fetched = 0;
    // At the end a COM enumerator answers S_FALSE, which is a success code, so the test is for
    // S_OK itself.
    if (enumerator_->Next(1, &item, &fetched) != S_OK || fetched != 1)
        return {};
    try {
        return IKrtObject(VariantObject(item));
    } catch (const ControlException &) {
        return {}; // an item that is no object ends the walk
    }
}

// --- TSelectionEnumerator ----------------------------------------------------------

std::vector<IKrtObject> SelectedMembers(TPMap &map, std::initializer_list<int32_t> types)
{
    std::vector<IKrtObject> members;
    TSelectionEnumerator selected(map);
    for (IKrtObject o = selected.Next(); o; o = selected.Next())
        if (types.size() == 0 || std::find(types.begin(), types.end(), o.ObjectType()) != types.end())
            members.push_back(o);
    return members;
}

TSelectionEnumerator::TSelectionEnumerator(TPMap &map) : TMapEnumerator(map.GetSelected()) {}

IKrtObject TSelectionEnumerator::Next()
{
    // The opened group comes first, then waiting groups, and only then the selection. With a
    // selected group G holding a, a group H and b, followed by a selected line c, the calls give
    // a, b, the members of H, then c.
    for (;;) {
        // A group being expanded gives its members; groups inside it wait in
        // the queue.
        while (expanding_) {
            IKrtObject member = expanding_->Next();
            if (member.IsNone()) {
                expanding_.reset();
            } else if (member.ObjectType() == otGroup) {
                queue_.AddItem(member);
            } else {
                return member;
            }
        }
        if (queueHead_ < queue_.Count()) {
            // Opened groups stay in queue_; only queueHead_ moves on, so AddItem can append nested
            // groups during the walk.
            const IKrtObject group = queue_.GetItem(queueHead_++);
            expanding_ = std::make_unique<TMapEnumerator>(group.Group().Objects());
            continue;
        }
        // Reached only with nothing open and nothing queued, so the end is final and the control's
        // enumerator isn't asked again.
        if (exhausted_)
            return {};
        IKrtObject next = TMapEnumerator::Next();
        if (next.IsNone()) {
            exhausted_ = true;
            return {};
        }
        if (next.ObjectType() == otGroup)
            queue_.AddItem(next);
        else
            return next;
    }
}

// --- TRegroup ----------------------------------------------------------------------

IKrtObject TRegroup::GroupFor(const IKrtObject &object)
{
    if (object.IsNone())
        return {};
    const int32_t old = object.hGroup();
    const int32_t type = object.ObjectType();
    if (old <= 0 || (type != otPolyline && type != otPolygon && type != otText))
        return {};
    // The choice made for the first object of an old group holds for its later ones: a replaced
    // group is found here, a kept one in kept_.
    if (const int index = handles_.IndexOf(old); index >= 0)
        return GetItem(index);
    if (inPlace_ && kept_.IndexOf(old) >= 0)
        return target_.GetObject(old);
    IKrtObject parent;
    if (inPlace_) {
        // The old group goes once its members are rebuilt: with a member
        // that stays (a raster, a group inside it) it would take that
        // member with it, so it stays itself.
        const IKrtObject group = target_.GetObject(old);
        if (!group)
            return {};
        TMapEnumerator members(group.Group().Objects());
        for (IKrtObject m = members.Next(); m; m = members.Next()) {
            const int32_t t = m.ObjectType();
            if (t != otPolyline && t != otPolygon && t != otText) {
                kept_.Add(old);
                return group;
            }
        }
        // Its place inside the group around it is kept too; that group
        // holds a group, so it stays.
        const int32_t around = group.hGroup();
        // A group directly under the root gets no parent, so its replacement isn't added to any
        // group here.
        if (around > 0 && around != target_.GetRootGroup().hObject())
            parent = target_.GetObject(around);
    }
    const IKrtObject group = GroupForHandle(old);
    if (group && parent)
        target_.AddToGroup(group, parent);
    return group;
}

IKrtObject TRegroup::GroupForHandle(int32_t old)
{
    if (const int index = handles_.IndexOf(old); index >= 0)
        return GetItem(index);
    const IKrtObject group = target_.AddObject(IKrtGroup::New());
    // Both lists must grow together: entry i of handles_ names the old group of item i.
    handles_.Add(old);
    AddItem(group);
    return group;
}

void TRegroup::CopyGroupIDs(TPMap *source)
{
    if (!source)
        return;
    // Groups that GroupFor keeps get no entry in handles_, so this loop neither deletes nor
    // renames them.
    for (int i = 0; i < handles_.Count(); ++i) {
        const IKrtObject old = source->Control().MapObjects().Item(handles_.Get(i));
        // Identifiers and name are copied into strings first, because in place the old group is
        // deleted before its replacement receives them.
        const std::string primary = old.PrimaryID();
        const std::string secondary = old.SecondaryID();
        // The name is the group's own too: a rebuilt group without it
        // would lose what the user called it.
        const std::string name = old.ObjectType() == otGroup ? old.Group().Name() : std::string();
        if (source == &target_)
            source->DeleteObject(old);
        if (const IKrtObject group = GetItem(i)) {
            group.PutPrimaryID(primary);
            group.PutSecondaryID(secondary);
            if (!name.empty()) {
                const IKrtGroup g = group.Group();
                g.PutName(name);
                group.PutGroup(g);
            }
        }
    }
}

// --- TLayerStates ------------------------------------------------------------------

void TLayerStates::Save()
{
    entries_.clear();
    TMapEnumerator e(map_.Control().MapLayers());
    for (IKrtObject o = e.Next(); o; o = e.Next()) {
        const IKrtLayer l = o.Layer();
        // Handle 5, visible but not selectable, is stored as 5 * 4 + 1 = 21; Restore gets 21 >> 2
        // = 5, with bit 1 set and bit 2 clear.
        entries_.push_back(
            int32_t(int64_t(o.hObject()) * 4 + (l.Visible() ? 1 : 0) + (l.Selectable() ? 2 : 0)));
    }
}

void TLayerStates::Restore()
{
    for (int32_t entry : entries_) {
        const IKrtObject o = map_.GetObject(entry >> 2);
        // The saved handle may no longer lead to a layer, so the type is checked before its layer
        // view is used.
        if (o.IsNone() || o.ObjectType() != otLayer)
            continue;
        const IKrtLayer l = o.Layer();
        l.PutVisible((entry & 1) != 0);
        l.PutSelectable((entry & 2) != 0);
        // Both flags are set on the layer view first, then handed back to the object in one call.
        o.PutLayer(l);
    }
}
