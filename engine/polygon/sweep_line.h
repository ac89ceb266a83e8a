// The segments a sweep line cuts, in their order along it, held in short
// sorted blocks one after another. A search reads the blocks' last
// segments (side by side in one array) and then one block: a few cache
// lines where a tree of nodes would touch one line per level. Inserting
// or erasing moves the entries behind it in its block only.
//
// The blocks are slots of one array (in huge pages, see StepVector) and
// the line's order of them a list of slot numbers: a block split or
// emptied moves a number and a last segment per block behind it, not a
// heap array's header (on stars of 10^6 spikes the line holds some 3500
// blocks, split 11 000 times a sweep), and no block is a heap allocation
// of its own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/polygon/exact_points.h"
#include "engine/polygon/kept_blocks.h"

class SweepLine {
public:
    struct Entry {
        IntSegment segment;
        uint32_t id;
        // What the line's user keeps with the segment while the line holds
        // it (in the entry's padding: read with its neighbour, never a
        // look-up elsewhere).
        uint32_t tag = 0;
    };
    // An entry's place: its block's place in the line's order and its
    // index there; the end is one block past the last.
    struct Place {
        uint32_t block = 0, index = 0;
    };

    Place End() const { return {uint32_t(_order.size()), 0}; }
    bool AtEnd(Place at) const { return at.block == _order.size(); }
    bool AtBegin(Place at) const { return at.block == 0 && at.index == 0; }
    const Entry &At(Place at) const { return Slot(_order[at.block].slot)[at.index]; }
    void SetTag(Place at, uint32_t tag) { Slot(_order[at.block].slot)[at.index].tag = tag; }
    Place Next(Place at) const
    {
        if (++at.index == _order[at.block].size) {
            at.block++;
            at.index = 0;
        }
        return at;
    }
    Place Prev(Place at) const
    {
        if (at.index == 0) {
            at.block--;
            at.index = _order[at.block].size;
        }
        at.index--;
        return at;
    }

    // The first entry whose segment does not pass below p (p lies on it or
    // below it); the end when every one does.
    Place LowerBound(const ExactPoint &p) const
    {
        const auto below = [&p](const IntSegment &s) { return exact::Side(s, p) > 0; };
        const size_t block = PartitionPoint(_lasts.data(), _lasts.size(), below);
        if (block == _order.size())
            return End();
        const Block &b = _order[block];
        const Entry *entries = Slot(b.slot);
        const size_t index =
            PartitionPoint(entries, b.size, [&](const Entry &e) { return below(e.segment); });
        return {uint32_t(block), uint32_t(index)};
    }

    // Erases count entries from at on; answers the place of the entry that
    // followed them.
    Place Erase(Place at, size_t count)
    {
        for (; count > 0; count--) {
            Block &b = _order[at.block];
            Entry *entries = Slot(b.slot);
            std::copy(entries + at.index + 1, entries + b.size, entries + at.index);
            if (--b.size == 0) {
                _free.push_back(b.slot);
                _order.erase(_order.begin() + at.block);
                _lasts.erase(_lasts.begin() + at.block);
                at.index = 0;
                continue;
            }
            _lasts[at.block] = entries[b.size - 1].segment;
            if (at.index == b.size) {
                at.block++;
                at.index = 0;
            }
        }
        return at;
    }

    // Puts the entries, in their order, in place of as many from at on (a
    // segment ending where the next one starts, or two crossing: nothing in
    // the blocks moves).
    void Overwrite(Place at, std::span<const Entry> entries)
    {
        for (const Entry &e : entries) {
            const Block &b = _order[at.block];
            Slot(b.slot)[at.index] = e;
            if (at.index + 1 == b.size)
                _lasts[at.block] = e.segment;
            at = Next(at);
        }
    }

