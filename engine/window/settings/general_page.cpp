/*
 * Builds the General page's widgets from the kGeneralSettings table and passes each change the
 * user makes to the model. The constructor reads the model once to set the boxes and radios; from
 * then on values go from the widgets to the model, so a later change made directly in the model
 * does not show here. The settings key is not written until Apply.
 */
#include "engine/window/settings/general_page.h"

#include "platform/modal_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include <vector>

CGenSettings::CGenSettings(const _WNDRES *rec, QWidget *parent) : QWidget(parent), model_(rec)
{
    setObjectName(QString::number(GeneralSettingsModel::kDialogId));
    setWindowTitle(QStringLiteral("General"));
    auto *layout = new QVBoxLayout(this);
    auto *polygons = new QGroupBox(QStringLiteral("Delete Polygons after : "));
    auto *groups = new QGroupBox(QStringLiteral("Delete polygons in groups after : "));
    auto *polygonBox = new QVBoxLayout(polygons), *groupBox = new QVBoxLayout(groups);
    // The boxes below the groups join the page after the groups, so that Tab
    // goes through the page from top to bottom.
    std::vector<QCheckBox *> below;
    for (size_t i = 0; i < kGeneralSettings.size(); ++i) {
        const GeneralSetting &s = kGeneralSettings[i];
        auto *box = new QCheckBox(QString::fromLatin1(s.text));
        SetDialogItemId(box, s.control);
        // Set before toggled is connected, so that showing a stored value neither rewrites it as 0
        // or 1 nor marks the page modified.
        box->setChecked(model_.checks[i] != 0);
        // Hidden before it has a parent: shown, it would open as a window.
        if (!s.shown)
            box->hide();
        box->setEnabled(s.shown);
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) { model_.SetCheck(i, on); });
        // The place follows from the table's order: entries 0 to 3 go to the first group, 4 to 7
        // to the second, and 8 onwards below. An entry inserted early shifts the later ones.
        if (i < 4)
            polygonBox->addWidget(box);
        else if (i < 8)
            groupBox->addWidget(box);
        else
            below.push_back(box);
    }
    layout->addWidget(polygons);
    layout->addWidget(groups);
    auto *polylines = new QGroupBox(QStringLiteral("Delete Polylines After Joining Into Polygons : "));
    auto *polylineBox = new QVBoxLayout(polylines);
    auto *polylineRadios = new QButtonGroup(polylines);
    for (const auto &[id, text] : {std::pair{GeneralSettingsModel::kTwoTimesUsed, "Two Times Used "},
                                   std::pair{GeneralSettingsModel::kOnceOrMoreUsed, "Once Or More Used"}}) {
        auto *radio = new QRadioButton(QString::fromLatin1(text));
        SetDialogItemId(radio, id);
        radio->setChecked(model_.polylineRadio == id);
        connect(radio, &QRadioButton::clicked, this, [this, id = id] { model_.SetPolylineRadio(id); });
        polylineRadios->addButton(radio);
        polylineBox->addWidget(radio);
    }
    TabStopAtCheckedRadio(polylineRadios);
    layout->addWidget(polylines);
    for (QCheckBox *box : below)
        layout->addWidget(box);
}
