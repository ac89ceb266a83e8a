// The frame of the scenarios' own programs that work on a map document
// through the engine (web_map_document, line_heights): the engine's classes,
// a map window record on a window of its own, and the work on them. The work
// throws a std::runtime_error with the message to print when it fails.
#pragma once

#include "engine/kernel/graph_classes.h"
#include "engine/window/wndres.h"
#include "platform/window.h"

#include <QApplication>

#include <cstdio>
#include <exception>
#include <functional>
#include <stdexcept>

// Exit code 0 when the work was done; else its message on stderr and 1.
inline int RunOnMapWindow(int argc, char **argv, const std::function<void(HWND, _WNDRES &)> &work)
{
    QApplication application(argc, argv);
    if (InitGraphClasses(0) != 1) {
        std::fprintf(stderr, "the engine's classes could not be registered\n");
        return 1;
    }
    _WNDRES rec;
    if (WndRes_Constructor(&rec) != 1) {
        std::fprintf(stderr, "no map record\n");
        return 1;
    }
    const HWND window = CreateHeadlessWindow(nullptr);
    SetClientSize(window, 400, 300);
    int status = 1;
    try {
        if (WndRes_AttachToWindow(&rec, window, 1) != 1)
            throw std::runtime_error("the map could not be attached to its window");
        work(window, rec);
        status = 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "the engine refused the document\n");
    }
    WndRes_Destructor(&rec);
    DestroyWindow(window);
    return status;
}
