// Named attribute range sets as automation objects: KrtAttribute, a set of
// KrtInterval ranges with its bounds and style, kept in the attribute-set
// file the engine's ranges use (read, saved and deleted by name), with the
// spreading of bounds and colours over its intervals.
#pragma once

#include "platform/automation_dispatch.h"
#include "platform/automation_server.h"

#include <cstdint>
#include <string>
#include <vector>

class KrtInterval : public DispatchObject {
public:
    static std::shared_ptr<const MemberTable> Table();
    KrtInterval();

    double fromValue = 0.0;
    double toValue = 0.0;
    int32_t colour = 0;
    int32_t hatchBrush = -1; // solid
    std::string title;

    void CopyFrom(const KrtInterval &other);

protected:
    ~KrtInterval() override;

private:
    // A script may hold a set or an interval alone: the library's code
    // stays loaded while either lives.
    ModuleLock lock_;
};

class KrtAttribute : public DispatchObject {
public:
    static std::shared_ptr<const MemberTable> Table();
    KrtAttribute();

    static constexpr int32_t kLinear = 0;
    static constexpr int32_t kLogarithmic = 1;
    // The base of the logarithmic spreading.
    static constexpr double kLogBase = 2.71;

    std::string name = "NoName";
    double fromValue = 0.0;
    double toValue = 0.0;
    int32_t precision = 2;
    int32_t adjustmentStyle = kLinear;
    int32_t selfAdjusting = 0; // the flags word of a set read from the file
    int32_t isDefault = 0;

    int32_t NumberOfIntervals() const { return int32_t(intervals_.size()); }
    // A copy of the interval at the end; its index.
    int32_t AddInterval(const KrtInterval &interval);
    // Deletes the interval the key names: its index, -1 when none.
    int32_t RemoveInterval(const VARIANT &key);
    // The interval the key names (an index, or a double inside it), or null.
    KrtInterval *Interval(const VARIANT &key) const;
    void AdjustValues();
    void SuggestColours();
    // The file's operations; a file that does not read cleanly is never
    // written over, and Read of it finds nothing. An empty path is the
    // engine's attribute-set file. Save and Delete give why the file was
    // left as it was (in Windows-1252; their automation members raise it),
    // empty when done or when there was nothing to do.
    std::string Save(const std::string &path = {});
    std::string Delete(const std::string &setName, const std::string &path = {});
    bool Read(const std::string &setName, const std::string &path = {});

protected:
    ~KrtAttribute() override;

private:
    int32_t IndexOf(const VARIANT &key) const;
    std::vector<KrtInterval *> intervals_; // one reference each
    ModuleLock lock_;
};
