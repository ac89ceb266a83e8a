// Presentations described by automation objects: KrtPresentation with its
// kind and settings and an embedded KrtColumns of KrtColumn objects, each
// with an embedded KrtDataSet of values or a spreadsheet link. A data set's
// values are known to the engine's value-array table by an id while the set
// lives.
#pragma once

#include "control/automation/font_description.h"
#include "control/automation/map_link.h"
#include "platform/automation_dispatch.h"
#include "platform/automation_server.h"
#include "platform/automation_variant.h"

#include <cstdint>
#include <string>
#include <vector>

class KrtDataSet : public DispatchObject {
public:
    static std::shared_ptr<const MemberTable> Table();
    KrtDataSet();

    int32_t Count() const { return int32_t(values_.size()); }
    // A copy of the value (by-reference values are followed); its index.
    int32_t Add(const VARIANT &value);
    void RemoveAll();
    // A copy of the value; empty outside 0 .. Count-1.
    Variant Item(int32_t index) const;
    void SetItem(int32_t index, const VARIANT &value);
    // Clears this set and appends copies of the other's values.
    void CopyFrom(const KrtDataSet &other);
    // The id of the values in the engine's value-array table, registered
    // again after any change (the old id then reads as no data).
    uint32_t ValueArrayId();

protected:
    ~KrtDataSet() override;

private:
    void Changed();
    std::vector<VARIANT *> values_; // owned
    uint32_t arrayId_ = 0;
    ModuleLock lock_;
};

class KrtColumn : public DispatchObject {
public:
    static std::shared_ptr<const MemberTable> Table();
    KrtColumn();

    static constexpr int32_t kIdentifier = 0;
    static constexpr int32_t kX = 1;
    static constexpr int32_t kY = 2;
    static constexpr int32_t kData = 3;

    std::string name = "NoName";
    int32_t type = kIdentifier;
    double offset = 0.0;
    int32_t colour = 0;
    FontDescription font;
    std::string linkApplication;
    std::string linkTopic;
    std::string linkItem;
    KrtDataSet &dataSet() const { return *dataSet_; }

    void CopyFrom(const KrtColumn &other);

protected:
    ~KrtColumn() override;

private:
    KrtDataSet *dataSet_; // embedded: one reference of ours
    ModuleLock lock_;
};

class KrtColumns : public DispatchObject {
public:
    static std::shared_ptr<const MemberTable> Table();
    KrtColumns();

    int32_t Count() const { return int32_t(columns_.size()); }
    // A copy of the column at the end; its index.
    int32_t Add(const KrtColumn &column);
    // Deletes the column the key names: its index, -1 when none.
    int32_t Remove(const VARIANT &key);
    void RemoveAll();
    // The stored column the key names (an index, or a name compared
    // exactly), or null.
    KrtColumn *Item(const VARIANT &key) const;
    KrtColumn *At(int32_t index) const { return columns_[size_t(index)]; }

protected:
    ~KrtColumns() override;

private:
    int32_t IndexOf(const VARIANT &key) const;
    std::vector<KrtColumn *> columns_; // one reference each
    ModuleLock lock_;
};

class KrtPresentation : public DispatchObject {
public:
    static std::shared_ptr<const MemberTable> Table();
    KrtPresentation();

    // The kinds, as the engine's descriptor types less 0x400.
    static constexpr int32_t kDotDensity = 2;
    static constexpr int32_t kRanges = 3;
    static constexpr int32_t kPieChart = 4;
    static constexpr int32_t kSymbols = 5;
    static constexpr int32_t kText = 6;
    static constexpr int32_t kGrid = 7;

    uint32_t hObject = 0; // the engine's descriptor once added
    int32_t type = kRanges;
    std::string name = "NoName";
    FontDescription font;
    int32_t colour = 0;
    int16_t symbol = 65;
    bool geocoding = false;
    int32_t dotSize = 1;
    double dotValue = 1.0;
    bool dotInUnits = false;
    double minimum = 0.0;
    double maximum = 100.0;
    std::string attributeName;
    int32_t gridMethod = 0;
    int32_t gridApplyTo = 0;
    // The map the presentation was read from or added to; unbound while
    // free-standing.
    MapLink map;
    KrtColumns &columns() const { return *columns_; }

protected:
    ~KrtPresentation() override;

private:
    KrtColumns *columns_; // embedded: one reference of ours
    ModuleLock lock_;
};
