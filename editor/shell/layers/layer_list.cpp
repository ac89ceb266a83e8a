/*
 * Shows the rows of model_ and hands Qt's mouse, scroll, menu and rename events on to it, while
 * the model keeps the rows, the selection and the drag state. The model answers through callbacks
 * set in the constructor: its Changed leads to Refresh, which fits the scroll bar and asks for a
 * repaint, and paintEvent then fetches each row's look afresh. One line editor serves every
 * rename. BeginRename opens it over the focused row, and EndRename and HideRenameEditor close it
 * under the shared guard ending_.
 */
#include "editor/shell/layers/layer_list.h"

#include "editor/shell/layers/layer_properties.h"

#include "platform/text_codec.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

// Red sits in the lowest byte and blue in the third: 0xFF6060 gives red 0x60, green 0x60 and blue
// 0xFF, the light blue behind selected rows.
QColor ColourOf(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

} // namespace

TLayerList::TLayerList(QWidget *parent) : QAbstractScrollArea(parent)
{
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setMouseTracking(false);
    editor_ = new QLineEdit(viewport());
    editor_->hide();
    editor_->installEventFilter(this);
    // Return raises both signals. The first call hides the editor, so the second finds nothing to
    // end.
    connect(editor_, &QLineEdit::returnPressed, this, [this] { EndRename(); });
    connect(editor_, &QLineEdit::editingFinished, this, [this] { EndRename(); });
    model_.Changed = [this] { Refresh(); };
    model_.Properties.IsVisible = [this] { return properties_ && properties_->isVisible(); };
    model_.Properties.Show = [this] { Properties()->ShowFor(); };
    model_.Properties.Refresh = [this] {
        if (properties_) {
            properties_->RefreshFields();
            // After a click in the list the typing goes to the dialog.
            properties_->raise();
            properties_->activateWindow();
        }
    };
    // False only when an open dialog refuses to close; the model's SetMode then keeps the old
    // mode.
    model_.Properties.Close = [this] {
        // Closed as by its close box, which asks about pending changes.
        return !properties_ || !properties_->isVisible() || properties_->close();
    };
    model_.Properties.RowsChanged = [this] {
        if (properties_)
            properties_->RowsChanged();
    };
    // Display calls this before it replaces the rows, since the editor would otherwise stand over
    // a row that may have moved or gone.
    model_.CancelRename = [this] { HideRenameEditor(); };
}

TLayerList::~TLayerList()
{
    // The callbacks capture this list, so they are emptied before its members are destroyed. The
    // model tests each one before calling it.
    model_.Changed = nullptr;
    model_.CancelRename = nullptr;
    model_.Properties = {};
}

void TLayerList::SetMap(TPMap *map, TLayerView *view)
{
    editor_->hide();
    model_.Bind(map, view);
}

// An unknown number gives a null pixmap, for which nothing is drawn.
QPixmap TLayerList::Glyph(int32_t number) const
{
    const auto it = glyphs_.find(number);
    return it == glyphs_.end() ? QPixmap() : it->second;
}

TfrmLayerProperties *TLayerList::Properties()
{
    if (!properties_)
        properties_ = new TfrmLayerProperties(model_, window());
    return properties_;
}

void TLayerList::Refresh()
{
    const int rows = model_.RowCount();
    // Counts only rows that fit whole, and at least one, so that the page step is never zero. With
    // 30 rows and room for 10, the bar runs from 0 to 20.
    const int visible = std::max(1, viewport()->height() / kLayerRowHeight);
    verticalScrollBar()->setRange(0, std::max(0, rows - visible));
    verticalScrollBar()->setPageStep(visible);
    // Moving the bar runs scrollContentsBy, which hides the rename editor, so it is moved only
    // when the values differ.
    if (verticalScrollBar()->value() != model_.TopRow)
        verticalScrollBar()->setValue(model_.TopRow);
    viewport()->update();
}

void TLayerList::scrollContentsBy(int, int)
{
    // The bar counts rows, not pixels. The editor goes because it is placed for the old top row.
    model_.TopRow = verticalScrollBar()->value();
    editor_->hide();
    viewport()->update();
}

void TLayerList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    Refresh();
}

