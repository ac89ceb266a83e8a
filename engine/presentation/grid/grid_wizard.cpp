/*
 * Runs the dialogs that set up a grid presentation and carries the choices into its engine and its
 * stored block. GridWizard copies the engine's settings into a GridPageModel, shows the grid page
 * until it ends with a result, and then writes the model back or, on a cancel, restores the
 * engine. A typed count or spacing goes through a rule of the model, which either refuses the text
 * with a message or updates count and spacing together. The model's collect, acquire and release
 * callbacks change the engine while the page is still open, so GridWizard holds a copy of the
 * engine from before. GridProjectionStep is a separate step: it stores another projection scheme
 * and has the samples read again.
 */
#include "engine/presentation/grid/grid_wizard.h"

#include "engine/kernel/dialogs/settings_not_kept.h"
#include "engine/kernel/map_notifications.h"
#include "engine/kernel/settings.h"
#include "engine/kernel/window_record.h"
#include "engine/presentation/geo_text.h"
#include "engine/presentation/grid/grid_cells.h"
#include "engine/presentation/grid/grid_engine.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/presentation/range_sets.h"
#include "engine/presentation/ranges_dialogs.h"
#include "engine/view/dialogs/projection_wizard.h"
#include "platform/decimal_number.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/text_codec.h"
#include "platform/wait_cursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

const char kGridHighResolution[] =
    "Your selection will result in a  high grid resolution.\nYou may keep your "
    "selection but computation may take few minutes.";

namespace {

constexpr char kSubkey[] = "Presentations";
constexpr char kNoExtent[] = "You should have a grid before adjusting the settings !";

std::string countMessage(bool horizontal)
{
    return std::string("Please correct the value in ") + (horizontal ? "X" : "Y") +
           ". This value should be greater than zero and small enough to generate a reasonable grid";
}

// Takes a whole decimal integer with blanks around it: "12 " gives 12, while "12x" and an empty
// text are refused. On a refusal *out keeps its value, which numberUpDown relies on for its
// fallback. A number too long for 64 bits comes back as the nearest limit, so the range checks are
// left to the callers.
bool readInteger(const std::string &text, int64_t *out)
{
    char *end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // No digit was read, so strtoll left end at the start; without this test an empty field would
    // pass as 0.
    if (end == text.c_str())
        return false;
    while (*end == ' ')
        ++end;
    if (*end)
        return false;
    *out = v;
    return true;
}

// Qt texts are Unicode while the model and the kernel hold Windows-1252 bytes; these two convert
// at the border between them.
QString shown(const std::string &s) { return FromWindows1252(s); }
std::string stored(const QString &s) { return ToWindows1252(s); }

// OK and Cancel on the layout's row, closing the dialog with IDOK and
// IDCANCEL.
void addOkCancel(QDialog &dialog, QGridLayout *layout, int row)
{
    auto *ok = WizardButton(dialog, "OK", IDOK, true);
    ok->setDefault(true);
    layout->addWidget(ok, row, 0);
    layout->addWidget(WizardButton(dialog, "Cancel", IDCANCEL, true), row, 1);
}

// Writes a decimal point whatever the map's decimal character is. spacingEdited takes such a text
// back too, since it swaps the map's character only where it finds it.
QString twoDecimals(double v) { return QString::asprintf("%.2f", v); }

// A label beside its field: its "&" is the mnemonic that takes the keyboard
// to the field (a label without a buddy prints the ampersand).
QLabel *buddyLabel(const char *text, QWidget *field)
{
    auto *label = new QLabel(QString::fromLatin1(text), field->parentWidget());
    label->setBuddy(field);
    return label;
}

// The up-down beside a number field: its up arrow adds one and its down
// arrow takes one, within 0 to max, and the field counts as edited, as
// typing would make it. A field that holds no number steps from held.
QScrollBar *numberUpDown(QDialog &dialog, QLineEdit *field, int id, const int32_t &held, int64_t max)
{
    auto *bar = WithItemId(new QScrollBar(Qt::Vertical, &dialog), id);
    // The bar rests in the middle of 0 to 2, so that either arrow always has one step to go and
    // the value it lands on, 0 or 2, tells which one was pressed.
    bar->setRange(0, 2);
    bar->setValue(1);
    // held is captured by reference: the number it names must live as long as the dialog, and the
    // fallback is its value at the time of the click, not at the time the bar was made.
    QObject::connect(bar, &QScrollBar::valueChanged, &dialog, [bar, field, &held, max](int v) {
        if (v == 1)
            return;
        // Putting the bar back to the middle would send valueChanged again; the blocker keeps the
        // handler from being entered a second time.
        const QSignalBlocker block(bar);
        bar->setValue(1);
        int64_t now = held;
        readInteger(stored(field->text()), &now);
        // A vertical scroll bar's up arrow lowers its value, so 0 means one more and 2 means one
        // less. With max 5, a field at 5 stays at 5 on the up arrow, and the test below then
        // leaves it unmarked.
        const int64_t next = std::clamp<int64_t>(now + (v < 1 ? 1 : -1), 0, max);
        const QString text = QString::number(next);
        if (text == field->text())
            return;
        field->setText(text);
        // Must follow setText, which clears the modified mark. On the grid page the mark is what
        // gets the number taken later, because setText sends no editingFinished.
        field->setModified(true);
    });
    return bar;
}

} // namespace

