// A map window for the presentation floor's tests: the editing floor's
// window (tests/engine/editing/editing_window_fixture.h) with the
// presentations' text style, kernel notices and editing services entered
// in the window's record.
#pragma once

#include "engine/editing/upper_services.h"
#include "engine/presentation/presentation_startup.h"
#include "engine/editing/window_level/window_layers.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/undo.h"
#include "tests/engine/editing/editing_window_fixture.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class PresentationWindowTest : public EditingWindowTest {
protected:
    void enterFloor() override
    {
        EditingWindowTest::enterFloor();
        PresentationFloorStartup();
        PresentationKernelServices(&kernelServices);
        PresentationEditingServices(&editingServices);
    }

    // The map as the file writer stores it.
    std::vector<char> savedBytes()
    {
        const std::string path = folders.path().toStdString() + "/saved.mpd";
        EXPECT_EQ(MapSave(window, path.c_str()), 1);
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Starts an undo history afresh, on a map given "Pres_Layer" first when
    // asked.
    void freshHistory(bool withPresLayer)
    {
        if (withPresLayer) {
            OBJHANDLE layer = 0;
            ASSERT_EQ(map_layer_Create(window, &layer, nullptr, 0, -1, "Pres_Layer", 0, -1, 0, 1, 3, 0, 1),
                      1);
        }
        ASSERT_EQ(map_UndoReset(window), 1);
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
