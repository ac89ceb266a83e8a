/*
 * Joins one map control to the rest of the editor: the control's events arrive in the handler
 * methods, which bring the map's public fields up to date and then fire a numbered event through
 * the registry or call a single callback. Listeners receive just the map, so arguments such as
 * MouseArgs, LayerArgs and Command have to be stored before the event is fired. One event number
 * at a time can be held, and its fires are dropped meanwhile. Placement in the tab is left to a
 * helper object that watches the parent for resizes.
 */
#include "editor/shell/map/tpmap.h"
#include "editor/shell/map/trace_scope.h"

#include <QEvent>
#include <QLayout>
#include <QPointer>

// --- TEventRegistry ----------------------------------------------------------------

bool TEventRegistry::Subscribe(int number, TMapListenerCode code, void *data)
{
    // The object is not compared: a second object whose listener is the same
    // method is not subscribed to that number.
    for (size_t i = 0; i < listeners_.size(); ++i)
        if (listeners_[i].code == code && numbers_.Get(int(i)) == number)
            return false;
    // Both lists grow together, as position i in each describes the same subscription.
    listeners_.push_back({code, data});
    numbers_.Add(number);
    return true;
}

void TEventRegistry::Fire(int number)
{
    if (number == Held)
        return;
    // Listeners added during the fire are not called by it.
    const size_t count = listeners_.size();
    // Works by position and checks the size again each round, because a listener may subscribe
    // others and make the vector reallocate; the code is tested because a listener may also have
    // blanked a later entry.
    for (size_t i = 0; i < count && i < listeners_.size(); ++i)
        if (numbers_.Get(int(i)) == number && listeners_[i].code)
            listeners_[i].code(listeners_[i].data, owner_);
}

// A blanked entry no longer matches in Subscribe, so another object may then subscribe the same
// method to that number.
void TEventRegistry::Unsubscribe(void *data)
{
    // Entries are blanked, not erased, so that a fire in progress keeps its
    // positions.
    for (Listener &l : listeners_)
        if (l.data == data)
            l = {nullptr, nullptr};
}

// --- TPMap -------------------------------------------------------------------------

TPMap::TPMap(QWidget *tab, const CLSID &controlClass) : control_(IMap::Create(controlClass))
{
    const TTraceScope trace("TPMap.Create()");
    if (QWidget *w = control_.Widget(); w && tab) {
        w->setParent(tab);
        if (tab->layout())
            tab->layout()->addWidget(w);
        w->show();
    }
    control_.PutOffscreenDrawing(false);
    control_.UnitsSet(3, 4);  // metres
    control_.UnitsSet(4, 29); // hectares
    const IKrtPage page = control_.Page();
    page.PutIsPortrait(true);
    page.PutOriginX(0);
    page.PutOriginY(0);
    page.PutScale(2500.0);
    control_.PutPage(page);
    // Connected after the units and the page are set, so events raised by those settings do not
    // reach this object's handlers.
    events_.Connect(control_, this);
    // The control's initial layer becomes the pen-parking layer; its name's
    // no-break space (character 160) is how the editor knows its own.
    if (const IKrtObject first = FirstLayer([](const IKrtLayer &) { return true; })) {
        const IKrtLayer layer = first.Layer();
        // With this number DeleteLayer refuses to delete the layer.
        layer.PutNumber(kPenParkingLayer);
        layer.PutNoFillColor(true);
        layer.PutName("Pen\xA0Parking");
        first.PutLayer(layer);
    }
    PasteHerePending = false;
    scratchA_ = IKrtPoint::New();
    scratchB_ = IKrtPoint::New();
}

TPMap::~TPMap()
{
    // Goes first, while the widget still has its parent: the aligner's destructor reaches the tab
    // through the widget to take its event filter off.
    aligner_.reset();
    events_.Disconnect();
    // The tab owns the widget's place; the control goes with its last reference.
    if (QWidget *w = control_.Widget())
        w->setParent(nullptr);
}

