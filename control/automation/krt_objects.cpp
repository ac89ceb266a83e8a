// KrtObjects: one set of a map's objects, and its enumerator.
#include "control/automation/krt_objects.h"

#include "control/automation/engine_bridge.h"
#include "control/automation/library_objects.h"
#include "control/automation/model_members.h"
#include "control/automation/object_ids.h"
#include "control/control_ids.h"
#include "control/krt_geometry.h"
#include "control/krtmap_module.h"
#include "control/map_ctrl.h"
#include "control/variant_values.h"
#include "engine/editing/object_finders.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/identifiers.h"
#include "engine/kernel/layer_groups.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/window_record.h"
#include "engine/view/text/window_text.h"
#include "engine/editing/window_level/window_groups.h"
#include "engine/editing/window_level/window_layers.h"
#include "engine/editing/window_level/window_objects.h"
#include "engine/window/window_queries.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_set>

using namespace model;

namespace {

// Starting capacity in bytes that ToString reserves for the dump. It is not a limit, since the
// string still grows past it.
constexpr size_t kDumpStartSize = 1000000;
// Size of the buffer for one text, its closing zero included, so the dump shows at most 2047 bytes
// of a text.
constexpr size_t kTextDumpLength = 2048;
// Bytes of a face name that are checked and shown. The buffer in ToString is one byte longer to
// hold the closing zero.
constexpr size_t kFaceDumpLength = 32;

// The element name of an engine class in the dump; empty for the others.
const char *TypeName(uint16_t classId, bool groups)
{
    // A group gets its name only when the caller asks for it: ToString passes true for the list of
    // identifiers and false for the list of objects, where a group ends up with an empty Type
    // element.
    if (classId == CLASS_GROUP)
        return groups ? "Group" : "";
    static constexpr std::pair<uint16_t, const char *> kNames[] = {
        {CLASS_POLYGON, "Polygon"}, {CLASS_POLYLINE, "Polyline"}, {CLASS_TEXT, "Text"},
        {CLASS_LEGEND, "Legend"},   {CLASS_BITMAP, "Raster"},     {CLASS_PAGE, "Page"},
        {CLASS_NAIL, "Nail"},       {CLASS_LAYER, "Layer"}};
    for (const auto &[id, name] : kNames)
        if (id == classId)
            return name;
    // An empty string rather than null, because callers pass the result straight on as an
    // element's value.
    return "";
}

// A face name the dump can show: none of its bytes before the first zero
// (at most 32) is a control character or outside ASCII.
bool PlainFace(const char *face)
{
    // The zero test comes after the length test, so a name that fills all 32 bytes without a zero
    // is not read beyond them. An empty name passes as plain.
    for (size_t i = 0; i < kFaceDumpLength && face[i]; ++i) {
        const auto b = static_cast<unsigned char>(face[i]);
        if (b < 32 || b >= 128)
            return false;
    }
    return true;
}

// A text as element content: the five markup characters as their entities;
// a line break as a character reference, so that an element stays on its
// one line and a reader gets the text back as it stands (a parser would
// turn a raw CR LF into LF); a tab as it is (element content keeps it, and
// the page layer's name begins with one); any other control code, which
// XML cannot carry at all, as a question mark, so that the dump stays well
// formed.
void AppendEscaped(std::string &out, const char *text)
{
    for (const char *p = text; *p; ++p) {
        switch (*p) {
        case '\t':
            out += '\t';
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\r':
            out += "&#13;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            // The cast matters where char is signed: a Windows-1252 byte such as 0xE9 would
            // otherwise be negative, compare below 0x20 and turn into a question mark.
            out += static_cast<unsigned char>(*p) < 0x20 ? '?' : *p;
        }
    }
}

// One element line: <tag><child>value</child>...</tag>, CR LF.
class Line {
public:
    // The opening tag is written at once, the closing one only by Done, so children can be chained
    // in between in the order they should appear.
    explicit Line(const char *tag) : tag_(tag) { Open(text_, tag_); }
    // The value goes in as it stands, so text from the map has to pass through AppendEscaped
    // first. Child("Name", "A") appends <Name>A</Name>.
    Line &Child(const char *name, const std::string &value)
    {
        Open(text_, name);
        text_.append(value);
        Close(text_, name);
        return *this;
    }
    Line &Number(const char *name, int64_t value) { return Child(name, std::to_string(value)); }
    // Closes a copy and leaves the collected text open, so calling it does not change the object.
    // Line("Layer").Number("Number", 3).Done() gives <Layer><Number>3</Number></Layer> followed by
    // CR LF.
    std::string Done() const
    {
        std::string line = text_;
        Close(line, tag_);
        line.append("\r\n");
        return line;
    }

private:
    static void Open(std::string &out, std::string_view tag)
    {
        out.push_back('<');
        out.append(tag);
        out.push_back('>');
    }
    static void Close(std::string &out, std::string_view tag)
    {
        out.append("</");
        out.append(tag);
        out.push_back('>');
    }
    std::string tag_;
    std::string text_;
};

// Handles appear in the dump as signed 32-bit numbers, the same form in which ResolveKey takes a
// number as a key. A handle with all 32 bits set is shown as -1.
int32_t Signed(OBJHANDLE h) { return int32_t(h); }

} // namespace

