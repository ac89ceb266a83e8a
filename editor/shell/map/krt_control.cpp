/*
 * Drives the map control and its objects through COM automation. The typed object classes call
 * members by name through KrtDispatch, which turns failures into ControlException, while the
 * Variant functions convert the results. IMap's own calls go through CallMember with a member
 * constant instead. Events travel the other way: MapEventConnection advises an EventSinkObject to
 * the control, and this unpacks each event for the host's IMapEvents. The host's sink is held by
 * bare pointer, so it has to outlive the connection.
 */
#include "editor/shell/map/krt_control.h"

#include "platform/automation_control.h"
#include "platform/automation_creation.h"
#include "platform/automation_enum.h"

#include <span>
#include <vector>

ControlException::ControlException(int32_t code, const std::string &text)
    : std::runtime_error(text), code_(code), text_(text)
{
}

namespace {

std::string HresultText(HRESULT hr)
{
    switch (hr) {
    case DISP_E_UNKNOWNNAME:
    case DISP_E_MEMBERNOTFOUND:
        return "no such member";
    case DISP_E_TYPEMISMATCH:
        return "type mismatch";
    case DISP_E_BADPARAMCOUNT:
        return "wrong number of arguments";
    case DISP_E_OVERFLOW:
        return "overflow";
    case E_POINTER:
        return "no object";
    default:
        return "the call failed";
    }
}

// For DISP_E_EXCEPTION the object's own error is used: wCode when it is not zero, else scode. Any
// other failure keeps the HRESULT as its code.
[[noreturn]] void Throw(std::string_view member, HRESULT hr, EXCEPINFO &info)
{
    int32_t code = hr;
    std::string text;
    if (hr == DISP_E_EXCEPTION) {
        code = info.wCode ? int32_t(info.wCode) : info.scode;
        text = BstrToWindows1252(info.bstrDescription);
    }
    // The description has to be copied into text before this clears the structure.
    ClearExcepInfo(&info);
    // Also reached when the object raised an exception without a description. A missing member
    // reads, for example, "Theme: no such member".
    if (text.empty())
        text = std::string(member) + ": " + HresultText(hr);
    throw ControlException(code, text);
}

} // namespace

// VARIANT_NOVALUEPROP keeps the conversion from reading an object's default property, so an object
// is refused here and not silently turned into a number. The other conversions below use it for
// the same reason.
int32_t VariantLong(const Variant &v)
{
    Variant r;
    if (FAILED(VariantChangeType(&r, &v, VARIANT_NOVALUEPROP, VT_I4)))
        throw ControlException(DISP_E_TYPEMISMATCH, "not a number");
    return r.lVal;
}

double VariantDouble(const Variant &v)
{
    Variant r;
    if (FAILED(VariantChangeType(&r, &v, VARIANT_NOVALUEPROP, VT_R8)))
        throw ControlException(DISP_E_TYPEMISMATCH, "not a number");
    return r.dblVal;
}

bool VariantBool(const Variant &v)
{
    Variant r;
    if (FAILED(VariantChangeType(&r, &v, VARIANT_NOVALUEPROP, VT_BOOL)))
        throw ControlException(DISP_E_TYPEMISMATCH, "not a Boolean");
    // An automation True is -1, not 1, so the test is against VARIANT_FALSE.
    return r.boolVal != VARIANT_FALSE;
}

std::string VariantString(const Variant &v)
{
    // Empty and Null mean no text and give an empty string before any conversion is tried.
    if (v.vt == VT_EMPTY || v.vt == VT_NULL)
        return {};
    Variant r;
    if (FAILED(VariantChangeType(&r, &v, VARIANT_NOVALUEPROP, VT_BSTR)))
        throw ControlException(DISP_E_TYPEMISMATCH, "not a text");
    return BstrToWindows1252(r.bstrVal);
}

// An empty pointer comes back for Empty, Null, a null dispatch pointer, and an unknown object that
// does not offer IDispatch. Other types, such as a number, throw. Callers therefore have to test
// the result before using it as an object.
ComPtr<IDispatch> VariantObject(const Variant &v)
{
    if (v.vt == VT_DISPATCH)
        return ComPtr<IDispatch>(v.pdispVal);
    if (v.vt == VT_UNKNOWN && v.punkVal) {
        ComPtr<IDispatch> d;
        v.punkVal->QueryInterface(IDispatch::kIid, d.putVoid());
        return d;
    }
    if (v.vt == VT_EMPTY || v.vt == VT_NULL)
        return {};
    throw ControlException(DISP_E_TYPEMISMATCH, "not an object");
}

