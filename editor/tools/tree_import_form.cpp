/*
 * Runs the dialog in which the user assigns file columns to survey fields and starts the import.
 * The caller sets FileName and calls Execute, which has FormActivate scan the file and fill the
 * grid and boxes before the dialog is shown. A field's column is kept twice, in the model and as
 * the tag of its box; drops and applied layouts set both, and TakeChoices brings the model into
 * line with the boxes and check boxes before an import or a save. The import leaves its records in
 * Survey for the caller to use once the dialog has closed.
 */
#include "editor/tools/tree_import_form.h"

#include "editor/exchange/exchange_widgets.h"
#include "editor/exchange/survey_defn.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/paths.h"
#include "editor/shell/support/reg_link.h"

#include "platform/modal_dialog.h"
#include "platform/text_codec.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kTreeImportDialogId = 7231;
// The one settings value that holds the remembered layout: cmdSaveSetupClick writes it and
// FormActivate reads it, so saving a layout replaces the last one.
constexpr const char *kFormatValue = "TreeFormat";
constexpr const char *kRadiiTip = "Select at least one canopy radius column ...";
constexpr const char *kDiameterTip = "Select column containing canopy diameter ...";

// Points to the dialog without owning it.
TfrmImportTrees *g_instance = nullptr;

} // namespace

TfrmImportTrees *TfrmImportTrees::Instance() { return g_instance; }

