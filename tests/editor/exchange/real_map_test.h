// The imports and exports are checked on the real control: a test over the
// fake one is skipped.
#pragma once

#include "tests/editor/shell/map/map_fixture.h"

class RealMapTest : public MapTest {
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        if (IsSkipped())
            return;
        if (IsFake())
            GTEST_SKIP() << "the exchange is checked on the real control";
    }

    // The map's state that a refused import must leave alone.
    struct State {
        int32_t objects;
        int32_t layers;
        int32_t undo;
        int32_t redo;
        bool operator==(const State &) const = default;
    };
    State Now() const
    {
        return {map->Control().MapObjects().Count(), map->Control().MapLayers().Count(), map->NextUndoCode,
                map->NextRedoCode};
    }
};
