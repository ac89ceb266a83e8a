// The mobile GIS datastore, created by ProgID after registering as the
// editor does: map sets written through the automation interface and read
// back with sqlite3 (codes as given, coordinates as little-endian int32
// pairs, one transaction per Save, nothing left by an unsaved set); failing
// calls raise their reason; damaged or foreign map set files are refused
// and left untouched.
#include "store_client.h"

#include "tests/support/temp_settings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

namespace {

// Reads in binary so that the bytes compare exactly, before and after a call. A file that can't be
// opened gives an empty string, not an error.
std::string ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Registers the server and opens a store on a fresh temporary folder for each test. The members
// are destroyed in reverse order, so the store is let go before its folder is removed and the
// settings folders are put back; keep store declared last.
class DataStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registration comes first because the tests reach the object through its ProgID, which
        // has to be in the registry by then. A failed ASSERT here keeps the test body from
        // running.
        ASSERT_EQ(RegisterStoreServer(), S_OK);
        store = NewStore();
        ASSERT_TRUE(store);
        store.Call("Open", {S(base())});
    }
    std::string base() const { return dir.path().toStdString(); }
    // Only the base folder is given to Open; the store keeps its sets in this folder below it, one
    // .gdb file for each set.
    std::string folder() const { return base() + "/Skerrow Database"; }
    std::string file(const std::string &set) const { return folder() + "/" + set + ".gdb"; }

    TempSettingsFolders settings;
    QTemporaryDir dir;
    Obj store;
};

TEST_F(DataStore, RegisteredUnderItsProgIdAndClassId)
{
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID("SkerrowExgAuto.DataStore", &clsid), S_OK);
    // The class id checked here ends its first group in F6, while the interface asked for below
    // ends in D4. They are two different ids and must not be swapped.
    EXPECT_EQ(GuidToString(clsid), "{AEAEBEF6-144E-11D4-8A02-0080AD50748A}");
    ComPtr<IUnknown> iface;
    ASSERT_EQ(CreateObject("SkerrowExgAuto.DataStore",
                           GuidFromString("{AEAEBED4-144E-11D4-8A02-0080AD50748A}").value(), iface.putVoid()),
              S_OK);
    // Reading the property through the store shows that the object also answers automation calls.
    // Only the type is checked, not the folder's text.
    EXPECT_EQ(store.Call("BaseFolder", {}, DISPATCH_PROPERTYGET).vt, VT_BSTR);
}