TfrmImportTrees::TfrmImportTrees(QWidget *parent) : QDialog(parent)
{
    setObjectName("frmImportTrees");
    setWindowTitle("Import Tree Survey Data ...");
    setModal(true);
    // The first dialog made keeps this place; further ones leave it alone.
    if (!g_instance)
        g_instance = this;
    // The box is looked up when a drop happens, by which time the array is filled, so a box need
    // not know its own field.
    const auto drop = [this](QLineEdit *box, int column) {
        for (size_t f = 0; f < Boxes.size(); ++f)
            if (Boxes[f] == box)
                DropColumn(int(f), column);
    };
    // In the order of TTreeField, because the loop below pairs labels and boxes by index.
    const char *const labels[kTreeFieldCount] = {"Identifiers :",
                                                 "Easting :",
                                                 "Northing : ",
                                                 "(N) :",
                                                 "(E) :",
                                                 "(S) :",
                                                 "(W) :",
                                                 "Number of stems  :",
                                                 "Stem diam (mm) - 1 of 5 :",
                                                 "Categories :",
                                                 "Height (m) :",
                                                 "Descriptors :"};
    // Labels and boxes are made without a parent here. The layouts they are put into below give
    // them one, so a new field also needs a row.
    for (size_t f = 0; f < Boxes.size(); ++f) {
        Boxes[f] = new TColumnBox(drop);
        Boxes[f]->setObjectName(QString("txt") + kTreeFieldKeys[f]);
        Labels[f] = new QLabel(labels[f]);
    }

    auto *layout = new QVBoxLayout(this);
    lblTip = AddToLayout<QLabel>(layout,
                                 "Drag and drop columns from the grid into the appropriate data boxes ...");
    lblTip->setWordWrap(true);
    chkBS2005 = AddToLayout<QCheckBox>(layout, "BS5837:2005 data");
    chkBS2005->setObjectName("chkBS2005");

    // The label goes into column c and its box into c + 1, so a second pair in the same grid row
    // starts at column 2.
    const auto row = [this](QGridLayout *grid, int r, int c, int field) {
        grid->addWidget(Labels[size_t(field)], r, c);
        grid->addWidget(Boxes[size_t(field)], r, c + 1);
    };
    auto *fields = new QGridLayout;
    auto *positionGrid = AddGroup<QGridLayout>(fields, " Tree Position ", 0, 0);
    chkGeoRefData = new QCheckBox("Geo-referenced data");
    chkGeoRefData->setObjectName("chkGeoRefData");
    chkGeoRefData->setChecked(true);
    positionGrid->addWidget(chkGeoRefData, 0, 0, 1, 2);
    rdoUnitsMetres = new QRadioButton("Metres");
    rdoUnitsCms = new QRadioButton("Cms");
    positionGrid->addWidget(rdoUnitsMetres, 1, 0);
    positionGrid->addWidget(rdoUnitsCms, 1, 1);
    TabStopAtCheckedRadio({rdoUnitsMetres, rdoUnitsCms});
    row(positionGrid, 2, 0, tfX);
    row(positionGrid, 3, 0, tfY);

    auto *canopyGrid = AddGroup<QGridLayout>(fields, " Tree Canopy ", 0, 1);
    lblRadii = new QLabel(kRadiiTip);
    canopyGrid->addWidget(lblRadii, 0, 0, 1, 4);
    // North and south share the first row, east and west the second, which is not field order;
    // each call therefore names its field.
    row(canopyGrid, 1, 0, tfRadius1);
    row(canopyGrid, 1, 2, tfRadius3);
    row(canopyGrid, 2, 0, tfRadius2);
    row(canopyGrid, 2, 2, tfRadius4);
    chkUseDiameter = new QCheckBox("Use canopy diameter to define canopy size");
    chkUseDiameter->setObjectName("chkUseDiameter");
    canopyGrid->addWidget(chkUseDiameter, 3, 0, 1, 4);

    auto *rpaGrid = AddGroup<QGridLayout>(fields, " Root Protection Area (optional) ", 1, 0);
    row(rpaGrid, 0, 0, tfStems);
    row(rpaGrid, 1, 0, tfDiameter);

    auto *identGrid = AddGroup<QGridLayout>(fields, " Identification (optional) ", 1, 1);
    row(identGrid, 0, 0, tfIdent);
    row(identGrid, 1, 0, tfDesc);
    // The descriptor field stays in the arrays although it is not shown. A recognised format or
    // remembered layout can still give it a column, and the import then reads it.
    Labels[tfDesc]->hide();
    Boxes[tfDesc]->hide();

    auto *retentionGrid = AddGroup<QGridLayout>(fields, " Retention Category (optional) ", 2, 0);
    row(retentionGrid, 0, 0, tfRetention);
    retentionGrid->addWidget(new QLabel("Column entries must contain A, B, C, U or R."), 1, 0, 1, 2);

    auto *heightGrid = AddGroup<QGridLayout>(fields, " Tree Height (Optional) ", 2, 1);
    row(heightGrid, 0, 0, tfHeight);
    auto *heightNote =
        new QLabel("BS5837:2012 tree shadows and Root Protection Areas will be drawn if data is "
                   "provided (see User Manual).");
    heightNote->setWordWrap(true);
    heightGrid->addWidget(heightNote, 1, 0, 1, 2);
    layout->addLayout(fields);

    // Three rows are enough, since ScanFile samples no more than three lines.
    sgrMain = AddToLayout<TSampleGrid>(layout, 3, 2);
    sgrMain->setObjectName("sgrMain");
    sgrMain->setToolTip("Sample of file data");
    sgrMain->verticalHeader()->hide();
    sgrMain->horizontalHeader()->hide();
    sgrMain->verticalHeader()->setDefaultSectionSize(20);
    sgrMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgrMain->setMinimumHeight(80);

    cmdCancel = ClickButton("Cancel", this, &TfrmImportTrees::cmdCancelClick);
    cmdCancel->setToolTip("Close without importing data");
    cmdSaveSetup = ClickButton("Remember this format", this, &TfrmImportTrees::cmdSaveSetupClick);
    cmdSaveSetup->setObjectName("cmdSaveSetup");
    cmdImport = ClickButton("Import", this, &TfrmImportTrees::cmdImportClick, true);
    cmdImport->setToolTip("Read data and add it to map");
    AddButtonRow(layout, {cmdCancel, cmdSaveSetup, cmdImport});

    connect(chkGeoRefData, &QCheckBox::clicked, this, &TfrmImportTrees::chkGeoRefDataClick);
    connect(chkUseDiameter, &QCheckBox::clicked, this, &TfrmImportTrees::chkUseDiameterClick);
    // The clicked signal comes from the user's clicks and not from setChecked, so the labels and
    // unit buttons are matched to the initial state by a direct call.
    chkGeoRefDataClick();
}

TfrmImportTrees::~TfrmImportTrees()
{
    // Only the registered dialog clears the pointer, so destroying another one leaves Instance
    // working.
    if (g_instance == this)
        g_instance = nullptr;
}

int TfrmImportTrees::Execute()
{
    // Cleared before the file is checked, so a refused file cannot leave the records of an earlier
    // import behind.
    Survey.Clear();
    if (!FormActivate())
        return QDialog::Rejected;
    // The form is reused: each showing fits what the file and the choices
    // show now (the buttons, the radius or diameter boxes).
    LayOutAsNew(*this, shownBefore_);
    return ModalResult(*this, kTreeImportDialogId);
}

