/*
 * Keeps an edit field and a list in step through signals, with the list's selection as the one
 * source of the chosen entry. A change of selection, clicked or typed, runs one handler that
 * updates the field and reports the row through onChosen. The setting_ flag marks changes made by
 * code, so that clear and setCurrentIndex report nothing.
 */
#include "engine/view/dialogs/list_with_edit.h"

#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

ListWithEdit::ListWithEdit(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit_ = new QLineEdit);
    layout->addWidget(list_ = new QListWidget);
    setFocusProxy(list_);

    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The selection, not the current row: the list makes its first row
    // current when it gets the focus, which chooses nothing.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        const int row = currentIndex();
        // While the user types, the field is left alone: a match that differs in case would
        // otherwise replace the typed text.
        if (!edit_->hasFocus() || setting_)
            edit_->setText(currentText());
        if (!setting_ && row >= 0 && onChosen)
            onChosen(row);
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        if (onDoubleClicked)
            onDoubleClicked(list_->row(item));
    });
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Whole texts are compared without regard to case, and the first of equal entries wins. No
        // match keeps the earlier selection.
        const QList<QListWidgetItem *> found = list_->findItems(text, Qt::MatchFixedString);
        if (!found.isEmpty())
            list_->setCurrentItem(found.first());
    });
}

void ListWithEdit::clear()
{
    setting_ = true;
    list_->clear();
    edit_->clear();
    setting_ = false;
}

void ListWithEdit::addItem(const QString &text) { list_->addItem(text); }

int ListWithEdit::count() const { return list_->count(); }

int ListWithEdit::currentIndex() const
{
    const QList<QListWidgetItem *> chosen = list_->selectedItems();
    return chosen.isEmpty() ? -1 : list_->row(chosen.first());
}

QString ListWithEdit::currentText() const
{
    const QList<QListWidgetItem *> chosen = list_->selectedItems();
    return chosen.isEmpty() ? QString() : chosen.first()->text();
}

void ListWithEdit::setCurrentIndex(int index)
{
    setting_ = true;
    // Clearing first means that an index out of range, such as -1, ends with no selection and an
    // empty field.
    list_->clearSelection();
    if (index >= 0 && index < list_->count())
        list_->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    edit_->setText(currentText());
    setting_ = false;
}
