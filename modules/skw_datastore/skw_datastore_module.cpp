// "skw_datastore.so": the mobile GIS exchange datastore, an in-process
// automation server. The creatable class "SkerrowExgAuto.DataStore" opens a
// store on a base folder and finds or creates its map sets; every other
// object (map set, data set, scheme set, scheme, scale level, scheme item,
// symbol, feature class, field, feature, lookup table, record) is handed
// out by its parent and writes into its map set's database (skw_store.h;
// features and their values by the batch). A failing call raises an
// automation error with its reason.
#include "modules/skw_datastore/skw_ids.h"
#include "modules/skw_datastore/skw_store.h"

#include "platform/automation_safearray.h"
#include "platform/automation_server.h"
#include "platform/text_codec.h"

#include <filesystem>
#include <memory>
#include <span>

// The macro supplies Module(), the server module of this library. Every automation object below
// builds its ModuleLock from it, and kClassesAdded at the end registers the creatable class on it.
AUTOMATION_SERVER_LIBRARY(Module);

namespace {

using skw::MapSet;
using skw::Owner;

// The class's own error number of every failed call.
constexpr int32_t kStoreError = 1001;

// Throws, and so never returns. That is why helpers such as Guard and PositionOf need no fallback
// value after calling it.
[[noreturn]] void Raise(const std::string &text) { throw AutomationException(kStoreError, text); }

// Gives a handler its object in the concrete type. The cast is not checked: it holds because each
// class passes its own table to the base constructor, so a handler only meets objects of the class
// it casts to. A handler copied into another class's table must have its Self type changed too.
template <class T>
T &Self(DispatchObject &o)
{
    return static_cast<T &>(o);
}

// Describes a property. Leaving out the put handler is what makes it read-only, as with a field's
// Type or Position.
MemberInfo Prop(std::string name, VARTYPE type, MemberHandler get, MemberHandler put = {})
{
    MemberInfo m{.name = std::move(name), .kind = MemberKind::Property, .type = type, .get = std::move(get)};
    m.put = std::move(put);
    // Taken from m.put, because put itself was moved from on the line before and can no longer be
    // relied on.
    m.readOnly = !m.put;
    return m;
}

// Describes a method. Its handler goes into the same get slot that holds a property's reader, and
// the result type is VT_EMPTY when nothing is returned. optionalParams is the number of parameters
// a caller may leave out: Save declares one parameter and passes 1, so it can be called with none.
MemberInfo Method(std::string name, VARTYPE result, std::vector<VARTYPE> params, MemberHandler call,
                  int optionalParams = 0)
{
    return {.name = std::move(name),
            .kind = MemberKind::Method,
            .type = result,
            .params = std::move(params),
            .optionalParams = optionalParams,
            .get = std::move(call)};
}

std::shared_ptr<const MemberTable> MakeTable(std::string className, std::vector<MemberInfo> members)
{
    return std::make_shared<const MemberTable>(ClassInfo{
        .className = std::move(className), .interfaceName = "I" + className, .members = std::move(members)});
}

// Runs a store call, turning its failure into the automation error.
template <class F>
auto Guard(F f) -> decltype(f())
{
    // The result type follows f, so store calls that return nothing work as well. Handlers may mix
    // store calls with their own checks in one Guard: a Raise inside f, as in BindLookup, still
    // reaches the caller as an automation error.
    try {
        return f();
    } catch (const skw::Error &e) {
        Raise(e.what());
    }
}

// Base of the objects of one map set: the set and the object's row.
class TSetObject : public DispatchObject {
public:
    // The table decides which members the object answers to; the set and the id decide what they
    // act on. The id is the row in the set's database, except for the map set object itself, which
    // passes 0.
    TSetObject(std::shared_ptr<const MemberTable> table, std::shared_ptr<MapSet> set, int64_t id)
        : DispatchObject(std::move(table)), set_(std::move(set)), id_(id), lock_(Module())
    {
    }
    MapSet &set() const { return *set_; }
    // For handing to a child object, which then shares ownership of the set; handlers that only
    // call the store use set().
    const std::shared_ptr<MapSet> &setPtr() const { return set_; }
    int64_t id() const { return id_; }

private:
    // Shared by all objects handed out from this map set object, so the MapSet lives until the
    // last of them is released. A caller may drop the map set and the data set and go on working
    // with a feature.
    std::shared_ptr<MapSet> set_;
    int64_t id_;
    // Held from construction to destruction, so the module stays locked as long as an object of a
    // map set exists.
    ModuleLock lock_;
};

// An argument that must be an object of this store and of the same map set.
template <class T>
T &ArgObject(const MemberCall &c, size_t i, const TSetObject &owner, const char *what)
{
    // The cast yields null for a missing object as well as for one of another class, so both end
    // in the same error.
    auto *object = dynamic_cast<T *>(c.Dispatch(i));
    // Sets are compared by address, not by name or file. A row id means something only in its own
    // database: without this test, row 5 of another map set would be linked as if it were row 5 of
    // this one.
    if (!object || &object->set() != &owner.set())
        Raise(std::string("The ") + what + " given is not one of this map set.");
    return *object;
}

// The int32 pairs of a coordinate array: two rows (x, y), one column per
// point; a view of the caller's array, valid for the call.
std::span<const int32_t> PairsOf(const VARIANT &arg)
{
    // Callers may pass a variable by reference, so one level of reference is taken off first.
    // ValueOf and PositionOf do the same.
    const VARIANT *v = &arg;
    if (v->vt == (VT_BYREF | VT_VARIANT))
        v = v->pvarVal;
    // The element type must match exactly. An array of doubles or of 16-bit integers is refused
    // rather than converted, since the result points straight into the array's own memory. Testing
    // v for null covers a reference that led nowhere.
    if (!v || v->vt != (VT_ARRAY | VT_I4) || !v->parray || SafeArrayGetDim(v->parray) != 2 ||
        v->parray->rgsabound[0].cElements != 2)
        Raise("Coordinates must be an array of 32-bit integers of two rows (x and y).");
    const auto *data = static_cast<const int32_t *>(v->parray->pvData);
    // The length counts integers, not points, so a caller that needs points has to halve it. The
    // span owns nothing and must not be kept after the call.
    return {data, size_t(SafeArrayElementCount(v->parray))};
}

// A feature's or record's value from a call's value.
skw::Value ValueOf(const VARIANT &value)
{
    skw::Value v;
    const VARIANT *p = value.vt == (VT_BYREF | VT_VARIANT) ? value.pvarVal : &value;
    // Text stays text even when it looks like a number: "12" is passed on as text. Anything else
    // has to convert to a double, so an integer 7 becomes 7.0.
    if (p->vt == VT_BSTR) {
        v.isText = true;
        v.text = BstrToWindows1252(p->bstrVal);
        return v;
    }
    Variant number;
    // The conversion writes into a separate Variant, so the caller's own value keeps its type.
    if (FAILED(VariantChangeType(&number, p, 0, VT_R8)))
        Raise("A value must be a text or a number.");
    v.number = number.dblVal;
    return v;
}

// The way back from ValueOf: text goes out as a string and a number as a double, whatever numeric
// type it was set with.
void SetResultValue(MemberCall &c, const std::optional<skw::Value> &v)
{
    if (!v)
        return; // EMPTY
    if (v->isText)
        c.SetString(v->text);
    else
        c.SetDouble(v->number);
}

// --- Symbols and schemes -----------------------------------------------------

class TSymbol : public TSetObject {
public:
    // The symbol is addressed by the row of its scheme item and has no id of its own. Asking an
    // item for its Symbol twice therefore gives two objects that read and write the same settings.
    TSymbol(std::shared_ptr<MapSet> set, int64_t item) : TSetObject(Table(), std::move(set), item) {}
    static std::shared_ptr<const MemberTable> Table()
    {
        // Builds a read-write property over one column. The object keeps no copy, so each read
        // asks the map set. The handlers store col as a bare pointer and live as long as the
        // static table, so only string literals may be passed.
        const auto column = [](const char *name, const char *col) {
            return Prop(
                name, VT_I4,
                [col](DispatchObject &o, MemberCall &c) {
                    c.SetLong(
                        Guard([&] { return Self<TSymbol>(o).set().Symbol(Self<TSymbol>(o).id(), col); }));
                },
                [col](DispatchObject &o, MemberCall &c) {
                    Guard([&] {
                        // The setter reads lVal directly, which fits the VT_I4 declared above.
                        // Whoever changes the declared type must change the member read here as
                        // well.
                        Self<TSymbol>(o).set().SetSymbol(Self<TSymbol>(o).id(), col, c.value().lVal);
                    });
                });
        };
        // SetShape and SetLabelPlacement share this builder and differ only in the label flag
        // passed on to the store. The coordinates are a view of the caller's array, used up within
        // the call.
        const auto shape = [](const char *name, bool label) {
            return Method(name, VT_EMPTY, {VT_I4, VT_VARIANT}, [label](DispatchObject &o, MemberCall &c) {
                Guard([&] {
                    Self<TSymbol>(o).set().SetSymbolShape(Self<TSymbol>(o).id(), label, c.Long(0),
                                                          PairsOf(c.arg(1)));
                });
            });
        };
        // Built on the first call and then shared by all symbols; the language runs a static
        // initialiser once even when threads arrive together. The builders above are created again
        // on each call but matter only the first time. The other Table() functions work the same
        // way.
        static const auto table =
            MakeTable("SkwSymbol",
                      {column("ColorIndex", "colour"), column("Pattern", "pattern"), column("Fill", "fill"),
                       column("FillColorIndex", "fill_colour"), column("Width", "width"),
                       shape("SetShape", false), shape("SetLabelPlacement", true)});
        return table;
    }
};

// Made by a scheme set's AddItem, which ties a code to a feature class. The code is kept in the
// object and has no setter, so reading it needs no store call.
class TSchemeItem : public TSetObject {
public:
    TSchemeItem(std::shared_ptr<MapSet> set, int64_t id, int32_t code)
        : TSetObject(Table(), std::move(set), id), code_(code)
    {
    }
    static std::shared_ptr<const MemberTable> Table()
    {
        static const auto table =
            MakeTable("SkwSchemeItem",
                      {Prop("Code", VT_I4,
                            [](DispatchObject &o, MemberCall &c) { c.SetLong(Self<TSchemeItem>(o).code_); }),
                       Prop("Symbol", VT_DISPATCH, [](DispatchObject &o, MemberCall &c) {
                           auto &self = Self<TSchemeItem>(o);
                           // Passes on the item's own id, which is how the symbol finds its
                           // settings.
                           c.SetDispatch(new TSymbol(self.setPtr(), self.id()));
                       })});
        return table;
    }

private:
    int32_t code_;
};

// One scale of a scheme, made by AddLevel. Its AddItem only links an existing scheme item, so the
// item must first be made by the scheme set.
class TLevel : public TSetObject {
public:
    TLevel(std::shared_ptr<MapSet> set, int64_t id, double scale)
        : TSetObject(Table(), std::move(set), id), scale_(scale)
    {
    }
    static std::shared_ptr<const MemberTable> Table()
    {
        static const auto table =
            MakeTable("SkwScaleLevel",
                      {Prop("Scale", VT_R8,
                            [](DispatchObject &o, MemberCall &c) { c.SetDouble(Self<TLevel>(o).scale_); }),
                       Method("AddItem", VT_EMPTY, {VT_DISPATCH}, [](DispatchObject &o, MemberCall &c) {
                           auto &self = Self<TLevel>(o);
                           // Checked before the store is touched: a wrong object raises an error
                           // and no link is written.
                           auto &item = ArgObject<TSchemeItem>(c, 0, self, "scheme item");
                           Guard([&] { self.set().AddItemToLevel(self.id(), item.id()); });
                       })});
        return table;
    }

private:
    double scale_;
};

// A named scheme made by a scheme set's CreateScheme. It holds no items itself; they are attached
// to the levels it hands out.
class TScheme : public TSetObject {
public:
    TScheme(std::shared_ptr<MapSet> set, int64_t id, std::string name)
        : TSetObject(Table(), std::move(set), id), name_(std::move(name))
    {
    }
    static std::shared_ptr<const MemberTable> Table()
    {
        static const auto table = MakeTable(
            "SkwScheme", {Prop("Name", VT_BSTR,
                               [](DispatchObject &o, MemberCall &c) { c.SetString(Self<TScheme>(o).name_); }),
                          Method("AddLevel", VT_DISPATCH, {VT_R8}, [](DispatchObject &o, MemberCall &c) {
                              auto &self = Self<TScheme>(o);
                              // Read once, because the same number goes both to the store and into
                              // the level object, whose Scale is later answered from memory.
                              const double scale = c.Double(0);
                              const int64_t id = Guard([&] { return self.set().AddLevel(self.id(), scale); });
                              // The level is wrapped only once the store has returned its id; a
                              // failing AddLevel raises before any object is made.
                              c.SetDispatch(new TLevel(self.setPtr(), id, scale));
                          })});
        return table;
    }

private:
    std::string name_;
};

class TFeatureClass;

// Parent of both schemes and scheme items. A caller builds the two separately, the scheme with its
// levels and the item with its code and feature class, and then brings them together with a
// level's AddItem.
class TSchemeSet : public TSetObject {
public:
    TSchemeSet(std::shared_ptr<MapSet> set, int64_t id, std::string name)
        : TSetObject(Table(), std::move(set), id), name_(std::move(name))
    {
    }
    // Defined further down, after TFeatureClass: AddItem casts its argument to that class with
    // dynamic_cast, which needs the complete type.
    static std::shared_ptr<const MemberTable> Table();

private:
    std::string name_;
};

// --- Fields, features, classes -----------------------------------------------

class TField : public TSetObject {
public:
    // The owner's kind and id are kept besides the field's own row because DependsOn has to search
    // among the fields of the same class or table.
    TField(std::shared_ptr<MapSet> set, int64_t id, Owner owner, int64_t ownerId)
        : TSetObject(Table(), std::move(set), id), owner_(owner), ownerId_(ownerId)
    {
    }
    static std::shared_ptr<const MemberTable> Table()
    {
        // The builders here each return handlers bound to one column of the field's row. Nothing
        // is cached, so two objects for the same field see each other's changes. As with symbols,
        // col must be a string literal.
        const auto get = [](const char *col) {
            return [col](DispatchObject &o, MemberCall &c) {
                c.SetLong(int32_t(
                    Guard([&] { return Self<TField>(o).set().FieldColumn(Self<TField>(o).id(), col); })));
            };
        };
        const auto text = [](const char *col) {
            return [col](DispatchObject &o, MemberCall &c) {
                c.SetString(
                    Guard([&] { return Self<TField>(o).set().FieldText(Self<TField>(o).id(), col); }));
            };
        };
        // Reuses the reader of get and adds a setter; get is captured by copy, since the local
        // builder is gone when the handlers run.
        const auto number = [get](const char *name, const char *col) {
            return Prop(name, VT_I4, get(col), [col](DispatchObject &o, MemberCall &c) {
                Guard(
                    [&] { Self<TField>(o).set().SetFieldColumn(Self<TField>(o).id(), col, c.value().lVal); });
            });
        };
        // A flag is stored as -1 for true and 0 for false, the two values of an automation
        // boolean. Reading accepts anything but 0 as true, so a column holding 1 also reads as
        // true.
        const auto flag = [](const char *name, const char *col) {
            return Prop(
                name, VT_BOOL,
                [col](DispatchObject &o, MemberCall &c) {
                    c.SetBool(Guard([&] {
                                  return Self<TField>(o).set().FieldColumn(Self<TField>(o).id(), col);
                              }) != 0);
                },
                [col](DispatchObject &o, MemberCall &c) {
                    Guard([&] {
                        Self<TField>(o).set().SetFieldColumn(Self<TField>(o).id(), col,
                                                             c.value().boolVal ? -1 : 0);
                    });
                });
        };
        // Name, Alias, Type and Position have no setter, so they cannot be changed through this
        // object. LookupTable and LookupMode are read-only as properties too: they belong together
        // and are written by BindLookup.
        static const auto table =
            MakeTable("SkwField",
                      {Prop("Name", VT_BSTR, text("name")),
                       Prop("Alias", VT_BSTR, text("alias")),
                       Prop("Type", VT_I4, get("type")),
                       Prop("Position", VT_I4, get("position")),
                       number("Setting", "setting"),
                       number("Setting2", "setting2"),
                       flag("Visible", "visible"),
                       flag("ReadOnly", "read_only"),
                       flag("Mandatory", "mandatory"),
                       flag("Remember", "remember"),
                       flag("AutoValues", "auto_values"),
                       number("AutoMode", "auto_mode"),
                       number("AutoStart", "auto_start"),
                       Prop("AutoPrefix", VT_BSTR, text("auto_prefix"),
                            [](DispatchObject &o, MemberCall &c) {
                                Guard([&] {
                                    // The value arrives as an automation string and is handed to
                                    // the store in Windows-1252, like the other texts converted in
                                    // this file.
                                    Self<TField>(o).set().SetFieldText(Self<TField>(o).id(), "auto_prefix",
                                                                       BstrToWindows1252(c.value().bstrVal));
                                });
                            }),
                       number("Width", "width"),
                       number("LineCount", "line_count"),
                       flag("Checklist", "checklist"),
                       Prop("LookupTable", VT_BSTR, text("lookup_table")),
                       Prop("LookupMode", VT_I4, get("lookup_mode")),
                       Method("BindLookup", VT_EMPTY, {VT_BSTR, VT_I4},
                              [](DispatchObject &o, MemberCall &c) {
                                  auto &self = Self<TField>(o);
                                  const std::string name = c.String(0);
                                  Guard([&] {
                                      // The lookup table has to exist before a field can be bound
                                      // to it. The test comes before both writes, so an unknown
                                      // name leaves the earlier binding as it was.
                                      if (!self.set().FindLookupTable(name))
                                          Raise("There is no lookup table \"" + name + "\" to bind to.");
                                      // The binding is kept by the table's name, not by its row
                                      // id.
                                      self.set().SetFieldText(self.id(), "lookup_table", name);
                                      self.set().SetFieldColumn(self.id(), "lookup_mode", c.Long(1));
                                  });
                              }),
                       Prop("DependsOn", VT_BSTR, text("depends_on"), [](DispatchObject &o, MemberCall &c) {
                           auto &self = Self<TField>(o);
                           const std::string name = BstrToWindows1252(c.value().bstrVal);
                           Guard([&] {
                               // The search covers just the class or table this field belongs to,
                               // so a field elsewhere with the same name does not count.
                               const auto other = self.set().FindField(self.owner_, self.ownerId_, name);
                               // A field may not depend on itself: for the field with id 7, its
                               // own name finds 7 again and is refused just like an unknown name.
                               if (!other || *other == self.id())
                                   Raise("There is no other field \"" + name + "\" to depend on.");
                               self.set().SetFieldText(self.id(), "depends_on", name);
                           });
                       })});
        return table;
    }

private:
    Owner owner_;
    int64_t ownerId_;
};

// A value's position from a call's key: a field name of the owner, or a position.
int32_t PositionOf(MapSet &set, Owner owner, int64_t ownerId, const VARIANT &key)
{
    const VARIANT *k = key.vt == (VT_BYREF | VT_VARIANT) ? key.pvarVal : &key;
    // A text key is looked up as a name and never read as a number: the text "3" means a field
    // called 3, while the integer 3 means position 3.
    if (k->vt == VT_BSTR) {
        const std::string name = BstrToWindows1252(k->bstrVal);
        const auto position = Guard([&] { return set.FindFieldPosition(owner, ownerId, name); });
        if (!position)
            Raise("There is no field \"" + name + "\".");
        return *position;
    }
    Variant index;
    // Reached for any key that is not text. Values that convert to a 32-bit integer are accepted,
    // not just integers.
    if (FAILED(VariantChangeType(&index, k, 0, VT_I4)))
        Raise("A value is named by its field's name or position.");
    // Passed on as given, without comparing it with the fields the owner has.
    return index.lVal;
}

// A feature of a class, or a record of a lookup table: values by field.
class TRow : public TSetObject {
public:
    // One class serves features and records. The owner's kind picks the member table, and with it
    // the class name a caller sees (SkwFeature or SkwRecord), and later the store functions to
    // call. ownerId is the feature class or lookup table whose fields give the values their names.
    TRow(std::shared_ptr<MapSet> set, int64_t id, Owner owner, int64_t ownerId)
        : TSetObject(owner == Owner::Class ? FeatureTable() : RecordTable(), std::move(set), id),
          owner_(owner), ownerId_(ownerId)
    {
    }

private:
    // Both tables are built from this list, so features and records offer the same members; the
    // handlers look at owner_ when they are called. A member added here appears on both.
    static std::vector<MemberInfo> Members()
    {
        return {Prop("ID", VT_I4,
                     [](DispatchObject &o, MemberCall &c) { c.SetLong(int32_t(Self<TRow>(o).id())); }),
                Method("GetValue", VT_VARIANT, {VT_VARIANT},
                       [](DispatchObject &o, MemberCall &c) {
                           auto &self = Self<TRow>(o);
                           const int32_t at = PositionOf(self.set(), self.owner_, self.ownerId_, c.arg(0));
                           // When the store has no value for the position, the result stays EMPTY
                           // instead of becoming an error, so a caller can tell an unset value
                           // from 0 or an empty text.
                           SetResultValue(c, Guard([&] {
                                              return self.owner_ == Owner::Class
                                                         ? self.set().FeatureValue(self.id(), at)
                                                         : self.set().RecordValue(self.id(), at);
                                          }));
                       }),
                Method("SetValue", VT_EMPTY, {VT_VARIANT, VT_VARIANT}, [](DispatchObject &o, MemberCall &c) {
                    auto &self = Self<TRow>(o);
                    const int32_t at = PositionOf(self.set(), self.owner_, self.ownerId_, c.arg(0));
                    // The key is resolved and the value converted before the write, so an unknown
                    // field name or an unusable value leaves the row as it was.
                    const skw::Value v = ValueOf(c.arg(1));
                    Guard([&] {
                        if (self.owner_ == Owner::Class)
                            self.set().SetFeatureValue(self.id(), self.ownerId_, at, v);
                        else
                            self.set().SetRecordValue(self.id(), self.ownerId_, at, v);
                    });
                })};
    }
    static std::shared_ptr<const MemberTable> FeatureTable()
    {
        static const auto table = MakeTable("SkwFeature", Members());
        return table;
    }
    static std::shared_ptr<const MemberTable> RecordTable()
    {
        static const auto table = MakeTable("SkwRecord", Members());
        return table;
    }

