// The shapefile import and export dialogs over their models.
#pragma once

#include "editor/exchange/exchange_forms.h"
#include "editor/exchange/exchange_widgets.h"
#include "editor/exchange/shp_export.h"
#include "editor/exchange/shp_import.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class TMarkerPicker;

class TfrmImportSHP : public TImporterForm {
public:
    explicit TfrmImportSHP(QWidget *parent = nullptr);

    // The file's table into the grid and the boxes emptied.
    bool FormActivate() override;
    // Imports with the choices of the controls and closes the dialog. The
    // progress bar shows while the shapes are drawn; Cancel then stops the
    // import and leaves the map as it was.
    void ImportClick();
    // Cancel, Escape or closing the window: stops a running import, else
    // closes the dialog.
    void reject() override;
    // Puts a column of the grid into the identifier or description box, as a
    // drop from the grid does.
    void DropColumn(QLineEdit *box, int column);

    TShpImportModel Model;
    QTableWidget *Grid = nullptr;
    TColumnBox *IdentBox = nullptr;
    TColumnBox *DescrBox = nullptr;
    QLineEdit *AutoIdBox = nullptr;
    QLineEdit *PrefixBox = nullptr;
    QLineEdit *SymbolBox = nullptr;
    QComboBox *SizeList = nullptr;
    QButtonGroup *LayerChoice = nullptr; // 0 current layer, 1 new layer
    TMarkerPicker *Picker = nullptr;
    QPushButton *ImportButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QLabel *TableNote = nullptr;
    TImportProgress *Progress = nullptr;
};

class TfrmExportSHP : public TExporterForm {
public:
    explicit TfrmExportSHP(QWidget *parent = nullptr);

    bool FormActivate() override;
    // Asks for the file and exports; the dialog's result is OK unless a set
    // could not be written.
    void cmdExportClick();
    // Exports to a file chosen already (the save dialog's part left aside).
    bool ExportTo(const std::string &fileName);

    TShpExportModel Model;
    QButtonGroup *SourceChoice = nullptr;
    QButtonGroup *ItemsChoice = nullptr;
    QButtonGroup *ValuesChoice = nullptr;
    QLabel *StatusLine = nullptr;
    QPushButton *ExportButton = nullptr;
    QPushButton *CancelButton = nullptr;
};