// --- KrtDispatch ---------------------------------------------------------------

bool KrtDispatch::HasMember(std::string_view name) const
{
    // A missing object answers false and does not throw. The member is only looked up by name, not
    // called, so asking does not run it.
    if (!object_)
        return false;
    const std::string names[1] = {std::string(name)};
    DISPID id = DISPID_UNKNOWN;
    return SUCCEEDED(object_->GetIDsOfNames(names, std::span<DISPID>(&id, 1)));
}

// The common path of Get and Call, which differ only in the flag. Throw clears the exception
// information on failure, so it is cleared here only on success.
Variant KrtDispatch::Invoke(std::string_view name, WORD flags, std::initializer_list<Variant> args) const
{
    EXCEPINFO info{};
    HRESULT hr = S_OK;
    Variant r = CallByName(object_.get(), name, flags, std::span<const Variant>(args.begin(), args.size()),
                           &hr, &info);
    if (FAILED(hr))
        Throw(name, hr, info);
    ClearExcepInfo(&info);
    return r;
}

Variant KrtDispatch::Get(std::string_view name, std::initializer_list<Variant> args) const
{
    return Invoke(name, DISPATCH_PROPERTYGET, args);
}

Variant KrtDispatch::Call(std::string_view name, std::initializer_list<Variant> args) const
{
    return Invoke(name, DISPATCH_METHOD, args);
}

// Goes through PutByName and not Invoke, but reports failures in the same way.
void KrtDispatch::Put(std::string_view name, const Variant &value) const
{
    EXCEPINFO info{};
    const HRESULT hr = PutByName(object_.get(), name, value, &info);
    if (FAILED(hr))
        Throw(name, hr, info);
    ClearExcepInfo(&info);
}

int32_t KrtDispatch::GetLong(std::string_view name) const { return VariantLong(Get(name)); }
double KrtDispatch::GetDouble(std::string_view name) const { return VariantDouble(Get(name)); }
bool KrtDispatch::GetBool(std::string_view name) const { return VariantBool(Get(name)); }
std::string KrtDispatch::GetString(std::string_view name) const { return VariantString(Get(name)); }
ComPtr<IDispatch> KrtDispatch::GetObject(std::string_view name) const { return VariantObject(Get(name)); }

ComPtr<IDispatch> KrtDispatch::Create(std::string_view progId)
{
    ComPtr<IDispatch> object;
    const HRESULT hr = CreateObject(progId, IDispatch::kIid, object.putVoid());
    // A creation that reports success but gives no object is also an error, so callers can use the
    // result without testing it.
    if (FAILED(hr) || !object)
        throw ControlException(hr, "cannot create " + std::string(progId));
    return object;
}

// --- The typed classes -----------------------------------------------------------

IKrtPoint IKrtPoint::New() { return IKrtPoint(Create(kKrtPointProgId)); }
IKrtRect IKrtRect::New() { return IKrtRect(Create(kKrtRectProgId)); }
IKrtPoly IKrtPoly::New() { return IKrtPoly(Create(kKrtPolyProgId)); }
IKrtLayer IKrtLayer::New() { return IKrtLayer(Create(kKrtLayerProgId)); }
IKrtText IKrtText::New() { return IKrtText(Create(kKrtTextProgId)); }
IKrtRaster IKrtRaster::New() { return IKrtRaster(Create(kKrtRasterProgId)); }
IKrtGroup IKrtGroup::New() { return IKrtGroup(Create(kKrtGroupProgId)); }

IStdFont IStdFont::New() { return IStdFont(Create("StdFont")); }

// Bold is switched off explicitly, so the font does not depend on the default of a new one. A
// caller wanting bold sets it afterwards, as TLabelLook::ApplyTo does.
IStdFont IStdFont::Of(std::string_view name, int32_t points)
{
    const IStdFont font = New();
    font.PutName(name);
    font.PutSize(points);
    font.PutBold(false);
    return font;
}

