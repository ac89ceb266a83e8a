// Long random runs over the layers of a document (layers made with free,
// taken, negative and extreme numbers and with the page layer's name, moved
// to every place, renumbered, made active, deleted, given objects) with the
// rules of the Layers root checked after every call: numbers unique, the
// page layer last, the active layer kept by a move, every member a layer,
// every object on one layer.
#include "docmodel_fixture.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <random>
#include <set>
#include <string>

namespace {

using docmodeltest::DocModelTest;

// anyNumber() and anyName() supply the awkward arguments, and expectRootWhole() reads the whole
// Layers root back after each step, taking numbers from the records where the reading calls would
// hide them.
class LayersRandom : public DocModelTest {
protected:
    // Two draws in three take a value from the table, the rest one of 0 to 11, small enough that
    // numbers already in use come up often.
    int32_t anyNumber(Rng &rng)
    {
        static constexpr int32_t kNumbers[] = {-1, 0, 1, 2, 7, INT32_MAX - 1, INT32_MAX, INT32_MIN, -100};
        return pick(rng, 3) ? kNumbers[size_t(pick(rng, int(std::size(kNumbers))))] : pick(rng, 12);
    }

    // Null and the empty string are both drawn because they are different requests: in a
    // renumbering, null leaves the name alone. A leading tab marks a name that the highest-number
    // check below leaves out.
    const char *anyName(Rng &rng)
    {
        static const char *const kNames[] = {"", "roads", "Roads", PAGE_LAYER_NAME, "\tsystem", nullptr};
        return kNames[size_t(pick(rng, int(std::size(kNames))))];
    }

    // Reads the field straight from the record, since LayerNumberNameGet() answers -1 for a system
    // layer. The handle must be that of a layer.
    int32_t rawNumber(OBJHANDLE l)
    {
        return LoadField<int32_t>(OBJectLock(kernel, l), offsetof(Layer, number));
    }

    void expectRootWhole(const std::string &where)
    {
        const std::vector<OBJHANDLE> order = layerOrder();
        std::set<int32_t> numbers;
        int pages = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            const OBJHANDLE l = order[i];
            // An ASSERT leaves only this helper; the test itself ends through HasFailure() in the
            // step loop.
            ASSERT_EQ(IsLayer(kernel, l), 1) << where;
            char buf[64] = {};
            const int32_t n = LayerNumberNameGet(kernel, l, buf);
            int32_t raw = n;
            if (n == -1) // a system layer: its number from the record
                raw = rawNumber(l);
            EXPECT_TRUE(numbers.insert(raw).second) << where << ": number " << raw << " twice";
            if (IsPageLayer(kernel, l)) {
                ++pages;
                EXPECT_EQ(i + 1, order.size()) << where << ": the page layer is not last";
            } else {
                EXPECT_NE(raw, PAGE_LAYER_NUMBER)
                    << where << ": an ordinary layer has the page layer's number";
            }
            EXPECT_EQ(GetNumberOfReferencesFrom(kernel, l, REF_LAYER_BACK), 1u) << where;
            for (OBJHANDLE o : targets(l, REF_LAYER_MEMBER)) {
                EXPECT_EQ(GetOBJectLayer(kernel, o), l) << where;
                EXPECT_EQ(GetNumberOfReferencesFrom(kernel, o, REF_LAYER_BACK), 1u) << where;
            }
        }
        EXPECT_LE(pages, 1) << where;
        // Starts at 0, so a root holding only negative or tab-named layers is expected to report
        // 0. Such names are told by their first byte in the record.
        int32_t most = 0;
        for (OBJHANDLE l : order) {
            char buf[64] = {};
            LayerNumberNameGet(kernel, l, buf);
            const int32_t raw = rawNumber(l);
            if (OBJectLock(kernel, l)[offsetof(Layer, name)] != '\t')
                most = std::max(most, raw);
        }
        EXPECT_EQ(FindMaxLayerNumber(kernel, layers), most) << where;
    }
};

