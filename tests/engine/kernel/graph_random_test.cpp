// Long random runs over the graphical objects of a document (point sets
// made with coordinates up to the ends of their range, their points
// changed, moved between layers, put into nested groups, deleted, their
// data spaces grown) with every list's kept bound rectangle and largest
// data space compared after every call with the union and the maximum of
// its members: an incremental update that missed a case keeps a stale
// rectangle here.
#include "docmodel_fixture.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

using docmodeltest::DocModelTest;

// Supplies the random shapes and remembers what the run has made, so that later steps can pick
// from it.
class GraphRandom : public DocModelTest {
protected:
    // Three of four draws give a value from -1000 to 1000, where rectangles often overlap; the
    // fourth takes one near zero or close to an end of the range, where careless arithmetic on
    // differences would overflow.
    int32_t coordinate(Rng &rng)
    {
        static constexpr int32_t kEnds[] = {INT32_MIN + 2, INT32_MIN + 3, -1, 0, 1,
                                            INT32_MAX - 2, INT32_MAX - 3};
        return pick(rng, 4) ? pick(rng, 2001) - 1000 : kEnds[size_t(pick(rng, int(std::size(kEnds))))];
    }

    std::vector<_COORDPT> points(Rng &rng)
    {
        // One to five points, so a set made here is never empty.
        std::vector<_COORDPT> p(size_t(1 + pick(rng, 5)));
        for (_COORDPT &q : p)
            q = {coordinate(rng), coordinate(rng)};
        return p;
    }

    // Deleted objects leave drawn at once, so each handle in it can be used. Groups are never
    // deleted, and at most eight are made.
    std::vector<OBJHANDLE> drawn, groupsMade;
};

TEST_F(GraphRandom, ListsKeepTheUnionOfTheirMembers)
{
    const std::vector<OBJHANDLE> layerOf = {layer0, CreateLayerOBJect(kernel, layers, 1, "second"),
                                            CreateLayerOBJect(kernel, layers, 2, "third")};
    Rng rng(20261217);
    // Stops after the first failing step, since a stale list would go on failing in the later ones
    // and bury the step that caused it.
    for (int step = 0; step < 1200 && !HasFailure(); ++step) {
        const OBJHANDLE a = drawn.empty() ? 0 : drawn[size_t(pick(rng, int(drawn.size())))];
        std::string what;
        // Two of the eight numbers make an object and one deletes, so the document tends to fill
        // up as the run goes on.
        switch (pick(rng, 8)) {
        case 0:
        case 1: {
            what = "make";
            const OBJHANDLE h = makePointSet(pick(rng, 2) ? CLASS_POLYLINE : CLASS_POLYGON, points(rng));
            ASSERT_NE(InsertLayerRef(kernel, h, layerOf[size_t(pick(rng, 3))]), OBJ_INVALID);
            drawn.push_back(h);
            break;
        }
        case 2: {
            if (!a)
                break;
            what = "new points for " + std::to_string(a);
            // Read before setPoints replaces it, because the holders need the old rectangle to see
            // which edges the object has left.
            const _COORDRECT old = bound(a);
            setPoints(a, points(rng));
            SendOBJectMessage(kernel, 0, a, 0, GRM_INVALIDATE, 0, LPARAM(&old));
            break;
        }
        case 3: {
            if (!a)
                break;
            const OBJHANDLE to = layerOf[size_t(pick(rng, 3))];
            what = "move " + std::to_string(a) + " to layer " + std::to_string(to);
            // The object leaves its old layer before it enters the new one. Both may be the same
            // layer, which tests a removal followed at once by a return.
            if (const OBJHANDLE from = GetOBJectLayer(kernel, a))
                ASSERT_NE(RemoveReference(kernel, from, REF_LAYER_MEMBER, a), OBJ_INVALID) << what;
            ASSERT_NE(InsertLayerRef(kernel, a, to), OBJ_INVALID) << what;
            break;
        }
        case 4: {
            if (!a)
                break;
            what = "delete " + std::to_string(a);
            EXPECT_EQ(OBJectDelete(kernel, a), 0) << what;
            drawn.erase(std::find(drawn.begin(), drawn.end(), a));
            break;
        }
        case 5: {
            if (!a)
                break;
            const uint32_t size = uint32_t(pick(rng, 600));
            what = "grow the data space of " + std::to_string(a) + " to " + std::to_string(size);
            // Smaller sizes are skipped, so the data space only grows. The present bytes are read,
            // padded with zeros and written back, which leaves the points and their rectangle as
            // they were. No GRM_INVALIDATE follows: the lists must learn of the growth from the
            // transfer itself.
            if (size > DataSpaceSize(kernel, a)) {
                std::string bytes(DataSpaceSize(kernel, a), '\0');
                if (!bytes.empty())
                    TransferOBJectData(kernel, a, bytes.data(), uint32_t(bytes.size()), 0);
                bytes.resize(size, '\0');
                EXPECT_EQ(TransferOBJectData(kernel, a, bytes.data(), size, 1), size) << what;
            }
            break;
        }
        case 6: {
            what = "group";
            if (groupsMade.size() < 8) {
                // The parent is the root group or one made earlier, so groups nest to varying
                // depth but can't form a cycle.
                const OBJHANDLE parent = groupsMade.empty() || pick(rng, 2)
                                             ? aspect
                                             : groupsMade[size_t(pick(rng, int(groupsMade.size())))];
                groupsMade.push_back(makeGroup(parent, {}));
            }
            break;
        }
        default: {
            if (!a || groupsMade.empty())
                break;
            const OBJHANDLE g = groupsMade[size_t(pick(rng, int(groupsMade.size())))];
            what = "put " + std::to_string(a) + " into " + std::to_string(g);
            // The same object and group may be drawn more than once, and 1 is expected then too.
            EXPECT_EQ(PutInGroup(kernel, a, g), 1) << what;
            break;
        }
        }
        if (std::getenv("GRAPH_TRACE"))
            std::fprintf(stderr, "%s\n", what.c_str());
        const std::string where = "step " + std::to_string(step) + ": " + what;
        // An empty string means that the kept fields agree with the members. All lists are
        // checked, not just those the step touched, so a change that spread to the wrong list
        // shows up as well.
        for (OBJHANDLE l : layerOf)
            EXPECT_EQ(staleFields(l, REF_LAYER_MEMBER), "") << where << ", list " << l;
        for (OBJHANDLE g : groupsMade)
            EXPECT_EQ(staleFields(g, REF_GROUP_MEMBER), "") << where << ", list " << g;
        EXPECT_EQ(staleFields(aspect, REF_GROUP_MEMBER), "") << where << ", list " << aspect;
        EXPECT_EQ(staleFields(layers, REF_LAYER_MEMBER), "") << where << ", list " << layers;
    }
}

} // namespace
