// The tree of the presentation wizard's topics page and of the legend
// wizard's presentation page: a tree in which several items are selected.
// A plain click selects one item, Ctrl+click toggles one, Shift+click
// selects the visible items between the caret item and the clicked one
// (in display order, whatever order the items were made in). The Delete
// key and clicks on items are handed to the owner, which gives the
// selection its meaning.
//
// The selection is this class's (a mark on each item), not the tree
// widget's selection model, which is switched off.
#pragma once

#include <QObject>
#include <QPoint>
#include <QTreeWidget>

#include <functional>
#include <vector>

class QKeyEvent;

class CMultiSelTreeCtrl : public QObject {
public:
    explicit CMultiSelTreeCtrl(QTreeWidget *tree);

    // The owner's side: the Delete key released, a left click on an item
    // (after the selection changed), a right click on an item (the item
    // and the point in the tree's viewport).
    std::function<void()> onDeleteKey;
    std::function<void()> onLeftClick;
    std::function<void(QTreeWidgetItem *, QPoint)> onRightClick;

    // What the tree's events do; true when the event is taken from the
    // tree's own handling.
    bool LeftButtonDown(QPoint point, Qt::KeyboardModifiers modifiers);
    bool RightButtonDown(QPoint point);
    void KeyUp(int key);
    // A key pressed in the tree: the tree's own handling, after which a
    // moved caret carries the selection mark from the item it left.
    bool KeyDown(QKeyEvent *event);
    void SetFocus();

    bool IsSelected(const QTreeWidgetItem *item) const;
    void SetSelected(QTreeWidgetItem *item, bool selected);
    std::vector<QTreeWidgetItem *> SelectedItems() const;
    // The anchor of Shift ranges: the item a plain click chose last.
    QTreeWidgetItem *Caret() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::vector<QTreeWidgetItem *> visibleItems() const;

    QTreeWidget *tree_;
    QWidget *viewport_;
};
