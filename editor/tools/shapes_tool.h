// The Shapes tab: lines of a typed length and bearing, boxes of a typed
// width and height and circles by radius, diameter, circumference or area,
// drawn at a click or centred on the selection, with dimension labels; and
// the selected line or polygon moved by a vertex or whole to typed
// coordinates, or given an exact length.
#pragma once

#include "editor/shell/geometry/poly.h"
#include "editor/shell/map/krt_control.h"
#include "editor/shell/tools/tool_base.h"
#include "editor/tools/click_wait_tool.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TToolBtn;

inline constexpr uint8_t kShapesToolId = 103;
inline constexpr uint8_t kFitShapeId = 104;
inline constexpr uint8_t kCentreShapeId = 105;
inline constexpr uint8_t kDrawShapeId = 106;
inline constexpr uint8_t kRelocateNodeId = 111;
inline constexpr uint8_t kRelocateObjectId = 112;
inline constexpr uint8_t kUpdateLineId = 113;

enum TShapeKind : int { skLine = 0, skBox = 1, skCircle = 2 };

// The seven "Shape Parms" fields: option bits, line length and bearing, box
// width and height, circle measurement and segments.
class TShapeParms {
public:
    static constexpr const char *kDefault = "00|25|90|25|10|25|24";

    TShapeParms() { Parse(kDefault); }
    // A field that is missing or not a number takes its default.
    void Parse(const std::string &value);
    std::string Join() const;
    const std::string &Field(int i) const { return fields_[size_t(i)]; }
    void SetField(int i, const std::string &text) { fields_[size_t(i)] = text; }
    // The option index of a shape (bits 2s and 2s + 1 of field 0).
    int Option(int shape) const;
    void SetOption(int shape, int index);

private:
    std::array<std::string, 7> fields_;
};

// A dimension label: its text, middle point, escapement and font size.
struct TDimensionLabel {
    std::string Text;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Escapement = 0;
    int32_t Size = 0;
};

// What the tab computes, free of widgets.
class TShapeModel {
public:
    // The dimension typed in an edit of a shape (which 0 the first, 1 the
    // second): the bearing turned into 0 .. 359, the circle's measurement
    // into a radius. Empty, with the message for the user, for a text that
    // is no number or a value the shape cannot take.
    static std::optional<double> ReadDimension(int shape, int which, int circleMeasure,
                                               const std::string &text, const std::string &caption,
                                               std::string &error);
    // The end of a line of the length (metres) at the bearing from (x, y).
    static std::optional<TPoint> LineEnd(int32_t x, int32_t y, double length, double bearing);
    // The start of the same line centred on (cx, cy).
    static std::optional<TPoint> LineStartCentred(int32_t cx, int32_t cy, double length, double bearing);
    static std::optional<TPoly> Box(int32_t x, int32_t y, double width, double height);
    static std::optional<TPoly> Circle(int32_t x, int32_t y, double radius, double segments);
    static TDimensionLabel DimensionLabel(const TPoint &a, const TPoint &b, double pageScale);
    // The line with its last point moved along first-to-last so that they
    // lie the length (map units) apart; empty when the ends coincide or the
    // result leaves 32 bits.
    static std::optional<TPoly> UpdateLine(const TPoly &line, double length);
    // Every vertex (whole) or every vertex equal to the picked one moved by
    // (dx, dy); empty when a coordinate leaves 32 bits.
    static std::optional<TPoly> Relocate(const TPoly &poly, const TPoint &picked, int64_t dx, int64_t dy,
                                         bool whole);
};

// Draw Shape waits for its click; 166 is Deselect.
class TShapesTool : public TClickWaitTool<TShapesTool, 166> {
public:
    TShapesTool(TToolMgr &mgr, uint8_t id);

    void BuildUI() override;
    std::string TabCaption() const override { return "Shapes"; }
    void Refresh() override;
    bool GetState(uint8_t id, bool &owned) override;
    void ToolClick(QObject *sender, uint8_t id, bool &handled) override;
    void MapMouse(TPMap &map) override;
    void SelectionChanged(TPMap &map) override;

    TShapeParms &Parms() { return parms_; }
    int Shape() const { return shape_; }
    void SetShape(int shape);
    void SetOption(int index);
    // The dimension edits, the coordinate edits and the line-length edit.
    QLineEdit *First() const { return first_; }
    QLineEdit *Second() const { return second_; }
    QLineEdit *Easting() const { return easting_; }
    QLineEdit *Northing() const { return northing_; }
    QLineEdit *LineLength() const { return length_; }
    QLabel *Info() const { return info_; }
    // The captions of the two dimension edits.
    QLabel *FirstCaption() const { return firstCaption_; }
    QLabel *SecondCaption() const { return secondCaption_; }
    bool VertexPicked() const { return picked_.has_value(); }

    // The actions, also reached by their buttons.
    bool DrawAt(int32_t x, int32_t y);
    bool CentreShape();
    void ArmDraw();
    bool Relocate(bool whole);
    bool UpdateLine();

private:
    void ShapeClick();
    // False when the registry could not keep them.
    bool WriteParms();
    bool ReadDimensions(double &a, double &b);
    IKrtObject SelectedPoly() const;
    void AddLabel(const TPoint &a, const TPoint &b);
    // Replaces the selected object by the points on its layer, with its
    // identifiers.
    // Puts the new points in the place of the old object, with its layer and
    // its identifiers, their labels moved by (dx, dy).
    IKrtObject ReplaceObject(const IKrtObject &old, const TPoly &poly, int32_t dx = 0, int32_t dy = 0);

    TShapeParms parms_;
    int shape_ = skLine;
    QPointer<QGroupBox> shapeBox_;
    std::array<QPointer<QRadioButton>, 3> shapeRadios_{};
    QPointer<QGroupBox> options_;
    std::vector<QPointer<QRadioButton>> optionRadios_;
    QPointer<QLineEdit> first_;
    QPointer<QLineEdit> second_;
    QPointer<QLabel> firstCaption_;
    QPointer<QLabel> secondCaption_;
    QPointer<QSpinBox> upDown_;
    QPointer<QLabel> info_;
    QPointer<QLineEdit> easting_;
    QPointer<QLineEdit> northing_;
    QPointer<QLineEdit> length_;
    TPoly edited_;
    std::optional<TPoint> picked_;
    bool filling_ = false;
};
