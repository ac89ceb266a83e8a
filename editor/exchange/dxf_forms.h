// The DXF import and export dialogs over their models.
#pragma once

#include "editor/exchange/dxf_import.h"
#include "editor/exchange/exchange_forms.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class TMarkerPicker;

class TfrmImportDXF : public TImporterForm {
public:
    explicit TfrmImportDXF(QWidget *parent = nullptr);

    // Reads the file and shows its kind, size, units and points; Import
    // stays disabled for a file that holds no drawing.
    bool FormActivate() override;
    // The size text of the chosen units.
    void cboUnitsChange();
    // Imports with the choices of the controls and closes the dialog (it
    // stays open when the import was refused).
    void cmdImportClick();
    void cmdWarningsClick();
    // The map units per drawing unit of the chosen units.
    double ScaleFactor() const;
    void SetStatus(const std::string &text);
    // Escape and the close box end the dialog as Cancel does, except while
    // an import runs: the drawing it has begun is not left half told.
    void reject() override;

    TDXFImportModel Model;
    QLabel *Status = nullptr;
    QProgressBar *Progress = nullptr;
    QLabel *FileType = nullptr;
    QComboBox *Units = nullptr;
    QLabel *SizeText = nullptr;
    QCheckBox *ReplaceCodes = nullptr;
    QGroupBox *MarkerGroup = nullptr;
    QLineEdit *SymbolBox = nullptr;
    TMarkerPicker *Picker = nullptr;
    QGroupBox *WarningsGroup = nullptr;
    QListWidget *Warnings = nullptr;
    QPushButton *ImportButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *WarningsButton = nullptr;

private:
    bool importing_ = false;
};

class TfrmExportDXF : public TExporterForm {
public:
    explicit TfrmExportDXF(QWidget *parent = nullptr);

    // Lists the map's layers, ticked as they are visible.
    bool FormActivate() override;
    void AllLayersClick(bool tick);
    // Collects the ticked layers, asks for the file and writes it.
    void cmdSaveClick();
    // Writes the ticked layers to a file chosen already; false (the user
    // told why) when nothing was written.
    bool ExportTo(const std::string &fileName);
    // The layer handles the ticked items give.
    std::vector<int32_t> TickedLayers() const;
    // Escape and the close box end the dialog as Cancel does, except while
    // the file is written: a Cancel then would not stop the file.
    void reject() override;

    QListWidget *Layers = nullptr;
    QProgressBar *Progress = nullptr;
    QPushButton *ExportButton = nullptr;
    QPushButton *CancelButton = nullptr;

private:
    bool exporting_ = false;
};
