// What the document converter tests share: a built module loaded by full
// path with its entries, a map window to import into, a summary of a map's
// objects to compare two maps by, and the messages the modules show.
#pragma once

#include "engine/kernel/coords.h"
#include "engine/kernel/kernel_types.h"
#include "engine/kernel/layers.h"
#include "engine/view/raster/converter_entries.h"
#include "engine/view/text/window_text.h"
#include "engine/editing/window_level/window_children.h"
#include "engine/editing/window_level/window_layers.h"
#include "engine/editing/window_level/window_objects.h"
#include "engine/editing/window_level/window_points.h"
#include "platform/message_box.h"
#include "platform/module.h"
#include "test_paths.h"
#include "tests/engine/window/window_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Owns the module's handle and unloads it at the end. Copying is ruled out because two owners
// would free the same handle twice. Pointers got through Entry are good for as long as this object
// lives.
class LoadedModule {
public:
    // A module that cannot be loaded leaves the handle at 0 without throwing, so a test has to ask
    // Loaded before it uses the entries.
    explicit LoadedModule(const std::string &file)
        : module_(LoadLibraryA((std::string(MAP_MODULES_DIR) + "/" + file).c_str()))
    {
    }
    ~LoadedModule()
    {
        if (module_)
            FreeLibrary(module_);
    }
    LoadedModule(const LoadedModule &) = delete;
    LoadedModule &operator=(const LoadedModule &) = delete;

    bool Loaded() const { return module_ != 0; }
    // The cast is unchecked: F must be the exact type of the exported function. A name the module
    // does not export gives null.
    template <typename F>
    F Entry(const char *name) const
    {
        return reinterpret_cast<F>(GetProcAddress(module_, name));
    }
    std::string LastError() const
    {
        auto f = Entry<GormConverterLastErrorFn>(kGormConverterLastErrorEntry);
        // A module without this entry gives an empty text. The result is a string of its own and
        // stays as it is when a later call sets another error.
        return f ? f() : "";
    }

private:
    HMODULE module_;
};

// Captures the message boxes for the length of a test.
class MessageCatcher {
public:
    // The hook answers OK at once, so no box waits for a user. It holds a pointer to this object,
    // which must stay where it was made. The message list is declared before the saved hook and so
    // exists before the new hook is installed.
    MessageCatcher()
        : previous_(SetMessageBoxHook([this](const MessageBoxRequest &r) {
              messages.push_back(r);
              return IDOK;
          }))
    {
    }
    // Puts back the hook found at the start, so catchers can be nested if the inner one goes
    // first.
    ~MessageCatcher() { SetMessageBoxHook(previous_); }
    std::vector<MessageBoxRequest> messages;

private:
    MessageBoxHook previous_;
};

// A second map window beside the fixture's own.
struct ExtraWindow {
    // The resources are constructed before the window and attached once it has its size. The
    // destructor takes them down while the window they are attached to still exists.
    ExtraWindow()
    {
        WndRes_Constructor(&rec);
        window = CreateHeadlessWindow(nullptr);
        SetClientSize(window, 400, 300);
        WndRes_AttachToWindow(&rec, window, 1);
    }
    ~ExtraWindow()
    {
        WndRes_Destructor(&rec);
        DestroyWindow(window);
    }
    _WNDRES rec;
    HWND window = 0;
};

// The first call has no buffer and gives the count, the second fills a list of that size. A
// negative count is raised to 0, as it would otherwise turn into a huge size.
inline std::vector<OBJHANDLE> LayerObjects(HWND window, OBJHANDLE layer)
{
    int32_t count = 0;
    CHILDREN_Get(window, layer, &count, nullptr, 0, 1);
    std::vector<OBJHANDLE> objects(size_t(std::max(count, 0)));
    CHILDREN_Get(window, layer, &count, objects.data(), int32_t(objects.size()), 1);
    return objects;
}

