/*
 * Runs the parcel import as soon as the dialog is activated, with no button to start it. Status
 * texts arrive through the model's callback during the run, and the report label appears
 * afterwards only if the model finds it worth showing.
 */
#include "editor/exchange/parcel_forms.h"

#include "editor/exchange/exchange_widgets.h"

#include "editor/shell/support/file_routines.h"
#include "editor/shell/support/global.h"

#include "platform/text_codec.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

TfrmImportRPA::TfrmImportRPA(QWidget *parent) : TImporterForm(parent, 7205, "Import RPA File")
{
    // Closing always counts as OK.
    Results = TResults::AlwaysOk;
    auto *layout = new QVBoxLayout(this);
    lblStatus = AddToLayout<QLabel>(layout);
    lblStatus->setWordWrap(true);
    lblStatus->setMinimumWidth(360);
    lblReport = AddToLayout<QLabel>(layout);
    lblReport->setWordWrap(true);
    lblReport->hide();
    cmdOk = ClickButton("Ok", this, &QDialog::accept, true);
    AddButtonRow(layout, {cmdOk});
    // User input is held back while events are processed, so the label repaints but Ok can't close
    // the dialog in the middle of the import.
    Model.OnStatus = [this](const std::string &text) {
        lblStatus->setText(FromWindows1252(text));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

bool TfrmImportRPA::FormActivate()
{
    setWindowTitle(FromWindows1252("Import " + ShortenPath(PathToWindows1252(FileName), 60)));
    lblStatus->clear();
    lblReport->clear();
    lblReport->hide();
    // Without a map nothing is imported and both labels stay empty, yet activation still succeeds.
    if (Map)
        Guarded("ImportRPA", [&] {
            Model.Run(*Map, FileName);
            // What was left out, or decided on the way, below the count.
            lblReport->setText(
                FromWindows1252(Model.LastReportWorthShowing ? Model.LastReport : std::string())
                    .replace(u'\r', u'\n'));
            // The report's carriage returns have become line feeds by now, so that the label
            // breaks its lines.
            lblReport->setVisible(Model.LastReportWorthShowing);
            return true;
        });
    // No map cleaner after this import.
    RunCleaner = false;
    return true;
}
