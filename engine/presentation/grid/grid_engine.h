// A grid presentation at run time: the computation record of each grid
// (kept in a table of the process, keyed by store and descriptor, never in
// the stored block), its settings in the registry, the samples read from
// the presentation's first column, the area polygons, the computation under
// the progress window, the stored values, and the kind's entries that the
// presentation driver calls.
#pragma once

#include "engine/map_export.h"
#include "engine/kernel/coords.h"
#include "engine/kernel/failure_report.h"
#include "engine/kernel/kernel_types.h"
#include "engine/presentation/grid/grid_interpolation.h"
#include "engine/presentation/grid/polygon_list.h"
#include "engine/presentation/grid_block.h"
#include "platform/types.h"

#include <functional>
#include <string>
#include <vector>

class CProcessingDlg;

struct GridEngine {
    RangeHeader ranges{}; // highest and lowest grid value at 32 and 40
    MAP_COORDRECT extent{};
    OBJHANDLE descr = 0;
    HWND window = 0;
    int32_t columns = 0, rows = 0;
    int32_t method = GRID_METHOD_KRIGING;
    int32_t applyTo = GRID_APPLY_ENTIRE_MAP;
    uint8_t showAll = 1, saveToSheet = 1;
    uint8_t recompute = 1; // the grid must be computed again
    uint8_t acquired = 0;  // taken from a lattice: not recomputed on object changes
    int32_t model = GRID_VARIOGRAM_EXPONENTIAL;
    int32_t limit = 10, power = 2, duplicates = GRID_DUPLICATES_DISCARD;
    double dx = 10.0, dy = 10.0;
    double range = 0.0;
    CPolygonList polygons;
    std::vector<MAP_COORDPT> positions;
    std::vector<GridSample> samples;
    std::vector<double> values;
    std::string sampleError; // why the last reading found no samples
};

// The block of a grid descriptor (false for another class, type or a data
// space shorter than the block). Writing keeps the engine word 0.
MAP_EXPORT bool GridBlockRead(OBJectKernel *kernel, OBJHANDLE descr, GridTypeBlock *out);
MAP_EXPORT bool GridBlockWrite(OBJectKernel *kernel, OBJHANDLE descr, const GridTypeBlock &block);
// The stored values and polygon list behind the intervals; false when the
// block's counts do not fit its data space.
MAP_EXPORT bool GridStoredValues(OBJectKernel *kernel, OBJHANDLE descr, std::vector<double> *values,
                                 std::vector<OBJHANDLE> *polygons);

// The engine of the descriptor shown in the window, null when there is
// none. GridEngineFor makes one from the block when there is none (apply
// to sampled objects, power 1, all samples, average duplicates,
// exponential model; the samples read).
MAP_EXPORT GridEngine *GridEngineFind(HWND window, OBJHANDLE descr);
GridEngine *GridEngineFor(HWND window, OBJHANDLE descr);
// Drops the engine of a descriptor, or every engine of a store.
MAP_EXPORT void GridEngineRelease(OBJectKernel *kernel, OBJHANDLE descr);
void GridEnginesRelease(OBJectKernel *kernel);

void GridSettingsLoad(GridEngine &engine);
// False when a value could not be written or kept on disk.
bool GridSettingsSave(const GridEngine &engine);

// Reads the samples from the presentation's first column; false with a
// message for the user in *error when the column has no positions or a row
// cannot be read.
bool GridReadSamples(GridEngine &engine, std::string *error);
void GridAreasCollect(GridEngine &engine);
// Takes the samples as a ready lattice, running along x (or along y) first
// with steps equal within 10% of the first: columns, rows, cell size,
// extent and values from them, the acquired mark set. false, after "Too
// few columns" for a run shorter than 3 (or fewer than 3 samples), after a
// reason when the samples cannot be read, when the runs do not repeat the
// first one's places at equal steps across, when the samples do not fill
// whole runs or make more cells than a grid holds, or without a message
// when the first two share their position. A refused lattice changes
// neither the grid nor its value range.
// *failure (when given) gets the box that tells the user, or an empty one.
bool GridAcquireLattice(GridEngine &engine, FailureReport *failure);
bool PolygonHoldsSample(const GridEngine &engine, OBJHANDLE polygon);
// Engine to block: highest and lowest value, columns, rows, show all,
// extent, method and apply to.
void GridEngineToBlock(const GridEngine &engine, GridTypeBlock &block);

// Computes the grid under the progress window; false when it failed (with
// the box that tells the user in *failure, when given) or was cancelled
// (with an empty one).
bool GridCompute(GridEngine &engine, FailureReport *failure);
// Writes the values and the polygon list behind the intervals, growing the
// data space when needed; false when the store refuses the size.
bool GridStoreValues(GridEngine &engine);

// Lets tests see each progress window the computation pumps (they may
// press its Cancel); an empty function removes the observer.
MAP_EXPORT void SetGridProgressObserver(std::function<void(CProcessingDlg &)> observer);

// Without a report, a failure to tell the user is dropped (see below).
extern "C" {
MAP_EXPORT void ModifyGrid(OBJHANDLE descr, HWND window);
bool DuplicatedOrContains(OBJHANDLE polygon, HWND window);
void GridMake(HWND window, OBJHANDLE descr, int isNew);
void GridActualize(HWND window, OBJHANDLE descr);
void GridDefaults(HWND window, OBJHANDLE descr);
int GridDisplay(HWND window, HDC dc, OBJHANDLE present);
void GridPresOnObjectChanged(HWND window, OBJectKernel *kernel, OBJHANDLE polygon, uint32_t unused,
                             int windowGiven);
}

// The same, putting into *failure (when given) why the grid could not be
// computed or its samples read, when the user is to be told (a box with a
// stop sign and the default caption), or an empty report. Its caller shows
// it: the presentation driver hands it on to its own, the control shows it,
// and the queued polygon-change notices hand it to ShowPresNoticeFailure.
MAP_EXPORT void ModifyGrid(OBJHANDLE descr, HWND window, FailureReport *failure);
void GridMake(HWND window, OBJHANDLE descr, int isNew, FailureReport *failure);
void GridActualize(HWND window, OBJHANDLE descr, FailureReport *failure);
void GridPresOnObjectChanged(HWND window, OBJectKernel *kernel, OBJHANDLE polygon, uint32_t unused,
                             int windowGiven, FailureReport *failure);

// The kernel's hook for a polygon that reported its rectangle to a holder:
// the grids that follow it are recomputed after the message has returned.
void GridPolygonChanged(OBJectKernel *kernel, OBJHANDLE polygon);
