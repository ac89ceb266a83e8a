/*
 * Lets F1 in a dialog's window click its Help button, so both share one handler.
 */
#include "engine/view/dialogs/dialog_items.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QShortcut>

void HelpOnF1(QWidget *dialog, QAbstractButton *help)
{
    auto *f1 = new QShortcut(QKeySequence(Qt::Key_F1), dialog);
    QObject::connect(f1, &QShortcut::activated, help, &QAbstractButton::click);
}
