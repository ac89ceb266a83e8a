/*
 * Checks the chosen name's folder at the moment the dialog is accepted, and lets the base class
 * close the dialog only when that folder exists or the check is off. Otherwise it shows a message
 * and returns, which leaves the dialog running.
 */
#include "platform/folder_checking_file_dialog.h"

#include "platform/message_box.h"
#include "platform/text_codec.h"

#include <QFileInfo>

QString FolderCheckingFileDialog::MissingFolder(const QString &chosen)
{
    if (chosen.isEmpty())
        return {};
    // A relative name is resolved against the current folder. For "/maps/new/a.map" without a
    // folder /maps/new, the result is "/maps/new".
    const QFileInfo file(chosen);
    if (file.isDir())
        return {};
    const QString folder = file.absolutePath();
    return QFileInfo(folder).isDir() ? QString() : folder;
}

void FolderCheckingFileDialog::accept()
{
    const QStringList chosen = selectedFiles();
    // Only the first name is examined, which is enough for a dialog that chooses a single file.
    const QString missing = folderMustExist_ && !chosen.isEmpty() ? MissingFolder(chosen.front()) : QString();
    if (missing.isEmpty()) {
        QFileDialog::accept();
        return;
    }
    // The name stays in its field for the user to correct; the box stands
    // over this dialog (the active modal one).
    const std::string text = PathToWindows1252(chosen.front().toLocal8Bit().toStdString()) +
                             "\nThe folder \"" + PathToWindows1252(missing.toLocal8Bit().toStdString()) +
                             "\" does not exist.\nCheck the path and try again.";
    QString title = window()->windowTitle();
    if (title.isEmpty())
        title = windowTitle();
    MessageBoxA(0, text.c_str(), ToWindows1252(title).c_str(), MB_OK | MB_ICONEXCLAMATION);
}