// Look.Swatch tells a layer row from a heading. The glyph columns at 0 and 16 must stay in step
// with the model's MouseDown, which takes x below 16 as the first glyph and 19 to 31 as the
// second.
void TLayerList::PaintRowLook(QPainter &p, int row, const QRect &rect, const TLayerRowLook &look)
{
    const bool selected = model_.IsSelected(row);
    p.fillRect(rect, selected ? ColourOf(0xFF6060) : palette().color(QPalette::Base));
    const int left = rect.left();
    if (look.FirstGlyph)
        p.drawPixmap(left, rect.top(), Glyph(look.FirstGlyph));
    QFont font = this->font();
    if (look.Swatch) {
        if (look.SecondGlyph)
            p.drawPixmap(left + 16, rect.top(), Glyph(look.SecondGlyph));
        const int sx = left + 32, sy = rect.top();
        // The smaller fill square covers the middle of the line colour's square and leaves a frame
        // two pixels wide.
        p.fillRect(sx + 2, sy + 2, 12, 12, ColourOf(look.LineColour));
        p.fillRect(sx + 4, sy + 4, 8, 8, ColourOf(look.FillColour));
        p.setFont(font);
        p.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
        p.drawText(QRect(left + kLayerNameLeft, rect.top(), rect.width() - kLayerNameLeft, rect.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, FromWindows1252(look.Text));
    } else {
        font.setBold(true);
        p.setFont(font);
        p.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
        p.drawText(QRect(left + 20, rect.top() + 1, rect.width() - 20, rect.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, FromWindows1252(look.Text));
    }
}

void TLayerList::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    const int width = viewport()->width();
    const QRegion &region = event->region();
    size_t shown = 0;
    // Includes a last row cut off by the lower edge, which Refresh does not count as visible.
    for (int row = model_.TopRow, y = 0; row < model_.RowCount() && y < viewport()->height();
         ++row, y += kLayerRowHeight, ++shown) {
        const QRect rect(0, y, width, kLayerRowHeight);
        const TLayerRowLook look = model_.LookOf(row);
        PaintRowLook(p, row, rect, look);
        // The record of what the screen shows: a row whose paint was
        // clipped keeps its old look where it was not painted.
        if (painted_.size() <= shown)
            painted_.resize(shown + 1);
        TPaintedRow &record = painted_[shown];
        if (region.contains(rect)) {
            record = {look, false};
        } else if (region.intersects(rect)) {
            // A row marked Partial never counts as the same here: only a paint covering its whole
            // rectangle clears the mark.
            const bool same = !record.Partial && record.Look.Text == look.Text &&
                              record.Look.LineColour == look.LineColour &&
                              record.Look.FillColour == look.FillColour &&
                              record.Look.FirstGlyph == look.FirstGlyph;
            if (!same)
                record = {look, true};
        }
    }
    // Below the last row the list is empty.
    const int end = int(shown) * kLayerRowHeight;
    // Records beyond the last row are dropped only once the area below was repainted in full, as
    // old rows may still show there until then.
    if (end >= viewport()->height() || region.contains(QRect(0, end, width, viewport()->height() - end)))
        painted_.resize(shown);
    ++paints_;
    if (dropLine_ >= 0) {
        p.setPen(QColor(255, 0, 0));
        p.drawLine(kLayerNameLeft, dropLine_, width, dropLine_);
    }
}

void TLayerList::mousePressEvent(QMouseEvent *event)
{
    // Must come before MouseDown, which moves the focus: the model gives the typed name to the row
    // focused at that moment.
    if (editor_->isVisible())
        EndRename();
    setFocus();
    const QPoint at = event->position().toPoint();
    model_.MouseDown(at.x(), at.y(), event->button() == Qt::LeftButton,
                     event->modifiers() & Qt::ControlModifier, event->modifiers() & Qt::ShiftModifier);
}

void TLayerList::mouseMoveEvent(QMouseEvent *event)
{
    const int y = event->position().toPoint().y();
    const bool left = event->buttons() & Qt::LeftButton;
    model_.MouseMove(y, left);
    // MouseMove returns true only for the move that starts a drag, so the state is asked for to
    // let the line follow later moves.
    if (model_.Dragging()) {
        dropLine_ = model_.DropLineY(y);
        viewport()->update();
    }
}

void TLayerList::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    dropLine_ = -1;
    const bool rename = model_.MouseUp(at.x(), at.y());
    viewport()->update();
    // The editor opens only after the release has been handled, because MouseUp may still change
    // the selection and redraw the list.
    if (rename)
        BeginRename();
}

