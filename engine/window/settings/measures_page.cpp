/*
 * Shows the measures settings in controls and hands edited values back to the model, which decides
 * what it accepts. The two sizes go to the model whenever their field loses the focus; the units,
 * zone and digit count wait for Apply. After each hand-over the page shows the model's values
 * again, so a corrected or refused entry is replaced on screen. RefusedField is meant to be asked
 * before Apply, which would otherwise turn unreadable digits into 0.
 */
#include "engine/window/settings/measures_page.h"

#include "platform/decimal_number.h"
#include "platform/modal_dialog.h"
#include "platform/text_codec.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// Each item carries its unit's id, so Apply reads the id and does not depend on the position. If
// no unit has the current id, the combo stays on its first item.
void fillUnits(QComboBox *combo, const std::vector<MeasuresSettingsModel::Unit> &units, int current)
{
    for (const auto &u : units) {
        combo->addItem(FromWindows1252(u.name), u.id);
        if (u.id == current)
            combo->setCurrentIndex(combo->count() - 1);
    }
}

} // namespace

CMeasureDlg::CMeasureDlg(_WNDRES *rec, QWidget *parent) : QWidget(parent), model_(rec)
{
    setObjectName(QString::number(MeasuresSettingsModel::kDialogId));
    setWindowTitle(QStringLiteral("Measures"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Area:")), 0, 0);
    grid->addWidget(area_ = WithItemId(new QComboBox, 111), 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Length:")), 1, 0);
    grid->addWidget(length_ = WithItemId(new QComboBox, 112), 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("UTM Zone : ")), 2, 0);
    grid->addWidget(zone_ = WithItemId(new QComboBox, 1218), 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Number of digits : ")), 3, 0);
    grid->addWidget(digits_ = WithItemId(new QLineEdit, 1226), 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("X :")), 4, 0);
    grid->addWidget(sizeX_ = WithItemId(new QLineEdit, 1263), 4, 1);
    grid->addWidget(unitX_ = WithItemId(new QLabel, 1269), 4, 2);
    grid->addWidget(new QLabel(QStringLiteral("Y :")), 5, 0);
    grid->addWidget(sizeY_ = WithItemId(new QLineEdit, 1264), 5, 1);
    grid->addWidget(unitY_ = WithItemId(new QLabel, 1270), 5, 2);

    fillUnits(area_, model_.areaUnits, model_.areaUnit);
    fillUnits(length_, model_.lengthUnits, model_.lengthUnit);
    // The zones start at 1, so the index is the zone less one: zone 33 is item 32.
    for (int z = 1; z <= 71; ++z)
        zone_->addItem(QString::number(z));
    zone_->setCurrentIndex(model_.zone - 1);
    digits_->setText(QString::number(model_.digits));
    unitX_->setText(FromWindows1252(model_.sizeUnitLabel()));
    unitY_->setText(FromWindows1252(model_.sizeUnitLabel()));
    sizeX_->installEventFilter(this);
    sizeY_->installEventFilter(this);
    showSizes();
}

// Up to ten significant digits are shown, without trailing zeros: 2.5 appears as "2.5".
void CMeasureDlg::showSizes()
{
    sizeX_->setText(QString::number(model_.sizeX(), 'g', 10));
    sizeY_->setText(QString::number(model_.sizeY(), 'g', 10));
}

bool CMeasureDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        // A refused size puts the previous value back.
        if (watched == sizeX_)
            model_.SetSizeX(ToWindows1252(sizeX_->text()));
        else if (watched == sizeY_)
            model_.SetSizeY(ToWindows1252(sizeY_->text()));
        showSizes();
    }
    // The event is passed on, so the field still does its own work on losing the focus.
    return QWidget::eventFilter(watched, event);
}

QLineEdit *CMeasureDlg::RefusedField() const
{
    // A count out of 1 to 5 falls back to 3 on apply; a text that is no
    // number at all is a typing slip, not a choice of the fallback.
    int64_t digits = 0;
    return ParseWholeNumber(ToWindows1252(digits_->text()), INT32_MIN, INT32_MAX, digits) ? nullptr : digits_;
}

bool CMeasureDlg::Apply()
{
    // Without a selection there is no id to read, and the model keeps its unit.
    if (area_->currentIndex() >= 0)
        model_.areaUnit = area_->currentData().toInt();
    if (length_->currentIndex() >= 0)
        model_.lengthUnit = length_->currentData().toInt();
    model_.zone = zone_->currentIndex() + 1;
    int64_t digits = 0;
    // Unreadable text becomes 0, which is outside 1 to 5 and so takes the fallback.
    model_.digits =
        ParseWholeNumber(ToWindows1252(digits_->text()), INT32_MIN, INT32_MAX, digits) ? int(digits) : 0;
    // The sizes are taken again because Apply can run while the cursor is still in one of the
    // fields, before any loss of focus has handed its text over.
    model_.SetSizeX(ToWindows1252(sizeX_->text()));
    model_.SetSizeY(ToWindows1252(sizeY_->text()));
    const bool stored = model_.Apply();
    // The model may have changed values while applying, so the controls are filled from it again,
    // even when storing failed.
    zone_->setCurrentIndex(model_.zone - 1);
    digits_->setText(QString::number(model_.digits));
    showSizes();
    return stored;
}
