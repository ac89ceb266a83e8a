#include "editor/main/test_readout.h"

#include "editor/shell/catalogue/tool_button.h"
#include "editor/shell/documents/map_documents.h"
#include "editor/main/main_form.h"
#include "editor/shell/layers/layer_list.h"
#include "editor/shell/map/tpmap.h"
#include "platform/text_codec.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSaveFile>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>
#include <QHeaderView>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace {

QString Clean(QString text)
{
    text.replace('\t', ' ').replace('\r', "").replace('\n', "\\n");
    return text;
}

// A menu caption as the user reads it: "&&" is an ampersand, a single "&"
// marks the mnemonic.
QString Caption(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        else if (text[i] == '&')
            continue;
        out += text[i];
    }
    return Clean(out);
}

QString Rect(const QRect &r)
{
    return QString("%1\t%2\t%3\t%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString GlobalRect(const QWidget &w, const QRect &local)
{
    return Rect(QRect(w.mapToGlobal(local.topLeft()), local.size()));
}

// The part of the widget that shows: its rectangle cut by each of its
// ancestors' up to its window, in its own coordinates.
QRect VisiblePart(const QWidget &w)
{
    QRect r = w.rect();
    for (const QWidget *p = w.parentWidget(); p; p = p->parentWidget()) {
        r &= QRect(w.mapFrom(p, QPoint(0, 0)), p->size());
        if (p->isWindow())
            break;
    }
    return r;
}

// The room a text widget's text needs: a label's whole text (at its width
// when it wraps), a check box's, radio button's or push button's caption
// with its indicator. Empty for other widgets and for labels without text.
QSize TextRoom(const QWidget &w)
{
    if (const auto *label = qobject_cast<const QLabel *>(&w)) {
        if (label->text().isEmpty())
            return {};
        if (label->wordWrap())
            return {std::min(label->width(), label->minimumSizeHint().width()),
                    label->heightForWidth(label->width())};
        return label->minimumSizeHint();
    }
    const auto *button = qobject_cast<const QAbstractButton *>(&w);
    if (!button || button->text().isEmpty() || ToolIdOf(const_cast<QAbstractButton *>(button)) != 0)
        return {};
    // A button whose caption wraps needs the height of its lines in its
    // width, as a label that wraps does.
    if (button->hasHeightForWidth())
        return {std::min(button->width(), button->minimumSizeHint().width()),
                button->heightForWidth(button->width())};
    return button->minimumSizeHint().expandedTo(button->sizeHint());
}

class TTestReadout : public QObject {
public:
    TTestReadout(TfrmMain &form, QString file, std::function<void()> firstPaintReport)
        : QObject(&form), form_(form), file_(std::move(file))
    {
        qApp->installEventFilter(this);
        form_.WhenFirstMapPainted([this, report = std::move(firstPaintReport)] {
            painted_ = true;
            Write();
            if (report)
                report();
        });
        // Which menu command ran last, so that a click that closed a menu
        // without choosing anything is told from a command that did nothing.
        connect(form_.menuBar(), &QMenuBar::triggered, this, [this](QAction *action) {
            ++triggered_;
            lastTriggered_ = Caption(action->text());
        });
        form_.CommandDone = [this](uint8_t id) {
            ++done_;
            lastDone_ = id;
        };
        form_.SelectionShown = [this] { ++selections_; };
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { Write(); });
        timer->start(20);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched->isWindowType())
            NoteDrag(watched, event);
        // Each event of the window system reaches one window first; the
        // widgets below it get copies.
        if (!event->spontaneous() || !watched->isWindowType())
            return false;
        if (const auto *counted = std::find(std::begin(kCounted), std::end(kCounted), event->type());
            counted != std::end(kCounted))
            ++inputs_[size_t(counted - std::begin(kCounted))];
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
            event->type() == QEvent::MouseMove)
            mouse_ = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        // A window that appears under the pointer is entered with no move.
        if (event->type() == QEvent::Enter)
            mouse_ = static_cast<QEnterEvent *>(event)->globalPosition().toPoint();
        return false;
    }

    // While a drag runs, the drag takes the pointer's moves and its
    // release before any filter of ours: its moves over a window and its
    // drop are counted instead, and the pointer is where the last one was.
    void NoteDrag(QObject *watched, QEvent *event)
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return;
        const auto *window = qobject_cast<QWindow *>(watched);
        if (!window)
            return;
        mouse_ = window->mapToGlobal(static_cast<QDropEvent *>(event)->position().toPoint());
        ++(type == QEvent::Drop ? drops_ : dragMoves_);
    }

