// What the view floor gives the kernel below it: the class procedures of
// texts and rasters, the clipper of the point-list conversions, and the
// kernel's services that the view answers (a view's stored projection,
// identifier labels as text objects). The engine's start-up
// (engine/window/engine_startup.h) enters them with the rest; a program of
// the view floor alone enters them itself.
#pragma once

#include "engine/kernel/upper_services.h"

// Enters the class procedures of texts and rasters and the point-list
// clipper (again: the same procedures, nothing more).
void ViewFloorStartup();
// Fills the kernel's services that the view floor answers, leaving the
// others as they are.
void ViewFloorKernelServices(KernelUpperServices *services);
