/*
 * Pairs each source handle with its target at the same index, the target held as an integer cast
 * into a pointer slot, and moves copied objects to matching layers.
 */
#include "editor/shell/map/handle_lookup.h"

#include <cstdint>

void THandleLookup::Add(int32_t source, int32_t target)
{
    AddObject(source, reinterpret_cast<void *>(intptr_t(target)));
}

int32_t THandleLookup::Lookup(int32_t source) const
{
    const int index = IndexOf(source);
    return index < 0 ? 0 : int32_t(reinterpret_cast<intptr_t>(targets_[size_t(index)]));
}

void THandleLookup::Clear()
{
    TIntList::Clear();
    targets_.clear();
}

bool THandleLookup::MapLayer(const IKrtObject &source, const IKrtObject &target) const
{
    if (source.IsNone() || target.IsNone())
        return false;
    // Lookup gives 0 for an unmatched layer, and that 0 is put too.
    target.PuthLayer(Lookup(source.hLayer()));
    return target.hLayer() > 0;
}
