/*
 * Builds tool bars from stored layout strings, lets the user rearrange them by dragging, and
 * writes them back to the registry. A string becomes catalogue positions, then tool ids, then
 * child widgets. Each customisable panel keeps its controls with pixel positions along its length
 * and shifts the neighbours on every change. The manager owns customise mode: while it is on, an
 * event filter turns mouse input on controls and catalogue glyphs into drops, and leaving it saves
 * the layouts. The fixed panel shares the first stored string but only lays it out. Panels must be
 * added to the manager before layouts are loaded.
 */
#include "editor/shell/catalogue/tool_panels.h"

#include "editor/shell/catalogue/tool_button.h"
#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/reg_link.h"

#include <QApplication>
#include <QBoxLayout>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>

// Pairs of hexadecimal digits. The first pair is a header that the loaders skip, and the rest are
// catalogue positions, not tool ids: here 07, 08, 09 and 0C are four tools and the following 00 is
// a divider.
const char *const kDefaultToolbarLayout = "000708090C00191A001C1D00292A2C2B302D2F2E3100404152565726595824003F"
                                          "4D4F4728250042435F4A4849005D4445465B00";
// The header 01 is what TToolPanelLite::LoadLayout asks for; with 00 that panel ignores the
// string.
const char *const kFixedToolbarLayout =
    "010708090C00191A001C1D00292A2C2B302D004041525726595824003F4D4F4728250042435F4849005D44454600";
const char *const kCustomisePanelsHint = "Right click to customise toolpanels";

namespace {

const QString kCustomiseHint = QString::fromLatin1(kCustomisePanelsHint);
const QString kFinishHint = QStringLiteral("Right click to finish customising");
const QString kLeaveHint = QStringLiteral("Right click to customise tool panels");

// Top and left panels go in at index 0, so of several placed there the last one comes first.
// Without a parent, or with a parent whose layout is not a box layout, the panel is only a child
// and nothing positions it.
void JoinParentLayout(QWidget *panel, QWidget *parent, TPanelAlign alignment)
{
    auto *box = parent ? qobject_cast<QBoxLayout *>(parent->layout()) : nullptr;
    if (!box)
        return;
    if (alignment == alTop || alignment == alLeft)
        box->insertWidget(0, panel);
    else
        box->addWidget(panel);
}

} // namespace

TDivider::TDivider(QWidget *parent) : QFrame(parent) { setFrameStyle(QFrame::Panel | QFrame::Sunken); }

// ---- TToolPanel ----

TToolPanel::TToolPanel(const TfrmButtons &catalogue, QWidget *owner) : QFrame(owner), catalogue_(catalogue)
{
    setFrameStyle(QFrame::NoFrame);
    hide();
}

void TToolPanel::Place(QWidget *parent, TPanelAlign alignment)
{
    setParent(parent);
    align_ = alignment;
    horizontal_ = alignment == alTop || alignment == alBottom;
    // The thickness must be fixed before the controls are placed below, because PlaceControl reads
    // it back through height() or width().
    if (horizontal_)
        setFixedHeight(ButtonStep);
    else
        setFixedWidth(ButtonStep);
    setFrameStyle(QFrame::NoFrame);
    setToolTip(alignment == alBottom ? QString() : kCustomiseHint);
    JoinParentLayout(this, parent, alignment);
    for (const Entry &entry : entries_)
        PlaceControl(entry);
    // Needed even for a panel that was visible before, since setParent hides a widget.
    show();
}

// Creates the widget only; the caller records it in entries_ and places it. The panel is the Qt
// parent and so owns it.
QWidget *TToolPanel::MakeControl(uint8_t id)
{
    if (id == 0) {
        auto *divider = new TDivider(this);
        divider->Customise = customise_;
        return divider;
    }
    auto *button = new TToolBtn(this);
    const TToolData &entry = catalogue_.ToolData(id);
    // Taken from the entry rather than from the argument: for an unknown id the catalogue hands
    // back another entry, and the button then carries that entry's id.
    button->Id = entry.Id;
    // The spacer has a hint only while customising.
    if (button->Id != 1)
        button->setToolTip(QString::fromStdString(entry.Hint));
    SetButtonGlyph(*button, TfrmButtons::MakeButtonGlyph(entry.Glyph));
    button->setFixedSize(ButtonStep, ButtonStep - 2);
    QObject::connect(button, &QToolButton::clicked, this, [this, button] {
        if (ClickTarget)
            ClickTarget(button);
    });
    // A drop reported by the button itself goes to MoveBefore, which ignores controls that are not
    // on this panel.
    button->OnDrop = [this](TToolBtn *target, QWidget *dropped) { MoveBefore(dropped, target); };
    button->SetCustomise(customise_);
    return button;
}