    Owner owner_;
    int64_t ownerId_;
};

// The fields of a class or a table: add and find.
std::vector<MemberInfo> FieldMembers(Owner owner)
{
    // The handlers cast only as far as TSetObject because this list serves both TFeatureClass and
    // TLookupTable. An id alone does not say which of the two it belongs to, so the owner's kind
    // is captured and sent along with each store call.
    return {Method("AddField", VT_DISPATCH, {VT_BSTR, VT_BSTR, VT_I4},
                   [owner](DispatchObject &o, MemberCall &c) {
                       auto &self = static_cast<TSetObject &>(o);
                       const auto id = Guard([&] {
                           return self.set().AddField(owner, self.id(), c.String(0), c.String(1), c.Long(2));
                       });
                       // An empty answer from the store becomes a null object, not an error, so
                       // callers must test the result before using it. A failure the store throws
                       // still raises.
                       c.SetDispatch(id ? new TField(self.setPtr(), *id, owner, self.id()) : nullptr);
                   }),
            Method("FindField", VT_DISPATCH, {VT_BSTR}, [owner](DispatchObject &o, MemberCall &c) {
                auto &self = static_cast<TSetObject &>(o);
                const auto id = Guard([&] { return self.set().FindField(owner, self.id(), c.String(0)); });
                // An unknown name gives a null object here, while GetValue and SetValue raise an
                // error for one.
                c.SetDispatch(id ? new TField(self.setPtr(), *id, owner, self.id()) : nullptr);
            })};
}

// Made by a data set's CreateFeatureClass or FindFeatureClass. Name, alias and geometry are copies
// taken at that moment and have no setters; the feature count and the fields are asked from the
// map set each time.
class TFeatureClass : public TSetObject {
public:
    TFeatureClass(std::shared_ptr<MapSet> set, int64_t id, std::string name, std::string alias,
                  int32_t geometry)
        : TSetObject(Table(), std::move(set), id), name_(std::move(name)), alias_(std::move(alias)),
          geometry_(geometry)
    {
    }
    static std::shared_ptr<const MemberTable> Table()
    {
        // The static needs a single initialiser, so a lambda called on the spot puts the table
        // together from the class's own members and the shared field members.
        static const auto table = [] {
            std::vector<MemberInfo> m = {
                Prop("Name", VT_BSTR,
                     [](DispatchObject &o, MemberCall &c) { c.SetString(Self<TFeatureClass>(o).name_); }),
                Prop("Alias", VT_BSTR,
                     [](DispatchObject &o, MemberCall &c) { c.SetString(Self<TFeatureClass>(o).alias_); }),
                Prop("Geometry", VT_I4,
                     [](DispatchObject &o, MemberCall &c) { c.SetLong(Self<TFeatureClass>(o).geometry_); }),
                Prop(
                    "Annotated", VT_BOOL,
                    [](DispatchObject &o, MemberCall &c) { c.SetBool(Self<TFeatureClass>(o).annotated_); },
                    [](DispatchObject &o, MemberCall &c) {
                        auto &self = Self<TFeatureClass>(o);
                        self.annotated_ = c.value().boolVal != 0;
                        Guard([&] { self.set().SetClassAnnotated(self.id(), self.annotated_); });
                    }),
                Prop("FeatureCount", VT_I4,
                     [](DispatchObject &o, MemberCall &c) {
                         auto &self = Self<TFeatureClass>(o);
                         c.SetLong(Guard([&] { return self.set().FeatureCount(self.id()); }));
                     }),
                Method("AddFeature", VT_DISPATCH, {VT_I4, VT_I4, VT_VARIANT},
                       [](DispatchObject &o, MemberCall &c) {
                           auto &self = Self<TFeatureClass>(o);
                           // The array is checked before the store is called, so malformed
                           // coordinates leave no feature behind.
                           const std::span<const int32_t> xy = PairsOf(c.arg(2));
                           // The store takes a number of points while the span counts integers: an
                           // array of two rows and five columns holds 10 integers and is passed as
                           // 5 points.
                           const int64_t id = Guard([&] {
                               return self.set().AddFeature(self.id(), c.Long(0), c.Long(1), xy.data(),
                                                            xy.size() / 2);
                           });
                           // The class's id goes along as the owner, so that values of the new
                           // feature can be named by the fields of this class.
                           c.SetDispatch(new TRow(self.setPtr(), id, Owner::Class, self.id()));
                       }),
            };
            // Adds AddField and FindField; the list is a temporary, so its entries can be moved
            // out.
            for (MemberInfo &f : FieldMembers(Owner::Class))
                m.push_back(std::move(f));
            return MakeTable("SkwFeatureClass", std::move(m));
        }();
        return table;
    }

private:
    std::string name_, alias_;
    int32_t geometry_;
    bool annotated_ = false;
};

std::shared_ptr<const MemberTable> TSchemeSet::Table()
{
    static const auto table = MakeTable(
        "SkwSchemeSet",
        {Prop("Name", VT_BSTR,
              [](DispatchObject &o, MemberCall &c) { c.SetString(Self<TSchemeSet>(o).name_); }),
         Method("CreateScheme", VT_DISPATCH, {VT_BSTR},
                [](DispatchObject &o, MemberCall &c) {
                    auto &self = Self<TSchemeSet>(o);
                    const std::string name = c.String(0);
                    const int64_t id = Guard([&] { return self.set().CreateScheme(self.id(), name); });
                    c.SetDispatch(new TScheme(self.setPtr(), id, name));
                }),
         Method("AddItem", VT_DISPATCH, {VT_I4, VT_DISPATCH}, [](DispatchObject &o, MemberCall &c) {
             auto &self = Self<TSchemeSet>(o);
             // The argument is checked first, so a class of another map set ends the call before
             // an item is written.
             auto &cls = ArgObject<TFeatureClass>(c, 1, self, "feature class");
             const int32_t code = c.Long(0);
             const int64_t id = Guard([&] { return self.set().AddSchemeItem(self.id(), code, cls.id()); });
             // The item object receives the code just stored and answers Code from it.
             c.SetDispatch(new TSchemeItem(self.setPtr(), id, code));
         })});
    return table;
}

// --- Data sets, lookup tables, map sets --------------------------------------

class TDataSet : public TSetObject {
public:
    // A data set groups scheme sets and feature classes. Its Name is answered from memory, while
    // Flag is read from and written to the map set at each use.
    TDataSet(std::shared_ptr<MapSet> set, int64_t id, std::string name, std::string alias)
        : TSetObject(Table(), std::move(set), id), name_(std::move(name)), alias_(std::move(alias))
    {
    }
    static std::shared_ptr<const MemberTable> Table()
    {
        static const auto table = MakeTable(
            "SkwDataSet",
            {Prop("Name", VT_BSTR,
                  [](DispatchObject &o, MemberCall &c) { c.SetString(Self<TDataSet>(o).name_); }),
             Prop("Alias", VT_BSTR,
                  [](DispatchObject &o, MemberCall &c) { c.SetString(Self<TDataSet>(o).alias_); }),
             Prop(
                 "Flag", VT_I4,
                 [](DispatchObject &o, MemberCall &c) {
                     auto &self = Self<TDataSet>(o);
                     c.SetLong(Guard([&] { return self.set().DataSetFlag(self.id()); }));
                 },
                 [](DispatchObject &o, MemberCall &c) {
                     auto &self = Self<TDataSet>(o);
                     Guard([&] { self.set().SetDataSetFlag(self.id(), c.value().lVal); });
                 }),
             Method("CreateSchemeSet", VT_DISPATCH, {VT_BSTR, VT_BSTR},
                    [](DispatchObject &o, MemberCall &c) {
                        auto &self = Self<TDataSet>(o);
                        const std::string name = c.String(0);
                        // The second argument goes only to the store; the scheme set object keeps
                        // just its name.
                        const int64_t id =
                            Guard([&] { return self.set().CreateSchemeSet(self.id(), name, c.String(1)); });
                        c.SetDispatch(new TSchemeSet(self.setPtr(), id, name));
                    }),
             Method("CreateFeatureClass", VT_DISPATCH, {VT_BSTR, VT_BSTR, VT_I4},
                    [](DispatchObject &o, MemberCall &c) {
                        auto &self = Self<TDataSet>(o);
                        const std::string name = c.String(0), alias = c.String(1);
                        const int32_t geometry = c.Long(2);
                        const int64_t id = Guard(
                            [&] { return self.set().CreateFeatureClass(self.id(), name, alias, geometry); });
                        c.SetDispatch(new TFeatureClass(self.setPtr(), id, name, alias, geometry));
                    }),
             Method("FindFeatureClass", VT_DISPATCH, {VT_BSTR}, [](DispatchObject &o, MemberCall &c) {
                 auto &self = Self<TDataSet>(o);
                 const std::string alias = c.String(0);
                 // The search goes by alias. Name and geometry come from the row found, while the
                 // object's Alias is the text that was searched for.
                 const auto found = Guard([&] { return self.set().FindFeatureClassFull(self.id(), alias); });
                 // No match gives a null object, so a caller can look for a class first and create
                 // it only when none comes back.
                 c.SetDispatch(
                     found ? new TFeatureClass(self.setPtr(), found->id, found->name, alias, found->geometry)
                           : nullptr);
             })});
        return table;
    }

private:
    std::string name_, alias_;
};

// A lookup table has fields like a feature class, through the same AddField and FindField, but
// holds records instead of features. Fields refer to it by name, through BindLookup.
class TLookupTable : public TSetObject {
public:
    TLookupTable(std::shared_ptr<MapSet> set, int64_t id, std::string name)
        : TSetObject(Table(), std::move(set), id), name_(std::move(name))
    {
    }
    static std::shared_ptr<const MemberTable> Table()
    {
        static const auto table = [] {
            std::vector<MemberInfo> m = {
                Prop("Name", VT_BSTR,
                     [](DispatchObject &o, MemberCall &c) { c.SetString(Self<TLookupTable>(o).name_); }),
                Prop(
                    "AllowAdd", VT_I4,
                    [](DispatchObject &o, MemberCall &c) {
                        auto &self = Self<TLookupTable>(o);
                        c.SetLong(Guard([&] { return self.set().LookupColumn(self.id(), "allow_add"); }));
                    },
                    [](DispatchObject &o, MemberCall &c) {
                        auto &self = Self<TLookupTable>(o);
                        Guard([&] { self.set().SetLookupColumn(self.id(), "allow_add", c.value().lVal); });
                    }),
                Method("NewRecord", VT_DISPATCH, {},
                       [](DispatchObject &o, MemberCall &c) {
                           auto &self = Self<TLookupTable>(o);
                           // The record is added without values; the caller fills it field by
                           // field with SetValue on the object returned.
                           const int64_t id = Guard([&] { return self.set().AddRecord(self.id()); });
                           c.SetDispatch(new TRow(self.setPtr(), id, Owner::Table, self.id()));
                       }),
            };
            // The same two field members as on a feature class, here bound to Owner::Table so that
            // the store looks among this table's fields.
            for (MemberInfo &f : FieldMembers(Owner::Table))
                m.push_back(std::move(f));
            return MakeTable("SkwLookupTable", std::move(m));
        }();
        return table;
    }

private:
    std::string name_;
};

// The top object of one map set, handed out by the datastore's FindMapSet and CreateMapSet. Data
// sets and lookup tables start from here, and every object further down shares its MapSet.
class TMapSetObject : public TSetObject {
public:
    // The map set is the database itself and not a row in it, so the id is 0; the handlers of this
    // class never use it.
    TMapSetObject(std::shared_ptr<MapSet> set, std::string baseFolder)
        : TSetObject(Table(), std::move(set), 0), baseFolder_(std::move(baseFolder))
    {
    }
    static std::shared_ptr<const MemberTable> Table()
    {
        // Like the symbol's columns, but a setting belongs to the whole map set, so no row id is
        // passed.
        const auto setting = [](const char *name, const char *col) {
            return Prop(
                name, VT_I4,
                [col](DispatchObject &o, MemberCall &c) {
                    c.SetLong(Guard([&] { return Self<TMapSetObject>(o).set().Setting(col); }));
                },
                [col](DispatchObject &o, MemberCall &c) {
                    Guard([&] { Self<TMapSetObject>(o).set().SetSetting(col, c.value().lVal); });
                });
        };
        static const auto table = MakeTable(
            "SkwMapSet",
            {Prop("Name", VT_BSTR,
                  [](DispatchObject &o, MemberCall &c) { c.SetString(Self<TMapSetObject>(o).set().Name()); }),
             Prop(
                 "Alias", VT_BSTR,
                 [](DispatchObject &o, MemberCall &c) { c.SetString(Self<TMapSetObject>(o).set().Alias()); }),
             Prop("FileTitle", VT_BSTR,
                  [](DispatchObject &o, MemberCall &c) { c.SetString(Self<TMapSetObject>(o).set().Name()); }),
             Prop("BaseFolder", VT_BSTR,
                  [](DispatchObject &o, MemberCall &c) { c.SetString(Self<TMapSetObject>(o).baseFolder_); }),
             setting("CoordinateUnits", "coordinate_units"), setting("DisplayUnits", "display_units"),
             Method("SetExtent", VT_EMPTY, {VT_I4, VT_R8, VT_R8, VT_R8, VT_R8},
                    [](DispatchObject &o, MemberCall &c) {
                        Guard([&] {
                            Self<TMapSetObject>(o).set().SetExtent(c.Long(0), c.Double(1), c.Double(2),
                                                                   c.Double(3), c.Double(4));
                        });
                    }),
             Method("CreateDataSet", VT_DISPATCH, {VT_BSTR, VT_BSTR},
                    [](DispatchObject &o, MemberCall &c) {
                        auto &self = Self<TMapSetObject>(o);
                        const std::string name = c.String(0), alias = c.String(1);
                        const int64_t id = Guard([&] { return self.set().CreateDataSet(name, alias); });
                        c.SetDispatch(new TDataSet(self.setPtr(), id, name, alias));
                    }),
             Method("FindDataSet", VT_DISPATCH, {VT_BSTR},
                    [](DispatchObject &o, MemberCall &c) {
                        auto &self = Self<TMapSetObject>(o);
                        const std::string name = c.String(0);
                        const auto found = Guard([&] { return self.set().FindDataSetFull(name); });
                        c.SetDispatch(found ? new TDataSet(self.setPtr(), found->id, name, found->name)
                                            : nullptr);
                    }),
             Method("CreateLookupTable", VT_DISPATCH, {VT_BSTR, VT_BSTR},
                    [](DispatchObject &o, MemberCall &c) {
                        auto &self = Self<TMapSetObject>(o);
                        const std::string name = c.String(0);
                        const auto id =
                            Guard([&] { return self.set().CreateLookupTable(name, c.String(1)); });
                        // When the store returns no id, the caller gets a null object rather than
                        // an error, as with AddField.
                        c.SetDispatch(id ? new TLookupTable(self.setPtr(), *id, name) : nullptr);
                    }),
             Method("FindLookupTable", VT_DISPATCH, {VT_BSTR},
                    [](DispatchObject &o, MemberCall &c) {
                        auto &self = Self<TMapSetObject>(o);
                        const std::string name = c.String(0);
                        const auto id = Guard([&] { return self.set().FindLookupTable(name); });
                        c.SetDispatch(id ? new TLookupTable(self.setPtr(), *id, name) : nullptr);
                    }),
             Method("CommitLookupTables", VT_EMPTY, {},
                    [](DispatchObject &o, MemberCall &) {
                        Guard([&] { Self<TMapSetObject>(o).set().CommitLookupTables(); });
                    }),
             Method(
                 "Save", VT_EMPTY, {VT_BSTR},
                 [](DispatchObject &o, MemberCall &) { Guard([&] { Self<TMapSetObject>(o).set().Save(); }); },
                 1)});
        return table;
    }

private:
    // The folder the datastore had open when this object was made. A later Open or Close there
    // does not change it.
    std::string baseFolder_;
};

// --- The datastore -------------------------------------------------------------

class TDataStore : public DispatchObject {
public:
    // Stands outside TSetObject because it belongs to no map set: its only state is the base
    // folder, and it keeps no list of the map sets it hands out.
    TDataStore() : DispatchObject(Table()), lock_(Module()) {}

