// Working the presentation wizard's topics page as a user would: a click
// on a tree item, given to the tree's viewport as the mouse gives it.
#pragma once

#include "engine/presentation/wizard_pages.h"
#include "platform/modal_dialog.h"
#include "tests/support/widget_input.h"

#include <QDialog>
#include <QTreeWidget>

// A click on the tree item of that text, as the mouse gives it.
inline bool clickItem(QDialog &dialog, const char *text)
{
    auto *tree = DialogItemAs<QTreeWidget>(&dialog, kTopicsTree);
    if (!tree)
        return false;
    const QList<QTreeWidgetItem *> found =
        tree->findItems(QString::fromLatin1(text), Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty())
        return false;
    tree->scrollToItem(found.front());
    SendLeftClick(tree->viewport(), tree->visualItemRect(found.front()).center());
    return true;
}
