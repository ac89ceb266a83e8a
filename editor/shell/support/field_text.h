// Texts put back into the typed fields of a dialog that shows its values
// again after every change: a field that already holds the text is left
// alone, so that the cursor stays where the person is typing (a field given
// its text anew puts it at the end, and the next key lands there) and the
// field keeps its own undo history.
#pragma once

#include <QComboBox>
#include <QLineEdit>

inline void ShowFieldText(QLineEdit *field, const QString &text)
{
    if (field && field->text() != text)
        field->setText(text);
}

// The text of a combo box whose text is typed.
inline void ShowComboText(QComboBox *combo, const QString &text)
{
    if (combo && combo->currentText() != text)
        combo->setCurrentText(text);
}
