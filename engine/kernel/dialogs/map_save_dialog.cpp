/*
 * Builds a Qt save form for map files from a request, adds a check box to it and runs it modally.
 * Titles and filter descriptions arrive as Windows-1252 text, while paths go in and out in the
 * local 8-bit encoding. Only an accepted, non-empty choice yields a path.
 */
#include "engine/kernel/dialogs/map_save_dialog.h"

#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/text_codec.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QStringList>

#include <filesystem>

std::optional<std::string> RunMapSaveDialog(const FileDialogRequest &request, int *saveSelection)
{
    // Cleared first, so that the returns without a path leave 0 behind.
    if (saveSelection)
        *saveSelection = 0;
    QFileDialog dialog(nullptr, FromWindows1252(request.title));
    dialog.setObjectName(QString::fromLatin1(kMapSaveDialogTemplate));
    // The platform's own dialog has no room for the check box.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("mpd"));
    QStringList filters;
    for (const auto &[description, patterns] : request.filters) {
        // "Map file (*.mpd)" names its patterns already.
        const QString text = FromWindows1252(description);
        QString p = QString::fromStdString(patterns);
        p.replace(u';', u' ');
        // "Map file" with "*.mpd;*.bak" becomes "Map file (*.mpd *.bak)", since Qt wants the
        // patterns in brackets, parted by spaces.
        filters << (text.contains(u'(') ? text : text + QStringLiteral(" (") + p + u')');
    }
    dialog.setNameFilters(filters);
    if (!request.initialPath.empty())
        dialog.selectFile(QString::fromLocal8Bit(request.initialPath));

    auto *saveSelectionBox =
        WithItemId(new QCheckBox(QStringLiteral("Save Selection"), &dialog), IDC_SAVE_SELECTION);
    // A row number equal to rowCount() opens a new row below the form's last one.
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
        grid->addWidget(saveSelectionBox, grid->rowCount(), 0, 1, grid->columnCount());

    if (RunModalDialog(dialog, kMapSaveDialogTemplateId, request.owner) != IDOK ||
        dialog.selectedFiles().isEmpty())
        return std::nullopt;
    std::string chosen = dialog.selectedFiles().constFirst().toLocal8Bit().toStdString();
    if (chosen.empty())
        return std::nullopt;
    // Only the last part of the path counts: "maps.old/town" becomes "maps.old/town.mpd".
    if (!std::filesystem::path(chosen).has_extension())
        chosen += ".mpd";
    if (saveSelection)
        *saveSelection = saveSelectionBox->isChecked() ? 1 : 0;
    return chosen;
}
