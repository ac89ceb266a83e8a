// The tree survey tool: its nine tree layers, a tree entered by hand and
// placed with a click, and a whole survey plotted in one undo step.
#pragma once

#include "editor/tools/layer_tool.h"
#include "editor/tools/tree_data.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TToolBtn;

inline constexpr uint8_t kTreesToolId = 142;
inline constexpr uint8_t kPlotTreeId = 143;
inline constexpr uint8_t kImportTreesId = 144;
inline constexpr uint8_t kTreeLegendId = 145;
inline constexpr uint8_t kTreesGroupCode = 18;
// The undo step of a placed tree and of a plotted survey.
inline constexpr int32_t kPlaceTreeUndo = 13;
inline constexpr int32_t kTreeSurveyUndo = 33;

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

    // Creates the missing tree layers; true when it created any. The map's
    // content event is held meanwhile and fired once after.
    bool EnsureLayers();

    // Reads the entry into the tool's tree record. Empty when it will do,
    // otherwise the message for the user. A note (an identifier cut to
    // twelve characters) is given back apart.
    std::string PrepareTree(const TTreeEntry &entry, std::string &note);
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

    // The tab: the tree's entries, Plot Tree (143) and Import Tree Survey
    // (144); Draw Legend (145) stays disabled until the tree legend is
    // built, and so does the survey import until its dialog is.
    void BuildUI() override;
    bool GetState(uint8_t id, bool &owned) override;
    void ToolClick(QObject *sender, uint8_t id, bool &handled) override;
    // The placing click while waiting; a right button press stops waiting.
    void MapMouse(TPMap &map) override;
    // What the tab's controls hold now.
    TTreeEntry EntryFromTab() const;

    TTreeData &Tree() { return tree_; }

    // The tab's controls, for tests that type as the user does.
    QPointer<QLineEdit> IdentEdit;
    std::array<QPointer<QLineEdit>, 4> RadiusEdits; // N, E, S, W
    std::array<QPointer<QRadioButton>, 5> CategoryButtons;
    QPointer<QLineEdit> DiameterEdit;
    QPointer<QSpinBox> StemCountEdit;
    QPointer<QCheckBox> MoreStemsCheck;
    QPointer<QLineEdit> HeightEdit;
    QPointer<QSpinBox> LabelSizeEdit;

private:
    void StemsOptionClick();

    TTreeData tree_;
    std::vector<QPointer<TToolBtn>> buttons_;
    QPointer<QLabel> stemsHint_;
};
