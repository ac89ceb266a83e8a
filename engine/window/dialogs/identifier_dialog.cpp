#include "engine/window/dialogs/identifier_dialog.h"

#include "engine/kernel/map_notifications.h"
#include "engine/kernel/map_notify_codes.h"
#include "engine/editing/window_level/window_selection.h"
#include "platform/beep.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/text_codec.h"
#include "platform/window.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextOption>
#include <QVBoxLayout>

namespace {

// Draws an item's two columns with the list's tab stop (in dialog units of
// the list's font, repeated past the first stop), and a one-pixel black
// frame around the item that the typed search hit.
class FramedItemDelegate : public QStyledItemDelegate {
public:
    FramedItemDelegate(const IdentifierDialogModel &model, QObject *parent)
        : QStyledItemDelegate(parent), model_(model)
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget *widget = opt.widget;
        const QStyle *style = widget ? widget->style() : QApplication::style();
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        const QString text = opt.text;
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        QTextOption columns(Qt::AlignLeft | Qt::AlignVCenter);
        columns.setWrapMode(QTextOption::NoWrap);
        columns.setTabStopDistance(model_.tabStop() * QFontMetricsF(opt.font).averageCharWidth() / 4.0);
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                                : QPalette::Inactive;
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(
            group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        painter->drawText(QRectF(textRect.adjusted(margin, 0, -margin, 0)), text, columns);
        painter->restore();
        if (index.row() == model_.framedItem()) {
            painter->save();
            painter->setPen(Qt::black);
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
    }

private:
    const IdentifierDialogModel &model_;
};

Qt::CheckState checkState(IdCheck c)
{
    return c == IdCheck::Checked         ? Qt::Checked
           : c == IdCheck::Indeterminate ? Qt::PartiallyChecked
                                         : Qt::Unchecked;
}

} // namespace

CIdDlg::CIdDlg(IdentifierDialogModel &model, QWidget *parent) : QDialog(parent), model_(model)
{
    setObjectName(QStringLiteral("IDDlg"));
    setWindowTitle(FromWindows1252(model_.caption()));
    auto *grid = new QGridLayout(this);
    code_ = WithItemId(new QLineEdit, IDC_IDDLG_CODE);
    name_ = WithItemId(new QLineEdit, IDC_IDDLG_NAME);
    list_ = WithItemId(new QListWidget, IDC_IDDLG_LIST);
    // Each label names the control beside or below it, so its "&" is a
    // mnemonic rather than a printed ampersand.
    const auto label = [](const char *text, int id, QWidget *control) {
        auto *l = WithItemId(new QLabel(QString::fromLatin1(text)), id);
        l->setBuddy(control);
        return l;
    };
    grid->addWidget(label("&Primary:", IDC_IDDLG_PRIMARY_LABEL, code_), 0, 0);
    grid->addWidget(code_, 0, 1);
    grid->addWidget(label("&Secondary:", IDC_IDDLG_SECONDARY_LABEL, name_), 1, 0);
    grid->addWidget(name_, 1, 1);
    code_->setMaxLength(12);
    name_->setMaxLength(32);
    grid->addWidget(label("&Existing identifiers:", IDC_IDDLG_EXISTING_LABEL, list_), 2, 0, 1, 2);
    grid->addWidget(list_, 3, 0, 1, 2);
    list_->setSelectionMode(model_.objectMode() ? QAbstractItemView::SingleSelection
                                                : QAbstractItemView::ExtendedSelection);
    list_->setItemDelegate(new FramedItemDelegate(model_, list_));
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto *orders = new QHBoxLayout;
    auto *order = WithItemId(new QGroupBox(QStringLiteral("&Order")), IDC_IDDLG_ORDER_GROUP);
    auto *orderBox = new QVBoxLayout(order);
    orderBox->addWidget(codeFirst_ = WithItemId(new QRadioButton(QStringLiteral("Primary, secondary")),
                                                IDC_IDDLG_ORDER_CODE_FIRST));
    orderBox->addWidget(nameFirst_ = WithItemId(new QRadioButton(QStringLiteral("Secondary, primary")),
                                                IDC_IDDLG_ORDER_NAME_FIRST));
    auto *texts = WithItemId(new QGroupBox(QStringLiteral("&Text Object")), IDC_IDDLG_TEXT_GROUP);
    auto *textBox = new QVBoxLayout(texts);
    textBox->addWidget(
        showCode_ = WithItemId(new QCheckBox(QStringLiteral("Include primary ID")), IDC_IDDLG_SHOW_CODE));
    textBox->addWidget(
        showName_ = WithItemId(new QCheckBox(QStringLiteral("Include secondary ID")), IDC_IDDLG_SHOW_NAME));
    orders->addWidget(order);
    orders->addWidget(texts);
    grid->addLayout(orders, 4, 0, 1, 2);

    auto *buttons = new QVBoxLayout;
    auto *ok = WithItemId(new QPushButton(QStringLiteral("OK")), IDOK);
    ok->setDefault(true);
    auto *cancel = cancel_ = WithItemId(new QPushButton(QStringLiteral("Cancel")), IDCANCEL);
    auto *help = WithItemId(new QPushButton(QStringLiteral("&Help")), IDC_IDDLG_HELP);
    delete_ = WithItemId(new QPushButton(QStringLiteral("&Delete")), IDC_IDDLG_DELETE);
    for (QPushButton *b : {ok, cancel, help})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(delete_);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 5, 1);

