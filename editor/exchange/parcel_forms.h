// The land-parcel import dialog over its model: it imports when it is
// shown and then reports how many boundaries were added.
#pragma once

#include "editor/exchange/exchange_forms.h"
#include "editor/exchange/parcel_import.h"

class QLabel;
class QPushButton;

class TfrmImportRPA : public TImporterForm {
public:
    explicit TfrmImportRPA(QWidget *parent = nullptr);

    // Unpacks and imports the file; the status line tells the outcome.
    bool FormActivate() override;

    TRPAImportModel Model;
    QLabel *lblStatus = nullptr;
    // The import's report, when it tells more than the count.
    QLabel *lblReport = nullptr;
    QPushButton *cmdOk = nullptr;
};
