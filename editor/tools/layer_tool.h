// The base of the tools that keep what they draw on private layers of their
// own: a group code numbers them (65536 + code * 256 + n), so that the tool
// finds, redraws, moves or removes its work later by layer number alone.
#pragma once

#include "editor/shell/map/krt_control.h"
#include "editor/shell/tools/tool_base.h"

#include <cstdint>
#include <string>

class TLayerTool : public TORVUITool {
public:
    using TORVUITool::TORVUITool;

    // 65536 + group code * 256 + n.
    int32_t LayerCode(int n) const { return 65536 + int32_t(GroupCode) * 256 + n; }
    // Nonzero (group code * 256 + 1) when the number has bit 16 set and bits
    // 8-15 equal the group code; the other bits are not looked at.
    int32_t OwnsLayer(int64_t number) const;
    // A new layer of the name numbered LayerCode(n): not selectable, not
    // active, without fill colour, hatch 0. It does not look for an existing
    // one first.
    IKrtObject MakeLayer(int n, const std::string &name);
    // The layer numbered LayerCode(n); none without a map or such a layer.
    IKrtObject GetLayer(int n) const;

    uint8_t GroupCode = 0;
};