    // The boxes are clicked, not toggled by Qt: the model decides the state.
    for (QCheckBox *box : {showCode_, showName_}) {
        box->setTristate(!model_.objectMode());
        box->setFocusPolicy(Qt::StrongFocus);
    }
    for (const auto &[box, control] :
         {std::pair{showCode_, IDC_IDDLG_SHOW_CODE}, {showName_, IDC_IDDLG_SHOW_NAME}})
        connect(box, &QCheckBox::clicked, this, [this, control = control] {
            model_.ClickTextOption(control);
            showState();
        });
    for (const auto &[radio, order] : {std::pair{codeFirst_, 0}, {nameFirst_, 1}})
        connect(radio, &QRadioButton::clicked, this, [this, order = order] {
            model_.SetOrder(order);
            showState();
        });
    TabStopAtCheckedRadio({codeFirst_, nameFirst_});
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { listSelectionChanged(); });
    connect(list_, &QListWidget::itemClicked, this, [this] { listClicked(); });
    list_->viewport()->installEventFilter(this);
    for (QLineEdit *edit : {code_, name_}) {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textEdited, this, [this] {
            model_.code = ToWindows1252(code_->text());
            model_.name = ToWindows1252(name_->text());
            model_.EditTextChanged();
            list_->viewport()->update();
            if (model_.framedItem() >= 0)
                list_->scrollToItem(list_->item(model_.framedItem()), QAbstractItemView::PositionAtTop);
        });
    }
    list_->installEventFilter(this);
    connect(delete_, &QPushButton::clicked, this, [this] { deleteCommand(); });
    // OK takes a text still being typed (Enter in a field, in list mode)
    // before the dialog ends: a refused one keeps the dialog on its field.
    // In object mode OK applies the fields before the dialog ends: a code
    // and name another identifier has keep the dialog open on the code.
    connect(ok, &QPushButton::clicked, this, [this] {
        QLineEdit *typed = code_->isModified() ? code_ : name_->isModified() ? name_ : nullptr;
        if (typed && !takeTypedField(typed, true))
            return;
        if (model_.objectMode()) {
            model_.code = ToWindows1252(code_->text());
            model_.name = ToWindows1252(name_->text());
            if (!model_.ApplyBeforeClosing()) {
                FocusRefusedField(code_);
                return;
            }
        }
        done(IDOK);
    });
    connect(cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    connect(help, &QPushButton::clicked, this, [this] { GormF1Help(model_.window(), IDDLG_HELP_TOPIC); });
    HelpOnF1(this, help);
    showState();
}

void CIdDlg::deleteCommand()
{
    if (model_.Delete()) {
        code_->clear();
        name_->clear();
        done(IDOK);
        return;
    }
    showState();
}

void CIdDlg::listClicked()
{
    if (!choiceSincePress_)
        listSelectionChanged();
}

void CIdDlg::listSelectionChanged()
{
    choiceSincePress_ = true;
    std::set<int> chosen;
    for (QListWidgetItem *i : list_->selectedItems())
        chosen.insert(list_->row(i));
    model_.SelectItems(chosen);
    showState();
}

