// The labels of a dialog or page that would print their "&": a label shows
// its text's "&" as a mnemonic (underlined, its key taking the keyboard to
// the control) only when it names a control, its buddy; without one the
// ampersand itself is printed.
#pragma once

#include <QLabel>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

// True when the text holds a mnemonic: an "&" that is not doubled ("&&" is
// a printed ampersand either way).
inline bool HoldsMnemonic(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return true;
        ++i;
    }
    return false;
}

// The texts of the labels that the top widget shows (once it is shown)
// with a mnemonic but without a buddy.
inline QStringList LabelsPrintingTheirAmpersand(const QWidget &top)
{
    QStringList found;
    for (const QLabel *label : top.findChildren<QLabel *>()) {
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        if (label->isVisibleTo(&top) && !rich && HoldsMnemonic(label->text()) && !label->buddy())
            found << label->text();
    }
    return found;
}
