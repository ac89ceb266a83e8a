// The engine's start-up: it makes the one record of the services that the
// floors below ask of the floors above them (the kernel's, the view's window
// services, the editing floor's, and how the boxes the floors below hand up
// are shown), and checks that every entry is there. The kernel's, the
// view's and the editing floor's parts and the boxes asked with a window or
// store at hand travel with the window records and stores made with the
// record; the two process-wide boxes are entered in their floors. Nothing
// else fills these services: a reader finds every provider in
// EngineServicesOfAllFloors.
//
// The engine is started explicitly: each map window record's construction
// (WndRes_Constructor) calls EngineStartup and fills the record with what it
// gives; a program that uses the engine's floors without a window record
// calls it itself and makes its stores with it (KernelNew(EngineStartup())). It
// registers no class: the kernel's start-up (MapLibraryStartup) decides when
// that happens, and takes the procedures entered here.
#pragma once

#include "engine/editing/upper_services.h"
#include "engine/kernel/upper_boxes.h"
#include "engine/kernel/upper_services.h"
#include "engine/kernel/visible_error.h"
#include "engine/view/projection/projection_manager.h"
#include "engine/view/viewrecord/view_zoom.h"

#include <string>
#include <vector>

struct EngineServices {
    KernelUpperServices kernel;
    ViewWindowServices view;
    EditingUpperServices editing;
    // The boxes the floors below hand up with a window or store at hand: a
    // grid's failure met on a notice over the map, the polygon doctor's
    // question over its window (its answer is the user's) and the map
    // file's save form with its "Save Selection" check box. They travel
    // with the record (EngineServiceParts::boxes).
    EngineBoxServices boxes;
    // The projections' warnings and the internal-error boxes are entered
    // once per process in their floors instead: they are met with no window
    // or store at hand (a projection module loading, a handle check), and
    // how a box is shown is the program's choice, one for all its windows.
    ProjectionWarningHandler projectionWarning;
    InternalErrorBoxShow internalErrorBoxShow;
};

// The record of the whole engine, each entry from the floor that answers it.
EngineServices EngineServicesOfAllFloors();
// The names of the entries of the record that are empty, in order; the
// view's strip filling may stay empty (no strip is filled then).
std::vector<std::string> MissingEngineServices(const EngineServices &services);
// Enters in their floors the parts of a complete record that do not travel
// with the stores (the process-wide boxes); a record with an empty entry is
// refused and nothing is entered: the names of the empty entries (none when
// the record was entered).
std::vector<std::string> InstallEngineServices(const EngineServices &services);

// Starts the engine once (later calls only give its record): the screen's
// fonts, the class procedures of the floors, and the record of
// EngineServicesOfAllFloors, which lives as long as the program and is given
// to every window record (and through it every store) the window floor
// fills. A record with an empty entry is a fault of the build, reported on
// the error output before the program stops.
const EngineServiceParts &EngineStartup();