// Turns the entry's one-dimensional position into geometry. Across a panel 30 pixels thick, a
// horizontal divider at position 40 becomes a line at x 43, y 4, 2 wide and 24 high. The max keeps
// a very thin panel from giving a negative length.
void TToolPanel::PlaceControl(const Entry &entry)
{
    const int thickness = horizontal_ ? height() : width();
    if (entry.divider) {
        if (horizontal_)
            entry.control->setGeometry(entry.position + 3, 4, 2, std::max(0, thickness - 6));
        else
            entry.control->setGeometry(2, entry.position, std::max(0, thickness - 4), 2);
    } else if (horizontal_) {
        entry.control->move(entry.position, 2);
    } else {
        entry.control->move(0, entry.position);
    }
    // A child created on a panel that is already visible stays hidden until it is shown
    // explicitly.
    entry.control->show();
}

// Deletes the controls at once, unlike Remove, so neither this nor LoadLayout may run from inside
// an event of one of them.
void TToolPanel::Clear()
{
    for (const Entry &entry : entries_)
        delete entry.control;
    entries_.clear();
}

// Takes the last entry as the farthest one, which holds only while entries_ is sorted by position.
// Every change to the entries must keep that order.
int TToolPanel::EndPosition() const
{
    if (entries_.empty())
        return StartOffset;
    return entries_.back().position + StepOf(entries_.back());
}

QWidget *TToolPanel::Append(uint8_t id)
{
    Entry entry{MakeControl(id), EndPosition(), id == 0};
    entries_.push_back(entry);
    PlaceControl(entry);
    Sort();
    return entry.control;
}

// Replaces the whole content. Reading starts at character 2, past the header, so "000708" gives
// the tools at positions 7 and 8, and a later 00 gives a divider.
void TToolPanel::LoadLayout(const std::string &layout)
{
    Clear();
    for (const int position : CataloguePositionsOfString(layout, 2))
        Append(TfrmButtons::ToolOfIndex(position));
}

// The reverse of LoadLayout: the header 00, then one pair per control in panel order. A tool at
// catalogue position 26 is stored as 1A.
std::string TToolPanel::LayoutString()
{
    Sort();
    std::string layout = "00";
    for (const Entry &entry : entries_) {
        // isHidden tells whether the control itself was hidden, so a layout is still stored in
        // full when the panel or its window is not on screen.
        if (entry.control->isHidden())
            continue;
        int position = 0;
        if (!entry.divider) {
            position = TfrmButtons::PositionOfTool(static_cast<TToolBtn *>(entry.control)->Id);
            if (position < 0)
                continue; // a tool without a catalogue position cannot be stored
        }
        layout += CataloguePositionText(position);
    }
    return layout;
}

void TToolPanel::SetCustomise(bool on)
{
    customise_ = on;
    for (const Entry &entry : entries_) {
        if (entry.divider)
            static_cast<TDivider *>(entry.control)->Customise = on;
        else
            static_cast<TToolBtn *>(entry.control)->SetCustomise(on);
    }
}

int TToolPanel::IndexOf(const QWidget *control) const
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].control == control)
            return int(i);
    return -1;
}

// Returns -1 for a control of another panel; PanelOf relies on this to find the owner.
int TToolPanel::PositionOf(const QWidget *control) const
{
    const int index = IndexOf(control);
    return index < 0 ? -1 : entries_[size_t(index)].position;
}

std::vector<QWidget *> TToolPanel::Controls() const
{
    std::vector<QWidget *> controls;
    for (const Entry &entry : entries_)
        controls.push_back(entry.control);
    return controls;
}