// Builds one set with an object of nearly every kind, saves it, then reads the tables with the
// sqlite3 program. Checking with another program keeps an error made alike in writing and reading
// from passing unseen.
TEST_F(DataStore, WritesTheObjectModelAsTables)
{
    Obj set = store.Object("CreateMapSet", {S("Farm"), S("Farm alias")});
    ASSERT_TRUE(set);
    set.Put("CoordinateUnits", L(3));
    set.Put("DisplayUnits", L(3));
    // The arguments are the unit, then left, top, right and bottom, as the extent columns below
    // show. The four numbers differ, so a swapped pair would be seen.
    set.Call("SetExtent", {L(3), VariantFromDouble(100), VariantFromDouble(900), VariantFromDouble(700),
                           VariantFromDouble(-50)});
    Obj backdrop = set.Object("CreateDataSet", {S("Backdrop"), S("Backdrop")});
    backdrop.Put("Flag", L(-1));
    Obj schemes = backdrop.Object("CreateSchemeSet", {S("Backdrop"), S("Backdrop")});
    Obj scheme = schemes.Object("CreateScheme", {S("Scheme")});
    Obj near = scheme.Object("AddLevel", {VariantFromDouble(2500)});
    // Of the two levels only this one is given an item, so the join further down must return a
    // single row, with scale 0.0. A link to the wrong level would show 2500.0.
    Obj far = scheme.Object("AddLevel", {VariantFromDouble(0)});
    Obj texts = backdrop.Object("CreateFeatureClass", {S("Roads - Texts"), S("000453"), L(4)});
    Obj text = texts.Object("AddField", {S("Text"), S("Text"), L(1)});
    text.Put("Setting", L(5));
    text.Put("Setting2", L(0));
    Obj angle = texts.Object("AddField", {S("Angle"), S("Angle"), L(3)});
    // A repeated name gives back an empty object here and doesn't raise an error, unlike a
    // repeated data set name.
    EXPECT_FALSE(texts.Object("AddField", {S("Text"), S("again"), L(1)})) << "a field name is used once";
    // The Text field has position 2, as the fields table shows, so 3 here means the refused
    // duplicate used up no position.
    EXPECT_EQ(angle.Long("Position"), 3);
    // The item ties code 4 to the feature class. It belongs to the scheme set first, and the level
    // is then given the same item, which is why the query goes through a link table.
    Obj item = schemes.Object("AddItem", {L(4), VariantFromDispatch(texts.get())});
    far.Call("AddItem", {VariantFromDispatch(item.get())});
    Obj symbol = item.Object("Symbol");
    symbol.Put("ColorIndex", L(4));
    symbol.Put("Pattern", L(2));
    symbol.Call("SetShape", {L(2), Coords({{2, 2}, {2, -2}, {-2, -2}, {-2, 2}})});

    Obj found = backdrop.Object("FindFeatureClass", {S("000453")});
    ASSERT_TRUE(found);
    EXPECT_EQ(Text(found.Call("Name", {}, DISPATCH_PROPERTYGET)), "Roads - Texts");
    EXPECT_FALSE(backdrop.Object("FindFeatureClass", {S("Roads - Texts")})) << "found by alias only";
    // Both points are the same on purpose: the bytes read back must hold two pairs, so repeated
    // points are not merged.
    Obj feature = found.Object("AddFeature", {L(1), L(3), Coords({{1, -2}, {1, -2}})});
    feature.Call("SetValue", {S("Text"), S("High St")});
    // A field can be named by its text or by its position; 3 is the Angle field, as the GetValue
    // by name on the next line confirms.
    feature.Call("SetValue", {L(3), L(45)});
    EXPECT_EQ(Text(feature.Call("GetValue", {S("Angle")})), "45");
    // The largest and smallest 32-bit values must survive unchanged. The smallest is written as a
    // subtraction because 2147483648 doesn't fit an int, so its negative can't be written
    // directly.
    found.Object("AddFeature", {L(1), L(3), Coords({{2147483647, -2147483647 - 1}})});
    set.Call("Save", {S("")});
    (void)near;

    const std::string db = file("Farm");
    EXPECT_EQ(Sqlite(db, "SELECT name, alias, coordinate_units, display_units, extent_unit, extent_left, "
                         "extent_top, extent_right, extent_bottom FROM map_set"),
              "Farm|Farm alias|3|3|3|100.0|900.0|700.0|-50.0");
    EXPECT_EQ(Sqlite(db, "SELECT name, flag FROM data_sets"), "Backdrop|-1");
    EXPECT_EQ(Sqlite(db, "SELECT scale FROM scale_levels ORDER BY id"), "2500.0\n0.0");
    EXPECT_EQ(Sqlite(db,
                     "SELECT l.scale, i.code, c.name FROM level_items li JOIN scale_levels l ON l.id = "
                     "li.level_id JOIN scheme_items i ON i.id = li.item_id JOIN feature_classes c ON c.id = "
                     "i.class_id"),
              "0.0|4|Roads - Texts");
    // Each coordinate is four bytes, lowest first, x before y. The first point (2, 2) is 02000000
    // twice, and -2 is FEFFFFFF.
    EXPECT_EQ(Sqlite(db, "SELECT colour, pattern, shape_kind, hex(shape_points) FROM symbols"),
              "4|2|2|0200000002000000"
              "02000000FEFFFFFF"
              "FEFFFFFFFEFFFFFF"
              "FEFFFFFF02000000");
    // Angle was given no settings, and its two columns are NULL, which sqlite3 prints as nothing.
    // Text's setting2 was put as 0 and prints 0, so unset and zero stay apart.
    EXPECT_EQ(Sqlite(db, "SELECT name, position, type, setting, setting2 FROM fields ORDER BY position"),
              "Text|2|1|5|0\nAngle|3|3||");
    EXPECT_EQ(Sqlite(db, "SELECT geometry, unit, hex(points) FROM features ORDER BY id"),
              "1|3|01000000FEFFFFFF01000000FEFFFFFF\n1|3|FFFFFF7F00000080");
    // The value set as the whole number 45 is kept as a real number and prints as 45.0, although
    // GetValue gave it back as 45.
    EXPECT_EQ(Sqlite(db, "SELECT position, value FROM feature_values ORDER BY position"),
              "2|High St\n3|45.0");
    EXPECT_EQ(Sqlite(db, "PRAGMA integrity_check"), "ok");
}

