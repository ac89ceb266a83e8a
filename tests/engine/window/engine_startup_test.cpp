// The engine's start-up enters every service the kernel asks of the floors
// above it: none is left to answer "nothing" in a program of the whole
// engine.
#include "engine/kernel/upper_services.h"
#include "engine/window/engine_startup.h"

#include <gtest/gtest.h>

TEST(EngineStartup, EntersEveryServiceTheKernelAsksOfTheFloorsAbove)
{
    EngineStartup();
    EXPECT_EQ(MissingKernelUpperServices(), std::vector<std::string>{});
}
