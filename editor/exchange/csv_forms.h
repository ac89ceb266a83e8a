// The CSV point import dialog over its model.
#pragma once

#include "editor/exchange/csv_import.h"
#include "editor/exchange/exchange_forms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class TColumnBox;
class TMarkerPicker;

class TfrmImportCSV : public TImporterForm {
public:
    explicit TfrmImportCSV(QWidget *parent = nullptr);

    // The grid reset, the boxes emptied, the file checked and its sample
    // shown with the saved format where it applies; false for a refused
    // file, which is not shown (the user was told why).
    bool FormActivate() override;
    // Puts a column (from 0) of the grid into the box, as a drop does.
    void DropColumn(QLineEdit *box, int column);
    void cmdImportClick();
    // Keeps the boxes' columns as the saved format.
    void cmdSaveSetupClick();
    TCSVColumns Columns() const;
    // Whether the first row is read as the columns' names (the check box,
    // which starts at the file's guess).
    void SetHeaderRow(bool header);

    TCSVImportModel Model;
    QLabel *Tip = nullptr;
    QTableWidget *Grid = nullptr;
    // In the order of the saved format.
    TColumnBox *Boxes[5] = {};
    QLineEdit *SymbolBox = nullptr;
    QComboBox *SizeList = nullptr;
    QCheckBox *HeaderBox = nullptr;
    TMarkerPicker *Picker = nullptr;
};
