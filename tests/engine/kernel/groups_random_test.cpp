// Long random runs over groups and the selection list (objects put into
// groups and aspects, groups made and dissolved from the selection, objects
// and groups deleted, selected, stepped through their group levels, the
// list cleared) with the rules checked after every call: the groups form a
// forest (one parent each, no object its own ancestor, both sides of every
// membership link), an object carries the selected flag exactly while the
// selection list holds it, once, and is drawn as selected exactly while the
// selection holds it or a group above it.
#include "docmodel_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>

namespace {

using docmodeltest::DocModelTest;

class GroupsRandom : public DocModelTest {
protected:
    // The document's objects and groups, by a walk of the store.
    std::vector<OBJHANDLE> things()
    {
        std::vector<OBJHANDLE> out;
        for (OBJHANDLE h = KernelGetNextHandle(kernel, 0); h; h = KernelGetNextHandle(kernel, h)) {
            const uint16_t cls = GetOBJectClassID(kernel, h);
            if (cls == CLASS_POLYLINE || cls == CLASS_GROUP)
                out.push_back(h);
        }
        return out;
    }

    OBJHANDLE anyOf(Rng &rng, const std::vector<OBJHANDLE> &v)
    {
        return v.empty() ? 0 : v[size_t(pick(rng, int(v.size())))];
    }

    void expectWhole(const std::string &where)
    {
        const std::vector<OBJHANDLE> all = things();
        const std::vector<OBJHANDLE> sel = selected();
        const std::set<OBJHANDLE> selSet(sel.begin(), sel.end());
        EXPECT_EQ(selSet.size(), sel.size()) << where << ": an object selected twice";
        for (OBJHANDLE h : sel)
            EXPECT_EQ(IsOBJectInDocument(kernel, h), 1) << where << ": a selected object left the document";
        for (OBJHANDLE h : all) {
            const std::string at = where + ", object " + std::to_string(h);
            EXPECT_EQ((graphFlags(h) & GF_SELECTED) != 0, selSet.count(h) != 0) << at << ": selected flag";
            // Drawn as selected exactly while the selection acts on it:
            // selected itself or below a selected group.
            if (GetOBJectClassID(kernel, h) == CLASS_POLYLINE) {
                bool acted = selSet.count(h) != 0;
                size_t up = 0;
                for (OBJHANDLE g = GroupParentGet(kernel, h);
                     !acted && g && GetOBJectClassID(kernel, g) == CLASS_GROUP && up++ <= all.size();
                     g = GroupParentGet(kernel, g))
                    acted = selSet.count(g) != 0;
                EXPECT_EQ((graphFlags(h) & GF_DRAWNSELECTED) != 0, acted) << at << ": drawn as selected";
            }
            const std::vector<OBJHANDLE> parents = targets(h, REF_GROUP_PARENT);
            EXPECT_LE(parents.size(), 1u) << at << ": more than one parent";
            for (OBJHANDLE p : parents) {
                const std::vector<OBJHANDLE> members = targets(p, REF_GROUP_MEMBER);
                EXPECT_EQ(std::count(members.begin(), members.end(), h), 1)
                    << at << ": not once among its parent's";
            }
            if (GetOBJectClassID(kernel, h) == CLASS_GROUP)
                for (OBJHANDLE m : targets(h, REF_GROUP_MEMBER)) {
                    const std::vector<OBJHANDLE> back = targets(m, REF_GROUP_PARENT);
                    EXPECT_EQ(std::count(back.begin(), back.end(), h), 1)
                        << at << ": member " << m << " has no way back";
                }
            // Up the first parent links: an aspect or nothing within as many
            // steps as there are objects.
            OBJHANDLE up = h;
            size_t steps = 0;
            while (up && GetOBJectClassID(kernel, up) != CLASS_ASPECT && steps <= all.size()) {
                up = GroupParentGet(kernel, up);
                ++steps;
            }
            EXPECT_LE(steps, all.size()) << at << ": its own ancestor";
        }
    }
};

TEST_F(GroupsRandom, EveryCallKeepsTheForestAndTheSelection)
{
    Rng rng(20261217);
    for (int i = 0; i < 6; ++i)
        makeObject(layer0);
    for (int step = 0; step < 1500 && !HasFailure(); ++step) {
        const std::vector<OBJHANDLE> all = things();
        std::vector<OBJHANDLE> groupsNow;
        for (OBJHANDLE h : all)
            if (GetOBJectClassID(kernel, h) == CLASS_GROUP)
                groupsNow.push_back(h);
        const OBJHANDLE a = anyOf(rng, all);
        std::string what;
        switch (pick(rng, 10)) {
        case 0:
            what = "object";
            if (all.size() < 40)
                makeObject(layer0,
                           {pick(rng, 100), pick(rng, 100), 100 + pick(rng, 100), 100 + pick(rng, 100)});
            break;
        case 1: {
            what = "group under the aspect";
            if (groupsNow.size() < 12)
                makeGroup(aspect, {});
            break;
        }
        case 2:
        case 3: {
            const OBJHANDLE into = pick(rng, 4) ? anyOf(rng, groupsNow) : aspect;
            if (!a || !into)
                break;
            what = "put " + std::to_string(a) + " into " + std::to_string(into);
            const bool cycle = CheckGroup(kernel, a, into) == 1;
            EXPECT_EQ(PutInGroup(kernel, a, into), cycle ? 0 : 1) << what;
            break;
        }
        case 4: {
            // Adding takes an object selected already a second time: that
            // is left to the callers, which add only objects not selected.
            if (!a || (graphFlags(a) & GF_SELECTED))
                break;
            what = "select " + std::to_string(a);
            AddToSelectionWithoutRemoving(kernel, selList, a);
            break;
        }
        case 5: {
            if (!a || GetOBJectClassID(kernel, a) != CLASS_POLYLINE)
                break;
            what = "next group level of " + std::to_string(a);
            const _COORDPT at{1, 1};
            SelectNextGroupLevel(kernel, selList, a, &at);
            break;
        }
        case 6:
            what = "make group";
            MakeGroup(kernel, groups, selList, 0);
            break;
        case 7: {
            const OBJHANDLE g = anyOf(rng, groupsNow);
            if (!g)
                break;
            what = "ungroup " + std::to_string(g);
            // Its members keep their first parent link to the group until
            // the group goes, as its callers then let it.
            if (UnGroup(kernel, g, selList, 0) == g)
                EXPECT_EQ(OBJectDelete(kernel, g), 0) << what;
            break;
        }
        case 8: {
            if (!a || all.size() < 4)
                break;
            what = "delete " + std::to_string(a);
            OBJectDelete(kernel, a);
            break;
        }
        default:
            what = "clear the selection";
            if (pick(rng, 3) == 0)
                SelListClear(kernel, selList);
            break;
        }
        if (std::getenv("GROUPS_TRACE"))
            std::fprintf(stderr, "%s\n", what.c_str());
        expectWhole("step " + std::to_string(step) + ": " + what);
    }
}

} // namespace
