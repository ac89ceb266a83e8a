// The import dialogs of the formats still to come: each answers Cancel
// without showing, so nothing is imported and no success is reported.
#pragma once

#include "editor/exchange/exchange_forms.h"

class TCancelImporterForm : public TImporterForm {
public:
    using TImporterForm::TImporterForm;
    int Execute() override { return QDialog::Rejected; }
};