int32_t IStdFont::Size() const
{
    Variant v = Get("Size");
    Variant cy;
    if (FAILED(VariantChangeType(&cy, &v, VARIANT_NOVALUEPROP, VT_CY)))
        throw ControlException(DISP_E_TYPEMISMATCH, "not a font size");
    // A currency value counts ten-thousandths. Adding 2000 before the division rounds up from .8
    // only: 9.75 is 97500 + 2000 = 99500 and gives 9, while 9.8 reaches 100000 and gives 10.
    return int32_t((cy.cyVal.int64 + 2000) / 10000);
}

void IStdFont::PutSize(int32_t points) const
{
    Variant v;
    // The size is built directly as currency, the type Size converts to: 12 points are stored as
    // 120000. The multiplication is done in 64 bits so that a large size cannot overflow.
    v.vt = VT_CY;
    v.cyVal.int64 = int64_t(points) * 10000;
    Put("Size", v);
}

IKrtPoint IKrtPoints::Item(int32_t index) const
{
    return IKrtPoint(VariantObject(Get("Item", {VariantFromLong(index)})));
}

void IKrtPoints::AddXY(int32_t x, int32_t y) const
{
    Call("AddXY", {VariantFromLong(x), VariantFromLong(y)});
}

IKrtGroup IKrtLayer::Theme() const { return IKrtGroup(GetObject("Theme")); }
IKrtObjects IKrtLayer::Objects() const { return IKrtObjects(GetObject("Objects")); }
void IKrtLayer::PutTheme(const IKrtGroup &v) const { PutObject("Theme", v); }

IKrtGroup IKrtObject::Group() const { return IKrtGroup(GetObject("Group")); }
void IKrtObject::PutGroup(const IKrtGroup &v) const { PutObject("Group", v); }

void IKrtObject::SetPrimaryIDEx(std::string_view id, bool visible) const
{
    Call("SetPrimaryIDEx", {VariantFromString(id), VariantFromBool(visible)});
}

void IKrtObject::SetSecondaryIDEx(std::string_view id, bool visible) const
{
    Call("SetSecondaryIDEx", {VariantFromString(id), VariantFromBool(visible)});
}

void IKrtObject::Move(int32_t x, int32_t y) const { Call("Move", {VariantFromLong(x), VariantFromLong(y)}); }

// An object that is itself a layer gives its own layer, not one it might lie on. For other objects
// the layer is looked up by handle among the map's layers. No object, type otNone or a handle of 0
// or below gives an empty layer.
IKrtLayer ObjectLayer(const IKrtObject &object, const IMap &map)
{
    if (object.IsNone())
        return {};
    const int32_t type = object.ObjectType();
    if (type == otLayer)
        return object.Layer();
    if (type == otNone)
        return {};
    const int32_t handle = object.hLayer();
    if (handle <= 0)
        return {};
    const IKrtObject layer = map.MapLayers().Item(handle);
    // What the handle leads to is checked to be a layer before it is read as one.
    return layer && layer.ObjectType() == otLayer ? layer.Layer() : IKrtLayer();
}

// The two Item forms call the same member; the type of the Variant, long or text, tells a handle
// from a key.
IKrtObject IKrtObjects::Item(int32_t handle) const
{
    return IKrtObject(VariantObject(Get("Item", {VariantFromLong(handle)})));
}

IKrtObject IKrtObjects::Item(std::string_view key) const
{
    return IKrtObject(VariantObject(Get("Item", {VariantFromString(key)})));
}

ComPtr<IUnknown> IKrtObjects::NewEnum() const
{
    const Variant v = Get("_NewEnum");
    // An IDispatch is also an IUnknown and both lie in the same place in the Variant, so punkVal
    // can be read for either type. Anything else gives no enumerator.
    if ((v.vt == VT_UNKNOWN || v.vt == VT_DISPATCH) && v.punkVal)
        return ComPtr<IUnknown>(v.punkVal);
    return {};
}

int32_t IKrtObjects::Add(const KrtDispatch &object) const
{
    return VariantLong(Call("Add", {VariantFromDispatch(object.get())}));
}

int32_t IKrtObjects::Remove(int32_t handle) const
{
    return VariantLong(Call("Remove", {VariantFromLong(handle)}));
}

IKrtPaper IKrtPapers::Item(int32_t index) const
{
    return IKrtPaper(VariantObject(Get("Item", {VariantFromLong(index)})));
}

IKrtPaper IKrtPapers::Item(std::string_view name) const
{
    return IKrtPaper(VariantObject(Get("Item", {VariantFromString(name)})));
}

