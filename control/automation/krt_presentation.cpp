/*
 * Builds the description of a presentation out of nested counted objects: a presentation owns a
 * column list, the list owns its columns, and each column owns one set of values. The getters of
 * the member tables hand out the live inner objects, while columns and data sets put in are
 * copied, so later changes to the client's object do not reach the stored one. The values can also
 * be registered with the engine under an id, which is dropped when the set grows or is emptied and
 * made again on the next request.
 */
#include "control/automation/krt_presentation.h"

#include "control/automation/library_objects.h"
#include "control/automation/member_helpers.h"
#include "control/automation/model_members.h"
#include "control/automation/object_ids.h"
#include "control/krtmap_module.h"
#include "engine/presentation/data_links.h"
#include "platform/automation_bstr.h"

namespace m = automation_members;
using model::Method;
using model::Prop;
using model::ReadOnly;
using model::Self;
using model::ThrowBadOleType;

namespace {

// Follows one level of reference, the form in which a client may pass a variable. If the inner
// pointer is null the outer value itself is returned. The result refers into the argument and must
// not outlive it.
const VARIANT &Unwrapped(const VARIANT &v)
{
    return v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal ? *v.pvarVal : v;
}

// An embedded object handed out with one more reference.
template <class T>
void SetEmbedded(MemberCall &c, T &object)
{
    object.AddRef();
    c.SetDispatch(&object);
}

// Takes and returns the member by value, so a member can be marked inside the initializer list,
// where no separate statement fits.
MemberInfo DefaultMember(MemberInfo member)
{
    member.isDefault = true;
    return member;
}

} // namespace

// ---------------------------------------------------------------------------
// KrtDataSet

std::shared_ptr<const MemberTable> KrtDataSet::Table()
{
    using O = DispatchObject;
    using C = MemberCall;
    // The accessors below capture this lambda by copy: the static table outlives the call, so a
    // reference to the local would dangle.
    auto self = [](O &o) -> KrtDataSet & { return Self<KrtDataSet>(o); };
    static const auto table = LibraryTable(ClassInfo{
        .className = "KrtDataSet",
        .progId = "KrtLib.KrtDataSet",
        .clsid = kKrtDataSetClsid,
        .dispatchIid = kIKrtDataSetIid,
        .interfaceName = "IKrtDataSet",
        .members =
            {
                ReadOnly("Count", VT_I4, [self](O &o, C &c) { c.SetLong(self(o).Count()); }),
                Method("Add", VT_I4, {VT_VARIANT}, [self](O &o, C &c) { c.SetLong(self(o).Add(c.arg(0))); }),
                Method("RemoveAll", VT_I4, {},
                       [self](O &o, C &c) {
                           self(o).RemoveAll();
                           c.SetLong(1);
                       }),
                Prop(
                    "Item", VT_VARIANT,
                    [self](O &o, C &c) {
                        // The value is a temporary that ends with this lambda, so the result needs
                        // a copy of its own. An index outside the set gives an empty result.
                        Variant v = self(o).Item(c.Long(0));
                        VariantClear(&c.result());
                        VariantCopy(&c.result(), &v);
                    },
                    [self](O &o, C &c) { self(o).SetItem(c.Long(0), c.value()); }, {VT_I4}),
            },
    });
    return table;
}

KrtDataSet::KrtDataSet() : DispatchObject(Table()), lock_(KrtMapModule()) {}

KrtDataSet::~KrtDataSet()
{
    RemoveAll();
    if (arrayId_)
        PresValueArrayUnregister(arrayId_);
}

void KrtDataSet::Changed()
{
    // The id stands for the pointer array and count given at registration. Both are out of date
    // once a value is added or all are removed, so the id is withdrawn, and 0 makes ValueArrayId
    // register again.
    if (arrayId_)
        PresValueArrayUnregister(arrayId_);
    arrayId_ = 0;
}

int32_t KrtDataSet::Add(const VARIANT &value)
{
    // Each value has its own heap cell, so growth of the vector moves the pointers but not the
    // values. VariantCopyInd stores what a by-reference argument points to, because the caller's
    // variable may be gone after the call.
    auto *copy = new Variant;
    VariantCopyInd(copy, &value);
    values_.push_back(copy);
    Changed();
    return int32_t(values_.size() - 1);
}

void KrtDataSet::RemoveAll()
{
    // Add made the cells as Variant and VARIANT has no virtual destructor, so the cast back is
    // needed for delete to run the right one.
    for (VARIANT *v : values_)
        delete static_cast<Variant *>(v);
    values_.clear();
    Changed();
}

Variant KrtDataSet::Item(int32_t index) const
{
    Variant v;
    if (index >= 0 && index < Count())
        VariantCopy(&v, values_[size_t(index)]);
    return v;
}

