// A small automation class of the tests' own, with members of every kind
// and an event connection point.
#pragma once

#include "platform/automation_dispatch.h"
#include "platform/automation_enum.h"

#include <vector>

// Provides a small scriptable object for the automation tests, described by one table whose
// lambdas do the work of each member. A call reaches a lambda as a MemberCall; the lambda finds
// its widget through Self, takes the arguments from the call and leaves the result in it. Setting
// Width also runs Notify, which tells property listeners first and event listeners second. The
// state is public, so a test can compare it with what the dispatch layer reports.
inline constexpr IID kWidgetIid = {
    0x7B2E3A01, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
inline constexpr IID kWidgetEventsIid = {
    0x7B2E3A02, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02}};
// The id under which Notify raises the widget's event; its single argument is the current width.
inline constexpr DISPID kChangedEvent = 1;

// What the widget's enumerator walks: values held in a vector.
class WidgetItems : public EnumSource {
public:
    // Taken by value and moved, so the source keeps its own list and later changes to the caller's
    // vector do not show in it.
    explicit WidgetItems(std::vector<Variant> items) : items_(std::move(items)) {}
    size_t Count() const override { return items_.size(); }
    // The copy gives the caller a value of its own. Valid indexes run from 0 to Count() - 1;
    // beyond that, at() throws instead of reading past the end.
    HRESULT Item(size_t index, VARIANT *out) const override { return VariantCopy(out, &items_.at(index)); }

private:
    std::vector<Variant> items_;
};