// Features are written in batches: ids, bytes, counts and values must come
// out as if each went in alone, across batches, saves and reads between.
TEST_F(DataStore, FeaturesKeepTheirIdsPointsAndValuesAcrossBatchesAndSaves)
{
    // Adds 300 features of varying length, saves twice on the way and once at the end, and builds
    // the expected query output alongside as text. At the end whole tables are compared with that
    // text, so a feature lost, doubled or swapped breaks the match.
    Obj set = store.Object("CreateMapSet", {S("Shapes"), S("Shapes")});
    Obj lines = set.Object("CreateDataSet", {S("Lines"), S("")})
                    .Object("CreateFeatureClass", {S("Lines"), S("1"), L(1)});
    lines.Object("AddField", {S("Name"), S("Name"), L(1)});
    // No point (an empty shape, not a missing one), one, around 32 (256
    // bytes) and many; values of both signs and every byte.
    const uint32_t counts[] = {0, 1, 31, 32, 33, 200};
    std::string points, values;
    for (int32_t id = 1; id <= 300; ++id) {
        // The remainder picks the length: id 1 has one point, id 5 has 200 and id 6 has none.
        // Neighbouring features therefore differ in size, which would expose points of one feature
        // ending up in another.
        const uint32_t count = counts[id % 6];
        // Two rows, x and y, by one column for each point, both counted from 0. With count 0 the
        // array still has its two rows but holds no element.
        const SAFEARRAYBOUND bounds[2] = {{2, 0}, {count, 0}};
        SAFEARRAY *array = SafeArrayCreate(VT_I4, 2, bounds);
        std::string hex;
        for (uint32_t i = 0; i < 2 * count; ++i) {
            // The product is taken in unsigned arithmetic, where overflow wraps and is well
            // defined. The value depends on both the position and the id, so features don't share
            // the same points.
            const auto value = int32_t(0x9E3779B9u * (i + uint32_t(id)));
            // The index is row, then column: i = 5 gives row 1, column 2, the y of the third
            // point. Counting i upwards thus walks x, y, x, y, the order in which the points are
            // stored.
            const int32_t at[2] = {int32_t(i % 2), int32_t(i / 2)};
            SafeArrayPutElement(array, at, &value);
            for (int b = 0; b < 4; ++b) {
                char byte[3];
                // Takes the lowest byte first, so a value of 1 would give 01000000, matching what
                // hex() prints for a little-endian integer. The array of 3 chars holds two digits
                // and the closing zero.
                std::snprintf(byte, sizeof byte, "%02X", unsigned(uint32_t(value) >> (8 * b)) & 0xFF);
                hex += byte;
            }
        }
        Obj feature = lines.Object("AddFeature", {L(2), L(3), VariantFromArray(array)});
        ASSERT_TRUE(feature) << id;
        // Ids count up from 1 without a gap, and the id is known as soon as the feature is added,
        // before a Save.
        EXPECT_EQ(feature.Long("ID"), id);
        // The type is part of the expected line because hex() prints nothing for NULL as well as
        // for an empty blob. Only typeof tells an empty shape from a missing one.
        points += (points.empty() ? "" : "\n") + std::to_string(id) + "|" + hex + "|blob";
        if (id % 3 == 0) {
            // Texts pass in Windows-1252 and are kept in UTF-8; the second
            // value of a field replaces the first.
            const std::string name = "F\xE9" + std::to_string(id);
            feature.Call("SetValue", {S("Name"), S("first")});
            // Among the multiples of three, odd ids get a text and even ones a number: id 3 ends
            // as the accented text with 3, id 6 as 6.5. Either way "first" must be gone.
            feature.Call("SetValue", {S("Name"), id % 2 ? S(name) : VariantFromDouble(id + 0.5)});
            // The value is read back before the next Save, so it must come out right even if its
            // row has not reached the file yet. Both sides go through Text, so the way a number is
            // spelled can't matter.
            if (id == 150)
                EXPECT_EQ(Text(feature.Call("GetValue", {S("Name")})), Text(VariantFromDouble(id + 0.5)));
            values += (values.empty() ? "" : "\n") + std::to_string(id) + "|" +
                      (id % 2 ? "F\xC3\xA9" + std::to_string(id) : std::to_string(id) + ".5");
        }
        // Neither id is one of the saves, so the count must include features added since the last
        // one.
        if (id == 100 || id == 250)
            EXPECT_EQ(lines.Long("FeatureCount"), id) << "every feature added counts";
        // Two saves in a row with just one feature between them. 130 / 3 and 131 / 3 are both 43,
        // so the second save adds a feature but no value.
        if (id == 130 || id == 131) {
            set.Call("Save");
            // UNION ALL returns the two counts as separate rows and would keep both even if they
            // were equal.
            EXPECT_EQ(Sqlite(file("Shapes"), "SELECT count(*) FROM features UNION ALL SELECT count(*) FROM "
                                             "feature_values"),
                      std::to_string(id) + "\n" + std::to_string(id / 3))
                << "everything added is saved";
        }
    }
    set.Call("Save");
    const std::string db = file("Shapes");
    EXPECT_EQ(Sqlite(db, "SELECT id, hex(points), typeof(points) FROM features ORDER BY id"), points);
    // One row for each multiple of three, 100 in all; the 200 other features have no value row.
    EXPECT_EQ(Sqlite(db, "SELECT feature_id, value FROM feature_values ORDER BY feature_id"), values);
    EXPECT_EQ(Sqlite(db, "PRAGMA integrity_check"), "ok");
}