// Opens a gap as wide as the new control and puts it where the target stood. With steps of 30 and
// buttons at 0, 30 and 60, inserting before the second moves the last two to 60 and 90 and puts
// the new one at 30. A target not on this panel means the end.
QWidget *TToolPanel::InsertBefore(uint8_t id, QWidget *target)
{
    const int at = IndexOf(target);
    if (at < 0)
        return Append(id);
    Entry entry{MakeControl(id), entries_[size_t(at)].position, id == 0};
    for (Entry &other : entries_) {
        if (other.position >= entry.position) {
            other.position += StepOf(entry);
            PlaceControl(other);
        }
    }
    // Added only after the shift, or the new entry would have been moved by its own step.
    entries_.push_back(entry);
    PlaceControl(entry);
    Sort();
    return entry.control;
}

// Pulls everything beyond the entry back by its step. The entry itself keeps its old position, now
// shared with its successor, so the caller must erase it or give it a new position straight away.
void TToolPanel::CloseGap(size_t index)
{
    const Entry gone = entries_[index];
    for (Entry &other : entries_) {
        if (other.control != gone.control && other.position > gone.position) {
            other.position -= StepOf(gone);
            PlaceControl(other);
        }
    }
}

// With steps of 30 and A, B, C at 0, 30 and 60, moving A before C first closes the gap (B 0, C
// 30); A then takes 30 and C goes back to 60. The entries are sorted only at the end, so the index
// and the reference stay valid until then.
void TToolPanel::MoveBefore(QWidget *control, QWidget *target)
{
    if (control == target)
        return;
    const int from = IndexOf(control);
    if (from < 0 || IndexOf(target) < 0)
        return;
    CloseGap(size_t(from));
    Entry &moved = entries_[size_t(from)];
    const int step = StepOf(moved);
    // Read after CloseGap, because the target may itself have moved back.
    moved.position = entries_[size_t(IndexOf(target))].position;
    for (Entry &other : entries_) {
        if (other.control != control && other.position >= moved.position) {
            other.position += step;
            PlaceControl(other);
        }
    }
    PlaceControl(moved);
    Sort();
}

void TToolPanel::MoveToEnd(QWidget *control)
{
    const int from = IndexOf(control);
    if (from < 0)
        return;
    CloseGap(size_t(from));
    // Copied and erased before EndPosition is asked, or the end would be measured from the moved
    // control itself when it is the last one.
    Entry moved = entries_[size_t(from)];
    entries_.erase(entries_.begin() + from);
    moved.position = EndPosition();
    entries_.push_back(moved);
    PlaceControl(moved);
}

void TToolPanel::Remove(QWidget *control)
{
    const int index = IndexOf(control);
    if (index < 0)
        return;
    CloseGap(size_t(index));
    // Deletion is deferred, so the control is hidden now to vanish from the panel at once.
    control->hide();
    entries_.erase(entries_.begin() + index);
    // The control may be the one whose mouse release dropped it: it goes
    // once that event is done.
    control->deleteLater();
}

void TToolPanel::Sort()
{
    // Entries of one position keep their order.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry &a, const Entry &b) { return a.position < b.position; });
}

void TToolPanelLite::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton && OnRightClick) {
        // Accepted before the callback, so the event is not touched after it returns.
        event->accept();
        OnRightClick();
        return;
    }
    QFrame::mousePressEvent(event);
}

