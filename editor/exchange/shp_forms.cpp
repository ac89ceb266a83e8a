#include "editor/exchange/shp_forms.h"

#include "editor/exchange/exchange_widgets.h"

#include "editor/shell/support/file_routines.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/paths.h"
#include "editor/shell/support/reg_link.h"
#include "editor/shell/dialogs/marker_picker.h"

#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/symbol_font.h"
#include "platform/text_codec.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The dialogs' numbers for the modal-dialog hook.
constexpr int kImportDialogId = 7201;
constexpr int kExportDialogId = 7202;

int Tag(const QLineEdit *box) { return box->property("tag").toInt(); }

} // namespace

// --- Import ---

TfrmImportSHP::TfrmImportSHP(QWidget *parent) : TImporterForm("SHPLib", parent)
{
    setWindowTitle("Import Shapefile ...");
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *tip =
        new QLabel("If required drag and drop column headings from the grid into the \"Identifiers\" and "
                   "\"Descriptions\" boxes. Double-click in the boxes to clear them.");
    tip->setWordWrap(true);
    layout->addWidget(tip);

    auto *identGroup = new QGroupBox(" Identification (optional) ");
    auto *identLayout = new QVBoxLayout(identGroup);
    identLayout->addWidget(
        new QLabel("Use values from this DBF column to add identifiers and labels to the data ..."));
    IdentBox = new TColumnBox([this](QLineEdit *box, int column) { DropColumn(box, column); });
    identLayout->addWidget(new QLabel("Identifiers :"));
    identLayout->addWidget(IdentBox);
    identLayout->addWidget(new QLabel("Create sequential identifiers automatically ..."));
    identLayout->addWidget(new QLabel("Enter the first ID in the sequence (eg ID 001) :"));
    AutoIdBox = new QLineEdit;
    identLayout->addWidget(AutoIdBox);
    PrefixBox = new QLineEdit;
    identLayout->addWidget(PrefixBox);
    layout->addWidget(identGroup);
    connect(AutoIdBox, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!text.isEmpty()) {
            IdentBox->clear();
            IdentBox->setProperty("tag", 0);
        }
    });

    auto *descrGroup = new QGroupBox("Description (optional) ");
    auto *descrLayout = new QVBoxLayout(descrGroup);
    descrLayout->addWidget(
        new QLabel("Use values from this DBF column to add description labels to the data ..."));
    DescrBox = new TColumnBox([this](QLineEdit *box, int column) { DropColumn(box, column); });
    descrLayout->addWidget(new QLabel("Descriptions :"));
    descrLayout->addWidget(DescrBox);
    layout->addWidget(descrGroup);

    auto *layerGroup = new QGroupBox(" Import to Layer ... ");
    auto *layerLayout = new QHBoxLayout(layerGroup);
    LayerChoice = new QButtonGroup(this);
    Radio(LayerChoice, layerLayout, "Current Layer", 0);
    Radio(LayerChoice, layerLayout, "New layer", 1)->setChecked(true);
    layout->addWidget(layerGroup);

    auto *markerGroup = new QGroupBox(" Point Data Marker ");
    markerGroup->setMinimumHeight(90);
    auto *markerText =
        new QLabel("Select marker symbol style and size. Size is approximate symbol height in map metres :",
                   markerGroup);
    markerText->setGeometry(8, 20, 280, 40);
    markerText->setWordWrap(true);
    SymbolBox = new QLineEdit(markerGroup);
    SymbolBox->setReadOnly(true);
    SymbolBox->setGeometry(230, 60, 50, 40);
    Picker = new TMarkerPicker(markerGroup);
    Picker->move(300, 24);
    Picker->Attach(SymbolBox);
    SizeList = new QComboBox(markerGroup);
    for (int size : {1, 2, 3, 4, 5, 6, 8, 10, 12, 14, 16, 18, 20})
        SizeList->addItem(QString::number(size), size);
    SizeList->setCurrentIndex(2);
    SizeList->setGeometry(300, 56, 104, 24);
    markerGroup->setMinimumSize(420, 110);
    layout->addWidget(markerGroup);

    Grid = new TSampleGrid(3, 2);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->hide();
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setMinimumHeight(100);
    layout->addWidget(Grid);
    TableNote = new QLabel;
    layout->addWidget(TableNote);
    Progress = new TImportProgress;
    layout->addWidget(Progress);

    auto *buttons = new QHBoxLayout;
    CancelButton = new QPushButton("Cancel");
    ImportButton = new QPushButton("Import");
    ImportButton->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(CancelButton);
    buttons->addWidget(ImportButton);
    layout->addLayout(buttons);
    connect(CancelButton, &QPushButton::clicked, this, &TfrmImportSHP::reject);
    Model.OnProgress = [this](int done, int total) { return Progress->Step(done, total); };
    connect(ImportButton, &QPushButton::clicked, this, &TfrmImportSHP::ImportClick);
}

int TfrmImportSHP::Execute()
{
    FormActivate();
    return ModalResult(*this, kImportDialogId);
}

void TfrmImportSHP::FormActivate()
{
    setWindowTitle(QString::fromStdString("Import " + ShortenPath(FileName, 40)));
    Grid->clear();
    Grid->setColumnCount(2);
    for (QLineEdit *box : {IdentBox, DescrBox, AutoIdBox, PrefixBox}) {
        box->clear();
        box->setProperty("tag", 0);
    }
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
}

void TfrmImportSHP::reject()
{
    if (Progress->Running()) {
        Progress->Cancel();
        return;
    }
    QDialog::reject();
}