// --- KrtObjects --------------------------------------------------------------------

std::shared_ptr<const MemberTable> KrtObjects::Table()
{
    using O = DispatchObject;
    using C = MemberCall;
    // Builds both spatial queries from one body. The flag decides the argument list as well as how
    // the area is read, so the two must stay in step: only the rectangle form has a second
    // argument to read.
    auto query = [](const char *name, bool byPoint) {
        MemberInfo m = Method(
            name, VT_DISPATCH,
            byPoint ? std::vector<VARTYPE>{VT_VARIANT} : std::vector<VARTYPE>{VT_VARIANT, VT_BOOL},
            [byPoint](O &o, C &c) {
                KrtObjects &self = Self<KrtObjects>(o);
                MAP_COORDRECT area{};
                bool enclosed = false;
                if (byPoint) {
                    KrtPoint *p = AsKrtPoint(c.Dispatch(0));
                    if (!p) {
                        // An argument that is no point gives a null object, and the set is left as
                        // it was. The rectangle form below answers the same way.
                        c.SetDispatch(nullptr);
                        return;
                    }
                    // A point is searched as a rectangle whose corners coincide: the point (5, 7)
                    // becomes {5, 7, 5, 7}. The enclosed flag stays false for it.
                    area = {p->x, p->y, p->x, p->y};
                } else {
                    KrtRect *r = AsKrtRect(c.Dispatch(0));
                    if (!r) {
                        c.SetDispatch(nullptr);
                        return;
                    }
                    area = {r->left, r->top, r->right, r->bottom};
                    enclosed = c.Bool(1);
                }
                self.Narrow(area, enclosed);
                // The query returns this same set, narrowed, and not a new one, so the caller
                // needs a reference of its own. Without it the caller's release would use up a
                // reference that belongs to someone else.
                self.AddRef();
                c.SetDispatch(&self);
            },
            byPoint ? 0 : 1);
        if (!byPoint)
            m.aliases = {"QueryByMapRect"};
        return m;
    };
    // Built on the first call and then shared by all sets. This is why the handlers capture no
    // object and get theirs through the first parameter.
    static const auto table = LibraryTable(ClassInfo{
        .className = "KrtObjects",
        .progId = "KrtLib.KrtObjects",
        .clsid = kKrtObjectsClsid,
        .dispatchIid = kIKrtObjectsIid,
        .interfaceName = "IKrtObjects",
        .members =
            {
                ReadOnly("Count", VT_I4, [](O &o, C &c) { c.SetLong(Self<KrtObjects>(o).Count()); }),
                ReadOnly("BoundingRectangle", VT_DISPATCH,
                         [](O &o, C &c) { c.SetDispatch(Self<KrtObjects>(o).BoundingRectangle()); }),
                Method("Add", VT_I4, {VT_VARIANT},
                       [](O &o, C &c) { c.SetLong(Self<KrtObjects>(o).Add(c.Dispatch(0))); }),
                Method("Remove", VT_I4, {VT_VARIANT},
                       [](O &o, C &c) { c.SetLong(Self<KrtObjects>(o).Remove(c.arg(0))); }),
                Method("RemoveAll", VT_I4, {}, [](O &, C &c) { c.SetLong(0); }),
                Method("ToString", VT_BSTR, {},
                       [](O &o, C &c) {
                           std::optional<std::u16string> text = Self<KrtObjects>(o).ToString();
                           // The result is cleared before its type and pointer are overwritten, so
                           // that anything it already held is released. A null string under
                           // VT_BSTR counts as an empty string to a host, which is what it gets
                           // when ToString yields nothing.
                           VariantClear(&c.result());
                           c.result().vt = VT_BSTR;
                           c.result().bstrVal =
                               text ? SysAllocStringLen(reinterpret_cast<const OLECHAR *>(text->data()),
                                                        UINT(text->size()))
                                    : nullptr;
                       }),
                query("QueryByRect", false),
                query("QueryByMapPoint", true),
                [] {
                    MemberInfo item = Prop(
                        "Item", VT_VARIANT,
                        [](O &o, C &c) { c.SetDispatch(Self<KrtObjects>(o).Item(c.arg(0))); },
                        [](O &o, C &c) { Self<KrtObjects>(o).SetItem(c.arg(0), ObjectOf(c.value())); },
                        {VT_VARIANT});
                    // As the default member, Item can be left out by a host, which may write
                    // set(key) for set.Item(key).
                    item.isDefault = true;
                    return item;
                }(),
                {.name = "_NewEnum",
                 .kind = MemberKind::Property,
                 .type = VT_UNKNOWN,
                 .get =
                     [](O &o, C &c) {
                         IEnumVARIANT *e = Self<KrtObjects>(o).NewEnum();
                         // Same order as for the string: clear first, then store. The enumerator
                         // was just made by NewEnum, and its reference passes to the result
                         // without another AddRef.
                         VariantClear(&c.result());
                         c.result().vt = VT_UNKNOWN;
                         c.result().punkVal = e;
                     },
                 .readOnly = true,
                 .dispid = DISPID_NEWENUM},
            },
    });
    return table;
}

