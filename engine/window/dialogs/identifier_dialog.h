// The identifier dialog ("Identifiers"): a view of IdentifierDialogModel.
// Edits, list choices and clicks go to the model; the widgets show what the
// model holds after each of them.
#pragma once

#include "engine/map_export.h"
#include "engine/window/dialogs/identifier_dialog_model.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class CIdDlg : public QDialog {
public:
    // The template has a name ("IDDlg"), not a number: the dialog hook sees
    // this identifier, and the dialog's object name is the template's.
    static constexpr int kTemplateId = 0;

    CIdDlg(IdentifierDialogModel &model, QWidget *parent = nullptr);
    // Runs the dialog; OK applies through the model, anything else undoes
    // what the dialog did. 1 for OK, else 0.
    int DoModal();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    // Whether the dialog is being left without OK (Escape, Cancel, the
    // close box) or the focus has gone to Cancel.
    bool cancelling() const;
    // Takes the typed texts into the model and, when modified (list mode),
    // applies them; false when they were refused: the field keeps them and
    // the focus, with its text chosen.
    bool takeTypedField(QLineEdit *edit, bool modified);
    void showState();
    void listSelectionChanged();
    // A click in the list is a choice even when it leaves the list's
    // selection as it was (a click on the chosen item): the choice the
    // press made, if any, is the click's one.
    void listClicked();
    // The Delete button's command, also posted by the Del key in the list
    // whether or not the button is enabled.
    void deleteCommand();

    IdentifierDialogModel &model_;
    QLineEdit *code_, *name_;
    QListWidget *list_;
    QRadioButton *codeFirst_, *nameFirst_;
    QCheckBox *showCode_, *showName_;
    QPushButton *delete_, *cancel_;
    bool choiceSincePress_ = false;
    bool cancelling_ = false;
};

// Runs the identifier dialog for the window: 0 (with a beep) when more than
// one object is selected, else 1 after the dialog, whatever it ended with.
// Tells the window of a changed selection count.
MAP_EXPORT int IdDlgSettings(HWND window);
