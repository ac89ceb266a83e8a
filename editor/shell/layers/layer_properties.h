// The layer properties dialog "Edit Layer Properties ...": the fields of
// the layers selected in the layer list, "Multi-value" where they differ,
// and only the changed fields written back, to every selected layer. The
// rules live in TLayerPropertiesModel over plain field values; the dialog
// shows them.
#pragma once

#include <QDialog>
#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

class TLayerListModel;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Change-mask bits, one per field.
enum TLayerFieldBit : uint16_t {
    lfName = 0x0001,
    lfNumber = 0x0002,
    lfTheme = 0x0004,
    lfFromScale = 0x0008,
    lfToScale = 0x0010,
    lfTransparency = 0x0020,
    lfVisible = 0x0040,
    lfSelectable = 0x0080,
    lfActive = 0x0100,
    lfPixelWidth = 0x0200,
    lfMetres = 0x0400,
    lfLineStyle = 0x0800,
    lfLineColour = 0x1000,
    lfFillColour = 0x2000,
    lfFill = 0x4000,
    lfHatch = 0x8000,
};

// The controls whose changes the model hears.
enum class TLayerField {
    Name,
    Number,
    Theme,
    FromScale,
    ToScale,
    Transparency,
    Visible,
    Selectable,
    Active,
    PixelWidth,
    Pixels,
    Metres,
    MetresText,
    LineStyle,
    LineColour,
    FillColour,
    Fill,
    Hatch,
};

enum TCheck : uint8_t { ckOff = 0, ckOn = 1, ckGrey = 2 };

struct TLayerFields {
    std::string Name;
    std::string Number;
    std::vector<std::string> Themes;
    std::vector<int32_t> ThemeGroups; // the group of each entry of Themes
    int Theme = -1;
    std::string FromScale; // the combo box's text
    std::string ToScale;
    int Transparency = -1; // entry index, -1 none
    TCheck Visible = ckOff, Selectable = ckOff, Active = ckOff;
    bool FlagsEnabled = true;
    bool Pixels = true, Metres = false;
    int PixelWidth = 0; // entry of "1" .. "10"
    std::string MetresText;
    int LineStyle = -1;
    int32_t LineColour = 0xFFFFFF;
    std::string LineColourText;
    int32_t FillColour = 0xFFFFFF;
    std::string FillColourText;
    TCheck Fill = ckOff;
    int Hatch = -1;
};

extern const std::vector<std::string> kFromScales;
extern const std::vector<std::string> kToScales;
// The dash words of the 17 line styles: length in bits (24) in the high
// byte, the mask in the low 24 bits, one bit per 2 pixels.
extern const uint32_t kLineStylePatterns[17];

// The entry of the list nearest to the scale (a fraction); the first on
// ties; -1 when every entry is 1000000 or more away. `count` limits the
// entries looked at.
int NearestScaleIndex(const std::vector<std::string> &entries, double scale, size_t count);
// 1 / the number after the first ":", 0 when it is no number.
double ParseScale(const std::string &text);
// A scale as the lists write it: "1 :" and a number as a whole, or
// "Infinity", blanks around them allowed, or nothing (no limit). A slip ("1 : 2500O", "1 : 25,000",
// "25000" without "1 :") is none, where ParseScale would read it as no
// limit.
bool ScaleTextValid(const std::string &text);
// The owner-drawn samples of the style and hatch lists, on white.
QImage LineStyleSample(int style, int width, int height);
QImage HatchSample(int hatch, int width, int height);

class TLayerPropertiesModel {
public:
    explicit TLayerPropertiesModel(TLayerListModel &list) : list_(list) {}

    TLayerFields F;
    uint16_t Mask = 0;
    bool Reading = false;
    // The last Apply refused the metres width (its edit takes the focus).
    bool WidthRefused = false;
    // The last Apply stopped at a layer number that is no integer (its edit
    // takes the focus; the dialog stays open with the changes pending).
    bool NumberRefused = false;
    // The last Apply refused a typed scale and applied nothing: the bit of
    // its field (lfFromScale, lfToScale), else 0. The dialog stays open on
    // it with the changes pending.
    uint16_t ScaleRefused = 0;
    // The last Apply stopped with the changes pending.
    bool Stopped() const { return NumberRefused || ScaleRefused != 0; }

    // Fills the fields from the selected layers; nothing is pending after.
    void Read();
    // The theme list taken again from the map, the chosen theme kept by its
    // group while that has its name, else by its name (no entry when it is
    // gone); the other fields stay as edited.
    void RefillThemes();
    // A field changed by the user: its bit and its couplings.
    void Change(TLayerField field);
    // Writes the fields of the mask to the selected layers; false when the
    // metres width was refused (the other fields are written) or a number
    // stopped it.
    bool Apply();
    void Cancel() { Mask = 0; }
    bool ApplyEnabled() const { return Mask != 0; }
    // A colour chosen in a colour dialog for a colour box.
    void ColourChosen(TLayerField box, int32_t colour);
    TLayerListModel &List() { return list_; }

private:
    TLayerListModel &list_;
};

class TfrmLayerProperties : public QDialog {
public:
    TfrmLayerProperties(TLayerListModel &list, QWidget *parent = nullptr);

    TLayerPropertiesModel &Model() { return model_; }
    // Re-reads when nothing is pending and shows the dialog.
    void ShowFor();
    // The layer list's refresh after a click or a new layer.
    void RefreshFields();
    // The layer list's rows changed: with no layer selected any more the
    // dialog hides (its pending changes dropped), else it re-reads when
    // nothing is pending.
    void RowsChanged();

    void ApplyClick();
    void OkClick();
    void CancelClick();
    void ColourClick(TLayerField box);

    // The controls, for tests.
    QLineEdit *txtName = nullptr;
    QLineEdit *txtNumber = nullptr;
    QComboBox *cboTheme = nullptr;
    QComboBox *cboFromScale = nullptr;
    QComboBox *cboToScale = nullptr;
    QComboBox *cboTransparency = nullptr;
    QCheckBox *chkVisible = nullptr;
    QCheckBox *chkSelectable = nullptr;
    QCheckBox *chkActive = nullptr;
    QRadioButton *rdoPixels = nullptr;
    QRadioButton *rdoMetres = nullptr;
    QComboBox *cboLineWidth = nullptr;
    QLineEdit *txtLineWidth = nullptr;
    QComboBox *cboLineStyle = nullptr;
    QPushButton *txtLineColour = nullptr;
    QCheckBox *chkFill = nullptr;
    QPushButton *txtFillColour = nullptr;
    QComboBox *cboHatching = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdApply = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    // Escape is the Cancel button: the pending changes go with the dialog.
    void reject() override;

private:
    void Show();
    void Take(TLayerField field);
    void ReadIfNothingPending();
    void FocusRefusedField();
    TLayerPropertiesModel model_;
    bool showing_ = false;
};