KrtObjects::KrtObjects() : DispatchObject(Table()), lock_(KrtMapModule()) {}

KrtObjects::KrtObjects(CMapCtrl *control, int32_t kind, OBJHANDLE group, OBJHANDLE layer)
    : KrtObjects(MapLink(control), kind, group, layer)
{
}

// Keeps only the handle that the kind uses and sets the other to 0. A set of group members built
// with group 12 and layer 5 stores 12 and 0, so a stray argument cannot influence later calls.
KrtObjects::KrtObjects(const MapLink &map, int32_t kind, OBJHANDLE group, OBJHANDLE layer) : KrtObjects()
{
    map_ = map;
    kind_ = kind;
    group_ = kind == kGroupMembers ? group : 0;
    layer_ = kind == kLayerMembers ? layer : 0;
}

KrtObjects::~KrtObjects() = default;

// Asks the engine afresh on each call and ignores the snapshot. A map without a record and an
// unknown kind both count as 0.
int32_t KrtObjects::LiveCount() const
{
    _WNDRES *rec = map_.record();
    if (!rec)
        return 0;
    switch (kind_) {
    case kAllObjects:
        return GetHandlesCount(rec, OTM_ANY);
    case kSelection:
        // The selection is the walk over all types with the selected flag added. BuildSnapshot
        // uses the same mask, and the two have to be changed together.
        return GetHandlesCount(rec, OTM_ANY | OTM_SELECTED);
    case kLayers:
        return GetLayersCount(rec);
    case kGroupMembers:
        // Without an array to fill, the call serves only for its count. BuildSnapshot makes the
        // same call with an array.
        return GetGroup(rec, group_, nullptr);
    case kLayerMembers: {
        // The handle was stored when the set was made, and the layer may have gone since, so its
        // class is checked before the engine is asked about it. The 0 returned here also makes
        // BuildSnapshot skip its second call.
        if (!layer_ || GetOBJectClassID(rec->kernel, layer_) != CLASS_LAYER)
            return 0;
        int32_t count = 0;
        // A null buffer of size 0 asks for the number of members alone. BuildSnapshot allocates
        // that many slots and repeats the call to get the handles.
        map_layer_Get(map_.window(), layer_, &count, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr,
                      nullptr, nullptr, nullptr, nullptr);
        return count;
    }
    case kIdentified:
        return GetIDsCount(rec);
    case kTexts:
        return GetHandlesCount(rec, OTM_TEXT);
    case kPolygons:
        return GetHandlesCount(rec, OTM_POLYGON);
    case kPolylines:
        return GetHandlesCount(rec, OTM_POLYLINE);
    default:
        return 0;
    }
}

