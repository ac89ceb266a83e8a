// First: the kernel's headers use a name that Qt's headers define as a macro.
#include "engine/kernel/map_notifications.h"

#include "engine/view/dialogs/coordinate_system_dialog.h"

#include "engine/view/dialogs/bitmap_push_button.h"
#include "engine/view/dialogs/dialog_items.h"
#include "engine/view/dialogs/list_with_edit.h"
#include "engine/view/projection/datum_table.h"
#include "engine/view/projection/unit_table.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/text_codec.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

// The loop stops at the first unnamed row instead of skipping it, so a name's position is also its
// row in the datum table. The dialog relies on this when it takes a combo box row as the datum
// number.
std::vector<std::string> DatumNames()
{
    std::vector<std::string> names;
    const DatumInfo *table = DatumTable();
    // The length is bounded by the array, so a name that fills it without a terminating zero is
    // still read correctly.
    for (int row = 0; row < kDatumRowCount && table[row].name[0]; ++row)
        names.emplace_back(table[row].name, strnlen(table[row].name, sizeof table[row].name));
    return names;
}

// Bit 4 alone decides the kind, and Kind() answers only 3 or 4: a kind of 1 comes back as 3 after
// OK. Unit and datum are taken unchecked; UnitPosition and Ellipsoid cope with values that fit no
// row.
CoordinateSystemModel::CoordinateSystemModel(int kind, int unit, int datum)
    : spheric_((kind & 4) != 0), unit_(unit), datum_(datum)
{
}

std::vector<int> UnitIdsOfKinds(const tagUnitInfo *table, int mask)
{
    std::vector<int> ids;
    // The table ends at id -1, and a null table gives an empty list. One bit shared with the mask
    // is enough for a unit to be listed.
    for (const tagUnitInfo *u = table; u && u->id != -1; ++u)
        if (u->kind & mask)
            ids.push_back(u->id);
    return ids;
}

std::vector<int> CoordinateSystemModel::UnitIds() const
{
    return UnitIdsOfKinds(GetPtrUnitInfo(), spheric_ ? UNIT_ANGLE : (UNIT_METRIC | UNIT_IMPERIAL));
}

std::string UnitLongName(int id)
{
    // Zeroed first, so the name is empty if nothing is written to it.
    char buffer[200] = {};
    UnitStringGet(id, 0, buffer, int(sizeof buffer));
    return buffer;
}

std::vector<std::string> UnitLongNames(const std::vector<int> &ids)
{
    std::vector<std::string> names;
    for (int id : ids)
        names.push_back(UnitLongName(id));
    return names;
}

int UnitPositionIn(const std::vector<int> &ids, int unit)
{
    // For the ids 5, 7, 9 the unit 7 gives 1 and the unit 8 gives -1.
    const auto at = std::find(ids.begin(), ids.end(), unit);
    return at == ids.end() ? -1 : int(at - ids.begin());
}

int UnitNamedIn(const std::vector<int> &ids, const std::string &longName)
{
    // The first unit with the name wins; ChooseUnit takes the 0 as no match.
    for (int id : ids)
        if (UnitLongName(id) == longName)
            return id;
    return 0;
}

std::vector<std::string> CoordinateSystemModel::UnitNames() const { return UnitLongNames(UnitIds()); }

// A change of kind keeps the unit, so a metric unit is no longer found once the kind is spheric.
// The position is then -1 and OK stays disabled until a listed unit is chosen.
int CoordinateSystemModel::UnitPosition() const { return UnitPositionIn(UnitIds(), unit_); }

void CoordinateSystemModel::ChooseUnit(const std::string &longName)
{
    // An unknown name leaves the current unit as it was.
    if (const int id = UnitNamedIn(UnitIds(), longName))
        unit_ = id;
}

std::string CoordinateSystemModel::Ellipsoid() const
{
    // The datum may be any number the caller passed in, so it is checked before it indexes the
    // table.
    if (datum_ <= 0 || datum_ >= kDatumRowCount)
        return "";
    const DatumInfo &d = DatumTable()[datum_];
    return std::string(d.ellipsoid, strnlen(d.ellipsoid, sizeof d.ellipsoid));
}

// ---------------------------------------------------------------------------

