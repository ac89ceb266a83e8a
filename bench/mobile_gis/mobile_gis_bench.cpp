// The mobile GIS datastore against the sqlite3 C API on the same rows:
// - store: a map set of 10^5 features (lines and areas of 4 to 16 points
//   in eight classes, every fifth feature a text with its two values)
//   written through the datastore's automation interface (by dispatch id,
//   as a late-bound client calls) and saved, against inserting the same
//   rows into the same tables with prepared statements in one
//   transaction; both files must hold the same rows (a hash of every
//   feature and value); ratio store / sqlite3, target at most 1.5; the
//   two sides run in alternating rounds, each into a fresh file (the last
//   one removed untimed);
// - writer: TSKWMap.Write and Save of a map of the real control holding
//   10^5 lines, areas and texts, timed alone (no reference), its set
//   holding a row for every object and text value.
#include "bench/mobile_gis/mobile_gis_checks.h"
#include "bench/support/bench_editor_map.h"
#include "bench/support/bench_harness.h"

#include "editor/exchange/skw_map.h"

#include "platform/automation_creation.h"
#include "platform/automation_safearray.h"

#include <sqlite3.h>

#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Divisible by 5, so the texts are exactly a fifth: 20000 texts beside 80000 lines and areas. The
// row count expected in main rests on that split.
constexpr int kFeatures = 100000;
constexpr int kLineClasses = 8;
constexpr int kTextClasses = 2;

// One generated row, read by both writers and by the control's map. xy is flat, x then y for each
// point; geometry is 1 for a text, 2 for a class of even number and 5 for one of odd number. text
// and angle are filled in for texts alone.
struct Feature {
    int cls; // 0..7 lines and areas, 8..9 texts
    int32_t geometry;
    std::vector<int32_t> xy;
    std::string text;
    int32_t angle = 0;
};

const std::vector<Feature> &Features()
{
    // Built on the first call and kept, with a fixed seed, so that both sides write the same rows
    // and a later round repeats them. The first call has to come before a clock starts.
    static const std::vector<Feature> features = [] {
        std::mt19937 random(61);
        std::uniform_int_distribution<int32_t> coordinate(0, 50000000), step(-5000, 5000), vertices(4, 16),
            angle(-180, 180);
        std::vector<Feature> out(kFeatures);
        for (int i = 0; i < kFeatures; ++i) {
            Feature &f = out[size_t(i)];
            int32_t x = coordinate(random), y = coordinate(random);
            // Picks i = 4, 9, 14 and so on. Their classes alternate: 4 gives 8 + 0 = 8, 9 gives 8
            // + 1 = 9. A text has one position, stored twice so that it still makes a two-point
            // array.
            if (i % 5 == 4) {
                f.cls = kLineClasses + i % kTextClasses;
                f.geometry = 1;
                f.xy = {x, y, x, y};
                f.text = "Label " + std::to_string(i);
                f.angle = angle(random);
                continue;
            }
            // For example i = 13 falls in class 5, which is odd, so its geometry is 5; i = 10
            // falls in class 2 and gets geometry 2.
            f.cls = i % kLineClasses;
            f.geometry = f.cls % 2 ? 5 : 2;
            // A walk from the random start: x and y keep the sum of the steps, so neighbouring
            // points differ by at most 5000 in either direction. Sixteen steps move a point at
            // most 80000 out of the starting range, far from the limits of int32_t.
            for (int n = vertices(random); n > 0; --n) {
                f.xy.push_back(x += step(random));
                f.xy.push_back(y += step(random));
            }
        }
        return out;
    }();
    return features;
}

QTemporaryDir &Folder()
{
    // Made at the first use and deleted with its contents when the program ends, so files written
    // under it need no clearing up of their own.
    static QTemporaryDir dir;
    return dir;
}
std::string Base() { return Folder().path().toStdString(); }
// Where the store puts a saved set of this name. The reference file goes to the same folder, and
// sqlite3_open makes no folders: Schema() has to save a set through the store before
// WriteWithSqlite can open its file.
std::string SetFile(const std::string &name) { return Base() + "/Skerrow Database/" + name + ".gdb"; }

void Remove(const std::string &file)
{
    // The error_code form does not throw, and a file that is not there counts as no error, so this
    // may be called before the first round has written anything.
    std::error_code ec;
    std::filesystem::remove(file, ec);
}

