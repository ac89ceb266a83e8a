#include "editor/tools/adjust_tools.h"

#include "editor/shell/geometry/geometry_numbers.h"
#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/krt_move.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/tools/krt_tool.h"
#include "editor/shell/tools/tool_manager.h"
#include "platform/input_turns.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

constexpr int32_t kShiftFlag = 4;
constexpr int32_t kLeftButtonFlag = 1;
// The control's object-discard command, through its tool id.
constexpr uint8_t kDiscardToolId = 185;
// Tenths of a degree in a radian.
constexpr double kTenthsPerRadian = 572.957795;

bool IsShape(int32_t type) { return type >= otPolyline && type <= otText; }

} // namespace

// The program's input seen before any window gets it: Shift and the left
// button going up wherever the pointer is, and a press off the map (a
// menu, a button), which ends the drag before the click is done: Undo
// chosen with Shift still held must find the step closed.
class TAdjustTool::InputWatch : public QObject {
public:
    explicit InputWatch(TAdjustTool &tool) : tool_(tool) {}

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        // A press reaches its top-level window's handle before the widget
        // under the pointer: widgets alone tell where it is.
        const auto *widget = qobject_cast<const QWidget *>(receiver);
        if (event->type() == QEvent::MouseButtonPress && widget && tool_.dragging_ && !tool_.OnMap(*widget)) {
            tool_.Later([](TAdjustTool &t) { t.EndOpenDrag(); });
        } else if (event->type() == QEvent::KeyRelease) {
            const auto *key = static_cast<const QKeyEvent *>(event);
            if (key->key() == Qt::Key_Shift && !key->isAutoRepeat())
                tool_.EndDragLater();
        } else if (event->type() == QEvent::MouseButtonRelease &&
                   static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton) {
            tool_.leftHeld_ = false;
            if (tool_.finishPending_)
                tool_.FinishAfterRelease();
        }
        return false;
    }

private:
    TAdjustTool &tool_;
};

TAdjustTool::TAdjustTool(TToolMgr &mgr, uint8_t id, uint8_t undoCode) : TORVTool(mgr, id), undoCode_(undoCode)
{
}

TAdjustTool::~TAdjustTool() = default;

bool TAdjustTool::OnMap(const QWidget &widget) const
{
    const QWidget *map = map_ ? map_->Control().Widget() : nullptr;
    return map && (&widget == map || map->isAncestorOf(&widget));
}

void TAdjustTool::WatchInput()
{
    const bool open = dragging_ || finishPending_;
    if (open && !watch_) {
        watch_ = std::make_unique<InputWatch>(*this);
        QCoreApplication::instance()->installEventFilter(watch_.get());
    } else if (!open && watch_) {
        watch_.reset();
    }
}

void TAdjustTool::Guarded(const std::function<void()> &work)
{
    try {
        work();
    } catch (const EGeometryOverflow &) {
        Abandon("The objects cannot be moved there: a coordinate would leave the map's range.");
    } catch (const std::exception &e) {
        Abandon(std::string("The objects could not be moved: ") + e.what());
    }
    WatchInput();
}

void TAdjustTool::Later(const std::function<void(TAdjustTool &)> &work)
{
    // Events are taken while a step writes its trace: what they ask for
    // waits until the step is over, and for the map the drag began on. It
    // also takes its turn behind the window's input that still waits: a
    // pointer move the map has not handled yet is part of the drag, and a
    // click on Undo that came after must find the step closed.
    const QWidget *widget = map_ ? map_->Control().Widget() : nullptr;
    QPointer<QWidget> window(widget ? widget->window() : nullptr);
    QMetaObject::invokeMethod(
        &later_,
        [this, map = map_, window, work] {
            if (map != map_)
                return;
            HandleInputInTurn(window, [this, map, work] {
                if (map != map_)
                    return;
                if (busy_)
                    Later(work);
                else
                    Guarded([&] { work(*this); });
            });
        },
        Qt::QueuedConnection);
}