private:
    QStringList Snapshot() const
    {
        QStringList lines;
        lines << "title\t" + Clean(form_.windowTitle());
        lines << "window\t" + Rect(form_.frameGeometry()) +
                     QString("\t%1").arg(form_.windowHandle() ? form_.winId() : 0);
        QString inputs = "inputs";
        for (int64_t count : inputs_)
            inputs += QString("\t%1").arg(count);
        lines << inputs;
        lines << QString("mouse\t%1\t%2").arg(mouse_.x()).arg(mouse_.y());
        lines << QString("drag\t%1\t%2").arg(dragMoves_).arg(drops_);
        lines << QString("triggered\t%1\t%2").arg(triggered_).arg(lastTriggered_);
        // Commands ended: their count and the last one's tool id.
        lines << QString("done\t%1\t%2").arg(done_).arg(lastDone_);
        // Selection changes shown whole, with the enabled states they give.
        lines << QString("selections\t%1").arg(selections_);
        const QWidget *grabber = QWidget::mouseGrabber();
        lines << QString("grab\t") + (grabber ? grabber->metaObject()->className() : "");
        // The widget with the keyboard, and a line edit's text: what was
        // typed has all arrived once it shows there.
        const QWidget *focus = QApplication::focusWidget();
        const auto *edit = qobject_cast<const QLineEdit *>(focus);
        lines << QString("focus\t%1\t%2")
                     .arg(focus ? focus->metaObject()->className() : "",
                          edit ? Clean(edit->text()) : QString());
        const QWidget *active = QApplication::activeWindow();
        // With the window system's id of its window: whether the keys go
        // there is the window system's to say.
        lines << QString("active\t%1\t%2")
                     .arg(active ? active->metaObject()->className() : "")
                     .arg(active && active->windowHandle() ? active->winId() : 0);
        // The modal window that takes the keyboard now (keys that reach a
        // window it blocks are dropped), with its window system's id once
        // shown where the window manager put it.
        if (QWidget *modal = QApplication::activeModalWidget()) {
            const bool exposed = modal->windowHandle() && modal->windowHandle()->isExposed();
            lines << QString("modal\t%1\t%2")
                         .arg(modal->metaObject()->className())
                         .arg(exposed ? modal->winId() : 0);
        }
        lines << QString("painted\t%1").arg(painted_ ? 1 : 0);
        // A long command (a page copy) runs with progress shown and takes
        // no other command until it ends.
        lines << QString("busy\t%1").arg(form_.IsBusy() ? 1 : 0);
        if (TPMap *map = form_.CurrentMap(); map && map->Widget() && map->Widget()->isVisible())
            lines << "map\t" + GlobalRect(*map->Widget(), map->Widget()->rect());
        // The layer list's rows as its model has them, over its viewport.
        TLayerList &list = form_.LayerList();
        if (list.isVisible()) {
            lines << QString("layers\t%1\t").arg(list.Mode()) +
                         GlobalRect(*list.viewport(), list.viewport()->rect());
            TLayerListModel &model = list.Model();
            for (int i = model.TopRow; i < model.RowCount(); ++i) {
                const TLayerRowLook look = model.LookOf(i);
                lines << QString("layerrow\t%1\t%2\t%3\t%4\t%5\t%6")
                             .arg(i - model.TopRow)
                             .arg(look.Swatch ? "layer" : "heading")
                             .arg(Clean(FromWindows1252(look.Text)))
                             .arg(look.FirstGlyph)
                             .arg(look.Swatch ? look.LineColour : -1)
                             .arg(look.Swatch ? look.FillColour : -1);
            }
            // What the list's paints put on the screen.
            lines << QString("layerpaints\t%1").arg(list.Paints());
            const auto &painted = list.PaintedRows();
            for (size_t i = 0; i < painted.size(); ++i) {
                const TLayerRowLook &look = painted[i].Look;
                lines << QString("paintedrow\t%1\t%2\t%3\t%4\t%5")
                             .arg(i)
                             .arg(painted[i].Partial ? "partial" : "whole")
                             .arg(Clean(FromWindows1252(look.Text)))
                             .arg(look.Swatch ? look.LineColour : -1)
                             .arg(look.Swatch ? look.FillColour : -1);
            }
        }
        const TMapPageControl &pages = form_.MapPages();
        lines << QString("tabs\t%1\t%2").arg(pages.count()).arg(pages.currentIndex());
        for (int i = 0; i < pages.count(); ++i)
            lines << QString("tab\t%1\t%2\t").arg(i).arg(Caption(pages.tabText(i).trimmed())) +
                         GlobalRect(*pages.tabBar(), pages.tabBar()->tabRect(i)) + "\t" +
                         Clean(pages.tabToolTip(i));
        // The tool page control's shown tabs, the current one marked.
        const QTabWidget &tools = form_.ToolPages();
        for (int i = 0; i < tools.count(); ++i)
            if (tools.isTabVisible(i))
                lines << QString("tooltab\t%1\t").arg(Clean(tools.tabText(i))) +
                             GlobalRect(*tools.tabBar(), tools.tabBar()->tabRect(i)) +
                             QString("\t%1").arg(i == tools.currentIndex() ? 1 : 0);
        // The current tool tab's named edit boxes, in the order they were
        // made: rows whose place depends on the texts above them.
        if (const QWidget *page = tools.currentWidget())
            for (const QLineEdit *edit : page->findChildren<QLineEdit *>())
                if (edit->isVisible() && !edit->objectName().isEmpty())
                    lines << "edit\t" + edit->objectName() + "\t" + GlobalRect(*edit, edit->rect());
        for (int i = 0; i < 9; ++i)
            if (const QLabel *panel = form_.StatusPanel(i))
                lines << QString("status\t%1\t%2").arg(i).arg(Clean(panel->text()));
        // Texts that do not show whole: a label, check box, radio button or
        // push button of a shown window whose visible part (cut by its
        // parents) is smaller than its text needs. The window's class, the
        // widget's, its text, then the room it has and the room it needs.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible() || qobject_cast<QMenu *>(top))
                continue;
            for (const QWidget *w : top->findChildren<QWidget *>()) {
                // A dialog owned by the window is a window of its own.
                if (!w->isVisible() || w->window() != top)
                    continue;
                // A list's column shows its texts whole when it is as wide as
                // they need and lies inside the list's visible part.
                if (const auto *tree = qobject_cast<const QTreeWidget *>(w)) {
                    const QRect shown = VisiblePart(*tree->viewport());
                    for (int c = 0; c < tree->columnCount(); ++c) {
                        // (the list view's public call: the tree's own is protected)
                        const int needed = static_cast<const QAbstractItemView *>(tree)->sizeHintForColumn(c);
                        const int right = tree->header()->sectionViewportPosition(c) + needed;
                        if (tree->topLevelItemCount() == 0 ||
                            (tree->columnWidth(c) >= needed && right <= shown.right() + 1))
                            continue;
                        lines << QString("cut\t%1\t%2\t%3\t%4\t%5\t%6\t%7")
                                     .arg(top->metaObject()->className(), w->metaObject()->className(),
                                          Clean(tree->topLevelItem(0)->text(c)))
                                     .arg(std::min(tree->columnWidth(c),
                                                   shown.right() + 1 -
                                                       tree->header()->sectionViewportPosition(c)))
                                     .arg(shown.height())
                                     .arg(needed)
                                     .arg(shown.height());
                    }
                    continue;
                }
                const QSize needed = TextRoom(*w);
                const QRect shown = VisiblePart(*w);
                if (needed.isEmpty() ||
                    (shown.width() >= needed.width() && shown.height() >= needed.height()))
                    continue;
                const auto *label = qobject_cast<const QLabel *>(w);
                const auto *button = qobject_cast<const QAbstractButton *>(w);
                lines << QString("cut\t%1\t%2\t%3\t%4\t%5\t%6\t%7")
                             .arg(top->metaObject()->className(), w->metaObject()->className(),
                                  Clean(label ? label->text() : button->text()))
                             .arg(shown.width())
                             .arg(shown.height())
                             .arg(needed.width())
                             .arg(needed.height());
            }
        }
        for (const QAbstractButton *button : form_.findChildren<QAbstractButton *>()) {
            const uint8_t id = ToolIdOf(const_cast<QAbstractButton *>(button));
            if (!button->isVisible())
                continue;
            // The tabs' own push buttons, by caption.
            if (id == 0) {
                if (!button->text().isEmpty())
                    lines << "pbutton\t" + Caption(button->text()) + "\t" +
                                 GlobalRect(*button, button->rect()) +
                                 QString("\t%1").arg(button->isEnabled() ? 1 : 0);
                continue;
            }
            lines
                << QString("button\t%1\t%2\t").arg(id).arg(Clean(button->toolTip())) +
                       GlobalRect(*button, button->rect()) +
                       QString("\t%1\t%2").arg(button->isEnabled() ? 1 : 0).arg(button->isChecked() ? 1 : 0);
        }
        // The rows of the tool tabs' lists, by the list's name: a tab fills
        // its lists after it is built, so a click on a row waits for them.
        for (const QListWidget *list : form_.findChildren<QListWidget *>())
            if (list->isVisible())
                for (int row = 0; row < std::min(list->count(), 200); ++row)
                    lines << "tlistrow\t" + list->objectName() + "\t" + Clean(list->item(row)->text());
        const QMenuBar *bar = form_.menuBar();
        for (QAction *action : bar->actions())
            if (action->isVisible() && !action->isSeparator())
                lines << "menu\t" + Caption(action->text()) + "\t" +
                             GlobalRect(*bar, bar->actionGeometry(action)) +
                             QString("\t%1").arg(action->isEnabled() ? 1 : 0);
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top == &form_ || !top->isVisible())
                continue;
            if (const auto *menu = qobject_cast<QMenu *>(top)) {
                const QString title = Caption(menu->title());
                for (QAction *action : menu->actions())
                    if (action->isVisible() && !action->isSeparator())
                        lines << "item\t" + title + "\t" + Caption(action->text()) + "\t" +
                                     GlobalRect(*menu, menu->actionGeometry(action)) +
                                     QString("\t%1\t%2")
                                         .arg(action->isEnabled() ? 1 : 0)
                                         .arg(action->isChecked() ? 1 : 0);
                // A menu takes a click on an item once its window shows and
                // it has the pointer's moves: the item under the pointer is
                // then highlighted.
                const bool exposed = menu->windowHandle() && menu->windowHandle()->isExposed();
                const QAction *highlighted = menu->activeAction();
                lines << "popup\t" + title +
                             QString("\t%1\t%2\t")
                                 .arg(exposed ? 1 : 0)
                                 .arg(QApplication::activePopupWidget() == menu ? 1 : 0) +
                             (highlighted ? Caption(highlighted->text()) : QString()) + "\t" +
                             GlobalRect(*menu, menu->rect());
                continue;
            }
            if (!top->isWindow() || top->windowType() == Qt::ToolTip || top->windowType() == Qt::Popup)
                continue;
            QString text;
            if (const auto *box = qobject_cast<QMessageBox *>(top)) {
                text = box->text();
                if (!box->informativeText().isEmpty())
                    text += "\n" + box->informativeText();
            } else {
                for (const QLabel *label : top->findChildren<QLabel *>())
                    if (label->isVisible() && !label->text().isEmpty())
                        text += (text.isEmpty() ? "" : "\n") + label->text();
            }
            // Until the window manager has placed and shown it, its buttons'
            // places on the screen are not yet known.
            const bool exposed = top->windowHandle() && top->windowHandle()->isExposed();
            lines << QString("dialog\t%1\t%2\t%3\t%4\t")
                             .arg(top->metaObject()->className(), Clean(top->windowTitle()), Clean(text))
                             .arg(exposed ? 1 : 0) +
                         GlobalRect(*top, top->rect()) +
                         // The window system's id of its window: which window has the
                         // keyboard is the window system's to say.
                         QString("\t%1").arg(exposed ? top->winId() : 0);
            for (const QAbstractButton *button : top->findChildren<QAbstractButton *>())
                if (button->isVisible())
                    lines << "dbutton\t" + Caption(button->text()) + "\t" +
                                 GlobalRect(*button, button->rect()) + (button->isEnabled() ? "\t1" : "\t0");
            // Named line edits and the cells of named tables: the boxes a
            // column is dropped on and the grid it is dragged from.
            for (const QLineEdit *edit : top->findChildren<QLineEdit *>())
                if (edit->isVisible() && !edit->objectName().isEmpty())
                    lines << "dedit\t" + edit->objectName() + "\t" + Clean(edit->text()) + "\t" +
                                 GlobalRect(*edit, edit->rect());
            for (const QTableWidget *table : top->findChildren<QTableWidget *>()) {
                if (!table->isVisible() || table->objectName().isEmpty())
                    continue;
                for (int row = 0; row < std::min(table->rowCount(), 10); ++row)
                    for (int column = 0; column < std::min(table->columnCount(), 20); ++column) {
                        const QTableWidgetItem *item = table->item(row, column);
                        const QRect cell =
                            table->visualRect(table->model()->index(row, column)) & table->viewport()->rect();
                        lines
                            << QString("dcell\t%1\t%2\t%3\t").arg(table->objectName()).arg(row).arg(column) +
                                   Clean(item ? item->text() : QString()) + "\t" +
                                   GlobalRect(*table->viewport(), cell);
                    }
            }
            // Named combo boxes shown, with the entry they show.
            for (const QComboBox *combo : top->findChildren<QComboBox *>())
                if (combo->isVisible() && !combo->objectName().isEmpty())
                    lines << "dcombo\t" + combo->objectName() + "\t" + Clean(combo->currentText()) + "\t" +
                                 GlobalRect(*combo, combo->rect());
            for (const QProgressBar *bar : top->findChildren<QProgressBar *>())
                if (bar->isVisible())
                    lines << QString("dprogress\t%1\t%2").arg(bar->value()).arg(bar->maximum());
            // The rows of a dialog's lists, by the list's item id (a list
            // inside a control of its own, a list with an edit field, by
            // that control's), with the part of each row shown; a long list
            // gives its first rows only.
            for (const QListWidget *list : top->findChildren<QListWidget *>()) {
                if (!list->isVisible())
                    continue;
                const QWidget *holder = list->parentWidget();
                const QString name = list->objectName().isEmpty() && holder && holder != top
                                         ? holder->objectName()
                                         : list->objectName();
                for (int row = 0; row < std::min(list->count(), 200); ++row) {
                    const QListWidgetItem *item = list->item(row);
                    lines << "dlistrow\t" + name + "\t" + Clean(item->text()) + "\t" +
                                 GlobalRect(*list->viewport(),
                                            list->visualItemRect(item) & list->viewport()->rect());
                }
            }
            // The rows of a dialog's named item trees, their columns apart.
            for (const QTreeWidget *tree : top->findChildren<QTreeWidget *>())
                if (tree->isVisible() && !tree->objectName().isEmpty())
                    for (int row = 0; row < std::min(tree->topLevelItemCount(), 200); ++row) {
                        QString line = "dtreerow\t" + tree->objectName();
                        for (int c = 0; c < tree->columnCount(); ++c)
                            line += "\t" + Clean(tree->topLevelItem(row)->text(c));
                        lines << line;
                    }
        }
        return lines;
    }

    void Write()
    {
        const QStringList lines = Snapshot();
        if (lines == last_)
            return;
        QSaveFile file(file_);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QString("serial\t%1\n").arg(++serial_).toUtf8());
        file.write((lines.join('\n') + "\nend\n").toUtf8());
        if (file.commit())
            last_ = lines;
    }

    TfrmMain &form_;
    QString file_;
    QStringList last_;
    int64_t serial_ = 0;
    // The events of the "inputs" line, and how many of each came.
    static constexpr QEvent::Type kCounted[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                                QEvent::KeyPress, QEvent::Wheel, QEvent::MouseButtonDblClick};
    std::array<int64_t, std::size(kCounted)> inputs_{};
    int64_t triggered_ = 0;
    int64_t done_ = 0;
    int lastDone_ = 0;
    int64_t selections_ = 0;
    QString lastTriggered_;
    QPoint mouse_;
    int64_t dragMoves_ = 0;
    int64_t drops_ = 0;
    bool painted_ = false;
};

} // namespace

void StartTestReadout(TfrmMain &form, std::function<void()> firstPaintReport)
{
    const QString file = qEnvironmentVariable(kTestReadoutVariable);
    if (!file.isEmpty())
        new TTestReadout(form, file, std::move(firstPaintReport));
}
