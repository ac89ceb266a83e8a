// An editor map (TPMap) over the real map control, for the benchmarks of the
// editor's tools: the control library registered in a registry and profiles
// of the benchmark's own (in a temporary folder), and the map on a tab that
// is never shown. Header-only; the program links the editor's libraries.
#pragma once

#include "editor/shell/map/tpmap.h"

#include "platform/automation_server.h"

#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>

struct BenchEditorMap {
    QTemporaryDir dir;
    std::unique_ptr<QWidget> tab;
    std::unique_ptr<TPMap> map;
    // The control was registered and the map made.
    bool registered = false;

    explicit BenchEditorMap(const char *controlLibrary)
    {
        setenv("MAP_REGISTRY_DIR", (dir.path() + "/registry").toLocal8Bit().constData(), 1);
        setenv("MAP_PROFILE_DIR", (dir.path() + "/profiles").toLocal8Bit().constData(), 1);
        void *library = dlopen(controlLibrary, RTLD_NOW | RTLD_NODELETE);
        auto reg = library ? reinterpret_cast<DllRegisterServerFunction>(dlsym(library, "DllRegisterServer"))
                           : nullptr;
        if (!reg || FAILED(reg())) {
            std::fprintf(stderr, "cannot register %s\n", controlLibrary);
            return;
        }
        tab = std::make_unique<QWidget>();
        tab->resize(400, 300);
        map = std::make_unique<TPMap>(tab.get());
        registered = true;
    }
};
