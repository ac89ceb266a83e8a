// A program of the kernel alone has none of the services of the floors
// above. Their answers could pass for results, so a service that answers
// stops the program, naming itself, unless the test entered a stand-in
// (planar_measures.h for the measures); only the notices (a page to fit, a
// polygon's new rectangle, a store's end) have no one to tell here. A record
// with an empty entry is never entered.
#include "engine/kernel/upper_services.h"
#include "tests/engine/kernel/planar_measures.h"

#include <gtest/gtest.h>

#include <functional>

TEST(UpperServicesDeathTest, AServiceAskedBeforeTheEngineStartedStopsTheProgramNamingIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PM_InitStructTag init{};
    char text[8] = "x";
    const struct {
        const char *service;
        std::function<void()> call;
    } cases[] = {
        {"polygon area", [] { UpperPolygonArea(nullptr, 0); }},
        {"point-set length", [] { UpperPointSetLength(nullptr, 0, 0); }},
        {"view projection get", [&init] { UpperViewProjectionGet(nullptr, &init); }},
        {"view projection set", [&init] { UpperViewProjectionSet(nullptr, &init); }},
        {"identifier text get", [&text] { UpperIdentifierTextGet(nullptr, 0, text, int(sizeof text)); }},
        {"identifier text set", [] { UpperIdentifierTextSet(nullptr, HWND{}, 0, "a"); }},
        {"identifier text create", [] { UpperIdentifierTextCreate(HWND{}, "a", nullptr, "", 0, 0, 0); }},
        {"default settings", [] { UpperDefaultSettings(nullptr); }},
    };
    for (const auto &c : cases)
        EXPECT_DEATH(c.call(), std::string("\"") + c.service + "\" was asked before the engine started")
            << c.service;
    // The notices have no one to tell: they return.
    UpperPageUpdate(HWND{});
    UpperPolygonBoundChanged(nullptr, 0);
    UpperStoreDeleted(nullptr);
}

TEST(UpperServices, ARecordWithAnEmptyEntryIsRefusedWholeAndAStandInFillsTheMeasures)
{
    EXPECT_EQ(MissingKernelUpperServices(GetKernelUpperServices()), std::vector<std::string>{});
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
        EXPECT_EQ(SetKernelUpperServices(record), std::vector<std::string>{c.name});
        EXPECT_NE(GetKernelUpperServices().polygonArea, record.polygonArea) << c.name;
    }
    const planartest::PlanarMeasures measures;
    EXPECT_EQ(GetKernelUpperServices().polygonArea, &planartest::area);
}
