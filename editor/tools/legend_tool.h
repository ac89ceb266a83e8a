// The Legend tab: a legend of chosen layers in the lower-left corner of the
// page, inside its margins: a framed block with an optional heading and one
// key per layer, each followed by the layer's name, in one to three
// columns: a box in its fill and outline for a layer of areas, its marker
// for a layer of point symbols, a stepped line for a layer of lines (an
// empty or mixed layer: a box when it has a fill, else a line).
// Everything lies on the tool's private layers: 0 the frame and heading,
// 1 the labels, 2 and up one key each, copying its source layer's look.
#pragma once

#include "editor/tools/layer_tool.h"

#include "editor/shell/map/krt_control.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TToolBtn;

inline constexpr uint8_t kLegendToolId = 92;
inline constexpr uint8_t kDrawLegendId = 93;
inline constexpr uint8_t kRemoveLegendId = 94;

// The legend's layout in paper centimetres, placed on the map at page
// scale S.
struct TLegendLayout {
    double Scale = 0;
    int32_t X = 0, Y = 0; // lower-left corner, map units
    double Factor = 0;    // f
    double Width = 0;     // W
    double Height = 0;    // H
    double Heading = 0;   // h
    double Row = 0;       // 1.6 f
    int Columns = 2;

    // A paper length as map units, halves to even.
    int32_t ToMap(double centimetres) const;
    // The top left of key cell k.
    std::pair<int32_t, int32_t> Cell(int k) const;
};

// What a layer holds, as its key shows it: areas, lines, point symbols
// (markers) and other objects.
struct TLayerContents {
    int Areas = 0;
    int Lines = 0;
    int Points = 0;
    int Others = 0;
    char Symbol = 0; // the first point symbol's character
};

// The sample a key shows: a box in the layer's fill and outline, a stepped
// line in its line style, or its marker.
enum class TLegendKey { Fill, Line, Marker };

class TLegendModel {
public:
    static constexpr int kMinimumWidth = 6;

    // The size factor f (cm) and the legend font size of an ISO A size
    // (0 to 6) and orientation.
    static std::pair<double, int32_t> SizeByPage(int aSize, bool portrait);
    // Rows of fill and line keys, a kind without keys taking one row.
    static int Rows(int fills, int lines, int columns);
    // The cell the line keys start at after the fill keys.
    static int NextRow(int index, int columns);
    static bool IsFillLayer(bool noFillColor, int32_t fillColor);
    // A layer of areas alone gets a box, one of lines alone a line, one of
    // point symbols alone a marker; an empty or mixed layer a box when it
    // has a fill (IsFillLayer), else a line.
    static TLegendKey KeyOf(const TLayerContents &contents, bool noFillColor, int32_t fillColor);
    // The layout at the page's lower-left corner inside its margins
    // (tenths of a millimetre).
    static TLegendLayout Location(int32_t originX, int32_t originY, int32_t marginLeft, int32_t marginBottom,
                                  double scale, double factor, int widthUnits, int columns, bool heading);
    // Whether a layer number is listed: user layers always, those below the
    // pen-parking layer with the OS layers only.
    static bool Listed(int32_t number, bool withOSLayers);
};

class TLegendTool : public TLayerTool {
public:
    TLegendTool(TToolMgr &mgr, uint8_t id);

    void BuildUI() override;
    std::string TabCaption() const override { return "Legend"; }
    void Refresh() override;
    void SetMap(TPMap *map) override;
    bool GetState(uint8_t id, bool &owned) override;
    void ToolClick(QObject *sender, uint8_t id, bool &handled) override;
    void SelectionChanged(TPMap &map) override;

    // Draws the legend of the layers selected in the list, over any old one,
    // in one undo step.
    bool DrawLegend();
    // Removes the legend in one undo step.
    void Remove();
    // Rebuilds the state from a legend on the map; whether one was found.
    bool Extract();
    void ListLayers();
    // Width units + 2 right of the control's middle, else - 2, never below
    // the minimum, from the chosen columns' width before a legend has one;
    // the legend then drawn again.
    void WidthMouseDown(bool right);
    void ColumnsChanged();

    int LayerCount() const { return layerCount_; }
    int WidthUnits() const { return widthUnits_; }
    int Columns() const { return columns_; }
    const TLegendLayout &Layout() const { return layout_; }
    const std::vector<std::string> &FillNames() const { return fillNames_; }
    const std::vector<std::string> &LineNames() const { return lineNames_; }
    QListWidget *Layers() const { return list_; }
    QLineEdit *HeadingEdit() const { return heading_; }
    QCheckBox *ShowOS() const { return showOS_; }
    void SetColumnsItem(int item);
    // Selects the list's rows of these names.
    void SelectLayers(const std::vector<std::string> &names);

private:
    // The number of columns chosen in the tab (the last drawn without it).
    int ChosenColumns() const;
    // The legend layer about to be deleted takes the key and label layers
    // with it, in the deleting caller's undo step; a legend layer gone by
    // the time a removal is told does so too.
    void OnLayerDeleting(TPMap &map);
    void OnObjectsRemoved(TPMap &map);
    void SyncVisibility(TPMap &map);
    void RemoveLayers();
    void RemoveBody();
    void DrawOutline(int fills, int lines);
    IKrtObject NewKeyLayer();
    // The next key layer, with the source's line style; the trace names the
    // kind of key.
    IKrtObject NewKeyLayerOf(const IKrtLayer &source, const char *what);
    // The layer's name right of the key's sample in the cell at (x, y).
    void DrawKeyLabel(const std::string &name, int32_t x, int32_t y, int32_t e);
    void DrawFillKey(const IKrtObject &source);
    void DrawLineKey(const IKrtObject &source);
    void DrawMarkerKey(const IKrtObject &source, char symbol);
    // Counts a layer's objects by kind; stops once it holds areas and lines
    // both, which settles its key.
    TLayerContents ContentsOf(const IKrtObject &layer) const;
    void AuditLayers();

    int layerCount_ = 0;
    int widthUnits_ = 0;
    int columns_ = 2;
    int cell_ = 0;
    int32_t fontSize_ = 4;
    TLegendLayout layout_;
    std::vector<std::string> fillNames_;
    std::vector<std::string> lineNames_;
    std::vector<IKrtObject> objects_;
    QPointer<QListWidget> list_;
    QPointer<QCheckBox> showOS_;
    QPointer<QLineEdit> heading_;
    QPointer<QWidget> upDown_;
    std::array<QPointer<QRadioButton>, 3> columnItems_{};
    bool filling_ = false;
};
