// A dialog confirmed on a typed field, by Return in the field or by its OK
// button, and what it did then.
#pragma once

#include "platform/modal_dialog.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// What a dialog did when confirmed on a typed field.
struct ConfirmedField {
    bool stayed = false;      // it did not close
    bool onField = false;     // the focus is back on the field
    bool selectedAll = false; // with its whole text chosen
};

// Types `text` into the field and confirms the dialog, by Return in the
// field (the dialog shown first) or by a click on its button `ok` (IDOK).
inline ConfirmedField ConfirmTypedField(QDialog &dialog, QLineEdit *edit, const QString &text, bool byReturn,
                                        int ok)
{
    edit->setText(text);
    if (byReturn) {
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
    } else {
        DialogItemAs<QPushButton>(&dialog, ok)->click();
    }
    return {dialog.result() == 0, dialog.focusWidget() == edit, edit->selectedText() == edit->text()};
}
