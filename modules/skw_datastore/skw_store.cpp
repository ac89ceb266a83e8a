/*
 * Keeps each map set in an SQLite file of its own, with its data sets, schemes, symbols, feature
 * classes, fields, lookup tables and features. Create and Open both hand back a set with a
 * transaction already running; writes collect in it until Save commits them and begins the next,
 * and destroying the set rolls back what was not saved. Features and their values wait in memory
 * and are written by the batch, so the methods that count or read them flush the queue first.
 * Statements run once per feature, value or record are cached by slot, while the others are
 * prepared for a single use.
 */
#include "modules/skw_datastore/skw_store.h"

#include "platform/text_codec.h"

#include <QString>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>

namespace skw {

namespace {

// "SKW1": marks a database as a map set of this store.
constexpr int32_t kApplicationId = 0x534B5731;
// Create writes this number into store_info and Open refuses a file that holds any other, so
// raising it shuts out the sets already written unless Open learns to accept them too.
constexpr int32_t kFormatVersion = 1;
// A set's connection serves only the objects of its set, which the server's
// apartment calls on one thread: no lock around each call of the library.
constexpr int kOneThread = SQLITE_OPEN_NOMUTEX;

// The value columns have no declared type, so a number stays a number and a text stays a text, and
// ReadValue can tell them apart by the stored type. A row of fields belongs either to a feature
// class or to a lookup table: AddField fills one of class_id and table_id and leaves the other
// NULL. map_set holds the single row that Create inserts, which is why its updates carry no WHERE.
constexpr const char *kSchema = R"SQL(
CREATE TABLE store_info(key TEXT PRIMARY KEY, value) WITHOUT ROWID;
CREATE TABLE map_set(name TEXT NOT NULL, alias TEXT NOT NULL, coordinate_units INTEGER, display_units INTEGER,
  extent_unit INTEGER, extent_left REAL, extent_top REAL, extent_right REAL, extent_bottom REAL);
CREATE TABLE data_sets(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, alias TEXT, flag INTEGER DEFAULT 0);
CREATE TABLE scheme_sets(id INTEGER PRIMARY KEY, data_set_id INTEGER NOT NULL REFERENCES data_sets(id),
  name TEXT NOT NULL, alias TEXT);
CREATE TABLE schemes(id INTEGER PRIMARY KEY, scheme_set_id INTEGER NOT NULL REFERENCES scheme_sets(id),
  name TEXT NOT NULL);
CREATE TABLE scale_levels(id INTEGER PRIMARY KEY, scheme_id INTEGER NOT NULL REFERENCES schemes(id),
  scale REAL NOT NULL);
CREATE TABLE feature_classes(id INTEGER PRIMARY KEY, data_set_id INTEGER NOT NULL REFERENCES data_sets(id),
  name TEXT NOT NULL, alias TEXT, geometry INTEGER NOT NULL, annotated INTEGER DEFAULT 0);
CREATE TABLE scheme_items(id INTEGER PRIMARY KEY, scheme_set_id INTEGER NOT NULL REFERENCES scheme_sets(id),
  code INTEGER NOT NULL, class_id INTEGER NOT NULL REFERENCES feature_classes(id));
CREATE TABLE symbols(item_id INTEGER PRIMARY KEY REFERENCES scheme_items(id), colour INTEGER, pattern INTEGER,
  fill INTEGER, fill_colour INTEGER, width INTEGER, shape_kind INTEGER, shape_points BLOB, label_kind INTEGER,
  label_points BLOB);
CREATE TABLE level_items(level_id INTEGER NOT NULL REFERENCES scale_levels(id),
  item_id INTEGER NOT NULL REFERENCES scheme_items(id), PRIMARY KEY(level_id, item_id)) WITHOUT ROWID;
CREATE TABLE lookup_tables(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, alias TEXT,
  allow_add INTEGER DEFAULT 0, committed INTEGER DEFAULT 0);
CREATE TABLE fields(id INTEGER PRIMARY KEY, class_id INTEGER REFERENCES feature_classes(id),
  table_id INTEGER REFERENCES lookup_tables(id), position INTEGER NOT NULL, name TEXT NOT NULL, alias TEXT,
  type INTEGER NOT NULL, setting INTEGER, setting2 INTEGER, visible INTEGER DEFAULT -1, read_only INTEGER DEFAULT 0,
  mandatory INTEGER DEFAULT 0, remember INTEGER DEFAULT 0, auto_values INTEGER DEFAULT 0, auto_mode INTEGER,
  auto_start INTEGER, auto_prefix TEXT, width INTEGER, line_count INTEGER, lookup_table TEXT, lookup_mode INTEGER,
  checklist INTEGER DEFAULT 0, depends_on TEXT);
CREATE TABLE features(id INTEGER PRIMARY KEY, class_id INTEGER NOT NULL REFERENCES feature_classes(id),
  geometry INTEGER NOT NULL, unit INTEGER NOT NULL, points BLOB NOT NULL);
CREATE TABLE feature_values(feature_id INTEGER NOT NULL REFERENCES features(id), position INTEGER NOT NULL,
  value, PRIMARY KEY(feature_id, position)) WITHOUT ROWID;
CREATE TABLE lookup_records(id INTEGER PRIMARY KEY, table_id INTEGER NOT NULL REFERENCES lookup_tables(id));
CREATE TABLE record_values(record_id INTEGER NOT NULL REFERENCES lookup_records(id), position INTEGER NOT NULL,
  value, PRIMARY KEY(record_id, position)) WITHOUT ROWID;
CREATE INDEX features_by_class ON features(class_id);
CREATE INDEX fields_by_class ON fields(class_id, name);
CREATE INDEX fields_by_table ON fields(table_id, name);
)SQL";

// The columns a caller may name, per table.
bool Allowed(const char *column, std::initializer_list<const char *> list)
{
    // SQLite cannot bind a column name as a parameter, so the methods that take one paste it into
    // their SQL. This test has to come before that, as it limits the pasted text to the fixed
    // names of a list. It compares the characters, not the pointers, so the caller's string need
    // not be the same literal.
    return std::any_of(list.begin(), list.end(), [&](const char *c) { return std::strcmp(c, column) == 0; });
}

constexpr std::initializer_list<const char *> kSetColumns = {"coordinate_units", "display_units"};
constexpr std::initializer_list<const char *> kSymbolColumns = {"colour", "pattern", "fill", "fill_colour",
                                                                "width"};
// Integer and text columns stand in one list, used by SetFieldColumn, SetFieldText and both
// readers. Choosing the method that suits the column's type is left to the caller.
constexpr std::initializer_list<const char *> kFieldColumns = {
    "setting",   "setting2",    "visible",      "read_only",  "mandatory",   "remember",  "auto_values",
    "auto_mode", "auto_start",  "width",        "line_count", "lookup_mode", "checklist", "type",
    "position",  "auto_prefix", "lookup_table", "depends_on", "name",        "alias"};
constexpr std::initializer_list<const char *> kLookupColumns = {"allow_add", "committed"};

// Statement slots of the cache.
enum Slot {
    // Each value is an index into statements_, which Create and Open size with kSlotCount; a new
    // slot must therefore go before kSlotCount. The plural slots hold the statements of kBatch
    // rows, their singular partners those of one row.
    kInsertFeature,
    kInsertFeatures,
    kSetFeatureValues,
    kSetFeatureValue,
    kAddRecord,
    kSetRecordValue,
    kFindClass,
    kFindField,
    kFindFieldOfTable,
    kSlotCount
};

// Appends the coordinates as little-endian int32.
void AppendPairs(std::vector<uint8_t> &out, const int32_t *xy, size_t pairs)
{
    // A pair takes 8 bytes, so 3 pairs grow the buffer by 24. The pair (1, -1) becomes 01 00 00 00
    // FF FF FF FF on either kind of machine, which keeps the files portable between them.
    const size_t at = out.size();
    out.resize(at + pairs * 8);
    if constexpr (std::endian::native == std::endian::little) {
        // With no pairs xy may be null, and memcpy must not be given a null pointer even for a
        // length of 0.
        if (pairs)
            std::memcpy(out.data() + at, xy, pairs * 8);
    } else {
        for (size_t i = 0; i < pairs * 2; ++i) {
            const auto u = uint32_t(xy[i]);
            uint8_t *b = out.data() + at + i * 4;
            b[0] = uint8_t(u);
            b[1] = uint8_t(u >> 8);
            b[2] = uint8_t(u >> 16);
            b[3] = uint8_t(u >> 24);
        }
    }
}

} // namespace

