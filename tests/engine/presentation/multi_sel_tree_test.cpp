// The multi-selection tree: plain, Ctrl and Shift clicks with and without a
// caret, items made out of display order, Delete, right clicks on and
// beside items, through the tree's own events on an offscreen widget.
#include "engine/presentation/multi_sel_tree.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidget>

#include <string>
#include <vector>

namespace {

class MultiSelTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.setColumnCount(1);
        tree.resize(300, 400);
        // Children are made before their parents' later siblings, and one
        // top item is inserted at the front last, so that the order of
        // making is not the order shown.
        a = new QTreeWidgetItem(QStringList{"a"});
        tree.addTopLevelItem(a);
        a1 = new QTreeWidgetItem(a, QStringList{"a1"});
        a2 = new QTreeWidgetItem(a, QStringList{"a2"});
        b = new QTreeWidgetItem(QStringList{"b"});
        tree.addTopLevelItem(b);
        b1 = new QTreeWidgetItem(b, QStringList{"b1"});
        first = new QTreeWidgetItem(QStringList{"first"});
        tree.insertTopLevelItem(0, first);
        a->setExpanded(true);
        b->setExpanded(false); // b1 is not visible
        ctrl = new CMultiSelTreeCtrl(&tree);
        ctrl->onLeftClick = [this] { ++leftClicks; };
        ctrl->onRightClick = [this](QTreeWidgetItem *item, QPoint p) { rights.push_back({item, p}); };
        ctrl->onDeleteKey = [this] { ++deletes; };
        tree.show();
    }

    QPoint at(QTreeWidgetItem *item) const { return tree.visualItemRect(item).center(); }

    void press(QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(p), tree.viewport()->mapToGlobal(QPointF(p)), button,
                      button, modifiers);
        QApplication::sendEvent(tree.viewport(), &e);
        QMouseEvent r(QEvent::MouseButtonRelease, QPointF(p), tree.viewport()->mapToGlobal(QPointF(p)),
                      button, Qt::NoButton, modifiers);
        QApplication::sendEvent(tree.viewport(), &r);
    }

    std::string selected() const
    {
        std::string s;
        for (QTreeWidgetItem *item : ctrl->SelectedItems())
            s += item->text(0).toStdString() + " ";
        return s;
    }

public:
    QTreeWidget tree;
    QTreeWidgetItem *first, *a, *a1, *a2, *b, *b1;
    CMultiSelTreeCtrl *ctrl;
    int leftClicks = 0, deletes = 0;
    std::vector<std::pair<QTreeWidgetItem *, QPoint>> rights;
};

