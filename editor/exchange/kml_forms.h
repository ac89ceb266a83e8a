// The KML import dialog over its model.
#pragma once

#include "editor/exchange/exchange_forms.h"
#include "editor/exchange/kml_import.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmImportKML : public TImporterForm {
public:
    explicit TfrmImportKML(QWidget *parent = nullptr);

    // Tests and reads the file; Import is enabled only for a KML file whose
    // sample fits the map's grid.
    bool FormActivate() override;
    // Imports to the chosen layer and closes the dialog.
    void cmdImportClick();

    TKMLImportModel Model;
    QLineEdit *txtFilename = nullptr;
    QLabel *lblStatus = nullptr;
    QButtonGroup *rdoLayer = nullptr; // 0 current layer, 1 new layer
    QPushButton *cmdImport = nullptr;
    QPushButton *cmdCancel = nullptr;
};
