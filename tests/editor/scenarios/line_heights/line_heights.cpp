// Reads and gives heights to the polylines of a map document, which the
// control's automation cannot: the user scenarios check through it what a
// command did to lines with heights.
//   line_heights <document> [give]
// prints each polyline of the document on a line, its points as "x,y,z"
// ("x,y" for a polyline without heights); with "give" it first gives every
// polyline heights, each point x / 100 high, and saves the document.
// Exit code 0 when done; else a message on stderr.
#include "engine/kernel/layers.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/object_store.h"
#include "engine/editing/window_level/window_children.h"
#include "engine/editing/window_level/window_heights.h"
#include "tests/editor/scenarios/engine_window_program.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The polylines of the document read into the window's record: printed, and
// given heights first when asked.
void Heights(HWND window, const _WNDRES &rec, const char *document, bool give)
{
    if (ReadMapToKern(window, document, nullptr, nullptr, 0) != 1)
        throw std::runtime_error("the document could not be read");
    const OBJHANDLE layers = GetRootOBJKern(rec.kernel, rec.rootObject, CLASS_LAYERS);
    int32_t count = 0;
    CHILDREN_Get(window, layers, &count, nullptr, 0, 1);
    std::vector<OBJHANDLE> objects(size_t(count > 0 ? count : 0));
    if (count > 0)
        objects.resize(size_t(CHILDREN_Get(window, layers, &count, objects.data(), count, 1)));
    for (const OBJHANDLE object : objects) {
        int32_t total = 0;
        if (GetOBJectClassID(rec.kernel, object) != CLASS_POLYLINE ||
            map3d_polyline_Get(window, object, &total, nullptr, 0) < 0 || total <= 0)
            continue;
        std::vector<MAP3D_COORDPT> points(static_cast<size_t>(total));
        if (map3d_polyline_Get(window, object, &total, points.data(), total) != total)
            throw std::runtime_error("a polyline could not be read");
        if (give) {
            for (MAP3D_COORDPT &p : points)
                p.z = p.x / 100;
            if (map3d_polyline_Set(window, object, points.data(), total, 0) != 1)
                throw std::runtime_error("a polyline could not be given heights");
        }
        const bool heights = map3d_is_object_3d(window, object) == 1;
        std::string line;
        for (const MAP3D_COORDPT &p : points)
            line += (line.empty() ? "" : " ") + std::to_string(p.x) + "," + std::to_string(p.y) +
                    (heights ? "," + std::to_string(p.z) : "");
        std::printf("%s\n", line.c_str());
    }
    if (give && MapSave(window, document) != 1)
        throw std::runtime_error("the document could not be saved");
}

} // namespace

int main(int argc, char **argv)
{
    const bool give = argc == 3 && std::string(argv[2]) == "give";
    if (argc != 2 && !give) {
        std::fprintf(stderr, "usage: line_heights <document> [give]\n");
        return 2;
    }
    return RunOnMapWindow(argc, argv,
                          [&](HWND window, _WNDRES &rec) { Heights(window, rec, argv[1], give); });
}