// The server registered in a registry of the benchmark's own.
bool Registered()
{
    static const bool ok = [] {
        // Both variables have to be set before the library is loaded and registers itself, or the
        // registration could land outside the benchmark's folder.
        setenv("MAP_REGISTRY_DIR", (Folder().path() + "/registry").toLocal8Bit().constData(), 1);
        setenv("MAP_PROFILE_DIR", (Folder().path() + "/profiles").toLocal8Bit().constData(), 1);
        // The handle is not kept: RTLD_NODELETE holds the library in memory for the rest of the
        // process, and with it the code of the objects it serves.
        void *library = dlopen(BENCH_MODULES_DIR "/skw_datastore.so", RTLD_NOW | RTLD_NODELETE);
        auto reg = library ? reinterpret_cast<DllRegisterServerFunction>(dlsym(library, "DllRegisterServer"))
                           : nullptr;
        return reg && SUCCEEDED(reg());
    }();
    return ok;
}

// --- Through the automation interface ------------------------------------------

struct Client {
    // A thin late-bound caller: Call turns a failed HRESULT into an exception naming the method,
    // and Object wraps the object a call returns in a new Client, so that set, data set and
    // classes chain.
    ComPtr<IDispatch> object;
    Variant Call(const char *name, std::vector<Variant> args, WORD flags = DISPATCH_METHOD) const
    {
        HRESULT hr = S_OK;
        Variant r = CallByName(object.get(), name, flags, args, &hr);
        if (FAILED(hr))
            throw std::runtime_error(std::string("datastore call failed: ") + name);
        return r;
    }
    Client Object(const char *name, std::vector<Variant> args) const
    {
        const Variant v = Call(name, std::move(args));
        return {ComPtr<IDispatch>(v.pdispVal)};
    }
};

// Lets the calls made once per feature go straight to Invoke with an id found beforehand, instead
// of passing a name each time.
DISPID IdOf(IDispatch *object, const std::string &name)
{
    DISPID id = DISPID_UNKNOWN;
    object->GetIDsOfNames({&name, 1}, {&id, 1});
    return id;
}

// The timed side of the store: opens it, makes the set, one data set and ten classes, adds the
// features and saves. Names, aliases, codes and the order of the rows follow the same plan as
// WriteWithSqlite; a change to one needs the same change to the other, or the hashes part.
void WriteThroughStore(const std::string &name)
{
    Client store;
    if (FAILED(CreateObject(kSKWDataStoreProgId, IDispatch::kIid, store.object.putVoid())))
        throw std::runtime_error("no datastore");
    store.Call("Open", {VariantFromString(Base())});
    const Client set = store.Object("CreateMapSet", {VariantFromString(name), VariantFromString(name)});
    const Client data =
        set.Object("CreateDataSet", {VariantFromString("Backdrop"), VariantFromString("Backdrop")});
    std::vector<Client> classes;
    for (int c = 0; c < kLineClasses + kTextClasses; ++c) {
        const bool text = c >= kLineClasses;
        // Class 6 gets 1, class 3 gets 8 and class 9 gets 4, as in the reference. The alias, the
        // class number as text, is what RowHash reads to tell the classes apart.
        classes.push_back(data.Object("CreateFeatureClass", {VariantFromString("Class " + std::to_string(c)),
                                                             VariantFromString(std::to_string(c)),
                                                             VariantFromLong(text    ? 4
                                                                             : c % 2 ? 8
                                                                                     : 1)}));
        // The order matters: Text is addressed as field 2 and Angle as field 3 by the SetValue
        // calls below, and the reference writes the same positions.
        if (text) {
            classes.back().Call("AddField",
                                {VariantFromString("Text"), VariantFromString("Text"), VariantFromLong(1)});
            classes.back().Call("AddField",
                                {VariantFromString("Angle"), VariantFromString("Angle"), VariantFromLong(3)});
        }
    }
    // Asked of the first class and used for all ten, which relies on the class objects sharing one
    // set of dispatch ids. The id of SetValue has to wait until there is a feature to ask.
    const DISPID addFeature = IdOf(classes[0].object.get(), "AddFeature");
    DISPID setValue = DISPID_UNKNOWN;
    for (const Feature &f : Features()) {
        // Two rows (x, y) by one column per point, both counted from 0. A SAFEARRAY stores its
        // first index fastest, so element (0, p) lies at 2p and (1, p) at 2p + 1, just as in xy,
        // and one flat copy fills it.
        const SAFEARRAYBOUND bounds[2] = {{2, 0}, {uint32_t(f.xy.size() / 2), 0}};
        SAFEARRAY *array = SafeArrayCreate(VT_I4, 2, bounds);
        std::copy(f.xy.begin(), f.xy.end(), static_cast<int32_t *>(array->pvData));
        // Reversed, as DISPPARAMS requires: the call reads AddFeature(geometry, 3, points). The 3
        // is the value the reference binds to the unit column.
        Variant args[3] = {VariantFromArray(array), VariantFromLong(3),
                           VariantFromLong(f.geometry)}; // last first
        DISPPARAMS params{args, nullptr, 3, 0};
        Variant feature;
        if (FAILED(classes[size_t(f.cls)].object->Invoke(addFeature, DISPATCH_METHOD, params, &feature,
                                                         nullptr, nullptr)))
            throw std::runtime_error("AddFeature failed");
        if (f.cls >= kLineClasses) {
            if (setValue == DISPID_UNKNOWN)
                setValue = IdOf(feature.pdispVal, "SetValue");
            // Again last argument first: SetValue(2, text), then SetValue(3, angle).
            Variant text[2] = {VariantFromString(f.text), VariantFromLong(2)};
            Variant angle[2] = {VariantFromLong(f.angle), VariantFromLong(3)};
            for (Variant *v : {text, angle}) {
                DISPPARAMS p{v, nullptr, 2, 0};
                if (FAILED(feature.pdispVal->Invoke(setValue, DISPATCH_METHOD, p, nullptr, nullptr, nullptr)))
                    throw std::runtime_error("SetValue failed");
            }
        }
    }
    // Inside the timed run, as the COMMIT is on the other side.
    set.Call("Save", {VariantFromString("")});
}

