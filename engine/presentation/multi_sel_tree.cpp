#include "engine/presentation/multi_sel_tree.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>

#include <algorithm>

namespace {

constexpr int kSelectedRole = Qt::UserRole + 0x51;

} // namespace

CMultiSelTreeCtrl::CMultiSelTreeCtrl(QTreeWidget *tree)
    : QObject(tree), tree_(tree), viewport_(tree->viewport())
{
    tree_->setSelectionMode(QAbstractItemView::NoSelection);
    // A click gives the focus only where the tree's own handling runs (a
    // plain click, a click beside the items): Ctrl and Shift clicks leave
    // it, and with it the caret's mark, where they were.
    tree_->setFocusPolicy(Qt::TabFocus);
    tree_->installEventFilter(this);
    viewport_->installEventFilter(this);
}

std::vector<QTreeWidgetItem *> CMultiSelTreeCtrl::visibleItems() const
{
    std::vector<QTreeWidgetItem *> items;
    QTreeWidgetItem *item = tree_->topLevelItemCount() ? tree_->topLevelItem(0) : nullptr;
    if (item && item->isHidden())
        item = tree_->itemBelow(item);
    for (; item; item = tree_->itemBelow(item))
        items.push_back(item);
    return items;
}

bool CMultiSelTreeCtrl::IsSelected(const QTreeWidgetItem *item) const
{
    return item && item->data(0, kSelectedRole).toBool();
}

void CMultiSelTreeCtrl::SetSelected(QTreeWidgetItem *item, bool selected)
{
    if (!item)
        return;
    item->setData(0, kSelectedRole, selected);
    // Shown with the palette's highlight; the item's font (bold or not)
    // stays as it is.
    const QPalette palette = tree_->palette();
    for (int c = 0; c < std::max(1, tree_->columnCount()); ++c) {
        item->setBackground(c, selected ? palette.highlight() : QBrush());
        item->setForeground(c, selected ? palette.highlightedText() : QBrush());
    }
}

std::vector<QTreeWidgetItem *> CMultiSelTreeCtrl::SelectedItems() const
{
    std::vector<QTreeWidgetItem *> out;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if (IsSelected(*it))
            out.push_back(*it);
    return out;
}

QTreeWidgetItem *CMultiSelTreeCtrl::Caret() const { return tree_->currentItem(); }

bool CMultiSelTreeCtrl::LeftButtonDown(QPoint point, Qt::KeyboardModifiers modifiers)
{
    QTreeWidgetItem *hit = tree_->itemAt(point);
    if (!hit) {
        tree_->setFocus(Qt::MouseFocusReason);
        return false;
    }
    // Ctrl toggles the clicked item and Shift marks the run from the caret
    // to it: with both, the run is added to the selection.
    if (modifiers & Qt::ControlModifier)
        SetSelected(hit, !IsSelected(hit));
    if (modifiers & Qt::ShiftModifier) {
        const std::vector<QTreeWidgetItem *> visible = visibleItems();
        const auto caretAt = std::find(visible.begin(), visible.end(), Caret());
        const auto hitAt = std::find(visible.begin(), visible.end(), hit);
        if (caretAt == visible.end() || hitAt == visible.end()) {
            SetSelected(hit, true);
        } else {
            for (auto it = std::min(caretAt, hitAt); it <= std::max(caretAt, hitAt); ++it)
                SetSelected(*it, true);
        }
    }
    if (!(modifiers & (Qt::ControlModifier | Qt::ShiftModifier))) {
        for (QTreeWidgetItem *item : visibleItems())
            SetSelected(item, false);
        // As the tree's own click would: focus first, then the item.
        tree_->setFocus(Qt::MouseFocusReason);
        tree_->setCurrentItem(hit);
        SetSelected(hit, true);
    }
    if (onLeftClick)
        onLeftClick();
    // A plain click goes on to the tree too (it keeps its caret, and a
    // double click that follows opens the item); Ctrl and Shift leave the
    // caret where it was.
    return (modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) != 0;
}

bool CMultiSelTreeCtrl::RightButtonDown(QPoint point)
{
    QTreeWidgetItem *hit = tree_->itemAt(point);
    if (hit && onRightClick)
        onRightClick(hit, point);
    return hit != nullptr;
}

void CMultiSelTreeCtrl::KeyUp(int key)
{
    if (key == Qt::Key_Delete && onDeleteKey)
        onDeleteKey();
}

bool CMultiSelTreeCtrl::KeyDown(QKeyEvent *event)
{
    // The tree's own handling moves the caret; as in any tree, the item the
    // keyboard moves to is selected and the one it leaves is not (other
    // items keep their marks; Ctrl moves no mark). The event is handled
    // here, so that its acceptance still decides whether the dialog sees
    // it (Escape, Enter).
    QTreeWidgetItem *before = Caret();
    static_cast<QObject *>(tree_)->event(event);
    QTreeWidgetItem *after = Caret();
    if (after && after != before && !(event->modifiers() & Qt::ControlModifier)) {
        SetSelected(before, false);
        SetSelected(after, true);
    }
    return true;
}

void CMultiSelTreeCtrl::SetFocus()
{
    if (QTreeWidgetItem *caret = Caret())
        SetSelected(caret, false);
}

bool CMultiSelTreeCtrl::eventFilter(QObject *watched, QEvent *event)
{
    // Only the pointers kept are compared: events of a tree being
    // destroyed pass here too.
    if (watched == viewport_) {
        // A double click keeps the tree's own handling (it opens and
        // closes items); its first press came here already.
        if (event->type() == QEvent::MouseButtonPress) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QPoint point = mouse->position().toPoint();
            if (mouse->button() == Qt::LeftButton)
                return LeftButtonDown(point, mouse->modifiers());
            // On an item the tree's own handling would move the caret,
            // the anchor of Shift ranges, onto it.
            if (mouse->button() == Qt::RightButton)
                return RightButtonDown(point);
        }
        return false;
    }
    if (watched == tree_) {
        if (event->type() == QEvent::KeyPress)
            return KeyDown(static_cast<QKeyEvent *>(event));
        if (event->type() == QEvent::KeyRelease)
            KeyUp(static_cast<QKeyEvent *>(event)->key());
        else if (event->type() == QEvent::FocusIn)
            SetFocus();
    }
    return false;
}