// The order matters: ScanFile has to succeed before RecogniseFormat and ApplyUserSetup, which
// compare against its sample and column count, and the formats must be loaded before
// RecogniseFormat searches them.
bool TfrmImportTrees::FormActivate()
{
    Global().TraceEntry("frmImportTrees.Activate = " + FileName);
    sgrMain->clear();
    sgrMain->setColumnCount(2);
    sgrMain->setRowCount(3);
    for (TColumnBox *box : Boxes)
        box->Clear();
    Model.ClearColumns();
    // The check boxes keep their state from the last showing, so both handlers run to make the
    // labels and visible boxes agree with it.
    chkGeoRefDataClick();
    chkUseDiameterClick();

    // The saved formats of the user's survey templates.
    TSurveyDefns templates;
    templates.LoadFolder(PathJoin(Global().DocumentsFolder(), "Surveys"));
    Model.ReadFormats(templates);
    Global().TraceText("Format count = " + std::to_string(Model.Formats.size()));

    Global().TraceNote("frmImportTrees.ScanFile()");
    Global().TraceNote("frmImportTrees.ValidFile()");
    if (!Model.ScanFile(FileName)) {
        Global().TraceText("File not valid");
        ErrorMessage(Model.Error());
        Global().TraceExit("frmImportTrees.Activate");
        return false;
    }
    if (Model.HasHeader())
        Global().TraceText("Data column header detected");
    Global().TraceText("File validated");
    const auto &sample = Model.Sample();
    sgrMain->setColumnCount(std::max(2, Model.ColumnCount()));
    // Rows may be shorter than the column count, and cells beyond a row's end get no item. The
    // grid owns the items it is given.
    for (size_t r = 0; r < sample.size(); ++r)
        for (size_t c = 0; c < sample[r].size(); ++c)
            sgrMain->setItem(int(r), int(c), new QTableWidgetItem(FromWindows1252(sample[r][c])));
    // A header row stands fixed above the records: shaded and not selectable.
    if (Model.HasHeader())
        for (int c = 0; c < sgrMain->columnCount(); ++c) {
            // A header with 4 names above records of 6 fields has no items in its last two cells.
            // They are made here, since the calls below would otherwise go through a null pointer.
            if (!sgrMain->item(0, c))
                sgrMain->setItem(0, c, new QTableWidgetItem);
            sgrMain->item(0, c)->setFlags(Qt::ItemIsEnabled);
            sgrMain->item(0, c)->setBackground(sgrMain->palette().button());
        }
    // A recognised format goes before the remembered layout, which is then not tried at all, and
    // saving is disabled.
    if (Model.RecogniseFormat()) {
        Global().TraceText("Vorn Format recognised");
        lblTip->setText("Vorn Technology standard Tree Survey format recognised ...");
        cmdSaveSetup->setEnabled(false);
        ShowModelColumns();
    } else {
        cmdSaveSetup->setEnabled(true);
        lblTip->setText("Drag and drop columns from the grid into the text boxes. Double-click a text box to "
                        "clear an entry ...");
        // The fallback "00" is too short for a layout, so ApplyUserSetup refuses it and the boxes
        // stay empty. A layout saved for another column count is refused too: one for 8 columns
        // does nothing for a file of 9.
        if (Model.ApplyUserSetup(Global().SettingsKey().GetString(kFormatValue, "00")))
            ShowModelColumns();
    }
    Global().TraceExit("frmImportTrees.Activate");
    return true;
}

void TfrmImportTrees::ShowModelColumns()
{
    for (size_t f = 0; f < Boxes.size(); ++f) {
        Boxes[f]->setText(FromWindows1252(Model.BoxText(int(f))));
        // The tag has to be set along with the text, because TakeChoices goes by the tag and would
        // otherwise overwrite the model's column.
        Boxes[f]->setProperty("tag", Model.Column(int(f)));
    }
}

void TfrmImportTrees::DropColumn(int field, int column)
{
    if (field < 0 || field >= kTreeFieldCount || column < 0 || column >= Model.ColumnCount())
        return;
    // The grid counts columns from 0 and the model from 1, with 0 for none, so grid column 0
    // becomes 1.
    Model.SetColumn(field, column + 1);
    Boxes[size_t(field)]->setText(FromWindows1252(Model.BoxText(field)));
    Boxes[size_t(field)]->setProperty("tag", column + 1);
}

