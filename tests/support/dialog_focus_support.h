// The keyboard focus of a dialog or window: which control has it and the
// order in which Tab walks the controls.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QRadioButton>
#include <QWidget>

#include <algorithm>
#include <map>
#include <string>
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

// The radio groups of a dialog that Tab does not enter at one button, the
// checked one (the first when none is): each described by its buttons'
// texts and item ids and by the buttons Tab stops at. A group is a button
// group, or else the auto-exclusive radios of one parent.
inline std::vector<std::string> RadioGroupsWithoutOneTabStop(const QWidget &dialog)
{
    std::map<const QObject *, std::vector<QAbstractButton *>> groups;
    for (QRadioButton *r : dialog.findChildren<QRadioButton *>()) {
        if (r->group())
            groups[r->group()].push_back(r);
        else if (r->autoExclusive())
            groups[r->parentWidget()].push_back(r);
    }
    std::vector<std::string> wrong;
    for (const auto &[key, buttons] : groups) {
        if (buttons.size() < 2)
            continue;
        QAbstractButton *expected = buttons.front();
        for (QAbstractButton *b : buttons)
            if (b->isChecked())
                expected = b;
        std::vector<QAbstractButton *> stops;
        for (QAbstractButton *b : buttons)
            if (b->focusPolicy() & Qt::TabFocus)
                stops.push_back(b);
        if (stops.size() == 1 && stops.front() == expected)
            continue;
        std::string text = "group";
        for (QAbstractButton *b : buttons)
            text += " \"" + b->text().toStdString() + "\" (" + b->objectName().toStdString() + ")";
        text += " stops at";
        for (QAbstractButton *b : stops)
            text += " \"" + b->text().toStdString() + "\"";
        wrong.push_back(text);
    }
    return wrong;
}
