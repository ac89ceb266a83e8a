// The Transform tab: the whole document moved from a picked point to typed
// coordinates and rescaled by a line of known length, the document's grid
// system label changed afterwards, and the selection scaled and turned
// about the centre of its box.
#pragma once

#include "editor/shell/geometry/points.h"
#include "editor/shell/map/krt_control.h"
#include "editor/shell/tools/tool_base.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TToolBtn;

inline constexpr uint8_t kTransformToolId = 107;
inline constexpr uint8_t kGridLabelId = 108;
inline constexpr uint8_t kTransformMapId = 109;
inline constexpr uint8_t kTransformSelectionId = 110;
inline constexpr uint8_t kAdvancedTransformId = 192;
inline constexpr int32_t kGridLabelLayerBase = 130560;

// A raster's placement: lower-left origin and scale.
struct TRasterPlacement {
    int32_t OriginX = 0;
    int32_t OriginY = 0;
    double Scale = 1;
};

// What the tab computes, free of widgets.
class TTransformModel {
public:
    // "easting : northing" in metres as map units; empty unless both parts
    // are numbers.
    static std::optional<TPoint> PickedPoint(const std::string &text);
    // Required metres × 100 over the line's length; 1 without a length.
    static double ScaleFactor(double requiredMetres, int64_t length);
    // The factor as every object is scaled by it: 1 within 1 %.
    static double Effective(double factor);
    // The moves are 64-bit: from one end of the coordinates to the other is
    // nearly twice what 32 bits hold, and the scaled point alone may lie
    // past the coordinates where the move brings it back.
    // The raster scaled by f about (px, py), then moved: its scale stays a
    // real number, and its origin is px − (px − origin) × f.
    static std::optional<TRasterPlacement> Raster(const TRasterPlacement &r, int32_t px, int32_t py, double f,
                                                  int64_t dx, int64_t dy);
    // A point scaled by f about (px, py), then moved (a text's anchor, a
    // vertex); the caller has checked that it lands within the coordinates
    // (Fits).
    static TPoint Anchor(const TPoint &p, int32_t px, int32_t py, double f, int64_t dx, int64_t dy);
    // Whether the rectangle, scaled about (px, py) and moved, stays within
    // the 32-bit range.
    static bool Fits(const TBounds &bounds, int32_t px, int32_t py, double f, int64_t dx, int64_t dy);
};

class TTransformTool : public TORVUITool {
public:
    TTransformTool(TToolMgr &mgr, uint8_t id);

    void BuildUI() override;
    std::string TabCaption() const override { return "Transform"; }
    void Refresh() override;
    void SetMap(TPMap *map) override;
    bool GetState(uint8_t id, bool &owned) override;
    void ToolClick(QObject *sender, uint8_t id, bool &handled) override;
    void MapMouse(TPMap &map) override;
    void SelectionChanged(TPMap &map) override;

    // Moves and rescales every object in one undo step; false when refused.
    bool TransformMap();
    // Scales the selected lines, polygons, texts and rasters by the typed
    // factor and turns all but the rasters by the typed degrees (clockwise)
    // about the centre of the selection's box, in one undo step; false when
    // refused or there was nothing to change.
    bool TransformSelection();
    // Sets the grid layer's number to the grid's (255: the combo's choice,
    // after a question); whether the label changed.
    bool SetGridLabel(int32_t grid);

    QLineEdit *Current() const { return current_; }
    QLineEdit *Easting() const { return easting_; }
    QLineEdit *Northing() const { return northing_; }
    QLineEdit *LineLength() const { return length_; }
    QLabel *Bearing() const { return bearing_; }
    QComboBox *GridCombo() const { return grid_; }
    QLineEdit *SelectionFactor() const { return factor_; }
    QLineEdit *SelectionRotation() const { return rotation_; }
    bool Picked() const { return picked_; }

private:
    void OnEdit(QLineEdit *edit);
    double ScaleFactor() const;
    // The selection transform's factor (1 when none is typed) and its turn
    // in radians, counter-clockwise (0 when none is typed); nothing when a
    // typed value is not a number or the factor not above 0.05.
    std::optional<std::pair<double, double>> SelectionInputs() const;
    IKrtObject FirstSelected() const;

    QPointer<QLineEdit> current_;
    QPointer<QLineEdit> easting_;
    QPointer<QLineEdit> northing_;
    QPointer<QLineEdit> length_;
    QPointer<QLabel> bearing_;
    QPointer<QLineEdit> factor_;
    QPointer<QLineEdit> rotation_;
    QPointer<QProgressBar> progress_;
    QPointer<QComboBox> grid_;
    bool picked_ = false;
};