TEST_F(LayersRandom, EveryCallKeepsTheRootWhole)
{
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        Rng rng(seed);
        for (int step = 0; step < 400 && !HasFailure(); ++step) {
            std::vector<OBJHANDLE> order = layerOrder();
            const OBJHANDLE l = order.empty() ? 0 : order[size_t(pick(rng, int(order.size())))];
            std::string what;
            switch (pick(rng, 7)) {
            case 0:
            case 1: {
                if (order.size() > 30)
                    break;
                const int32_t n = anyNumber(rng);
                const char *name = anyName(rng);
                what = "create " + std::to_string(n) + " " + (name ? name : "(null)");
                // Looking at the last layer is enough to find a page layer, as the check after
                // each step has shown that it stands nowhere else.
                const bool pageBefore = !order.empty() && IsPageLayer(kernel, order.back());
                const OBJHANDLE made = CreateLayerOBJect(kernel, layers, n, name);
                ASSERT_NE(made, 0u) << what;
                const std::vector<OBJHANDLE> now = layerOrder();
                ASSERT_EQ(now.size(), order.size() + 1) << what;
                const bool madePage = IsPageLayer(kernel, made);
                const size_t at = size_t(std::find(now.begin(), now.end(), made) - now.begin());
                // An ordinary layer goes just before the page layer, anything else at the end.
                // With 4 layers, the last of them the page, the new one lands at 3 and the page
                // moves to 4; without a page it lands at 4.
                EXPECT_EQ(at, pageBefore && !madePage ? order.size() - 1 : order.size()) << what;
                break;
            }
            case 2: {
                if (!l)
                    break;
                static constexpr int32_t kPlaces[] = {-1, 0, 1, 2, 99, INT32_MAX, INT32_MIN};
                const int32_t place = pick(rng, 2) ? kPlaces[size_t(pick(rng, int(std::size(kPlaces))))]
                                                   : pick(rng, int(order.size()) + 1);
                what = "move " + std::to_string(l) + " to " + std::to_string(place);
                const OBJHANDLE active = GetActiveLayer(kernel, layers);
                std::vector<OBJHANDLE> want = order;
                // A negative place and the page layer itself are refused, and then the order must
                // not change.
                const bool moves = place >= 0 && !IsPageLayer(kernel, l);
                // Works out the expected order on a copy. The place counts after the layer has
                // been taken out, and a place too far stops before the last remaining layer:
                // moving the first of 4 to 99 leaves 3, stop becomes 2, and the layer ends third.
                if (moves) {
                    want.erase(std::find(want.begin(), want.end(), l));
                    const size_t stop = want.empty() ? 0 : std::min(size_t(place), want.size() - 1);
                    want.insert(want.begin() + ptrdiff_t(stop), l);
                }
                EXPECT_EQ(LayerPlaceSet(kernel, l, place, 0, 0), moves ? 1 : 0) << what;
                EXPECT_EQ(layerOrder(), want) << what;
                if (moves && active)
                    EXPECT_EQ(GetActiveLayer(kernel, layers), active) << what;
                break;
            }
            case 3: {
                if (!l)
                    break;
                const int32_t n = anyNumber(rng);
                const char *name = anyName(rng);
                what = "renumber " + std::to_string(l) + " to " + std::to_string(n) + " " +
                       (name ? name : "(null)");
                const int32_t before = rawNumber(l);
                const int result = LayerNumberNameSet(kernel, l, n, name);
                // Only a refusal is checked here, for leaving the number alone; an accepted number
                // is covered by the uniqueness check after the step.
                if (result != 0)
                    EXPECT_EQ(rawNumber(l), before) << what;
                break;
            }
            case 4: {
                // The last layer is kept, so that the later steps have one to work on.
                if (!l || order.size() < 2)
                    break;
                what = "delete " + std::to_string(l);
                // Read before the deletion, because the links go with the layer; its former
                // objects must then answer that they lie on none.
                const std::vector<OBJHANDLE> members = targets(l, REF_LAYER_MEMBER);
                EXPECT_EQ(OBJectDelete(kernel, l), 0) << what;
                for (OBJHANDLE o : members)
                    EXPECT_EQ(GetOBJectLayer(kernel, o), 0u) << what;
                break;
            }
            case 5: {
                if (!l)
                    break;
                what = "activate " + std::to_string(l);
                LayersActiveLayerSet(kernel, layers, l);
                EXPECT_EQ(GetActiveLayer(kernel, layers), l) << what;
                // Number -1 with no name asks for the active layer, a second way to read the same
                // state.
                EXPECT_EQ(FindLayer(kernel, layers, -1, nullptr), l) << what;
                break;
            }
            default: {
                if (!l)
                    break;
                what = "object on " + std::to_string(l);
                makeObject(l);
                break;
            }
            }
            if (std::getenv("LAYERS_TRACE"))
                std::fprintf(stderr, "%s\n", what.c_str());
            expectRootWhole("seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " + what);
        }
        // Start the next seed from a root with one ordinary layer.
        for (OBJHANDLE l : layerOrder())
            if (layerOrder().size() > 1)
                OBJectDelete(kernel, l);
    }
}

} // namespace