    // Inserts the entries, in their order, before the entry at at; answers
    // the place of the first of them.
    Place Insert(Place at, std::span<const Entry> added)
    {
        if (added.empty())
            return at;
        if (_order.empty()) {
            _order.push_back({NewSlot(), 0});
            _lasts.emplace_back();
            at = {0, 0};
        } else if (AtEnd(at)) {
            at.block--;
            at.index = _order[at.block].size;
        }
        const uint32_t slot = _order[at.block].slot;
        const size_t size = _order[at.block].size;
        if (size + added.size() <= kMost) {
            Entry *entries = Slot(slot);
            std::copy_backward(entries + at.index, entries + size, entries + size + added.size());
            std::copy(added.begin(), added.end(), entries + at.index);
            _order[at.block].size = uint32_t(size + added.size());
            _lasts[at.block] = entries[size + added.size() - 1].segment;
            return at;
        }
        // Split into blocks of kHalf entries (the last one up to kMost).
        const Entry *entries = Slot(slot);
        _spill.assign(entries, entries + at.index);
        _spill.insert(_spill.end(), added.begin(), added.end());
        _spill.insert(_spill.end(), entries + at.index, entries + size);
        const size_t pieces = _spill.size() / kHalf;
        _newBlocks.clear();
        _newLasts.clear();
        for (size_t k = 0; k < pieces; k++) {
            const size_t from = k * kHalf, to = k + 1 == pieces ? _spill.size() : from + kHalf;
            const uint32_t into = k == 0 ? slot : NewSlot();
            std::copy(_spill.begin() + ptrdiff_t(from), _spill.begin() + ptrdiff_t(to), Slot(into));
            const Block b{into, uint32_t(to - from)};
            const IntSegment &last = _spill[to - 1].segment;
            if (k == 0) {
                _order[at.block] = b;
                _lasts[at.block] = last;
            } else {
                _newBlocks.push_back(b);
                _newLasts.push_back(last);
            }
        }
        _order.insert(_order.begin() + at.block + 1, _newBlocks.begin(), _newBlocks.end());
        _lasts.insert(_lasts.begin() + at.block + 1, _newLasts.begin(), _newLasts.end());
        const size_t k = std::min<size_t>(at.index / kHalf, pieces - 1);
        return {uint32_t(at.block + k), uint32_t(at.index - k * kHalf)};
    }

private:
    static constexpr size_t kHalf = 64, kMost = 2 * kHalf;

    // The first of the n items for which holds is false (it holds for a
    // leading run of them). Both places the halving may look at next are
    // asked for ahead of the test: on a line of 10^5 segments and more the
    // blocks are seldom in the cache, and each look would otherwise wait
    // for memory in turn.
    template <class T, class Holds>
    static size_t PartitionPoint(const T *items, size_t n, const Holds &holds)
    {
        size_t low = 0;
        while (n > 0) {
            const size_t half = n / 2;
            __builtin_prefetch(items + low + half / 2);
            __builtin_prefetch(items + low + half + 1 + (n - half - 1) / 2);
            if (holds(items[low + half])) {
                low += half + 1;
                n -= half + 1;
            } else {
                n = half;
            }
        }
        return low;
    }
    struct Block {
        uint32_t slot, size;
    };

    Entry *Slot(uint32_t slot) { return _slots.data() + size_t(slot) * kMost; }
    const Entry *Slot(uint32_t slot) const { return _slots.data() + size_t(slot) * kMost; }
    uint32_t NewSlot()
    {
        if (!_free.empty()) {
            const uint32_t slot = _free.back();
            _free.pop_back();
            return slot;
        }
        const size_t slot = _slots.size() / kMost;
        _slots.resize(_slots.size() + kMost);
        return uint32_t(slot);
    }

    StepVector<Entry> _slots;      // kMost entries a block
    StepVector<Block> _order;      // the blocks in the line's order
    StepVector<IntSegment> _lasts; // each block's last segment, in that order
    std::vector<uint32_t> _free;   // slots of blocks emptied
    // A block being split, with the entries put in, and the blocks after
    // its first piece.
    std::vector<Entry> _spill;
    std::vector<Block> _newBlocks;
    std::vector<IntSegment> _newLasts;
};
