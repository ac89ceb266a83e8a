// What the automation benchmark compares: the polygons a map holds after
// adding against the rings given, the objects each walk saw, and the layer
// numbers read.
#pragma once

#include "bench/support/bench_harness.h"

#include <cstdint>

namespace automation_bench {

// The polygons of a map, or of the rings given.
using Polygons = bench::ShapeTally;

// The map made holds exactly the polygons given.
inline bench::Verdict CheckAdded(const Polygons &made, const Polygons &given)
{
    return made.Compare("polygons", given);
}

// Each walk saw every one of the objects as a polygon.
inline bench::Verdict CheckSeen(int64_t ours, int64_t reference, int64_t objects)
{
    bench::Checker c;
    c.Equal("polygons seen by dispatch", ours, objects)
        .Equal("polygons seen by the engine", reference, objects);
    return c.Result();
}

// Each side read its layer's number as the engine holds it.
inline bench::Verdict CheckLayerNumbers(int32_t readLarge, int32_t largeNumber, int32_t readSmall,
                                        int32_t smallNumber)
{
    bench::Checker c;
    c.Equal("layer number read in the large map", readLarge, largeNumber)
        .Equal("layer number read in the small map", readSmall, smallNumber);
    return c.Result();
}

} // namespace automation_bench
