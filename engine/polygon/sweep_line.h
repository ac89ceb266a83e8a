// The segments a sweep line cuts, in their order along it, held in short
// sorted blocks one after another. A search reads the blocks' last
// segments (side by side in one array) and then one block: a few cache
// lines where a tree of nodes would touch one line per level. Inserting
// or erasing moves the entries behind it in its block only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/polygon/exact_points.h"

class SweepLine {
public:
    struct Entry {
        IntSegment segment;
        uint32_t id;
    };
    // An entry's place: its block and its index there; the end is one
    // block past the last.
    struct Place {
        uint32_t block = 0, index = 0;
    };

    Place End() const { return {uint32_t(_blocks.size()), 0}; }
    bool AtEnd(Place at) const { return at.block == _blocks.size(); }
    bool AtBegin(Place at) const { return at.block == 0 && at.index == 0; }
    const Entry &At(Place at) const { return _blocks[at.block][at.index]; }
    Place Next(Place at) const
    {
        if (++at.index == _blocks[at.block].size()) {
            at.block++;
            at.index = 0;
        }
        return at;
    }
    Place Prev(Place at) const
    {
        if (at.index == 0) {
            at.block--;
            at.index = uint32_t(_blocks[at.block].size());
        }
        at.index--;
        return at;
    }

    // The first entry whose segment does not pass below p (p lies on it or
    // below it); the end when every one does.
    Place LowerBound(const ExactPoint &p) const
    {
        const auto below = [&p](const IntSegment &s) { return exact::Side(s, p) > 0; };
        const auto block = std::partition_point(_lasts.begin(), _lasts.end(), below) - _lasts.begin();
        if (size_t(block) == _blocks.size())
            return End();
        const std::vector<Entry> &entries = _blocks[size_t(block)];
        const auto index = std::partition_point(entries.begin(), entries.end(),
                                                [&](const Entry &e) { return below(e.segment); }) -
                           entries.begin();
        return {uint32_t(block), uint32_t(index)};
    }

    // Erases count entries from at on; answers the place of the entry that
    // followed them.
    Place Erase(Place at, size_t count)
    {
        for (; count > 0; count--) {
            std::vector<Entry> &entries = _blocks[at.block];
            entries.erase(entries.begin() + at.index);
            if (entries.empty()) {
                _blocks.erase(_blocks.begin() + at.block);
                _lasts.erase(_lasts.begin() + at.block);
                at.index = 0;
                continue;
            }
            _lasts[at.block] = entries.back().segment;
            if (at.index == entries.size()) {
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
            std::vector<Entry> &block = _blocks[at.block];
            block[at.index] = e;
            if (at.index + 1 == block.size())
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
        if (_blocks.empty()) {
            _blocks.emplace_back();
            _lasts.emplace_back();
            at = {0, 0};
        } else if (AtEnd(at)) {
            at.block--;
            at.index = uint32_t(_blocks[at.block].size());
        }
        std::vector<Entry> &entries = _blocks[at.block];
        entries.insert(entries.begin() + at.index, added.begin(), added.end());
        _lasts[at.block] = entries.back().segment;
        if (entries.size() <= kMost)
            return at;
        // Split into blocks of kHalf entries (the last one up to kMost).
        std::vector<Entry> full = std::move(entries);
        const size_t pieces = full.size() / kHalf;
        std::vector<std::vector<Entry>> split(pieces);
        std::vector<IntSegment> lasts(pieces);
        for (size_t k = 0; k < pieces; k++) {
            const auto from = full.begin() + ptrdiff_t(k * kHalf);
            const auto to = k + 1 == pieces ? full.end() : from + ptrdiff_t(kHalf);
            split[k].reserve(kMost + 1);
            split[k].assign(from, to);
            lasts[k] = split[k].back().segment;
        }
        _blocks[at.block] = std::move(split[0]);
        _lasts[at.block] = lasts[0];
        _blocks.insert(_blocks.begin() + at.block + 1, std::make_move_iterator(split.begin() + 1),
                       std::make_move_iterator(split.end()));
        _lasts.insert(_lasts.begin() + at.block + 1, lasts.begin() + 1, lasts.end());
        const size_t k = std::min<size_t>(at.index / kHalf, pieces - 1);
        return {uint32_t(at.block + k), uint32_t(at.index - k * kHalf)};
    }

private:
    static constexpr size_t kHalf = 64, kMost = 2 * kHalf;
    std::vector<std::vector<Entry>> _blocks;
    std::vector<IntSegment> _lasts; // each block's last segment
};