// Fills the list that Snapshot then keeps. It expects an empty vector, since most kinds append to
// it, and leaves it empty when the map has no record.
void KrtObjects::BuildSnapshot(HandleSnapshot &out) const
{
    _WNDRES *rec = map_.record();
    if (!rec)
        return;
    const HWND window = map_.window();
    CMapObjArr found;
    auto takeFound = [&] { out.assign(found.GetData(), found.GetData() + found.GetSize()); };
    // The same walk as the count, so that an enumeration gives what Count
    // says.
    auto walk = [&](ObjTypeMask mask) {
        const std::vector<OBJHANDLE> found = GetHandlesList(rec, mask);
        out.insert(out.end(), found.begin(), found.end());
    };
    switch (kind_) {
    case kAllObjects:
        walk(OTM_ANY);
        break;
    case kSelection:
        walk(OTM_ANY | OTM_SELECTED);
        break;
    case kLayers:
        // Handle 0 both starts the walk and ends it: the call with 0 gives the first layer, and a
        // returned 0 means there is no further one.
        for (OBJHANDLE h = GetNextLayer(rec, 0); h; h = GetNextLayer(rec, h))
            out.push_back(h);
        break;
    case kGroupMembers:
        GetGroup(rec, group_, &found);
        takeFound();
        break;
    case kLayerMembers: {
        const int32_t count = LiveCount();
        if (count <= 0)
            break;
        // The slots start as 0, so one the engine does not fill is recognised by the loop below.
        std::vector<OBJHANDLE> members(size_t(count), 0);
        int32_t got = 0;
        map_layer_Get(window, layer_, &got, members.data(), count, nullptr, nullptr, 0, nullptr, nullptr,
                      nullptr, nullptr, nullptr, nullptr);
        // Bounded by the smaller of the two counts and by the first zero handle. With 5 slots and
        // a reported 7, only 5 are read; with 5 slots of which 3 were filled, the loop stops after
        // 3.
        for (int32_t i = 0; i < std::min(got, count) && members[size_t(i)]; ++i)
            out.push_back(members[size_t(i)]);
        break;
    }
    case kIdentified: {
        const OBJHANDLE root = GetRootOBJect(window, CLASS_IDSLIST);
        const int32_t count = GetIDsCount(rec);
        // Goes through the identifier objects below the root and resolves each to the object that
        // uses it. What enters the list is that user, not the identifier, and an identifier
        // without a user adds nothing.
        for (int32_t i = 0; root && i < count; ++i) {
            const OBJHANDLE id = GetNthReferenced(rec->kernel, root, i);
            if (!id)
                continue;
            OBJHANDLE user = 0;
            GetIDOBJs(rec->kernel, id, nullptr, nullptr, &user, nullptr, nullptr, nullptr, nullptr);
            if (user)
                out.push_back(user);
        }
        break;
    }
    case kTexts:
        walk(OTM_TEXT);
        break;
    case kPolygons:
        walk(OTM_POLYGON);
        break;
    case kPolylines:
        walk(OTM_POLYLINE);
        break;
    default:
        break;
    }
}

// Takes the list of handles on first use and keeps it for the life of the set. Enumerators hold
// the same vector, Narrow shrinks it in place, and Add and Remove leave it alone.
const std::shared_ptr<HandleSnapshot> &KrtObjects::Snapshot()
{
    if (!snapshot_) {
        // Filled before it is stored: if building throws, snapshot_ is still null and the next
        // call starts over instead of finding half a list.
        auto made = std::make_shared<HandleSnapshot>();
        BuildSnapshot(*made);
        snapshot_ = std::move(made);
    }
    return snapshot_;
}

// Live until a snapshot exists, fixed afterwards. If a set of 10 objects has been enumerated and
// an object is then added to the map, the answer stays 10. Enumerating, a query that finds
// something and ToString all take the snapshot.
int32_t KrtObjects::Count()
{
    if (!map_.control())
        return 0;
    return snapshot_ ? int32_t(snapshot_->size()) : LiveCount();
}

// Picks one engine object to stand for the set and sends it the request for its bounds. Kinds
// without such an object give null, as does a root that cannot be found.
IDispatch *KrtObjects::BoundingRectangle() const
{
    CMapCtrl *ctl = map_.control();
    if (!ctl)
        return nullptr;
    OBJHANDLE root = 0;
    switch (kind_) {
    case kAllObjects:
    case kLayers:
        root = GetRootOBJect(ctl->hwnd(), CLASS_LAYERS);
        break;
    case kSelection:
        root = GetRootOBJect(ctl->hwnd(), CLASS_SELLIST);
        break;
    case kGroupMembers:
        root = GetRootOBJect(ctl->hwnd(), CLASS_GROUPS);
        break;
    case kLayerMembers:
        root = layer_;
        break;
    default:
        return nullptr;
    }
    if (!root)
        return nullptr;
    // An inverted rectangle, with the minimum corner at the largest value and the maximum corner
    // at the smallest. This is the neutral start for growing a bound: joined with a span of 100 to
    // 200 it gives exactly 100 to 200.
    MAP_COORDRECT r{2147483647, 2147483647, -2147483647, -2147483647};
    SendOBJectMessage(map_.kernel(), 0, root, 0, GRM_GETBOUNDRECT, 0, LPARAM(&r));
    auto *rect = new KrtRect;
    rect->left = r.x1;
    rect->top = r.y1;
    rect->right = r.x2;
    rect->bottom = r.y2;
    return rect;
}