int32_t TPMap::SetCommand(int32_t command)
{
    const TTraceScope trace("TPMap.SetCommand()");
    // Counted beforehand because a command may itself add layers; meContentChanged is fired when
    // the count has grown, not when it shrinks or stays.
    const int32_t before = control_.MapLayers().Count();
    const int32_t result = control_.Command(command);
    Command = command;
    FireEvent(meCommandChanged);
    if (control_.MapLayers().Count() > before)
        FireEvent(meContentChanged);
    // Command 458 arms the flag and any other command set this way clears it, so a right press,
    // which sets mCmdDeselectTool, calls off a pending paste.
    PasteHerePending = command == 458;
    return result;
}

void TPMap::SetMouseArgs(int32_t x, int32_t y, int32_t eventId, int32_t flags)
{
    MouseArgs = {x, y, eventId, flags};
}

void TPMap::SetLayerArgs(const IKrtObject &layer)
{
    // Cleared first, so no layer, or an object that is not a layer, leaves Number at -1, which
    // matches neither reserved number in DeleteLayer.
    LayerArgs = {};
    if (layer.IsNone())
        return;
    LayerArgs.Layer = layer;
    if (layer.ObjectType() != otLayer)
        return;
    if (const IKrtLayer l = layer.Layer()) {
        LayerArgs.Number = l.Number();
        LayerArgs.Name = l.Name();
    }
}

bool TPMap::Open(const std::string &fileName)
{
    const TTraceScope trace("TPMap.Open()");
    if (control_.Open(fileName) != 1)
        return false;
    FileName = fileName;
    return true;
}

bool TPMap::Save(const std::string &fileName)
{
    const TTraceScope trace("TPMap.Save()");
    FireEvent(meSaving);
    if (control_.Save(fileName) == 0)
        return false;
    FileName = fileName;
    FireEvent(meSaved);
    return true;
}

void TPMap::MouseEvent(int32_t x, int32_t y, int32_t eventId, int32_t flags)
{
    // A right press or a left double-click drops the drawing tool, a middle
    // press pans; event 1 listeners already see the new command.
    if (eventId == kMouseRightDown || eventId == kMouseLeftDouble)
        SetCommand(mCmdDeselectTool);
    else if (eventId == kMouseMiddleDown)
        SetCommand(mCmdPan);
    // Stored after the command change, so listeners of meCommandChanged still see the arguments of
    // the previous mouse event.
    SetMouseArgs(x, y, eventId, flags);
    FireEvent(meMouse);
    // Listeners of mePasteHerePlaced find the place in MouseArgs and the flag still set; clearing
    // it afterwards keeps the next event 514 from firing it again.
    if (eventId == 514 && PasteHerePending) {
        FireEvent(mePasteHerePlaced);
        PasteHerePending = false;
    }
}

void TPMap::SelectionChanged(int32_t)
{
    if (Registry.Held == meSelectionChanged) {
        // HoldEvent works the types out when the hold ends, so many changes cost one update; the
        // event itself is not fired by that release.
        selectionTypesStale_ = true;
        return;
    }
    UpdateSelectionTypes();
    FireEvent(meSelectionChanged);
}

void TPMap::DisplayScaleChanged(double scale)
{
    if (OnScaleChanged)
        OnScaleChanged(*this, scale);
}

void TPMap::Progress(int32_t operationId, int32_t progress)
{
    if (OnProgress)
        OnProgress(*this, operationId, progress);
}

void TPMap::UndoRedoCaption(int32_t undoOrRedo, int32_t tool)
{
    // Stored ahead of the callback, so it can already read the new codes from the map.
    if (undoOrRedo == kNextUndoReport)
        NextUndoCode = tool;
    else if (undoOrRedo == kNextRedoReport)
        NextRedoCode = tool;
    if (OnUndoRedoCaption)
        OnUndoRedoCaption(*this, undoOrRedo, tool);
}