// --- With the sqlite3 C API ----------------------------------------------------

// The tables of a map set, as the store makes them.
const std::string &Schema()
{
    // Takes the table definitions from an empty set that the store itself saves, so the reference
    // has the same tables without a copy of the SQL here. The result is kept, and main asks for it
    // before timing.
    static const std::string schema = [] {
        Remove(SetFile("schema"));
        {
            // In a block of its own, so that the client lets go of the store before sqlite3 opens
            // the file.
            Client store;
            CreateObject(kSKWDataStoreProgId, IDispatch::kIid, store.object.putVoid());
            store.Call("Open", {VariantFromString(Base())});
            store.Object("CreateMapSet", {VariantFromString("schema"), VariantFromString("")})
                .Call("Save", {});
        }
        sqlite3 *db = nullptr;
        sqlite3_open(SetFile("schema").c_str(), &db);
        sqlite3_stmt *s = nullptr;
        // Entries without SQL are the indexes SQLite makes by itself, which cannot be run as
        // statements. The rowid order puts a table before the indexes created on it.
        sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE sql NOT NULL ORDER BY rowid", -1, &s,
                           nullptr);
        std::string all;
        while (sqlite3_step(s) == SQLITE_ROW)
            all += std::string(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))) + ";\n";
        sqlite3_finalize(s);
        sqlite3_close(db);
        return all;
    }();
    return schema;
}

