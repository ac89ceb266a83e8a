/*
 * Runs the dialog in which the user assigns the columns of a CSV file to the five fields of the
 * import. FormActivate has the model check the file, shows its sample and applies a remembered
 * format that fits; drops and the header box then change the assignment, which Columns collects
 * for saving or importing. The assignment itself is each box's tag, a column number counted from
 * 1, while the box's text only displays it.
 */
#include "editor/exchange/csv_forms.h"

#include "editor/exchange/exchange_widgets.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/reg_link.h"
#include "editor/shell/dialogs/marker_picker.h"

#include "platform/text_codec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <iterator>

namespace {

constexpr const char *kFormatValue = "CSVFormat";

} // namespace

TfrmImportCSV::TfrmImportCSV(QWidget *parent)
    : TImporterForm(parent, 7207, "Import Comma Separated Values ...")
{
    auto *layout = new QVBoxLayout(this);
    Tip = AddToLayout<QLabel>(layout);
    Tip->setWordWrap(true);
    const auto drop = [this](QLineEdit *box, int column) { DropColumn(box, column); };
    // Named as the columns of the saved format.
    const char *const names[] = {"txtIdent", "txtEasting", "txtNorthing", "txtDescr", "txtCategory"};
    // The index is also the position in TCSVColumns, so the names, the boxes and the cc constants
    // must keep one order; otherwise a remembered format or an import would read a field from
    // another field's column.
    for (size_t i = 0; i < std::size(Boxes); ++i) {
        Boxes[i] = new TColumnBox(drop);
        Boxes[i]->setObjectName(names[i]);
    }

    auto *positionLayout = AddGroup<QFormLayout>(layout, " Data Point Position ");
    positionLayout->addRow(
        new QLabel("Positions can be in OS Easting and Northing or in WGS84 Longitude/Latitude format."));
    positionLayout->addRow("Easting or Longitude :", Boxes[ccEasting]);
    positionLayout->addRow("Northing or Latitude :", Boxes[ccNorthing]);
    auto *labelsLayout = AddGroup<QFormLayout>(layout, " Labels (optional) ");
    labelsLayout->addRow(new QLabel("Use values from these columns to add labels to the data points :"));
    labelsLayout->addRow("Identifiers :", Boxes[ccIdent]);
    labelsLayout->addRow("Descriptions :", Boxes[ccDescr]);
    auto *categoriesLayout = AddGroup<QFormLayout>(layout, " Categories (optional) ");
    categoriesLayout->addRow(new QLabel("Assign items to different layers based on values in this column :"));
    categoriesLayout->addRow(Boxes[ccCategory]);

    AddMarkerBox(layout, " Marker Symbol ",
                 "Select the marker symbol style and size. Size is approximate symbol height in map metres :",
                 SymbolBox, Picker, SizeList, 3);

    Grid = AddToLayout<TSampleGrid>(layout, 3, 2);
    Grid->setObjectName("sgrMain");
    Grid->setToolTip("Sample of data in CSV file");
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->hide();
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setMinimumHeight(100);
    HeaderBox = AddToLayout<QCheckBox>(layout, "The first row holds the column names");
    connect(HeaderBox, &QCheckBox::toggled, this, &TfrmImportCSV::SetHeaderRow);

    auto *cancel = ClickButton("Cancel", this, [this] {
        Model.Records.clear();
        reject();
    });
    AddButtonRow(layout,
                 {cancel, ClickButton("Remember this format", this, &TfrmImportCSV::cmdSaveSetupClick),
                  ClickButton("Import", this, &TfrmImportCSV::cmdImportClick, true)});
}

