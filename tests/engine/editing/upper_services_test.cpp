// The editing floor reaches the presentations and the cutting engine above
// it only through the record of services the start-up enters. Before the
// engine started, each call stops the program naming its service, never
// answering "nothing"; a record with an empty entry is never entered.
#include "engine/editing/upper_services.h"
#include "engine/kernel/upper_services.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

TEST(EditingUpperServicesDeathTest, EachCallBeforeTheEngineStartedStopsTheProgramNamingItsService)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const EditingUpperServices entered = GetEditingUpperServices();
    ASSERT_EQ(SetEditingUpperServices(EditingServicesNotStarted()), std::vector<std::string>{});
    OBJHANDLE object = 1, cutter = 2;
    HGLOBAL list1 = 0, list2 = 0;
    uint32_t count1 = 7, count2 = 7;
    const MAP_COORDPT points[3] = {{0, 0}, {10, 0}, {0, 10}};
    const struct {
        const char *service;
        std::function<void()> call;
    } cases[] = {
        {"presentation drawn alone", [] { UpperPresObjectDrawnAlone(nullptr, 1); }},
        {"presentation display", [] { UpperPresObjectDisplay(HWND{}, HDC{}, 1, 0, nullptr); }},
        {"legend display", [] { UpperLegendDisplay(HWND{}, HDC{}, 1, 0, 0); }},
        {"presentation move", [] { UpperPresObjectMove(nullptr, 1, 5, 5); }},
        {"legend move", [] { UpperLegendMove(nullptr, 1, 5, 5); }},
        {"presentation kinds", [] { UpperPresKindsOf(nullptr, 1); }},
        {"ranges style", [] { UpperPresRangesObjectStyle(nullptr, 1, nullptr); }},
        {"dot density display",
         [&points] { UpperPresDotDensityDisplay(HWND{}, HDC{}, 0, 1, points, 3, nullptr, 0); }},
        {"cut by cutter",
         [&] { UpperCutObjectsByCutter(HWND{}, 0, &object, &cutter, &list1, &count1, &list2, &count2, 0); }},
    };
    for (const auto &c : cases)
        EXPECT_DEATH(c.call(), std::string("\"") + c.service + "\" was asked before the engine started")
            << c.service;
    SetEditingUpperServices(entered);
}

TEST(EditingUpperServices, ARecordWithAnEmptyEntryIsRefusedWholeAndAWholeOneAnswers)
{
    const EditingUpperServices entered = GetEditingUpperServices();
    const auto legendMove = [](OBJectKernel *, OBJHANDLE legend, int32_t dx, int32_t dy) {
        return int(legend) + dx + dy;
    };
    const struct {
        const char *name;
        void (*empty)(EditingUpperServices &);
    } cases[] = {
        {"presentation drawn alone", [](EditingUpperServices &s) { s.presObjectDrawnAlone = nullptr; }},
        {"legend display", [](EditingUpperServices &s) { s.legendDisplay = nullptr; }},
        {"presentation kinds", [](EditingUpperServices &s) { s.presKindsOf = nullptr; }},
        {"dot density display", [](EditingUpperServices &s) { s.presDotDensityDisplay = nullptr; }},
        {"cut by cutter", [](EditingUpperServices &s) { s.cutObjectsByCutter = nullptr; }},
    };
    for (const auto &c : cases) {
        EditingUpperServices record = EditingServicesNotStarted();
        record.legendMove = legendMove;
        c.empty(record);
        EXPECT_EQ(SetEditingUpperServices(record), std::vector<std::string>{c.name});
        EXPECT_EQ(GetEditingUpperServices().legendMove, entered.legendMove) << c.name;
    }
    EditingUpperServices whole = EditingServicesNotStarted();
    whole.legendMove = legendMove;
    EXPECT_EQ(SetEditingUpperServices(whole), std::vector<std::string>{});
    EXPECT_EQ(UpperLegendMove(nullptr, 3, 4, 5), 12);
    SetEditingUpperServices(entered);
}
