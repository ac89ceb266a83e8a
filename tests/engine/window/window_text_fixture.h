// The text tests' window and helpers (tests/engine/view/text/text_fixture.h)
// on a whole map window: the page object and page set-up of the window
// floor, the engine's services.
#pragma once

// First: the class table's headers use names that Qt's headers define as
// macros.
#include "tests/engine/window/window_fixture.h"

#include "engine/editing/window_level/page.h"
#include "tests/engine/view/text/text_fixture.h"

class WindowTextTest : public TextTestOn<MapWindowTest> {
protected:
    void attachWithPage() override
    {
        attach();
        ASSERT_NE(PageGetFromWindow(window), 0u);
    }
};