TEST_F(MultiSelTreeTest, ClicksSelect)
{
    struct Step {
        QTreeWidgetItem *MultiSelTreeTest::*item;
        Qt::KeyboardModifiers modifiers;
        const char *selection;
        QTreeWidgetItem *MultiSelTreeTest::*caret;
    };
    // Shift with no caret selects only the clicked item.
    press(at(a2), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(selected(), "a2 ");
    EXPECT_EQ(ctrl->Caret(), nullptr);
    const Step steps[] = {
        {&MultiSelTreeTest::a1, Qt::NoModifier, "a1 ", &MultiSelTreeTest::a1},
        {&MultiSelTreeTest::b, Qt::ControlModifier, "a1 b ", &MultiSelTreeTest::a1},
        {&MultiSelTreeTest::first, Qt::ShiftModifier, "first a a1 b ", &MultiSelTreeTest::a1},
        {&MultiSelTreeTest::a, Qt::ControlModifier, "first a1 b ", &MultiSelTreeTest::a1},
        {&MultiSelTreeTest::b, Qt::NoModifier, "b ", &MultiSelTreeTest::b},
        // Upwards from the caret over items made in another order; the
        // hidden b1 is not taken.
        {&MultiSelTreeTest::a1, Qt::ShiftModifier, "a1 a2 b ", &MultiSelTreeTest::b},
        {&MultiSelTreeTest::a2, Qt::ControlModifier, "a1 b ", &MultiSelTreeTest::b},
        // Ctrl and Shift together add the run from the caret to the
        // selection, the clicked item too, whether it was selected or not.
        {&MultiSelTreeTest::first, Qt::ControlModifier | Qt::ShiftModifier, "first a a1 a2 b ",
         &MultiSelTreeTest::b},
        {&MultiSelTreeTest::a1, Qt::NoModifier, "a1 ", &MultiSelTreeTest::a1},
        {&MultiSelTreeTest::a1, Qt::ControlModifier | Qt::ShiftModifier, "a1 ", &MultiSelTreeTest::a1},
    };
    int clicks = 1;
    for (const Step &s : steps) {
        press(at(this->*s.item), Qt::LeftButton, s.modifiers);
        EXPECT_EQ(selected(), s.selection) << (this->*s.item)->text(0).toStdString();
        EXPECT_EQ(ctrl->Caret(), this->*s.caret);
        EXPECT_EQ(leftClicks, ++clicks);
    }
    // A click beside every item changes nothing and tells nobody.
    press(QPoint(150, 390), Qt::LeftButton);
    EXPECT_EQ(selected(), "a1 ");
    EXPECT_EQ(leftClicks, clicks);
    EXPECT_FALSE(b1->isSelected());
    EXPECT_TRUE(tree.selectedItems().isEmpty()); // the widget's own selection is off
}

TEST_F(MultiSelTreeTest, RightClicksAndDelete)
{
    press(at(a2), Qt::RightButton);
    press(QPoint(150, 390), Qt::RightButton);
    ASSERT_EQ(rights.size(), 1u);
    EXPECT_EQ(rights[0].first, a2);
    EXPECT_EQ(rights[0].second, at(a2));
    EXPECT_EQ(selected(), "");
    // A right click leaves the caret, and so the anchor of Shift ranges,
    // where it was.
    press(at(a1), Qt::LeftButton);
    press(at(b), Qt::RightButton);
    EXPECT_EQ(ctrl->Caret(), a1);
    press(at(first), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(selected(), "first a a1 ");

    QKeyEvent other(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(&tree, &other);
    EXPECT_EQ(deletes, 0);
    QKeyEvent del(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&tree, &del);
    EXPECT_EQ(deletes, 1);
}

TEST_F(MultiSelTreeTest, ADoubleClickStillOpensAnItem)
{
    press(at(b), Qt::LeftButton);
    ASSERT_FALSE(b->isExpanded());
    const QPoint p = at(b);
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(p), tree.viewport()->mapToGlobal(QPointF(p)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &twice);
    EXPECT_TRUE(b->isExpanded());
    EXPECT_EQ(selected(), "b ");
}

// Ctrl and Shift clicks leave the focus where it was, as they leave the
// caret: coming back to the tree that way keeps the caret's mark. The
// clicks come as the window system's own, which give the focus.
TEST_F(MultiSelTreeTest, CtrlAndShiftClicksFromAnotherControlKeepTheCaretsMark)
{
    QLineEdit other(&tree);
    other.setGeometry(0, 0, 20, 10);
    other.show();
    tree.activateWindow();
    for (int guard = 0; guard < 100 && !tree.isActiveWindow(); ++guard)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(tree.isActiveWindow());
    const auto click = [this](QTreeWidgetItem *item, Qt::KeyboardModifiers modifiers) {
        QTest::mousePress(tree.viewport(), Qt::LeftButton, modifiers, at(item));
        QTest::mouseRelease(tree.viewport(), Qt::LeftButton, modifiers, at(item));
    };
    click(a1, Qt::NoModifier);
    EXPECT_TRUE(tree.hasFocus());
    EXPECT_EQ(selected(), "a1 ");
    const std::pair<Qt::KeyboardModifier, const char *> steps[] = {{Qt::ControlModifier, "a1 b "},
                                                                   {Qt::ShiftModifier, "a1 a2 b "}};
    for (const auto &[modifier, selection] : steps) {
        other.setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(other.hasFocus());
        click(b, modifier);
        EXPECT_TRUE(other.hasFocus()) << modifier;
        EXPECT_EQ(ctrl->Caret(), a1) << modifier;
        EXPECT_EQ(selected(), selection) << modifier;
    }
    // A plain click takes the focus, and the caret's mark goes first; so
    // does a click beside the items.
    other.setFocus(Qt::OtherFocusReason);
    click(a2, Qt::NoModifier);
    EXPECT_TRUE(tree.hasFocus());
    EXPECT_EQ(selected(), "a2 ");
    click(b, Qt::ControlModifier);
    other.setFocus(Qt::OtherFocusReason);
    const QPoint beside(150, tree.viewport()->height() - 5);
    ASSERT_EQ(tree.itemAt(beside), nullptr);
    QTest::mousePress(tree.viewport(), Qt::LeftButton, Qt::ControlModifier, beside);
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, Qt::ControlModifier, beside);
    EXPECT_TRUE(tree.hasFocus());
    EXPECT_EQ(selected(), "b ");
}

TEST_F(MultiSelTreeTest, FocusClearsTheCaretsMark)
{
    press(at(a1), Qt::LeftButton);
    press(at(b), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(selected(), "a1 b ");
    ctrl->SetFocus();
    EXPECT_EQ(selected(), "b ");
    tree.close();
    EXPECT_FALSE(tree.isVisible());
}

TEST_F(MultiSelTreeTest, TheKeyboardCarriesTheCaretsMark)
{
    press(at(a1), Qt::LeftButton);
    press(at(b), Qt::LeftButton, Qt::ControlModifier);
    ASSERT_EQ(tree.currentItem(), a1);
    // Down leaves a1 for a2: the mark goes with the caret, b keeps its own.
    QTest::keyClick(&tree, Qt::Key_Down);
    EXPECT_EQ(tree.currentItem(), a2);
    EXPECT_EQ(selected(), "a2 b ");
    QTest::keyClick(&tree, Qt::Key_Up);
    EXPECT_EQ(selected(), "a1 b ");
    // Ctrl moves no mark; a key that moves nothing changes nothing.
    QTest::keyClick(&tree, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(selected(), "a1 b ");
    const QTreeWidgetItem *caret = tree.currentItem();
    QTest::keyClick(&tree, Qt::Key_X);
    EXPECT_EQ(tree.currentItem(), caret);
    EXPECT_EQ(selected(), "a1 b ");
    EXPECT_EQ(leftClicks, 2);
}

TEST_F(MultiSelTreeTest, KeysTheTreeLeavesStillReachItsDialog)
{
    QDialog dialog;
    auto *inner = new QTreeWidget(&dialog);
    new QTreeWidgetItem(inner, QStringList{"x"});
    CMultiSelTreeCtrl multi(inner);
    dialog.show();
    inner->setFocus();
    QTest::keyClick(inner, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

} // namespace