// Turns a host's key into an engine handle, trying text, then an object, then a number. 0 means
// that the key names nothing, and the callers test for it. A number is taken as the handle itself,
// not as a position in the set.
OBJHANDLE KrtObjects::ResolveKey(const VARIANT &key) const
{
    CMapCtrl *ctl = map_.control();
    if (!ctl)
        return 0;
    Variant value;
    // Hosts often pass variables by reference. This copy follows the reference, so the type tests
    // below see the plain type.
    if (FAILED(VariantCopyInd(&value, &key)))
        return 0;
    if (value.vt == VT_BSTR) {
        const std::string text = BstrToWindows1252(value.bstrVal);
        // Text means a layer's name in a set of layers and an identifier in the other kinds.
        if (kind_ == kLayers)
            return map_layer_Search(ctl->hwnd(), -1, text.c_str());
        return map_id_Search(ctl->hwnd(), text.c_str(), nullptr);
    }
    if (value.vt == VT_DISPATCH && value.pdispVal) {
        // An object of another map names an object there, not here.
        if (OfAnotherMap(*ctl, value.pdispVal))
            return 0;
        OBJHANDLE h = AutomationObjectHandle(value.pdispVal);
        // Second try, for the KrtObject wrappers that Item and the enumerator hand out. An object
        // that yields no handle either way falls through to the conversion below, which can still
        // read a number from its default property.
        if (!h)
            if (KrtObject *o = AsKrtObject(value.pdispVal))
                h = o->handle;
        if (h)
            return h;
    }
    Variant number;
    // Accepts other numeric types too: a double of 12.0 becomes handle 12. A value that cannot be
    // converted names nothing.
    if (FAILED(VariantChangeType(&number, &value, 0, VT_I4)))
        return 0;
    return OBJHANDLE(number.lVal);
}

// Makes a new wrapper on each call, so asking twice for one key gives two objects with the same
// handle.
IDispatch *KrtObjects::Item(const VARIANT &key) const
{
    const OBJHANDLE h = ResolveKey(key);
    return h ? new KrtObject(map_, h) : nullptr;
}

// Writes a host's copy of a map object back to the engine. It returns quietly when the update
// succeeded or the map has no engine any more, and raises the type error only for the refusal
// described below.
void KrtObjectWriteBack(CMapCtrl &control, IDispatch *object)
{
    if (KrtObjectUpdateEngine(control, object) || !control.wndRes() || !control.wndRes()->kernel)
        return;
    // Refused: a map object's copy naming an engine object of the document
    // that took nothing. Nothing given, an object of no map type (a point),
    // a copy never added and one of an object the user discarded are passed
    // over as before.
    OBJectKernel *kernel = control.wndRes()->kernel;
    const OBJHANDLE named = AutomationObjectHandle(object);
    // Each condition stands for one case that is passed over: no map type, no handle yet, a handle
    // that names nothing now, and an object that is no longer in the document. The order matters,
    // as the kernel is asked only about a handle that is not 0.
    if (AutomationObjectType(object) == kObjectTypeNone || !named || !GetOBJectClassID(kernel, named) ||
        !IsOBJectInDocument(kernel, named))
        return;
    ThrowBadOleType();
}

void KrtObjects::SetItem(const VARIANT &key, IDispatch *object)
{
    CMapCtrl *ctl = map_.control();
    // The key has to resolve, or nothing is written. It is not passed on: the object itself says
    // which engine object it is a copy of.
    if (ctl && ResolveKey(key))
        KrtObjectWriteBack(*ctl, object);
}

// Creates an engine object from the host's one, or links it into the group when the set is a
// group's members. The result is then the new object's handle or the group's.
int32_t KrtObjects::Add(IDispatch *object)
{
    CMapCtrl *ctl = map_.control();
    if (!ctl)
        return 0;
    int32_t result = 0;
    switch (kind_) {
    case kAllObjects:
    case kLayers:
    case kLayerMembers:
        // Errors of the bridge reach the caller, without the event.
        result = int32_t(KrtObjectFromAutomation(*ctl, object));
        break;
    case kGroupMembers:
        result = LinkIntoGroup(object);
        break;
    default:
        break;
    }
    // The event carries the same number the caller gets and is fired for the kinds that take
    // nothing as well, then with 0.
    const Variant args[] = {VariantFromLong(result)};
    ctl->FireEvent(EVENT_OBJECTADD, args);
    return result;
}