void TAdjustTool::EndDrag()
{
    // Shift let go with the button still down: the control moves the
    // selection when the button comes up; that move must not become a step
    // of its own after the tool's.
    if (leftHeld_) {
        dragging_ = false;
        finishPending_ = true;
    } else {
        DeActivate();
    }
}

void TAdjustTool::EndDragLater()
{
    Later([](TAdjustTool &t) {
        if (t.dragging_)
            t.EndDrag();
    });
}

void TAdjustTool::EndOpenDrag()
{
    if (finishPending_) {
        finishPending_ = false;
        dragging_ = true;
    }
    if (dragging_) {
        try {
            DeActivate();
        } catch (const std::exception &e) {
            Global().TraceError(std::string("TAdjustTool.DeActivate : ") + e.what());
        }
    }
    WatchInput();
}

bool TAdjustTool::GetState(uint8_t id, bool &owned)
{
    owned = id == id_;
    if (!owned || !map_)
        return false;
    return map_->SelectedCount() > 0 && !map_->SelectionHasType(otPage) && !map_->SelectionHasType(otRaster);
}

void TAdjustTool::ToolClick(QObject *sender, uint8_t id, bool &handled)
{
    // A drag whose end the tool never saw is closed before anything else:
    // armed again over it, the tool would copy its objects a second time.
    if (map_)
        EndOpenDrag();
    handled = id == id_;
    if (handled)
        Latch(sender, true);
    else
        Unlatch();
    armed_ = handled;
}

void TAdjustTool::SetMap(TPMap *map)
{
    if (map_ && map != map_)
        EndOpenDrag();
    armed_ = false;
    TORVTool::SetMap(map);
}

void TAdjustTool::MapMouse(TPMap &map)
{
    TORVTool::MapMouse(map);
    if (&map != map_)
        return;
    const TMouseEventArgs args = map.MouseArgs;
    const bool shift = (args.Flags & kShiftFlag) != 0;
    leftHeld_ = (args.Flags & kLeftButtonFlag) != 0;
    Guarded([&] {
        if (finishPending_) {
            if (!leftHeld_)
                FinishAfterRelease();
            return;
        }
        if (armed_ && shift && !dragging_)
            Activate(args.X, args.Y);
        if (shift && dragging_)
            DragStep(args.X, args.Y);
        if (!shift && dragging_) {
            // Not in the middle of a step that let this event in.
            if (busy_)
                EndDragLater();
            else
                EndDrag();
        }
    });
}

void TAdjustTool::Abandon(const std::string &why)
{
    Global().TraceError("TAdjustTool : " + why);
    busy_ = false;
    EndOpenDrag();
    armed_ = false;
    ErrorMessage(why);
}

void TAdjustTool::AddItem(const IKrtObject &object)
{
    const int32_t type = object.ObjectType();
    if (type == otText && object.Text().IsDerivedFromID())
        return;
    auto item = std::make_unique<TAdjustItem>();
    item->Object = object;
    item->Layer = map_->GetObject(object.hLayer());
    item->Type = type;
    item->PrimaryID = object.PrimaryID();
    item->SecondaryID = object.SecondaryID();
    const auto [primary, secondary] = map_->GetIdentifierTexts(object);
    if (primary) {
        item->PrimaryLabelLayer = primary.hLayer();
        const IKrtText label = primary.Text();
        StoreTextFont(label.FontName(), label.Size());
    }
    if (secondary)
        item->SecondaryLabelLayer = secondary.hLayer();
    if (type == otGroup)
        item->GroupName = object.Group().Name();
    items_.push_back(std::move(item));
}

void TAdjustTool::AddGroup(const IKrtObject &group, int32_t around)
{
    // The group, its members (the groups among them with theirs), and the
    // mark of its end.
    AddItem(group);
    items_.back()->Around = around;
    TMapEnumerator members(group.Group().Objects());
    for (IKrtObject m = members.Next(); m; m = members.Next()) {
        if (m.ObjectType() == otGroup)
            AddGroup(m);
        else
            AddItem(m);
    }
    auto end = std::make_unique<TAdjustItem>();
    end->Type = kEndOfGroup;
    items_.push_back(std::move(end));
}

