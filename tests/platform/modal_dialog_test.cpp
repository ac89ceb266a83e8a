#include "platform/modal_dialog.h"

#include "platform/child_window.h"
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

#include <vector>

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

// A refused field: the box is open while it is answered (and only then), the
// field gets the focus with its text chosen, and it counts as refused in
// place only while it keeps both the focus and the refused text.
TEST_F(ModalDialogTest, ARefusedFieldIsRefusedInPlaceWhileItKeepsTheFocusAndTheText)
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *field = new QLineEdit(QStringLiteral("0"), &dialog);
    auto *other = new QLineEdit(&dialog);
    layout->addWidget(field);
    layout->addWidget(other);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    other->setFocus();
    std::vector<bool> openWhileAnswered;
    const MessageBoxHook before = SetMessageBoxHook([&](const MessageBoxRequest &) {
        openWhileAnswered.push_back(MessageBoxShowing());
        return IDOK;
    });
    EXPECT_FALSE(MessageBoxShowing());
    EXPECT_FALSE(RefusedInPlace(field)) << "never refused";
    RefuseTypedField(0, field, "Not greater than zero.", "Grid");
    SetMessageBoxHook(before);
    EXPECT_EQ(openWhileAnswered, std::vector<bool>{true});
    EXPECT_FALSE(MessageBoxShowing());
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(field->selectedText(), QStringLiteral("0"));
    EXPECT_TRUE(RefusedInPlace(field));
    other->setFocus();
    EXPECT_FALSE(RefusedInPlace(field)) << "left";
    field->setFocus();
    EXPECT_TRUE(RefusedInPlace(field));
    field->setText(QStringLiteral("5"));
    EXPECT_FALSE(RefusedInPlace(field)) << "corrected";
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

// Radio buttons in no group yet become one group with one Tab stop, at the
// checked button, which follows the check.
TEST_F(ModalDialogTest, RadiosGivenAloneBecomeAGroupWithOneTabStop)
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    QRadioButton *radios[3];
    for (QRadioButton *&r : radios) {
        r = new QRadioButton(QStringLiteral("r"), &dialog);
        layout->addWidget(r);
    }
    radios[1]->setChecked(true);
    TabStopAtCheckedRadio({radios[0], radios[1], radios[2]});
    const auto stops = [&] {
        std::vector<int> at;
        for (int i = 0; i < 3; ++i)
            if (radios[i]->focusPolicy() & Qt::TabFocus)
                at.push_back(i);
        return at;
    };
    EXPECT_EQ(stops(), std::vector<int>{1});
    radios[2]->click();
    EXPECT_EQ(stops(), std::vector<int>{2});
    EXPECT_FALSE(radios[1]->isChecked()) << "the buttons are one exclusive group";
    ASSERT_NE(radios[0]->group(), nullptr);
    EXPECT_EQ(radios[0]->group(), radios[2]->group());
}

// A dialog run for a window stands over the window's dialog owner, else its
// widget; one that has a parent keeps it, and one for a window with neither
// has none. It stays a window of its own.
TEST_F(ModalDialogTest, ADialogForAWindowStandsOverTheWindowsDialogOwner)
{
    SurfaceWidget surface(nullptr);
    const HWND shown = surface.handle();
    QWidget owner;
    const HWND headless = CreateHeadlessWindow(nullptr);
    const HWND owned = CreateHeadlessWindow(nullptr);
    SetWindowDialogOwner(owned, &owner);
    const HWND gone = SurfaceWidget(nullptr).handle(); // destroyed at once
    QWidget parent;
    struct Case {
        const char *what;
        HWND window;
        QWidget *given; // the dialog's parent as made
        const QWidget *expected;
    } cases[] = {
        {"a window with a dialog owner", owned, nullptr, &owner},
        {"a window with its own widget", shown, nullptr, &surface},
        {"a window with neither", headless, nullptr, nullptr},
        {"a window gone", gone, nullptr, nullptr},
        {"a dialog with a parent", owned, &parent, &parent},
    };
    for (const Case &c : cases) {
        QDialog dialog(c.given);
        const QWidget *seen = &parent; // anything but the expected
        bool window = false;
        SetModalDialogHook([&](QDialog &d, int) {
            seen = d.parentWidget();
            window = d.isWindow();
            return int(IDCANCEL);
        });
        EXPECT_EQ(RunModalDialog(dialog, 1, c.window), IDCANCEL) << c.what;
        EXPECT_EQ(seen, c.expected) << c.what;
        EXPECT_TRUE(window) << c.what;
    }
    // A modal dialog already up takes the new one: nothing else takes input.
    QDialog up(&owner);
    up.setWindowModality(Qt::ApplicationModal);
    up.show();
    QDialog dialog;
    EXPECT_TRUE(OwnDialogByWindow(dialog, owned));
    EXPECT_EQ(dialog.parentWidget(), &up);
    up.hide();
    EXPECT_EQ(DialogOwnerFor(owned), &owner);
    SetWindowDialogOwner(owned, nullptr);
    DestroyWindow(owned);
    DestroyWindow(headless);
}

} // namespace
