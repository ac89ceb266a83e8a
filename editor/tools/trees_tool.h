// The tree survey tool: its nine tree layers, a tree entered by hand and
// placed with a click, and a whole survey plotted in one undo step.
#pragma once

#include "editor/tools/layer_tool.h"
#include "editor/tools/tree_data.h"
#include "editor/tools/tree_legend.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TToolBtn;
class TfrmImportTrees;

inline constexpr uint8_t kTreesToolId = 142;
inline constexpr uint8_t kPlotTreeId = 143;
inline constexpr uint8_t kImportTreesId = 144;
inline constexpr uint8_t kTreeLegendId = 145;
inline constexpr uint8_t kAusTreesToolId = 146;
inline constexpr uint8_t kTreesGroupCode = 18;
inline constexpr uint8_t kAusTreesGroupCode = 19;
// The undo step of a placed tree and of a plotted survey.
inline constexpr int32_t kPlaceTreeUndo = 13;
inline constexpr int32_t kTreeSurveyUndo = 33;
// The tree labels' new size ("Object Edit").
inline constexpr int32_t kLabelSizeUndo = 15;

// One tree layer: its slot, name, line colour (0xBBGGRR) and fill colour
// (-1 none).
struct TTreeLayerSpec {
    int32_t Slot;
    const char *Name;
    int32_t Colour;
    int32_t Fill;
};
// In the order they are created.
extern const TTreeLayerSpec kTreeLayers[9];

// What the user typed on the tab for one tree.
struct TTreeEntry {
    std::string Ident;
    // N, E, S, W in metres, as typed.
    std::string Radii[4];
    // The retention category's button: A, B, C, U, None.
    int CategoryIndex = 0;
    std::string Diameter;
    bool MoreThanFiveStems = false;
    int32_t StemCount = 6;
    std::string Height;
    // The label size for new identifier labels, points.
    int32_t LabelSize = 8;
};

class TTreesTool : public TLayerTool {
public:
    TTreesTool(TToolMgr &mgr, uint8_t id);
    ~TTreesTool() override;

    // Gives the legend the map and finds its block there.
    void SetMap(TPMap *map) override;

    // Creates the missing tree layers; true when it created any. The map's
    // content event is held meanwhile and fired once after.
    bool EnsureLayers();

    // The entry field a refusal points at: where the user corrects it.
    enum class TEntryField { None, Ident, North, East, South, West, Diameter, Height };
    // Reads the entry into the tool's tree record. Empty when it will do,
    // otherwise the message for the user, with the field it refuses. A note
    // (an identifier cut to twelve characters) is given back apart.
    std::string PrepareTree(const TTreeEntry &entry, std::string &note, TEntryField *refused = nullptr);
    // Places the prepared tree at the point in one undo step; false, and
    // nothing drawn, when it does not fit the map's units.
    bool PlaceTree(int32_t x, int32_t y);
    // Draws every record in one undo step, with the labels' identifiers
    // kept unique; the number of records that did not fit the map's units.
    int ProcessTreeSurvey(TTreeSurvey &survey, int unitsKind);

    // The combined stem diameter (millimetres) of the diameter text: one
    // number, or values between semicolons; with more than five stems the
    // average diameter. Empty text gives 0. False for anything else; a
    // negative value is also given back in negative.
    static bool ReadDiameter(const std::string &text, bool moreThanFive, double &diameter,
                             std::string *negative = nullptr);
    // A number of the tab: empty is 0; false for a text that is no number
    // or is negative.
    static bool ReadNumber(const std::string &text, double &value);

    // The tab: the tree's entries, Plot Tree (143), the legend's heading
    // and template with Draw Legend (145), and Import Tree Survey (144).
    void BuildUI() override;
    bool GetState(uint8_t id, bool &owned) override;
    void ToolClick(QObject *sender, uint8_t id, bool &handled) override;
    // The placing click while waiting; a right button press stops waiting.
    void MapMouse(TPMap &map) override;
    // Another command chosen while the tool waits for its placing click
    // ends the wait, so that the click goes to that command.
    void OnCommandChanged(TPMap &map);
    // The legend's selection follows its box.
    void SelectionChanged(TPMap &map) override;
    // What the tab's controls hold now.
    TTreeEntry EntryFromTab() const;

    // Asks for a survey file, reads it through the import dialog and plots
    // what the checks let through.
    void ImportTreeData();
    // Whether the survey is to be plotted: not empty, on the map's grid (or
    // the user said so) and, on a map with content, inside its bounds (or
    // the user said so).
    bool PreCheck(TTreeSurvey &survey);
    bool CheckLocation(TTreeSurvey &survey);
    // The identifier labels all take the label size.
    void LabelSizeChanged();
    // The legend templates of the legend file into the combo box.
    void LoadTemplates();
    // Draws the selected template; the number of objects drawn.
    int BuildLegend();

    TTreeData &Tree() { return tree_; }
    TTreeLegend &Legend() { return legend_; }
    // The survey dialog: the program's, else one of the tool's own.
    TfrmImportTrees &ImportForm();
    // The legend file; empty for the shipped "Tree Legends.txt" (the
    // common data folder's, else the program's).
    std::string LegendFile;
    // The templates read by LoadTemplates, in the combo box's order.
    std::vector<TTreeLegendTemplate> Templates;

    // The tab's controls, for tests that type as the user does.
    QPointer<QLineEdit> IdentEdit;
    std::array<QPointer<QLineEdit>, 4> RadiusEdits; // N, E, S, W
    std::array<QPointer<QRadioButton>, 5> CategoryButtons;
    QPointer<QLineEdit> DiameterEdit;
    QPointer<QSpinBox> StemCountEdit;
    QPointer<QCheckBox> MoreStemsCheck;
    QPointer<QLineEdit> HeightEdit;
    QPointer<QSpinBox> LabelSizeEdit;
    QPointer<QLineEdit> HeadingEdit;
    QPointer<QComboBox> TemplateBox;

private:
    void StemsOptionClick();
    void OnLayerDeleting(TPMap &map);
    void OnObjectsRemoved(TPMap &map);
    void OnLayerListChanged(TPMap &map);

    TTreeData tree_;
    TTreeLegend legend_;
    std::unique_ptr<TfrmImportTrees> ownForm_;
    QPointer<QLabel> stemsHint_;
};

// A variant tab of the tree tool with crown radius, tree protection zone
// and structural root zone entries. Its buttons issue the tree tool's ids,
// which the tree tool answers with its own tab's values.
class TAusTreesTool : public TLayerTool {
public:
    TAusTreesTool(TToolMgr &mgr, uint8_t id);
    void BuildUI() override;
    // Its buttons are enabled as the tree tool enables them.
    bool GetState(uint8_t id, bool &owned) override;
    // Captioned as the tree tool's tab: the variant's id has no catalogue
    // entry to take a caption from.
    std::string TabCaption() const override { return "Trees"; }

    QPointer<QCheckBox> DbhCircumference;
    QPointer<QCheckBox> TrunkCircumference;
    QPointer<QLabel> DbhLabel;
    QPointer<QLabel> TrunkLabel;

private:
    void MeasureOptionClick();
};