void Exec(sqlite3 *db, const std::string &sql)
{
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// The timed reference: schema, parent rows, features and values in a single transaction, so that
// the file is committed once and not per row. It expects a file without tables; main removes the
// last one before a run.
void WriteWithSqlite(const std::string &file)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot open the reference file");
    Exec(db, "BEGIN");
    Exec(db, Schema());
    // The literal ids that follow, data set 1 here and class c + 1 below, count on rows being
    // numbered from 1 in the order of insertion, which holds for a fresh file.
    Exec(db,
         "INSERT INTO map_set(name, alias) VALUES ('ref', 'ref'); INSERT INTO data_sets(name, alias) VALUES "
         "('Backdrop', 'Backdrop')");
    for (int c = 0; c < kLineClasses + kTextClasses; ++c) {
        const bool text = c >= kLineClasses;
        Exec(db, "INSERT INTO feature_classes(data_set_id, name, alias, geometry) VALUES (1, 'Class " +
                     std::to_string(c) + "', '" + std::to_string(c) + "', " +
                     std::to_string(text    ? 4
                                    : c % 2 ? 8
                                            : 1) +
                     ")");
        if (text)
            Exec(db, "INSERT INTO fields(class_id, position, name, alias, type) VALUES (" +
                         std::to_string(c + 1) + ", 2, 'Text', 'Text', 1), (" + std::to_string(c + 1) +
                         ", 3, 'Angle', 'Angle', 3)");
    }
    sqlite3_stmt *insert = nullptr, *value = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO features(class_id, geometry, unit, points) VALUES (?, ?, ?, ?)", -1,
                       &insert, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO feature_values VALUES (?, ?, ?)", -1, &value, nullptr);
    std::vector<uint8_t> blob;
    for (const Feature &f : Features()) {
        // The blob holds each coordinate as four bytes, lowest first, whatever the machine's
        // order: 258 becomes 02 01 00 00 and -1 becomes FF FF FF FF. RowHash compares these bytes
        // as they are, so the layout has to match the store's.
        blob.resize(f.xy.size() * 4);
        for (size_t i = 0; i < f.xy.size(); ++i)
            for (int b = 0; b < 4; ++b)
                blob[i * 4 + size_t(b)] = uint8_t(uint32_t(f.xy[i]) >> (8 * b));
        sqlite3_bind_int(insert, 1, f.cls + 1);
        sqlite3_bind_int(insert, 2, f.geometry);
        sqlite3_bind_int(insert, 3, 3);
        // SQLITE_STATIC means SQLite keeps the pointer and makes no copy. That holds here because
        // blob is not touched until the step is done, and the next feature binds it anew before
        // stepping again.
        sqlite3_bind_blob(insert, 4, blob.data(), int(blob.size()), SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db));
        sqlite3_reset(insert);
        if (f.cls >= kLineClasses) {
            // Read before the values are inserted, since those inserts may change the connection's
            // last rowid; both values need the feature's.
            const int64_t id = sqlite3_last_insert_rowid(db);
            sqlite3_bind_int64(value, 1, id);
            sqlite3_bind_int(value, 2, 2);
            sqlite3_bind_text(value, 3, f.text.data(), int(f.text.size()), SQLITE_STATIC);
            sqlite3_step(value);
            sqlite3_reset(value);
            sqlite3_bind_int64(value, 1, id);
            sqlite3_bind_int(value, 2, 3);
            // Bound as a double. RowHash sees values through quote(), which writes an integer 45
            // and a real 45.0 differently, so the type a value is stored with counts too.
            sqlite3_bind_double(value, 3, f.angle);
            sqlite3_step(value);
            sqlite3_reset(value);
        }
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(value);
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

// A hash of every feature row and value of a map set file, and the count.
mobile_gis_bench::Rows RowHash(const std::string &file)
{
    sqlite3 *db = nullptr;
    // Read-only, so a missing file is not created; its queries then fail to prepare and the result
    // has 0 rows.
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    uint64_t h = 1469598103934665603ull;
    int64_t rows = 0;
    // Xor with a byte, then multiply: the result depends on the order of the bytes, which is why
    // both queries sort their rows. The start value only has to be the same for the files
    // compared.
    const auto mix = [&](const void *p, size_t n) {
        for (size_t i = 0; i < n; ++i)
            h = (h ^ static_cast<const uint8_t *>(p)[i]) * 1099511628211ull;
    };
    // Both queries yield five columns, the second padded with constants, so one loop serves both.
    // The class enters by its alias and not its id, so the numbering of classes may differ between
    // files.
    for (const char *sql :
         {"SELECT f.id, c.alias, f.geometry, f.unit, f.points FROM features f JOIN "
          "feature_classes c ON c.id = f.class_id ORDER BY f.id",
          "SELECT feature_id, position, quote(value), 0, '' FROM feature_values ORDER BY 1, 2"}) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
            break;
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < 5; ++c)
                mix(sqlite3_column_blob(s, c), size_t(sqlite3_column_bytes(s, c)));
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return {rows, h};
}

// --- The writer over a map of the control ----------------------------------------

// The server registered in the control fixture's registry too; false when
// it cannot be.
bool RegisteredForTheControl()
{
    // Runs once, at the first call, so that call has to come after the fixture is set up. Loading
    // the library a second time gives the copy already in the process; what matters is that
    // DllRegisterServer runs again.
    static const bool again = [] {
        void *library = dlopen(BENCH_MODULES_DIR "/skw_datastore.so", RTLD_NOW | RTLD_NODELETE);
        auto reg = reinterpret_cast<DllRegisterServerFunction>(library ? dlsym(library, "DllRegisterServer")
                                                                       : nullptr);
        return reg && SUCCEEDED(reg());
    }();
    return again;
}