// Derives the counts from extent and spacing as whole cells: a width of 1000 with dx 300 gives 3
// columns. Without an area or with an invalid spacing both counts are 0, never just one of them.
void GridPageModel::countsFromExtent()
{
    if (width > 0 && height > 0 && GridSpacingValid(dx) && GridSpacingValid(dy)) {
        // Limited as a double before the cast, since converting a value beyond int32_t is
        // undefined.
        columns = int32_t(std::min<double>(std::trunc(double(width) / dx), INT32_MAX));
        rows = int32_t(std::min<double>(std::trunc(double(height) / dy), INT32_MAX));
    } else {
        columns = rows = 0;
    }
}

// Takes a typed count and fits the spacing to it, so that the cells fill the extent exactly: 8
// columns over a width of 1000 give dx 125. Returns an empty string when the count was taken;
// otherwise the message to show, with the model unchanged.
std::string GridPageModel::countEdited(const std::string &text, bool horizontal)
{
    int32_t &count = horizontal ? columns : rows;
    double &spacing = horizontal ? dx : dy;
    const int64_t extent = horizontal ? width : height;
    // The count is judged together with the one across it. That one may be 0 while there is no
    // area, and counts as 1 here.
    const int64_t other = std::max<int64_t>(horizontal ? rows : columns, 1);
    int64_t v = 0;
    if (!readInteger(text, &v) || !GridCountsValid(v, other))
        return countMessage(horizontal);
    count = int32_t(v);
    // Without an area the count is kept and the spacing stays as it was, rather than becoming 0.
    if (extent > 0)
        spacing = double(extent) / double(count);
    return {};
}

// Takes a typed spacing and derives the count from it, the reverse of countEdited. The spacing
// stays as typed even where it does not divide the extent: 300 over 1000 gives 3 columns and dx
// remains 300. An empty string means taken; on a message the model is unchanged.
std::string GridPageModel::spacingEdited(const std::string &text, bool horizontal)
{
    int32_t &count = horizontal ? columns : rows;
    double &spacing = horizontal ? dx : dy;
    const int64_t extent = horizontal ? width : height;
    // The map's decimal character (its first one) becomes a point and the
    // whole text, blanks around it aside, is the number: a slip such as
    // "12x" or "1,5,0" is refused, not taken as its leading digits.
    std::string typed = text;
    // Only the first decimal character is swapped, and none where decimal is 0. With a comma,
    // "12,5" becomes "12.5", and "1,5,0" becomes "1.5,0", which is no number.
    if (const size_t at = typed.find(decimal); decimal && at != std::string::npos)
        typed[at] = '.';
    // A text of blanks alone finds no first character and becomes empty, which keeps npos out of
    // substr.
    const size_t from = typed.find_first_not_of(' ');
    typed = from == std::string::npos ? std::string()
                                      : typed.substr(from, typed.find_last_not_of(' ') + 1 - from);
    double v = 0;
    // The order matters: the spacing has to be valid before the extent is divided by it. The count
    // is tested against 1 across, so this judges its own direction only.
    if (!ParseDecimal(typed, v) || !GridSpacingValid(v) ||
        (extent > 0 && !GridCountsValid(int64_t(std::trunc(double(extent) / v)), 1)))
        return GridSpacingMessage(horizontal);
    spacing = v;
    count = extent > 0 ? int32_t(std::trunc(double(extent) / v)) : 0;
    return {};
}

// Called when the user picks another area. Collects it through the callback and fits the counts to
// its extent; the spacings are kept, so a larger area gets more cells, not larger ones. Without a
// callback, or when collect finds nothing, extent, spacings and counts all become 0.
void GridPageModel::ApplyToChanged(int32_t a)
{
    applyTo = a;
    int64_t w = 0, h = 0;
    if (collect && collect(a, &w, &h)) {
        width = w;
        height = h;
        // Back from an area without objects, whose spacings show as 0: the
        // spacings it set aside come back, so that the counts follow the new
        // extent and the page never holds a spacing of 0 over an area.
        if (!GridSpacingValid(dx))
            dx = keptDx_;
        if (!GridSpacingValid(dy))
            dy = keptDy_;
    } else {
        width = height = 0;
        // Only a valid spacing is set aside: with two empty areas picked in a row, the second
        // finds 0 here and must not overwrite the spacing kept from the first.
        if (GridSpacingValid(dx))
            keptDx_ = dx;
        if (GridSpacingValid(dy))
            keptDy_ = dy;
        dx = dy = 0;
    }
    countsFromExtent();
}

// Finds the first spacing that is not valid, dx before dy, and returns its message; *horizontal is
// written only then. The page asks this before it closes, since an unedited spacing of 0 passes
// through no other rule.
std::string GridPageModel::SpacingUnset(bool *horizontal) const
{
    for (const bool across : {true, false})
        if (!GridSpacingValid(across ? dx : dy)) {
            *horizontal = across;
            return GridSpacingMessage(across);
        }
    return {};
}

