// What the macros benchmark compares: the map the macro left against the
// map the direct calls left (both built alike): every polygon's layer and
// selection, every layer's colours, the active layer.
#pragma once

#include "bench/support/bench_harness.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace macros_bench {

struct MapState {
    std::map<std::string, std::pair<std::string, bool>> objects; // identifier: layer name, selected
    std::map<std::string, std::pair<int32_t, int32_t>> layers;   // name: line and fill colour (-1: none)
    std::string active;
    bool operator==(const MapState &) const = default;
};

// Both maps end alike, polygon by polygon and layer by layer, with
// `objects` polygons; every macro run completed; and the runs changed the
// map from its `start` (a run that did nothing would leave both alike).
inline bench::Verdict CheckEnds(const MapState &macro, const MapState &direct, const MapState &start,
                                int64_t objects, int64_t failedRuns)
{
    bench::Checker c;
    c.Equal("macro runs that failed", failedRuns, 0);
    c.Equal("polygons (macro)", int64_t(macro.objects.size()), objects);
    c.Equal("polygons (direct calls)", int64_t(direct.objects.size()), objects);
    for (const auto &[id, placed] : direct.objects) {
        const auto ours = macro.objects.find(id);
        if (ours == macro.objects.end()) {
            c.Fail("polygon " + id + " is missing from the macro's map");
            break;
        }
        if (ours->second != placed) {
            c.Fail("polygon " + id + ": on " + ours->second.first +
                   (ours->second.second ? ", selected" : "") + " after the macro, on " + placed.first +
                   (placed.second ? ", selected" : "") + " after the direct calls");
            break;
        }
    }
    c.Equal("layers (macro)", int64_t(macro.layers.size()), int64_t(direct.layers.size()));
    for (const auto &[name, colours] : direct.layers) {
        const auto ours = macro.layers.find(name);
        if (ours == macro.layers.end())
            c.Fail("layer " + name + " is missing from the macro's map");
        else if (ours->second != colours)
            c.Fail("layer " + name + ": line and fill " + std::to_string(ours->second.first) + ", " +
                   std::to_string(ours->second.second) + " after the macro, " +
                   std::to_string(colours.first) + ", " + std::to_string(colours.second) +
                   " after the direct calls");
    }
    if (macro.active != direct.active)
        c.Fail("active layer " + macro.active + " after the macro, " + direct.active +
               " after the direct calls");
    int64_t moved = 0, recoloured = 0;
    for (const auto &[id, placed] : direct.objects) {
        const auto before = start.objects.find(id);
        moved += before == start.objects.end() || before->second.first != placed.first;
    }
    for (const auto &[name, colours] : direct.layers) {
        const auto before = start.layers.find(name);
        recoloured += before == start.layers.end() || before->second != colours;
    }
    c.True("the runs moved no polygon to another layer", moved > 0);
    c.True("the runs recoloured no layer", recoloured > 0);
    return c.Result();
}

} // namespace macros_bench
