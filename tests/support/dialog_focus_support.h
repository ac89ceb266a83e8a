// The keyboard focus of a dialog or window: which control has it and the
// order in which Tab walks the controls.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <algorithm>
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

// Of the given controls, those in the window's focus chain, each once, in
// the order Tab reaches them from the window.
inline std::vector<QWidget *> TabOrderOf(QWidget &window, const std::vector<QWidget *> &controls)
{
    std::vector<QWidget *> order;
    for (QWidget *w = window.nextInFocusChain(); w && w != &window; w = w->nextInFocusChain())
        if (std::find(controls.begin(), controls.end(), w) != controls.end() &&
            std::find(order.begin(), order.end(), w) == order.end())
            order.push_back(w);
    return order;
}
