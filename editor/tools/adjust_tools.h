// The slide and rotate tools: with the tool armed, moving the pointer over
// the map with Shift held moves (or turns about the centre of their box)
// the selected objects; letting Shift go ends the drag. The objects are
// worked on as copies during the drag, and afterwards get back their
// identifiers, labels, groups and selection. One drag is one undo step.
#pragma once

#include "editor/shell/geometry/poly.h"
#include "editor/shell/map/krt_control.h"
#include "editor/shell/tools/tool_base.h"

#include <QObject>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

inline constexpr uint8_t kSlideToolId = 73;
inline constexpr uint8_t kRotateToolId = 74;
// The end of a group's members in the item list.
inline constexpr int32_t kEndOfGroup = -1;

// One collected object.
class TAdjustItem {
public:
    // The object being moved; its copy once the drag copied it.
    IKrtObject Object;
    IKrtObject Layer;
    int32_t Type = 0; // ObjectType, or kEndOfGroup
    std::string PrimaryID;
    std::string SecondaryID;
    // The layers of the identifier labels, 0 for none.
    int32_t PrimaryLabelLayer = 0;
    int32_t SecondaryLabelLayer = 0;
    std::string GroupName;
    // The group that holds a selected group (chosen inside it), 0 for none.
    int32_t Around = 0;
    // The starting shape (rotate tool, polylines and polygons).
    TPoly Saved;
};

class TAdjustTool : public TORVTool {
public:
    TAdjustTool(TToolMgr &mgr, uint8_t id, uint8_t undoCode);
    ~TAdjustTool() override;

    // Enabled with a selection that holds neither a page nor a raster.
    bool GetState(uint8_t id, bool &owned) override;
    // Arms the tool and latches its button for its own id; any other id
    // disarms it and releases the button. A drag still open ends first,
    // as its own undo step.
    void ToolClick(QObject *sender, uint8_t id, bool &handled) override;
    // Shift (flag 4) held: the first event activates, every event drags;
    // without Shift an active drag ends. A drag that ends with the left
    // button still down (flag 1) is finished once the button is up and the
    // control has handled its release: the control's own move of the
    // selection, which the press began, then belongs to the tool's step.
    // Shift let go anywhere in the program ends the drag too: the map sees
    // no event of the pointer once it has left for a menu or a button.
    void MapMouse(TPMap &map) override;
    // A drag under way ends on the map it began on before another is set.
    void SetMap(TPMap *map) override;

    // Collects the selection; true when anything was collected.
    virtual bool BuildList();
    virtual void Activate(int32_t x, int32_t y);
    virtual void DragStep(int32_t x, int32_t y);
    virtual void DeActivate();

    bool Armed() const { return armed_; }
    bool Dragging() const { return dragging_; }
    // A drag has ended with the button down and waits for its release.
    bool FinishPending() const { return finishPending_; }
    bool Busy() const { return busy_; }
    const std::vector<std::unique_ptr<TAdjustItem>> &Items() const { return items_; }
    TPoint Centre() const { return {centreX_, centreY_}; }

protected:
    // The tool's own move of one drag step to (x, y).
    virtual void MoveItems(int32_t x, int32_t y) = 0;
    // Whether a step to (x, y) would move the objects from where the drag
    // began.
    virtual bool Moves(int32_t x, int32_t y) const = 0;
    // Whether the drag works on a copy of the item's object; an item
    // without one is built again from its saved shape.
    virtual bool NeedsCopy(const TAdjustItem &) const { return true; }
    void AddItem(const IKrtObject &object);
    // Adds a group with its members, groups inside it with theirs.
    void AddGroup(const IKrtObject &group, int32_t around = 0);
    void ComputeCentre();
    void PostProcess();

    int32_t centreX_ = 0;
    int32_t centreY_ = 0;
    int32_t lastX_ = 0;
    int32_t lastY_ = 0;
    std::vector<std::unique_ptr<TAdjustItem>> items_;
    bool dragging_ = false;
    // The last collection found a group member the drag cannot move.
    bool refused_ = false;
    bool armed_ = false;
    bool busy_ = false;
    uint8_t undoCode_;

private:
    // Makes the copies the drag works on and discards the originals, which
    // are the selection.
    void CopyItems();
    // Calls off the operation the control began at a press of the drag,
    // once.
    void CallOffPress();
    bool pressCalledOff_ = false;
    // Selects the collected objects: a group as a whole, the others alone.
    void SelectCollected();
    // Ends the drag as an event without Shift does; Later, once no step
    // runs.
    void EndDrag();
    void EndDragLater();
    // Runs the work; a failure ends the drag and tells why.
    void Guarded(const std::function<void()> &work);
    // Runs the work once the events queued now are done, unless the map
    // changed or a step is under way by then.
    void Later(const std::function<void(TAdjustTool &)> &work);
    // Ends a drag still open (or waiting for the button) at once.
    void EndOpenDrag();
    // Whether the widget is the map's window or one inside it.
    bool OnMap(const QWidget &widget) const;
    // Watches the program's input for Shift and the button going up while
    // a drag is open or waits for the button.
    void WatchInput();
    class InputWatch;
    std::unique_ptr<InputWatch> watch_;
    // What Later queues goes with the tool.
    QObject later_;
    // Whether the left button was down at the map's last mouse event.
    bool leftHeld_ = false;
    // Where a step that arrived during the running one asked to go.
    std::optional<TPoint> next_;
    // Finishes a drag whose end waited for the button's release, after the
    // events queued now (the control's handling of the release).
    void FinishAfterRelease();
    bool finishPending_ = false;
    // Ends the drag after a failed step, telling why.
    void Abandon(const std::string &why);
};

class TSlideTool : public TAdjustTool {
public:
    explicit TSlideTool(TToolMgr &mgr, uint8_t id = kSlideToolId) : TAdjustTool(mgr, id, 37) {}

protected:
    void MoveItems(int32_t x, int32_t y) override;
    bool Moves(int32_t x, int32_t y) const override;
};

class TRotateTool : public TAdjustTool {
public:
    explicit TRotateTool(TToolMgr &mgr, uint8_t id = kRotateToolId) : TAdjustTool(mgr, id, 38) {}

    // Also keeps the starting shape of every polyline and polygon.
    bool BuildList() override;
    // Also keeps the start pointer and computes the centre.
    void Activate(int32_t x, int32_t y) override;

protected:
    void MoveItems(int32_t x, int32_t y) override;
    bool Moves(int32_t x, int32_t y) const override;
    // Lines and polygons are built again from their saved shapes at every
    // step: a copy of them would only be deleted again.
    bool NeedsCopy(const TAdjustItem &item) const override { return item.Type == otText; }

private:
    int32_t startX_ = 0;
    int32_t startY_ = 0;
};
