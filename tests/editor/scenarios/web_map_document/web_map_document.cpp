// Writes a map document whose one object is a web map (WMS) raster naming
// an address, on a map in angles (36000 units to the degree), as a document
// made elsewhere holds one: the user scenarios open it in the editor.
//   web_map_document <document> <address>
// Exit code 0 when the document was written; else a message on stderr.
#include "engine/kernel/layers.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/object_classes.h"
#include "engine/view/projection/projection_module.h"
#include "engine/editing/window_level/object_wrappers.h"
#include "engine/window/window_rasters.h"
#include "engine/editing/window_level/window_view.h"
#include "tests/editor/scenarios/engine_window_program.h"

#include <cstdio>
#include <stdexcept>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: web_map_document <document> <address>\n");
        return 2;
    }
    return RunOnMapWindow(argc, argv, [&](HWND window, _WNDRES &rec) {
        int32_t sourceKind = 0, sourceUnit = 0, targetKind = 0, targetUnit = 0, areaUnit = 0, lengthUnit = 0;
        map_projection_Get(window, nullptr, nullptr, 0, nullptr, nullptr, 0, &sourceKind, &sourceUnit,
                           &targetKind, &targetUnit, &areaUnit, &lengthUnit);
        // Unit 6: hundredths of a second, 36000 to the degree.
        if (map_projection_Set(window, "", "", CS_SPHERIC, 6, CS_SPHERIC, 6, areaUnit, lengthUnit) != 1)
            throw std::runtime_error("the map's projection could not be set");
        const OBJHANDLE layers = GetRootOBJKern(rec.kernel, rec.rootObject, CLASS_LAYERS);
        const OBJHANDLE layer = CreateLayerOBJect(rec.kernel, layers, 1, "Web map");
        if (!layer || SetActiveLayer(window, layer) != 1)
            throw std::runtime_error("no layer for the raster");
        OBJHANDLE raster = 0;
        // The picture is fetched for the view when drawn: its place is the
        // view's, whatever is given here.
        if (map_RasterCreate2(window, &raster, argv[2], "WMS", 0, 0, 36, 36, 0, 1, 0, 0, 0) != 1 || !raster)
            throw std::runtime_error("the raster could not be made");
        if (MapSave(window, argv[1]) != 1)
            throw std::runtime_error("the document could not be saved");
    });
}