void TToolPanel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton && OnRightClick) {
        OnRightClick();
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

// ---- TToolPanelMgr ----

// Turns presses, moves and releases on panel controls and catalogue glyphs
// into drags while customising.
class TToolDragFilter : public QObject {
public:
    explicit TToolDragFilter(TToolPanelMgr &mgr) : mgr_(mgr) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter stays installed on the controls after customising ends; this test is what
        // gives them back their normal clicks.
        if (!mgr_.customise_)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *e = static_cast<QMouseEvent *>(event);
            if (e->button() != Qt::LeftButton)
                return false;
            drag_ = {};
            // Exactly one source is recorded: a control with its panel, or a catalogue glyph
            // number. Any other widget keeps its press.
            drag_.Panel = mgr_.PanelOf(widget);
            if (drag_.Panel)
                drag_.Control = widget;
            else
                drag_.Glyph = TfrmButtons::GlyphNumberOf(widget);
            if (!drag_.Control && !drag_.Glyph)
                return false;
            source_ = widget;
            start_ = e->globalPosition().toPoint();
            threshold_ = dynamic_cast<TDivider *>(widget) ? kDividerDragThreshold : kButtonDragThreshold;
            dragging_ = false;
            return true; // no click while customising
        }
        case QEvent::MouseMove: {
            auto *e = static_cast<QMouseEvent *>(event);
            // Qt keeps sending moves and the release to the widget that was pressed, wherever the
            // pointer goes, so the source is matched here and the target is found later from the
            // global position.
            if (widget != source_ || !(e->buttons() & Qt::LeftButton))
                return false;
            const QPoint d = e->globalPosition().toPoint() - start_;
            // The larger of the two distances counts: with a threshold of 5, a move of 3 across
            // and 5 down starts the drag. Once started it stays a drag, even if the pointer comes
            // back.
            if (std::max(std::abs(d.x()), std::abs(d.y())) >= threshold_)
                dragging_ = true;
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto *e = static_cast<QMouseEvent *>(event);
            if (widget != source_ || e->button() != Qt::LeftButton)
                return false;
            // The drag is closed before Drop runs, as Drop may remove the very widget that is
            // sending this event.
            source_ = nullptr;
            if (dragging_)
                mgr_.Drop(drag_, e->globalPosition().toPoint());
            dragging_ = false;
            return true;
        }
        case QEvent::MouseButtonDblClick:
            // Swallowed for panel controls, so a quick second press does not reach the button as a
            // click.
            return widget == source_ || mgr_.PanelOf(widget);
        default:
            return false;
        }
    }

private:
    TToolPanelMgr &mgr_;
    TToolDrag drag_;
    QPointer<QWidget> source_;
    QPoint start_;
    int threshold_ = kButtonDragThreshold;
    bool dragging_ = false;
};

TToolPanel *TToolPanelMgr::PanelOf(const QWidget *control) const
{
    for (TToolPanel *panel : panels_)
        if (panel->PositionOf(control) >= 0)
            return panel;
    return nullptr;
}

// May be called repeatedly: Qt does not install the same filter twice on an object. It has to run
// after each change, because a drop can create new controls.
void TToolPanelMgr::WatchControls()
{
    for (TToolPanel *panel : panels_)
        for (QWidget *control : panel->Controls())
            control->installEventFilter(dragFilter_.get());
    if (catalogue_)
        for (QWidget *glyph : catalogue_->GlyphWidgets())
            glyph->installEventFilter(dragFilter_.get());
}

// The disposal panel wins over anything beneath it, then a control wins over the panel it stands
// on. The panel itself is returned only for its bare area, and null when nothing was hit.
QWidget *TToolPanelMgr::TargetAt(const QPoint &global) const
{
    auto contains = [&global](const QWidget *w) {
        return w && w->isVisible() && QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).contains(global);
    };
    if (catalogue_ && contains(catalogue_->DisposalPanel()))
        return catalogue_->DisposalPanel();
    for (TToolPanel *panel : panels_) {
        if (!contains(panel))
            continue;
        for (QWidget *control : panel->Controls())
            if (contains(control))
                return control;
        return panel;
    }
    return nullptr;
}

