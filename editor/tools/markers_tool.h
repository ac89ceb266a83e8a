// The Markers tab: spot markers, single symbols of the symbol font placed as
// texts sized to cover about a given number of metres on the ground, by
// clicks on the map or at typed grid metres or latitude and longitude; the
// kinds of markers on the map (a symbol on a layer) listed, and all markers
// of a kind made bigger or smaller.
#pragma once

#include "editor/tools/layer_tool.h"
#include "editor/shell/dialogs/marker_picker.h"

#include "editor/shell/map/krt_control.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TToolBtn;

inline constexpr uint8_t kMarkersToolId = 129;
inline constexpr uint8_t kDrawMarkersId = 130;
inline constexpr uint8_t kSpotMarkerId = 131;
inline constexpr uint8_t kMarkerSmallerId = 132;
inline constexpr uint8_t kMarkerBiggerId = 133;

// One kind of marker found on the map: a symbol on a layer, with a sample.
struct TMarkerTypeRec {
    char Symbol = 0;
    int32_t LayerHandle = 0;
    IKrtObject Sample;
};

// What the tab computes, free of widgets and of the map.
class TMarkerModel {
public:
    // Metres typed as a marker size; empty, with the message, for a text
    // that is no positive number.
    static std::optional<double> ReadSize(const std::string &text, std::string &error);
    // Grid metres typed as map units; empty for a text that is no number
    // (refused, where the position (0, 0) could lie on the map).
    static std::optional<int32_t> GridUnits(const std::string &text);
    // A typed latitude or longitude in degrees; empty for a text that is no
    // angle or one beyond the limit (90 or 180).
    static std::optional<double> ReadDegrees(const std::string &text, double limit);
    // A kind's symbol size one bigger but not past the largest a text keeps,
    // or one smaller but not below 1.
    static int32_t Resized(int32_t size, bool bigger);
    // The message of a position that cannot be placed.
    static std::string PositionMessage(bool latLon);
};

class TMarkersTool : public TLayerTool {
public:
    TMarkersTool(TToolMgr &mgr, uint8_t id);

    void BuildUI() override;
    std::string TabCaption() const override { return "Markers"; }
    void Refresh() override;
    void SetMap(TPMap *map) override;
    bool GetState(uint8_t id, bool &owned) override;
    void ToolClick(QObject *sender, uint8_t id, bool &handled) override;
    void MapMouse(TPMap &map) override;

    // A marker of the chosen symbol and size at (x, y) on the active layer,
    // one undo step; false after a message when the size is no number.
    bool PlaceMarker(int32_t x, int32_t y);
    // A marker at the typed position; false after a message when it cannot
    // be placed.
    bool SpotMarker();
    // Every marker of the selected kind one size bigger or smaller, one
    // undo step.
    bool Resize(bool bigger);
    // Adds the object's kind at the front unless listed; whether it did.
    bool AddKind(const IKrtObject &object);

    const std::vector<TMarkerTypeRec> &Kinds() const { return kinds_; }
    void SelectKind(int index);
    int SelectedKind() const;
    bool DrawMode() const { return active_; }
    void SetSymbol(char symbol);
    char Symbol() const;

    QComboBox *SizeCombo() const { return size_; }
    QLineEdit *Easting() const { return easting_; }
    QLineEdit *Northing() const { return northing_; }
    QCheckBox *UseLatLon() const { return latLon_; }
    QLabel *EastingLabel() const { return eastingLabel_; }
    TMarkerPicker *Picker() const { return picker_; }

private:
    void OnCommandChanged(TPMap &map);
    void FillList();
    void StopDrawing();
    // Latitude and longitude as map units in the document's grid.
    std::optional<std::pair<int32_t, int32_t>> LatLonPosition(double latitude, double longitude,
                                                              std::string &error);

    std::vector<TMarkerTypeRec> kinds_;
    QPointer<QLineEdit> preview_;
    QPointer<TMarkerPicker> picker_;
    QPointer<QComboBox> size_;
    QPointer<QLineEdit> easting_;
    QPointer<QLineEdit> northing_;
    QPointer<QLabel> eastingLabel_;
    QPointer<QLabel> northingLabel_;
    QPointer<QCheckBox> latLon_;
    QPointer<QListWidget> list_;
    bool switching_ = false;
};
