// Groups linked into groups by a host, through a group's collection or an
// object's hGroup, where one side is a theme (a layer group) and the other
// an ordinary group: a group that can become a theme becomes one, and one
// that cannot leaves both sides as they were.
#include "object_model_fixture.h"

#include "control/automation/krt_group.h"
#include "engine/kernel/groups.h"
#include "engine/kernel/layer_groups.h"
#include "engine/kernel/window_record.h"
#include "engine/editing/window_level/window_groups.h"

#include <algorithm>

namespace {

class LayerGroupLinks : public ObjectModelTest {
protected:
    OBJectKernel *kernel() { return ctl->wndRes()->kernel; }
    // An empty ordinary group, or a theme.
    OBJHANDLE Group(bool theme)
    {
        const OBJHANDLE h = GroupCreate(ctl->wndRes(), theme ? "theme" : "group");
        EXPECT_NE(h, 0u);
        if (theme)
            EXPECT_EQ(LG_SetGroupAsLG(kernel(), ctl->wndRes()->rootObject, h), 1);
        return h;
    }
    // An ordinary group holding a polyline, which no theme can hold.
    OBJHANDLE GroupOfALine()
    {
        const OBJHANDLE line = Polyline({{0, 0}, {10, 10}});
        OBJHANDLE h = 0;
        EXPECT_EQ(map_group_Create(editing(), &h, &line, 1, 0), 1);
        return h;
    }
    ComPtr<IDispatch> Item(OBJHANDLE h)
    {
        return Obj(On(Property("MapObjects").get(), "Item", {VariantFromLong(int32_t(h))}));
    }
    bool IsTheme(OBJHANDLE h) { return LG_IsLayerGroup(kernel(), h) != 0; }
};

TEST_F(LayerGroupLinks, AGroupsCollectionMakesTheOtherSideAThemeWhenItCan)
{
    enum Kind { Plain, Theme, PlainWithALine };
    struct Case {
        const char *what;
        Kind target, added;
        bool linked;
    };
    for (const Case &c : {
             Case{"an empty group into a theme", Theme, Plain, true},
             Case{"a group of a line into a theme", Theme, PlainWithALine, false},
             Case{"a theme into an empty group", Plain, Theme, true},
             Case{"a theme into a group of a line", PlainWithALine, Theme, false},
             Case{"a theme into a theme", Theme, Theme, true},
             Case{"a group into a group", Plain, Plain, true},
         }) {
        SCOPED_TRACE(c.what);
        auto make = [&](Kind k) { return k == PlainWithALine ? GroupOfALine() : Group(k == Theme); };
        const OBJHANDLE g = make(c.target), h = make(c.added);
        const bool wasTheme[] = {IsTheme(g), IsTheme(h)};
        const OBJHANDLE parent = map_object_group_Get(hwnd(), h);
        auto members = Obj(On(Obj(On(Item(g).get(), "Group")).get(), "Objects"));
        auto added = Obj(On(Item(h).get(), "Group"));
        ASSERT_TRUE(members && added);
        ctl->SetIsModified(false);
        sink->events.clear();

        const int32_t result = Long(On(members.get(), "Add", {VariantFromDispatch(added.get())}));
        EXPECT_EQ(sink->Of(EVENT_OBJECTADD),
                  (std::vector<RecordedEvent>{{EVENT_OBJECTADD, {double(result)}}}));
        if (c.linked) {
            EXPECT_EQ(result, int32_t(g));
            EXPECT_EQ(map_object_group_Get(hwnd(), h), g);
            // Both sides end as the same flavour: a theme holds only themes
            // and layers, an ordinary group no theme.
            EXPECT_EQ(IsTheme(g), IsTheme(h));
            EXPECT_EQ(IsTheme(g), wasTheme[0] || wasTheme[1]);
            EXPECT_TRUE(ctl->GetIsModified());
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(map_object_group_Get(hwnd(), h), parent);
            EXPECT_EQ(IsTheme(g), wasTheme[0]);
            EXPECT_EQ(IsTheme(h), wasTheme[1]);
            EXPECT_FALSE(ctl->GetIsModified());
        }
    }
}

TEST_F(LayerGroupLinks, HGroupPutJoinsAThemeOnlyWithWhatCanBecomeOne)
{
    struct Case {
        const char *what;
        bool targetIsTheme;
        int object; // 0 an empty group, 1 a theme, 2 a polygon
        bool moves;
    };
    for (const Case &c : {
             Case{"an empty group into a theme", true, 0, true},
             Case{"a polygon into a theme", true, 2, false},
             Case{"a theme into a group", false, 1, false},
             Case{"a polygon into a group", false, 2, true},
         }) {
        SCOPED_TRACE(c.what);
        const OBJHANDLE g = Group(c.targetIsTheme);
        const OBJHANDLE o = c.object == 2 ? Polygon({{0, 0}, {10, 0}, {10, 10}}) : Group(c.object == 1);
        const OBJHANDLE parent = map_object_group_Get(hwnd(), o);
        const bool wasTheme = IsTheme(o);
        ctl->SetIsModified(false);

        ASSERT_EQ(PutOn(Item(o).get(), "hGroup", VariantFromLong(int32_t(g))), S_OK);
        if (c.moves) {
            EXPECT_EQ(map_object_group_Get(hwnd(), o), g);
            EXPECT_EQ(IsTheme(o), c.targetIsTheme) << "it takes the flavour of its new group";
            EXPECT_TRUE(ctl->GetIsModified());
            // It left the group that held it: one holder only.
            if (parent) {
                int32_t count = 0;
                OBJHANDLE list[8] = {};
                map_group_Get(hwnd(), parent, &count, list, 8, 0);
                EXPECT_EQ(std::count(list, list + std::clamp(count, 0, 8), o), 0);
            }
        } else {
            EXPECT_EQ(map_object_group_Get(hwnd(), o), parent);
            EXPECT_EQ(IsTheme(o), wasTheme);
            EXPECT_FALSE(ctl->GetIsModified());
        }
    }
}

} // namespace
