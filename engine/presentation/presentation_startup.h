// What the presentation floor gives the floors below it: the style a
// presentation gives a text, the kernel's notices that the grids follow (a
// polygon's new rectangle, a store's end), and the editing floor's drawing
// and moves of presentation and legend objects. The engine's start-up
// enters them with the rest; a program of the presentation floor and below
// enters them itself.
#pragma once

#include "engine/editing/upper_services.h"
#include "engine/kernel/upper_services.h"

// Enters the style a presentation gives a text.
void PresentationFloorStartup();
// Fills the kernel's services that the presentations answer, leaving the
// others as they are.
void PresentationKernelServices(KernelUpperServices *services);
// Fills the editing floor's services that the presentations answer (all
// but the cut by a cutter), leaving the other as it is.
void PresentationEditingServices(EditingUpperServices *services);