void TPMap::HelpCall(int32_t)
{
    if (OnHelpCall)
        OnHelpCall(*this);
}

void TPMap::ObjectAdd()
{
    if (OnObjectAdded)
        OnObjectAdded(*this);
}

void TPMap::ObjectAddEvent(int32_t) { ObjectAdd(); }

namespace {

// Keeps a widget aligned in its parent: placed again whenever the parent
// resizes.
class TAligner : public QObject {
public:
    TAligner(QWidget *widget, TPMap::TAlign align) : widget_(widget), align_(align)
    {
        widget->parentWidget()->installEventFilter(this);
        Place();
    }
    ~TAligner() override
    {
        if (widget_ && widget_->parentWidget())
            widget_->parentWidget()->removeEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Compared with the present parent, so a resize of a former parent is ignored once the
        // widget has moved.
        if (widget_ && watched == widget_->parentWidget() && event->type() == QEvent::Resize)
            Place();
        return false;
    }

private:
    void Place()
    {
        if (!widget_ || !widget_->parentWidget())
            return;
        const QRect area = widget_->parentWidget()->rect();
        QRect r = widget_->geometry();
        switch (align_) {
        case TPMap::alTop:
            r = {area.left(), area.top(), area.width(), r.height()};
            break;
        case TPMap::alBottom:
            // QRect's bottom is top + height - 1, hence the + 1: in an area 300 high from 0,
            // bottom is 299 and a widget 40 high starts at 260.
            r = {area.left(), area.bottom() + 1 - r.height(), area.width(), r.height()};
            break;
        case TPMap::alLeft:
            r = {area.left(), area.top(), r.width(), area.height()};
            break;
        case TPMap::alRight:
            r = {area.right() + 1 - r.width(), area.top(), r.width(), area.height()};
            break;
        case TPMap::alClient:
            r = area;
            break;
        case TPMap::alNone:
            return;
        }
        widget_->setGeometry(r);
    }

    QPointer<QWidget> widget_;
    TPMap::TAlign align_;
};

} // namespace

void TPMap::SetAlign(TAlign align)
{
    const TTraceScope trace("TPMap.SetAlign()");
    // The old aligner goes even when nothing replaces it, so alNone leaves the control where it
    // stands and stops following the tab.
    aligner_.reset();
    QWidget *w = control_.Widget();
    if (!w || !w->parentWidget())
        return;
    // A layout of the tab would place the control its own way.
    if (QLayout *layout = w->parentWidget()->layout())
        layout->removeWidget(w);
    if (align != alNone)
        aligner_ = std::make_unique<TAligner>(w, align);
}

bool TPMap::DeleteLayer(const IKrtObject &layer)
{
    const TTraceScope trace("TPMap.DeleteLayer()");
    SetLayerArgs(layer);
    const bool refused = LayerArgs.Number == kPageOutlineLayer || LayerArgs.Number == kPenParkingLayer;
    LayerDeleteRefused = refused;
    if (!refused)
        FireEvent(meLayerDeleting);
    bool deleted = false;
    // Reads the member again instead of the local, since a listener of meLayerDeleting may have
    // set it to refuse.
    if (LayerDeleteRefused) {
        FireEvent(meLayerDeleteRefused);
    } else if (!layer.IsNone() && layer.ObjectType() == otLayer) {
        // The object collection's Remove answers 0 whatever happened: the
        // layer went only when its handle reads as no object afterwards.
        const int32_t handle = layer.hObject();
        if (handle > 0) {
            const IKrtObjects objects = control_.MapObjects();
            objects.Remove(handle);
            deleted = objects.Item(handle).ObjectType() == otNone;
        }
        if (deleted)
            FireEvent(meObjectsRemoved);
    }
    // Cleared after the last event, so listeners of the refusal or the removal can still read
    // which layer was meant.
    SetLayerArgs(IKrtObject());
    return deleted;
}