bool TAdjustTool::BuildList()
{
    items_.clear();
    refused_ = false;
    if (!map_)
        return false;
    TMapEnumerator selected(map_->GetSelected());
    for (IKrtObject o = selected.Next(); o; o = selected.Next()) {
        if (o.ObjectType() == otGroup)
            AddGroup(o, o.hGroup());
        else if (o.hGroup() == 0)
            AddItem(o);
    }
    // A group whose members were all labels brings nothing to move. One
    // that holds what the tools cannot move (a picture, a legend) is not
    // dragged at all: the drag discards the originals, and that member
    // would go with them.
    const bool any =
        std::any_of(items_.begin(), items_.end(), [](const auto &i) { return IsShape(i->Type); });
    const bool fixed = std::any_of(items_.begin(), items_.end(), [](const auto &i) {
        return !IsShape(i->Type) && i->Type != otGroup && i->Type != kEndOfGroup;
    });
    refused_ = any && fixed;
    if (!any || fixed)
        items_.clear();
    Global().TraceNote("TAdjustTool.BuildList = " + std::to_string(items_.size()));
    return !items_.empty();
}

void TAdjustTool::Activate(int32_t x, int32_t y)
{
    Global().TraceNote("TAdjustTool.Activate()");
    dragging_ = BuildList();
    if (!dragging_) {
        // Told once: the tool lets go, or every move with Shift would ask.
        if (refused_) {
            armed_ = false;
            Unlatch();
            ErrorMessage("A selected group holds a raster, a legend or another object that cannot be slid "
                         "or rotated: nothing was moved.");
        }
        return;
    }
    lastX_ = x;
    lastY_ = y;
    pressCalledOff_ = false;
    map_->BeginUndoStep();
    WatchInput();
}

void TAdjustTool::ComputeCentre()
{
    int64_t left = INT32_MAX, right = INT32_MIN, low = INT32_MAX, high = INT32_MIN;
    for (const auto &item : items_) {
        if (!IsShape(item->Type))
            continue;
        const TBounds b = FromKrtRect(item->Object.BoundingRectangle());
        left = std::min<int64_t>(left, std::min(b.Min.x, b.Max.x));
        right = std::max<int64_t>(right, std::max(b.Min.x, b.Max.x));
        low = std::min<int64_t>(low, std::min(b.Min.y, b.Max.y));
        high = std::max<int64_t>(high, std::max(b.Min.y, b.Max.y));
    }
    if (left > right)
        return;
    centreX_ = geometry::RoundCoord(double(right) / 2 + double(left) / 2);
    centreY_ = geometry::RoundCoord(double(high) / 2 + double(low) / 2);
}

void TAdjustTool::SelectCollected()
{
    // The outermost groups and the objects outside every group.
    int depth = 0;
    for (const auto &item : items_) {
        if ((item->Type == otGroup || IsShape(item->Type)) && depth == 0)
            item->Object.PutIsSelected(true);
        if (item->Type == otGroup)
            ++depth;
        else if (item->Type == kEndOfGroup)
            --depth;
    }
}

void TAdjustTool::CallOffPress()
{
    // With the button down the control runs the press's own operation (a
    // selection frame, an object move), which the discard of the copies
    // would finish first: the frame's finish would choose other objects to
    // discard and leave the originals beside their copies. The operation
    // is called off (where none runs, the command clears the selection)
    // and the collected objects are the selection again.
    if (leftHeld_ && !pressCalledOff_) {
        pressCalledOff_ = true;
        map_->Control().Command(mCmdDeselect);
        SelectCollected();
    }
}

void TAdjustTool::CopyItems()
{
    CallOffPress();
    for (const auto &item : items_)
        if (IsShape(item->Type))
            item->Object = NeedsCopy(*item) ? map_->CopyObject(item->Object) : IKrtObject();
    // The originals are still the selection: the control discards them.
    map_->SetCommand(ToolIdToCommand(kDiscardToolId));
}