void CIdDlg::showState()
{
    const QSignalBlocker blockList(list_);
    // The items are made again only when their texts changed: a list made
    // again forgets its current item, and the keys would walk from the top
    // after every choice.
    const std::vector<IdDlgItem> &items = model_.items();
    bool same = list_->count() == int(items.size());
    for (int row = 0; same && row < list_->count(); ++row)
        same = list_->item(row)->text() == FromWindows1252(items[size_t(row)].text);
    if (!same) {
        const int current = list_->currentRow();
        list_->clear();
        for (const IdDlgItem &i : items)
            list_->addItem(FromWindows1252(i.text));
        if (current >= 0 && current < list_->count())
            list_->setCurrentRow(current, QItemSelectionModel::NoUpdate);
    }
    for (int row = 0; row < list_->count(); ++row)
        list_->item(row)->setSelected(model_.selection().count(row) != 0);
    // The typed search's frame goes with any change the model made.
    list_->viewport()->update();
    if (model_.objectMode() && !model_.selection().empty())
        list_->setCurrentRow(*model_.selection().begin(), QItemSelectionModel::NoUpdate);
    codeFirst_->setChecked(model_.order() == 0);
    nameFirst_->setChecked(model_.order() == 1);
    code_->setText(FromWindows1252(model_.code));
    name_->setText(FromWindows1252(model_.name));
    code_->setModified(false);
    name_->setModified(false);
    showCode_->setCheckState(checkState(model_.showCode));
    showName_->setCheckState(checkState(model_.showName));
    showCode_->setEnabled(model_.checksEnabled);
    showName_->setEnabled(model_.checksEnabled);
    delete_->setEnabled(model_.deleteEnabled);
}

bool CIdDlg::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == code_ || watched == name_) && event->type() == QEvent::FocusOut) {
        auto *edit = static_cast<QLineEdit *>(watched);
        // A field left for Cancel, or by the dialog ending without OK, is
        // not applied: Cancel undoes the dialog's changes anyway, and a
        // text naming an identifier already there is not refused with a
        // box while the user cancels. The focus a box takes from the field
        // is no leaving of it: the text the box refuses is not taken again
        // over it.
        if (!MessageBoxShowing())
            takeTypedField(edit, edit->isModified() && !cancelling());
    } else if ((watched == code_ || watched == name_) && event->type() == QEvent::FocusIn) {
        // Queued: a click that gave the focus places the cursor after this,
        // and the whole text is still to be selected.
        QMetaObject::invokeMethod(static_cast<QLineEdit *>(watched), &QLineEdit::selectAll,
                                  Qt::QueuedConnection);
    } else if (watched == list_->viewport() &&
               (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        choiceSincePress_ = false;
    } else if (watched == list_ && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete) {
            QMetaObject::invokeMethod(this, &CIdDlg::deleteCommand, Qt::QueuedConnection);
            return true;
        }
        const bool ctrl = key->modifiers() & Qt::ControlModifier, alt = key->modifiers() & Qt::AltModifier;
        if ((key->key() == Qt::Key_C || key->key() == Qt::Key_Insert) && ctrl && !alt) {
            // A key held down copies once.
            if (!key->isAutoRepeat())
                model_.CopySelection(0);
            return true;
        }
        // The list's own copy would put its current item alone on the
        // clipboard, over what the copy above put there.
        if (key->matches(QKeySequence::Copy))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool CIdDlg::takeTypedField(QLineEdit *edit, bool modified)
{
    model_.code = ToWindows1252(code_->text());
    model_.name = ToWindows1252(name_->text());
    if (!modified || model_.objectMode())
        return true;
    // The Enter that refused the field in it and then pressed OK, or a
    // click on OK after the press had refused it, is no second refusal.
    if (RefusedInPlace(edit))
        return false;
    if (!model_.EditFocusLost(true)) {
        // Refused: the texts as typed, still to be taken, and the field to
        // correct them in.
        const QString code = code_->text(), name = name_->text();
        showState();
        code_->setText(code);
        name_->setText(name);
        edit->setModified(true);
        FocusRefusedField(edit);
        return false;
    }
    showState();
    return true;
}

bool CIdDlg::cancelling() const { return cancelling_ || QApplication::focusWidget() == cancel_; }

void CIdDlg::done(int result)
{
    if (result != IDOK)
        cancelling_ = true;
    QDialog::done(result);
}

int CIdDlg::DoModal()
{
    const int result = RunModalDialog(*this, kTemplateId);
    return result == IDOK ? model_.Ok() : model_.Cancel();
}

int IdDlgSettings(HWND window)
{
    const int before = SelectedCount(window);
    if (before > 1) {
        MessageBeep(MB_OK);
        return 0;
    }
    {
        IdentifierDialogModel model(window);
        if (!model.valid())
            return 0;
        CIdDlg dialog(model);
        OwnDialogByWindow(dialog, window);
        dialog.DoModal();
    }
    const int after = SelectedCount(window);
    if (after != before)
        SendMessageA(window, MAPN_SELCOUNT, WPARAM(after), 0);
    return 1;
}