// A space goes before each point, the first included, so callers add none: two points give " 0,0
// 100,0".
inline std::string PointsText(const std::vector<MAP_COORDPT> &pts)
{
    std::string s;
    for (const MAP_COORDPT &p : pts)
        s += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    return s;
}

// One line per object, by layer in drawing order: layer number and name,
// kind, points (a text's anchor, string, face, size, style, colour and
// rotation) and identifier.
inline std::vector<std::string> DescribeMap(HWND window)
{
    // The result is meant for comparing whole maps, so handles are left out: they may differ
    // between two maps of equal content. The parcel of the miff tests reads "5 Parcels: polygon
    // 0,0 2000,0 2000,1500 0,1500 id A1/Oak".
    std::vector<std::string> lines;
    int32_t n = 0;
    map_layers_Get(window, &n, nullptr, 0);
    std::vector<OBJHANDLE> layers(size_t(std::max(n, 0)));
    map_layers_Get(window, &n, layers.data(), int32_t(layers.size()));
    for (OBJHANDLE layer : layers) {
        int32_t number = 0;
        char layerName[64] = {};
        map_layer_Get(window, layer, nullptr, nullptr, 0, &number, layerName, sizeof layerName, nullptr,
                      nullptr, nullptr, nullptr, nullptr, nullptr);
        if (number == PAGE_LAYER_NUMBER)
            continue; // the page is the window's own
        for (OBJHANDLE object : LayerObjects(window, layer)) {
            std::string line = std::to_string(number) + " " + layerName + ":";
            const int type = map_object_type_Get(window, object);
            if (type == MOT_POLYGON || type == MOT_POLYLINE) {
                // Both functions have the same signature, so one pair of calls, count first and
                // then points, serves the two kinds.
                auto get = type == MOT_POLYGON ? map_polygon_Get : map_polyline_Get;
                int32_t total = 0;
                get(window, object, &total, nullptr, 0);
                std::vector<MAP_COORDPT> pts(size_t(std::max(total, 0)));
                get(window, object, &total, pts.data(), int32_t(pts.size()));
                line += (type == MOT_POLYGON ? " polygon" : " polyline") + PointsText(pts);
            } else if (type == MOT_TEXT) {
                char text[256] = {}, face[64] = {};
                MAP_COORDPT anchor{};
                int32_t size = 0;
                int style = 0, rotation = 0, escapement = 0;
                COLORREF colour = 0;
                uint16_t flags = 0;
                map_text_Get(window, object, nullptr, text, sizeof text, &anchor, face, sizeof face, &size,
                             &style, &colour, &rotation, &escapement, &flags);
                line += std::string(" text \"") + text + "\"" + PointsText({anchor}) + " " + face + " " +
                        std::to_string(size) + " " + std::to_string(style) + " " + std::to_string(colour) +
                        " " + std::to_string(rotation);
            } else {
                // Another kind is told by its type number alone, so a change in its points would
                // not show in a comparison.
                line += " type " + std::to_string(type);
            }
            char code[16] = {}, name[40] = {};
            // The identifier is added just when the call reports one, so an object without it has
            // no "id" in its line.
            if (map_object_id_Get(window, object, code, sizeof code, name, sizeof name, nullptr, nullptr))
                line += std::string(" id ") + code + "/" + name;
            lines.push_back(line);
        }
    }
    return lines;
}

// The result of the call is not checked. The handle starts at 0 and is returned as the call leaves
// it.
inline OBJHANDLE MakeLayer(HWND window, int32_t number, const char *name)
{
    OBJHANDLE layer = 0;
    map_layer_Create(window, &layer, nullptr, 0, number, name, 0xFF, -1, 0, 1, LDF_VISIBLE | LDF_SELECTABLE,
                     LAYER_FLAGS_KEEP, 0);
    return layer;
}

inline OBJHANDLE PutOn(HWND window, OBJHANDLE layer, OBJHANDLE object)
{
    CHILDREN_Add(window, layer, &object, 1, 0, 0);
    return object;
}
