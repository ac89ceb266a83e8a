// A map window for the view floor's tests, made by the view floor alone: the
// engine's class table with the view's class procedures entered, a record
// filled with the fixture's own kernel and window services (the view
// floor's) and bound
// by the view floor's part of its life (window_record_life.h: no page set-up
// block, no page object), and a headless window of 400 x 300 pixels with its
// own registry and profile folders. The window floor's start-up is not
// linked here: what a floor above would answer, a test enters itself (a
// page: usePage), and a kernel or view service asked with none entered stops
// the program, naming it.
#pragma once

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/upper_services.h"
#include "engine/view/viewrecord/view_startup.h"
#include "engine/view/viewrecord/window_record_life.h"
#include "platform/window.h"
#include "tests/support/temp_settings.h"

#include <gtest/gtest.h>

class ViewWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearClassTable();
        ASSERT_EQ(InitGraphClasses(0), 1);
        enterFloor();
        fill();
        if (HasFatalFailure())
            return;
        window = CreateHeadlessWindow(windowProc());
        SetClientSize(window, 400, 300);
    }
    void TearDown() override
    {
        WndResFree(&rec);
        DestroyWindow(window);
    }

    // What the floor of the tests gives the floors below it: here the view
    // floor's class procedures, kernel services (those the record is filled
    // with) and window services.
    virtual void enterFloor()
    {
        ViewFloorStartup();
        ViewFloorKernelServices(&kernelServices);
        viewServices = WndResVertexBitmapServices();
    }
    // Fills the record, with the fixture's services.
    virtual void fill() { ASSERT_EQ(WndResFill(&rec, recordServices), 1); }
    // Before SetUp: the record's services start from an engine's (a program
    // that links the floors above and started the engine), each floor's
    // fixture entering its own over them.
    void startFrom(const EngineServiceParts &engine)
    {
        kernelServices = *engine.kernel;
        viewServices = *engine.view;
        recordServices.editing = engine.editing;
    }
    // As the control binds the record to its window (the page aside).
    virtual void attach() { ASSERT_EQ(WndResBind(&rec, window), 1); }
    // The window's own message handler; none by default.
    virtual WNDPROC windowProc() { return nullptr; }

    // The page that the window floor would keep: its origin and extent in
    // map units, read and set through the view's window services.
    void usePage(MAP_COORDPT origin, MAP_COORDPT extent)
    {
        page_ = {origin, extent};
        ViewWindowServices s = WndResVertexBitmapServices();
        s.pageOrgExt = [this](HWND, MAP_COORDPT *o, MAP_COORDPT *e) {
            *o = page_.origin;
            *e = page_.extent;
            return true;
        };
        s.pageSetOrgExt = [this](HWND, const MAP_COORDPT *o, const MAP_COORDPT *e) {
            page_ = {*o, *e};
            return true;
        };
        viewServices = std::move(s);
    }

    TempSettingsFolders folders;
    // The kernel's services of the window's stores: an engine's not started,
    // over which each floor's fixture enters its own before the record is
    // filled.
    KernelUpperServices kernelServices = KernelServicesNotStarted();
    ViewWindowServices viewServices;
    // The record of the window's services; the floors above this one enter
    // their parts.
    EngineServiceParts recordServices{&kernelServices, nullptr, &viewServices};
    _WNDRES rec;
    HWND window = 0;

private:
    struct {
        MAP_COORDPT origin, extent;
    } page_{};
};

// The same, bound to its window from the start.
class AttachedViewWindowTest : public ViewWindowTest {
protected:
    void SetUp() override
    {
        ViewWindowTest::SetUp();
        if (!HasFatalFailure())
            attach();
    }
};