// Links an existing engine object into this set's group, following the rule that layers belong
// only in layer groups. It returns the group's handle, or 0 when it refuses.
int32_t KrtObjects::LinkIntoGroup(IDispatch *object)
{
    CMapCtrl *ctl = map_.control();
    OBJectKernel *kernel = map_.kernel();
    const OBJHANDLE g = group_;
    const int type = AutomationObjectType(object);
    // A group the user discarded (kept hidden for undo) is gone to a host:
    // it takes nothing.
    if (!ctl || !kernel || !g || DiscardedObject(*ctl, g))
        return 0;
    // Makes a group a layer group: directly when it has no members, else
    // only when its whole tree can become one.
    auto makeLayerGroup = [&](OBJHANDLE group) {
        // The second test accepts a group that already is a layer group, whatever the setting call
        // returned.
        if (GetGroup(ctl->wndRes(), group, nullptr) == 0)
            return LG_SetGroupAsLG(kernel, group, group) != 0 || LG_IsLayerGroup(kernel, group);
        if (!LG_CheckIfLGTree(kernel, group))
            return false;
        LG_SetGroupTreeAsLG(kernel, group);
        return true;
    };
    // A discarded object is none to link, and so is one of another map,
    // whose handle names an object there.
    OBJHANDLE h = AutomationObjectHandle(object);
    // Clearing the handle lets both cases take the same path as an object that was never added,
    // which each branch below already handles.
    if (DiscardedObject(*ctl, h) || OfAnotherMap(*ctl, object))
        h = 0;
    // Links h into g; a member that joins the group is a change of the
    // document (one that was already there changes nothing).
    auto link = [&] {
        // Membership is read before and after the call, and the map is marked modified only when
        // it went from outside to inside. The comparison decides, not a return value of the
        // linking call.
        const bool member = map_object_group_Get(ctl->hwnd(), h) == g;
        map_group_Set(ctl->hwnd(), g, &h, 1, 0, 0);
        if (!member && map_object_group_Get(ctl->hwnd(), h) == g)
            MarkMapModified(*ctl);
    };
    switch (type) {
    case kObjectTypePolyline:
    case kObjectTypeText:
    case kObjectTypeLegend:
    case kObjectTypePresentation:
        // Without a handle nothing is linked, but the group's handle is still returned. The branch
        // for layers answers 0 in that case.
        if (h) {
            ctl->StopForHostWrite();
            link();
        }
        return int32_t(g);
    case kObjectTypeGroup: {
        if (!h)
            return int32_t(g);
        // Both groups must be of the same sort before they are linked. If only g is a layer group,
        // h is converted; if only h is one, g is converted; if they agree, neither is touched. A
        // conversion that fails returns before any link is made.
        const bool a = LG_IsLayerGroup(kernel, g) != 0;
        const bool b = LG_IsLayerGroup(kernel, h) != 0;
        // Called before the first change to the engine, as in the other branches. It has to
        // precede the conversions, since those already change the document.
        ctl->StopForHostWrite();
        if (a && !b && !makeLayerGroup(h))
            return 0;
        if (b && !a && !makeLayerGroup(g))
            return 0;
        // A group made a layer group above is changed even when the link
        // below finds it already in place.
        if (a != b)
            MarkMapModified(*ctl);
        link();
        return int32_t(g);
    }
    case kObjectTypeLayer:
        // A layer joins a group only as a member of a layer group.
        if (!h)
            return 0;
        ctl->StopForHostWrite();
        {
            // Remembered before the conversion, because afterwards g is a layer group in either
            // case and the change could no longer be told.
            const bool wasLayerGroup = LG_IsLayerGroup(kernel, g) != 0;
            if (!wasLayerGroup && !makeLayerGroup(g))
                return 0;
            const bool member = map_object_group_Get(ctl->hwnd(), h) == g;
            // Layers go in through the layer group call, not through the link helper used for the
            // other types, so the membership comparison is repeated around it.
            LG_SetInt(kernel, nullptr, g, &h, 1, 0, 0);
            if (!wasLayerGroup || (!member && map_object_group_Get(ctl->hwnd(), h) == g))
                MarkMapModified(*ctl);
        }
        return int32_t(g);
    default:
        return 0;
    }
}

// What removal means depends on the kind: sets of objects and layers delete the object itself,
// while a group only lets go of it. Only the group's case can return 1; a deletion returns 0 even
// when it was carried out.
int32_t KrtObjects::Remove(const VARIANT &key)
{
    CMapCtrl *ctl = map_.control();
    if (!ctl)
        return 0;
    const OBJHANDLE h = ResolveKey(key);
    if (!h)
        return 0;
    switch (kind_) {
    case kAllObjects:
    case kLayers:
    case kLayerMembers:
        KrtObjectDeleteEngine(*ctl, h);
        return 0;
    case kGroupMembers: {
        if (!group_)
            return 0;
        // Placed after the checks for a missing key and a missing group, so a call that can change
        // nothing does not reach it.
        ctl->StopForHostWrite();
        // 1 when the object left the group; a key that names no member
        // changes nothing.
        const int unlinked = DisconnectMemberGroup(map_.kernel(), group_, h) ? 1 : 0;
        if (unlinked)
            MarkMapModified(*ctl);
        return unlinked;
    }
    default:
        return 0;
    }
}

