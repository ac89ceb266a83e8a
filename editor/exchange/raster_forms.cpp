/*
 * Runs the import and export dialogs for raster files and leaves the raster work to
 * TRasterImportModel and TRasterExportModel. The import dialog switches between waiting (state_ 0)
 * and done (state_ 1); a new choice of files passed to SetBatch takes it back to waiting. Its
 * import handles window events while it runs, so busy_ locks the buttons and the ways to close the
 * dialog until it ends. The export dialog checks the boxes and stores the settings first, and only
 * then exports. Both dialogs start their file choice in the folder kept under "RasterLib".
 */
#include "editor/exchange/raster_forms.h"

#include "editor/exchange/exchange_widgets.h"
#include "editor/exchange/raster_export.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/paths.h"

#include "platform/dc.h"
#include "platform/file_dialog.h"
#include "platform/global_memory.h"
#include "platform/modal_dialog.h"
#include "platform/print_dc.h"
#include "platform/printers.h"
#include "platform/screen_metrics.h"
#include "platform/text_codec.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The default printer's printable width in its own pixels (as a print job
// on it gets its page); 0 without a printer.
int DefaultPrinterPageWidth()
{
    HGLOBAL devMode = 0, devNames = 0;
    if (!GetDefaultPrinterBlocks(&devMode, &devNames))
        return 0;
    int width = 0;
    PrinterNames names;
    if (ReadDevNamesBlock(devNames, &names)) {
        // Without a DEVMODE block the mode is null, and the device context then gets the driver's
        // default settings.
        const auto *mode = devMode ? static_cast<const DEVMODEA *>(GlobalLock(devMode)) : nullptr;
        if (const HDC dc = CreateDCA(names.driver.c_str(), names.device.c_str(), names.port.c_str(), mode)) {
            width = GetDeviceCaps(dc, HORZRES);
            DeleteDC(dc);
        }
        // The lock is released before the block is freed below; both blocks are freed here even
        // when the names could not be read or no device context was made.
        if (mode)
            GlobalUnlock(devMode);
    }
    if (devMode)
        GlobalFree(devMode);
    if (devNames)
        GlobalFree(devNames);
    return width;
}

} // namespace

// --- Import ---

TfrmImportRaster::TfrmImportRaster(QWidget *parent) : TImporterForm(parent, 7205, "Import Raster File")
{
    auto *layout = new QVBoxLayout(this);
    auto *infoLayout = AddGroup(layout, " Information ");
    Line1 = AddToLayout<QLabel>(infoLayout);
    Line1->setWordWrap(true);
    Line2 = AddToLayout<QLabel>(infoLayout);
    Line2->setWordWrap(true);
    Progress = AddToLayout<QProgressBar>(infoLayout);
    Progress->setRange(0, 100);
    NoGeoReference = new QCheckBox("Do not geo-reference this file.");
    infoLayout->addWidget(NoGeoReference);
    CancelButton = ClickButton("Cancel", this, &TfrmImportRaster::reject);
    RepeatButton = ClickButton("Import another file", this, &TfrmImportRaster::cmdRepeatClick);
    ActionButton = ClickButton("Import", this, &TfrmImportRaster::cmdActionClick, true);
    AddButtonRow(layout, {CancelButton, RepeatButton, ActionButton});
    setMinimumWidth(460);
}

void TfrmImportRaster::RefreshButtons()
{
    // In the done state the action button closes the dialog, and "Import another file" takes the
    // place of Cancel.
    ActionButton->setText(state_ == 1 ? "Finish" : "Import");
    RepeatButton->setVisible(state_ == 1);
    CancelButton->setVisible(state_ != 1);
    // The import handles events while it runs, so an enabled button could start a second import
    // inside the first.
    for (QPushButton *b : {ActionButton, RepeatButton, CancelButton})
        b->setEnabled(!busy_);
}

bool TfrmImportRaster::FormActivate()
{
    setWindowTitle(QStringLiteral("Import ") + QString::fromLocal8Bit(FileName));
    busy_ = false;
    state_ = 0;
    // The count starts over here and not in SetBatch, so it covers every batch of one showing of
    // the dialog, and reject() still knows of rasters added by an earlier batch.
    added_ = 0;
    RefreshButtons();
    Progress->hide();
    BatchFiles = {FileName};
    PrepareFile();
    return true;
}