// Returns whether a layout changed. A control is moved within its own panel, but between panels it
// is removed and built anew from its id, so pointers to the old widget must not be kept.
bool TToolPanelMgr::Drop(const TToolDrag &drag, const QPoint &global)
{
    QWidget *target = TargetAt(global);
    if (!target || target == drag.Control)
        return false;
    const bool fromCatalogue = !drag.Control;
    const bool divider = dynamic_cast<TDivider *>(drag.Control) != nullptr;
    // Read before any Remove, which gives up the dragged control. Id 0 makes the receiving panel
    // create a divider.
    const uint8_t id = fromCatalogue ? (catalogue_ ? catalogue_->Buttons().ToolOfGlyph(drag.Glyph) : 0)
                       : divider     ? 0
                                     : static_cast<TToolBtn *>(drag.Control)->Id;
    // A glyph whose tool has no catalogue position (a tool tab's own, such
    // as the text styles) is not taken: no stored layout could keep its
    // button, which would be gone at the next start.
    if (fromCatalogue && id != 0 && TfrmButtons::PositionOfTool(id) < 0)
        return false;
    bool changed = false;
    if (catalogue_ && target == catalogue_->DisposalPanel()) {
        if (drag.Panel) {
            drag.Panel->Remove(drag.Control);
            changed = true;
        }
    } else if (auto *panel = dynamic_cast<TToolPanel *>(target)) {
        // Beyond the last control: buttons and glyphs only.
        const QPoint at = panel->mapFromGlobal(global);
        const int along = panel->Horizontal() ? at.x() : at.y();
        // Bare area short of the end, such as the space around a divider, changes nothing. A
        // dragged divider can only be put before a button.
        if (!divider && along >= panel->EndPosition()) {
            if (drag.Panel == panel) {
                panel->MoveToEnd(drag.Control);
            } else {
                if (drag.Panel)
                    drag.Panel->Remove(drag.Control);
                panel->Append(id);
            }
            changed = true;
        }
    } else if (dynamic_cast<TToolBtn *>(target)) {
        TToolPanel *panel = PanelOf(target);
        if (panel && drag.Panel == panel) {
            panel->MoveBefore(drag.Control, target);
            changed = true;
        } else if (panel) {
            if (drag.Panel)
                drag.Panel->Remove(drag.Control);
            panel->InsertBefore(id, target);
            changed = true;
        }
    }
    // A drop on a divider is ignored.
    if (changed)
        WatchControls();
    return changed;
}

TToolPanelMgr::TToolPanelMgr(const TRegLink &toolbars, TfrmButtons *catalogue)
    : toolbars_(toolbars), catalogue_(catalogue), dragFilter_(std::make_unique<TToolDragFilter>(*this))
{
    // A value of another type counts as missing.
    static const std::string missing = "\x01";
    // The marker tells an absent value from a stored one, so the default is written only when
    // there is nothing to keep. Toolbar1 gets no default and loads as an empty panel.
    if (toolbars_.GetString("Toolbar0", missing) == missing)
        toolbars_.WriteString("Toolbar0", kDefaultToolbarLayout);
    if (catalogue_) {
        catalogue_->OnClosed = [this] {
            // Without this test, closing the form outside customise mode would switch the mode on.
            if (customise_)
                ToggleCustomise();
        };
    }
}

TToolPanelMgr::TToolPanelMgr(TfrmButtons *catalogue) : TToolPanelMgr(Global().ToolbarsKey(), catalogue) {}

TToolPanelMgr::~TToolPanelMgr()
{
    // The callback holds this manager's address, so it is cleared here; the catalogue must still
    // exist at this point.
    if (catalogue_)
        catalogue_->OnClosed = nullptr;
}

// The order of calls decides the storage: the first panel is Toolbar0, the second Toolbar1, and
// further ones are neither loaded nor saved. The panel is not owned, and its callbacks point to
// this manager.
void TToolPanelMgr::AddPanel(TToolPanel *panel)
{
    if (!panel)
        return;
    panels_.push_back(panel);
    panel->ClickTarget = [this](QObject *sender) {
        if (ClickTarget)
            ClickTarget(sender);
    };
    panel->OnRightClick = [this] { ToggleCustomise(); };
}

void TToolPanelMgr::LoadLayouts()
{
    if (panels_.size() > 0)
        panels_[0]->LoadLayout(toolbars_.GetString("Toolbar0", "00"));
    if (panels_.size() > 1)
        panels_[1]->LoadLayout(toolbars_.GetString("Toolbar1", "00"));
}

bool TToolPanelMgr::SaveLayouts()
{
    bool stored = true;
    // The write stands before "&& stored" so that it is always carried out: a failure on the first
    // panel does not keep the second from being saved.
    if (panels_.size() > 0)
        stored = toolbars_.WriteString("Toolbar0", panels_[0]->LayoutString()) && stored;
    if (panels_.size() > 1)
        stored = toolbars_.WriteString("Toolbar1", panels_[1]->LayoutString()) && stored;
    return stored;
}

