// A program of the kernel alone has none of the services of the floors
// above. Their measures answer -1 or 0 then, which a test could take for a
// result: here every such call fails the test that made it, unless the test
// entered a stand-in (planar_measures.h). The other services' "nothing" (no
// page, no projection, no identifier label) is what the kernel alone has.
#include "engine/kernel/upper_services.h"
#include "tests/engine/kernel/planar_measures.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

void FailOnMissingMeasure(const char *service)
{
    if (std::strcmp(service, "polygon area") == 0 || std::strcmp(service, "point-set length") == 0)
        ADD_FAILURE() << "the kernel asked for the " << service
                      << " with no measure entered: enter planartest::PlanarMeasures";
}

const bool handlerInstalled = (SetUpperServiceMissHandler(FailOnMissingMeasure), true);

} // namespace

TEST(UpperServices, AMeasureAskedWithNoneEnteredFailsTheTest)
{
    ASSERT_TRUE(handlerInstalled);
    EXPECT_NONFATAL_FAILURE(UpperPolygonArea(nullptr, 0), "polygon area");
    EXPECT_NONFATAL_FAILURE(UpperPointSetLength(nullptr, 0, 0), "point-set length");
    // The kernel alone has no page: that is an answer, not a miss.
    EXPECT_EQ(UpperPageOfWindow(HWND{}), OBJHANDLE{0});
}

TEST(UpperServices, TheKernelAloneMissesEveryServiceAndAStandInFillsTheMeasures)
{
    const std::vector<std::string> alone = MissingKernelUpperServices();
    EXPECT_EQ(alone.size(), 12u);
    const planartest::PlanarMeasures measures;
    const std::vector<std::string> withMeasures = MissingKernelUpperServices();
    EXPECT_EQ(withMeasures.size(), 10u);
    EXPECT_EQ(std::count(withMeasures.begin(), withMeasures.end(), "polygon area"), 0);
}