    static std::shared_ptr<const MemberTable> Table()
    {
        // Spelled out instead of using MakeTable, because a creatable class also needs its program
        // id, class id, type name and dispatch interface id.
        static const auto table = std::make_shared<const MemberTable>(ClassInfo{
            .className = "DataStore",
            .progId = kSkwDataStoreProgId,
            .typeName = "Skerrow exchange datastore",
            .clsid = kSkwDataStoreClsid,
            .dispatchIid = kSkwDataStoreIid,
            .interfaceName = "IDataStore",
            .members = {
                Method("Open", VT_EMPTY, {VT_BSTR},
                       [](DispatchObject &o, MemberCall &c) {
                           auto &self = Self<TDataStore>(o);
                           const std::string folder = c.String(0);
                           // With an error code passed in, a folder that cannot be examined counts
                           // as missing instead of throwing a filesystem exception out of the
                           // handler.
                           std::error_code ec;
                           if (folder.empty() || !std::filesystem::is_directory(folder, ec))
                               Raise("The data folder \"" + PathToWindows1252(folder) + "\" does not exist.");
                           // Set only after the check, so a failed Open keeps the folder that was
                           // open before. Calling Open again without Close simply switches
                           // folders; map sets already handed out are not affected.
                           self.base_ = folder;
                       }),
                Method("Close", VT_EMPTY, {},
                       [](DispatchObject &o, MemberCall &) { Self<TDataStore>(o).base_.clear(); }),
                Prop("BaseFolder", VT_BSTR,
                     [](DispatchObject &o, MemberCall &c) { c.SetString(Self<TDataStore>(o).base_); }),
                Prop("IsOpen", VT_BOOL,
                     [](DispatchObject &o, MemberCall &c) { c.SetBool(!Self<TDataStore>(o).base_.empty()); }),
                Method("MapSetExists", VT_BOOL, {VT_BSTR},
                       [](DispatchObject &o, MemberCall &c) {
                           // Raises when the store is closed, so a closed store is an error here
                           // and not the answer "false".
                           const std::string folder = Self<TDataStore>(o).Folder();
                           std::error_code ec;
                           // The name is checked first, and a bad one answers false without being
                           // made into a path. symlink_status looks at the entry itself and does
                           // not follow it, so a link whose target is gone still counts as an
                           // existing map set. An error while looking answers false.
                           c.SetBool(skw::BadSetName(c.String(0)).empty() &&
                                     std::filesystem::exists(std::filesystem::symlink_status(
                                         skw::SetFilePath(folder, c.String(0)), ec)));
                       }),
                Method("FindMapSet", VT_DISPATCH, {VT_BSTR},
                       [](DispatchObject &o, MemberCall &c) {
                           auto &self = Self<TDataStore>(o);
                           const std::string folder = self.Folder();
                           // An empty result means there is no such map set and becomes a null
                           // object below; a store that fails while opening raises instead.
                           auto set = Guard([&] { return MapSet::Open(folder, c.String(0)); });
                           // The map set object gets the base folder as the caller gave it, not
                           // the folder derived from it where the map sets are kept.
                           c.SetDispatch(set ? new TMapSetObject(std::move(set), self.base_) : nullptr);
                       }),
                Method("CreateMapSet", VT_DISPATCH, {VT_BSTR, VT_BSTR},
                       [](DispatchObject &o, MemberCall &c) {
                           auto &self = Self<TDataStore>(o);
                           const std::string folder = self.Folder();
                           // Unlike FindMapSet, the result is wrapped without a test for null: a
                           // map set that cannot be created is reported by the exception Guard
                           // translates.
                           auto set = Guard([&] { return MapSet::Create(folder, c.String(0), c.String(1)); });
                           c.SetDispatch(new TMapSetObject(std::move(set), self.base_));
                       }),
            }});
        return table;
    }

private:
    // The map sets' folder of the open store.
    std::string Folder() const
    {
        // Asked first by the three map set methods, so that with no folder open they stop here and
        // no path is built from an empty base.
        if (base_.empty())
            Raise("The datastore is not open.");
        return skw::DatabaseFolder(base_);
    }

    ModuleLock lock_;
    // Empty means closed: IsOpen tests just this, and Close does no more than clear it. Map set
    // objects keep their own share of their MapSet and outlast a Close.
    std::string base_;
};

// Exists only for its initialiser, which registers the class when the library's statics are set
// up. TDataStore is the one class added: all other objects can be had only from their parents, so
// they need no registration.
const bool kClassesAdded = [] {
    Module().AddClassOf<TDataStore>();
    return true;
}();

} // namespace