// Reduces the set to those members that the search of the area also finds. Nothing is ever added,
// so queries made one after another on the same set intersect.
bool KrtObjects::Narrow(const MAP_COORDRECT &rect, bool enclosed)
{
    CMapCtrl *ctl = map_.control();
    if (!ctl)
        return false;
    // The search returns an array that the caller must free, and the smart pointer does so on each
    // way out.
    std::unique_ptr<CMapObjArr> found(GetObjByMap(ctl->hwnd(), &rect, enclosed ? 1 : 0, 3));
    if (!found || found->IsEmpty())
        return false;
    HandleSnapshot &snapshot = *Snapshot();
    // A hash set keeps the cost near the sum of both list sizes; looking each member up in the
    // array would cost their product.
    const std::unordered_set<OBJHANDLE> keep(found->GetData(), found->GetData() + found->GetSize());
    // Works on the shared vector and keeps its order. With members 4, 7, 9 and found objects 7, 9,
    // 12 the set becomes 7, 9, and 12 does not enter. An enumerator made earlier sees the
    // shortened list.
    std::erase_if(snapshot, [&](OBJHANDLE h) { return !keep.contains(h); });
    return true;
}

// The enumerator shares this set's snapshot, so a loop after a query runs over the narrowed list.
// It also keeps the list alive when the host releases the set first.
IEnumVARIANT *KrtObjects::NewEnum() { return new ObjectEnumerator(map_, kind_, Snapshot()); }

