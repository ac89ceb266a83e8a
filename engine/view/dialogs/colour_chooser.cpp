/*
 * Embeds Qt's colour dialog in an outer dialog with its own OK and Cancel, and writes the colour
 * back only after OK.
 */
#include "engine/view/dialogs/colour_chooser.h"

#include "platform/message_box.h"
#include "platform/modal_dialog.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>

bool ChooseColour(QWidget *parent, COLORREF *colour)
{
    if (!colour)
        return false;
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ChooseColor"));
    dialog.setWindowTitle(QStringLiteral("Color"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *chooser = new QColorDialog(&dialog);
    // Qt's own buttons would close only the inner chooser, and a native dialog could not be
    // embedded.
    chooser->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    // Without the window flag of a dialog the chooser is laid out as an ordinary child.
    chooser->setWindowFlags(Qt::Widget);
    chooser->setCurrentColor(QColor(GetRValue(*colour), GetGValue(*colour), GetBValue(*colour)));
    layout->addWidget(chooser);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog] { dialog.done(IDOK); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, [&dialog] { dialog.done(IDCANCEL); });
    layout->addWidget(buttons);
    // Every result but IDOK counts as cancelled.
    if (RunModalDialog(dialog, kColourChooserTemplate) != IDOK)
        return false;
    const QColor chosen = chooser->currentColor();
    *colour = RGB(BYTE(chosen.red()), BYTE(chosen.green()), BYTE(chosen.blue()));
    return true;
}