std::string DatabaseFolder(const std::string &baseFolder)
{
    // A slash is added only where one is missing: "/data" and "/data/" both give "/data/Skerrow
    // Database". An empty base gives a path relative to the current directory, not one at the
    // root.
    std::string folder = baseFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "Skerrow Database";
}

// Returns the reason a name is refused, or an empty string when it can be used. Create and Open
// both ask before they build a path, so a name cannot lead out of the database folder by way of a
// slash or "..".
std::string BadSetName(std::string_view name)
{
    if (name.empty())
        return "A map set needs a name.";
    if (name.size() > 200)
        return "The map set name is too long.";
    if (name == "." || name.find("..") != std::string_view::npos)
        return "A map set name must not hold \"..\".";
    for (const char c : name) {
        // The cast matters where char is signed: a Windows-1252 letter such as 0xE9 would be
        // negative there and would count as a control character.
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            return "A map set name must not hold control characters.";
        // strchr also finds the terminating zero of its string, so a zero byte would match here;
        // the test for control characters above has already turned it away.
        if (std::strchr("/\\*?:\"<>|", c))
            return std::string("A map set name must not hold \"") + c + "\".";
    }
    if (name.front() == ' ' || name.back() == ' ')
        return "A map set name must not begin or end with a blank.";
    // A letter beyond ASCII takes up to three bytes of the file's name.
    if (Windows1252ToPath(name).size() + std::string_view(".gdb-journal").size() > 255)
        return "The map set name is too long.";
    return {};
}

// Prefers the converted spelling of the name and falls back on the raw Windows-1252 bytes only
// when a file exists under those and none under the converted one. When neither exists the
// converted path comes back, so callers still have to test for the file.
std::string SetFilePath(const std::string &folder, const std::string &name)
{
    const std::string path = folder + "/" + Windows1252ToPath(name) + ".gdb";
    const std::string old = folder + "/" + name + ".gdb";
    std::error_code ec;
    if (old != path && !std::filesystem::exists(std::filesystem::symlink_status(path, ec)) &&
        std::filesystem::exists(std::filesystem::symlink_status(old, ec)))
        return old;
    return path;
}

// The order counts: sqlite3_close refuses a connection that still has statements, so the cached
// ones are finalised first, and the rollback needs the connection open. Finalising an empty slot
// does nothing.
MapSet::~MapSet()
{
    for (sqlite3_stmt *s : statements_)
        sqlite3_finalize(s);
    if (db_) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    // fresh_ holds from Create until the first successful Save. A set that was made but never
    // saved thus leaves no file behind, and its name is free again.
    if (fresh_) {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
        std::filesystem::remove(path_ + "-journal", ec);
    }
}

void MapSet::Fail(const std::string &what)
{
    // Does not return. The message belongs to the connection's most recent call, so no other call
    // on db_ may come between the failure and this one; it is copied into the exception before
    // unwinding can close the connection.
    throw Error(what + " in the map set \"" + name_ + "\": " + (db_ ? sqlite3_errmsg(db_) : "no database"));
}

void MapSet::Exec(const char *sql)
{
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail("A write failed");
}

// A filled slot returns its statement without looking at sql, so a slot must be given the same
// text at every use. A negative slot bypasses the cache, and the caller then has to finalise the
// statement.
sqlite3_stmt *MapSet::Prepare(int slot, const char *sql)
{
    // Every use binds all of a statement's parameters and resets it after
    // its step; one left running by a failure is reset here.
    if (sqlite3_stmt *cached = slot >= 0 ? statements_[size_t(slot)] : nullptr) {
        if (sqlite3_stmt_busy(cached))
            sqlite3_reset(cached);
        return cached;
    }
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK)
        Fail("A statement failed");
    // Stored only after the preparation succeeded, so a failed one leaves the slot empty and is
    // tried again at the next use.
    if (slot >= 0)
        statements_[size_t(slot)] = s;
    return s;
}

namespace {

// A one-off statement, finalised when it goes.
class Stmt {
public:
    // A failed preparation leaves s_ null. SQLite's bind calls then just return an error and
    // finalising null does nothing, so callers may bind first and need to test ok() only before
    // they step.
    Stmt(sqlite3 *db, const char *sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) == SQLITE_OK; }
    ~Stmt() { sqlite3_finalize(s_); }
    bool ok() const { return ok_; }
    sqlite3_stmt *get() const { return s_; }

private:
    sqlite3_stmt *s_ = nullptr;
    bool ok_ = false;
};

