// The editing floor reaches the presentations and the cutting engine above
// it only through the services the start-up enters. With a service missing,
// each call is reported by name and answers nothing, never a result.
#include "engine/editing/upper_services.h"
#include "engine/kernel/upper_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> &misses()
{
    static std::vector<std::string> names;
    return names;
}

void recordMiss(const char *service) { misses().emplace_back(service); }

// Takes the services away for one test and gives them back after it.
class EditingUpperServicesMissing : public ::testing::Test {
protected:
    void SetUp() override
    {
        entered = GetEditingUpperServices();
        SetEditingUpperServices(EditingUpperServices{});
        misses().clear();
        SetUpperServiceMissHandler(recordMiss);
    }
    void TearDown() override
    {
        SetUpperServiceMissHandler(nullptr);
        SetEditingUpperServices(entered);
    }
    EditingUpperServices entered;
};

} // namespace

TEST_F(EditingUpperServicesMissing, EachCallReportsItsServiceAndAnswersNothing)
{
    EXPECT_EQ(MissingEditingUpperServices(GetEditingUpperServices()).size(), 9u);
    OBJHANDLE object = 1, cutter = 2;
    HGLOBAL list1 = 0, list2 = 0;
    uint32_t count1 = 7, count2 = 7;
    const MAP_COORDPT points[3] = {{0, 0}, {10, 0}, {0, 10}};
    const struct {
        const char *service;
        std::function<int()> call;
    } cases[] = {
        {"presentation drawn alone", [] { return int(UpperPresObjectDrawnAlone(nullptr, 1)); }},
        {"presentation display", [] { return UpperPresObjectDisplay(HWND{}, HDC{}, 1, 0, nullptr); }},
        {"legend display", [] { return UpperLegendDisplay(HWND{}, HDC{}, 1, 0, 0); }},
        {"presentation move", [] { return UpperPresObjectMove(nullptr, 1, 5, 5); }},
        {"legend move", [] { return UpperLegendMove(nullptr, 1, 5, 5); }},
        {"presentation kinds",
         [] {
             const PresKindsCarried kinds = UpperPresKindsOf(nullptr, 1);
             return int(kinds.dots || kinds.ranges);
         }},
        {"ranges style", [] { return UpperPresRangesObjectStyle(nullptr, 1, nullptr); }},
        {"dot density display",
         [&points] {
             UpperPresDotDensityDisplay(HWND{}, HDC{}, 0, 1, points, 3, nullptr, 0);
             return 0;
         }},
        {"cut by cutter",
         [&] {
             return UpperCutObjectsByCutter(HWND{}, 0, &object, &cutter, &list1, &count1, &list2, &count2, 0);
         }},
    };
    for (const auto &c : cases) {
        misses().clear();
        EXPECT_EQ(c.call(), 0) << c.service;
        EXPECT_EQ(misses(), std::vector<std::string>{c.service});
    }
    // A cut that did not happen leaves the caller's lists as they were.
    EXPECT_EQ(list1, 0u);
    EXPECT_EQ(count1, 7u);
}

TEST_F(EditingUpperServicesMissing, AnEnteredServiceAnswersAndIsNoMiss)
{
    EditingUpperServices one;
    one.legendMove = [](OBJectKernel *, OBJHANDLE legend, int32_t dx, int32_t dy) {
        return int(legend) + dx + dy;
    };
    SetEditingUpperServices(one);
    EXPECT_EQ(UpperLegendMove(nullptr, 3, 4, 5), 12);
    EXPECT_TRUE(misses().empty());
    const std::vector<std::string> missing = MissingEditingUpperServices(GetEditingUpperServices());
    EXPECT_EQ(missing.size(), 8u);
    EXPECT_EQ(std::count(missing.begin(), missing.end(), "legend move"), 0);
}
