/*
 * Checks how a view record is built, saved, restored, copied and invalidated. Settings travel
 * through a PM_InitStructTag: PM_GetInitStruct fills it from one view and PM_InitFromInitStruct
 * applies it to another, loading the projection module if modulePath names one. ScopedView pairs
 * constructor and destructor, while the copy tests hand PM_Copy a view that PM_Constructor has not
 * touched and destroy it themselves. Tests that need a module register it in a ModuleSandbox
 * before calling MakeProjected, and the sandbox's boxes tell whether a warning was shown.
 */
#include "engine/kernel/failure_report.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "tests/engine/view/viewrecord/view_support.h"
#include "platform/window.h"

#include <cstring>

TEST(ViewRecord, ConstructsWithItsDefaults)
{
    ScopedView v;
    EXPECT_EQ(v->scale, 1.0);
    EXPECT_EQ(v->inverseScale, 1.0);
    EXPECT_EQ(PM_GetRadius(v.get()), 3);
    EXPECT_EQ(v->screenWidthMm, 274);
    EXPECT_EQ(v->screenHeightMm, 206);
    EXPECT_EQ(v->hScrollRange, 1024);
    // The middle of a range of 1024 steps.
    EXPECT_EQ(v->vScrollPos, 512);
    // The first PM_OnWndSize that fits the world rectangle turns this into 0, after which a new
    // window size keeps the scale.
    EXPECT_EQ(v->resizeMode, 2);
    EXPECT_EQ(v->clipFlag, 1);
    EXPECT_TRUE(WorldRectIsEmpty(&v->worldRect));
    EXPECT_EQ(v->projection.areaUnit, 20);
    EXPECT_EQ(v->projection.lengthUnit, 5);
    EXPECT_EQ(v->projection.baseUnit, 4);
    // One MAP_COORDPT of two 32-bit coordinates; BufferSetDataItem is given no size, so the buffer
    // has to know it from the start.
    EXPECT_EQ(v->worldPoints.itemSize, 8u);
    EXPECT_EQ(v->pointCodes.itemSize, 1u);
    EXPECT_EQ(v->pointCodes.growBy, 20u);
}

TEST(ViewRecord, InitStructWithoutProjectionRoundTrips)
{
    ModuleSandbox sandbox;
    ScopedView v;
    // Differs from the default of 4, so finding 3 in the second view proves that the value came
    // through the struct.
    v->projection.baseUnit = 3;
    PM_InitStructTag init;
    // The filler makes the empty strings below count: they are empty only if PM_GetInitStruct
    // wrote their terminators.
    std::memset(&init, 0x55, sizeof init);
    EXPECT_EQ(PM_GetInitStruct(v.get(), &init), 1);
    EXPECT_EQ(init.baseUnit, 3);
    EXPECT_EQ(init.lengthUnit, 5);
    EXPECT_EQ(init.modulePath[0], 0);
    EXPECT_EQ(init.parameterText[0], 0);
    ScopedView w;
    // An empty module path is a success, not a failed load: the result is 1 although no library is
    // held.
    EXPECT_EQ(PM_InitFromInitStruct(w.get(), &init), 1);
    EXPECT_EQ(w->projection.hLib, 0u);
    EXPECT_EQ(w->projection.baseUnit, 3);
}

TEST(ViewRecord, InitStructWithModuleRoundTrips)
{
    ModuleSandbox sandbox;
    sandbox.Register("tm", "tm.so");
    ScopedView v;
    ASSERT_TRUE(MakeProjected(v.get(), "UTM 33N"));
    PM_InitStructTag init{};
    PM_GetInitStruct(v.get(), &init);
    EXPECT_STREQ(init.parameterText, "UTM 33N");
    // MakeProjected named the module just "tm.so"; what is saved is the full path of the file that
    // was loaded.
    EXPECT_EQ(std::string(init.modulePath),
              std::filesystem::canonical(sandbox.modulesFolder() + "tm.so").string());
    EXPECT_EQ(init.baseUnit, 8);
    ScopedView w;
    EXPECT_EQ(PM_InitFromInitStruct(w.get(), &init), 1);
    PM_InitStructTag again{};
    PM_GetInitStruct(w.get(), &again);
    // Compares the bytes behind the strings' terminators too, which is why both structs start out
    // zeroed.
    EXPECT_EQ(std::memcmp(&init, &again, sizeof init), 0);
    EXPECT_TRUE(sandbox.boxes.empty());
}