void IKrtPage::FitToObjects(bool selected, bool printable, int32_t horizontal, int32_t vertical) const
{
    Call("FitToObjects", {VariantFromBool(selected), VariantFromBool(printable), VariantFromLong(horizontal),
                          VariantFromLong(vertical)});
}

// --- IMap ------------------------------------------------------------------------

IMap IMap::Create(const CLSID &clsid)
{
    ComPtr<IDispatch> object;
    const HRESULT hr = CoCreateInstance(clsid, nullptr, IDispatch::kIid, object.putVoid());
    if (FAILED(hr) || !object)
        throw ControlException(hr, "cannot create the map control " + GuidToString(clsid));
    return IMap(std::move(object));
}

// Fetching the class factory gets the control's server ready without making a control. The result
// is not looked at: a failure here goes unreported, and Create raises its own when the control is
// really needed.
void IMap::Preload(const CLSID &clsid)
{
    ComPtr<IClassFactory> factory;
    CoGetClassObject(clsid, IClassFactory::kIid, factory.putVoid());
}

// Null when there is no control or it does not offer IControlWidget. The reference to the site
// ends on return, so the plain pointer keeps nothing alive.
QWidget *IMap::Widget() const
{
    if (!object_)
        return nullptr;
    ComPtr<IControlWidget> site;
    if (object_->QueryInterface(IControlWidget::kIid, site.putVoid()) != S_OK || !site)
        return nullptr;
    return site->Widget();
}

int32_t IMap::Open(std::string_view fileName) const { return CallMember<MapMember::Open>(fileName); }

int32_t IMap::Save(std::string_view fileName) const { return CallMember<MapMember::Save>(fileName); }

int32_t IMap::Command(int32_t command) const { return CallMember<MapMember::Command>(command); }
int32_t IMap::Export(int32_t sheetWindow) const { return CallMember<MapMember::Export>(sheetWindow); }

int32_t IMap::ExportEx(std::string_view exportName, std::string_view fileName, bool showDialog) const
{
    return CallMember<MapMember::ExportEx>(exportName, fileName, showDialog);
}

int32_t IMap::ImportEx(std::string_view importName, std::string_view fileName, bool showDialog) const
{
    return CallMember<MapMember::ImportEx>(importName, fileName, showDialog);
}

int32_t IMap::UnitsGet(int32_t which) const { return CallMember<MapMember::UnitsGet>(which); }

void IMap::UnitsSet(int32_t which, int32_t unit) const { CallMember<MapMember::UnitsSet>(which, unit); }

std::string IMap::UnitStringGet(int32_t unit, bool shortString) const
{
    // The flag goes to this member as an integer 1 or 0, whereas Zoom and ExportEx pass a bool.
    return CallMember<MapMember::UnitStringGet>(unit, int32_t(shortString ? 1 : 0));
}

void IMap::Zoom(const IKrtRect &rect, bool zoomIn) const { CallMember<MapMember::Zoom>(rect, zoomIn); }

void IMap::WindowToMap(const IKrtPoint &window, const IKrtPoint &map) const
{
    CallMember<MapMember::WindowToMap>(window, map);
}

bool IMap::Buffering(int32_t size, int32_t segments, int32_t endings, int32_t corners, int32_t type,
                     int32_t parallelLength, int32_t calculation) const
{
    return CallMember<MapMember::Buffering>(size, segments, endings, corners, type, parallelLength,
                                            calculation);
}

// --- Events ----------------------------------------------------------------------

void IMapEvents::MouseEvent(int32_t, int32_t, int32_t, int32_t) {}
// The event methods do nothing by default, so a host needs to override only those it uses.
void IMapEvents::SelectionChanged(int32_t) {}
void IMapEvents::DisplayScaleChanged(double) {}
void IMapEvents::Progress(int32_t, int32_t) {}
void IMapEvents::UndoRedoCaption(int32_t, int32_t) {}
void IMapEvents::HelpCall(int32_t) {}
void IMapEvents::ObjectAddEvent(int32_t) {}

namespace {

// The COM object advised to the control: turns each event by its dispatch
// id into the sink's call. Arguments arrive last first.
class EventSinkObject : public ComObject<IDispatch> {
public:
    explicit EventSinkObject(IMapEvents *sink) : sink_(sink) {}

