// A map window for the editing floor's tests, made by the editing floor and
// the floors below it: the view floor's window (view_window_fixture.h) with
// the editing floor's class procedures and services entered in the window's
// record (its kernel, window and editing services), a page set-up
// block with the default sheet (as the window's page set-up writes out a
// block never set, with no printer and no settings; the paper's name
// aside), the page made and fitted to it, and the display brought up to
// date.
#pragma once

#include "engine/editing/display_pass.h"
#include "engine/editing/upper_services.h"
#include "engine/editing/window_level/editing_startup.h"
#include "engine/editing/window_level/page.h"
#include "engine/editing/window_level/view_display.h"
#include "platform/global_memory.h"
#include "tests/engine/view/view_window_fixture.h"

class EditingWindowTest : public ViewWindowTest {
protected:
    // As the window goes: a drawing pass stops first.
    void TearDown() override
    {
        StopAndWaitDrawing(&rec);
        ViewWindowTest::TearDown();
    }
    void enterFloor() override
    {
        EditingFloorStartup();
        editingServices = recordServices.editing ? *recordServices.editing : EditingServicesNotStarted();
        recordServices.editing = &editingServices;
        EditingFloorKernelServices(&kernelServices);
        viewServices = EditingWindowServices();
    }
    void fill() override
    {
        ViewWindowTest::fill();
        rec.pageSetup = GlobalAlloc(GHND, sizeof(VPSetup));
        ASSERT_NE(rec.pageSetup, HGLOBAL(0));
        auto *sheet = static_cast<VPSetup *>(GlobalLock(rec.pageSetup));
        ASSERT_NE(sheet, nullptr);
        sheet->paperWidth = VP_DEFAULT_WIDTH;
        sheet->paperHeight = VP_DEFAULT_HEIGHT;
        sheet->leftMargin = sheet->topMargin = sheet->rightMargin = sheet->bottomMargin = VP_DEFAULT_MARGIN;
        sheet->paperNumber = 256; // the custom paper's code
        sheet->orientation = VP_ORIENT_PORTRAIT;
        GlobalUnlock(rec.pageSetup);
    }
    // What the window's stores ask of the floors above the editing floor:
    // an engine's not started (or the one the test started from), over which
    // a test enters its stand-ins.
    EditingUpperServices editingServices;

    // As the control attaches: with the page.
    void attach() override
    {
        ViewWindowTest::attach();
        ASSERT_EQ(WndResAttachPage(&rec), 1);
        PM_InitDisplaySettings(rec.displayView, window);
    }
};

// The same, attached to its window from the start.
class AttachedEditingWindowTest : public EditingWindowTest {
protected:
    void SetUp() override
    {
        EditingWindowTest::SetUp();
        if (!HasFatalFailure())
            attach();
    }
};
