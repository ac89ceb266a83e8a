// An editor map over the real control with a tool manager over it, in
// centimetres as the editor's documents are, for the benchmarks of tools.
// The manager lets go of the map before the map goes. Header-only; the
// program links the editor's tool libraries.
#pragma once

#include "editor/tools/tool_order.h"
#include "bench/support/bench_editor_map.h"
#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/shell/tools/tool_framework.h"

#include <memory>

struct BenchToolMap : BenchEditorMap {
    std::unique_ptr<TfrmButtons> buttons;
    std::unique_ptr<TToolMgr> mgr;

    explicit BenchToolMap(const char *controlLibrary) : BenchEditorMap(controlLibrary)
    {
        if (!registered)
            return;
        map->Control().UnitsSet(1, 3);
        map->Control().UnitsSet(2, 3);
        buttons = std::make_unique<TfrmButtons>();
        mgr = std::make_unique<TToolMgr>(*buttons, ToolCreationOrder());
        mgr->SetMap(map.get());
    }
    ~BenchToolMap()
    {
        if (mgr)
            mgr->SetMap(nullptr);
        map.reset();
        mgr.reset();
        buttons.reset();
    }
};
