// Small one-click tools on the current map: centre the page on the view or
// on the selection, mirror lines and polygons to the east or the north of
// the selection, and cut the whole map down to a stencil polygon.
#pragma once

#include "editor/shell/tools/tool_base.h"

#include <cstdint>

inline constexpr uint8_t kCentrePageToolId = 70;
inline constexpr uint8_t kCentreSelectionToolId = 71;
inline constexpr uint8_t kReflectEastToolId = 116;
inline constexpr uint8_t kReflectNorthToolId = 117;
inline constexpr uint8_t kStencilToolId = 124;

// Moves the page so that its centre lies on the view's centre, then shows
// the whole page; one undo step.
class TCentrePageTool : public TMapCommandTool {
public:
    explicit TCentrePageTool(TToolMgr &mgr, uint8_t id = kCentrePageToolId) : TMapCommandTool(mgr, id) {}
    void Run() override;
};

// The same with the centre of the selection's box.
class TCentreSelectionTool : public TMapCommandTool {
public:
    explicit TCentreSelectionTool(TToolMgr &mgr, uint8_t id = kCentreSelectionToolId)
        : TMapCommandTool(mgr, id)
    {
    }
    bool Enabled() const override;
    void Run() override;
};

// Adds the mirror image of every selected polyline and polygon, mirrored
// about the east (116) or the north (117) edge of the selection's box; the
// selected objects stay. Owns 116 and 117.
class TReflectTool : public TORVTool {
public:
    explicit TReflectTool(TToolMgr &mgr, uint8_t id = kReflectNorthToolId) : TORVTool(mgr, id) {}
    bool GetState(uint8_t id, bool &owned) override;
    void ToolClick(QObject *sender, uint8_t id, bool &handled) override;
    void Reflect(bool toEast);
};

// Cuts the map to the one selected polygon: everything outside it goes,
// lines and polygons crossing its edge keep their pieces inside.
class TStencilTool : public TMapCommandTool {
public:
    explicit TStencilTool(TToolMgr &mgr, uint8_t id = kStencilToolId) : TMapCommandTool(mgr, id) {}
    bool Enabled() const override;
    void Run() override;
    // The map's progress reports -1 before the cut and -2 after it, also
    // when it fails, which the main window shows as its progress mode.
    void CutStencil();
};