TEST_F(DataStore, OnlyWhatWasSavedStays)
{
    {
        // The inner block matters: the set is released at its closing brace, and only then can the
        // test see what an unsaved set leaves behind.
        Obj set = store.Object("CreateMapSet", {S("Unsaved"), S("Unsaved")});
        set.Object("CreateDataSet", {S("Layer"), S("Layer")});
        // A set that is open but not yet saved already counts as existing, so its name is taken.
        EXPECT_TRUE(store.Call("MapSetExists", {S("Unsaved")}).boolVal);
    }
    EXPECT_FALSE(std::filesystem::exists(file("Unsaved"))) << "an unsaved set leaves no file";
    {
        Obj set = store.Object("CreateMapSet", {S("Half"), S("Half")});
        set.Object("CreateDataSet", {S("Saved"), S("")});
        set.Call("Save");
        // Made after the Save and released without another, so this data set must be missing both
        // from the file and when the set is opened again.
        set.Object("CreateDataSet", {S("Dropped"), S("")});
    }
    EXPECT_EQ(Sqlite(file("Half"), "SELECT name FROM data_sets"), "Saved");
    // Opened again, it goes on from what was saved.
    Obj again = store.Object("FindMapSet", {S("Half")});
    ASSERT_TRUE(again);
    EXPECT_TRUE(again.Object("FindDataSet", {S("Saved")}));
    EXPECT_FALSE(again.Object("FindDataSet", {S("Dropped")}));
    // A good name without a set gives back an empty object and raises nothing. Names that are not
    // allowed do raise, as a later test checks.
    EXPECT_FALSE(store.Object("FindMapSet", {S("Nowhere")}));
}

