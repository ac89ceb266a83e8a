// A file dialog that refuses a name in a folder that does not exist: it
// tells the user so and stays open, so that the name can be put right,
// instead of closing as if the user had cancelled.
#pragma once

#include "platform/file_dialog.h"

#include <QFileDialog>

#include <memory>
#include <string>

class FolderCheckingFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // Whether a chosen name's folder must exist (the path-must-exist option
    // of the file dialogs). Off by default.
    void SetFolderMustExist(bool on) { folderMustExist_ = on; }
    bool FolderMustExist() const { return folderMustExist_; }

    // The folder of the chosen name when it does not exist; empty when it
    // does (or the name is a folder itself).
    static QString MissingFolder(const QString &chosen);

    void accept() override;

private:
    bool folderMustExist_ = false;
};

// The dialog that the GUI part shows a person for a request: its form,
// filters, default extension, initial name and checks as the request's
// flags ask (OFN_PATHMUSTEXIST: the folder must exist).
std::unique_ptr<FolderCheckingFileDialog> FileDialogForRequest(const FileDialogRequest &request,
                                                               const std::string &defaultExtension);
