/*
 * Plays the user on the undo and redo list dialog without showing it to anyone. A test fills the
 * dialog, or the document's history, and installs a modal dialog hook; the call that opens the
 * dialog then runs the hook, which works the Qt widgets and returns the result. Title, label and
 * selection are copied into locals while the hook has the dialog at hand and are checked after the
 * call. DoModal answers with the number of steps chosen, 0 for a cancel.
 */
#include "engine/kernel/module_startup.h"
#include "engine/kernel/undo.h"
#include "engine/window/undo_window.h"
#include "platform/modal_dialog.h"
#include "tests/engine/kernel/docmodel_fixture.h"
#include "tests/support/widget_input.h"

#include <QDialog>
#include <QListWidget>
#include <QLabel>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

class UndoListDialogTest : public docmodeltest::DocModelTest {
protected:
    void SetUp() override
    {
        DocModelTest::SetUp();
        ASSERT_EQ(MapLibraryStartup(), 1);
        record.undoEnabled = 1;
    }
    void TearDown() override
    {
        // The hook is kept outside the fixture while the tests' lambdas capture their locals by
        // reference, so it must not outlive the test that set it.
        SetModalDialogHook({});
        DocModelTest::TearDown();
    }

    // Closes n steps of one added object each. The codes cycle, so i = 0, 1, 2, 3 gives 2, 3, 4, 2
    // and n can be large. A failed ASSERT returns from this helper alone; the calling test goes
    // on.
    void steps(int n)
    {
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(Undo_AddNew(kernel, makeObject(layer0)), 1);
            ASSERT_EQ(Undo_SetNewStep(window, kernel, uint16_t(2 + i % 3)), 1);
        }
    }
};

TEST_F(UndoListDialogTest, TheUsersChoiceIsTheSelectedEntryAndEverythingAbove)
{
    enum End { Enter, Escape, DoubleClick };
    // row is zero based and expected is a count, so a confirmed row 2 gives 3. The empty list
    // gives 0 although it is ended with IDOK. The label is read just before the dialog ends, which
    // is why the Escape case still expects "Undo 3 actions".
    struct Case {
        const char *what;
        int undo, steps, row;
        End end;
        int expected;
        const char *label;
    } cases[] = {
        {"first entry, Enter", 1, 3, 0, Enter, 1, "Undo 1 action"},
        {"third entry, Enter", 1, 3, 2, Enter, 3, "Undo 3 actions"},
        {"third entry, redo", 0, 3, 2, Enter, 3, "Redo 3 actions"},
        {"third entry, Escape", 1, 3, 2, Escape, 0, "Undo 3 actions"},
        {"fifth entry, double click", 1, 6, 4, DoubleClick, 5, "Undo 5 actions"},
        {"empty list", 1, 0, 0, Enter, 0, "Cancel"},
    };
    for (const Case &c : cases) {
        CUndoRedoListDlg dlg(window);
        dlg.SetMode(c.undo);
        for (int i = 0; i < c.steps; ++i)
            dlg.AddStep("Step " + std::to_string(i));
        QString title, before, label;
        std::vector<bool> selected;
        SetModalDialogHook([&](QDialog &d, int id) {
            EXPECT_EQ(id, CUndoRedoListDlg::kTemplateId);
            title = d.windowTitle();
            auto *list = DialogItemAs<QListWidget>(&d, CUndoRedoListDlg::kListId);
            auto *text = DialogItemAs<QLabel>(&d, CUndoRedoListDlg::kLabelId);
            // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
            // lambda has to return one; the null check below makes the early exit.
            EXPECT_NE(list, nullptr);
            EXPECT_NE(text, nullptr);
            if (!list || !text)
                return IDCANCEL;
            before = text->text();
            EXPECT_EQ(list->count(), c.steps);
            if (c.steps > 0) {
                list->setCurrentRow(c.steps - 1); // a later click narrows the run again
                list->setCurrentRow(c.row);
            }
            for (int i = 0; i < list->count(); ++i)
                selected.push_back(list->item(i)->isSelected());
            label = text->text();
            // The double click has to end the dialog through the dialog's own handling, whereas
            // done and reject set the result directly.
            if (c.end == DoubleClick)
                Q_EMIT list->itemDoubleClicked(list->item(c.row));
            else if (c.end == Enter)
                d.done(IDOK);
            else
                d.reject();
            return d.result();
        });
        EXPECT_EQ(dlg.DoModal(), c.expected) << c.what;
        EXPECT_EQ(title, c.undo ? "Undo List" : "Redo List") << c.what;
        EXPECT_EQ(before, "Cancel") << c.what;
        EXPECT_EQ(label.toStdString(), c.label) << c.what;
        // Row 2 of 3 steps gives {true, true, true}. The bound on c.steps matters for the empty
        // case, whose row 0 would otherwise write into an empty vector.
        std::vector<bool> expectSelected(size_t(c.steps), false);
        for (int i = 0; i <= c.row && i < c.steps; ++i)
            expectSelected[size_t(i)] = true;
        EXPECT_EQ(selected, expectSelected) << c.what;
    }
}