// Forces the text into a power of 0 to 5 and returns false when it had to change it: "7" becomes
// "5", while "-1" and "x" become "1".
bool CorrectPower(std::string *text)
{
    int64_t v = 0;
    if (!readInteger(*text, &v) || v < 0) {
        *text = "1";
        return false;
    }
    if (v >= 6) {
        *text = "5";
        return false;
    }
    return true;
}

// Accepts 0 to 999. Unlike CorrectPower it does not go to the nearest limit: whatever lies
// outside, too large or unreadable, becomes "1".
bool CorrectNeighbours(std::string *text)
{
    int64_t v = 0;
    if (!readInteger(*text, &v) || v < 0 || v > 999) {
        *text = "1";
        return false;
    }
    return true;
}

// Lets the user choose the variogram model. Returns 1 after OK and 2 otherwise, in which case
// *model is untouched.
int KrigingOptionsRun(QWidget *parent, int32_t *model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Kriging Options"));
    auto *layout = new QGridLayout(&dialog);
    auto *list = WithItemId(new QComboBox(&dialog), kKrigingModelList);
    // The position in the list is the model's number, so the order has to stay that of the
    // GRID_VARIOGRAM constants.
    list->addItems({QStringLiteral("Exponential"), QStringLiteral("Gaussian"), QStringLiteral("Spherical")});
    list->setCurrentIndex(std::clamp(*model, 0, 2));
    layout->addWidget(new QLabel(QStringLiteral("Kriging Model"), &dialog), 0, 0);
    layout->addWidget(list, 1, 0, 1, 2);
    addOkCancel(dialog, layout, 2);
    if (RunModalDialog(dialog, kKrigingOptionsTemplate) != IDOK)
        return 2;
    *model = list->currentIndex() < 0 ? *model : int32_t(list->currentIndex());
    return 1;
}

// Edits the options of inverse distance. The three values are written only after OK, which returns
// 1; any other end returns 2 and leaves them alone. A *limit of 0 stands for all samples.
int DistanceOptionsRun(QWidget *parent, int32_t *limit, int32_t *power, int32_t *duplicates)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Dialog"));
    auto *layout = new QGridLayout(&dialog);
    auto *dupBox = new QGroupBox(QStringLiteral("&Duplicates"), &dialog);
    auto *dupLayout = new QGridLayout(dupBox);
    // A button's place is the stored mode, so the order must match the GRID_DUPLICATES constants:
    // "Sum-Up" is the fourth and stores 3.
    const char *dupNames[] = {"Average", "Discard All But One", "Don't Care", "Sum-Up"};
    QRadioButton *dups[4];
    for (int k = 0; k < 4; ++k) {
        dups[k] = WithItemId(new QRadioButton(FromWindows1252(dupNames[k]), dupBox), kDuplicatesFirst + k);
        dupLayout->addWidget(dups[k], k, 0);
    }
    dups[std::clamp(*duplicates, 0, 3)]->setChecked(true);
    TabStopAtCheckedRadio({dups[0], dups[1], dups[2], dups[3]});
    auto *powerBox = new QGroupBox(QStringLiteral("Power of Distance"), &dialog);
    auto *powerLayout = new QGridLayout(powerBox);
    auto *powerEdit = WithItemId(new QLineEdit(QString::number(*power), powerBox), kPowerEdit);
    // One character is enough for the powers up to 5; a typed 6 to 9 still fits and is brought
    // down by CorrectPower.
    powerEdit->setMaxLength(1);
    powerLayout->addWidget(buddyLabel("&Power", powerEdit), 0, 0);
    powerLayout->addWidget(powerEdit, 0, 1);
    powerLayout->addWidget(numberUpDown(dialog, powerEdit, kPowerUpDown, *power, 5), 0, 2);
    auto *nearBox = new QGroupBox(QStringLiteral("&Neighbourhoood"), &dialog);
    auto *nearLayout = new QGridLayout(nearBox);
    // Radio buttons exclude each other within one parent, so these two in their own box do not
    // interfere with the four for duplicates.
    auto *all = WithItemId(new QRadioButton(QStringLiteral("All data Oints"), nearBox), kAllPoints);
    auto *limited =
        WithItemId(new QRadioButton(QStringLiteral("Limited Number of Neighbours"), nearBox), kLimitedPoints);
    auto *nearLabel = WithItemId(new QLabel(QStringLiteral("Number Of Neighbours"), nearBox), 1027);
    auto *nearEdit = WithItemId(new QLineEdit(QString::number(*limit), nearBox), kNeighboursEdit);
    nearEdit->setMaxLength(3);
    nearLayout->addWidget(all, 0, 0, 1, 2);
    nearLayout->addWidget(limited, 1, 0, 1, 2);
    nearLayout->addWidget(nearLabel, 2, 0);
    nearLayout->addWidget(nearEdit, 2, 1);
    auto *nearUpDown = numberUpDown(dialog, nearEdit, kNeighboursUpDown, *limit, 999);
    nearLayout->addWidget(nearUpDown, 2, 2);
    const auto enableLimit = [&](bool on) {
        nearLabel->setEnabled(on);
        nearEdit->setEnabled(on);
        nearUpDown->setEnabled(on);
    };
    (*limit ? limited : all)->setChecked(true);
    TabStopAtCheckedRadio({all, limited});
    enableLimit(*limit != 0);
    // One connection serves both buttons: choosing the other one switches this one off, which also
    // sends toggled.
    QObject::connect(all, &QRadioButton::toggled, &dialog, [&](bool on) { enableLimit(!on); });
    // Runs a rule on a field's text; where the rule changed it, beeps and shows the corrected text
    // instead of raising a box.
    const auto correct = [&](QLineEdit *edit, bool (*rule)(std::string *)) {
        std::string text = stored(edit->text());
        if (!rule(&text)) {
            QApplication::beep();
            edit->setText(shown(text));
        }
    };
    QObject::connect(powerEdit, &QLineEdit::editingFinished, &dialog,
                     [&] { correct(powerEdit, CorrectPower); });
    QObject::connect(nearEdit, &QLineEdit::editingFinished, &dialog,
                     [&] { correct(nearEdit, CorrectNeighbours); });
    layout->addWidget(dupBox, 0, 0, 2, 1);
    layout->addWidget(powerBox, 0, 1);
    layout->addWidget(nearBox, 1, 1);
    addOkCancel(dialog, layout, 2);
    if (RunModalDialog(dialog, kDistanceOptionsTemplate) != IDOK)
        return 2;
    // Corrected once more before reading, because toInt gives 0 for a text that is no number: an
    // emptied neighbours field would otherwise turn a limited search into one over all samples.
    correct(powerEdit, CorrectPower);
    correct(nearEdit, CorrectNeighbours);
    *power = powerEdit->text().toInt();
    *limit = limited->isChecked() ? nearEdit->text().toInt() : 0;
    for (int k = 0; k < 4; ++k)
        if (dups[k]->isChecked())
            *duplicates = k;
    return 1;
}