void TfrmImportSHP::DropColumn(QLineEdit *box, int column)
{
    const auto &sample = Model.Sample();
    if (column < 0 || size_t(column) >= sample.size())
        return;
    box->setText(FromWindows1252(sample[size_t(column)][0]));
    box->setProperty("tag", column + 1);
    if (box == IdentBox)
        AutoIdBox->clear();
}

void TfrmImportSHP::ImportClick()
{
    TShpImportOptions options;
    options.IdentColumn = Tag(IdentBox) - 1;
    options.DescrColumn = Tag(DescrBox) - 1;
    options.FirstAutoID = ToWindows1252(AutoIdBox->text());
    options.Prefix = PrefixBox->isVisible() ? ToWindows1252(PrefixBox->text()) : "";
    options.NewLayer = LayerChoice->checkedId() == 1;
    options.MarkerCode = Picker->Code();
    options.MarkerSize = SizeList->currentData().toInt();
    bool imported = false;
    if (Map) {
        ImportButton->setEnabled(false);
        Progress->Begin(0);
        try {
            imported = Model.Import(*Map, options);
        } catch (const std::exception &e) {
            Global().TraceError(std::string("ImportSHP : ") + e.what());
        }
        Progress->End();
        ImportButton->setEnabled(true);
    }
    RunCleaner = imported;
    done(imported ? QDialog::Accepted : QDialog::Rejected);
}

// --- Export ---

TfrmExportSHP::TfrmExportSHP(QWidget *parent) : TExporterForm("SHPLib", parent)
{
    setWindowTitle("Export Shapefile");
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *sourceGroup = new QGroupBox(" Source ");
    auto *sourceLayout = new QVBoxLayout(sourceGroup);
    SourceChoice = new QButtonGroup(this);
    Radio(SourceChoice, sourceLayout, "Current Selection", TShpExportModel::kSelection);
    Radio(SourceChoice, sourceLayout, "Current Layer", TShpExportModel::kLayer);
    Radio(SourceChoice, sourceLayout, "Whole Map", TShpExportModel::kWholeMap);
    layout->addWidget(sourceGroup);
    auto *itemsGroup = new QGroupBox(" Items ");
    auto *itemsLayout = new QVBoxLayout(itemsGroup);
    ItemsChoice = new QButtonGroup(this);
    Radio(ItemsChoice, itemsLayout, "Texts", TShpExportModel::kTexts);
    Radio(ItemsChoice, itemsLayout, "Lines", TShpExportModel::kLines)->setChecked(true);
    Radio(ItemsChoice, itemsLayout, "Polygons", TShpExportModel::kPolygons);
    Radio(ItemsChoice, itemsLayout, "All Types", TShpExportModel::kAllTypes);
    layout->addWidget(itemsGroup);
    auto *valuesGroup = new QGroupBox(" Data Values ");
    auto *valuesLayout = new QVBoxLayout(valuesGroup);
    ValuesChoice = new QButtonGroup(this);
    Radio(ValuesChoice, valuesLayout, "Latitude/Longitude (WGS84)", TShpExportModel::kLatLon);
    Radio(ValuesChoice, valuesLayout, "Grid Coordinates (metres)", TShpExportModel::kGridMetres)
        ->setChecked(true);
    layout->addWidget(valuesGroup);
    StatusLine = new QLabel;
    layout->addWidget(StatusLine);
    auto *buttons = new QHBoxLayout;
    CancelButton = new QPushButton("Cancel");
    ExportButton = new QPushButton("Export ...");
    ExportButton->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(CancelButton);
    buttons->addWidget(ExportButton);
    layout->addLayout(buttons);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ExportButton, &QPushButton::clicked, this, &TfrmExportSHP::cmdExportClick);
    Model.OnStatus = [this](const std::string &text) {
        StatusLine->setText(QString::fromStdString(text));
        StatusLine->repaint();
    };
}

int TfrmExportSHP::Execute()
{
    FormActivate();
    return ModalResult(*this, kExportDialogId);
}

void TfrmExportSHP::FormActivate()
{
    StatusLine->clear();
    if (!Map)
        return;
    Model.Source = SourceChoice->checkedId() < 0 ? TShpExportModel::kWholeMap : SourceChoice->checkedId();
    Model.Items = ItemsChoice->checkedId();
    Model.Activate(*Map);
    SourceChoice->button(Model.Source)->setChecked(true);
    ItemsChoice->button(Model.Items)->setChecked(true);
}

bool TfrmExportSHP::ExportTo(const std::string &fileName)
{
    if (!Map)
        return false;
    Model.Source = SourceChoice->checkedId();
    Model.Items = ItemsChoice->checkedId();
    Model.Coordinates = ValuesChoice->checkedId();
    ExportButton->setEnabled(false);
    CancelButton->setEnabled(false);
    bool ok = false;
    try {
        ok = Model.Export(*Map, fileName);
    } catch (const std::exception &e) {
        Global().TraceError(std::string("ExportSHP : ") + e.what());
    }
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
    request.flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    const std::optional<std::string> chosen = ShowSaveFileDialog(request, "shp");
    // Without a file the dialog ends as the user left it: nothing failed.
    if (!chosen) {
        done(QDialog::Accepted);
        return;
    }
    Global().AppKey().WriteString("SHPLib", ExtractFilePath(*chosen));
    done(ExportTo(*chosen) ? QDialog::Accepted : QDialog::Rejected);
}
