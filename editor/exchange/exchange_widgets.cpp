#include "editor/exchange/exchange_widgets.h"

#include "platform/message_box.h"
#include "platform/modal_dialog.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDialog>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLayout>
#include <QMimeData>
#include <QRadioButton>

#include <algorithm>

namespace {

constexpr const char *kColumnMime = "application/x-velkast-column";

} // namespace

int ModalResult(QDialog &dialog, int id)
{
    const int result = RunModalDialog(dialog, id);
    return result == IDOK ? QDialog::Accepted : result == IDCANCEL ? QDialog::Rejected : result;
}

QRadioButton *Radio(QButtonGroup *group, QLayout *layout, const char *caption, int id)
{
    auto *button = new QRadioButton(caption);
    group->addButton(button, id);
    layout->addWidget(button);
    return button;
}

TColumnBox::TColumnBox(TDrop onDrop, QWidget *parent) : QLineEdit(parent), onDrop_(std::move(onDrop))
{
    setReadOnly(true);
    setAcceptDrops(true);
}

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
    onDrop_(this, event->mimeData()->data(kColumnMime).toInt());
    event->acceptProposedAction();
}

void TColumnBox::mouseDoubleClickEvent(QMouseEvent *) { Clear(); }

void TSampleGrid::mousePressEvent(QMouseEvent *event)
{
    QTableWidget::mousePressEvent(event);
    const int column = columnAt(int(event->position().x()));
    if (column < 0 || event->button() != Qt::LeftButton || !item(0, column) ||
        item(0, column)->text().isEmpty())
        return;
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
    setRange(0, std::max(total, 1));
    setValue(0);
    show();
    QCoreApplication::processEvents();
}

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
