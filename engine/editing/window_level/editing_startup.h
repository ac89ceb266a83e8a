// What the editing floor gives the floors below it: the view floor's class
// procedures (view_startup.h) with those of pages and nails, the kernel's
// services that editing and the floors below answer (a view's projection,
// identifier labels, the page fitted to its set-up, the measures), and the
// view's window services (a drawing pass stopped, the vertex bitmap, the
// page's origin and extent). The engine's start-up enters them with the
// rest; a program of the editing floor and below enters them itself.
#pragma once

#include "engine/kernel/upper_services.h"
#include "engine/kernel/window_record.h"
#include "engine/view/viewrecord/view_zoom.h"

// Enters the class procedures of texts, rasters, pages and nails and the
// point-list clipper.
void EditingFloorStartup();
// Fills the kernel's services that the editing floor and the floors below
// answer, leaving the others as they are.
void EditingFloorKernelServices(KernelUpperServices *services);
// The view's window services, all of them: the vertex bitmap's, a drawing
// pass stopped and waited for, the page's origin and extent.
ViewWindowServices EditingWindowServices();

// Gives a bound record its page: made with the start origin and extent,
// then fitted to the page set-up. 0 without a window or when no page could
// be made.
int WndResAttachPage(_WNDRES *rec);