// Writes the set as XML, one element per line, with fields that depend on the kind. It returns
// nothing when the first reservation or the final conversion fails; without a map the outer
// element is still written, empty.
std::optional<std::u16string> KrtObjects::ToString()
{
    std::string out;
    try {
        out.reserve(kDumpStartSize);
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
    const std::shared_ptr<HandleSnapshot> snapshot = Snapshot();
    CMapCtrl *ctl = map_.control();
    OBJectKernel *kernel = map_.kernel();
    const HWND window = map_.window();
    // A piece that does not fit for want of memory is left out.
    auto append = [&out](const std::string &piece) {
        try {
            out += piece;
        } catch (const std::bad_alloc &) {
        }
    };
    // Adds both identifiers of an object or neither. The buffers are one byte longer than the
    // longest code and name and start as zeros, so a full-length one is still terminated.
    auto identifiers = [&](Line &line, OBJHANDLE h) {
        const OBJHANDLE id = GetID(kernel, h);
        if (!id)
            return;
        char code[ID_CODE_MAX + 1] = {};
        char name[ID_NAME_MAX + 1] = {};
        GetIDOBJs(kernel, id, code, name, nullptr, nullptr, nullptr, nullptr, nullptr);
        std::string a, b;
        AppendEscaped(a, code);
        AppendEscaped(b, name);
        line.Child("ID1", a).Child("ID2", b);
    };

    append("<xml>\r\n");
    if (ctl && kernel) {
        switch (kind_) {
        case kAllObjects:
        case kLayerMembers:
            for (OBJHANDLE h : *snapshot) {
                Line line("Object");
                line.Number("hObj", Signed(h)).Child("Type", TypeName(GetOBJectClassID(kernel, h), false));
                // Only the list of the whole map names the layer. In a set of one layer's members
                // it would be the same on each line.
                if (kind_ == kAllObjects)
                    line.Number("Layer", Signed(GetOBJectLayer(kernel, h)));
                identifiers(line, h);
                append(line.Done());
            }
            break;
        case kLayers:
            for (OBJHANDLE h : *snapshot) {
                if (GetOBJectClassID(kernel, h) != CLASS_LAYER)
                    break;
                int32_t number = 0;
                char name[256] = {};
                map_layer_Get(window, h, nullptr, nullptr, 0, &number, name, sizeof name, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr);
                // Guarantees a terminated string even when the name fills the buffer, since
                // AppendEscaped reads up to the first zero.
                name[sizeof name - 1] = 0;
                std::string escaped;
                AppendEscaped(escaped, name);
                append(Line("Layer")
                           .Number("Number", number)
                           .Child("Name", escaped)
                           .Number("hObj", Signed(h))
                           .Done());
            }
            break;
        case kIdentified: {
            const OBJHANDLE root = GetRootOBJect(window, CLASS_IDSLIST);
            const int32_t count = GetIDsCount(map_.record());
            // Walks the identifiers again instead of using the snapshot, which holds only their
            // users. An identifier that nothing uses is therefore listed too, with hObj 0.
            for (int32_t i = 0; root && i < count; ++i) {
                const OBJHANDLE id = GetNthReferenced(kernel, root, i);
                if (!id)
                    continue;
                char code[ID_CODE_MAX + 1] = {};
                char name[ID_NAME_MAX + 1] = {};
                OBJHANDLE user = 0;
                GetIDOBJs(kernel, id, code, name, &user, nullptr, nullptr, nullptr, nullptr);
                std::string a, b;
                AppendEscaped(a, code);
                AppendEscaped(b, name);
                append(Line("ID")
                           .Number("hObj", Signed(user))
                           .Child("Type", TypeName(GetOBJectClassID(kernel, user), true))
                           .Child("Primary", a)
                           .Child("Secondary", b)
                           .Done());
            }
            break;
        }
        case kTexts:
            for (OBJHANDLE h : *snapshot) {
                char text[kTextDumpLength] = {};
                char face[kFaceDumpLength + 1] = {};
                MAP_COORDPT at{};
                uint32_t length = 0;
                // The sizes are passed as 16-bit values, which 2048 and 33 fit. A larger
                // kTextDumpLength would have to stay below 65536.
                map_text_GetEx(window, h, &length, text, uint16_t(sizeof text), &at, face,
                               uint16_t(sizeof face), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr);
                text[sizeof text - 1] = 0;
                face[sizeof face - 1] = 0;
                std::string escaped;
                AppendEscaped(escaped, text);
                std::string faceText;
                // Other bytes in a face name make the whole name unusable for the dump, so it is
                // replaced and not escaped piece by piece.
                if (PlainFace(face))
                    AppendEscaped(faceText, face);
                else
                    faceText = "unknown";
                append(Line("Text")
                           .Number("hObj", Signed(h))
                           .Number("hLayer", Signed(GetOBJectLayer(kernel, h)))
                           .Number("x", at.x)
                           .Number("y", at.y)
                           .Child("txt", escaped)
                           .Child("font", faceText)
                           .Done());
            }
            break;
        case kPolygons:
        case kPolylines:
            for (OBJHANDLE h : *snapshot)
                append(Line(kind_ == kPolygons ? "Polygon" : "Polyline")
                           .Number("hObj", Signed(h))
                           .Number("hLayer", Signed(GetOBJectLayer(kernel, h)))
                           .Done());
            break;
        // The selection and a group's members have no listing of their own and give just the outer
        // element.
        default:
            break;
        }
    }
    append("</xml>\r\n");
    // The engine's texts are Windows-1252; the dump is UTF-16.
    BSTR wide = BstrFromWindows1252(out);
    if (!wide)
        return std::nullopt;
    // Copied with the string's stored length, and the temporary is then freed here, since this
    // function owns it.
    std::u16string result(reinterpret_cast<const char16_t *>(wide), SysStringLen(wide));
    SysFreeString(wide);
    return result;
}

// --- ObjectEnumerator ----------------------------------------------------------------

ObjectEnumerator::ObjectEnumerator(const MapLink &map, int32_t kind, std::shared_ptr<HandleSnapshot> snapshot,
                                   size_t position)
    : map_(map), kind_(kind), snapshot_(std::move(snapshot)), position_(position), lock_(KrtMapModule())
{
}

ObjectEnumerator::~ObjectEnumerator() = default;

// Hands out the next objects and advances. S_FALSE means fewer came than were asked for: with 5
// left, a first call for 3 gives 3 and S_OK, a second gives 2 and S_FALSE.
HRESULT ObjectEnumerator::Next(ULONG count, VARIANT *items, ULONG *fetched)
{
    // Without a place for the number delivered, a caller asking for several could not tell how
    // many are filled. For a single item the return value says enough.
    if (!fetched && count > 1)
        return E_INVALIDARG;
    if (count > 0 && !items)
        return E_POINTER;
    ULONG got = 0;
    // All items are made empty first, so those that stay unfilled can be cleared by the caller
    // like the others.
    for (ULONG i = 0; i < count; ++i)
        VariantInit(&items[i]);
    HRESULT result = S_OK;
    for (ULONG i = 0; i < count; ++i) {
        // The size is compared again for each item, because a query on the set may have shortened
        // the shared list since the last call, even to below the current position.
        if (kind_ < KrtObjects::kAllObjects || kind_ > KrtObjects::kPolylines || !snapshot_ ||
            position_ >= snapshot_->size()) {
            result = S_FALSE;
            break;
        }
        const OBJHANDLE h = (*snapshot_)[position_++];
        items[i].vt = VT_DISPATCH;
        // A new wrapper for each item, whose reference goes to the caller.
        items[i].pdispVal = new KrtObject(map_, h);
        ++got;
    }
    if (fetched)
        *fetched = got;
    return result;
}

HRESULT ObjectEnumerator::Skip(ULONG count) { return count == 0 ? S_OK : S_FALSE; }

// Goes back to the start of the same snapshot. The map is not read again, so objects added
// meanwhile do not appear.
HRESULT ObjectEnumerator::Reset()
{
    position_ = 0;
    return S_OK;
}

// The copy shares the snapshot and starts at the current position; from then on each advances on
// its own.
HRESULT ObjectEnumerator::Clone(IEnumVARIANT **out)
{
    if (!out)
        return E_POINTER;
    *out = new (std::nothrow) ObjectEnumerator(map_, kind_, snapshot_, position_);
    return *out ? S_OK : E_OUTOFMEMORY;
}