void TfrmImportRaster::PrepareFile()
{
    // The path is kept as chosen; the twin and the world files are found
    // whatever their case.
    Line2->clear();
    const TRasterImportModel::TPreview p = TRasterImportModel::Prepare(FileName);
    // The model may choose another file than the one given. BatchFiles has to follow, since the
    // import reads that list and not FileName.
    if (p.Substituted) {
        FileName = p.File;
        BatchFiles = {FileName};
    }
    Line1->setText(FromWindows1252(p.Line1));
    Line2->setText(FromWindows1252(p.Line2));
    // The choice is dropped for each new file and offered only when the preview reports the file
    // as placeable.
    NoGeoReference->setChecked(false);
    NoGeoReference->setVisible(p.Placeable);
}

void TfrmImportRaster::SetBatch(const std::vector<std::string> &files)
{
    BatchFiles = files;
    if (files.empty()) {
        // Nothing chosen: the dialog stays done, its Finish and "Import
        // another file" still there (an Import would have nothing to read).
        FileName.clear();
        return;
    }
    state_ = 0;
    RefreshButtons();
    if (files.size() == 1) {
        FileName = files[0];
        setWindowTitle(QStringLiteral("Import ") + QString::fromLocal8Bit(FileName));
        PrepareFile();
    } else {
        // A batch gets no preview: PrepareFile is not called, and the hidden check box makes
        // cmdActionClick pass false for it.
        FileName = files[0];
        Line1->setText(
            "You have selected a batch of files to import. This will be successful only if every file can "
            "be automatically geo-referenced.");
        Line2->setText("Press \"Import\" to start the batch operation.");
        setWindowTitle("Import batch files ...");
        NoGeoReference->setChecked(false);
        NoGeoReference->hide();
    }
}

void TfrmImportRaster::cmdActionClick()
{
    // The same button finishes the dialog once an import has run, so this test comes before
    // anything is read.
    if (state_ == 1) {
        accept();
        return;
    }
    if (!Map || BatchFiles.empty())
        return;
    Line2->setText("Reading ...");
    Progress->setValue(0);
    // Only a batch shows the progress bar; a single file shows just the "Reading ..." text.
    const bool batch = BatchFiles.size() > 1;
    Progress->setVisible(batch);
    busy_ = true;
    RefreshButtons();
    const int count = int(BatchFiles.size());
    Guarded("ImportRaster", [&] {
        // The sum grows over repeated batches. The check box counts only while it is visible, so a
        // choice that is not on offer has no effect.
        added_ += model_.Import(
            *Map, BatchFiles, NoGeoReference->isVisible() && NoGeoReference->isChecked(),
            [&](int done, int added) {
                if (batch) {
                    // The text counts files added, while the bar counts files done, so the bar
                    // moves on even when a file was not added. With 3 files the bar shows 33 after
                    // the first and 67 after the second.
                    Line2->setText(QString("Imported %1 of %2 files.").arg(added).arg(count));
                    Progress->setValue(int(std::nearbyint(100.0 * done / count)));
                }
                // Lets the window repaint between files. Clicks and close requests are delivered
                // here too, which is why busy_ is set before the import starts.
                QCoreApplication::processEvents();
            },
            // The caption names the file being read while it is read.
            [&](const std::string &file) {
                setWindowTitle(QStringLiteral("Import ") + QString::fromLocal8Bit(file));
                QCoreApplication::processEvents();
            });
        return true;
    });
    busy_ = false;
    // A batch keeps its last "Imported ... of ..." line as the result; for a single file the
    // "Reading ..." text is removed.
    if (!batch)
        Line2->clear();
    // The dialog counts as done even when no raster was added; the user can then finish or choose
    // other files.
    state_ = 1;
    RefreshButtons();
}

