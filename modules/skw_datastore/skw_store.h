// The map sets of the mobile GIS datastore: each an SQLite database
// "<set>.gdb" (the set's name in UTF-8) in the store's "Skerrow Database"
// folder, one table per kind of object (data sets, scheme sets, schemes,
// scale levels, scheme items and their symbols, feature classes, fields,
// features and their values, lookup tables and their records). Codes are
// kept as given; feature coordinates are little-endian int32 (x, y) pairs.
// Everything written to a set is one transaction, committed by Save; a set
// dropped unsaved leaves nothing behind. Failures throw skw::Error with a
// text for the user.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace skw {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The folder of the map sets below a store's base folder.
std::string DatabaseFolder(const std::string &baseFolder);
// Why a text cannot name a map set (it becomes a file name): empty when it can.
std::string BadSetName(std::string_view name);
// The file of the map set of that name in the folder: "<set>.gdb" with the
// name's letters in UTF-8, as the file system spells them; when there is no
// such file but one named by the name's own Windows-1252 bytes (as sets were
// once stored), that one.
std::string SetFilePath(const std::string &folder, const std::string &name);

// A value of a feature or record: text or a number.
struct Value {
    bool isText = false;
    std::string text;
    double number = 0;
};

// Where a field belongs: a feature class or a lookup table.
enum class Owner { Class, Table };

// A row found by name: its id, its other name (the alias of a data set,
// the name of a class found by alias) and a class's geometry.
struct Found {
    int64_t id = 0;
    std::string name;
    int32_t geometry = 0;
};

class MapSet {
public:
    ~MapSet();
    MapSet(const MapSet &) = delete;
    MapSet &operator=(const MapSet &) = delete;

    // A new set: refused when the name is bad or a file of that name exists.
    static std::shared_ptr<MapSet> Create(const std::string &folder, const std::string &name,
                                          const std::string &alias);
    // An existing set, or null when there is no such file; a file that is
    // not a map set of this store, or is damaged, is refused and left as it is.
    static std::shared_ptr<MapSet> Open(const std::string &folder, const std::string &name);

    const std::string &Name() const { return name_; }
    const std::string &Alias() const { return alias_; }
    const std::string &FilePath() const { return path_; }
    // The set's own fields (coordinate and display units, extent).
    int32_t Setting(const char *column) const;
    void SetSetting(const char *column, int32_t value);
    void SetExtent(int32_t unit, double left, double top, double right, double bottom);

    int64_t CreateDataSet(const std::string &name, const std::string &alias);
    std::optional<int64_t> FindDataSet(const std::string &name);
    std::optional<Found> FindDataSetFull(const std::string &name);
    int32_t DataSetFlag(int64_t dataSet);
    void SetDataSetFlag(int64_t dataSet, int32_t flag);
    int64_t CreateSchemeSet(int64_t dataSet, const std::string &name, const std::string &alias);
    int64_t CreateScheme(int64_t schemeSet, const std::string &name);
    int64_t AddLevel(int64_t scheme, double scale);
    int64_t AddSchemeItem(int64_t schemeSet, int32_t code, int64_t featureClass);
    void AddItemToLevel(int64_t level, int64_t item);
    // Symbol columns of a scheme item.
    void SetSymbol(int64_t item, const char *column, int32_t value);
    int32_t Symbol(int64_t item, const char *column);
    // A shape or label placement: its kind and points as int32 pairs.
    void SetSymbolShape(int64_t item, bool label, int32_t kind, std::span<const int32_t> xy);

    int64_t CreateFeatureClass(int64_t dataSet, const std::string &name, const std::string &alias,
                               int32_t geometry);
    // By alias.
    std::optional<int64_t> FindFeatureClass(int64_t dataSet, const std::string &alias);
    std::optional<Found> FindFeatureClassFull(int64_t dataSet, const std::string &alias);
    void SetClassAnnotated(int64_t featureClass, bool annotated);
    int32_t FeatureCount(int64_t featureClass);