TEST_F(DataStore, LookupTablesAndRecords)
{
    Obj set = store.Object("CreateMapSet", {S("Trees"), S("Trees")});
    Obj table = set.Object("CreateLookupTable", {S("SpeciesA"), S("SpeciesA")});
    ASSERT_TRUE(table);
    EXPECT_FALSE(set.Object("CreateLookupTable", {S("SpeciesA"), S("x")})) << "one table per name";
    // Setting is put directly on the returned field object, which is then dropped; the field stays
    // part of its table.
    for (const char *f : {"SpeciesA Code", "SpeciesA Value"})
        table.Object("AddField", {S(f), S(f), L(1)}).Put("Setting", L(7));
    // The table is fetched again by name and the rest is done through that object. The allow_add
    // value and the records show up in the saved set, so both objects stand for the same table.
    table = set.Object("FindLookupTable", {S("SpeciesA")});
    table.Put("AllowAdd", L(-1));
    Obj record = table.Object("NewRecord");
    record.Call("SetValue", {S("SpeciesA Code"), S("Oak")});
    record.Call("SetValue", {S("SpeciesA Value"), S("Oak")});
    // The error must leave the record as it was: the query at the end finds only its two Oak
    // values.
    EXPECT_THROW(record.Call("SetValue", {S("SpeciesA Caty"), S("x")}), StoreCallError);
    // Texts pass in Windows-1252 and are kept in UTF-8.
    Obj other = table.Object("NewRecord");
    // In a lookup table the fields count from 0, as this call and the positions in the query show,
    // while in a feature class the first added field has position 2.
    other.Call("SetValue", {L(0), S("Caf\xE9 \x80")});
    EXPECT_EQ(Text(other.Call("GetValue", {S("SpeciesA Code")})), "Caf\xE9 \x80");
    // The file must show committed as 1 after this. The call comes before the Save, which is what
    // writes the set's state to disk.
    set.Call("CommitLookupTables");
    set.Call("Save");
    EXPECT_EQ(Sqlite(file("Trees"), "SELECT name, allow_add, committed FROM lookup_tables"), "SpeciesA|-1|1");
    EXPECT_EQ(Sqlite(file("Trees"), "SELECT position, value FROM record_values ORDER BY record_id, position"),
              "0|Oak\n1|Oak\n0|Caf\u00E9 \u20AC");
}

