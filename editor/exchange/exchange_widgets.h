// Widgets and helpers that several exchange dialogs share: the sample grid
// from which a column is dragged, the read-only box that takes a dropped
// column (a double click empties it), radio buttons in groups, the progress
// of a long import with its Cancel, and the modal run of a dialog through
// the modal-dialog hook.
#pragma once

#include "editor/shell/support/button_row.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <functional>
#include <initializer_list>
#include <utility>

class QBoxLayout;
class QButtonGroup;
class QComboBox;
class QDialog;
class QLayout;
class QRadioButton;
class TMarkerPicker;

// A modal run's result in the dialogs' terms: OK, Cancel or the code the
// dialog ended with.
int ModalResult(QDialog &dialog, int id);

// The step's result; false when it throws, the exception traced as an error
// under the name.
bool Guarded(const char *name, const std::function<bool()> &step);

// A radio button of the group, added to the layout.
QRadioButton *Radio(QButtonGroup *group, QLayout *layout, const char *caption, int id);

// A titled box of radio buttons (caption and id each, the one of id checked),
// laid out in a column or, with across, in a row, and added to the layout;
// the group is the owner's.
QButtonGroup *RadioBox(QWidget *owner, QBoxLayout *layout, const char *title,
                       std::initializer_list<std::pair<const char *, int>> buttons, int checked,
                       bool across = false);

// The marker box of a point import, added to the layout: its caption, the
// picker with the box that shows the chosen symbol, and the symbol's sizes in
// map metres, the one at sizeIndex chosen.
void AddMarkerBox(QBoxLayout *layout, const char *title, const char *caption, QLineEdit *&symbol,
                  TMarkerPicker *&picker, QComboBox *&sizes, int sizeIndex);

// A new widget W(args...) added to the layout.
template <class W, class L, class... Args>
W *AddToLayout(L *layout, Args &&...args)
{
    auto *widget = new W(std::forward<Args>(args)...);
    layout->addWidget(widget);
    return widget;
}

// A new box titled title, added to the layout (at the cell or with the
// stretch given in at), with a new layout L of its own: that layout.
template <class L = QVBoxLayout, class Outer, class... At>
L *AddGroup(Outer *layout, const char *title, At... at)
{
    auto *box = new QGroupBox(title);
    layout->addWidget(box, at...);
    return new L(box);
}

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

// The sample grid: a press on any column starts dragging its index.
class TSampleGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    // Drags the column (from 0) until it is dropped or let go.
    virtual void StartColumnDrag(int column);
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
