// The engine's start-up enters every service the kernel, the view floor and
// the editing floor ask of the floors above them: none is left to answer "nothing" in a
// program of the whole engine.
#include "engine/editing/upper_services.h"
#include "engine/kernel/upper_services.h"
#include "engine/presentation/pres_ranges.h"
#include "engine/view/text/text_object.h"
#include "engine/view/viewrecord/view_zoom.h"
#include "engine/window/engine_startup.h"

#include <gtest/gtest.h>

TEST(EngineStartup, EntersEveryServiceTheFloorsBelowAskOfTheFloorsAbove)
{
    EngineStartup();
    EXPECT_EQ(MissingKernelUpperServices(), std::vector<std::string>{});
    EXPECT_EQ(PM_MissingWindowServices(), std::vector<std::string>{});
    EXPECT_EQ(MissingEditingUpperServices(), std::vector<std::string>{});
    EXPECT_EQ(TextPresentationStyleProc(), &PresRangesObjectStyle);
}