// Shows the grid page once over the model. The result is 0 when the page is to be shown again
// (Back pressed on the ranges page) and otherwise the code the page ended with. A ranges list
// chosen on the way is left in *rangesList and belongs to the caller.
int GridPageRun(HWND window, OBJHANDLE descr, GridPageModel &m, OBJHANDLE *rangesList)
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Presentation wizard - Grid"));
    auto *layout = new QGridLayout(&dialog);
    auto *sizeBox = new QGroupBox(QStringLiteral("Grid Size"), &dialog);
    auto *sizeLayout = new QGridLayout(sizeBox);
    auto *dxEdit = WithItemId(new QLineEdit(sizeBox), kGridDx);
    auto *dyEdit = WithItemId(new QLineEdit(sizeBox), kGridDy);
    sizeLayout->addWidget(buddyLabel("&dx:", dxEdit), 0, 0);
    sizeLayout->addWidget(dxEdit, 0, 1);
    sizeLayout->addWidget(new QLabel(QStringLiteral("dy:"), sizeBox), 1, 0);
    sizeLayout->addWidget(dyEdit, 1, 1);
    auto *countBox = new QGroupBox(QStringLiteral("Grid Count"), &dialog);
    auto *countLayout = new QGridLayout(countBox);
    auto *xEdit = WithItemId(new QLineEdit(countBox), kGridColumns);
    auto *yEdit = WithItemId(new QLineEdit(countBox), kGridRows);
    // The up-downs refer to the model's own counts, so an unreadable field steps from the count
    // now in force, also after an edit or another area has changed it.
    auto *xUpDown = numberUpDown(dialog, xEdit, kGridColumnsUpDown, m.columns, kGridUpDownMax);
    auto *yUpDown = numberUpDown(dialog, yEdit, kGridRowsUpDown, m.rows, kGridUpDownMax);
    countLayout->addWidget(buddyLabel("&X:", xEdit), 0, 0);
    countLayout->addWidget(xEdit, 0, 1);
    countLayout->addWidget(xUpDown, 0, 2);
    countLayout->addWidget(buddyLabel("&Y:", yEdit), 1, 0);
    countLayout->addWidget(yEdit, 1, 1);
    countLayout->addWidget(yUpDown, 1, 2);
    auto *applyTo = WithItemId(new QComboBox(&dialog), kGridApplyTo);
    applyTo->addItems({QStringLiteral("Entire Map"), QStringLiteral("Sampled Objects"),
                       QStringLiteral("Selected Objects")});
    auto *method = WithItemId(new QComboBox(&dialog), kGridMethod);
    method->addItems({QStringLiteral("Inverse Distance"), QStringLiteral("Kriging")});
    auto *showAll = WithItemId(new QCheckBox(QStringLiteral("Display &Outside Polygon Boundaries"), &dialog),
                               kGridShowAll);
    auto *toSheet =
        WithItemId(new QCheckBox(QStringLiteral("&Save grid to new sheet"), &dialog), kGridSaveToSheet);
    auto *settings = WithItemId(new QPushButton(QStringLiteral("&Settings"), &dialog), kGridSettings);
    auto *acquire = WithItemId(new QPushButton(QStringLiteral("&Acquire grid"), &dialog), kGridAcquire);
    auto *name = WithItemId(new QLineEdit(shown(m.name), &dialog), kGridName);
    name->setMaxLength(127);
    auto *help = WithItemId(new QPushButton(QStringLiteral("&Help"), &dialog), kGridHelp);
    auto *cancel = WizardButton(dialog, "&Cancel", IDCANCEL, true);
    auto *finish = WithItemId(new QPushButton(QStringLiteral("&Finish"), &dialog), IDOK);
    finish->setDefault(true); // the page's OK: Enter in a field finishes it
    auto *next = WithItemId(new QPushButton(QStringLiteral("&Next>"), &dialog), kGridNext);
    auto *back = WithItemId(new QPushButton(QStringLiteral("<&Back"), &dialog), kGridBack);
    layout->addWidget(sizeBox, 0, 0);
    layout->addWidget(countBox, 0, 1);
    layout->addWidget(buddyLabel("A&pply to:", applyTo), 1, 0);
    layout->addWidget(applyTo, 1, 1);
    layout->addWidget(buddyLabel("Interpolation &Method:", method), 2, 0);
    layout->addWidget(method, 2, 1);
    layout->addWidget(settings, 2, 2);
    layout->addWidget(showAll, 3, 0, 1, 2);
    layout->addWidget(toSheet, 4, 0, 1, 2);
    layout->addWidget(acquire, 4, 2);
    layout->addWidget(new QLabel(QStringLiteral("Name:"), &dialog), 5, 0);
    layout->addWidget(name, 5, 1, 1, 2);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {help, cancel, back, next, finish})
        buttons->addWidget(b);
    layout->addLayout(buttons, 6, 0, 1, 3);

    // The model in the fields. Taking one field's edit keeps the edits of
    // the others that are not taken yet (typed, and Finish pressed without
    // leaving the field first): they are taken next, not overwritten.
    const auto show = [&](bool keepPending = false) {
        // setText clears the modified mark, so overwriting a pending field would lose both its
        // text and the sign that it still has to be taken.
        const auto put = [keepPending](QLineEdit *edit, const QString &text) {
            if (!keepPending || !edit->isModified())
                edit->setText(text);
        };
        put(dxEdit, twoDecimals(m.dx));
        put(dyEdit, twoDecimals(m.dy));
        put(xEdit, QString::number(m.columns));
        put(yEdit, QString::number(m.rows));
    };
    const auto say = [&](const std::string &text) {
        if (!text.empty())
            MessageBoxA(window, text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
    };
    // A field's work is done when it loses the focus (editingFinished) and
    // again before the page closes. A refused text keeps its mark, and the
    // field the focus, with the text chosen for correcting.
    const auto takeField = [&](QLineEdit *edit, std::string (GridPageModel::*rule)(const std::string &)) {
        // Unedited fields are not read back, because they show rounded numbers. With 3 columns
        // over 1000 the model holds 333.333..., the field "333.33"; reading that would spoil the
        // exact spacing.
        if (!edit->isModified())
            return true;
        const std::string message = (m.*rule)(stored(edit->text()));
        if (!message.empty()) {
            RefuseTypedField(window, edit, message.c_str(), nullptr);
            return false;
        }
        // Cleared before show(true), so that this field too is rewritten from the model: a dx
        // typed as 12.346 then shows 12.35, while the model keeps 12.346.
        edit->setModified(false);
        show(true);
        return true;
    };
    // Before the page closes: Enter in a field refuses it there and then
    // presses Finish, which leaves the same text to that one box.
    const auto takeBeforeClosing = [&](QLineEdit *edit,
                                       std::string (GridPageModel::*rule)(const std::string &)) {
        return edit->isModified() && RefusedInPlace(edit) ? false : takeField(edit, rule);
    };
    // A field left for Cancel, or by the page ending (Escape, the close box),
    // is neither taken nor refused: its edit stays pending, and a number
    // typed wrong brings up no box while the user cancels.
    const auto leaving = [&] {
        // The focus tells of Cancel, the hidden dialog of Escape or the close box. A dialog not
        // shown yet counts as hidden too, hence the test that it was shown or hidden explicitly.
        return QApplication::focusWidget() == cancel ||
               (dialog.testAttribute(Qt::WA_WState_ExplicitShowHide) && dialog.isHidden());
    };
    const auto onLeft = [&](QLineEdit *edit, std::string (GridPageModel::*rule)(const std::string &)) {
        // edit and rule are copied because they are parameters of onLeft and end with its call;
        // the rest is captured by reference and lives until the page's function returns.
        QObject::connect(edit, &QLineEdit::editingFinished, &dialog, [&, edit, rule] {
            if (!leaving())
                takeField(edit, rule);
        });
    };
    onLeft(dxEdit, &GridPageModel::DxEdited);
    onLeft(dyEdit, &GridPageModel::DyEdited);
    onLeft(xEdit, &GridPageModel::ColumnsEdited);
    onLeft(yEdit, &GridPageModel::RowsEdited);
    // In acquired mode the computation's fields rest.
    const auto showMode = [&] {
        for (QWidget *w : std::initializer_list<QWidget *>{method, dxEdit, dyEdit, xEdit, yEdit, xUpDown,
                                                           yUpDown, toSheet, settings})
            w->setEnabled(!m.acquired);
        acquire->setText(m.acquired ? QStringLiteral("Compute Grid")
                                    : QStringLiteral("Acquire grid from sheet"));
        // Setting the index from code does not send activated, so the area is not collected again
        // over the one the acquired grid brought.
        if (m.acquired)
            applyTo->setCurrentIndex(GRID_APPLY_SAMPLED);
    };
    QObject::connect(acquire, &QPushButton::clicked, &dialog, [&] {
        const WaitCursor wait;
        if (!m.acquired) {
            // Without a callback, or when acquiring fails, the page stays in its computing mode
            // with its numbers unchanged.
            if (!m.acquire || !m.acquire(m))
                return;
            m.acquired = true;
        } else {
            m.acquired = false;
            if (m.release)
                m.release();
        }
        show();
        showMode();
    });
    // activated comes only from the user's choice, not from setCurrentIndex; filling the page
    // therefore leaves the engine's area alone.
    QObject::connect(applyTo, &QComboBox::activated, &dialog, [&](int index) {
        m.ApplyToChanged(index);
        show();
    });
    QObject::connect(settings, &QPushButton::clicked, &dialog, [&] {
        if (method->currentIndex() == 1) {
            // Kriging's options open only over an area with an extent; those for inverse distance
            // have no such condition.
            if (m.width <= 0 || m.height <= 0)
                say(kNoExtent);
            else
                KrigingOptionsRun(&dialog, &m.model);
        } else if (method->currentIndex() == 0) {
            DistanceOptionsRun(&dialog, &m.limit, &m.power, &m.duplicates);
        }
    });
    // Moves the page into the model before it closes; false keeps the page open. The variogram
    // model, power, limit and duplicates are not among the values taken, as their dialogs write
    // them into the model directly.
    const auto takeAll = [&](bool withName) {
        // Spacings come before counts, so a count wins when both are pending. Over a width of
        // 1000, a typed dx of 50 makes 20 columns, then a typed X of 8 makes 8 columns and dx 125.
        if (!takeBeforeClosing(dxEdit, &GridPageModel::DxEdited) ||
            !takeBeforeClosing(dyEdit, &GridPageModel::DyEdited) ||
            !takeBeforeClosing(xEdit, &GridPageModel::ColumnsEdited) ||
            !takeBeforeClosing(yEdit, &GridPageModel::RowsEdited))
            return false;
        // A spacing of 0 (an area without objects shows them so) is no grid
        // to keep: the page stays, on the field, until one is typed.
        bool horizontal = true;
        if (const std::string unset = m.SpacingUnset(&horizontal); !unset.empty()) {
            RefuseTypedField(window, horizontal ? dxEdit : dyEdit, unset.c_str(), nullptr);
            return false;
        }
        m.method = method->currentIndex() == 1 ? 1 : 0;
        m.applyTo = std::max(applyTo->currentIndex(), 0);
        m.showAll = showAll->isChecked();
        m.saveToSheet = toSheet->isChecked();
        if (withName)
            m.name = stored(name->text());
        return true;
    };
    QObject::connect(finish, &QPushButton::clicked, &dialog, [&] {
        if (takeAll(true))
            dialog.done(WIZ_FINISH);
    });
    // Back takes the settings as Finish does, but not the name, which stays as the model had it.
    QObject::connect(back, &QPushButton::clicked, &dialog, [&] {
        if (takeAll(false))
            dialog.done(WIZ_BACK);
    });
    QObject::connect(help, &QPushButton::clicked, &dialog,
                     [window] { GormF1Help(window, kGridPageTemplate); });
    // F1, the help command, asks for the page's help wherever the focus is.
    HelpOnF1(&dialog, help);
    QObject::connect(next, &QPushButton::clicked, &dialog, [&] {
        if (!takeAll(true))
            return;
        OBJectKernel *kernel = PresKernelOf(window);
        OBJHANDLE list = 0;
        const int r = RangesPageRun(window, descr, &list);
        // The page can come here more than once, as Back on the ranges page returns to it. The
        // newer list replaces the older, which is freed here, so the caller has one list to free
        // at most. A visit that gives no list keeps the earlier one.
        if (list) {
            if (*rangesList)
                AttrSetsFree(kernel, *rangesList);
            *rangesList = list;
        }
        // Back on the ranges page shows this page again; a dialog's result
        // of 0 would read as Cancel, so the Next> id stands for it.
        dialog.done(r == WIZ_BACK ? kGridNext : r);
    });

    show();
    applyTo->setCurrentIndex(std::clamp(m.applyTo, 0, 2));
    method->setCurrentIndex(std::clamp(m.method, 0, 1));
    showAll->setChecked(m.showAll);
    toSheet->setChecked(m.saveToSheet);
    WizardWindowPlace(&dialog);
    const int r = RunModalDialog(dialog, kGridPageTemplate, window);
    return r == kGridNext ? 0 : r;
}