bool Ascii(std::string_view t)
{
    return std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Texts come and go in Windows-1252, as automation gives them; the
// database keeps them in UTF-8, as SQLite and its readers expect. The text
// itself when it is ASCII, else its UTF-8 form in holder.
std::string_view Utf8Of(const std::string &t, QByteArray &holder)
{
    // ASCII bytes are the same in Windows-1252 and UTF-8, so such a text needs no conversion. The
    // view returned points into t or into holder, and both must outlive it.
    if (Ascii(t))
        return t;
    holder = FromWindows1252(t).toUtf8();
    return {holder.constData(), size_t(holder.size())};
}

void BindText(sqlite3_stmt *s, int i, const std::string &t)
{
    QByteArray holder;
    const std::string_view utf8 = Utf8Of(t, holder);
    // SQLITE_TRANSIENT makes SQLite take its own copy. It is needed because holder dies when this
    // function returns, while the statement is stepped later.
    sqlite3_bind_text(s, i, utf8.data(), int(utf8.size()), SQLITE_TRANSIENT);
}

std::string ColumnText(sqlite3_stmt *s, int col)
{
    // sqlite3_column_text comes before sqlite3_column_bytes, since it may convert the value and
    // the length has to be that of the converted text. A NULL column gives an empty string.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, col));
    if (!text)
        return {};
    const std::string_view utf8(text, size_t(sqlite3_column_bytes(s, col)));
    return Ascii(utf8) ? std::string(utf8)
                       : ToWindows1252(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

// SQLite stores a NaN as NULL, so such a number reads back through ReadValue as no value at all.
void BindValue(sqlite3_stmt *s, int i, const Value &v)
{
    if (v.isText)
        BindText(s, i, v.text);
    else
        sqlite3_bind_double(s, i, v.number);
}

std::optional<Value> ReadValue(sqlite3_stmt *s, int col)
{
    Value v;
    switch (sqlite3_column_type(s, col)) {
    case SQLITE_NULL:
        // A stored NULL looks the same to the caller as a missing row, for which FeatureValue and
        // RecordValue also return nullopt.
        return std::nullopt;
    case SQLITE_TEXT:
        v.isText = true;
        v.text = ColumnText(s, col);
        return v;
    default:
        // Numbers come back as double whatever their storage class; an integer beyond 2^53 may
        // lose its last digits.
        v.number = sqlite3_column_double(s, col);
        return v;
    }
}

} // namespace

std::shared_ptr<MapSet> MapSet::Create(const std::string &folder, const std::string &name,
                                       const std::string &alias)
{
    if (const std::string bad = BadSetName(name); !bad.empty())
        throw Error(bad);
    std::error_code ec;
    // The error code is not examined: the folder may exist already, and the test below for a
    // directory covers that case and a real failure alike.
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder))
        throw Error("The folder \"" + PathToWindows1252(folder) + "\" cannot be made.");
    // A set stored under the name's old spelling takes the name as well.
    if (std::filesystem::exists(std::filesystem::symlink_status(SetFilePath(folder, name))))
        throw Error("The map set \"" + name + "\" already exists.");
    const std::string path = folder + "/" + Windows1252ToPath(name) + ".gdb";
    std::shared_ptr<MapSet> set(new MapSet);
    set->name_ = name;
    set->alias_ = alias;
    set->path_ = path;
    set->statements_.assign(kSlotCount, nullptr);
    if (sqlite3_open_v2(path.c_str(), &set->db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE | kOneThread,
                        nullptr) != SQLITE_OK) {
        const std::string why = set->db_ ? sqlite3_errmsg(set->db_) : "no memory";
        throw Error("The map set \"" + name + "\" cannot be made: " + why);
    }
    // Set only once the file has been opened. Had it been set before, a failed open would let the
    // destructor delete whatever lies at that path.
    set->fresh_ = true;
    // The tables, the application id and the first rows all belong to this transaction, so they
    // reach the file together at the first Save.
    set->Exec("BEGIN");
    set->Exec(kSchema);
    set->Exec(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
    // Declared after set, so when Fail throws, this statement is finalised before the set's
    // destructor closes the connection.
    Stmt info(set->db_, "INSERT INTO store_info VALUES ('format', 'Skerrow map set'), ('version', ?)");
    sqlite3_bind_int(info.get(), 1, kFormatVersion);
    if (!info.ok() || sqlite3_step(info.get()) != SQLITE_DONE)
        set->Fail("The map set cannot be made");
    Stmt row(set->db_, "INSERT INTO map_set(name, alias) VALUES (?, ?)");
    BindText(row.get(), 1, name);
    BindText(row.get(), 2, alias);
    if (!row.ok() || sqlite3_step(row.get()) != SQLITE_DONE)
        set->Fail("The map set cannot be made");
    return set;
}

// Returns null when there is no such set, and throws when the name is bad or the file is there but
// cannot be used. Callers can thus tell a missing set from a damaged one.
std::shared_ptr<MapSet> MapSet::Open(const std::string &folder, const std::string &name)
{
    if (const std::string bad = BadSetName(name); !bad.empty())
        throw Error(bad);
    const std::string path = SetFilePath(folder, name);
    // The status is that of the path itself, not of a link's target, so a symbolic link fails the
    // test for a regular file below and is refused.
    const auto status = std::filesystem::symlink_status(path);
    if (!std::filesystem::exists(status))
        return nullptr;
    const std::string refused = "The file \"" + name + ".gdb\" is not a Skerrow map set, or it is damaged";
    if (!std::filesystem::is_regular_file(status))
        throw Error(refused + ".");
    std::shared_ptr<MapSet> set(new MapSet);
    set->name_ = name;
    set->path_ = path;
    set->statements_.assign(kSlotCount, nullptr);
    // Judged read-only first, so that a refused file is never written.
    {
        sqlite3 *probe = nullptr;
        const bool opened = sqlite3_open_v2(path.c_str(), &probe, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
        std::string why;
        if (opened) {
            // The checks run from the general to the particular and the first to fail gives the
            // reason. A file that is no database already fails at the application id, and one
            // without store_info fails to prepare the version statement, which reads as an unknown
            // version. The three statements end with this block, before the probe is closed.
            Stmt id(probe, "PRAGMA application_id");
            Stmt check(probe, "PRAGMA quick_check");
            // Taken as an integer below, so a missing row or another number is refused in the same
            // way.
            Stmt version(probe, "SELECT value FROM store_info WHERE key = 'version'");
            if (!id.ok() || sqlite3_step(id.get()) != SQLITE_ROW ||
                sqlite3_column_int(id.get(), 0) != kApplicationId)
                why = "it is not a map set";
            else if (!check.ok() || sqlite3_step(check.get()) != SQLITE_ROW ||
                     ColumnText(check.get(), 0) != "ok")
                why = "it is damaged";
            else if (!version.ok() || sqlite3_step(version.get()) != SQLITE_ROW ||
                     sqlite3_column_int(version.get(), 0) != kFormatVersion)
                why = "its version is not known";
        } else {
            why = probe ? sqlite3_errmsg(probe) : "no memory";
        }
        // SQLite mostly hands out a connection even when opening fails, so it is closed on both
        // paths, and the exception is thrown only afterwards.
        sqlite3_close(probe);
        if (!why.empty())
            throw Error(refused + " (" + why + ").");
    }
    if (sqlite3_open_v2(path.c_str(), &set->db_, SQLITE_OPEN_READWRITE | kOneThread, nullptr) != SQLITE_OK)
        set->Fail("The map set cannot be opened");
    Stmt row(set->db_, "SELECT alias FROM map_set");
    if (!row.ok() || sqlite3_step(row.get()) != SQLITE_ROW)
        throw Error(refused + ".");
    set->alias_ = ColumnText(row.get(), 0);
    // A plain BEGIN takes no lock until a statement reads or writes, so an opened set that is left
    // alone does not keep other connections from writing.
    set->Exec("BEGIN");
    return set;
}

// Gives 0 for a setting never written as well as for a failed read, as SQLite reads NULL as the
// integer 0. The caller cannot tell these from a stored 0.
int32_t MapSet::Setting(const char *column) const
{
    if (!Allowed(column, kSetColumns))
        throw Error("No such setting.");
    Stmt s(db_, (std::string("SELECT ") + column + " FROM map_set").c_str());
    return s.ok() && sqlite3_step(s.get()) == SQLITE_ROW ? sqlite3_column_int(s.get(), 0) : 0;
}

void MapSet::SetSetting(const char *column, int32_t value)
{
    if (!Allowed(column, kSetColumns))
        throw Error("No such setting.");
    Stmt s(db_, (std::string("UPDATE map_set SET ") + column + " = ?").c_str());
    sqlite3_bind_int(s.get(), 1, value);
    if (!s.ok() || sqlite3_step(s.get()) != SQLITE_DONE)
        Fail("The setting cannot be written");
}

void MapSet::SetExtent(int32_t unit, double left, double top, double right, double bottom)
{
    Stmt s(db_, "UPDATE map_set SET extent_unit = ?, extent_left = ?, extent_top = ?, extent_right = ?, "
                "extent_bottom = ?");
    sqlite3_bind_int(s.get(), 1, unit);
    sqlite3_bind_double(s.get(), 2, left);
    sqlite3_bind_double(s.get(), 3, top);
    sqlite3_bind_double(s.get(), 4, right);
    sqlite3_bind_double(s.get(), 5, bottom);
    if (!s.ok() || sqlite3_step(s.get()) != SQLITE_DONE)
        Fail("The extent cannot be written");
}

namespace {

// Runs an insert of texts and integers and gives the new row's id.
template <class Bind>
int64_t Insert(sqlite3 *db, const char *sql, Bind bind, bool *ok)
{
    // bind receives the prepared statement and fills its parameters, so each caller brings only
    // its SQL and its values.
    Stmt s(db, sql);
    if (!s.ok()) {
        *ok = false;
        return 0;
    }
    bind(s.get());
    *ok = sqlite3_step(s.get()) == SQLITE_DONE;
    // When the step failed this is the id of some earlier insert, so callers must look at ok
    // before they use it.
    return sqlite3_last_insert_rowid(db);
}

} // namespace

int64_t MapSet::CreateDataSet(const std::string &name, const std::string &alias)
{
    if (name.empty())
        throw Error("A data set needs a name.");
    // Asked first for the sake of a clear message; the UNIQUE constraint on the name would refuse
    // the row anyway, but only with SQLite's wording.
    if (FindDataSet(name))
        throw Error("The data set \"" + name + "\" already exists.");
    bool ok = false;
    const int64_t id = Insert(
        db_, "INSERT INTO data_sets(name, alias) VALUES (?, ?)",
        [&](sqlite3_stmt *s) {
            BindText(s, 1, name);
            BindText(s, 2, alias);
        },
        &ok);
    if (!ok)
        Fail("The data set cannot be made");
    return id;
}

std::optional<int64_t> MapSet::FindDataSet(const std::string &name)
{
    Stmt s(db_, "SELECT id FROM data_sets WHERE name = ?");
    BindText(s.get(), 1, name);
    if (s.ok() && sqlite3_step(s.get()) == SQLITE_ROW)
        return sqlite3_column_int64(s.get(), 0);
    return std::nullopt;
}

std::optional<Found> MapSet::FindDataSetFull(const std::string &name)
{
    Stmt s(db_, "SELECT id, alias FROM data_sets WHERE name = ?");
    BindText(s.get(), 1, name);
    if (!s.ok() || sqlite3_step(s.get()) != SQLITE_ROW)
        return std::nullopt;
    Found f;
    f.id = sqlite3_column_int64(s.get(), 0);
    // Here name carries the data set's alias, since the caller already knows the name it searched
    // by. FindFeatureClassFull is the other way round: it searches by alias and returns the name.
    f.name = ColumnText(s.get(), 1);
    return f;
}

int32_t MapSet::DataSetFlag(int64_t dataSet)
{
    Stmt s(db_, "SELECT flag FROM data_sets WHERE id = ?");
    sqlite3_bind_int64(s.get(), 1, dataSet);
    return s.ok() && sqlite3_step(s.get()) == SQLITE_ROW ? sqlite3_column_int(s.get(), 0) : 0;
}

void MapSet::SetDataSetFlag(int64_t dataSet, int32_t flag)
{
    // An update whose id matches no row still ends with SQLITE_DONE, so an unknown data set is
    // passed over without an error. The other setters that update by id behave alike.
    Stmt s(db_, "UPDATE data_sets SET flag = ? WHERE id = ?");
    sqlite3_bind_int(s.get(), 1, flag);
    sqlite3_bind_int64(s.get(), 2, dataSet);
    if (!s.ok() || sqlite3_step(s.get()) != SQLITE_DONE)
        Fail("The data set cannot be written");
}

int64_t MapSet::CreateSchemeSet(int64_t dataSet, const std::string &name, const std::string &alias)
{
    if (name.empty())
        throw Error("A scheme set needs a name.");
    bool ok = false;
    const int64_t id = Insert(
        db_, "INSERT INTO scheme_sets(data_set_id, name, alias) VALUES (?, ?, ?)",
        [&](sqlite3_stmt *s) {
            sqlite3_bind_int64(s, 1, dataSet);
            BindText(s, 2, name);
            BindText(s, 3, alias);
        },
        &ok);
    if (!ok)
        Fail("The scheme set cannot be made");
    return id;
}

int64_t MapSet::CreateScheme(int64_t schemeSet, const std::string &name)
{
    if (name.empty())
        throw Error("A scheme needs a name.");
    bool ok = false;
    const int64_t id = Insert(
        db_, "INSERT INTO schemes(scheme_set_id, name) VALUES (?, ?)",
        [&](sqlite3_stmt *s) {
            sqlite3_bind_int64(s, 1, schemeSet);
            BindText(s, 2, name);
        },
        &ok);
    if (!ok)
        Fail("The scheme cannot be made");
    return id;
}

int64_t MapSet::AddLevel(int64_t scheme, double scale)
{
    // Written as a negation so that NaN is refused too: each comparison with NaN is false, and a
    // test for scale < 0 would let it through. A scale of 0 is accepted.
    if (!(scale >= 0))
        throw Error("A scale level needs a scale of 0 or more.");
    bool ok = false;
    const int64_t id = Insert(
        db_, "INSERT INTO scale_levels(scheme_id, scale) VALUES (?, ?)",
        [&](sqlite3_stmt *s) {
            sqlite3_bind_int64(s, 1, scheme);
            sqlite3_bind_double(s, 2, scale);
        },
        &ok);
    if (!ok)
        Fail("The scale level cannot be made");
    return id;
}

// Makes the item and its empty row in symbols together. SetSymbol and SetSymbolShape only update,
// so without that row their values would be lost without any error.
int64_t MapSet::AddSchemeItem(int64_t schemeSet, int32_t code, int64_t featureClass)
{
    bool ok = false;
    const int64_t id = Insert(
        db_, "INSERT INTO scheme_items(scheme_set_id, code, class_id) VALUES (?, ?, ?)",
        [&](sqlite3_stmt *s) {
            sqlite3_bind_int64(s, 1, schemeSet);
            sqlite3_bind_int(s, 2, code);
            sqlite3_bind_int64(s, 3, featureClass);
        },
        &ok);
    if (ok)
        Insert(
            db_, "INSERT INTO symbols(item_id) VALUES (?)",
            [&](sqlite3_stmt *s) { sqlite3_bind_int64(s, 1, id); }, &ok);
    if (!ok)
        Fail("The scheme item cannot be made");
    return id;
}

void MapSet::AddItemToLevel(int64_t level, int64_t item)
{
    bool ok = false;
    // Adding an item to a level twice is no error: the second insert is ignored and still ends
    // with SQLITE_DONE. The returned id is dropped, because level_items has no rowid to report.
    Insert(
        db_, "INSERT OR IGNORE INTO level_items(level_id, item_id) VALUES (?, ?)",
        [&](sqlite3_stmt *s) {
            sqlite3_bind_int64(s, 1, level);
            sqlite3_bind_int64(s, 2, item);
        },
        &ok);
    if (!ok)
        Fail("The item cannot be added to the level");
}

void MapSet::SetSymbol(int64_t item, const char *column, int32_t value)
{
    if (!Allowed(column, kSymbolColumns))
        throw Error("No such symbol setting.");
    Stmt s(db_, (std::string("UPDATE symbols SET ") + column + " = ? WHERE item_id = ?").c_str());
    sqlite3_bind_int(s.get(), 1, value);
    sqlite3_bind_int64(s.get(), 2, item);
    if (!s.ok() || sqlite3_step(s.get()) != SQLITE_DONE)
        Fail("The symbol cannot be written");
}

int32_t MapSet::Symbol(int64_t item, const char *column)
{
    if (!Allowed(column, kSymbolColumns))
        throw Error("No such symbol setting.");
    Stmt s(db_, (std::string("SELECT ") + column + " FROM symbols WHERE item_id = ?").c_str());
    sqlite3_bind_int64(s.get(), 1, item);
    return s.ok() && sqlite3_step(s.get()) == SQLITE_ROW ? sqlite3_column_int(s.get(), 0) : 0;
}

void MapSet::SetSymbolShape(int64_t item, bool label, int32_t kind, std::span<const int32_t> xy)
{
    std::vector<uint8_t> blob;
    // The points count in pairs, so an odd number left at the end is dropped: 5 numbers give 2
    // pairs, stored in 16 bytes.
    AppendPairs(blob, xy.data(), xy.size() / 2);
    Stmt s(db_, label ? "UPDATE symbols SET label_kind = ?, label_points = ? WHERE item_id = ?"
                      : "UPDATE symbols SET shape_kind = ?, shape_points = ? WHERE item_id = ?");
    sqlite3_bind_int(s.get(), 1, kind);
    sqlite3_bind_blob(s.get(), 2, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(s.get(), 3, item);
    if (!s.ok() || sqlite3_step(s.get()) != SQLITE_DONE)
        Fail("The symbol cannot be written");
}

int64_t MapSet::CreateFeatureClass(int64_t dataSet, const std::string &name, const std::string &alias,
                                   int32_t geometry)
{
    if (name.empty())
        throw Error("A feature class needs a name.");
    bool ok = false;
    const int64_t id = Insert(
        db_, "INSERT INTO feature_classes(data_set_id, name, alias, geometry) VALUES (?, ?, ?, ?)",
        [&](sqlite3_stmt *s) {
            sqlite3_bind_int64(s, 1, dataSet);
            BindText(s, 2, name);
            BindText(s, 3, alias);
            sqlite3_bind_int(s, 4, geometry);
        },
        &ok);
    if (!ok)
        Fail("The feature class cannot be made");
    return id;
}

// Searches by alias, not by name. Nothing in the schema makes aliases unique within a data set;
// where several classes share one, the first row SQLite delivers is taken.
std::optional<int64_t> MapSet::FindFeatureClass(int64_t dataSet, const std::string &alias)
{
    sqlite3_stmt *s =
        Prepare(kFindClass, "SELECT id FROM feature_classes WHERE data_set_id = ? AND alias = ?");
    sqlite3_bind_int64(s, 1, dataSet);
    BindText(s, 2, alias);
    std::optional<int64_t> found;
    if (sqlite3_step(s) == SQLITE_ROW)
        found = sqlite3_column_int64(s, 0);
    // The id is copied out before the reset, after which the row can no longer be read. A cached
    // statement left on its row would also keep a read open on the database.
    sqlite3_reset(s);
    return found;
}

std::optional<Found> MapSet::FindFeatureClassFull(int64_t dataSet, const std::string &alias)
{
    Stmt s(db_, "SELECT id, name, geometry FROM feature_classes WHERE data_set_id = ? AND alias = ?");
    sqlite3_bind_int64(s.get(), 1, dataSet);
    BindText(s.get(), 2, alias);
    if (!s.ok() || sqlite3_step(s.get()) != SQLITE_ROW)
        return std::nullopt;
    Found f;
    f.id = sqlite3_column_int64(s.get(), 0);
    f.name = ColumnText(s.get(), 1);
    f.geometry = sqlite3_column_int(s.get(), 2);
    return f;
}

void MapSet::SetClassAnnotated(int64_t featureClass, bool annotated)
{
    Stmt s(db_, "UPDATE feature_classes SET annotated = ? WHERE id = ?");
    // True is stored as -1, the value automation uses for it, and the visible column of fields
    // defaults to the same.
    sqlite3_bind_int(s.get(), 1, annotated ? -1 : 0);
    sqlite3_bind_int64(s.get(), 2, featureClass);
    if (!s.ok() || sqlite3_step(s.get()) != SQLITE_DONE)
        Fail("The feature class cannot be written");
}

int32_t MapSet::FeatureCount(int64_t featureClass)
{
    // Queued features are not in the table yet, and the count would miss up to a batch of them.
    FlushFeatures();
    Stmt s(db_, "SELECT count(*) FROM features WHERE class_id = ?");
    sqlite3_bind_int64(s.get(), 1, featureClass);
    return s.ok() && sqlite3_step(s.get()) == SQLITE_ROW ? sqlite3_column_int(s.get(), 0) : 0;
}

// The count is read from the database once per owner and then kept in fieldCounts_, because
// SetValue asks for it with every value. Code that adds or removes fields must keep that entry
// right, as AddField does. The key includes the kind of owner, since a class and a table may have
// the same id.
int32_t MapSet::FieldCountOf(Owner owner, int64_t ownerId)
{
    const auto key = std::make_pair(int(owner), ownerId);
    if (const auto it = fieldCounts_.find(key); it != fieldCounts_.end())
        return it->second;
    Stmt s(db_, owner == Owner::Class ? "SELECT count(*) FROM fields WHERE class_id = ?"
                                      : "SELECT count(*) FROM fields WHERE table_id = ?");
    sqlite3_bind_int64(s.get(), 1, ownerId);
    const int32_t n = s.ok() && sqlite3_step(s.get()) == SQLITE_ROW ? sqlite3_column_int(s.get(), 0) : 0;
    fieldCounts_[key] = n;
    return n;
}

// Returns nullopt when the owner already has a field of that name, and throws only for an empty
// name or a failed write.
std::optional<int64_t> MapSet::AddField(Owner owner, int64_t ownerId, const std::string &name,
                                        const std::string &alias, int32_t type)
{
    if (name.empty())
        throw Error("A field needs a name.");
    if (FindField(owner, ownerId, name))
        return std::nullopt;
    // A class's values 0 and 1 are its features' id and shape.
    const int32_t position = FieldCountOf(owner, ownerId) + (owner == Owner::Class ? 2 : 0);
    bool ok = false;
    const int64_t id = Insert(
        db_,
        owner == Owner::Class
            ? "INSERT INTO fields(class_id, position, name, alias, type) VALUES (?, ?, ?, ?, ?)"
            : "INSERT INTO fields(table_id, position, name, alias, type) VALUES (?, ?, ?, ?, ?)",
        [&](sqlite3_stmt *s) {
            sqlite3_bind_int64(s, 1, ownerId);
            sqlite3_bind_int(s, 2, position);
            BindText(s, 3, name);
            BindText(s, 4, alias);
            sqlite3_bind_int(s, 5, type);
        },
        &ok);
    if (!ok)
        Fail("The field cannot be made");
    // Turns the position back into a count: for a class, position 5 gives 5 - 2 + 1 = 4 fields. It
    // is done only after the insert succeeded, so a failed one leaves the count as it was.
    fieldCounts_[std::make_pair(int(owner), ownerId)] = position - (owner == Owner::Class ? 2 : 0) + 1;
    return id;
}

// One query serves both FindField and FindFieldPosition. Classes and lookup tables need a slot
// each because their SQL names different columns.
std::optional<std::pair<int64_t, int32_t>> MapSet::FieldRow(Owner owner, int64_t ownerId,
                                                            const std::string &name)
{
    sqlite3_stmt *s =
        owner == Owner::Class
            ? Prepare(kFindField, "SELECT id, position FROM fields WHERE class_id = ? AND name = ?")
            : Prepare(kFindFieldOfTable, "SELECT id, position FROM fields WHERE table_id = ? AND name = ?");
    sqlite3_bind_int64(s, 1, ownerId);
    BindText(s, 2, name);
    std::optional<std::pair<int64_t, int32_t>> found;
    if (sqlite3_step(s) == SQLITE_ROW)
        found = std::make_pair(sqlite3_column_int64(s, 0), sqlite3_column_int(s, 1));
    sqlite3_reset(s);
    return found;
}

std::optional<int64_t> MapSet::FindField(Owner owner, int64_t ownerId, const std::string &name)
{
    const auto row = FieldRow(owner, ownerId, name);
    return row ? std::optional<int64_t>(row->first) : std::nullopt;
}

std::optional<int32_t> MapSet::FindFieldPosition(Owner owner, int64_t ownerId, const std::string &name)
{
    const auto row = FieldRow(owner, ownerId, name);
    return row ? std::optional<int32_t>(row->second) : std::nullopt;
}

void MapSet::SetFieldColumn(int64_t field, const char *column, int64_t value)
{
    if (!Allowed(column, kFieldColumns))
        throw Error("No such field setting.");
    Stmt s(db_, (std::string("UPDATE fields SET ") + column + " = ? WHERE id = ?").c_str());
    sqlite3_bind_int64(s.get(), 1, value);
    sqlite3_bind_int64(s.get(), 2, field);
    if (!s.ok() || sqlite3_step(s.get()) != SQLITE_DONE)
        Fail("The field cannot be written");
}

void MapSet::SetFieldText(int64_t field, const char *column, const std::string &value)
{
    if (!Allowed(column, kFieldColumns))
        throw Error("No such field setting.");
    Stmt s(db_, (std::string("UPDATE fields SET ") + column + " = ? WHERE id = ?").c_str());
    BindText(s.get(), 1, value);
    sqlite3_bind_int64(s.get(), 2, field);
    if (!s.ok() || sqlite3_step(s.get()) != SQLITE_DONE)
        Fail("The field cannot be written");
}

int64_t MapSet::FieldColumn(int64_t field, const char *column)
{
    if (!Allowed(column, kFieldColumns))
        throw Error("No such field setting.");
    Stmt s(db_, (std::string("SELECT ") + column + " FROM fields WHERE id = ?").c_str());
    sqlite3_bind_int64(s.get(), 1, field);
    return s.ok() && sqlite3_step(s.get()) == SQLITE_ROW ? sqlite3_column_int64(s.get(), 0) : 0;
}

std::string MapSet::FieldText(int64_t field, const char *column)
{
    if (!Allowed(column, kFieldColumns))
        throw Error("No such field setting.");
    Stmt s(db_, (std::string("SELECT ") + column + " FROM fields WHERE id = ?").c_str());
    sqlite3_bind_int64(s.get(), 1, field);
    // The type is tested before the text is read. A NULL, a missing field and a failed read all
    // give an empty string.
    if (s.ok() && sqlite3_step(s.get()) == SQLITE_ROW && sqlite3_column_type(s.get(), 0) != SQLITE_NULL)
        return ColumnText(s.get(), 0);
    return {};
}

namespace {

// Features and their values go in by the batch: one statement of many rows
// costs sqlite3 far less than as many statements of one.
constexpr size_t kBatch = 64;

// "<head> (?, ...), (?, ...), ..." for that many rows of that many columns.
std::string RowsSql(const char *head, int columns, size_t rows)
{
    // The head must end with a blank. With 3 columns and 2 rows the text after it is "(?, ?, ?),
    // (?, ?, ?)", whose parameters are numbered 1 to 6 straight through.
    std::string row = "(?";
    for (int c = 1; c < columns; ++c)
        row += ", ?";
    row += ")";
    std::string text = head + row;
    for (size_t i = 1; i < rows; ++i)
        text += ", " + row;
    return text;
}

constexpr const char *kFeaturesHead = "INSERT INTO features(class_id, geometry, unit, points) VALUES ";
// REPLACE lets a value be set again: the key is feature and position, so the new row takes the
// place of the old one.
constexpr const char *kFeatureValuesHead = "INSERT OR REPLACE INTO feature_values VALUES ";

// A feature's points, kept by the caller until the step; an empty shape is
// an empty blob, not NULL.
void BindPoints(sqlite3_stmt *s, int i, const uint8_t *bytes, size_t size)
{
    if (size)
        sqlite3_bind_blob(s, i, bytes, int(size), SQLITE_STATIC);
    else
        sqlite3_bind_zeroblob(s, i, 0);
}

} // namespace

// Returns the feature's id although its row may still be waiting in memory. If the first feature
// of a transaction gets id 41, the next 64 are promised 42 to 105 and are written when the last of
// them arrives. A write error can therefore surface in a later call than the one that queued the
// feature.
int64_t MapSet::AddFeature(int64_t featureClass, int32_t geometry, int32_t unit, const int32_t *xy,
                           size_t pairs)
{
    // The first feature of a transaction is written at once, so that a set
    // another connection is writing refuses it here, and its id (the one
    // SQLite gives) numbers the batched ones after it.
    const bool first = nextFeature_ == 0;
    // nextFeature_ is 0 when the next id is not known. The queue is emptied first, so that
    // last_insert_rowid below names this feature and no other.
    if (first)
        FlushFeatures();
    // Else the id SQLite would give: one more than the largest, as no
    // feature is ever deleted.
    int64_t id = nextFeature_;
    // The offset is the buffer's size before the points are appended, so this line must stay ahead
    // of AppendPairs. An offset is kept, not a pointer, because the buffer may move as it grows.
    // For a first feature the id stored here is still 0, which does no harm as WriteFeatures never
    // binds it.
    pending_.push_back({id, featureClass, geometry, unit, pendingBytes_.size(), pairs * 8});
    AppendPairs(pendingBytes_, xy, pairs);
    if (first) {
        if (!WriteFeatures())
            Fail("The feature cannot be written");
        id = sqlite3_last_insert_rowid(db_);
    }
    // Past the largest id SQLite picks a free one: every feature then goes
    // in at once.
    nextFeature_ = id < INT64_MAX ? id + 1 : 0;
    if (pending_.size() == kBatch || nextFeature_ == 0)
        FlushFeatures();
    return id;
}

// Writes count rows, in full batches while enough remain and then one by one: 130 rows take two
// statements of 64 and two of 1. bind gets the statement, the number of the row's first parameter
// and the row's index in the queue. A false result means some step failed; rows from earlier
// rounds stay in the transaction.
bool MapSet::WriteRows(size_t count, int columns, int batchSlot, const std::string &batchSql, int rowSlot,
                       const std::string &rowSql,
                       const std::function<void(sqlite3_stmt *, int, size_t)> &bind)
{
    for (size_t done = 0; done < count;) {
        const bool whole = count - done >= kBatch;
        sqlite3_stmt *s = whole ? Prepare(batchSlot, batchSql.c_str()) : Prepare(rowSlot, rowSql.c_str());
        const size_t rows = whole ? kBatch : 1;
        // Parameters count from 1. With 4 columns, the third row of a batch (i = 2) starts at
        // parameter 2 * 4 + 1 = 9.
        for (size_t i = 0; i < rows; ++i)
            bind(s, int(i) * columns + 1, done + i);
        const int rc = sqlite3_step(s);
        // The reset comes before the result is judged, so a failed step does not leave the cached
        // statement running; rc keeps the outcome.
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            return false;
        done += rows;
    }
    return true;
}

bool MapSet::WriteFeatures()
{
    // The SQL texts are built once and shared by all sets, since they depend only on the number of
    // columns and rows.
    static const std::string batch = RowsSql(kFeaturesHead, 4, kBatch), one = RowsSql(kFeaturesHead, 4, 1);
    const bool ok = WriteRows(pending_.size(), 4, kInsertFeatures, batch, kInsertFeature, one,
                              [this](sqlite3_stmt *s, int first, size_t row) {
                                  const PendingFeature &f = pending_[row];
                                  sqlite3_bind_int64(s, first, f.featureClass);
                                  sqlite3_bind_int(s, first + 1, f.geometry);
                                  sqlite3_bind_int(s, first + 2, f.unit);
                                  BindPoints(s, first + 3, pendingBytes_.data() + f.offset, f.bytes);
                              });
    // Cleared only after the steps, because the points are bound as SQLITE_STATIC and SQLite reads
    // them straight from pendingBytes_. The queue is emptied on failure too, so a refused batch is
    // not tried again.
    pending_.clear();
    pendingBytes_.clear();
    return ok;
}

void MapSet::FlushFeatures()
{
    if (pending_.empty())
        return;
    // SQLite numbers the rows itself, faster than checking ids given; the
    // last one tells that they are the ids handed out.
    const int64_t last = pending_.back().id;
    if (!WriteFeatures() || sqlite3_last_insert_rowid(db_) != last) {
        // Comes before Fail, which throws. The ids promised no longer match the table, so the next
        // AddFeature has to write at once and learn the id from SQLite again.
        nextFeature_ = 0;
        Fail("The feature cannot be written");
    }
}

// Writes the queued values in the order they were set, so that of two values for the same field
// the later one wins.
void MapSet::FlushValues()
{
    if (pendingValues_.empty())
        return;
    static const std::string batch = RowsSql(kFeatureValuesHead, 3, kBatch),
                             one = RowsSql(kFeatureValuesHead, 3, 1);
    const bool ok = WriteRows(pendingValues_.size(), 3, kSetFeatureValues, batch, kSetFeatureValue, one,
                              [this](sqlite3_stmt *s, int first, size_t row) {
                                  const PendingValue &v = pendingValues_[row];
                                  sqlite3_bind_int64(s, first, v.feature);
                                  sqlite3_bind_int(s, first + 1, v.position);
                                  if (v.isText)
                                      sqlite3_bind_text(s, first + 2, pendingText_.data() + v.offset,
                                                        int(v.size), SQLITE_STATIC);
                                  else
                                      sqlite3_bind_double(s, first + 2, v.number);
                              });
    // The texts too are bound as SQLITE_STATIC into pendingText_, so the buffer may be emptied
    // only once all the steps are done.
    pendingValues_.clear();
    pendingText_.clear();
    if (!ok)
        Fail("The value cannot be written");
}

void MapSet::CheckValuePosition(Owner owner, int64_t ownerId, int32_t position)
{
    // A class with 3 fields accepts positions 2 to 4, a lookup table with 3 fields 0 to 2.
    // Positions 0 and 1 of a class are refused here, as its features' id and shape are not stored
    // as values.
    const int32_t first = owner == Owner::Class ? 2 : 0;
    if (position < first || position >= FieldCountOf(owner, ownerId) + first)
        throw Error("There is no field " + std::to_string(position) + " to set.");
}

// A feature's value is only queued here, so a failed write shows up later, in the call that fills
// the batch, in FeatureValue or in Save. A record's value is written at once. The position is
// checked before either, so a bad one is reported by the call that gave it.
void MapSet::SetValue(Owner owner, int64_t row, int64_t ownerId, int32_t position, const Value &v)
{
    CheckValuePosition(owner, ownerId, position);
    if (owner == Owner::Class) {
        // Kept in order for the batch: a later value of the same field
        // replaces an earlier one there as it would here.
        PendingValue pending{row, position, v.isText, v.number, pendingText_.size(), 0};
        if (v.isText) {
            QByteArray holder;
            pendingText_ += Utf8Of(v.text, holder);
            // Measured after appending because the UTF-8 form can be longer than the text given:
            // the single byte 0xE9 becomes two. The append also copies the text out of holder
            // before that goes.
            pending.size = pendingText_.size() - pending.offset;
        }
        pendingValues_.push_back(pending);
        if (pendingValues_.size() == kBatch)
            FlushValues();
        return;
    }
    sqlite3_stmt *s = Prepare(kSetRecordValue, "INSERT OR REPLACE INTO record_values VALUES (?, ?, ?)");
    sqlite3_bind_int64(s, 1, row);
    sqlite3_bind_int(s, 2, position);
    BindValue(s, 3, v);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        Fail("The value cannot be written");
}

std::optional<Value> MapSet::FeatureValue(int64_t feature, int32_t position)
{
    // Brings in values still waiting in the queue; without it a value just set would read as
    // missing or as its old self.
    FlushValues();
    Stmt s(db_, "SELECT value FROM feature_values WHERE feature_id = ? AND position = ?");
    sqlite3_bind_int64(s.get(), 1, feature);
    sqlite3_bind_int(s.get(), 2, position);
    return s.ok() && sqlite3_step(s.get()) == SQLITE_ROW ? ReadValue(s.get(), 0) : std::nullopt;
}

std::optional<int64_t> MapSet::CreateLookupTable(const std::string &name, const std::string &alias)
{
    if (name.empty())
        throw Error("A lookup table needs a name.");
    // A name already taken gives nullopt, where CreateDataSet throws for the same case.
    if (FindLookupTable(name))
        return std::nullopt;
    bool ok = false;
    const int64_t id = Insert(
        db_, "INSERT INTO lookup_tables(name, alias) VALUES (?, ?)",
        [&](sqlite3_stmt *s) {
            BindText(s, 1, name);
            BindText(s, 2, alias);
        },
        &ok);
    if (!ok)
        Fail("The lookup table cannot be made");
    return id;
}

std::optional<int64_t> MapSet::FindLookupTable(const std::string &name)
{
    Stmt s(db_, "SELECT id FROM lookup_tables WHERE name = ?");
    BindText(s.get(), 1, name);
    if (s.ok() && sqlite3_step(s.get()) == SQLITE_ROW)
        return sqlite3_column_int64(s.get(), 0);
    return std::nullopt;
}

void MapSet::SetLookupColumn(int64_t table, const char *column, int32_t value)
{
    if (!Allowed(column, kLookupColumns))
        throw Error("No such table setting.");
    Stmt s(db_, (std::string("UPDATE lookup_tables SET ") + column + " = ? WHERE id = ?").c_str());
    sqlite3_bind_int(s.get(), 1, value);
    sqlite3_bind_int64(s.get(), 2, table);
    if (!s.ok() || sqlite3_step(s.get()) != SQLITE_DONE)
        Fail("The lookup table cannot be written");
}

int32_t MapSet::LookupColumn(int64_t table, const char *column)
{
    if (!Allowed(column, kLookupColumns))
        throw Error("No such table setting.");
    Stmt s(db_, (std::string("SELECT ") + column + " FROM lookup_tables WHERE id = ?").c_str());
    sqlite3_bind_int64(s.get(), 1, table);
    return s.ok() && sqlite3_step(s.get()) == SQLITE_ROW ? sqlite3_column_int(s.get(), 0) : 0;
}

// Marks every table present now; one created afterwards starts again at 0. Despite the name it
// ends no transaction, so the marks last only once Save has run.
void MapSet::CommitLookupTables() { Exec("UPDATE lookup_tables SET committed = 1"); }

int64_t MapSet::AddRecord(int64_t table)
{
    sqlite3_stmt *s = Prepare(kAddRecord, "INSERT INTO lookup_records(table_id) VALUES (?)");
    sqlite3_bind_int64(s, 1, table);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE)
        Fail("The record cannot be written");
    // Has to follow the insert directly, since any later insert on this connection would change
    // the id it reports.
    return sqlite3_last_insert_rowid(db_);
}

std::optional<Value> MapSet::RecordValue(int64_t record, int32_t position)
{
    Stmt s(db_, "SELECT value FROM record_values WHERE record_id = ? AND position = ?");
    sqlite3_bind_int64(s.get(), 1, record);
    sqlite3_bind_int(s.get(), 2, position);
    return s.ok() && sqlite3_step(s.get()) == SQLITE_ROW ? ReadValue(s.get(), 0) : std::nullopt;
}

// Both queues must be empty before the commit, or their rows would land in the next transaction.
// If a flush or the commit fails, the exception leaves fresh_ as it was, so a new set that was
// never saved is still removed when it is destroyed.
void MapSet::Save()
{
    FlushFeatures();
    FlushValues();
    Exec("COMMIT");
    // Another connection may write between the transactions.
    nextFeature_ = 0;
    // Only after the commit does the file hold a complete set, and from here on the destructor
    // leaves it in place.
    fresh_ = false;
    // The other methods count on a transaction being open, so the next one starts at once. Without
    // it each write would commit by itself and could no longer be rolled back.
    Exec("BEGIN");
}

} // namespace skw
