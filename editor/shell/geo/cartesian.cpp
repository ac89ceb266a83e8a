#include "editor/shell/geo/cartesian.h"

#include "editor/shell/geo/geo_lib.h"
#include "editor/shell/support/button_row.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/reg_link.h"
#include "platform/modal_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString Text(const std::string &text) { return QString::fromLatin1(text.c_str()); }

} // namespace

// --- The model ---

void TCartesianModel::Load(bool chooseMode)
{
    chooseMode_ = chooseMode;
    const int32_t grid = settings_.GetInteger("Default Grid ID", kDefaultGrid);
    zone_ = kFirstZone;
    if (grid == kGridOSGB)
        button_ = kOSGB;
    else if (grid == kGridITM)
        button_ = kITM;
    else if (grid >= 1 && grid <= 60) {
        button_ = kUTM;
        zone_ = grid;
    } else if (grid == kGridNone)
        button_ = kNone;
    // any other value leaves the last button
    chosen_ = kNothingChosen;
}

void TCartesianModel::SelectButton(TButton button)
{
    button_ = button;
    switch (button) {
    case kOSGB:
        chosen_ = kGridOSGB;
        break;
    case kITM:
        chosen_ = kGridITM;
        break;
    case kUTM:
        chosen_ = zone_;
        break;
    case kNone:
        chosen_ = kGridNone;
        break;
    }
}

void TCartesianModel::SelectZone(int zone)
{
    if (zone < 1 || zone > 60)
        return;
    zone_ = zone;
    SelectButton(kUTM);
}

bool TCartesianModel::Accept()
{
    if (chosen_ == kNothingChosen)
        return false;
    return settings_.WriteInteger("Default Grid ID", chosen_);
}

std::string TCartesianModel::Caption() const
{
    return chooseMode_ ? "Choose Cartesian Grid System" : "Default Cartesian Grid System";
}

std::string TCartesianModel::Info() const
{
    return chooseMode_ ? "Choose a cartesian grid system for this map ..."
                       : "This dialogue sets the grid system that will be assumed for new and previously "
                         "uncategorised map documents.";
}

// --- The dialog ---

TfrmCartesian::TfrmCartesian(QWidget *parent) : QDialog(parent), model_(Global().SettingsKey())
{
    setObjectName("frmCartesian");
    auto *layout = new QVBoxLayout(this);
    lblInfo = new QLabel(this);
    lblInfo->setWordWrap(true);
    layout->addWidget(lblInfo);
    rdoOSGB = new QRadioButton(Text(TGeoLib::GridLongName(kGridOSGB)), this);
    rdoITM = new QRadioButton(Text(TGeoLib::GridLongName(kGridITM)), this);
    rdoUTM = new QRadioButton(Text(TGeoLib::GridLongName(1)), this);
    // The zone list beside the UTM button comes next in Tab's order too.
    cboUTMZone = new QComboBox(this);
    for (int zone = 1; zone <= 60; ++zone)
        cboUTMZone->addItem(" Zone " + QString::number(zone));
    rdoNone = new QRadioButton(Text(TGeoLib::GridLongName(kGridNone)), this);
    layout->addWidget(rdoOSGB);
    layout->addWidget(rdoITM);
    auto *utm = new QHBoxLayout;
    utm->addWidget(rdoUTM);
    utm->addWidget(cboUTMZone);
    layout->addLayout(utm);
    layout->addWidget(rdoNone);
    cmdOk = ClickButton("OK", this, [this] {
        // A choice the registry could not keep on disk holds for this
        // session only: the user hears so once the dialog has closed, or the
        // next start would assume the old grid without a word.
        const bool kept = model_.Accept() || model_.Chosen() == TCartesianModel::kNothingChosen;
        accept();
        if (!kept)
            ErrorMessage(kGridNotSaved);
    });
    cmdCancel = ClickButton("Cancel", this, &QDialog::reject);
    AddButtonRow(layout, {cmdOk, cmdCancel});

    const std::pair<QRadioButton *, TCartesianModel::TButton> radios[] = {{rdoOSGB, TCartesianModel::kOSGB},
                                                                          {rdoITM, TCartesianModel::kITM},
                                                                          {rdoUTM, TCartesianModel::kUTM},
                                                                          {rdoNone, TCartesianModel::kNone}};
    for (const auto &[radio, button] : radios)
        connect(radio, &QRadioButton::toggled, this, [this, b = button](bool on) {
            if (on && !showing_)
                model_.SelectButton(b);
        });
    TabStopAtCheckedRadio({rdoOSGB, rdoITM, rdoUTM, rdoNone});
    connect(cboUTMZone, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (showing_ || index < 0)
            return;
        model_.SelectZone(index + 1);
        ShowModel();
    });
}

TfrmCartesian::~TfrmCartesian() = default;

void TfrmCartesian::ShowModel()
{
    showing_ = true;
    QRadioButton *radios[] = {rdoOSGB, rdoITM, rdoUTM, rdoNone};
    radios[model_.Button()]->setChecked(true);
    cboUTMZone->setCurrentIndex(model_.Zone() - 1);
    showing_ = false;
}

void TfrmCartesian::Prepare(bool chooseMode)
{
    model_.Load(chooseMode);
    setWindowTitle(Text(model_.Caption()));
    lblInfo->setText(Text(model_.Info()));
    cmdCancel->setVisible(model_.CancelShown());
    ShowModel();
    cmdOk->setDefault(true);
    cmdOk->setFocus();
}

int TfrmCartesian::Execute()
{
    Prepare(Global().GetOption(kOptionChooseGridSystem));
    return exec();
}
