// The keyboard focus of an open dialog: which control has it and the order
// in which Tab walks the controls.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <vector>

// Shows the dialog and gives the item ids of the controls Tab reaches, one
// round from the control that has the focus (first in the list); empty
// when no control has it.
inline std::vector<int> TabRingFromFocus(QDialog &dialog)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    std::vector<int> ring;
    QWidget *start = dialog.focusWidget();
    if (!start)
        return ring;
    QWidget *w = start;
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(&dialog) &&
            dialog.isAncestorOf(w))
            ring.push_back(w->objectName().toInt());
        w = w->nextInFocusChain();
    } while (w && w != start);
    return ring;
}
