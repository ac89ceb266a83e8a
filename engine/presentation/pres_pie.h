// The pie chart presentation: a pie at each map object named in the data,
// one slice per column sized by the column's value, the pie's radius fixed
// or graduated by the object's total (linearly or area-true), slices
// exploded by their columns' fractions and labelled with their values.
#pragma once

#include "engine/kernel/kernel_types.h"
#include "engine/presentation/pres_pie_block.h"
#include "platform/types.h"

#include <cstdint>
#include <string>
#include <vector>

struct FailureReport;

// The text make and the pie page give for a presentation of more columns
// than a pie has slices.
inline constexpr char kPieTooManyColumns[] = "A pie chart shows at most 32 columns.";
inline constexpr char kPieHighRefused[] = "The high diameter must be a number of centimetres, such as 2.5.";
inline constexpr char kPieLowRefused[] = "The low diameter must be a number of centimetres, such as 0.5.";

// The radius of a pie in map units from the block's flags and extremes and
// the radii rHi and rLo converted to map units; -1 for no pie: a total that
// is no number, (area true) a negative total or a value high of 0 or less,
// or a radius below 0 or beyond the coordinates. A total of 0 or less
// otherwise has its radius (its pie draws no slice).
int64_t PieRadius(uint16_t flags, double total, double valueHigh, double valueLow, double rHiMap,
                  double rLoMap);

// One slice as the display places it (window coordinates, y downward).
struct PieSlice {
    int column = 0;
    bool full = false;  // the column is the whole pie: an ellipse
    bool drawn = false; // a GDI pie (or the ellipse) is drawn
    double sweep = 0;   // radians
    POINT start{}, end{}, label{};
    int dx = 0, dy = 0; // explode offset
};
// The slices of a pie of radius r (pixels) at (cx, cy): columns of value 0
// or less get none; a column equal to the total fills the pie and ends the
// slices; the others follow counter-clockwise from three o'clock, each of
// sweep value * 6.28 / total. emax: the largest explode fraction met.
// Without labels (and not exploded) the labels' points are left at the
// centre.
std::vector<PieSlice> PieSlices(const std::vector<double> &values, double total, int r, int cx, int cy,
                                const std::vector<double> &explode, bool exploded, double *emax,
                                bool labels = true);

// Draws the slices (PieSlices) of a pie of radius r at (cx, cy) as the map
// draws them: each drawn slice a GDI pie (a full one an ellipse) in its
// column's colour, outlined with the context's pen.
void PieSlicesDraw(HDC dc, const std::vector<PieSlice> &slices, int r, int cx, int cy,
                   const std::vector<COLORREF> &colours);

// The pie's column values of a presentation object (at most kPieMaxColumns,
// and at most what its data space holds) and its anchor; false when it holds
// no anchor.
bool PiePresentRead(OBJectKernel *kernel, OBJHANDLE present, MAP_COORDPT *anchor,
                    std::vector<double> *values);

extern "C" {

void PieDefault(HWND window, OBJHANDLE descr);
int PieWizard(HWND window, OBJHANDLE descr);
// 0 when the presentation has more columns than a pie has slices (the
// report that tells so is dropped; see below); else 1.
int MakePie(HWND window, OBJHANDLE descr);
void ActualizePie(HWND window, OBJHANDLE descr);
void PresPieDisplay(HWND window, HDC dc, OBJHANDLE present, uint16_t mode);

} // extern "C"

// The same, putting into *failure (when given) the box that tells the user
// there are too many columns, or an empty one.
int MakePie(HWND window, OBJHANDLE descr, FailureReport *failure);
