// A program of the kernel alone has none of the services of the floors
// above: its stores have the record of an engine not started. Their answers
// could pass for results, so a service that answers stops the program,
// naming itself, unless the test made its store with a stand-in
// (planar_measures.h for the measures); only the notices (a page to fit, a
// polygon's new rectangle, a store's end) have no one to tell here. A record
// with an empty entry names it.
#include "engine/kernel/object_store.h"
#include "engine/kernel/upper_services.h"
#include "engine/kernel/window_record.h"
#include "tests/engine/kernel/planar_measures.h"

#include <gtest/gtest.h>

#include <functional>

TEST(UpperServicesDeathTest, AServiceAskedBeforeTheEngineStartedStopsTheProgramNamingIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PM_InitStructTag init{};
    char text[8] = "x";
    // A store and a window record of a program without the engine.
    OBJectKernel *store = KernelNew();
    ASSERT_NE(store, nullptr);
    _WNDRES record;
    record.kernel = store;
    const struct {
        const char *service;
        std::function<void()> call;
    } cases[] = {
        {"polygon area", [&] { UpperPolygonArea(store, 0); }},
        {"point-set length", [&] { UpperPointSetLength(store, 0, 0); }},
        {"view projection get", [&] { UpperViewProjectionGet(&record, nullptr, &init); }},
        {"view projection set", [&] { UpperViewProjectionSet(&record, nullptr, &init); }},
        {"identifier text get", [&] { UpperIdentifierTextGet(store, 0, text, int(sizeof text)); }},
        {"identifier text set", [&] { UpperIdentifierTextSet(store, HWND{}, 0, "a"); }},
        {"identifier text create",
         [&] { UpperIdentifierTextCreate(store, HWND{}, "a", nullptr, "", 0, 0, 0); }},
        {"default settings", [&] { UpperDefaultSettings(&record); }},
    };
    for (const auto &c : cases)
        EXPECT_DEATH(c.call(), std::string("\"") + c.service + "\" was asked before the engine started")
            << c.service;
    // The notices have no one to tell: they return.
    UpperPageUpdate(store, HWND{});
    UpperPolygonBoundChanged(store, 0);
    UpperStoreDeleted(store);
    KernelDelete(store);
}

TEST(UpperServices, ARecordWithAnEmptyEntryIsNamedAndAStoreAnswersWithTheRecordItWasMadeWith)
{
    EXPECT_EQ(MissingKernelUpperServices(KernelServicesNotStarted()), std::vector<std::string>{});
    const struct {
        const char *name;
        void (*empty)(KernelUpperServices &);
    } cases[] = {
        {"page update", [](KernelUpperServices &s) { s.pageUpdate = nullptr; }},
        {"view projection set", [](KernelUpperServices &s) { s.viewProjectionSet = nullptr; }},
        {"point-set length", [](KernelUpperServices &s) { s.pointSetLength = nullptr; }},
        {"identifier text create", [](KernelUpperServices &s) { s.identifierTextCreate = nullptr; }},
        {"default settings", [](KernelUpperServices &s) { s.defaultSettings = nullptr; }},
        {"store deleted", [](KernelUpperServices &s) { s.storeDeleted = nullptr; }},
    };
    for (const auto &c : cases) {
        KernelUpperServices record = KernelServicesNotStarted();
        record.polygonArea = [](OBJectKernel *, OBJHANDLE) { return 5.0; };
        c.empty(record);
        EXPECT_EQ(MissingKernelUpperServices(record), std::vector<std::string>{c.name});
    }
    // Two stores of one program, each with its own record: each answers
    // with its own.
    planartest::PlanarMeasures planar, other;
    other.kernel().polygonArea = [](OBJectKernel *, OBJHANDLE) { return 5.0; };
    OBJectKernel *a = KernelNew(planar.services()), *b = KernelNew(other.services());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->services().kernel->polygonArea, &planartest::area);
    EXPECT_EQ(UpperPolygonArea(b, 0), 5.0);
    KernelDelete(a);
    KernelDelete(b);
}
