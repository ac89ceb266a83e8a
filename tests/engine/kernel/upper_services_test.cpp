// A program of the kernel alone has none of the services of the floors
// above. Their answers (-1 or 0 for a measure, no projection, no identifier
// label, no settings sheet) could pass for results: here every such call
// fails the test that made it, unless the test entered a stand-in
// (planar_measures.h for the measures). Only the notices (a page to fit, a
// polygon's new rectangle, a store's end) have no one to tell here.
#include "engine/kernel/upper_services.h"
#include "tests/engine/kernel/planar_measures.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

void FailOnMissingService(const char *service)
{
    ADD_FAILURE()
        << "the kernel asked for the " << service
        << " with no service entered: enter a stand-in (planartest::PlanarMeasures for the measures)";
}

const bool handlerInstalled = (SetUpperServiceMissHandler(FailOnMissingService), true);

} // namespace

TEST(UpperServices, AServiceAskedWithNoneEnteredFailsTheTest)
{
    ASSERT_TRUE(handlerInstalled);
    EXPECT_NONFATAL_FAILURE(UpperPolygonArea(nullptr, 0), "polygon area");
    EXPECT_NONFATAL_FAILURE(UpperPointSetLength(nullptr, 0, 0), "point-set length");
    PM_InitStructTag init{};
    EXPECT_NONFATAL_FAILURE(UpperViewProjectionGet(nullptr, &init), "view projection get");
    EXPECT_NONFATAL_FAILURE(UpperViewProjectionSet(nullptr, &init), "view projection set");
    char text[8] = "x";
    EXPECT_NONFATAL_FAILURE(UpperIdentifierTextGet(nullptr, 0, text, int(sizeof text)),
                            "identifier text get");
    EXPECT_EQ(text[0], 0);
    EXPECT_NONFATAL_FAILURE(UpperIdentifierTextSet(nullptr, HWND{}, 0, "a"), "identifier text set");
    EXPECT_NONFATAL_FAILURE(UpperIdentifierTextCreate(HWND{}, "a", nullptr, "", 0, 0, 0),
                            "identifier text create");
    EXPECT_NONFATAL_FAILURE(UpperDefaultSettings(nullptr), "default settings");
    // The notices have no one to tell: not a miss.
    UpperPageUpdate(HWND{});
    UpperStoreDeleted(nullptr);
}

TEST(UpperServices, TheKernelAloneMissesEveryServiceAndAStandInFillsTheMeasures)
{
    const std::vector<std::string> alone = MissingKernelUpperServices(GetKernelUpperServices());
    EXPECT_EQ(alone.size(), 11u);
    const planartest::PlanarMeasures measures;
    const std::vector<std::string> withMeasures = MissingKernelUpperServices(GetKernelUpperServices());
    EXPECT_EQ(withMeasures.size(), 9u);
    EXPECT_EQ(std::count(withMeasures.begin(), withMeasures.end(), "polygon area"), 0);
}
