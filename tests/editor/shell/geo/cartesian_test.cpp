// The grid-system dialog: its model driven without showing it, and the
// dialog itself opened and closed.
#include "editor/shell/geo/cartesian.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/reg_link.h"
#include "tests/editor/shell/support/message_hook.h"
#include "tests/editor/shell/support/support_fixture.h"
#include "tests/support/dialog_focus_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

class Cartesian : public SupportTest {
protected:
    TRegLink &Settings() { return Global().SettingsKey(); }
    int32_t Stored() { return Settings().GetInteger("Default Grid ID", -1); }
};

TEST_F(Cartesian, TheStoredGridChoosesTheButtonAndTheZone)
{
    struct Case {
        int32_t stored; // -1: none stored
        TCartesianModel::TButton button;
        int zone;
    };
    const Case cases[] = {
        {-1, TCartesianModel::kOSGB, 30}, {61, TCartesianModel::kOSGB, 30}, {62, TCartesianModel::kITM, 30},
        {7, TCartesianModel::kUTM, 7},    {60, TCartesianModel::kUTM, 60},  {0, TCartesianModel::kNone, 30},
    };
    for (const Case &c : cases) {
        if (c.stored >= 0)
            Settings().WriteInteger("Default Grid ID", c.stored);
        TCartesianModel m(Settings());
        m.Load(false);
        EXPECT_EQ(m.Button(), c.button) << c.stored;
        EXPECT_EQ(m.Zone(), c.zone) << c.stored;
        EXPECT_EQ(m.Chosen(), TCartesianModel::kNothingChosen);
        EXPECT_FALSE(m.Accept()) << "nothing chosen, nothing written";
        EXPECT_EQ(Stored(), c.stored);
    }
}

TEST_F(Cartesian, ChoicesAreWrittenByOkOnly)
{
    TCartesianModel m(Settings());
    m.Load(false);
    m.SelectButton(TCartesianModel::kITM);
    EXPECT_EQ(m.Chosen(), 62);
    m.SelectZone(12);
    EXPECT_EQ(m.Button(), TCartesianModel::kUTM) << "a zone selects UTM";
    EXPECT_EQ(m.Chosen(), 12);
    m.SelectZone(61); // no such zone
    EXPECT_EQ(m.Chosen(), 12);
    m.SelectButton(TCartesianModel::kNone);
    EXPECT_EQ(m.Chosen(), 0);
    EXPECT_EQ(Stored(), -1) << "nothing before OK";
    ASSERT_TRUE(m.Accept());
    EXPECT_EQ(Stored(), 0);
}

TEST_F(Cartesian, TheTwoModesTextsAndCancel)
{
    TCartesianModel m(Settings());
    m.Load(true);
    EXPECT_EQ(m.Caption(), "Choose Cartesian Grid System");
    EXPECT_EQ(m.Info(), "Choose a cartesian grid system for this map ...");
    EXPECT_FALSE(m.CancelShown());
    m.Load(false);
    EXPECT_EQ(m.Caption(), "Default Cartesian Grid System");
    EXPECT_NE(m.Info().find("new and previously uncategorised map documents"), std::string::npos);
    EXPECT_TRUE(m.CancelShown());
}