TEST(ViewRecord, MissingSavedModuleIsNamedAndKeptForTheNextSave)
{
    ModuleSandbox sandbox; // nothing registered
    // The warning shown as the window floor shows it once the engine loads.
    const ProjectionWarningHandler entered =
        SetProjectionWarningHandler([](const FailureReport &warning) { ShowFailure(0, warning); });
    ScopedView v;
    PM_InitStructTag saved{};
    saved.baseKind = CS_CARTESIAN;
    saved.baseUnit = 3;
    saved.transformedKind = CS_SPHERIC;
    saved.transformedUnit = 6;
    std::strcpy(saved.modulePath, "C:\\Gorm\\osgb.dll");
    std::strcpy(saved.parameterText, "zone=30");
    EXPECT_EQ(PM_InitFromInitStruct(v.get(), &saved), 0);
    EXPECT_EQ(v->projection.hLib, 0u);
    EXPECT_EQ(v->projection.baseUnit, 3); // the saved units stay
    ASSERT_EQ(sandbox.boxes.size(), 1u);
    // The quotes are part of the search, so the box must name the bare file, cut here at a
    // backslash and in the next case at a slash.
    EXPECT_NE(sandbox.boxes[0].text.find("\"osgb.dll\""), std::string::npos);
    // A module named beyond ASCII is named by its letters in the box, which
    // shows Windows-1252 texts.
    PM_InitStructTag accented = saved;
    // The two bytes c3 a9 are the UTF-8 form of the letter that Windows-1252 holds as the single
    // byte e9, expected in the box below.
    std::strcpy(accented.modulePath, "/opt/modules/proj\xc3\xa9.so");
    ScopedView u;
    EXPECT_EQ(PM_InitFromInitStruct(u.get(), &accented), 0);
    ASSERT_EQ(sandbox.boxes.size(), 2u);
    EXPECT_NE(sandbox.boxes[1].text.find("\"proj\xe9.so\""), std::string::npos) << sandbox.boxes[1].text;
    PM_InitStructTag written;
    std::memset(&written, 0x11, sizeof written);
    // The failed load left the saved settings pending in v, and the later failure in u did not
    // disturb them; every filler byte must be overwritten for the comparison to hold.
    PM_GetInitStruct(v.get(), &written);
    EXPECT_EQ(std::memcmp(&written, &saved, sizeof saved), 0);
    PM_ForgetPendingProjection(v.get());
    PM_GetInitStruct(v.get(), &written);
    EXPECT_EQ(written.modulePath[0], 0);
    SetProjectionWarningHandler(entered);
}

TEST(ViewRecord, Version4UnitsAreRenumbered)
{
    ModuleSandbox sandbox;
    ScopedView v;
    // Old numbers are mapped to new ones: base unit 0 becomes 6, transformed unit 3 becomes 1,
    // area unit 7 becomes 5 and length unit 8 becomes 9.
    PM_InitFromVer4Values(v.get(), CS_CARTESIAN, 0, CS_SPHERIC, 3, 7, 8, "", "");
    EXPECT_EQ(v->projection.baseUnit, 6);
    EXPECT_EQ(v->projection.transformedUnit, 1);
    EXPECT_EQ(v->projection.areaUnit, 5);
    EXPECT_EQ(v->projection.lengthUnit, 9);
    EXPECT_EQ(v->projection.baseDatum, 0);
    // The same view is set again, and all four units are replaced; a base unit of -1 passes
    // through unchanged.
    PM_InitFromVer4Values(v.get(), CS_CARTESIAN, -1, CS_SPHERIC, 2, 20, 4, "", "");
    EXPECT_EQ(v->projection.baseUnit, -1);
    EXPECT_EQ(v->projection.transformedUnit, 8);
    EXPECT_EQ(v->projection.areaUnit, 21);
    EXPECT_EQ(v->projection.lengthUnit, 2);
}

