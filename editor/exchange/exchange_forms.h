// The bases of every import and export dialog. They have no controls of
// their own: they carry what the main window's import and export commands
// hand over (the current map, the chosen file, the refresh of the tools'
// panels) and what an import hands back (the flag that asks for the map
// cleaner), so that the main window drives every format alike. Each dialog
// is made once with the main window and reused; its per-file work runs once
// per Execute.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class TPMap;

class TExporterForm : public QDialog {
public:
    // A modal dialog of the title, run through the modal-dialog hook under
    // its dialogId.
    TExporterForm(QWidget *parent, int dialogId, const char *title = "") : QDialog(parent), DialogId(dialogId)
    {
        setWindowTitle(title);
        setModal(true);
    }

    const int DialogId;
    TPMap *Map = nullptr;
    // Filled in for imports only: refreshes the panels of the tools after an
    // import brought objects.
    std::function<void()> RefreshTools;

    // Fills the controls for the map and the file before each showing;
    // false when there is nothing to show.
    virtual bool FormActivate() = 0;
    // FormActivate, then the dialog shown modally (unless there was nothing
    // to show: Rejected); its result as Results says: QDialog::Accepted,
    // Rejected, or (imports) kRetry to choose another file.
    int Execute();

protected:
    // How the modal run's result counts: as given (OK, Cancel or the code
    // the dialog ended with), OK against anything else, or always as OK.
    enum class TResults { AsGiven, OkOrCancel, AlwaysOk } Results = TResults::AsGiven;

private:
    bool shownBefore_ = false;
};

class TImporterForm : public TExporterForm {
public:
    using TExporterForm::TExporterForm;

    static constexpr int kRetry = 4;

    // The chosen file (full path) and the files of a batch.
    std::string FileName;
    std::vector<std::string> BatchFiles;
    // Whether the map cleaner should run after the import; set when the form
    // is made, and cleared by an import that failed.
    bool RunCleaner = true;
};
