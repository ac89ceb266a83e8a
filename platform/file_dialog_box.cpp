// The file dialog shown to a person: a QFileDialog with the request's
// filters, title, form and initial path.
#include "platform/dialog_presenters.h"
#include "platform/file_dialog.h"
#include "platform/folder_checking_file_dialog.h"
#include "platform/modal_dialog.h"
#include "platform/text_codec.h"
#include "platform/wait_cursor.h"

#include <QStringList>

#include <memory>

std::unique_ptr<FolderCheckingFileDialog> FileDialogForRequest(const FileDialogRequest &r,
                                                               const std::string &defaultExtension)
{
    QStringList filters;
    for (const auto &[description, patterns] : r.filters) {
        QString p = QString::fromStdString(patterns);
        p.replace(u';', u' ');
        filters << FromWindows1252(description) + QStringLiteral(" (") + p + u')';
    }
    auto dialog =
        std::make_unique<FolderCheckingFileDialog>(DialogOwnerFor(r.owner), FromWindows1252(r.title));
    const bool save = (r.flags & OFN_SAVE_FORM) != 0;
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (!defaultExtension.empty())
        dialog->setDefaultSuffix(QString::fromStdString(defaultExtension));
    if (r.flags & OFN_ALLOWMULTISELECT)
        dialog->setFileMode(QFileDialog::ExistingFiles);
    else
        dialog->setFileMode((r.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // A name in a missing folder is refused with a word while the dialog
    // stays open: taken as cancelled it was lost without one.
    dialog->SetFolderMustExist((r.flags & OFN_PATHMUSTEXIST) && !(r.flags & OFN_ALLOWMULTISELECT));
    dialog->setNameFilters(filters);
    if (!r.initialPath.empty())
        dialog->selectFile(QString::fromLocal8Bit(r.initialPath));
    return dialog;
}

namespace {

std::optional<std::string> showQtDialog(const FileDialogRequest &r, const std::string &defaultExtension)
{
    const std::unique_ptr<FolderCheckingFileDialog> dialog = FileDialogForRequest(r, defaultExtension);
    const ArrowWhileAsking arrow;
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    // Several files come as one text, a path a line, as from the hook.
    return dialog->selectedFiles().join(u'\n').toLocal8Bit().toStdString();
}

} // namespace

std::optional<std::string> PresentFileDialog(const FileDialogRequest &request,
                                             const std::string &defaultExtension)
{
    if (!CanShowDialogs())
        return std::nullopt;
    return showQtDialog(request, defaultExtension);
}
