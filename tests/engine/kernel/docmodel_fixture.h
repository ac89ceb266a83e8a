// Fixture of the layer, layer-group, group and selection tests: the
// graphical classes' document in a headless map window, with its first layer
// and active aspect at hand.
#pragma once

#include "engine/kernel/groups.h"
#include "engine/kernel/layer_groups.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/selection_list.h"
#include "graph_fixture.h"

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace docmodeltest {

using graphtest::WindowMessage;

inline constexpr UINT kNotifyMessage = 0x0400 + 0x222;

class DocModelTest : public graphtest::GraphTest {
protected:
    void SetUp() override
    {
        GraphTest::SetUp();
        if (HasFatalFailure())
            return;
        layer0 = layer;
        aspect = GetActiveAspect(kernel, groups);
        ASSERT_NE(aspect, 0u);
    }

    // A polyline with a bound rectangle, on the layer when one is given.
    OBJHANDLE makeObject(OBJHANDLE layer = 0, _COORDRECT rect = {0, 0, 10, 10}, uint16_t cls = CLASS_POLYLINE)
    {
        const OBJHANDLE h = CreateOBJect(kernel, cls);
        EXPECT_NE(h, 0u);
        SendOBJectMessage(kernel, 0, h, 0, GRM_SETBOUNDRECT, 0, LPARAM(&rect));
        if (layer) {
            EXPECT_NE(InsertLayerRef(kernel, h, layer), OBJ_INVALID);
        }
        return h;
    }

    // A Group under the parent (a group or an aspect) holding the members.
    OBJHANDLE makeGroup(OBJHANDLE parent, std::vector<OBJHANDLE> members)
    {
        const OBJHANDLE g = CreateOBJect(kernel, CLASS_GROUP);
        EXPECT_NE(g, 0u);
        if (parent) {
            EXPECT_EQ(PutInGroup(kernel, g, parent), 1);
        }
        for (OBJHANDLE m : members)
            EXPECT_EQ(PutInGroup(kernel, m, g), 1);
        return g;
    }

    std::vector<OBJHANDLE> targets(OBJHANDLE holder, uint16_t id)
    {
        std::vector<OBJHANDLE> out;
        int32_t pos = -1;
        for (OBJHANDLE t = FirstReference(kernel, holder, id, &pos); t;
             t = GetReference(kernel, holder, id, &pos))
            out.push_back(t);
        return out;
    }

    std::vector<OBJHANDLE> layerOrder() { return targets(layers, REF_LAYER_MEMBER); }
    std::vector<OBJHANDLE> selected() { return targets(selList, REF_SELECTED); }

    // What the list's rectangle and largest data space hold that its members
    // do not give; "" when they are what the members give.
    std::string staleFields(OBJHANDLE list, uint16_t members)
    {
        _COORDRECT want;
        InitBoundRect(&want);
        uint32_t largest = 0;
        for (OBJHANDLE m : targets(list, members)) {
            const _COORDRECT r = bound(m);
            SumBoundRect(&want, &r);
            largest =
                std::max(largest, uint32_t(SendOBJectMessage(kernel, 0, m, 0, GRM_GETMAXDATASPACE, 0, 0)));
        }
        const _COORDRECT now = bound(list);
        const auto max = uint32_t(SendOBJectMessage(kernel, 0, list, 0, GRM_GETMAXDATASPACE, 0, 0));
        std::ostringstream out;
        if (!(now == want))
            out << "rectangle " << now << " for " << want << " ";
        if (max != largest)
            out << "largest data space " << max << " for " << largest;
        return out.str();
    }

    // The random runs' generator and a number below n from it.
    using Rng = std::mt19937;
    static int pick(Rng &rng, int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); }

    uint16_t graphFlags(OBJHANDLE h)
    {
        return uint16_t(SendOBJectMessage(kernel, 0, h, 0, GRM_GETFLAGS, 0xFFFF, 0));
    }

    int32_t number(OBJHANDLE layer) { return LayerNumberNameGet(kernel, layer, nullptr); }

    std::string name(OBJHANDLE layer)
    {
        char buf[LAYER_NAME_SIZE];
        LayerNumberNameGet(kernel, layer, buf);
        return buf;
    }

    OBJHANDLE makePageLayer()
    {
        return CreateLayerOBJect(kernel, layers, PAGE_LAYER_NUMBER, PAGE_LAYER_NAME);
    }

    OBJHANDLE layer0 = 0, aspect = 0;
};

} // namespace docmodeltest
