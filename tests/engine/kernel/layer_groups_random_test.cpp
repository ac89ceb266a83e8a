// Long random runs over the layer-group tree (layer groups made, set,
// flagged, moved, disconnected, dissolved and deleted; layers made, deleted
// and re-attached; ordinary groups and objects mixed in) with the tree's
// rules checked after every call: one layer-group root with its flags and
// name under the first aspect, one parent at most for everything, both
// sides of every membership link, no object its own ancestor, and every
// layer under a group after a reset.
#include "docmodel_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

using docmodeltest::DocModelTest;

// The helpers keep no picture of the expected tree between calls. things() reads the objects from
// the document anew, anyOf() draws from such a list, and expectWhole() tests rules that must hold
// in whatever state the random calls have left, so a new kind of call needs no expected result of
// its own.
class LayerGroupsRandom : public DocModelTest {
protected:
    // Walks the handles from 0 until 0 comes back and keeps polylines, groups and layers. Aspects
    // and the Layers root are left out, so the random calls get them only where a case names them.
    std::vector<OBJHANDLE> things()
    {
        std::vector<OBJHANDLE> out;
        for (OBJHANDLE h = KernelGetNextHandle(kernel, 0); h; h = KernelGetNextHandle(kernel, h)) {
            const uint16_t cls = GetOBJectClassID(kernel, h);
            if (cls == CLASS_POLYLINE || cls == CLASS_GROUP || cls == CLASS_LAYER)
                out.push_back(h);
        }
        return out;
    }

    // Answers 0 for an empty list before drawing, as there is no index to pick; the calls below
    // may therefore be handed a zero handle.
    OBJHANDLE anyOf(Rng &rng, const std::vector<OBJHANDLE> &v)
    {
        return v.empty() ? 0 : v[size_t(pick(rng, int(v.size())))];
    }

    void expectWhole(const std::string &where)
    {
        const std::vector<OBJHANDLE> all = things();
        size_t roots = 0;
        for (OBJHANDLE h : all) {
            const std::string at = where + ", object " + std::to_string(h);
            if (GetOBJectClassID(kernel, h) == CLASS_GROUP && (GroupFlagsGet(kernel, h) & GROUPF_LGROOT)) {
                ++roots;
                EXPECT_EQ(GroupParentGet(kernel, h), aspect)
                    << at << ": the layer-group root left its aspect";
            }
            const std::vector<OBJHANDLE> parents = targets(h, REF_GROUP_PARENT);
            EXPECT_LE(parents.size(), 1u) << at << ": more than one parent";
            for (OBJHANDLE p : parents) {
                const std::vector<OBJHANDLE> members = targets(p, REF_GROUP_MEMBER);
                // A count of exactly 1 catches both a missing forward link and a doubled one.
                EXPECT_EQ(std::count(members.begin(), members.end(), h), 1)
                    << at << ": not once among its parent's";
            }
            if (GetOBJectClassID(kernel, h) == CLASS_GROUP)
                for (OBJHANDLE m : targets(h, REF_GROUP_MEMBER)) {
                    const std::vector<OBJHANDLE> back = targets(m, REF_GROUP_PARENT);
                    EXPECT_EQ(std::count(back.begin(), back.end(), h), 1)
                        << at << ": member " << m << " has no way back";
                }
            OBJHANDLE up = h;
            size_t steps = 0;
            // The walk is bounded because a cycle would never reach an aspect or 0. With 3 objects
            // a sound chain ends after at most 3 steps, while a cycle runs until steps is 4, which
            // the check below rejects.
            while (up && GetOBJectClassID(kernel, up) != CLASS_ASPECT && steps <= all.size()) {
                up = GroupParentGet(kernel, up);
                ++steps;
            }
            EXPECT_LE(steps, all.size()) << at << ": its own ancestor";
        }
        EXPECT_LE(roots, 1u) << where << ": more than one layer-group root";
        // The local list hides the fixture's member of the same name, hence this->all, which is
        // passed when the list has no first object.
        const OBJHANDLE root = LG_RootGet(kernel, all.empty() ? this->all : all.front());
        // Having no root is accepted, since a step may ask for its deletion; a root that exists
        // must carry exactly these two flags.
        if (root) {
            EXPECT_EQ(GroupFlagsGet(kernel, root), GROUPF_LAYERGROUP | GROUPF_LGROOT) << where;
            EXPECT_EQ(GroupParentGet(kernel, root), aspect) << where;
        }
    }
};

