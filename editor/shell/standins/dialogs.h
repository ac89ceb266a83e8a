// The base of the main window's modal dialogs that work on the current map.
#pragma once

#include <QDialog>

class TPMap;

// A dialog bound to the current map; by itself it shows nothing and answers
// Cancel (QDialog::Rejected), so no caller takes a dialog that never ran for
// one that succeeded.
class TMapDialog : public QDialog {
public:
    explicit TMapDialog(QWidget *parent = nullptr) : QDialog(parent) {}
    void SetMap(TPMap *map) { map_ = map; }
    TPMap *Map() const { return map_; }
    // Shows the dialog modally; the result code.
    virtual int Execute() { return QDialog::Rejected; }

private:
    TPMap *map_ = nullptr;
};
