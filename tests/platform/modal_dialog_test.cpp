#include "platform/modal_dialog.h"

#include "platform/dialog_item_text.h"
#include "platform/dialog_presenters.h"

#include "platform/message_box.h"
#include "platform/surface_widget.h"
#include "platform/window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class ModalDialogTest : public ::testing::Test {
protected:
    void TearDown() override { SetModalDialogHook({}); }
};

// Tab and Shift+Tab enter a group of radio buttons at its checked button,
// whichever it is, and at its first when none is checked; the group is one
// stop between the fields around it.
TEST_F(ModalDialogTest, TabEntersARadioGroupAtItsCheckedButton)
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *before = new QLineEdit(&dialog);
    layout->addWidget(before);
    auto *group = new QButtonGroup(&dialog);
    QRadioButton *radios[3];
    for (QRadioButton *&r : radios) {
        r = new QRadioButton(QStringLiteral("r"), &dialog);
        layout->addWidget(r);
        group->addButton(r);
    }
    auto *after = new QLineEdit(&dialog);
    layout->addWidget(after);
    radios[2]->setChecked(true);
    TabStopAtCheckedRadio(group);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    const auto landing = [](QWidget *from, Qt::Key key) {
        from->setFocus();
        QKeyEvent press(QEvent::KeyPress, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QApplication::sendEvent(from, &press);
        return QApplication::focusWidget();
    };
    EXPECT_EQ(landing(before, Qt::Key_Tab), radios[2]);
    EXPECT_EQ(landing(radios[2], Qt::Key_Tab), after);
    EXPECT_EQ(landing(after, Qt::Key_Backtab), radios[2]);
    // The check moved by the program: the stop moves with it.
    radios[0]->setChecked(true);
    EXPECT_EQ(landing(before, Qt::Key_Tab), radios[0]);
    EXPECT_EQ(landing(after, Qt::Key_Backtab), radios[0]);
    // None checked: the first.
    group->setExclusive(false);
    radios[0]->setChecked(false);
    EXPECT_EQ(landing(after, Qt::Key_Backtab), radios[0]);
}

TEST_F(ModalDialogTest, WithoutAHookAnOffscreenDialogIsCancelledAtOnce)
{
    QDialog dialog;
    EXPECT_FALSE(CanShowDialogs());
    EXPECT_EQ(RunModalDialog(dialog, 135), IDCANCEL);
}

TEST_F(ModalDialogTest, TheHookFindsControlsByIdentifierAndAnswers)
{
    QDialog dialog;
    auto *edit = new QLineEdit(&dialog);
    SetDialogItemId(edit, 1001);
    int seenTemplate = 0;
    SetModalDialogHook([&](QDialog &d, int id) {
        seenTemplate = id;
        DialogItemAs<QLineEdit>(&d, 1001)->setText("typed");
        return IDOK;
    });
    EXPECT_EQ(RunModalDialog(dialog, 166), IDOK);
    EXPECT_EQ(seenTemplate, 166);
    EXPECT_EQ(edit->text(), "typed");
    EXPECT_EQ(DialogItem(&dialog, 1002), nullptr);
    EXPECT_EQ(DialogItem(nullptr, 1001), nullptr);
}

TEST_F(ModalDialogTest, APlainRejectCountsAsCancel)
{
    QDialog dialog;
    SetModalDialogHook([](QDialog &, int) { return int(QDialog::Rejected); });
    EXPECT_EQ(RunModalDialog(dialog, 1), IDCANCEL);
    SetModalDialogHook([](QDialog &, int) { return 7; });
    EXPECT_EQ(RunModalDialog(dialog, 1), 7) << "a dialog's own end codes pass through";
}

TEST_F(ModalDialogTest, AWindowsControlTakesItsTextByIdentifier)
{
    SurfaceWidget owner(nullptr);
    auto *edit = WithItemId(new QLineEdit(&owner), 1001);
    auto *list = WithItemId(new QComboBox(&owner), 1002);
    list->setEditable(true);
    auto *label = WithItemId(new QLabel(QStringLiteral("label"), &owner), 1003);
    auto *fixedList = WithItemId(new QComboBox(&owner), 1004);
    const HWND hwnd = owner.handle();

    // Without the GUI part's setter the core finds no controls.
    const DialogItemTextSetter previous = SetDialogItemTextSetter({});
    EXPECT_FALSE(SetDlgItemTextA(hwnd, 1001, "x"));
    EXPECT_EQ(edit->text(), "");

    SetDialogItemTextSetter(PresentDialogItemText);
    EXPECT_TRUE(SetDlgItemTextA(hwnd, 1001, "C:\\maps\\engine.ini"));
    EXPECT_EQ(edit->text(), "C:\\maps\\engine.ini");
    EXPECT_TRUE(SetDlgItemTextA(hwnd, 1002, "caf\xE9"));
    EXPECT_EQ(list->currentText(), QString::fromUtf8("caf\u00e9")) << "texts are Windows-1252";
    EXPECT_TRUE(SetDlgItemTextA(hwnd, 1003, nullptr));
    EXPECT_EQ(label->text(), "");

    EXPECT_FALSE(SetDlgItemTextA(hwnd, 1004, "x")) << "a list without edit field has no text to set";
    EXPECT_EQ(fixedList->currentText(), "");
    EXPECT_FALSE(SetDlgItemTextA(hwnd, 1005, "x")) << "no control of that identifier";
    const HWND headless = CreateHeadlessWindow(nullptr);
    EXPECT_FALSE(SetDlgItemTextA(headless, 1001, "x")) << "a window without widget shows no controls";
    DestroyWindow(headless);
    EXPECT_EQ(edit->text(), "C:\\maps\\engine.ini");
    SetDialogItemTextSetter(previous);
}

} // namespace
