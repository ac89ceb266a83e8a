// The dot density presentation: one data column shown as dots scattered
// inside polygons, each dot standing for the value per dot. Make and
// actualize accumulate each polygon's value in its presentation object
// (groups share theirs out over their polygons by area); the polygon
// painter calls PresDotDensityDisplay after drawing each polygon, which
// regenerates the dots from a fixed seed on every paint.
#pragma once

#include "engine/kernel/coords.h"
#include "engine/kernel/kernel_types.h"
#include "engine/presentation/pres_dots_block.h"
#include "platform/types.h"

#include <cstdint>
#include <functional>
#include <vector>

// The pseudo-random numbers of one drawing of dots: the linear congruential
// generator of the C standard's example (state = state * 1103515245 +
// 12345 modulo 2^32; each draw is bits 16 to 30 of the new state),
// integers 0 to kDotRandomMax. Each drawing owns one, seeded with the
// descriptor's handle, so the same seed gives the same dots and paints on
// several threads cannot disturb each other.
inline constexpr int kDotRandomMax = 32767;
class DotRandom {
public:
    explicit DotRandom(uint32_t seed) : state_(seed) {}
    int Next()
    {
        state_ = state_ * 1103515245u + 12345u;
        return int((state_ >> 16) & 0x7FFF);
    }
    // Two draws, as two calls of Next() give them; the state steps over
    // the first (multiplier and increment of two steps in one), so that a
    // drawing's chain of states takes one multiplication a candidate.
    void NextTwo(int *first, int *second)
    {
        const uint32_t between = state_ * 1103515245u + 12345u;
        state_ = state_ * 0xC2A29A69u + 0xD3DC167Eu;
        *first = int((between >> 16) & 0x7FFF);
        *second = int((state_ >> 16) & 0x7FFF);
    }

private:
    uint32_t state_;
};

// The offset of a random candidate within an extent (0 to 2^32 - 1):
// draw / kDotRandomMax * extent in doubles, truncated. Worked out in whole
// numbers: unless draw * extent divides evenly, the quotient lies at least
// 1 / kDotRandomMax from a whole number, far beyond the doubles' rounding
// (under 2^-19 for these extents), so both truncate alike; an even
// division, where the doubles may fall just short, takes their way.
inline int64_t DotRandomOffset(int draw, int64_t extent)
{
    const int64_t product = int64_t(draw) * extent;
    const int64_t quotient = product / kDotRandomMax;
    if (product != quotient * kDotRandomMax)
        return quotient;
    return int64_t(draw / double(kDotRandomMax) * double(extent));
}

// Candidates outside the polygon after which a drawing gives up.
inline constexpr int64_t kDotMaxMisses = 32767;

// The shares of a group's value over its member polygons, in reference
// order, by their areas: polygon k gets area_k / A * value, and the first
// R of them one value per dot more, R being the dots the truncation of
// each polygon's count lost. Empty (nothing to distribute) for a value per
// dot of 0 or less, a total area of 0 or less, or numbers that are not
// finite.
std::vector<double> DotDensityGroupShares(const std::vector<double> &areas, double value, double valuePerDot);

// The number of dots of a value: value / value per dot truncated, times the
// visible share plus 0.5 truncated, at most cap. 0 for a value per dot or a
// value of 0 or less and for numbers that are not finite.
int64_t DotDensityCount(double value, double valuePerDot, double share, int64_t cap);

// Where one drawing scatters its dots (world coordinates, y upward).
struct DotScatter {
    MAP_COORDRECT placement; // the visible part of the polygon's rectangle
    double area = 0;         // of the polygon as drawn (its visible part)
    int64_t count = 0;       // dots to place
    bool random = true;      // else on a regular grid from the placement's corner
    uint32_t seed = 0;
};
// Places the dots: each candidate goes to inside(); dot() gets those
// inside. Random candidates spread over the placement rectangle; a regular
// grid of step sqrt(area / count) runs from half a step left of and below
// the placement's lower left corner, row by row upward, and once its rows
// are used up the rest are placed at random. Gives up after kDotMaxMisses
// candidates outside, or when stop() (asked every 256 candidates) says so.
// The number of dots placed.
int64_t DotDensityScatter(const DotScatter &scatter, const std::function<bool(const MAP_COORDPT &)> &inside,
                          const std::function<void(const MAP_COORDPT &)> &dot,
                          const std::function<bool()> &stop);

extern "C" {

// The fixed defaults into a dot density descriptor's block.
void DotDensityDefault(HWND window, OBJHANDLE descr);
void MakeDotDensity(HWND window, OBJHANDLE descr);
void ActualizeDotDensity(HWND window, OBJHANDLE descr);
// The dots of the polygon's dot density presentations. points: the polygon
// as drawn (world coordinates when the view projects, else its map
// points); clipped: its visible part in world coordinates when the painter
// clipped it, else null. The mode word is not used.
void PresDotDensityDisplay(HWND window, HDC dc, uint16_t mode, OBJHANDLE polygon, const MAP_COORDPT *points,
                           int32_t count, const MAP_COORDPT *clipped, int32_t clippedCount);

} // extern "C"