void TfrmImportRaster::cmdRepeatClick()
{
    BatchFiles.clear();
    FileDialogRequest request;
    request.initialPath = Global().AppKey().GetString("RasterLib", Global().DocumentsFolder());
    request.filters = ParseFileFilter(
        "Raster Files (*.bmp, *.png, *.jpg, *.tif)|*.bmp;*.png;*.jpg;*.tif;*.BMP;*.PNG;*.JPG;*.TIF|All Files "
        "(*.*)|*.*");
    request.flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    const std::vector<std::string> files = ShowOpenFilesDialog(request);
    // The folder is remembered only after a real choice, so a cancelled file dialog leaves the
    // stored one alone. The export dialog starts from the same entry.
    if (!files.empty())
        Global().AppKey().WriteString("RasterLib", ExtractFilePath(files[0]));
    SetBatch(files);
}

void TfrmImportRaster::closeEvent(QCloseEvent *event)
{
    // Closing the window arrives here, while the Escape key goes straight to reject(), so both
    // test busy_.
    if (busy_)
        event->ignore();
    else
        TImporterForm::closeEvent(event);
}

void TfrmImportRaster::reject()
{
    // A raster being loaded is not left half done.
    if (busy_)
        return;
    // Rasters already added are kept: the dialog ends as done then.
    if (added_ > 0)
        accept();
    else
        TImporterForm::reject();
}

// --- Export ---

TfrmExportRaster::TfrmExportRaster(QWidget *parent)
    : TExporterForm(parent, 7206, "Export data to Raster file ...")
{
    auto *layout = new QVBoxLayout(this);
    auto *formatLayout = AddGroup(layout, " File Format ");
    Format = new QButtonGroup(this);
    // Each button's id is its index in Formats(), which lets checkedId() serve as the format
    // number everywhere below.
    for (size_t i = 0; i < TRasterExportModel::Formats().size(); ++i)
        Radio(Format, formatLayout, TRasterExportModel::Formats()[i].Text.c_str(), int(i));
    Format->button(TRasterExportModel::kDIB)->setChecked(true);
    TabStopAtCheckedRadio(Format);
    Items = RadioBox(this, layout, " Items ",
                     {{"Export all objects", TRasterExportModel::itAll},
                      {"Export selected objects", TRasterExportModel::itSelected},
                      {"Export current page area", TRasterExportModel::itPage}},
                     TRasterExportModel::itAll);
    auto *widthRow = new QHBoxLayout;
    widthRow->addWidget(new QLabel("Width of exported image (pixels) :"));
    Width = AddToLayout<QLineEdit>(widthRow);
    Width->setObjectName("txtWidth");
    layout->addLayout(widthRow);
    Information = AddToLayout<QLabel>(layout);
    Lzw = AddToLayout<QCheckBox>(layout, "          Use LZW compression :");
    // The right-to-left direction puts the box to the right of its caption.
    Lzw->setLayoutDirection(Qt::RightToLeft);
    Lzw->setChecked(true);
    auto *qualityRow = new QHBoxLayout;
    QualityLabel =
        AddToLayout<QLabel>(qualityRow, "Image quality (lower values    reduce quality and file size) :");
    Quality = AddToLayout<QLineEdit>(qualityRow, "100");
    Quality->setObjectName("txtQuality");
    layout->addLayout(qualityRow);
    ExportButton = ClickButton("Export", this, &TfrmExportRaster::cmdExportClick, true);
    AddButtonRow(layout, {ClickButton("Cancel", this, &QDialog::reject), ExportButton});
    connect(Format, &QButtonGroup::idClicked, this, [this](int) { rdgFormatClick(); });
    // Setting a button checked from code does not emit idClicked, so the first state of the
    // dependent controls has to be set by this direct call.
    rdgFormatClick();
}

bool TfrmExportRaster::FormActivate()
{
    // Only an empty box gets the default, so a width typed earlier survives when the dialog is
    // activated again.
    if (Width->text().isEmpty())
        Width->setText("4800");
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : 0;
    const int panel = Global().SettingsKey().GetInteger("PanelWidth", 0);
    // Both figures are only shown; neither is put into the width box. With a screen 1920 wide and
    // a stored panel width of 200, the first is 1920 - 480 - 240 = 1200.
    Information->setText(QString("(Map panel = %1;  Printer width = %2)")
                             .arg(screenWidth - int(std::lround(panel * 2.4)) - 240)
                             .arg(DefaultPrinterPageWidth()));
    rdgFormatClick();
    return true;
}

