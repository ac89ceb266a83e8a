// The captions of a dialog placed by fixed geometry that its controls cut
// short: a label, radio button or check box narrower than the size its text
// asks for shows only part of the text.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QStringList>
#include <QWidget>

// The texts (with the width given and the width asked, in pixels) of the
// visible labels, radio buttons and check boxes that are narrower than
// their size hint.
inline QStringList CaptionsCutShort(const QWidget &top)
{
    QStringList found;
    for (QWidget *w : top.findChildren<QWidget *>()) {
        QString text;
        if (const auto *label = qobject_cast<QLabel *>(w))
            text = label->text();
        else if (const auto *radio = qobject_cast<QRadioButton *>(w))
            text = radio->text();
        else if (const auto *check = qobject_cast<QCheckBox *>(w))
            text = check->text();
        else
            continue;
        if (text.isEmpty() || !w->isVisibleTo(&top) || w->width() >= w->sizeHint().width())
            continue;
        found << QStringLiteral("%1 (%2 of %3 px)").arg(text).arg(w->width()).arg(w->sizeHint().width());
    }
    return found;
}
