// The import and export dialogs of the formats still to come: each answers
// Cancel without showing, so nothing is imported or exported and no success
// is reported.
#pragma once

#include "editor/exchange/exchange_forms.h"

class TCancelImporterForm : public TImporterForm {
public:
    using TImporterForm::TImporterForm;
    int Execute() override { return QDialog::Rejected; }
};

class TCancelExporterForm : public TExporterForm {
public:
    using TExporterForm::TExporterForm;
    int Execute() override { return QDialog::Rejected; }
};
