/*
 * Shows the import model in a dialog. The constructor wires the model's status callback to the
 * label, activation lets the model test the file and enables Import only on its answer, and the
 * click runs the import and closes the dialog with the result.
 */
#include "editor/exchange/kml_forms.h"

#include "editor/exchange/exchange_widgets.h"

#include "editor/shell/support/global.h"

#include "platform/text_codec.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TfrmImportKML::TfrmImportKML(QWidget *parent) : TImporterForm(parent, 7203, "Import KML File")
{
    Results = TResults::OkOrCancel;
    auto *layout = new QVBoxLayout(this);
    auto *inner = AddGroup(layout, " Import Status ");
    txtFilename = AddToLayout<QLineEdit>(inner);
    txtFilename->setReadOnly(true);
    lblStatus = AddToLayout<QLabel>(inner);
    rdoLayer =
        RadioBox(this, inner, " Import to Layer ... ", {{"Current Layer", 0}, {"New Layer", 1}}, 1, true);
    cmdImport = ClickButton("Import", this, &TfrmImportKML::cmdImportClick, true);
    cmdCancel = ClickButton("Cancel", this, &QDialog::reject);
    AddButtonRow(inner, {cmdImport, cmdCancel});
    // The model works on the dialog's own thread, so events are processed here to let the label
    // repaint during a long read.
    Model.OnStatus = [this](const std::string &text) {
        lblStatus->setText(FromWindows1252(text));
        QCoreApplication::processEvents();
    };
}

bool TfrmImportKML::FormActivate()
{
    setWindowTitle(QStringLiteral("Import ") + QString::fromLocal8Bit(FileName));
    txtFilename->setText(QString::fromLocal8Bit(FileName));
    txtFilename->setToolTip(txtFilename->text());
    // Import is off while the file is read, because the status callback processes events and could
    // let a click through.
    cmdImport->setEnabled(false);
    const bool ready = Model.Activate(FileName, Map);
    cmdImport->setEnabled(ready);
    cmdCancel->setEnabled(true);
    return true;
}

void TfrmImportKML::cmdImportClick()
{
    cmdImport->setEnabled(false);
    cmdCancel->setEnabled(false);
    // Without a map this is false, and the dialog then ends as rejected.
    const bool imported =
        Map && Guarded("ImportKML", [&] { return Model.Import(*Map, rdoLayer->checkedId() == 1); });
    RunCleaner = imported;
    done(imported ? QDialog::Accepted : QDialog::Rejected);
}