    // Null when the owner already has a field of that name. Positions count
    // from 0; a class's fields start at 2 after its id and shape.
    std::optional<int64_t> AddField(Owner owner, int64_t ownerId, const std::string &name,
                                    const std::string &alias, int32_t type);
    std::optional<int64_t> FindField(Owner owner, int64_t ownerId, const std::string &name);
    // The position of the owner's field of that name.
    std::optional<int32_t> FindFieldPosition(Owner owner, int64_t ownerId, const std::string &name);
    // A field column (flags, settings, widths, modes): integers or text.
    void SetFieldColumn(int64_t field, const char *column, int64_t value);
    void SetFieldText(int64_t field, const char *column, const std::string &value);
    int64_t FieldColumn(int64_t field, const char *column);
    std::string FieldText(int64_t field, const char *column);

    // Coordinates as x, y pairs. After the first of a transaction, features
    // wait to go in by the batch (ids given as SQLite would), and so do their
    // values: a failure of the database itself shows at the call that writes
    // the batch (a later AddFeature or SetFeatureValue, FeatureCount,
    // FeatureValue or Save).
    int64_t AddFeature(int64_t featureClass, int32_t geometry, int32_t unit, const int32_t *xy, size_t pairs);
    // A value by field position: positions 0 and 1 (id and shape) cannot be set.
    void SetFeatureValue(int64_t feature, int64_t featureClass, int32_t position, const Value &v)
    {
        SetValue(Owner::Class, feature, featureClass, position, v);
    }
    std::optional<Value> FeatureValue(int64_t feature, int32_t position);

    // Null when a table of that name exists.
    std::optional<int64_t> CreateLookupTable(const std::string &name, const std::string &alias);
    std::optional<int64_t> FindLookupTable(const std::string &name);
    void SetLookupColumn(int64_t table, const char *column, int32_t value);
    int32_t LookupColumn(int64_t table, const char *column);
    void CommitLookupTables();
    int64_t AddRecord(int64_t table);
    void SetRecordValue(int64_t record, int64_t table, int32_t position, const Value &v)
    {
        SetValue(Owner::Table, record, table, position, v);
    }
    std::optional<Value> RecordValue(int64_t record, int32_t position);

    // Commits what was written and starts a new transaction.
    void Save();

private:
    MapSet() = default;
    void Exec(const char *sql);
    sqlite3_stmt *Prepare(int slot, const char *sql);
    [[noreturn]] void Fail(const std::string &what);
    int32_t FieldCountOf(Owner owner, int64_t ownerId);
    void CheckValuePosition(Owner owner, int64_t ownerId, int32_t position);
    void SetValue(Owner owner, int64_t row, int64_t ownerId, int32_t position, const Value &v);
    // A field's id and position by name.
    std::optional<std::pair<int64_t, int32_t>> FieldRow(Owner owner, int64_t ownerId,
                                                        const std::string &name);

    // Writes the features and values waiting for a batch.
    void FlushFeatures();
    void FlushValues();
    // Writes the features waiting and lets them go; false when a step failed.
    bool WriteFeatures();
    // Writes count rows by whole batches, the rest one by one, binding each
    // row's parameters from the first given; false when a step fails.
    bool WriteRows(size_t count, int columns, int batchSlot, const std::string &batchSql, int rowSlot,
                   const std::string &rowSql, const std::function<void(sqlite3_stmt *, int, size_t)> &bind);

    // Features waiting for a batch, their coordinates end to end.
    struct PendingFeature {
        int64_t id, featureClass;
        int32_t geometry, unit;
        size_t offset, bytes;
    };
    std::vector<PendingFeature> pending_;
    std::vector<uint8_t> pendingBytes_;
    // Feature values waiting for a batch, their texts (UTF-8) end to end.
    struct PendingValue {
        int64_t feature;
        int32_t position;
        bool isText;
        double number;
        size_t offset, size;
    };
    std::vector<PendingValue> pendingValues_;
    std::string pendingText_;
    // The id of the next feature; 0 until one was written in this transaction.
    int64_t nextFeature_ = 0;
    // Field counts by owner, kept as fields are added.
    std::map<std::pair<int, int64_t>, int32_t> fieldCounts_;
    sqlite3 *db_ = nullptr;
    std::string name_, alias_, path_;
    bool fresh_ = false; // made here and never saved
    std::vector<sqlite3_stmt *> statements_;
};

} // namespace skw
