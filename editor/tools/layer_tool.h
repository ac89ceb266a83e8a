// The base of the tools that keep what they draw on private layers of their
// own: a group code numbers them (65536 + code * 256 + n), so that the tool
// finds, redraws, moves or removes its work later by layer number alone.
#pragma once

#include "editor/shell/map/krt_control.h"
#include "editor/shell/tools/tool_base.h"

#include <cstdint>
#include <optional>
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

    // Map units in one centimetre on the ground, from the document's
    // coordinate unit: 1 in the editor's centimetre documents, 0.01 in one
    // kept in metres. The tools work their sizes out in centimetres and
    // scale them by it; 1 without a map or for a unit that is no length.
    double UnitsPerCentimetre() const;
    // The same for a unit code of the control's unit table; 0 for a code
    // that is no length.
    static double UnitsPerCentimetre(int32_t unitCode);
    // Centimetres as map units of the document, rounded, halves to even;
    // empty when the result leaves the coordinate range.
    std::optional<int32_t> CentiToMap(double centimetres) const;

    uint8_t GroupCode = 0;
};