void KrtDataSet::SetItem(int32_t index, const VARIANT &value)
{
    if (index < 0 || index >= Count())
        return;
    // The copy is taken before the stored value is cleared, so an argument that refers to this
    // same cell is still intact when read. The cell stays in place and only its content changes;
    // an index outside the set changes nothing.
    Variant copy;
    VariantCopyInd(&copy, &value);
    VariantClear(values_[size_t(index)]);
    VariantCopy(values_[size_t(index)], &copy);
}

void KrtDataSet::CopyFrom(const KrtDataSet &other)
{
    // Without this test RemoveAll would empty the source before its values are read.
    if (&other == this)
        return;
    RemoveAll();
    for (const VARIANT *v : other.values_)
        Add(*v);
}

uint32_t KrtDataSet::ValueArrayId()
{
    // Registration waits until an id is asked for, so filling a set does not register it once per
    // value. Calls with no Add or RemoveAll between them return the same id.
    if (!arrayId_)
        arrayId_ = PresValueArrayRegister(values_.data(), Count());
    return arrayId_;
}

// ---------------------------------------------------------------------------
// KrtColumn

std::shared_ptr<const MemberTable> KrtColumn::Table()
{
    using O = DispatchObject;
    using C = MemberCall;
    auto self = [](O &o) -> KrtColumn & { return Self<KrtColumn>(o); };
    static const auto table = LibraryTable(ClassInfo{
        .className = "KrtColumn",
        .progId = "KrtLib.KrtColumn",
        .clsid = kKrtColumnClsid,
        .dispatchIid = kIKrtColumnIid,
        .interfaceName = "IKrtColumn",
        .members =
            {
                m::VariantText("Name", &KrtColumn::name),
                m::Long("Type", &KrtColumn::type),
                m::Long("Color", &KrtColumn::colour),
                m::Font("Font", &KrtColumn::font),
                m::Double("Offset", &KrtColumn::offset),
                m::VariantText("LinkApplication", &KrtColumn::linkApplication),
                m::VariantText("LinkTopic", &KrtColumn::linkTopic),
                m::VariantText("LinkItem", &KrtColumn::linkItem),
                DefaultMember(Prop(
                    "DataSet", VT_DISPATCH, [self](O &o, C &c) { SetEmbedded(c, self(o).dataSet()); },
                    [self](O &o, C &c) {
                        // Anything but a data set of this library changes nothing.
                        if (const KrtDataSet *given = LibraryObjectAs<KrtDataSet>(ObjectOf(c.value())))
                            self(o).dataSet().CopyFrom(*given);
                    })),
            },
    });
    return table;
}

KrtColumn::KrtColumn() : DispatchObject(Table()), dataSet_(new KrtDataSet), lock_(KrtMapModule()) {}

// Releasing instead of deleting lets a client that still holds the data set go on using it.
KrtColumn::~KrtColumn() { dataSet_->Release(); }

// The values go into the existing embedded set, which is not replaced, so a client that already
// holds this column's DataSet sees the new values.
void KrtColumn::CopyFrom(const KrtColumn &other)
{
    if (&other == this)
        return;
    name = other.name;
    type = other.type;
    linkApplication = other.linkApplication;
    linkTopic = other.linkTopic;
    linkItem = other.linkItem;
    offset = other.offset;
    colour = other.colour;
    font = other.font;
    dataSet_->CopyFrom(*other.dataSet_);
}

// ---------------------------------------------------------------------------
// KrtColumns

std::shared_ptr<const MemberTable> KrtColumns::Table()
{
    using O = DispatchObject;
    using C = MemberCall;
    auto self = [](O &o) -> KrtColumns & { return Self<KrtColumns>(o); };
    static const auto table = LibraryTable(ClassInfo{
        .className = "KrtColumns",
        .progId = "KrtLib.KrtColumns",
        .clsid = kKrtColumnsClsid,
        .dispatchIid = kIKrtColumnsIid,
        .interfaceName = "IKrtColumns",
        .members =
            {
                ReadOnly("Count", VT_I4, [self](O &o, C &c) { c.SetLong(self(o).Count()); }),
                Method("Add", VT_I4, {VT_DISPATCH},
                       [self](O &o, C &c) {
                           // An object that is not a KrtColumn raises an error here, whereas the
                           // Item put below ignores one.
                           const KrtColumn *given = LibraryObjectAs<KrtColumn>(c.Dispatch(0));
                           if (!given)
                               ThrowBadOleType();
                           c.SetLong(self(o).Add(*given));
                       }),
                Method("Remove", VT_I4, {VT_VARIANT},
                       [self](O &o, C &c) { c.SetLong(self(o).Remove(c.arg(0))); }),
                Method("RemoveAll", VT_I4, {},
                       [self](O &o, C &c) {
                           self(o).RemoveAll();
                           c.SetLong(1);
                       }),
                DefaultMember(Prop(
                    "Item", VT_DISPATCH,
                    [self](O &o, C &c) {
                        // Item lends its pointer without a reference, so one is added for the
                        // client. A key that finds nothing gives a null object.
                        KrtColumn *found = self(o).Item(c.arg(0));
                        if (found)
                            found->AddRef();
                        c.SetDispatch(found);
                    },
                    [self](O &o, C &c) {
                        // The settings are copied into the stored column, which keeps its place
                        // and identity. An unknown key changes nothing, so this put cannot add a
                        // column.
                        KrtColumn *stored = self(o).Item(c.arg(0));
                        const KrtColumn *given = LibraryObjectAs<KrtColumn>(ObjectOf(c.value()));
                        if (stored && given)
                            stored->CopyFrom(*given);
                    },
                    {VT_VARIANT})),
            },
    });
    return table;
}