TEST_F(Cartesian, TheDialogShowsTheModelAndOkWritesTheChoice)
{
    Settings().WriteInteger("Default Grid ID", 7);
    TfrmCartesian form;
    EXPECT_EQ(form.rdoOSGB->text(), "OSGB National Grid");
    EXPECT_EQ(form.rdoITM->text(), "Irish Transverse Mercator (2001)");
    EXPECT_EQ(form.rdoUTM->text(), "UTM (Universal Transverse Mercator)");
    EXPECT_EQ(form.rdoNone->text(), "Not geo-referenced data (eg site drawings)");
    ASSERT_EQ(form.cboUTMZone->count(), 60);
    EXPECT_EQ(form.cboUTMZone->itemText(0), " Zone 1");
    form.Prepare(false);
    EXPECT_TRUE(form.rdoUTM->isChecked());
    EXPECT_EQ(form.cboUTMZone->currentIndex(), 6);
    EXPECT_EQ(form.windowTitle(), "Default Cartesian Grid System");
    EXPECT_FALSE(form.cmdCancel->isHidden());
    EXPECT_EQ(form.Model().Chosen(), TCartesianModel::kNothingChosen) << "showing chooses nothing";
    // A zone picked in the list selects UTM and is what OK writes.
    form.rdoITM->setChecked(true);
    form.cboUTMZone->setCurrentIndex(40);
    EXPECT_TRUE(form.rdoUTM->isChecked());
    EXPECT_EQ(form.Model().Chosen(), 41);
    form.cmdOk->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(Stored(), 41);
    // Choose mode: no Cancel.
    form.Prepare(true);
    EXPECT_TRUE(form.cmdCancel->isHidden());
    EXPECT_EQ(form.windowTitle(), "Choose Cartesian Grid System");
}

// OK on a registry whose file cannot be written (a folder stands in its
// place) says that the choice will be gone at the next start; with the file
// writable again OK is silent, and with nothing chosen there is nothing to
// tell.
TEST_F(Cartesian, AGridTheRegistryCannotKeepIsTold)
{
    MessageRecorder boxes;
    ASSERT_TRUE(Settings().WriteInteger("Default Grid ID", 61));
    const QString registryFile = QString::fromStdString(file("registry/HKEY_CURRENT_USER.reg"));
    ASSERT_TRUE(QFile::remove(registryFile) && QDir().mkpath(registryFile));
    TfrmCartesian form;
    form.Prepare(false);
    form.cmdOk->click();
    EXPECT_TRUE(boxes.texts.empty()) << "nothing chosen, nothing to write";
    form.Prepare(false);
    form.rdoITM->click();
    form.cmdOk->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{kGridNotSaved});

    ASSERT_TRUE(QDir(registryFile).removeRecursively());
    boxes.texts.clear();
    form.Prepare(false);
    form.rdoNone->click();
    form.cmdOk->click();
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(Stored(), 0);
}

// Tab walks the choices as they are laid out: the zone list follows the
// UTM button it belongs to, then comes the last choice and the buttons.
TEST_F(Cartesian, TabFollowsTheLayout)
{
    TfrmCartesian form;
    form.Prepare(false);
    const std::vector<QWidget *> laidOut = {form.rdoOSGB, form.rdoITM, form.rdoUTM,   form.cboUTMZone,
                                            form.rdoNone, form.cmdOk,  form.cmdCancel};
    EXPECT_EQ(TabOrderOf(form, laidOut), laidOut);
}

TEST_F(Cartesian, TheDialogOpensModallyAndCancelWritesNothing)
{
    Settings().WriteInteger("Default Grid ID", 61);
    Global().SetOption(kOptionChooseGridSystem, false);
    TfrmCartesian form;
    bool shown = false;
    // Once the dialog runs its own loop: choose ITM, then Cancel.
    QTimer::singleShot(0, &form, [&] {
        shown = form.isVisible();
        form.rdoITM->setChecked(true);
        form.cmdCancel->click();
    });
    EXPECT_EQ(form.Execute(), QDialog::Rejected);
    EXPECT_TRUE(shown);
    EXPECT_EQ(Stored(), 61);
}

// The four grids are one Tab stop, at the grid checked, wherever it moves.
TEST_F(Cartesian, TheGridsAreOneTabStopAtTheCheckedGrid)
{
    Settings().WriteInteger("Default Grid ID", 7);
    TfrmCartesian form;
    form.Prepare(false);
    ASSERT_TRUE(form.rdoUTM->isChecked());
    for (QRadioButton *checked : {form.rdoUTM, form.rdoNone}) {
        checked->click();
        EXPECT_TRUE(RadioGroupsWithoutOneTabStop(form).empty()) << checked->text().toStdString();
        EXPECT_TRUE(checked->focusPolicy() & Qt::TabFocus) << checked->text().toStdString();
    }
}

} // namespace