void TfrmExportRaster::rdgFormatClick()
{
    const int format = Format->checkedId();
    QAbstractButton *page = Items->button(TRasterExportModel::itPage);
    page->setEnabled(format == TRasterExportModel::kPNG);
    // A disabled button can stay checked, and checkedId() would then still store the page choice
    // for a format that does not offer it. Going back to PNG does not bring the page choice back.
    if (!page->isEnabled() && page->isChecked())
        Items->button(TRasterExportModel::itAll)->setChecked(true);
    Lzw->setVisible(format == TRasterExportModel::kTIFF);
    Quality->setVisible(format == TRasterExportModel::kJPG);
    QualityLabel->setVisible(format == TRasterExportModel::kJPG);
}

// Does more than check: when the values pass, they are also written to the registry, where the
// converters read them, so both export paths call this before exporting. The width converts
// without loss because the model's check has already limited it. The quality is checked only for
// JPEG, which is also the only format it is stored for.
bool TfrmExportRaster::CheckValues()
{
    const std::string message =
        TRasterExportModel::CheckValues(Width->text().toStdString(), Quality->text().toStdString(),
                                        Format->checkedId() == TRasterExportModel::kJPG);
    if (!message.empty()) {
        ErrorMessage(message);
        Global().TraceText("CheckValues() failed");
        // The refused box takes the focus, its text chosen for retyping.
        QLineEdit *refused = message.rfind("\"Quality\"", 0) == 0 ? Quality : Width;
        // The box was picked by the start of the message, so the model's quality message has to go
        // on beginning with the quoted word "Quality".
        refused->setFocus();
        refused->selectAll();
        return false;
    }
    // The export goes on with the values; only the next start loses them.
    TellIfSettingsNotStored(TRasterExportModel::SetRegistryValues(
        Format->checkedId(), Items->checkedId(), Width->text().trimmed().toInt(), Lzw->isChecked(),
        Quality->text().trimmed().toInt()));
    return true;
}

int32_t TfrmExportRaster::ExportTo(const std::string &fileName)
{
    // Exports to a given name without a file dialog or a question about replacing a file. Refused
    // values and a missing map both give -1.
    if (!CheckValues())
        return -1;
    return Map ? TRasterExportModel::Export(*Map, fileName, Format->checkedId()) : -1;
}

void TfrmExportRaster::cmdExportClick()
{
    Global().TraceEntry("TfrmExportRaster.cmdExportClick()");
    // Refused values leave the dialog open for correction; the trace exit is written here as well
    // so that it pairs with the entry above.
    if (!CheckValues()) {
        Global().TraceExit("TfrmExportRaster.cmdExportClick()");
        return;
    }
    // The reference stays valid because Formats() returns a static table.
    const TRasterFormat &format = TRasterExportModel::Formats()[size_t(Format->checkedId())];
    FileDialogRequest request;
    request.initialPath = Global().AppKey().GetString("RasterLib", Global().DocumentsFolder());
    request.filters = ParseFileFilter(format.Filter);
    request.flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    // Stays -1 when the file dialog is cancelled, there is no map or the replacement is declined,
    // so that the dialog then closes as rejected.
    int32_t result = -1;
    if (const std::optional<std::string> chosen = ShowSaveFileDialog(request, format.Extension);
        chosen && Map) {
        // The save dialog asked about the name chosen; a name the format's
        // extension changed is asked about here.
        const std::string target = TRasterExportModel::TargetFile(*chosen, Format->checkedId());
        // Choosing "plan.tif" for PNG really writes "plan.png", a name the save dialog never asked
        // about. Export is given the chosen name and derives the same target from it again.
        if (target == *chosen || !QFileInfo::exists(QString::fromStdString(target)) ||
            AskYesNo("The file \"" + PathToWindows1252(target) +
                     "\" already exists.\n\nDo you want to replace it?"))
            result = TRasterExportModel::Export(*Map, *chosen, Format->checkedId());
    }
    Global().TraceExit("TfrmExportRaster.cmdExportClick()");
    done(result == 0 ? QDialog::Accepted : QDialog::Rejected);
}
