/*
 * Two dialogs gather the user's choices and hand them to a model that does the work. In each, the
 * constructor builds the controls, FormActivate fills them for the current file or map, and the
 * action button copies their state to the model, runs it through Guarded and closes the dialog
 * with the outcome. The models call back while they run: the import for its progress, the export
 * for a status text. FormActivate has to come before an import, because it is what gives the
 * import model its file name.
 */
#include "editor/exchange/shp_forms.h"

#include "editor/exchange/exchange_widgets.h"

#include "editor/shell/support/file_routines.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/paths.h"
#include "editor/shell/support/reg_link.h"
#include "editor/shell/dialogs/marker_picker.h"

#include "platform/file_dialog.h"
#include "platform/symbol_font.h"
#include "platform/text_codec.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

// --- Import ---

TfrmImportSHP::TfrmImportSHP(QWidget *parent) : TImporterForm(parent, 7201, "Import Shapefile ...")
{
    auto *layout = new QVBoxLayout(this);
    auto *tip =
        new QLabel("If required drag and drop column headings from the grid into the \"Identifiers\" and "
                   "\"Descriptions\" boxes. Double-click in the boxes to clear them.");
    tip->setWordWrap(true);
    layout->addWidget(tip);

    auto *identLayout = AddGroup(layout, " Identification (optional) ");
    identLayout->addWidget(
        new QLabel("Use values from this DBF column to add identifiers and labels to the data ..."));
    IdentBox = new TColumnBox([this](QLineEdit *box, int column) { DropColumn(box, column); });
    identLayout->addWidget(new QLabel("Identifiers :"));
    identLayout->addWidget(IdentBox);
    identLayout->addWidget(new QLabel("Create sequential identifiers automatically ..."));
    identLayout->addWidget(new QLabel("Enter the first ID in the sequence (eg ID 001) :"));
    AutoIdBox = AddToLayout<QLineEdit>(identLayout);
    PrefixBox = AddToLayout<QLineEdit>(identLayout);
    // The first ID and the identifier column exclude each other: text typed here empties IdentBox,
    // and DropColumn empties this box in turn. The test for empty text is what keeps them apart:
    // clearing this box also signals a change, which would otherwise wipe the column just dropped.
    connect(AutoIdBox, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!text.isEmpty())
            IdentBox->Clear();
    });

    auto *descrLayout = AddGroup(layout, "Description (optional) ");
    descrLayout->addWidget(
        new QLabel("Use values from this DBF column to add description labels to the data ..."));
    DescrBox = new TColumnBox([this](QLineEdit *box, int column) { DropColumn(box, column); });
    descrLayout->addWidget(new QLabel("Descriptions :"));
    descrLayout->addWidget(DescrBox);

    // ImportClick reads these ids back: 1, checked at the start, asks for a new layer.
    LayerChoice =
        RadioBox(this, layout, " Import to Layer ... ", {{"Current Layer", 0}, {"New layer", 1}}, 1, true);

    AddMarkerBox(layout, " Point Data Marker ",
                 "Select marker symbol style and size. Size is approximate symbol height in map metres :",
                 SymbolBox, Picker, SizeList, 2);

    // Three rows, as each sample column holds a field name and the values of up to two records.
    // The names sit in row 0, so the grid's own headers are hidden.
    Grid = AddToLayout<TSampleGrid>(layout, 3, 2);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->hide();
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setMinimumHeight(100);
    TableNote = AddToLayout<QLabel>(layout);
    Progress = AddToLayout<TImportProgress>(layout);

    CancelButton = ClickButton("Cancel", this, &TfrmImportSHP::reject);
    ImportButton = ClickButton("Import", this, &TfrmImportSHP::ImportClick, true);
    AddButtonRow(layout, {CancelButton, ImportButton});
    // The result of Step goes back into the model's drawing loop, where false ends the import and
    // drops its undo step.
    Model.OnProgress = [this](int done, int total) { return Progress->Step(done, total); };
}

bool TfrmImportSHP::FormActivate()
{
    setWindowTitle("Import " + ShortenShownPath(QFile::decodeName(QByteArray::fromStdString(FileName)), 40));
    Grid->clear();
    Grid->setColumnCount(2);
    // The tag holds the chosen column plus one, 0 for none. QLineEdit::clear empties the text
    // only, so without the reset a column chosen for the previous file would be used on this one.
    for (QLineEdit *box : std::initializer_list<QLineEdit *>{IdentBox, DescrBox, AutoIdBox, PrefixBox}) {
        box->clear();
        box->setProperty("tag", 0);
    }
    // Without a usable table the sample stays empty and TableReason says why; the grid then keeps
    // two blank columns, and the shapes can still be imported.
    Model.Activate(FileName);
    const auto &sample = Model.Sample();
    if (!sample.empty())
        Grid->setColumnCount(int(sample.size()));
    for (size_t c = 0; c < sample.size(); ++c)
        for (int r = 0; r < 3; ++r)
            Grid->setItem(r, int(c), new QTableWidgetItem(FromWindows1252(sample[c][size_t(r)])));
    TableNote->setText(FromWindows1252(Model.TableReason()));
    // The prefix is offered in the office and debug modes only.
    PrefixBox->setVisible(Global().OfficeMode() || Global().DebugMode());
    return true;
}

void TfrmImportSHP::reject()
{
    // Model.Import is still on the call stack here, so the dialog must stay open: ImportClick
    // closes it once the model has returned.
    if (Progress->Running()) {
        Progress->Cancel();
        return;
    }
    QDialog::reject();
}