void TAdjustTool::DragStep(int32_t x, int32_t y)
{
    // A step that arrives while one runs (the trace lets waiting events in)
    // is not dropped: the running one goes on to the newest position. A
    // dropped one would leave the objects short of where the pointer last
    // was, and the texts, turned step by step, short for good.
    next_ = TPoint(x, y);
    if (busy_)
        return;
    busy_ = true;
    try {
        if (armed_)
            CallOffPress();
        while (next_) {
            const TPoint to = *next_;
            next_.reset();
            // The objects are copied at the first step that moves them: a
            // drag that never moves them leaves the map as it was.
            if (armed_) {
                if (!Moves(to.x, to.y))
                    continue;
                armed_ = false;
                CopyItems();
            }
            MoveItems(to.x, to.y);
            lastX_ = to.x;
            lastY_ = to.y;
        }
    } catch (...) {
        busy_ = false;
        next_.reset();
        lastX_ = x;
        lastY_ = y;
        throw;
    }
    busy_ = false;
}

void TAdjustTool::FinishAfterRelease()
{
    // This is the release's own event, which reaches the tool before the
    // control acts on it: the finish waits until the control has.
    Later([](TAdjustTool &t) {
        if (!t.finishPending_)
            return;
        t.finishPending_ = false;
        t.DeActivate();
    });
}

void TAdjustTool::DeActivate()
{
    Global().TraceNote("TAdjustTool.DeActivate()");
    // Armed still: no step moved the objects, none was copied. The open
    // step, empty, is dropped: no undo step, no change to save.
    const bool untouched = armed_;
    dragging_ = false;
    armed_ = false;
    finishPending_ = false;
    if (untouched) {
        Unlatch();
        map_->DropUndoStep();
        return;
    }
    try {
        PostProcess();
    } catch (...) {
        Unlatch();
        map_->HoldEvent(0);
        map_->EndUndoStep(undoCode_);
        throw;
    }
    Unlatch();
    map_->EndUndoStep(undoCode_);
}

void TAdjustTool::PostProcess()
{
    const TTraceSteps trace("TAdjustTool.PostProcess()");
    map_->HoldEvent(meSelectionChanged);
    // The groups being made again, the innermost last: a group inside a
    // group joins the one around it, and only the outermost is selected.
    std::vector<IKrtObject> groups;
    IKrtObject group;
    for (const auto &item : items_) {
        if (item->Type == otGroup) {
            const IKrtGroup g = IKrtGroup::New();
            g.PutName(item->GroupName);
            IKrtObject made = map_->AddObject(g);
            if (made) {
                made.PutPrimaryID(item->PrimaryID);
                made.PutSecondaryID(item->SecondaryID);
                if (group)
                    map_->AddToGroup(made, group);
                // A group chosen inside another goes back into it (the
                // discard of the original left that one in place).
                else if (item->Around)
                    if (const IKrtObject around = map_->GetObject(item->Around);
                        around && around.ObjectType() == otGroup)
                        map_->AddToGroup(made, around);
            }
            // A group that could not be made leaves its members in the
            // group around it.
            if (made)
                group = made;
            groups.push_back(group);
            continue;
        }
        if (item->Type == kEndOfGroup) {
            if (groups.empty())
                continue;
            const IKrtObject ended = groups.back();
            groups.pop_back();
            group = groups.empty() ? IKrtObject() : groups.back();
            if (ended && !group)
                ended.PutIsSelected(true);
            continue;
        }
        if (!IsShape(item->Type))
            continue;
        // An object the drag never built again comes back as it started.
        if (!item->Object && item->Saved.Count() > 0)
            item->Object = map_->AddPolyGeometry(item->Saved, item->Layer);
        if (!item->Object)
            continue;
        const IKrtObject &o = item->Object;
        if (group)
            map_->AddToGroup(o, group);
        if (!item->PrimaryID.empty())
            o.SetPrimaryIDEx(item->PrimaryID, item->PrimaryLabelLayer > 0);
        if (!item->SecondaryID.empty())
            o.SetSecondaryIDEx(item->SecondaryID, item->SecondaryLabelLayer > 0);
        if (item->PrimaryLabelLayer > 0 || item->SecondaryLabelLayer > 0) {
            const auto [primary, secondary] = map_->GetIdentifierTexts(o);
            if (primary && item->PrimaryLabelLayer > 0)
                primary.PuthLayer(item->PrimaryLabelLayer);
            if (secondary && item->SecondaryLabelLayer > 0)
                secondary.PuthLayer(item->SecondaryLabelLayer);
        }
        o.PutIsSelected(!group);
    }
    map_->HoldEvent(0);
    map_->FireEvent(meSelectionChanged);
    mgr_.RefreshUITools();
}