TEST_F(DataStore, FailingCallsRaiseTheirReason)
{
    Obj set = store.Object("CreateMapSet", {S("Calls"), S("Calls")});
    // A second set, open at the same time in the same store, supplies an object that is valid in
    // itself but belongs elsewhere. One case below tries to mix the two.
    Obj other = store.Object("CreateMapSet", {S("Other"), S("Other")});
    Obj layer = set.Object("CreateDataSet", {S("Layer"), S("Layer")});
    Obj cls = layer.Object("CreateFeatureClass", {S("Survey"), S("Survey"), L(2)});
    Obj field = cls.Object("AddField", {S("Kind"), S("Kind"), L(1)});
    Obj otherSchemes =
        other.Object("CreateDataSet", {S("D"), S("D")}).Object("CreateSchemeSet", {S("S"), S("S")});

    // One row of coordinates, texts as coordinates, a value of no field, ...
    SAFEARRAYBOUND oneRow[2] = {{1, 0}, {2, 0}};
    // Right element type but one row by two columns, so only the shape can be the reason for
    // refusal.
    const Variant badArray = VariantFromArray(SafeArrayCreate(VT_I4, 2, oneRow));
    const SAFEARRAYBOUND reals[2] = {{2, 0}, {1, 0}};
    // Here the shape is right, two rows by one point, and the elements are doubles. The call must
    // get past the check of the shape to name the type.
    const Variant realArray = VariantFromArray(SafeArrayCreate(VT_R8, 2, reals));
    struct Case {
        const char *what;
        std::function<void()> call;
        const char *reason;
    };
    // Each case pairs a call with a piece of the message it must raise. The lambdas capture by
    // reference and run in the loop, and they share one class and one field, so the cases are not
    // independent of what earlier ones left there.
    const std::vector<Case> cases = {
        {"one row",
         [&] {
             cls.Call("AddFeature", {L(2), L(3), badArray});
         },
         "two rows"},
        {"reals",
         [&] {
             cls.Call("AddFeature", {L(2), L(3), realArray});
         },
         "32-bit integers"},
        {"text",
         [&] {
             cls.Call("AddFeature", {L(2), L(3), S("1 2")});
         },
         "two rows"},
        {"no field",
         [&] {
             cls.Object("AddFeature", {L(2), L(3), Coords({{0, 0}})}).Call("SetValue", {S("Nope"), S("x")});
         },
         "no field \"Nope\""},
        {"id value",
         [&] {
             cls.Object("AddFeature", {L(2), L(3), Coords({{0, 0}})}).Call("SetValue", {L(0), L(1)});
         },
         "no field 0"},
        {"no table",
         [&] {
             field.Call("BindLookup", {S("SpeciesA"), L(1)});
         },
         "no lookup table \"SpeciesA\""},
        {"depends on nothing", [&] { field.Put("DependsOn", S("Height")); }, "no other field \"Height\""},
        {"depends on itself", [&] { field.Put("DependsOn", S("Kind")); }, "no other field \"Kind\""},
        {"other set's scheme set",
         [&] {
             otherSchemes.Call("AddItem", {L(2), VariantFromDispatch(cls.get())});
         },
         "not one of this map set"},
        {"data set twice",
         [&] {
             set.Call("CreateDataSet", {S("Layer"), S("")});
         },
         "already exists"},
        {"unnamed class",
         [&] {
             layer.Call("CreateFeatureClass", {S(""), S(""), L(1)});
         },
         "needs a name"},
        {"set exists",
         [&] {
             store.Call("CreateMapSet", {S("Calls"), S("")});
         },
         "already exists"},
        {"missing folder", [&] { NewStore().Call("Open", {S(base() + "/absent")}); }, "does not exist"},
        {"not open",
         [&] {
             NewStore().Call("CreateMapSet", {S("X"), S("X")});
         },
         "not open"},
    };
    for (const Case &c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const StoreCallError &e) {
            // Looks for a part of the message only, so the wording around it may change while the
            // named field, table or reason must stay.
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.what << ": " << e.what();
        }
    }
    // The two cases that set a bad value add their feature first and fail afterwards, so they
    // account for the 2. The three refused AddFeature calls must not have added a feature.
    EXPECT_EQ(cls.Long("FeatureCount"), 2) << "the refused values left their features";
}