void TLayerList::mouseDoubleClickEvent(QMouseEvent *event)
{
    model_.DoubleClick();
    // The second press of a double click acts as a press.
    const QPoint at = event->position().toPoint();
    // Ctrl and Shift are passed as not held, so this press can neither extend nor toggle the
    // selection.
    model_.MouseDown(at.x(), at.y(), event->button() == Qt::LeftButton, false, false);
    model_.DoubleClick();
}

void TLayerList::BeginRename()
{
    std::string text;
    int left = 0;
    const int row = model_.Focused();
    if (!model_.CanRename(row, text, left))
        return;
    // One pixel higher and two taller than the row, so the editor reaches past it on both sides.
    // Row 7 under a top row of 5 starts two row heights down, less one pixel.
    editor_->setGeometry(left, (row - model_.TopRow) * kLayerRowHeight - 1, viewport()->width() - left,
                         kLayerRowHeight + 2);
    // A layer's name takes 47 characters: the editor takes no more, so that
    // nothing typed is cut away unseen when the rename ends.
    const int length = model_.RenameLength(row);
    // A theme row gives 0, meaning no limit of its own. The line edit's default of 32767 is then
    // put back, as a layer's rename may have lowered it.
    editor_->setMaxLength(length > 0 ? length : 32767);
    editor_->setText(FromWindows1252(text));
    editor_->show();
    editor_->setFocus();
    editor_->selectAll();
}

void TLayerList::EndRename()
{
    if (ending_ || !editor_->isVisible())
        return;
    ending_ = true;
    const std::string text = ToWindows1252(editor_->text());
    editor_->hide();
    // May rebuild the rows, and refuses a blank name without a message.
    model_.EndRename(text);
    viewport()->update();
    ending_ = false;
}

void TLayerList::HideRenameEditor()
{
    // Hiding takes the focus away, which must not end the rename as leaving
    // the editor does.
    const bool ending = ending_;
    ending_ = true;
    editor_->hide();
    // The earlier value is restored rather than false: renaming a theme rebuilds the list and gets
    // here while EndRename is still running.
    ending_ = ending;
}

bool TLayerList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == editor_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        HideRenameEditor();
        return true;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

QMenu *TLayerList::ContextMenu()
{
    // Each call destroys the menu returned before, so a caller must not keep the old pointer.
    delete menu_;
    menu_ = new QMenu(this);
    const TLayerMenuStates s = model_.MenuStates();
    auto add = [this](const char *caption, bool enabled, bool visible) {
        QAction *a = caption[0] == '-' ? menu_->addSeparator() : menu_->addAction(caption);
        a->setEnabled(enabled);
        a->setVisible(visible);
        if (caption[0] != '-')
            connect(a, &QAction::triggered, this, [this, name = std::string(caption)] {
                // True only after a theme was added and its row selected, so that its default name
                // can be typed over at once.
                if (model_.RunMenu(name))
                    BeginRename();
            });
    };
    add("Insert Layer", s.InsertLayer, true);
    add("Remove Layer", s.RemoveLayer, true);
    add("Select layer objects", s.SelectObjects, true);
    add("Add Theme", true, s.ThemeEntriesShown);
    add("Remove Theme", true, s.ThemeEntriesShown);
    add("-", s.OneTheme, true);
    add("All Visible", true, s.OneTheme);
    add("Not Visible", true, s.OneTheme);
    add("All Selectable", true, s.OneTheme);
    add("Not Selectable", true, s.OneTheme);
    add("-", true, s.OneTheme);
    add("Properties ...", s.Properties, true);
    return menu_;
}

void TLayerList::contextMenuEvent(QContextMenuEvent *event)
{
    if (!model_.Map())
        return;
    // popup returns at once, so the menu has to outlive this call; menu_ holds it until the next
    // one is built.
    ContextMenu()->popup(event->globalPos());
}