void TfrmImportSHP::DropColumn(QLineEdit *box, int column)
{
    const auto &sample = Model.Sample();
    // This also covers the two blank columns shown when there is no table: a drop from them
    // changes nothing.
    if (column < 0 || size_t(column) >= sample.size())
        return;
    box->setText(FromWindows1252(sample[size_t(column)][0]));
    // Column 2 is stored as tag 3, and ImportClick takes one off again. An empty box with tag 0
    // thus gives -1, which the model reads as no column.
    box->setProperty("tag", column + 1);
    if (box == IdentBox)
        AutoIdBox->clear();
}

void TfrmImportSHP::ImportClick()
{
    TShpImportOptions options;
    options.IdentColumn = IdentBox->Tag() - 1;
    options.DescrColumn = DescrBox->Tag() - 1;
    options.FirstAutoID = ToWindows1252(AutoIdBox->text());
    // A hidden box gives no prefix. One that is given goes before identifiers from a column as
    // well as automatic ones.
    options.Prefix = PrefixBox->isVisible() ? ToWindows1252(PrefixBox->text()) : "";
    options.NewLayer = LayerChoice->checkedId() == 1;
    options.MarkerCode = Picker->Code();
    options.MarkerSize = SizeList->currentData().toInt();
    bool imported = false;
    if (Map) {
        // The import lets Qt process events before it returns, so an enabled button could start a
        // second import inside the first. Cancel stays enabled, being the way to stop.
        ImportButton->setEnabled(false);
        Progress->Begin(0);
        imported = Guarded("ImportSHP", [&] { return Model.Import(*Map, options); });
        Progress->End();
        ImportButton->setEnabled(true);
    }
    // A cancelled import, a refused file and one without shapes all return false, so the cleaner
    // is asked for only after an import that ran to its end.
    RunCleaner = imported;
    done(imported ? QDialog::Accepted : QDialog::Rejected);
}

// --- Export ---

TfrmExportSHP::TfrmExportSHP(QWidget *parent) : TExporterForm(parent, 7202, "Export Shapefile")
{
    auto *layout = new QVBoxLayout(this);
    // No source is checked until the dialog first opens.
    SourceChoice = RadioBox(this, layout, " Source ",
                            {{"Current Selection", TShpExportModel::kSelection},
                             {"Current Layer", TShpExportModel::kLayer},
                             {"Whole Map", TShpExportModel::kWholeMap}},
                            -1);
    // The button ids in these groups are the model's own constants, so checkedId goes into its
    // fields without translation.
    ItemsChoice = RadioBox(this, layout, " Items ",
                           {{"Texts", TShpExportModel::kTexts},
                            {"Lines", TShpExportModel::kLines},
                            {"Polygons", TShpExportModel::kPolygons},
                            {"All Types", TShpExportModel::kAllTypes}},
                           TShpExportModel::kLines);
    ValuesChoice = RadioBox(this, layout, " Data Values ",
                            {{"Latitude/Longitude (WGS84)", TShpExportModel::kLatLon},
                             {"Grid Coordinates (metres)", TShpExportModel::kGridMetres}},
                            TShpExportModel::kGridMetres);
    StatusLine = AddToLayout<QLabel>(layout);
    CancelButton = ClickButton("Cancel", this, &QDialog::reject);
    ExportButton = ClickButton("Export ...", this, &TfrmExportSHP::cmdExportClick, true);
    AddButtonRow(layout, {CancelButton, ExportButton});
    // Calling repaint draws the text at once, not when control next returns to the event loop.
    Model.OnStatus = [this](const std::string &text) {
        StatusLine->setText(QString::fromStdString(text));
        StatusLine->repaint();
    };
}

bool TfrmExportSHP::FormActivate()
{
    StatusLine->clear();
    if (!Map)
        return true;
    // A checkedId below 0 means no button is checked, as on first opening; the whole map is then
    // the source.
    Model.Source = SourceChoice->checkedId() < 0 ? TShpExportModel::kWholeMap : SourceChoice->checkedId();
    Model.Items = ItemsChoice->checkedId();
    Model.Activate(*Map);
    // Source and Items are read back after Activate, so the buttons show what the model holds.
    // Both must be ids of existing buttons, since button() returns null for others. The data
    // values choice is left as the user last set it.
    SourceChoice->button(Model.Source)->setChecked(true);
    ItemsChoice->button(Model.Items)->setChecked(true);
    return true;
}

bool TfrmExportSHP::ExportTo(const std::string &fileName)
{
    if (!Map)
        return false;
    // The choices are read again because the user may have changed them since FormActivate.
    Model.Source = SourceChoice->checkedId();
    Model.Items = ItemsChoice->checkedId();
    Model.Coordinates = ValuesChoice->checkedId();
    // Both buttons are off during the export, which, unlike the import, offers no cancelling.
    ExportButton->setEnabled(false);
    CancelButton->setEnabled(false);
    const bool ok = Guarded("ExportSHP", [&] { return Model.Export(*Map, fileName); });
    ExportButton->setEnabled(true);
    CancelButton->setEnabled(true);
    StatusLine->setText("Finished");
    return ok;
}

void TfrmExportSHP::cmdExportClick()
{
    FileDialogRequest request;
    request.initialPath = Global().AppKey().GetString("SHPLib", Global().CommonDataFolder());
    request.filters = ParseFileFilter("Shapefiles (*.shp)|*.shp");
    // The question about overwriting a file belongs to the save dialog; ExportTo asks none itself.
    request.flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    const std::optional<std::string> chosen = ShowSaveFileDialog(request, "shp");
    // Without a file the dialog ends as the user left it: nothing failed.
    if (!chosen) {
        done(QDialog::Accepted);
        return;
    }
    // The folder under "SHPLib" is the import's: the export starts there
    // and leaves it.
    done(ExportTo(*chosen) ? QDialog::Accepted : QDialog::Rejected);
}
