// The GML import dialog over its model.
#pragma once

#include "editor/exchange/exchange_forms.h"
#include "editor/exchange/gml_import.h"

class QCheckBox;
class QKeyEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class TfrmImportGML : public TImporterForm {
public:
    explicit TfrmImportGML(QWidget *parent = nullptr);

    // Recognises the file and checks the grid; Import is enabled only for a
    // recognised file on the National Grid, or where the user said so.
    bool FormActivate() override;
    void cmdImportClick();
    void cmdFinishClick();
    // Picks the next file and starts again; no file empties the file name.
    void cmdAnotherClick();

    // Whether the import applies the FastTrack filter: the box shown (office
    // or debug mode) and ticked.
    bool FastTrack() const;

    TGMLImportModel Model;
    QGroupBox *grpStatus = nullptr;
    QLineEdit *txtFilename = nullptr;
    QLabel *lblStatus = nullptr;
    QLabel *lblInfo = nullptr;
    // The features the last import left out, by kind and reason.
    QLabel *lblReport = nullptr;
    QProgressBar *prbStatus = nullptr;
    QCheckBox *chkFastTrack = nullptr;
    QPushButton *cmdImport = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdFinish = nullptr;
    QPushButton *cmdAnother = nullptr;

protected:
    // Escape answers as Cancel does, and so only while Cancel is enabled:
    // after an import the dialog ends through Finish.
    void keyPressEvent(QKeyEvent *event) override;
    // While a file is read and drawn, a close request (the window's close
    // box, which the status lines let through) does not end the dialog
    // under the running import.
    void reject() override;

private:
    bool importing_ = false;
};