TEST(ViewRecord, ProjectionFromALongModulesFolderIsStoredByName)
{
    ModuleSandbox sandbox;
    sandbox.Register("tm", "tm.so");
    // A copy of the module in a folder whose path does not fit the stored
    // field: the view stores the module's bare name, which loads again.
    std::string deep = sandbox.modulesFolder();
    // Each turn adds 26 characters, so the path ends up at least 300 long while each single folder
    // name stays short.
    while (deep.size() < 300)
        deep += "a-rather-long-folder-name/";
    std::filesystem::create_directories(deep);
    std::filesystem::copy_file(std::filesystem::canonical(sandbox.modulesFolder() + "tm.so"), deep + "tm.so");
    // Has to be set before MakeProjected, which gives only the bare name and so depends on the
    // folder searched.
    setenv("MAP_MODULES_DIR", deep.c_str(), 1);
    ScopedView v;
    ASSERT_TRUE(MakeProjected(v.get(), "UTM 33N"));
    PM_InitStructTag init{};
    ASSERT_EQ(PM_GetInitStruct(v.get(), &init), 1);
    EXPECT_STREQ(init.modulePath, "tm.so");
    ScopedView w;
    EXPECT_EQ(PM_InitFromInitStruct(w.get(), &init), 1);
    EXPECT_NE(w->projection.hLib, 0u);
    EXPECT_TRUE(sandbox.boxes.empty()) << "no warning";
}

TEST(ViewRecord, CopyIsIndependentOfItsSource)
{
    ModuleSandbox sandbox;
    sandbox.Register("tm", "tm.so");
    ScopedView v;
    ASSERT_TRUE(MakeProjected(v.get(), "BNG"));
    MAP_COORDPT p{0, 0};
    // Gives the source a buffer handle, so that the copy's handle of 0 shows that the points were
    // not taken over.
    BufferSetDataItem(&v->worldPoints, &p);
    {
        PresentationManager copy;
        EXPECT_EQ(PM_Copy(&copy, v.get()), 1);
        EXPECT_NE(copy.projection.hInstanceData, v->projection.hInstanceData);
        EXPECT_EQ(copy.worldPoints.handle, 0u);
        PM_Destructor(&copy);
    }
    EXPECT_NE(v->worldPoints.handle, 0u);
    // A thousandth of a degree is 3600 map units, so this is 0.142 degrees west and 51.501 degrees
    // north. The call below works only if destroying the copy left the source's module and
    // instance data alone.
    const MAP_COORDPT london{-142 * 3600, 51501 * 3600};
    MAP_COORDPT grid;
    EXPECT_EQ(v->projection.Forward(v->projection.hInstanceData, &london, &grid, 1), 1);
}

TEST(ViewRecord, CopyFailsWhenTheModuleIsGone)
{
    ModuleSandbox sandbox;
    sandbox.Register("tm", "tm.so");
    ScopedView v;
    ASSERT_TRUE(MakeProjected(v.get(), "BNG"));
    // The source goes on holding its loaded module; the copy fails because it has to load the file
    // anew.
    std::filesystem::remove(sandbox.modulesFolder() + "tm.so");
    PresentationManager copy;
    EXPECT_EQ(PM_Copy(&copy, v.get()), 0);
    EXPECT_EQ(copy.projection.hLib, 0u) << "the copy has no projection";
    PM_Destructor(&copy);
}

TEST(ViewRecord, ErasedRectangleCollectsInvalidations)
{
    ScopedView v;
    const HWND w = CreateHeadlessWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    SetClientSize(w, 100, 100);
    // The rectangle enclosing both is (10, 5, 40, 20): left and bottom come from a, top and right
    // from b.
    const RECT a{10, 10, 20, 20}, b{30, 5, 40, 15};
    PM_InvalidateRect(v.get(), w, &a, 0);
    EXPECT_EQ(v->erasedFlag, 1);
    PM_InvalidateRect(v.get(), w, &b, 0);
    EXPECT_EQ(v->erasedRect.left, 10);
    EXPECT_EQ(v->erasedRect.top, 5);
    EXPECT_EQ(v->erasedRect.right, 40);
    EXPECT_EQ(v->erasedRect.bottom, 20);
    RECT update;
    EXPECT_TRUE(GetUpdateRect(w, &update, FALSE));
    PM_InitErasedRect(v.get());
    EXPECT_EQ(v->erasedFlag, 0);
    EXPECT_EQ(v->erasedRect.right, 0);
    DestroyWindow(w);
}
