// Push buttons made with what their click runs, and the row of buttons at
// the foot of a dialog.
#pragma once

#include <QHBoxLayout>
#include <QPushButton>

#include <initializer_list>

// A push button of the caption whose click runs the slot on the receiver;
// with isDefault, its dialog's default button.
template <class R, class F>
QPushButton *ClickButton(const char *caption, R *receiver, F slot, bool isDefault = false)
{
    auto *button = new QPushButton(caption);
    if (isDefault)
        button->setDefault(true);
    QObject::connect(button, &QPushButton::clicked, receiver, slot);
    return button;
}

// A row of buttons added to the layout: the left ones at its left edge, the
// others after a stretch at its right.
inline void AddButtonRow(QBoxLayout *layout, std::initializer_list<QWidget *> right,
                         std::initializer_list<QWidget *> left = {})
{
    auto *row = new QHBoxLayout;
    for (QWidget *button : left)
        row->addWidget(button);
    row->addStretch();
    for (QWidget *button : right)
        row->addWidget(button);
    layout->addLayout(row);
}