// The map of the control filled with the features: lines and areas as
// polys, texts as texts, on a layer per class.
void FillControlMap(TPMap &map)
{
    std::vector<IKrtObject> layers;
    for (int c = 0; c < kLineClasses; ++c)
        layers.push_back(map.NewLayer("Layer " + std::to_string(c), 120 + c));
    TFontSpec font{"Arial", 10, 0};
    for (const Feature &f : Features()) {
        // The remainder puts the text classes 8 and 9 on layers 0 and 1, among the lines and
        // areas.
        const IKrtObject &layer = layers[size_t(f.cls % kLineClasses)];
        if (f.geometry == 1) {
            // One of the two equal points is enough. The angle is not handed over, which the
            // writer's check does not notice: it counts rows and does not compare their hash.
            map.NewText(f.text, f.xy[0], f.xy[1], &font, layer);
            continue;
        }
        const IKrtPoly p = IKrtPoly::New();
        for (size_t i = 0; i < f.xy.size(); i += 2)
            p.Points().AddXY(f.xy[i], f.xy[i + 1]);
        // Geometry 2 is an open line; the other value left here, 5, is an area.
        p.PutIsPolyline(f.geometry == 2);
        map.AddPoly(p, layer);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Qt is told of the program name only, so the harness's options stay out of its parsing.
    // QApplication keeps a reference to this count, so it has to outlive app.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    bench::Harness harness("mobile_gis: the datastore's time / sqlite3's", argc, argv);
    if (harness.BadArguments())
        return 1;
    // A row per feature and two values per text: 100000 + 2 * 100000 / 5 = 140000.
    constexpr int64_t kRows = kFeatures + 2 * kFeatures / 5;
    if (!Registered()) {
        harness.Fail("store / sqlite3", "the datastore server cannot be registered");
        return harness.Finish();
    }
    Features(); // the rows and schema made before either clock starts
    Schema();
    bench::Case store(
        "store / sqlite3", [] { WriteThroughStore("ours"); }, [] { WriteWithSqlite(SetFile("ref")); },
        [] { return mobile_gis_bench::CheckStore(RowHash(SetFile("ours")), RowHash(SetFile("ref")), kRows); },
        1.5, bench::Clock::Wall);
    // Without this the reference would meet its own tables from the round before, and its CREATE
    // statements would fail.
    store.prepareOurs = [] { Remove(SetFile("ours")); };
    store.prepareReference = [] { Remove(SetFile("ref")); };
    store.rounds = 5; // each run writes a file of 10^5 features
    harness.Run(store);

    // The writer over a map of the control, gone before the application.
    if (harness.Wanted("TSKWMap.Write")) {
        auto fixture = std::make_unique<BenchEditorMap>(MAP_REAL_CONTROL);
        if (!fixture->registered) {
            harness.Fail("TSKWMap.Write", "no control");
        } else if (!RegisteredForTheControl()) {
            harness.Fail("TSKWMap.Write", "the datastore server cannot be registered");
        } else {
            TPMap &map = *fixture->map;
            FillControlMap(map);
            const std::string base = fixture->dir.path().toStdString();
            int n = 0;
            std::string last;
            bool written = true;
            bench::Case writer(
                "TSKWMap.Write",
                [&] {
                    // A new name for each run, Writer 0, Writer 1 and so on, so no run writes over
                    // an earlier set. The last name stays for the check, which opens that file
                    // alone.
                    last = "Writer " + std::to_string(n++);
                    TSKWLink link(base);
                    std::unique_ptr<TSKWMap> set = link.NewSet(last);
                    // Once false, written stays false and later runs skip the write, so a failure
                    // in any run reaches the check even if it was not the last.
                    written = written && set && set->Write(map.Control()) && set->Save();
                },
                nullptr,
                [&] {
                    // Every object of the map became a feature, every text
                    // value a row.
                    bench::Checker c;
                    c.True("the writer failed", written)
                        .Equal("rows written", RowHash(base + "/Skerrow Database/" + last + ".gdb").rows,
                               kRows);
                    return c.Result();
                },
                0, bench::Clock::Wall);
            writer.rounds = 3;
            harness.Run(writer);
        }
    }
    return harness.Finish();
}
