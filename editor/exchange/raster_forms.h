// The raster import and export dialogs over their models.
#pragma once

#include "editor/exchange/exchange_forms.h"
#include "editor/exchange/raster_import.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class TfrmImportRaster : public TImporterForm {
public:
    explicit TfrmImportRaster(QWidget *parent = nullptr);

    // The chosen file alone in the batch, prepared.
    bool FormActivate() override;
    // Imports the batch (state 0) or closes the dialog (state 1).
    void cmdActionClick();
    // Chooses further files: one is prepared, several make a batch.
    void cmdRepeatClick();
    // The batch of these files, as "Import another file" makes it.
    void SetBatch(const std::vector<std::string> &files);

    int State() const { return state_; }
    int Added() const { return added_; }

    QLabel *Line1 = nullptr;
    QLabel *Line2 = nullptr;
    QProgressBar *Progress = nullptr;
    QCheckBox *NoGeoReference = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *RepeatButton = nullptr;
    QPushButton *ActionButton = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void PrepareFile();
    void RefreshButtons();
    TRasterImportModel model_;
    bool busy_ = false;
    int state_ = 0;
    int added_ = 0;
};

class TfrmExportRaster : public TExporterForm {
public:
    explicit TfrmExportRaster(QWidget *parent = nullptr);

    bool FormActivate() override;
    void rdgFormatClick();
    // Checks the boxes, writes the settings, asks for the file and exports;
    // the dialog closes either way unless a box was refused.
    void cmdExportClick();
    // The check and settings of the export, then the export to a file
    // chosen already; the control's result, or -1 when a box was refused.
    int32_t ExportTo(const std::string &fileName);

    QButtonGroup *Format = nullptr;
    QButtonGroup *Items = nullptr;
    QLineEdit *Width = nullptr;
    QLabel *Information = nullptr;
    QCheckBox *Lzw = nullptr;
    QLabel *QualityLabel = nullptr;
    QLineEdit *Quality = nullptr;
    QPushButton *ExportButton = nullptr;

private:
    bool CheckValues();
};