// The user's own mouse clicks and keys: a click on an entry selects the
// run down to it even when the entry was already the current one, and the
// Enter key of the keypad ends the dialog like the main one.
TEST_F(UndoListDialogTest, ClicksAndKeysChooseTheRunDownToTheClickedEntry)
{
    struct Case {
        const char *what;
        std::vector<int> clicks;
        Qt::Key end;
        int expected;
        const char *label;
        std::vector<bool> selected;
    } cases[] = {
        {"third entry", {2}, Qt::Key_Return, 3, "Undo 3 actions", {true, true, true, false}},
        {"third entry twice", {2, 2}, Qt::Key_Return, 3, "Undo 3 actions", {true, true, true, false}},
        {"fourth then second", {3, 1}, Qt::Key_Enter, 2, "Undo 2 actions", {true, true, false, false}},
        {"first entry twice", {0, 0}, Qt::Key_Enter, 1, "Undo 1 action", {true, false, false, false}},
        {"second entry, Escape", {1}, Qt::Key_Escape, 0, "Undo 2 actions", {true, true, false, false}},
    };
    for (const Case &c : cases) {
        CUndoRedoListDlg dlg(window);
        // SetMode is not called here, so the expected "Undo" labels also pin the dialog's default
        // mode.
        for (int i = 0; i < 4; ++i)
            dlg.AddStep("Step " + std::to_string(i));
        QString label;
        std::vector<bool> selected;
        SetModalDialogHook([&](QDialog &d, int) {
            auto *list = DialogItemAs<QListWidget>(&d, CUndoRedoListDlg::kListId);
            auto *text = DialogItemAs<QLabel>(&d, CUndoRedoListDlg::kLabelId);
            if (!list || !text)
                return IDCANCEL;
            d.show();
            // visualItemRect is in viewport coordinates, so the clicks go to the viewport and not
            // to the list itself.
            for (int row : c.clicks)
                SendLeftClick(list->viewport(), list->visualItemRect(list->item(row)).center());
            for (int i = 0; i < list->count(); ++i)
                selected.push_back(list->item(i)->isSelected());
            label = text->text();
            // The key is sent to the list, so it has to find its way from there to the dialog to
            // end it.
            QKeyEvent press(QEvent::KeyPress, c.end, Qt::NoModifier);
            QApplication::sendEvent(list, &press);
            return d.result();
        });
        EXPECT_EQ(dlg.DoModal(), c.expected) << c.what;
        EXPECT_EQ(label.toStdString(), c.label) << c.what;
        EXPECT_EQ(selected, c.selected) << c.what;
    }
}

// Opened and left as it opens: the list has the keyboard, the most recent
// step is the one Enter takes, and the label says so.
TEST_F(UndoListDialogTest, OpenedTheMostRecentStepIsTheOneEnterTakes)
{
    CUndoRedoListDlg dlg(window);
    for (int i = 0; i < 3; ++i)
        dlg.AddStep("Step " + std::to_string(i));
    QString label;
    std::vector<bool> selected;
    SetModalDialogHook([&](QDialog &d, int) {
        auto *list = DialogItemAs<QListWidget>(&d, CUndoRedoListDlg::kListId);
        auto *text = DialogItemAs<QLabel>(&d, CUndoRedoListDlg::kLabelId);
        if (!list || !text)
            return IDCANCEL;
        d.show();
        // What the list hears when the opened dialog gives it the keyboard.
        QFocusEvent focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(list, &focus);
        // The test chooses no row itself: the selection of row 0 has to come from showing and
        // focusing. A filled list that has not been shown still reads "Cancel".
        for (int i = 0; i < list->count(); ++i)
            selected.push_back(list->item(i)->isSelected());
        label = text->text();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(list, &press);
        return d.result();
    });
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(label.toStdString(), "Undo 1 action");
    EXPECT_EQ(selected, (std::vector<bool>{true, false, false}));
}

TEST_F(UndoListDialogTest, TheStepListsRunThroughTheDialog)
{
    steps(60);
    QString title;
    int offered = 0;
    // Captured by reference, so the same hook picks row 1 in the undo list and, once this is set
    // to 0 below, row 0 in the redo list.
    int row = 1;
    SetModalDialogHook([&](QDialog &d, int) {
        title = d.windowTitle();
        auto *list = DialogItemAs<QListWidget>(&d, CUndoRedoListDlg::kListId);
        offered = list->count();
        list->setCurrentRow(row);
        return IDOK;
    });
    ASSERT_EQ(Undo_UndoShowStepsList(window), 1u);
    EXPECT_EQ(title, "Undo List");
    EXPECT_EQ(offered, CUndoRedoListDlg::kMaxSteps);
    // Row 1 means two steps, 60 - 2 = 58. The limit on the entries offered does not shorten the
    // history.
    EXPECT_EQ(Undo_UndoStepsCount(window), 58);

    row = 0;
    ASSERT_EQ(Undo_RedoShowStepsList(window), 1u);
    EXPECT_EQ(title, "Redo List");
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(Undo_RedoStepsCount(window), 1);

    SetModalDialogHook({}); // offscreen without a hook: cancelled, nothing runs
    // A cancelled list returns 1 as well, so it is the unchanged redo count that shows that
    // nothing ran.
    ASSERT_EQ(Undo_RedoShowStepsList(window), 1u);
    EXPECT_EQ(Undo_RedoStepsCount(window), 1);
}

} // namespace
