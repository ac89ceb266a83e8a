// The editing floor reaches the presentations and the cutting engine above
// it only through the record of services its stores were made with. A store
// of a program without the engine has none: each call stops the program
// naming its service, never answering "nothing"; a record with an empty
// entry is named.
#include "engine/editing/upper_services.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/upper_services.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Each service call sits in a lambda and runs only inside EXPECT_DEATH, which executes it in a
// child process. The parent therefore survives every stop, goes on to the next case and can still
// delete its store.
TEST(EditingUpperServicesDeathTest, EachCallBeforeTheEngineStartedStopsTheProgramNamingItsService)
{
    // The threadsafe style starts the test binary anew for each death check and runs this test
    // again up to that check, so the child makes its own store instead of inheriting the state of
    // a forked process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OBJectKernel *store = KernelNew();
    ASSERT_NE(store, nullptr);
    OBJHANDLE object = 1, cutter = 2;
    HGLOBAL list1 = 0, list2 = 0;
    uint32_t count1 = 7, count2 = 7;
    const MAP_COORDPT points[3] = {{0, 0}, {10, 0}, {0, 10}};
    const struct {
        const char *service;
        std::function<void()> call;
    } cases[] = {
        {"presentation drawn alone", [&] { UpperPresObjectDrawnAlone(store, 1); }},
        {"presentation display", [&] { UpperPresObjectDisplay(store, HWND{}, HDC{}, 1, 0, nullptr); }},
        {"legend display", [&] { UpperLegendDisplay(store, HWND{}, HDC{}, 1, 0, 0); }},
        {"presentation move", [&] { UpperPresObjectMove(store, 1, 5, 5); }},
        {"legend move", [&] { UpperLegendMove(store, 1, 5, 5); }},
        {"presentation kinds", [&] { UpperPresKindsOf(store, 1); }},
        {"ranges style", [&] { UpperPresRangesObjectStyle(store, 1, nullptr); }},
        {"dot density display",
         [&] { UpperPresDotDensityDisplay(store, HWND{}, HDC{}, 0, 1, points, 3, nullptr, 0); }},
        {"cut by cutter",
         [&] {
             UpperCutObjectsByCutter(store, HWND{}, 0, &object, &cutter, &list1, &count1, &list2, &count2, 0);
         }},
    };
    // The pattern is searched for in what the child writes to stderr. The quotes around the name
    // pin it at both ends, so a longer name that merely contains the service does not match.
    for (const auto &c : cases)
        EXPECT_DEATH(c.call(), std::string("\"") + c.service + "\" was asked before the engine started")
            << c.service;
    KernelDelete(store);
}

TEST(EditingUpperServices, ARecordWithAnEmptyEntryIsNamedAndAStoreAnswersWithItsOwn)
{
    // A lambda without captures converts to the plain function pointer the entry holds. Summing
    // the arguments makes the answer depend on each of them.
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
    // Each pass starts from a new record, so exactly one entry is empty and the expected list has
    // exactly one name.
    for (const auto &c : cases) {
        EditingUpperServices record = EditingServicesNotStarted();
        record.legendMove = legendMove;
        c.empty(record);
        EXPECT_EQ(MissingEditingUpperServices(record), std::vector<std::string>{c.name});
    }
    EditingUpperServices whole = EditingServicesNotStarted();
    whole.legendMove = legendMove;
    // The entries still taken from EditingServicesNotStarted count as present: only an empty entry
    // is missing, not one that stops the program.
    EXPECT_EQ(MissingEditingUpperServices(whole), std::vector<std::string>{});
    const KernelUpperServices kernel = KernelServicesNotStarted();
    // The parts point at two local records that outlive the store deleted at the end.
    const EngineServiceParts parts{&kernel, &whole};
    OBJectKernel *store = KernelNew(parts);
    ASSERT_NE(store, nullptr);
    // 3 + 4 + 5 = 12 can come only from the lambda above, as the not-started entry would have
    // stopped the program.
    EXPECT_EQ(UpperLegendMove(store, 3, 4, 5), 12);
    KernelDelete(store);
}
