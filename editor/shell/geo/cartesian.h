// The grid-system dialog: it sets the grid that new and uncategorised map
// documents assume ("Default Grid ID" of the settings key). The model holds
// the choice, so that tests drive it without showing the dialog.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

class TRegLink;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

// What the dialog shows and what OK writes.
class TCartesianModel {
public:
    enum TButton { kOSGB, kITM, kUTM, kNone };
    static constexpr int32_t kNothingChosen = 255;
    static constexpr int32_t kDefaultGrid = 61;
    static constexpr int kFirstZone = 30;

    explicit TCartesianModel(TRegLink &settings) : settings_(settings) {}

    // Reads "Default Grid ID": the button and the zone shown; nothing is
    // chosen yet. Choose mode (the document has no grid): other texts and
    // no Cancel.
    void Load(bool chooseMode);
    // The user's changes: a button, or a zone (1-60), which also selects UTM.
    void SelectButton(TButton button);
    void SelectZone(int zone);
    // OK: writes the chosen grid unless nothing was chosen; true when
    // written. Cancel writes nothing.
    bool Accept();

    std::string Caption() const;
    std::string Info() const;
    bool CancelShown() const { return !chooseMode_; }
    TButton Button() const { return button_; }
    int Zone() const { return zone_; }
    int32_t Chosen() const { return chosen_; }

private:
    TRegLink &settings_;
    bool chooseMode_ = false;
    TButton button_ = kOSGB;
    int zone_ = kFirstZone;
    int32_t chosen_ = kNothingChosen;
};

// What OK says when the chosen grid could not be written.
inline constexpr const char *kGridNotSaved =
    "The grid system could not be saved, so Orvane will not have it at its next start.";

class TfrmCartesian : public QDialog {
public:
    explicit TfrmCartesian(QWidget *parent = nullptr);
    ~TfrmCartesian() override;

    // Shows the dialog modally: choose mode with option bit 18. The result
    // code (OK has written the choice).
    int Execute();
    // Fills the dialog from the model for showing, without showing it.
    void Prepare(bool chooseMode);

    TCartesianModel &Model() { return model_; }

    QRadioButton *rdoOSGB = nullptr;
    QRadioButton *rdoITM = nullptr;
    QRadioButton *rdoUTM = nullptr;
    QRadioButton *rdoNone = nullptr;
    QComboBox *cboUTMZone = nullptr;
    QLabel *lblInfo = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdCancel = nullptr;

private:
    void ShowModel();

    TCartesianModel model_;
    bool showing_ = false; // the dialog sets its controls: no choice
};