    // Names are not supported, because the control sends its events by dispatch id.
    HRESULT GetIDsOfNames(std::span<const std::string>, std::span<DISPID>) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, WORD, DISPPARAMS &params, VARIANT *, EXCEPINFO *, UINT *) override
    {
        // Counts arguments from the first, although they are stored in reverse: of four, arg(0)
        // reads rgvarg[3]. An argument that was not sent gives an empty Variant, so a short call
        // does not read past the array.
        auto arg = [&](UINT i) -> Variant {
            if (i >= params.cArgs)
                return Variant();
            Variant v;
            // VariantCopyInd follows an argument passed by reference, so the conversions below see
            // the value itself.
            VariantCopyInd(&v, &params.rgvarg[params.cArgs - 1 - i]);
            return v;
        };
        // An argument that cannot be converted becomes 0 and does not throw, unlike VariantLong,
        // since the caller here is the control.
        auto num = [&](UINT i) {
            Variant r;
            const Variant v = arg(i);
            return SUCCEEDED(VariantChangeType(&r, &v, VARIANT_NOVALUEPROP, VT_I4)) ? r.lVal : 0;
        };
        switch (id) {
        case EVENT_MOUSEEVENT:
            sink_->MouseEvent(num(0), num(1), num(2), num(3));
            break;
        case EVENT_SELECTIONCHANGED:
            sink_->SelectionChanged(num(0));
            break;
        // The scale is the one argument read as a double; num would lose its fraction.
        case EVENT_DISPLAYSCALECHANGED: {
            Variant r;
            const Variant v = arg(0);
            sink_->DisplayScaleChanged(
                SUCCEEDED(VariantChangeType(&r, &v, VARIANT_NOVALUEPROP, VT_R8)) ? r.dblVal : 0.0);
            break;
        }
        case EVENT_PROGRESS:
            sink_->Progress(num(0), num(1));
            break;
        case EVENT_UNDOREDOCAPTION:
            sink_->UndoRedoCaption(num(0), num(1));
            break;
        case EVENT_HELPCALL:
            sink_->HelpCall(num(0));
            break;
        case EVENT_OBJECTADD:
            sink_->ObjectAddEvent(num(0));
            break;
        default:
            break; // the events a host does not hear
        }
        // Unhandled events return success too, so the control does not take them for errors.
        return S_OK;
    }

protected:
    void *FindInterface(const IID &iid) override
    {
        // The control asks for its event interface by that interface's own id. It is a dispatch
        // interface, so the plain IDispatch pointer answers for it; without this, the request
        // would go to the base class, which is asked about other ids only.
        return iid == kIMapEventsIid ? static_cast<IDispatch *>(this)
                                     : ComObject<IDispatch>::FindInterface(iid);
    }

private:
    IMapEvents *sink_;
};

} // namespace

MapEventConnection::~MapEventConnection() { Disconnect(); }

void MapEventConnection::Connect(const IMap &map, IMapEvents *sink)
{
    // One connection at most is held. The old one ends first, so it is gone even if the new one
    // then fails.
    Disconnect();
    ComPtr<IConnectionPointContainer> points;
    ComPtr<IConnectionPoint> point;
    if (!map.get() || map.get()->QueryInterface(IConnectionPointContainer::kIid, points.putVoid()) != S_OK ||
        points->FindConnectionPoint(kIMapEventsIid, point.put()) != S_OK)
        throw ControlException(CONNECT_E_NOCONNECTION, "the control has no event interface");
    // Adopt takes over the reference that the new object starts with. Once advised, the control
    // holds its own, so the local pointer may go at the end of this method.
    auto object = ComPtr<EventSinkObject>::Adopt(new EventSinkObject(sink));
    DWORD cookie = 0;
    const HRESULT hr = point->Advise(object->Identity(), &cookie);
    if (FAILED(hr))
        throw ControlException(hr, "the control refused the event sink");
    // Stored only after Advise succeeded, so that a failed Connect leaves nothing for Disconnect
    // to undo.
    point_ = point;
    cookie_ = cookie;
}

// May be called repeatedly: the cleared point_ makes a second call do nothing. Call it before the
// host's sink is destroyed, or let the destructor do so.
void MapEventConnection::Disconnect()
{
    if (point_)
        point_->Unadvise(cookie_);
    point_ = ComPtr<IConnectionPoint>();
    cookie_ = 0;
}