extern "C" {

// Lets the user choose the projection scheme and stores it in the block and as the default for the
// next presentation. On Cancel or Back nothing is written.
int GridProjectionStep(HWND window, OBJHANDLE descr)
{
    OBJectKernel *kernel = PresKernelOf(window);
    GridTypeBlock b;
    if (!GridBlockRead(kernel, descr, &b))
        return WIZ_CANCEL;
    char name[kSchemeNameMax + 1] = {};
    // The block's scheme may fill its field without a terminator, so its length is bounded and the
    // zeroed buffer ends the copy.
    std::memcpy(name, b.scheme, strnlen(b.scheme, kSchemeNameMax));
    // A block without a scheme starts from the one chosen last.
    if (!name[0])
        RegStringGet(kSubkey, "LastProjectionScheme", name, sizeof name);
    const int r = ProjectionWizard(window, name, 1);
    if (r == -1)
        return WIZ_CANCEL;
    if (r == 2)
        return WIZ_BACK;
    // At most 127 characters and a terminator.
    const std::string before(b.scheme, strnlen(b.scheme, sizeof b.scheme));
    // Clearing the whole field leaves no tail of a longer old name behind a shorter new one. The
    // old name has to be copied out before this, as it is compared further down.
    std::memset(b.scheme, 0, sizeof b.scheme);
    std::memcpy(b.scheme, name, strnlen(name, sizeof b.scheme - 1));
    GridBlockWrite(kernel, descr, b);
    m_RegValueSet(kSubkey, "LastProjectionScheme", b.scheme);
    // The samples were read through the scheme the block had: another one
    // puts them elsewhere on the map, so they are read again (the grid page
    // lays its area over them) and the grid is computed anew.
    if (GridEngine *e = GridEngineFind(window, descr); e && before != b.scheme) {
        // The new scheme is already in the block at this point; reading the samples earlier would
        // still place them by the old one.
        GridReadSamples(*e, nullptr);
        e->recompute = 1;
    }
    return WIZ_FINISH;
}

// Runs the grid page, with the ranges page behind it, over a model of the engine's settings.
// Finish and Back both apply the model to engine and block; other results put the engine back.
// Returns the page's result, or 0 when there is no engine or no block to read.
int GridWizard(HWND window, OBJHANDLE descr)
{
    OBJectKernel *kernel = PresKernelOf(window);
    GridEngine *e = GridEngineFor(window, descr);
    GridTypeBlock b;
    if (!e || !GridBlockRead(kernel, descr, &b))
        return 0;
    GridPageModel m;
    m.dx = e->dx;
    m.dy = e->dy;
    m.method = e->method;
    m.applyTo = e->applyTo;
    m.model = e->model;
    m.power = e->power;
    m.duplicates = e->duplicates;
    m.limit = e->limit;
    m.showAll = e->showAll != 0;
    m.saveToSheet = e->saveToSheet != 0;
    // Without a window record the model keeps its own default decimal character.
    if (const _WNDRES *rec = GetWndRes(window))
        m.decimal = rec->decimalChar;
    char name[128] = {};
    P_GetName(kernel, descr, name, sizeof name);
    m.name = name;
    m.collect = [e](int32_t applyTo, int64_t *w, int64_t *h) {
        e->applyTo = applyTo; // the choice reaches the engine at once
        GridAreasCollect(*e);
        // An inverted rectangle means that no area was found. The page then sets extent, spacings
        // and counts to 0. A rectangle of no width still passes, and countsFromExtent gives it 0
        // cells.
        if (e->extent.x2 < e->extent.x1 || e->extent.y2 < e->extent.y1)
            return false;
        *w = int64_t(e->extent.x2) - e->extent.x1;
        *h = int64_t(e->extent.y2) - e->extent.y1;
        return true;
    };
    m.acquire = [e](GridPageModel &page) {
        if (FailureReport failure; !GridAcquireLattice(*e, &failure)) {
            ShowFailure(e->window, failure);
            return false;
        }
        // The page takes over the lattice's counts, spacings and extent together, since in
        // acquired mode the fields are disabled and nothing is derived from them.
        page.columns = e->columns;
        page.rows = e->rows;
        page.dx = e->dx;
        page.dy = e->dy;
        page.width = int64_t(e->extent.x2) - e->extent.x1;
        page.height = int64_t(e->extent.y2) - e->extent.y1;
        page.applyTo = GRID_APPLY_SAMPLED;
        return true;
    };
    m.release = [e] {
        // The values held are those of the sheet, so leaving acquired mode has to ask for a
        // computation.
        e->acquired = 0;
        e->recompute = 1;
    };
    // What the page may change in the engine before it is confirmed (the
    // area as apply-to collects it, a lattice acquired): Cancel puts it back
    // and leaves the block as it is, so that the grid keeps the area its
    // stored values were computed for.
    struct Entry {
        // Copied before the first collect below, which already changes the engine's area. The
        // initialiser lists its values in the order of these members, so a member added here needs
        // its value at the same place.
        RangeHeader ranges;
        MAP_COORDRECT extent;
        std::vector<OBJHANDLE> polygons;
        int32_t columns, rows, applyTo;
        double dx, dy;
        uint8_t recompute, acquired;
        std::vector<MAP_COORDPT> positions;
        std::vector<GridSample> samples;
        std::vector<double> values;
    } const held{e->ranges, e->extent,    e->polygons.Handles(), e->columns,   e->rows,    e->applyTo, e->dx,
                 e->dy,     e->recompute, e->acquired,           e->positions, e->samples, e->values};
    // On opening: the area collected again, the counts from it.
    int64_t w = 0, h = 0;
    if (m.collect(m.applyTo, &w, &h)) {
        m.width = w;
        m.height = h;
    }
    m.countsFromExtent();
    // A grid that already exists keeps its own counts. Dividing the extent by a rounded spacing
    // and cutting off the fraction could give one cell less than the user once typed.
    if (b.columns > 0 && b.rows > 0 && e->columns > 0 && e->rows > 0) {
        m.columns = e->columns;
        m.rows = e->rows;
    }
    if (m.HighResolution())
        MessageBoxA(window, kGridHighResolution, nullptr, MB_OK | MB_ICONINFORMATION);
    // Taken after the opening collect and the counts, so that the comparisons at the end see what
    // the user changed and not what opening the page adjusted.
    const GridPageModel entry = m;
    OBJHANDLE list = 0;
    int r = 0;
    do {
        // m and list live outside the loop: coming back from the ranges page shows the edits
        // already taken and keeps the chosen ranges.
        r = GridPageRun(window, descr, m, &list);
    } while (r == 0);
    if (r != WIZ_FINISH && r != WIZ_BACK) {
        e->ranges = held.ranges;
        e->extent = held.extent;
        // Emptied first, because the polygons collected for the abandoned choice would otherwise
        // stay beside the restored ones.
        e->polygons.DeleteAll();
        for (OBJHANDLE p : held.polygons)
            e->polygons.Add(p);
        e->columns = held.columns;
        e->rows = held.rows;
        e->applyTo = held.applyTo;
        e->dx = held.dx;
        e->dy = held.dy;
        e->recompute = held.recompute;
        e->acquired = held.acquired;
        e->positions = held.positions;
        e->samples = held.samples;
        e->values = held.values;
        if (list)
            AttrSetsFree(kernel, list);
        // Returns before the block is written, so the stored grid remains as it was.
        return r;
    }
    {
        if (list)
            if (const OBJHANDLE chosen = AttrSetDefault(kernel, list))
                CopyRangesToPres(kernel, descr, chosen);
        e->dx = m.dx;
        e->dy = m.dy;
        e->method = m.method;
        e->applyTo = m.applyTo;
        e->model = m.model;
        e->showAll = m.showAll ? 1 : 0;
        e->saveToSheet = m.saveToSheet ? 1 : 0;
        e->power = m.power;
        e->duplicates = m.duplicates;
        e->limit = m.limit;
        // The grid takes them all the same; only the next start loses them.
        TellIfSettingsNotKept(GridSettingsSave(*e), window, "Presentation wizard - Grid");
        P_SetName(kernel, descr, m.name.c_str());
        // An acquired lattice is not computed later on, so its values are stored at once, after
        // its counts are in the engine.
        if (m.acquired) {
            e->columns = m.columns;
            e->rows = m.rows;
            GridStoreValues(*e);
        }
        // Only the options of the method in use count: another variogram model chosen while the
        // method is inverse distance does not cost a new computation.
        bool changed = m.method != entry.method;
        if (m.method == GRID_METHOD_INVERSE_DISTANCE)
            changed = changed || m.power != entry.power || m.limit != entry.limit ||
                      m.duplicates != entry.duplicates;
        else
            changed = changed || m.model != entry.model;
        // A computed grid whose area moved (another apply-to, polygons
        // changed since) is computed again over it: its stored values
        // belong to the area they were computed for.
        std::vector<OBJHANDLE> storedPolygons;
        // b is still the block as read on entry, with the extent its values were computed for, so
        // it must not be read again before this. A lattice that was acquired on entry is left out,
        // as is a block without values.
        const bool areaMoved = b.valuesPresent && !held.acquired &&
                               GridStoredValues(kernel, descr, nullptr, &storedPolygons) &&
                               (std::memcmp(&b.extent, &e->extent, sizeof b.extent) != 0 ||
                                storedPolygons != e->polygons.Handles());
        if (!m.acquired) {
            if (!e->recompute && (changed || areaMoved || m.dx != entry.dx || m.dy != entry.dy ||
                                  m.columns != entry.columns || m.rows != entry.rows))
                e->recompute = 1;
            // A grid about to be computed can no longer count as acquired; without a recomputation
            // the mark stays as it is.
            e->acquired = e->recompute ? 0 : e->acquired;
            // The counts follow only with a recomputation. Otherwise the engine still holds the
            // old values, which have to match its columns times rows; a change of name or ranges
            // alone ends here with nothing to do.
            if (e->recompute) {
                e->columns = m.columns;
                e->rows = m.rows;
            }
        }
    }
    // Freed only now, after the chosen set was copied to the presentation above.
    if (list)
        AttrSetsFree(kernel, list);
    // Read afresh, since the calls above may have stored something in the block since it was first
    // read; writing the copy from entry would undo that. The engine's settings are then laid over
    // it.
    GridBlockRead(kernel, descr, &b);
    GridEngineToBlock(*e, b);
    GridBlockWrite(kernel, descr, b);
    return r;
}

} // extern "C"