void TfrmImportTrees::chkGeoRefDataClick()
{
    const bool geo = chkGeoRefData->isChecked();
    Labels[tfX]->setText(geo ? "Easting :" : "X :");
    Labels[tfY]->setText(geo ? "Northing : " : "Y :");
    // Neither unit is checked at the start, so metres are chosen when geo-referencing is first
    // turned off. An earlier choice of centimetres is kept, as turning it on again only hides the
    // buttons.
    if (!geo && !rdoUnitsCms->isChecked())
        rdoUnitsMetres->setChecked(true);
    rdoUnitsMetres->setVisible(!geo);
    rdoUnitsCms->setVisible(!geo);
}

// Hidden radius boxes keep their columns, so they are back when diameter mode is turned off; until
// then ReadsField ignores them. The south box serves as the diameter box meanwhile.
void TfrmImportTrees::chkUseDiameterClick()
{
    const bool diameter = chkUseDiameter->isChecked();
    for (int f : {tfRadius1, tfRadius2, tfRadius4}) {
        Labels[size_t(f)]->setVisible(!diameter);
        Boxes[size_t(f)]->setVisible(!diameter);
    }
    cmdSaveSetup->setVisible(!diameter);
    Labels[tfRadius3]->setText(diameter ? "Diameter :" : "(S) :");
    lblRadii->setText(diameter ? kDiameterTip : kRadiiTip);
}

void TfrmImportTrees::TakeChoices()
{
    // A box emptied by a double click has given up its column.
    for (size_t f = 0; f < Boxes.size(); ++f)
        if (Boxes[f]->Tag() != Model.Column(int(f)))
            Model.SetColumn(int(f), Boxes[f]->Tag());
    // These flags must be in the model before CheckColumns and ImportData run: UseDiameter decides
    // which radius fields are read, and BS2005 how many stem diameter columns.
    Model.BS2005 = chkBS2005->isChecked();
    Model.GeoReferenced = chkGeoRefData->isChecked();
    Model.Centimetres = rdoUnitsCms->isChecked();
    Model.UseDiameter = chkUseDiameter->isChecked();
}

int TfrmImportTrees::UnitsKind() const
{
    // Uses the same codes as the model's UnitsKind but reads the buttons directly, so it needs no
    // TakeChoices first. Geo-referenced data gives 0 whichever unit button is checked.
    return chkGeoRefData->isChecked() ? 0 : rdoUnitsCms->isChecked() ? 3 : 2;
}

void TfrmImportTrees::cmdImportClick()
{
    TakeChoices();
    const std::string missing = Model.CheckColumns();
    // A missing column leaves the dialog open with the choices intact, so the user can add it and
    // try again.
    if (!missing.empty()) {
        ErrorMessage(missing);
        return;
    }
    Global().TraceEntry("frmImportTrees.ImportData()");
    if (!Model.GeoReferenced)
        Global().TraceText("Geo-referenced data NOT selected");
    if (Model.UseDiameter)
        Global().TraceText("Using tree canopy Diameter");
    const bool read = Model.ImportData(Survey);
    Global().TraceText("Records read from file = " + std::to_string(Survey.Count()));
    Global().TraceExit("frmImportTrees.ImportData()");
    // Fetched after ImportData, which resets and fills the counters behind it.
    const std::string skipped = Model.SkippedMessage();
    // When no line could be read, the reason is joined to the failure in one message: with 3 lines
    // and no usable position it ends in "3 of 3 lines ...".
    if (!read)
        ErrorMessage("This file could not be imported." + (skipped.empty() ? "" : "\r\r" + skipped));
    else if (!skipped.empty())
        ErrorMessage(skipped);
    // The dialog is accepted even when nothing was read, so a caller has to look at Survey for
    // records and not at the result alone.
    accept();
}

void TfrmImportTrees::cmdCancelClick()
{
    // Emptied before the dialog closes, so the caller finds no records after Cancel.
    Survey.Clear();
    reject();
}

void TfrmImportTrees::cmdSaveSetupClick()
{
    // Columns of boxes emptied since the last change are dropped here before the layout is
    // written. CheckColumns is not asked, so an incomplete layout can be remembered as well.
    TakeChoices();
    const std::string value = Model.SaveSetup();
    if (value.empty()) {
        // Two hexadecimal digits hold a column number.
        ErrorMessage("A format of more than 255 columns cannot be remembered.");
        return;
    }
    // The value holds the column count and columns only; the states of the check boxes and unit
    // buttons are not part of it.
    const bool kept = Global().SettingsKey().WriteString(kFormatValue, value);
    Global().TraceText("frmImportTrees.SaveSetup = " + value);
    // A layout the registry cannot keep on disk would be gone at the next
    // start without a word.
    if (!kept)
        ErrorMessage("The format could not be remembered, so Orvane will not have it at its next start.");
}
