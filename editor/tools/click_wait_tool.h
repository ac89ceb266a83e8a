// A tool with its own tab whose command waits for a click on the map it was
// asked in, with a drawing command taken there for the cursor.
#pragma once

#include "editor/shell/map/tpmap.h"
#include "editor/shell/tools/krt_tool.h"
#include "editor/shell/tools/tool_base.h"

#include <cstdint>

// Tool is the class made from it: the map keeps one listener per method, so
// each tool class needs a method of its own to hear the command changes.
// DeselectId is the tool id whose command the map waited on gets back.
template <class Tool, uint8_t DeselectId>
class TClickWaitTool : public TORVUITool {
public:
    using TORVUITool::TORVUITool;

    // Another map made current ends the wait, and the first one gets its
    // Deselect command back in place of the drawing command taken for the
    // cursor, so that its next clicks select instead of drawing a line.
    void SetMap(TPMap *map) override
    {
        if (map != map_ && active_ && map_) {
            SetActive(false);
            map_->SetCommand(ToolIdToCommand(DeselectId));
        }
        SetActive(false);
        TORVUITool::SetMap(map);
        if (map)
            map->Subscribe<&TClickWaitTool::OnCommandChanged>(meCommandChanged, this);
    }

    // A map tool or Undo chosen while the click waits: the click belongs to
    // that command, and the button comes up. The drawing cursor's own
    // command is set before the tool arms.
    void OnCommandChanged(TPMap &map)
    {
        if (&map == map_ && active_)
            SetActive(false);
    }
};
