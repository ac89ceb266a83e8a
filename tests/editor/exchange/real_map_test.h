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
};