// Must run for each new file, since the tags refer to the columns of the file last activated. Grid
// and boxes are emptied before the check, so a refused file leaves nothing of the previous one on
// show.
bool TfrmImportCSV::FormActivate()
{
    Tip->setText("Drag and drop column headings from the grid into the appropriate data controls ...");
    Grid->clear();
    Grid->setColumnCount(2);
    for (TColumnBox *box : Boxes)
        box->Clear();
    if (!Model.Activate(FileName))
        return false;
    const auto &sample = Model.Sample();
    // Only the column count follows the file; the model samples at most three lines, which the
    // grid's rows already allow for.
    Grid->setColumnCount(std::max(2, Model.ColumnCount()));
    for (size_t r = 0; r < sample.size(); ++r)
        for (size_t c = 0; c < sample[r].size(); ++c)
            Grid->setItem(int(r), int(c), new QTableWidgetItem(FromWindows1252(sample[r][c])));
    TCSVColumns saved{};
    // The default "00" is too short to parse, so nothing is assigned. For a file of 4 columns,
    // "040102030000" puts columns 1, 2 and 3 into the first three boxes and leaves the others
    // empty. Saved numbers count from 1 but DropColumn counts from 0, hence the subtraction.
    if (Model.ParseFormat(Global().SettingsKey().GetString(kFormatValue, "00"), saved))
        for (size_t i = 0; i < saved.size(); ++i)
            if (saved[i] > 0)
                DropColumn(Boxes[i], saved[i] - 1);
    {
        // The guess is the default; the user may say otherwise.
        const QSignalBlocker quiet(HeaderBox);
        // Activate has already put the guess into the model, and the texts set above used it, so
        // SetHeaderRow need not run again.
        HeaderBox->setChecked(Model.HeaderGuess());
    }
    Tip->setText(
        "Drag and drop columns from the grid into the text boxes. Double-click a text box to clear an "
        "entry ...");
    return true;
}

// Serves both the check box's signal and direct calls. After a click the box already agrees; after
// a direct call it is brought into line with its signal blocked, or this method would be entered a
// second time. The tags stay as they are, so the assignment does not change.
void TfrmImportCSV::SetHeaderRow(bool header)
{
    Model.SetHeaderRow(header);
    if (HeaderBox->isChecked() != header) {
        const QSignalBlocker quiet(HeaderBox);
        HeaderBox->setChecked(header);
    }
    // The boxes show the columns' names or numbers as the row now says.
    for (TColumnBox *box : Boxes)
        if (const int tag = box->Tag(); tag > 0)
            box->setText(FromWindows1252(Model.ColumnText(tag)));
}

// Takes the grid's column counted from 0 and stores it counted from 1, which leaves 0 for no
// column: grid column 2 becomes tag 3, shown by its header name or as "Column 3". A column outside
// the file is ignored and the box keeps what it had.
void TfrmImportCSV::DropColumn(QLineEdit *box, int column)
{
    if (column < 0 || column >= Model.ColumnCount())
        return;
    box->setText(FromWindows1252(Model.ColumnText(column + 1)));
    box->setProperty("tag", column + 1);
}

// Reads the tags and not the texts, because a header name need not be unique and does not give its
// position.
TCSVColumns TfrmImportCSV::Columns() const
{
    TCSVColumns columns{};
    for (size_t i = 0; i < columns.size(); ++i)
        columns[i] = Boxes[i]->Tag();
    return columns;
}

void TfrmImportCSV::cmdSaveSetupClick()
{
    const std::string format = TCSVImportModel::FormatText(Model.ColumnCount(), Columns());
    // DropColumn admits no column beyond the file's count, so an empty format can only mean that
    // the count itself is too large, as the message says.
    if (format.empty()) {
        ErrorMessage("This format cannot be remembered: a remembered format holds at most " +
                     std::to_string(TCSVImportModel::kMostColumnsKept) + " columns, and this file has " +
                     std::to_string(Model.ColumnCount()) + ".");
        return;
    }
    if (!Global().SettingsKey().WriteString(kFormatValue, format))
        ErrorMessage("This format could not be remembered: the settings could not be written.");
}

void TfrmImportCSV::cmdImportClick()
{
    // Without a map there is nothing to import into; the click has no effect and the dialog stays
    // open.
    if (!Map)
        return;
    const bool imported = Guarded("ImportCSV", [&] {
        return Model.Import(*Map, Columns(), char(Picker->Code()), SizeList->currentData().toInt());
    });
    // Nothing drawn: the dialog stays open for other columns.
    if (!imported)
        return;
    // An optional callback, run only after a successful import and before accept ends the dialog.
    if (RefreshTools)
        RefreshTools();
    RunCleaner = false;
    accept();
}
