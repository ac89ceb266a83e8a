// The order in which Tab reaches a window's controls.
#pragma once

#include <QWidget>

#include <algorithm>
#include <vector>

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
