// The text label tools: the Text tab, on which the user writes a text and
// chooses its font, size, colour, alignment, style, size lock and
// orientation, places new labels with a click, edits the selected labels
// and moves a label to typed coordinates; and Justify Text, which lines the
// selected labels up on one easting.
#pragma once

#include "editor/shell/map/krt_control.h"
#include "editor/shell/tools/tool_base.h"
#include "editor/tools/click_wait_tool.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TToolBtn;

inline constexpr uint8_t kTextToolId = 75;
inline constexpr uint8_t kAddTextId = 76;
inline constexpr uint8_t kBoldId = 77;
inline constexpr uint8_t kItalicId = 78;
inline constexpr uint8_t kUnderlineId = 79;
inline constexpr uint8_t kAlignLeftId = 80;
inline constexpr uint8_t kAlignBottomId = 85;
inline constexpr uint8_t kRelocateTextId = 114;
inline constexpr uint8_t kJustifyTextId = 115;

// The controls of the tab, as the change that one of them makes.
enum class TTextControl {
    None, // every setting
    Memo,
    Font,
    Size,
    Colour,
    LayerColour,
    Lock,
    Style, // one of the bold, italic and underline buttons
    Horizontal,
    Vertical,
    Angle,
    Easting,
    Northing,
};

// What the Text tab holds, and how it goes to and from a text object.
class TTextSettings {
public:
    std::vector<std::string> Lines{};
    std::string FontName = "Arial";
    int32_t Size = 8;
    int32_t Colour = 0; // 0x00BBGGRR
    bool UseLayerColour = false;
    int32_t LockTo = 1;     // 0 page, 1 map, 2 screen
    int32_t Horizontal = 1; // 0 left, 1 centre, 2 right
    int32_t Vertical = 1;   // 3 top, 1 middle, 4 bottom
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    int32_t Angle = 90; // geographic degrees, clockwise from north
    std::string Easting;
    std::string Northing;

    // Tenths of a degree counter-clockwise from east of an angle in
    // geographic degrees: ((450 - angle) mod 360) x 10.
    static int32_t EscapementOfAngle(int32_t angle);
    // The geographic angle of an escapement, within 0 .. 359.
    static int32_t AngleOfEscapement(int32_t escapement);
    // The lines joined with LF.
    std::string Content() const;
    // A text's content as lines: split at LF, a CR before it dropped.
    static std::vector<std::string> SplitContent(const std::string &text);
    // Without trailing blanks and line breaks.
    static std::string TrimEnd(const std::string &text);
    // The typed position in map units; nothing unless both are numbers that
    // fit the coordinates.
    std::optional<std::pair<int32_t, int32_t>> Position() const;

    // Writes the setting that the control changes (every one for None) into
    // the text. The font is read from the text first and written back
    // whole; a font that cannot be read is replaced by the default one.
    void ApplyTo(const IKrtText &text, TTextControl changed) const;
    // Reads everything from the text; a font that cannot be read leaves the
    // default font.
    void LoadFrom(const IKrtText &text);
};

// "Add Text to Map ..." waits for its click; 223 is the Deselect tool.
class TTextTool : public TClickWaitTool<TTextTool, 223> {
public:
    explicit TTextTool(TToolMgr &mgr, uint8_t id = kTextToolId);
    ~TTextTool() override;

    // Owns 76 to 85 and 114: 76 needs content, 114 a typed position, the
    // others a map.
    bool GetState(uint8_t id, bool &owned) override;
    void ToolClick(QObject *sender, uint8_t id, bool &handled) override;
    // Armed, a left press places a text there; a right press releases the
    // button.
    void MapMouse(TPMap &map) override;
    // While the tab is shown: one selected text (not a symbol) fills the
    // tab, anything else empties its content and position.
    void SelectionChanged(TPMap &map) override;
    void BuildUI() override;
    std::string TabCaption() const override { return "Text"; }
    void Refresh() override;

    void PlaceText(int32_t x, int32_t y);
    void ApplyToSelection(TTextControl changed);
    void RelocateText();
    void LoadFromText(const IKrtObject &object);
    // A control changed: nothing while the tab is being filled.
    void OnChange(TTextControl control);
    void ColourClick();
    void LayerColourClick();

    // The tab's values as they stand (read from its controls).
    TTextSettings Settings() const;
    // Fills the tab's controls (no change handlers run).
    void SetSettings(const TTextSettings &settings);
    bool Filling() const { return filling_; }

    // The tab's controls, for the tests and the main window's read-out.
    QPlainTextEdit *Memo() const { return memo_.data(); }
    QSpinBox *SizeBox() const { return size_.data(); }
    QSpinBox *AngleBox() const { return angle_.data(); }
    QLineEdit *EastingBox() const { return easting_.data(); }
    QLineEdit *NorthingBox() const { return northing_.data(); }
    TToolBtn *TabButton(uint8_t id) const;

private:
    void SetColour(int32_t colour);
    void SetButtonDown(uint8_t id, bool down);
    bool ButtonDown(uint8_t id) const;

    bool filling_ = false;
    int32_t colourValue_ = 0;
    QPointer<QPlainTextEdit> memo_;
    QPointer<QComboBox> font_;
    QPointer<QSpinBox> size_;
    QPointer<QLineEdit> colour_;
    QPointer<QCheckBox> layerColour_;
    QPointer<QGroupBox> lock_;
    std::array<QPointer<QRadioButton>, 3> lockButtons_{};
    QPointer<QSpinBox> angle_;
    QPointer<QLineEdit> easting_;
    QPointer<QLineEdit> northing_;
    // The tab's own buttons, by which TabButton finds them.
    std::vector<QPointer<TToolBtn>> buttons_;
};

// Lines the selected texts up on the smallest easting among them.
class TTextJustifyTool : public TMapCommandTool {
public:
    explicit TTextJustifyTool(TToolMgr &mgr, uint8_t id = kJustifyTextId) : TMapCommandTool(mgr, id) {}
    bool Enabled() const override;
    void Run() override;
    void LineUp();
};
