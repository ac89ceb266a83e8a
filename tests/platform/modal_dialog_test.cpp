#include "platform/modal_dialog.h"

#include "platform/dialog_item_text.h"
#include "platform/dialog_presenters.h"

#include "platform/message_box.h"
#include "platform/surface_widget.h"
#include "platform/window.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

class ModalDialogTest : public ::testing::Test {
protected:
    void TearDown() override { SetModalDialogHook({}); }
};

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