CCoordSystemDlg::CCoordSystemDlg(CoordinateSystemModel &model, HWND helpTarget, QWidget *parent)
    : QDialog(parent), model_(model), helpTarget_(helpTarget)
{
    setObjectName(QStringLiteral("140"));
    setWindowTitle(QStringLiteral("Coordinate system"));
    auto *grid = new QGridLayout(this);

    auto *kindBox = new QGroupBox(QStringLiteral("Co-ordinate system"));
    auto *kindLayout = new QHBoxLayout(kindBox);
    auto *radios = new QVBoxLayout;
    radios->addWidget(spheric_ = WithItemId(new QRadioButton(QStringLiteral("Spheric")), 601));
    radios->addWidget(cartesian_ = WithItemId(new QRadioButton(QStringLiteral("Cartesian")), 602));
    kindLayout->addLayout(radios);
    picture_ = WithItemId(new CBitmapPushButton(this), 624);
    // Without the frame the picture is also not shifted when pressed.
    picture_->SetPushFrame(false);
    kindLayout->addWidget(picture_);
    grid->addWidget(kindBox, 0, 0);

    auto *datumBox = new QGroupBox(QStringLiteral("Datum"));
    auto *datumLayout = new QGridLayout(datumBox);
    datumLayout->addWidget(datums_ = WithItemId(new QComboBox, 614), 0, 0, 1, 2);
    datums_->setEditable(true);
    // Typed text must not become a new row, since rows stand for datum numbers.
    datums_->setInsertPolicy(QComboBox::NoInsert);
    datumLayout->addWidget(new QLabel(QStringLiteral("Ellipsoid:")), 1, 0);
    datumLayout->addWidget(ellipsoid_ = WithItemId(new QLabel, 631), 1, 1);
    grid->addWidget(datumBox, 1, 0);

    auto *unitBox = new QGroupBox(QStringLiteral("Units"));
    auto *unitLayout = new QVBoxLayout(unitBox);
    unitLayout->addWidget(units_ = WithItemId(new ListWithEdit, 625));
    grid->addWidget(unitBox, 2, 0);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(ok_ = WithItemId(new QPushButton(QStringLiteral("OK")), IDOK));
    ok_->setDefault(true);
    auto *cancel = WithItemId(new QPushButton(QStringLiteral("Cancel")), IDCANCEL);
    auto *help = WithItemId(new QPushButton(QStringLiteral("&Help")), kHelpId);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 1, 3, 1);

    // The rows must be in place before showState, which selects the model's datum by its row.
    for (const std::string &name : DatumNames())
        datums_->addItem(FromWindows1252(name));
    (model_.Spheric() ? spheric_ : cartesian_)->setChecked(true);
    TabStopAtCheckedRadio({spheric_, cartesian_});
    showState();

    // One handler serves both buttons, because the state of the spheric one settles the kind. It
    // listens to clicked rather than toggled, which would fire for both buttons on each change.
    auto kindClicked = [this] {
        model_.SetSpheric(spheric_->isChecked());
        showState();
    };
    connect(spheric_, &QRadioButton::clicked, this, kindClicked);
    connect(cartesian_, &QRadioButton::clicked, this, kindClicked);
    // The list hands back text, so the name is turned into Windows-1252 again to match the unit
    // table's names.
    units_->onChosen = [this](int) {
        model_.ChooseUnit(ToWindows1252(units_->currentText()));
        ok_->setEnabled(model_.CanAccept());
    };
    // A double click on a unit chooses it and acts as "OK".
    units_->onDoubleClicked = [this](int) { accept(); };
    connect(datums_, &QComboBox::activated, this, [this](int row) {
        model_.ChooseDatum(row);
        ellipsoid_->setText(FromWindows1252(model_.Ellipsoid()));
    });
    // A datum's name typed in the field chooses that datum at once, so that
    // the ellipsoid shown is always the one of the datum "OK" confirms.
    // The text as typed, not as the field completes it on the way.
    connect(datums_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        // The whole text must match, but case does not matter: "abc" finds a row "ABC" but not
        // "ABCD". While nothing matches, the datum chosen before stays.
        const int row = datums_->findText(text, Qt::MatchFixedString);
        if (row < 0)
            return;
        model_.ChooseDatum(row);
        ellipsoid_->setText(FromWindows1252(model_.Ellipsoid()));
    });
    connect(ok_, &QPushButton::clicked, this, &CCoordSystemDlg::accept);
    connect(cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    connect(help, &QPushButton::clicked, this, [this] { GormF1Help(helpTarget_, kTemplateId); });
    HelpOnF1(this, help);
}

// Brings the controls in line with the model, at the start and after each change of kind, when the
// picture and the unit list both change.
void CCoordSystemDlg::showState()
{
    // The text is also the name of the picture, so it must be set before the images are loaded.
    picture_->setText(QString::fromLatin1(model_.PictureName()));
    picture_->AutoLoadImages();
    // Held until the function returns, so that refilling the units and moving the datum box send
    // no signals from either widget.
    const QSignalBlocker blockUnits(units_), blockDatums(datums_);
    units_->clear();
    for (const std::string &name : model_.UnitNames())
        units_->addItem(FromWindows1252(name));
    // With -1 no unit is selected, which goes with the disabled OK button.
    units_->setCurrentIndex(model_.UnitPosition());
    ok_->setEnabled(model_.CanAccept());
    // A datum beyond the named rows shows no selection, yet the model keeps its number and OK
    // hands it back unchanged.
    datums_->setCurrentIndex(model_.Datum() < datums_->count() ? model_.Datum() : -1);
    ellipsoid_->setText(FromWindows1252(model_.Ellipsoid()));
}

// A double click on a unit gets here without the OK button, so its condition is tested again.
void CCoordSystemDlg::accept()
{
    if (model_.CanAccept())
        done(IDOK);
}

int CCoordSystemDlg::DoModal() { return RunModalDialog(*this, kTemplateId); }

int EditCoordinateSystem(int *kind, int *unit, int *datum, HWND helpTarget, QWidget *parent)
{
    if (!kind || !unit || !datum)
        return IDCANCEL;
    // The dialog edits this copy through a reference, so the model must outlive it, and the
    // caller's values stay untouched on cancel.
    CoordinateSystemModel model(*kind, *unit, *datum);
    CCoordSystemDlg dlg(model, helpTarget, parent);
    if (dlg.DoModal() != IDOK)
        return IDCANCEL;
    *kind = model.Kind();
    *unit = model.Unit();
    *datum = model.Datum();
    return IDOK;
}