void TToolPanelMgr::ToggleCustomise()
{
    if (!customise_)
        SaveLayouts();
    // Switched before the catalogue is hidden below, so a close callback arriving from there finds
    // the mode already off and does not toggle again.
    customise_ = !customise_;
    for (TToolPanel *panel : panels_) {
        // A child widget does not paint its window colour by itself; without this the grey of
        // customise mode would not show.
        panel->setAutoFillBackground(customise_);
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, customise_ ? QColor(192, 192, 192)
                                                      : QApplication::palette().color(QPalette::Button));
        panel->setPalette(palette);
        panel->setToolTip(customise_ ? kFinishHint : kLeaveHint);
        panel->SetCustomise(customise_);
    }
    if (catalogue_)
        catalogue_->setVisible(customise_);
    if (customise_)
        WatchControls();
    // Leaving saves what the user arranged: a layout the registry could not
    // keep on disk is told, or the next start would bring the old one back
    // without a word.
    if (!customise_ && !SaveLayouts())
        ErrorMessage(
            "The toolbar layouts could not be saved, so Orvane will not have them at its next start.");
    // Called last, after the save was tried, and also when it failed.
    if (!customise_ && OnCustomiseEnded)
        OnCustomiseEnded();
}

// ---- TToolPanelLite ----

TToolPanelLite::TToolPanelLite(const TfrmButtons &catalogue, const TRegLink &toolbars, QWidget *owner)
    : QFrame(owner), catalogue_(catalogue), toolbars_(toolbars)
{
    setFrameStyle(QFrame::NoFrame);
    hide();
}

TToolPanelLite::TToolPanelLite(const TfrmButtons &catalogue, QWidget *owner)
    : TToolPanelLite(catalogue, Global().ToolbarsKey(), owner)
{
}

void TToolPanelLite::Place(QWidget *parent, TPanelAlign alignment)
{
    setParent(parent);
    setFixedHeight(36);
    setFrameStyle(QFrame::NoFrame);
    JoinParentLayout(this, parent, alignment);
    show();
}

TToolBtnLite *TToolPanelLite::AddButton(uint8_t id)
{
    auto *button = new TToolBtnLite(this);
    const TToolData &entry = catalogue_.ToolData(id);
    button->Id = entry.Id;
    button->setToolTip(QString::fromStdString(entry.Hint));
    // Uses the lite glyph, not the entry's own, so a tool missing from the lite table gets a
    // button without a picture.
    SetButtonGlyph(*button, TfrmButtons::MakeButtonGlyph(catalogue_.LiteGlyph(id)));
    if (id == 0)
        button->setFixedWidth(12);
    QObject::connect(button, &QToolButton::clicked, this, [this, button] {
        if (ClickTarget)
            ClickTarget(button);
    });
    button->show();
    return button;
}

TDivider *TToolPanelLite::AddDivider()
{
    auto *divider = new TDivider(this);
    divider->setGeometry(divider->x(), 2, 2, height() - 6);
    divider->show();
    return divider;
}

// Replaces every direct child, so it must not run from a click of one of the buttons. With buttons
// 28 wide, the ids 7, 0, 8 give a button at x 4, a divider at 36 and a button at 42.
void TToolPanelLite::AddButtons(const std::vector<uint8_t> &ids)
{
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        delete child;
    int x = 4;
    for (const uint8_t id : ids) {
        if (id == 0) {
            AddDivider()->move(x, 2);
            x += 6;
        } else {
            TToolBtnLite *button = AddButton(id);
            button->move(x, 4);
            x += button->width() + 4;
        }
    }
}

// Reads the same value as the manager's first panel, but acts only if the header's second digit is
// 1; otherwise the present buttons stay as they are. LayoutString writes the header 00, so a
// layout saved by the manager is not taken here.
void TToolPanelLite::LoadLayout()
{
    const std::string layout = toolbars_.GetString("Toolbar0", "00");
    if (layout.size() < 2 || layout[1] != '1')
        return;
    std::vector<uint8_t> ids;
    for (const int position : CataloguePositionsOfString(layout, 2))
        ids.push_back(TfrmButtons::ToolOfIndex(position));
    AddButtons(ids);
}
