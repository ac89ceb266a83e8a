// Widgets and helpers that several exchange dialogs share: the sample grid
// from which a column is dragged, the read-only box that takes a dropped
// column (a double click empties it), radio buttons in groups and the modal
// run of a dialog through the modal-dialog hook.
#pragma once

#include <QLineEdit>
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