// The protected destructor rules out instances on the stack and a plain delete from outside. Make
// one with new and let its reference count end it.
class Widget : public DispatchObject {
public:
    // Positions give the ids: Width 1, Caption 2, Count 3, Serial 4, Sub 5,
    // Echo 6, Span 7, Font 8.
    static std::shared_ptr<const MemberTable> Table()
    {
        // Built on the first call and then shared by the widgets, so nothing belonging to a single
        // instance may be kept in it.
        static const auto
            table =
                std::make_shared<const MemberTable>(
                    ClassInfo{
                        .className = "Widget",
                        .progId = "Test.Widget",
                        .clsid = GUID_NULL,
                        .dispatchIid = kWidgetIid,
                        .interfaceName = "IWidget",
                        .members =
                            {
                                {.name = "Width",
                                 .kind = MemberKind::Property,
                                 .type = VT_I4,
                                 .get = [](DispatchObject &o, MemberCall &c) { c.SetLong(Self(o).width); },
                                 .put =
                                     [](DispatchObject &o, MemberCall &c) {
                                         // Reads lVal without looking at the type, so the value
                                         // must already be the VT_I4 declared for this property.
                                         Self(o).width = c.value().lVal;
                                         // The 1 is Width's id, which comes from its position in
                                         // the table; moving the entry means changing this too.
                                         // The new width must be stored first, because Notify
                                         // sends it along.
                                         Self(o).Notify(1);
                                     },
                                 .isDefault = true},
                                {.name = "Caption",
                                 .kind = MemberKind::Property,
                                 .type = VT_BSTR,
                                 .get = [](DispatchObject &o,
                                           MemberCall &c) { c.SetString(Self(o).caption); },
                                 .put =
                                     [](DispatchObject &o, MemberCall &c) {
                                         // Kept as Windows-1252 bytes, so characters outside that
                                         // code page do not survive a put and a get. A null string
                                         // becomes "".
                                         Self(o).caption = BstrToWindows1252(c.value().bstrVal);
                                     },
                                 .aliases = {"Title", "Text"}},
                                {.name = "Count",
                                 .kind = MemberKind::Property,
                                 .type = VT_I4,
                                 .get = [](DispatchObject &, MemberCall &c) { c.SetLong(3); },
                                 .readOnly = true},
                                {.name = "Serial",
                                 .kind = MemberKind::Property,
                                 .type = VT_I4,
                                 .get = [](DispatchObject &, MemberCall &c) { c.SetLong(77); },
                                 .readOnly = true,
                                 .readOnlyPut = ReadOnlyPut::Ignore},
                                // Sub(a, b, [c]) = a - b - c.
                                {.name = "Sub",
                                 .kind = MemberKind::Method,
                                 .type = VT_I4,
                                 .params = {VT_I4, VT_I4, VT_I4},
                                 .optionalParams = 1,
                                 .get =
                                     [](DispatchObject &, MemberCall &c) {
                                         // A missing third argument counts as 0 and is tested for
                                         // before it is read: Sub(10, 3) is 7 and Sub(10, 3, 2) is
                                         // 5.
                                         c.SetLong(c.Long(0) - c.Long(1) - (c.missing(2) ? 0 : c.Long(2)));
                                     }},
                                // Echo(any) returns its argument; a by-reference VARIANT
                                // argument is set to 5 as well.
                                {.name = "Echo",
                                 .kind = MemberKind::Method,
                                 .type = VT_VARIANT,
                                 .params = {VT_VARIANT},
                                 .get =
                                     [](DispatchObject &, MemberCall &c) {
                                         // Copies the value behind a reference, not the reference.
                                         // It must come before the write below: for a reference to
                                         // 12, Echo returns 12 and leaves 5 with the caller.
                                         VariantCopyInd(&c.result(), &c.arg(0));
                                         // Looks at the argument in the form it was passed. The
                                         // exact match means that a by-reference long, for
                                         // instance, is left alone.
                                         if (c.raw(0).vt == (VT_BYREF | VT_VARIANT))
                                             *static_cast<Variant *>(c.raw(0).pvarVal) = VariantFromLong(5);
                                     }},
                                // Span(out long) writes 9 into the caller's long.
                                {.name = "Span",
                                 .kind = MemberKind::Method,
                                 .params = {VT_BYREF | VT_I4},
                                 .get = [](DispatchObject &, MemberCall &c) { *c.raw(0).plVal = 9; }},
                                {.name = "Font",
                                 .kind = MemberKind::Property,
                                 .type = VT_DISPATCH,
                                 .get =
                                     [](DispatchObject &o, MemberCall &c) {
                                         // The result needs a reference of its own, which the
                                         // caller will release; without it that release would use
                                         // up the widget's. A widget without a font returns a null
                                         // object.
                                         if (Self(o).font)
                                             Self(o).font->AddRef();
                                         c.SetDispatch(Self(o).font);
                                     },
                                 .put =
                                     [](DispatchObject &o, MemberCall &c) {
                                         IDispatch *f = c.value().pdispVal;
                                         // The new font gains its reference before the old one
                                         // loses its own. If the same object is put again and the
                                         // widget holds its last reference, the other order would
                                         // destroy it before it is stored. Null simply drops the
                                         // old font.
                                         if (f)
                                             f->AddRef();
                                         if (Self(o).font)
                                             Self(o).font->Release();
                                         Self(o).font = f;
                                     },
                                 .putRef = true},
                                {.name = "_NewEnum",
                                 .kind = MemberKind::Property,
                                 .type = VT_UNKNOWN,
                                 .get =
                                     [](DispatchObject &, MemberCall &c) {
                                         // Each request builds a fresh list of 10, 20 and 30, so
                                         // enumerators share no items.
                                         std::vector<Variant> items;
                                         for (int i = 1; i <= 3; ++i)
                                             items.push_back(VariantFromLong(i * 10));
                                         // The result is filled in by hand here, so the type must
                                         // match the punkVal field set next.
                                         c.result().vt = VT_UNKNOWN;
                                         c.result().punkVal = new VariantEnumerator(
                                             std::make_shared<WidgetItems>(std::move(items)));
                                     },
                                 .dispid = DISPID_NEWENUM},
                                {.name = "Refresh",
                                 .kind = MemberKind::Method,
                                 .get = [](DispatchObject &o, MemberCall &) { ++Self(o).refreshes; },
                                 .dispid = DISPID_REFRESH},
                            },
                    });
        return table;
    }

    Widget() : DispatchObject(Table())
    {
        // Both pointers must be set before Width is first put, since Notify uses them without a
        // null check.
        events = &AddConnectionPoint(kWidgetEventsIid);
        notices = &AddConnectionPoint(IPropertyNotifySink::kIid);
    }

    // The id reaches only the property listeners. The event carries width whatever the id is, so a
    // caller must store a new width before calling.
    void Notify(DISPID id)
    {
        notices->FireOnChanged(id);
        const Variant arg = VariantFromLong(width);
        events->FireEvent(kChangedEvent, std::span<const Variant>(&arg, 1));
    }

    int32_t width = 0;
    std::string caption;
    // An owned reference, or null: the Font put acquires it, and the destructor or the next put
    // releases it.
    IDispatch *font = nullptr;
    int refreshes = 0;
    ConnectionPoint *events = nullptr;
    ConnectionPoint *notices = nullptr;

protected:
    ~Widget() override
    {
        if (font)
            font->Release();
    }

private:
    // An unchecked cast, valid because this table is handed only to Widget's own constructor.
    static Widget &Self(DispatchObject &o) { return static_cast<Widget &>(o); }
};
