// The tree survey import dialog over its model: a sample of the file in a
// grid whose columns are dragged onto the survey's field boxes (or found
// from a template's format or the remembered layout), and every line read
// into the survey that the tree tool plots after the dialog closed.
#pragma once

#include "editor/tools/tree_import.h"

#include <QDialog>

#include <array>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;
class TColumnBox;

class TfrmImportTrees : public QDialog {
public:
    explicit TfrmImportTrees(QWidget *parent = nullptr);
    ~TfrmImportTrees() override;

    // The dialog made at program start, or null.
    static TfrmImportTrees *Instance();

    // Checks the file and shows the dialog; a refused file closes it at
    // once (the user was told why) with the survey empty.
    int Execute();
    // The grid and the boxes emptied, the saved formats and the file read
    // again and its sample shown, with a recognised format or the
    // remembered layout applied; false for a refused file.
    bool FormActivate();
    // Puts a column (from 0) of the grid into a field's box, as a drop does.
    void DropColumn(int field, int column);
    void chkGeoRefDataClick();
    void chkUseDiameterClick();
    void cmdImportClick();
    void cmdCancelClick();
    void cmdSaveSetupClick();
    // The coordinate kind of the positions for the plot.
    int UnitsKind() const;

    std::string FileName;
    TTreeImportModel Model;
    // The records of the last import; empty after a cancel.
    TTreeSurvey Survey;

    QLabel *lblTip = nullptr;
    QLabel *lblRadii = nullptr;
    QCheckBox *chkBS2005 = nullptr;
    QCheckBox *chkGeoRefData = nullptr;
    QCheckBox *chkUseDiameter = nullptr;
    QRadioButton *rdoUnitsMetres = nullptr;
    QRadioButton *rdoUnitsCms = nullptr;
    QTableWidget *sgrMain = nullptr;
    QPushButton *cmdSaveSetup = nullptr;
    QPushButton *cmdImport = nullptr;
    QPushButton *cmdCancel = nullptr;
    // In field order.
    std::array<TColumnBox *, kTreeFieldCount> Boxes{};
    std::array<QLabel *, kTreeFieldCount> Labels{};

private:
    // The model's column choice from the boxes, the check boxes' state.
    void TakeChoices();
    void ShowModelColumns();

    bool shownBefore_ = false;
};
