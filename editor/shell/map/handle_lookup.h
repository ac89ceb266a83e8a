// Layer handles of one document matched with layer handles of another, for
// objects copied between them.
#pragma once

#include "editor/shell/map/krt_control.h"
#include "editor/shell/support/int_list.h"

#include <vector>

// The source handles in the integer list, the matching target handles in a
// parallel list. Unsorted unless the owner sorts it.
class THandleLookup : public TIntList {
public:
    THandleLookup() { SetObjects(&targets_); }
    THandleLookup(const THandleLookup &) = delete;
    THandleLookup &operator=(const THandleLookup &) = delete;

    void Add(int32_t source, int32_t target);
    // The target handle of a source handle; 0 when there is none.
    int32_t Lookup(int32_t source) const;
    void Clear();
    // Puts the target object on the counterpart of the source object's
    // layer; whether the target object's layer handle is then above 0.
    bool MapLayer(const IKrtObject &source, const IKrtObject &target) const;

private:
    // The target handles, stored in the pointer slots of the parallel list.
    std::vector<void *> targets_;
};
