/*
 * Shows the import model in a dialog and decides which buttons may be pressed at each stage.
 * FormActivate resets the dialog for a file and lets the model recognise it; Import then runs
 * once, after which the user finishes or picks another file, which goes through FormActivate
 * again. The model reports back through three callbacks set in the constructor, which fill the
 * status line, the bar and the report.
 */
#include "editor/exchange/gml_forms.h"

#include "editor/exchange/exchange_widgets.h"

#include "editor/shell/support/global.h"
#include "editor/shell/support/paths.h"

#include "platform/file_dialog.h"
#include "platform/text_codec.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

TfrmImportGML::TfrmImportGML(QWidget *parent) : TImporterForm(parent, 7204, "Import GML File")
{
    Results = TResults::OkOrCancel;
    auto *layout = new QVBoxLayout(this);
    grpStatus = new QGroupBox(" Status ");
    auto *inner = new QVBoxLayout(grpStatus);
    txtFilename = AddToLayout<QLineEdit>(inner);
    txtFilename->setReadOnly(true);
    lblStatus = AddToLayout<QLabel>(inner);
    // A refusal says what the import reads, at more than one line's length.
    lblStatus->setWordWrap(true);
    lblInfo =
        new QLabel("GML features can also be filtered by drawing and selecting an enclosing polygon before "
                   "starting import.");
    lblInfo->setWordWrap(true);
    inner->addWidget(lblInfo);
    lblReport = AddToLayout<QLabel>(inner);
    lblReport->setWordWrap(true);
    lblReport->hide();
    prbStatus = AddToLayout<QProgressBar>(inner);
    prbStatus->setRange(0, 100);
    layout->addWidget(grpStatus);
    chkFastTrack = AddToLayout<QCheckBox>(layout, "Apply FastTrack filter");
    chkFastTrack->hide();
    QObject::connect(chkFastTrack, &QCheckBox::toggled, this,
                     [this] { TGMLImportModel::FastTrackChosen = FastTrack(); });
    cmdAnother = ClickButton("Import another file ...", this, &TfrmImportGML::cmdAnotherClick);
    cmdImport = ClickButton("Import", this, &TfrmImportGML::cmdImportClick, true);
    cmdCancel = ClickButton("Cancel", this, &QDialog::reject);
    cmdFinish = ClickButton("Finish", this, &TfrmImportGML::cmdFinishClick);
    AddButtonRow(layout, {cmdImport, cmdCancel, cmdFinish}, {cmdAnother});
    // The import runs on the dialog's own thread, so the label is painted only if events are run
    // here. User input is held back, or a click could start something else in the middle of an
    // import.
    Model.OnStatus = [this](const std::string &text) {
        lblStatus->setText(FromWindows1252(text));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    Model.OnProgress = [this](int percent) { prbStatus->setValue(percent); };
    Model.OnReport = [this](const std::string &text) {
        lblReport->setText(FromWindows1252(text).replace('\r', '\n'));
        lblReport->show();
    };
}

bool TfrmImportGML::FormActivate()
{
    setWindowTitle(QStringLiteral("Import ") + QString::fromLocal8Bit(FileName));
    txtFilename->setText(QString::fromLocal8Bit(FileName));
    txtFilename->setToolTip(txtFilename->text());
    const bool office = Global().OfficeMode() || Global().DebugMode();
    chkFastTrack->setVisible(office);
    // Set by hand because showing or hiding the box sends no toggled signal, yet changes what
    // FastTrack() answers. It must follow setVisible.
    TGMLImportModel::FastTrackChosen = FastTrack();
    lblInfo->setVisible(office);
    prbStatus->setValue(0);
    lblReport->clear();
    lblReport->hide();
    cmdImport->setEnabled(false);
    cmdCancel->setEnabled(true);
    cmdAnother->setEnabled(false);
    cmdFinish->setEnabled(false);
    RunCleaner = false;
    // Import was switched off above because Activate sets the status, which runs events, and may
    // ask a question; it comes on only with the model's answer.
    cmdImport->setEnabled(Model.Activate(FileName, Map));
    return true;
}

void TfrmImportGML::cmdImportClick()
{
    // A file gone since it was chosen is no import: the dialog stays as it
    // was, its status saying why.
    if (!Model.FileStillThere())
        return;
    cmdImport->setEnabled(false);
    cmdCancel->setEnabled(false);
    importing_ = true;
    // Guarded turns an exception into false, so the lines below are reached after a failure too:
    // importing_ is cleared and the dialog can still be finished.
    if (Map)
        Guarded("ImportGML", [&] { return Model.Import(*Map, FastTrack()); });
    importing_ = false;
    cmdAnother->setEnabled(true);
    cmdFinish->setEnabled(true);
}

void TfrmImportGML::keyPressEvent(QKeyEvent *event)
{
    // QDialog answers Escape by rejecting whether or not a Cancel button is enabled, so the key is
    // swallowed here.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !cmdCancel->isEnabled()) {
        event->accept();
        return;
    }
    TImporterForm::keyPressEvent(event);
}

void TfrmImportGML::reject()
{
    if (importing_)
        return;
    TImporterForm::reject();
}

// Asks isHidden, not isVisible: the latter is also false while the dialog itself is not yet on the
// screen, and a ticked box would then be overlooked.
bool TfrmImportGML::FastTrack() const { return !chkFastTrack->isHidden() && chkFastTrack->isChecked(); }

void TfrmImportGML::cmdFinishClick()
{
    Global().TraceNote("ImportGML.FinishClick()");
    // The imports of every file shown since the dialog opened ask for the
    // map cleaner (the main window runs it when the map grew).
    RunCleaner = true;
    done(QDialog::Accepted);
}

void TfrmImportGML::cmdAnotherClick()
{
    FileDialogRequest request;
    request.initialPath = Global().AppKey().GetString("GMLLib", Global().DocumentsFolder());
    request.filters = ParseFileFilter("GML Files (*.gml)|*.gml");
    request.flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    const std::optional<std::string> chosen = ShowOpenFileDialog(request);
    // Without a choice FormActivate is not run, so the dialog keeps showing the previous file's
    // result and buttons.
    FileName = chosen ? *chosen : std::string();
    if (chosen)
        FormActivate();
}
