// libmap.so is made of the subsystem libraries linked whole; this file gives
// the shared library a translation unit of its own and its start-up.
#include "engine/map.h"
#include "engine/window/engine_startup.h"

namespace {

// The library's load is its start-up, as a process attach is for a Windows
// library: the kernel's part (MapLibraryStartup) starts itself with the
// kernel, and here the whole engine starts, so that a module loaded beside
// the program (a converter, a projection) finds it started before any map
// window exists. Programs that link the floors statically start the engine
// themselves (EngineStartup).
const bool engineStarted = (EngineStartup(), true);

} // namespace
