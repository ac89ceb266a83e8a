// A map window for the presentation floor's tests: the editing floor's
// window (tests/engine/editing/editing_window_fixture.h) with the
// presentations' text style, kernel notices and editing services entered
// in the window's record.
#pragma once

#include "engine/editing/upper_services.h"
#include "engine/presentation/presentation_startup.h"
#include "tests/engine/editing/editing_window_fixture.h"

class PresentationWindowTest : public EditingWindowTest {
protected:
    void enterFloor() override
    {
        EditingWindowTest::enterFloor();
        PresentationFloorStartup();
        PresentationKernelServices(&kernelServices);
        PresentationEditingServices(&editingServices);
    }
};

// The same, attached to its window from the start.
class AttachedPresentationWindowTest : public PresentationWindowTest {
protected:
    void SetUp() override
    {
        PresentationWindowTest::SetUp();
        if (!HasFatalFailure())
            attach();
    }
};