// --- Slide ---

void TSlideTool::MoveItems(int32_t x, int32_t y)
{
    const int64_t dx = int64_t(x) - lastX_;
    const int64_t dy = int64_t(y) - lastY_;
    if (dx == 0 && dy == 0)
        return;
    // Every object must fit where it goes before any moves.
    for (const auto &item : items_) {
        if (!IsShape(item->Type))
            continue;
        const TBounds b = FromKrtRect(item->Object.BoundingRectangle());
        for (const int64_t v : {b.Min.x + dx, b.Max.x + dx})
            geometry::CheckedCoord(v);
        for (const int64_t v : {b.Min.y + dy, b.Max.y + dy})
            geometry::CheckedCoord(v);
    }
    for (const auto &item : items_)
        if (IsShape(item->Type))
            MoveKrtObjectBy(item->Object, dx, dy);
}

bool TSlideTool::Moves(int32_t x, int32_t y) const { return x != lastX_ || y != lastY_; }

// --- Rotate ---

bool TRotateTool::Moves(int32_t x, int32_t y) const
{
    auto bearing = [&](int32_t px, int32_t py) {
        return std::atan2(double(py) - centreY_, double(px) - centreX_);
    };
    return bearing(x, y) != bearing(startX_, startY_);
}

bool TRotateTool::BuildList()
{
    if (!TAdjustTool::BuildList())
        return false;
    for (const auto &item : items_)
        if (item->Type == otPolyline || item->Type == otPolygon)
            FromKrtPoly(item->Saved, item->Object.Poly());
    return true;
}

void TRotateTool::Activate(int32_t x, int32_t y)
{
    TAdjustTool::Activate(x, y);
    if (!dragging_)
        return;
    startX_ = x;
    startY_ = y;
    ComputeCentre();
}

void TRotateTool::MoveItems(int32_t x, int32_t y)
{
    const TPoint centre(centreX_, centreY_);
    auto bearing = [&](int32_t px, int32_t py) {
        return std::atan2(double(py) - centreY_, double(px) - centreX_);
    };
    const double turn = bearing(x, y) - bearing(startX_, startY_);
    const double step = bearing(x, y) - bearing(lastX_, lastY_);
    // No turn yet (the step that activates the tool): the shapes are their
    // starting ones and the texts stay.
    if (turn == 0 && step == 0)
        return;
    // Every new shape and position is worked out before anything changes,
    // so a step that would leave the coordinate range changes nothing.
    std::vector<TPoly> shapes(items_.size());
    std::vector<TPoint> positions(items_.size());
    std::vector<IKrtText> texts(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) {
        const TAdjustItem &item = *items_[i];
        if (item.Type == otPolyline || item.Type == otPolygon) {
            shapes[i] = item.Saved;
            shapes[i].RotateAbout(centre, turn);
        } else if (item.Type == otText) {
            texts[i] = item.Object.Text();
            const IKrtPoint p = texts[i].Position();
            positions[i] = TPoint(p.x(), p.y()).RotatedAbout(centre, step);
        }
    }
    for (size_t i = 0; i < items_.size(); ++i) {
        TAdjustItem &item = *items_[i];
        if (item.Type == otPolyline || item.Type == otPolygon) {
            if (item.Object)
                map_->DeleteObject(item.Object);
            item.Object = map_->AddPolyGeometry(shapes[i], item.Layer);
        } else if (item.Type == otText) {
            const IKrtText &t = texts[i];
            t.PutPosition(ToKrtPoint(positions[i]));
            const int64_t tenths = geometry::RoundWide(step * kTenthsPerRadian);
            t.PutEscapement(int32_t(t.Escapement() + tenths));
            item.Object.PutText(t);
        }
    }
}