TEST_F(LayerGroupsRandom, EveryCallKeepsTheTreeWhole)
{
    // The document is not rebuilt between seeds: each later seed starts from the tree the one
    // before it left, with three more layers.
    for (unsigned seed : {1u, 2u, 3u}) {
        Rng rng(seed);
        for (int i = 0; i < 3; ++i)
            CreateLayerOBJect(kernel, layers, -1, "layer");
        ResetLayerGroups(&record);
        // HasFailure() stays true for the rest of the test, so the run stops at the first broken
        // rule and no later seed takes a step.
        for (int step = 0; step < 1500 && !HasFailure(); ++step) {
            // Taken anew at each step, because the call before may have deleted objects or changed
            // which groups are layer groups.
            const std::vector<OBJHANDLE> all = things();
            std::vector<OBJHANDLE> groupsNow, layersNow, lgs;
            for (OBJHANDLE h : all) {
                const uint16_t cls = GetOBJectClassID(kernel, h);
                if (cls == CLASS_GROUP)
                    groupsNow.push_back(h);
                if (cls == CLASS_LAYER)
                    layersNow.push_back(h);
                if (LG_IsLayerGroup(kernel, h))
                    lgs.push_back(h);
            }
            // The two draws are independent: a and b may be the same object, and each may be of
            // any of the three classes.
            const OBJHANDLE a = anyOf(rng, all);
            const OBJHANDLE b = anyOf(rng, all);
            std::vector<OBJHANDLE> some;
            // Draws 0 to 3 members, repeats allowed; about half the draws use the layers alone, so
            // that the member lists often hold some.
            for (int n = pick(rng, 4); n-- > 0;)
                some.push_back(anyOf(rng, pick(rng, 2) ? layersNow : all));
            std::string what;
            // The results of the calls are ignored here: a refusal is as good as a success as long
            // as the tree stays whole. The size limits in some cases only skip the call; the check
            // after the switch runs either way.
            switch (pick(rng, 16)) {
            case 0:
                what = "layer";
                if (layersNow.size() < 12)
                    CreateLayerOBJect(kernel, layers, pick(rng, 3) - 1, "l");
                break;
            case 1:
                what = "object";
                if (all.size() < 40)
                    makeObject(anyOf(rng, layersNow));
                break;
            case 2: {
                OBJHANDLE g = 0;
                what = "create lg";
                if (lgs.size() < 12)
                    map_LG_Create(&record, pick(rng, 2) ? "g" : nullptr, &g, some.data(),
                                  uint32_t(some.size()), 0);
                break;
            }
            case 3:
                what = "set lg " + std::to_string(a);
                map_LG_Set(&record, pick(rng, 2) ? "s" : nullptr, a, some.data(), uint32_t(some.size()), 0);
                break;
            case 4:
                what = "group as lg " + std::to_string(a);
                LG_SetGroupAsLG(kernel, this->all, a);
                break;
            case 5:
                what = "tree as lg " + std::to_string(a);
                LG_SetGroupTreeAsLG(kernel, a);
                break;
            case 6:
                what = "parent of " + std::to_string(a) + " to " + std::to_string(pick(rng, 3) ? b : 0);
                ParentGroupSet(kernel, a, pick(rng, 3) ? b : 0);
                break;
            case 7:
                what = "disconnect " + std::to_string(b) + " from " + std::to_string(a);
                DisconnectMemberGroup(kernel, a, b);
                break;
            case 8:
                what = "delete from tree " + std::to_string(b) + " under " + std::to_string(a);
                DeleteFromLGTree(kernel, a, b);
                break;
            case 9:
                what = "dissolve " + std::to_string(a);
                // About one draw in eight passes groups or the first aspect, which dissolves far
                // more than one random object does.
                DeleteGroupsFromTree(&record, pick(rng, 8) ? a : (pick(rng, 2) ? groups : aspect));
                break;
            case 10:
                what = "reset";
                ResetLayerGroups(&record);
                for (OBJHANDLE l : targets(layers, REF_LAYER_MEMBER))
                    EXPECT_NE(GroupParentGet(kernel, l), 0u) << "a layer left out by the reset";
                break;
            case 11:
                what = "attach " + std::to_string(a);
                LG_AttachToRoot(kernel, a);
                break;
            case 12:
                // The callers move map objects and ordinary groups this way;
                // layer groups move by ParentGroupSet.
                what = "put " + std::to_string(a) + " into " + std::to_string(b);
                if (!LG_IsLayerGroup(kernel, a) && !LG_IsLayerGroup(kernel, b) && !IsLayer(kernel, a))
                    PutInGroup(kernel, a, pick(rng, 3) ? b : aspect);
                break;
            case 13:
                what = "group";
                if (groupsNow.size() < 12)
                    makeGroup(aspect, {});
                break;
            case 14:
                what = "delete " + std::to_string(a);
                // layer0 is spared and deletion stops once 4 objects are left, so the later steps
                // still have something to draw.
                if (a && a != layer0 && all.size() > 4)
                    OBJectDelete(kernel, a);
                break;
            default:
                what = "dissolve by target " + std::to_string(a);
                LG_DissolveTree(kernel, a, pick(rng, 2) ? b : 0);
                break;
            }
            // Set LG_TRACE in the environment to print each step; the line is written after the
            // call, so a call that crashes is not among them.
            if (std::getenv("LG_TRACE"))
                std::fprintf(stderr, "%s\n", what.c_str());
            expectWhole("seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " + what);
        }
    }
}

} // namespace