// Names arrive in Windows-1252; the files are named by the names' letters
// in UTF-8, as the file system spells them.
TEST_F(DataStore, SetsAreFilesNamedByTheirLettersInUtf8)
{
    struct Case {
        std::string name;   // Windows-1252
        std::string onDisk; // UTF-8
    };
    const Case cases[] = {
        {"Farm", "Farm"},
        {"Caf\xE9", "Caf\u00e9"},
        {"\x80 Plot \x96 north", "\u20ac Plot \u2013 north"},
        {"Caf\xE9 Rasters", "Caf\u00e9 Rasters"},
    };
    for (const Case &c : cases) {
        {
            // The set lives in its own block so that it is closed before the file is looked at and
            // before FindMapSet has to open it from disk.
            Obj set = store.Object("CreateMapSet", {S(c.name), S(c.name + " alias")});
            ASSERT_TRUE(set) << c.name;
            set.Object("CreateDataSet", {S("Backdrop"), S("")});
            set.Call("Save");
        }
        EXPECT_TRUE(std::filesystem::is_regular_file(file(c.onDisk))) << c.onDisk;
        // sqlite3 prints the stored UTF-8, so the texts inside the file are compared with the
        // UTF-8 spelling, the same one the file's name uses.
        EXPECT_EQ(Sqlite(file(c.onDisk), "SELECT name, alias FROM map_set"),
                  c.onDisk + "|" + c.onDisk + " alias");
        EXPECT_TRUE(store.Call("MapSetExists", {S(c.name)}).boolVal) << c.onDisk;
        Obj found = store.Object("FindMapSet", {S(c.name)});
        ASSERT_TRUE(found) << c.onDisk;
        // The way back is converted too: the caller gets the Windows-1252 bytes it passed in, not
        // the spelling on disk.
        EXPECT_EQ(Text(found.Call("Name", {}, DISPATCH_PROPERTYGET)), c.name);
        EXPECT_TRUE(found.Object("FindDataSet", {S("Backdrop")})) << c.onDisk;
        try {
            store.Call("CreateMapSet", {S(c.name), S("")});
            ADD_FAILURE() << c.onDisk << " was made twice";
        } catch (const StoreCallError &e) {
            // A position of 0 means the message starts with this sentence. The name in it is in
            // Windows-1252, like the other texts handed to the caller.
            EXPECT_EQ(std::string(e.what()).find("The map set \"" + c.name + "\" already exists."), 0u)
                << e.what();
        }
    }
    // Every file's name reads as UTF-8.
    size_t files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(folder())) {
        const QByteArray name = QByteArray::fromStdString(entry.path().filename().string());
        // Bytes that are not UTF-8 decode to a replacement character, which encodes to other bytes
        // than the ones read. Only a valid name comes back unchanged from the round trip.
        EXPECT_EQ(QString::fromUtf8(name).toUtf8(), name) << name.toStdString();
        ++files;
    }
    // One file for each set: no set was stored under two spellings, and no journal was left in the
    // folder.
    EXPECT_EQ(files, std::size(cases));
}

// A set stored under its name's own Windows-1252 bytes, as sets once were,
// is still found, opened, written and counted as taken; nothing is made
// under the new spelling beside it.
TEST_F(DataStore, ASetStoredUnderItsNamesOldBytesStillOpens)
{
    {
        // Creates the set in the present way and closes it at the end of the block. The old state
        // is then made by renaming the file, which must not happen while the set is still open.
        Obj set = store.Object("CreateMapSet", {S("Cr\xEApe"), S("Old")});
        set.Object("CreateDataSet", {S("Saved"), S("")});
        set.Call("Save");
    }
    // The byte EA is the letter in Windows-1252 and is not valid UTF-8 before a plain p, so this
    // path differs from the one file() builds from the UTF-8 spelling.
    const std::string old = folder() + "/Cr\xEApe.gdb";
    std::filesystem::rename(file("Cr\u00eape"), old);
    // Qt cannot name that file to remove it with the test's folder.
    const std::shared_ptr<void> removeOld(nullptr, [&](void *) { std::filesystem::remove(old); });

    EXPECT_TRUE(store.Call("MapSetExists", {S("Cr\xEApe")}).boolVal);
    // The old spelling alone must make the name count as taken; otherwise a second set of the same
    // name would appear beside it.
    EXPECT_THROW(store.Call("CreateMapSet", {S("Cr\xEApe"), S("")}), StoreCallError);
    {
        Obj set = store.Object("FindMapSet", {S("Cr\xEApe")});
        ASSERT_TRUE(set);
        EXPECT_EQ(Text(set.Call("Alias", {}, DISPATCH_PROPERTYGET)), "Old");
        EXPECT_TRUE(set.Object("FindDataSet", {S("Saved")}));
        set.Object("CreateDataSet", {S("Added"), S("")});
        set.Call("Save");
    }
    // The changes were saved into the old file and not into a new one. Opening the set again below
    // then shows that the added data set did reach it.
    EXPECT_FALSE(std::filesystem::exists(file("Cr\u00eape")));
    Obj again = store.Object("FindMapSet", {S("Cr\xEApe")});
    ASSERT_TRUE(again);
    EXPECT_TRUE(again.Object("FindDataSet", {S("Added")}));
}

