// Widgets and helpers that several exchange dialogs share: the sample grid
// from which a column is dragged, the read-only box that takes a dropped
// column (a double click empties it), radio buttons in groups, the progress
// of a long import with its Cancel, and the modal run of a dialog through
// the modal-dialog hook.
#pragma once

#include <QLineEdit>
#include <QProgressBar>
#include <QTableWidget>

#include <functional>

class QButtonGroup;
class QDialog;
class QLayout;
class QRadioButton;

// A modal run's result in the dialogs' terms: OK, Cancel or the code the
// dialog ended with.
int ModalResult(QDialog &dialog, int id);

// A radio button of the group, added to the layout.
QRadioButton *Radio(QButtonGroup *group, QLayout *layout, const char *caption, int id);

// A read-only box that takes a column dropped from a sample grid; its tag
// (property "tag") is the column + 1, 0 for none.
class TColumnBox : public QLineEdit {
public:
    using TDrop = std::function<void(QLineEdit *box, int column)>;
    explicit TColumnBox(TDrop onDrop, QWidget *parent = nullptr);
    int Tag() const { return property("tag").toInt(); }
    void Clear();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;

private:
    TDrop onDrop_;
};

// The sample grid: a press on a filled column starts dragging its index.
class TSampleGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

// The progress of a long import in its dialog: a bar, hidden until an import
// runs, and the dialog's Cancel, which stops the import while it runs
// instead of closing the dialog. Between Begin and End, Step moves the bar
// and lets pending messages run once (so that the bar is painted and a
// click on Cancel arrives); the importer calls it once per batch of
// records, never per record.
class TImportProgress : public QProgressBar {
public:
    explicit TImportProgress(QWidget *parent = nullptr);
    // Shows the bar at 0 of total.
    void Begin(int total);
    // The bar at done; False once Cancel was asked for.
    bool Step(int done, int total);
    // Hides the bar.
    void End();
    bool Running() const { return running_; }
    // What the dialog's Cancel (its button, Escape, closing it) does while
    // an import runs.
    void Cancel() { cancelled_ = true; }
    bool Cancelled() const { return cancelled_; }

private:
    bool running_ = false;
    bool cancelled_ = false;
};