KrtColumns::KrtColumns() : DispatchObject(Table()), lock_(KrtMapModule()) {}

KrtColumns::~KrtColumns() { RemoveAll(); }

int32_t KrtColumns::Add(const KrtColumn &column)
{
    // The first reference of the new object becomes the list's. To change the stored column
    // afterwards a client has to fetch it through Item, as its own object stays separate.
    auto *copy = new KrtColumn;
    copy->CopyFrom(column);
    columns_.push_back(copy);
    return int32_t(columns_.size() - 1);
}

// Tries the key as a number first, and as a name only when it does not convert. With 3 columns,
// the number 1 and the text "1" both give index 1, while "7" gives -1 without a look at the names.
// Among equal names the first one wins.
int32_t KrtColumns::IndexOf(const VARIANT &keyIn) const
{
    const VARIANT &key = Unwrapped(keyIn);
    Variant number;
    if (SUCCEEDED(VariantChangeType(&number, &key, 0, VT_I4)) && number.vt == VT_I4)
        return number.lVal >= 0 && number.lVal < Count() ? number.lVal : -1;
    Variant text;
    if (FAILED(VariantChangeType(&text, &key, 0, VT_BSTR)) || text.vt != VT_BSTR)
        return -1;
    // The stored names are Windows-1252 text, so the wanted name is converted before the
    // comparison, which is case-sensitive.
    const std::string wanted = BstrToWindows1252(text.bstrVal);
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i]->name == wanted)
            return int32_t(i);
    return -1;
}

int32_t KrtColumns::Remove(const VARIANT &key)
{
    // Later columns move down by one: after index 1 of 4 is removed, the old 2 and 3 are found at
    // 1 and 2. The release comes before the erase, which drops the pointer. A column that a client
    // still holds lives on outside the list.
    const int32_t i = IndexOf(key);
    if (i >= 0) {
        columns_[size_t(i)]->Release();
        columns_.erase(columns_.begin() + i);
    }
    return i;
}

void KrtColumns::RemoveAll()
{
    for (KrtColumn *c : columns_)
        c->Release();
    columns_.clear();
}

KrtColumn *KrtColumns::Item(const VARIANT &key) const
{
    const int32_t i = IndexOf(key);
    return i >= 0 ? columns_[size_t(i)] : nullptr;
}

// ---------------------------------------------------------------------------
// KrtPresentation

std::shared_ptr<const MemberTable> KrtPresentation::Table()
{
    using O = DispatchObject;
    using C = MemberCall;
    using P = KrtPresentation;
    // Columns has no put, but the object it returns is the live embedded list, so clients fill a
    // presentation through it.
    auto self = [](O &o) -> P & { return Self<P>(o); };
    static const auto table = LibraryTable(ClassInfo{
        .className = "KrtPresentation",
        .progId = "KrtLib.KrtPresentation",
        .clsid = kKrtPresentationClsid,
        .dispatchIid = kIKrtPresentationIid,
        .interfaceName = "IKrtPresentation",
        .members =
            {
                m::Long("Type", &P::type),
                ReadOnly("hObject", VT_I4, [self](O &o, C &c) { c.SetLong(int32_t(self(o).hObject)); }),
                DefaultMember(m::VariantText("Name", &P::name)),
                Prop(
                    "Symbol", VT_I2, [self](O &o, C &c) { c.SetShort(self(o).symbol); },
                    [self](O &o, C &c) { self(o).symbol = c.value().iVal; }),
                ReadOnly("Columns", VT_DISPATCH, [self](O &o, C &c) { SetEmbedded(c, self(o).columns()); }),
                m::Long("Color", &P::colour),
                m::Bool("Geocoding", &P::geocoding),
                m::Double("Min", &P::minimum),
                m::Double("Max", &P::maximum),
                m::Font("Font", &P::font),
                m::Long("DotSize", &P::dotSize),
                m::Double("DotValue", &P::dotValue),
                m::Bool("DotInUnits", &P::dotInUnits),
                m::VariantText("AttributeName", &P::attributeName),
                m::Long("GridMethod", &P::gridMethod),
                m::Long("GridApplyTo", &P::gridApplyTo),
            },
    });
    return table;
}

KrtPresentation::KrtPresentation() : DispatchObject(Table()), columns_(new KrtColumns), lock_(KrtMapModule())
{
}

// This drops only the presentation's own reference; a column list handed out earlier stays usable.
KrtPresentation::~KrtPresentation() { columns_->Release(); }