TEST_F(DataStore, BadNamesAndForeignFilesAreRefusedUntouched)
{
    // The last: 100 letters, each three bytes of a file's name.
    for (const std::string &name : std::initializer_list<std::string>{
             "", "a/b", "a\\b", "a*", "a?", "a:b", "..", "x..y", "tab\there", " lead", "\"q\"",
             std::string(201, 'a'), std::string(100, '\x80')}) {
        // Creating and finding must both refuse the name, so a bad name is told apart from a set
        // that merely doesn't exist. The byte 80 is the euro sign, three bytes in UTF-8, so 100 of
        // them make 300 bytes.
        EXPECT_THROW(store.Call("CreateMapSet", {S(name), S("")}), StoreCallError) << name;
        EXPECT_THROW(store.Call("FindMapSet", {S(name)}), StoreCallError) << name;
    }
    // The folder may not exist yet, as no set has been made in this test; if it does, the refused
    // names must have left nothing in it.
    EXPECT_TRUE(!std::filesystem::exists(folder()) || std::filesystem::is_empty(folder()));

    // The bad files are written here directly and not through the store, so the folder has to be
    // there first. The call does nothing if it already exists.
    std::filesystem::create_directories(folder());
    // Not a database; a database of someone else; a map set cut short.
    std::ofstream(file("Text"), std::ios::binary) << "just some text, not a database at all\n";
    {
        QProcess p;
        // A sound SQLite file with a table of its own. Opening it as a database succeeds, so it
        // has to be refused for what it contains.
        p.start("sqlite3",
                {QString::fromStdString(file("Foreign")), "CREATE TABLE t(a); INSERT INTO t VALUES (1);"});
        ASSERT_TRUE(p.waitForFinished(120000));
    }
    {
        Obj good = store.Object("CreateMapSet", {S("Cut"), S("Cut")});
        Obj d = good.Object("CreateDataSet", {S("Backdrop"), S("")});
        Obj c = d.Object("CreateFeatureClass", {S("Roads"), S("R"), L(1)});
        // 400 features of two points each make the file many pages long. Cutting it in half then
        // loses real content, while the start, with SQLite's file header, stays in place.
        for (int i = 0; i < 400; ++i)
            c.Call("AddFeature", {L(2), L(3), Coords({{i, i}, {i + 1, i + 1}})});
        good.Call("Save");
    }
    // Runs after the block above has released the set, so the complete file is on disk and nothing
    // writes to it afterwards.
    std::filesystem::resize_file(file("Cut"), std::filesystem::file_size(file("Cut")) / 2);

    for (const char *name : {"Text", "Foreign", "Cut"}) {
        // The bytes are kept before either call and compared after both, so even a change that
        // leaves the length the same is found.
        const std::string before = ReadAll(file(name));
        try {
            store.Call("FindMapSet", {S(name)});
            ADD_FAILURE() << name << " was taken";
        } catch (const StoreCallError &e) {
            EXPECT_NE(std::string(e.what()).find("is not a Skerrow map set, or it is damaged"),
                      std::string::npos)
                << e.what();
        }
        // A file that can't be opened as a set still occupies its name: creating over it must fail
        // and not replace the file.
        EXPECT_THROW(store.Call("CreateMapSet", {S(name), S("")}), StoreCallError) << name;
        EXPECT_EQ(ReadAll(file(name)), before) << name << " was changed";
        // SQLite puts its rollback journal beside the database under this name once a write
        // begins, so its absence adds to the comparison of the bytes.
        EXPECT_FALSE(std::filesystem::exists(file(name) + "-journal")) << name;
    }
}

} // namespace
