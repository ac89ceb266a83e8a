/*
 * Runs the import and export dialogs and supplies the widgets they share. Execute fills a dialog,
 * shows it and reduces its result to what the caller expects. TSampleGrid and TColumnBox work as a
 * pair: the grid sends a column number as text under a private MIME type, and the box accepts that
 * type alone and hands the number to its callback. TImportProgress goes through Begin, Step and
 * End, and lets pending events run in the first two.
 */
#include "editor/exchange/exchange_widgets.h"

#include "editor/exchange/exchange_forms.h"
#include "editor/shell/dialogs/marker_picker.h"
#include "editor/shell/support/global.h"

#include "platform/message_box.h"
#include "platform/modal_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QMimeData>
#include <QRadioButton>

#include <algorithm>

namespace {

// The grid and the boxes must agree on this type; it keeps other drags, such as plain text, out of
// the boxes.
constexpr const char *kColumnMime = "application/x-velkast-column";

} // namespace

// Only OK and Cancel are translated. Other codes pass unchanged, which is how
// TImporterForm::kRetry reaches the caller.
int ModalResult(QDialog &dialog, int id)
{
    const int result = RunModalDialog(dialog, id);
    return result == IDOK ? QDialog::Accepted : result == IDCANCEL ? QDialog::Rejected : result;
}

int TExporterForm::Execute()
{
    if (!FormActivate())
        return QDialog::Rejected;
    // The dialog is reused: each showing fits the file it shows now.
    LayOutAsNew(*this, shownBefore_);
    const int result = ModalResult(*this, DialogId);
    // Returned before the reduction below, which would turn a code such as kRetry into Rejected,
    // or into Accepted under AlwaysOk.
    if (Results == TResults::AsGiven)
        return result;
    return Results == TResults::AlwaysOk || result == QDialog::Accepted ? QDialog::Accepted
                                                                        : QDialog::Rejected;
}

// A caught exception is traced under the name and counts as false, just like a step that returns
// false itself. Exceptions not derived from std::exception pass through.
bool Guarded(const char *name, const std::function<bool()> &step)
{
    try {
        return step();
    } catch (const std::exception &e) {
        Global().TraceError(std::string(name) + " : " + e.what());
        return false;
    }
}

QRadioButton *Radio(QButtonGroup *group, QLayout *layout, const char *caption, int id)
{
    auto *button = new QRadioButton(caption);
    group->addButton(button, id);
    layout->addWidget(button);
    return button;
}

QButtonGroup *RadioBox(QWidget *owner, QBoxLayout *layout, const char *title,
                       std::initializer_list<std::pair<const char *, int>> buttons, int checked, bool across)
{
    QBoxLayout *inner =
        across ? static_cast<QBoxLayout *>(AddGroup<QHBoxLayout>(layout, title)) : AddGroup(layout, title);
    auto *group = new QButtonGroup(owner);
    // When no id equals the checked one, every button starts unchecked.
    for (const auto &[caption, id] : buttons)
        Radio(group, inner, caption, id)->setChecked(id == checked);
    TabStopAtCheckedRadio(group);
    return group;
}

// The controls sit at fixed places without a layout, so the minimum size must cover them: the size
// list ends at 300 + 104 = 404 of 420. The sizeIndex is a position in the list, not a size: 6
// selects size 8.
void AddMarkerBox(QBoxLayout *layout, const char *title, const char *caption, QLineEdit *&symbol,
                  TMarkerPicker *&picker, QComboBox *&sizes, int sizeIndex)
{
    auto *box = new QGroupBox(title);
    box->setMinimumSize(420, 110);
    auto *text = new QLabel(caption, box);
    text->setGeometry(8, 20, 280, 40);
    text->setWordWrap(true);
    symbol = new QLineEdit(box);
    symbol->setReadOnly(true);
    symbol->setGeometry(230, 60, 50, 40);
    picker = new TMarkerPicker(box);
    picker->move(300, 24);
    picker->Attach(symbol);
    sizes = new QComboBox(box);
    for (int size : {1, 2, 3, 4, 5, 6, 8, 10, 12, 14, 16, 18, 20})
        sizes->addItem(QString::number(size), size);
    sizes->setCurrentIndex(sizeIndex);
    sizes->setGeometry(300, 56, 104, 24);
    layout->addWidget(box);
}

TColumnBox::TColumnBox(TDrop onDrop, QWidget *parent) : QLineEdit(parent), onDrop_(std::move(onDrop))
{
    setReadOnly(true);
    setAcceptDrops(true);
}

// Text and tag are emptied together, so that the box does not keep a column it no longer shows.
void TColumnBox::Clear()
{
    clear();
    setProperty("tag", 0);
}

void TColumnBox::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(kColumnMime))
        event->acceptProposedAction();
}

void TColumnBox::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(kColumnMime))
        event->acceptProposedAction();
}

void TColumnBox::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(kColumnMime))
        return;
    // The number is the grid's column, counted from 0.
    onDrop_(this, event->mimeData()->data(kColumnMime).toInt());
    event->acceptProposedAction();
}

void TColumnBox::mouseDoubleClickEvent(QMouseEvent *) { Clear(); }

void TSampleGrid::mousePressEvent(QMouseEvent *event)
{
    QTableWidget::mousePressEvent(event);
    // Any column under the pointer, whatever its first cell holds: a file
    // may leave a column's name or first value empty.
    const int column = columnAt(int(event->position().x()));
    // The column is -1 when the pointer is beyond the last one.
    if (column < 0 || event->button() != Qt::LeftButton)
        return;
    StartColumnDrag(column);
}

void TSampleGrid::StartColumnDrag(int column)
{
    // Counted from 1, so that 0 can mean no drag. The exec below returns only when the drag is
    // over, so the tag holds throughout it.
    setProperty("tag", column + 1);
    auto *data = new QMimeData;
    data->setData(kColumnMime, QByteArray::number(column));
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
    setProperty("tag", 0);
}

TImportProgress::TImportProgress(QWidget *parent) : QProgressBar(parent)
{
    setTextVisible(true);
    hide();
}

void TImportProgress::Begin(int total)
{
    running_ = true;
    cancelled_ = false;
    // At least 1, because Qt shows a range of 0 to 0 as a busy bar.
    setRange(0, std::max(total, 1));
    setValue(0);
    show();
    QCoreApplication::processEvents();
}

// The total may change between calls, and a count beyond it is held at the end. Events run before
// the flag is read, so a cancel made during this step already stops the caller.
bool TImportProgress::Step(int done, int total)
{
    if (maximum() != std::max(total, 1))
        setMaximum(std::max(total, 1));
    setValue(std::clamp(done, 0, maximum()));
    QCoreApplication::processEvents();
    return !cancelled_;
}

void TImportProgress::End()
{
    running_ = false;
    hide();
}
