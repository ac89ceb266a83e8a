/*
 * Decodes node records into two parallel arrays sorted by key and finds a node's shift in them.
 * ReadOSTN02 loads the bytes, ParseOSTN02 checks and orders them, and TNodeCache::Lookup tries its
 * few recent keys before the binary search in Find. A negative key stands for no node throughout:
 * OSTN02KeyOf returns one outside the grid, and the parser refuses a file containing one.
 */
#include "editor/shell/geo/ostn02_file.h"

#include "platform/text_codec.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numeric>

int32_t OSTN02KeyOf(double easting, double northing)
{
    if (!std::isfinite(easting) || !std::isfinite(northing) || easting < 0 || northing < 0)
        return -1;
    const double e = std::trunc(easting / 1000.0);
    const double n = std::trunc(northing / 1000.0);
    // Compared after truncation, so 700999 m still belongs to column 700, and before the casts,
    // which need values that fit an int32_t.
    if (e > kOSTN02MaxEastKm || n > kOSTN02MaxNorthKm)
        return -1;
    // 530123 east and 180456 north give 530 + 65536 × 180 = 11797010.
    return int32_t(e) + 65536 * int32_t(n);
}

int TOSTN02Nodes::Find(int32_t key) const
{
    const auto it = std::lower_bound(Keys.begin(), Keys.end(), key);
    return it != Keys.end() && *it == key ? int(it - Keys.begin()) : -1;
}

std::array<unsigned char, kOSTN02RecordSize> OSTN02Record(int32_t key, uint16_t east, uint16_t north)
{
    const uint32_t k = uint32_t(key);
    return {uint8_t(k),    uint8_t(k >> 8),    uint8_t(k >> 16), uint8_t(k >> 24),
            uint8_t(east), uint8_t(east >> 8), uint8_t(north),   uint8_t(north >> 8)};
}

TOSTN02Nodes ParseOSTN02(const std::vector<unsigned char> &bytes)
{
    TOSTN02Nodes nodes;
    const size_t count = bytes.size() / kOSTN02RecordSize;
    nodes.Records = count;
    // Settled before any record is decoded, because the record count alone selects the offsets.
    nodes.Ostn15 = count == kOSTN15CompleteRecords;
    const int32_t eastBias = nodes.Ostn15 ? kOSTN15EastBias : kOSTN02EastBias;
    const int32_t northBias = nodes.Ostn15 ? kOSTN15NorthBias : kOSTN02NorthBias;
    std::vector<int32_t> keys(count);
    std::vector<TOffsets> shifts(count);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char *r = bytes.data() + i * kOSTN02RecordSize;
        const uint32_t k = uint32_t(r[0]) | uint32_t(r[1]) << 8 | uint32_t(r[2]) << 16 | uint32_t(r[3]) << 24;
        const int32_t key = int32_t(k);
        // One bad key refuses the whole file; the nodes' own arrays are still empty here, as
        // decoding fills local ones.
        if (key < 0 || (key & 0xFFFF) > kOSTN02MaxEastKm || (key >> 16) > kOSTN02MaxNorthKm) {
            nodes.Error = "damaged key " + std::to_string(key) + " in record " + std::to_string(i + 1);
            nodes.Records = 0;
            nodes.Ostn15 = false;
            return nodes;
        }
        keys[i] = key;
        // A stored east value of 5000 becomes 91275 mm with OSTN02's offset, 87140 mm with
        // OSTN15's.
        shifts[i] = {int32_t(uint32_t(r[4]) | uint32_t(r[5]) << 8) + eastBias,
                     int32_t(uint32_t(r[6]) | uint32_t(r[7]) << 8) + northBias};
    }
    // The file is sorted; one that is not is sorted here, the first record
    // of a key winning over later ones.
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t(0));
    // Indices are sorted so that each key keeps its shift; the sort must be stable for the first
    // record of a key to win.
    if (!std::is_sorted(keys.begin(), keys.end()))
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    nodes.Keys.reserve(count);
    nodes.Shifts.reserve(count);
    for (size_t i : order) {
        // Equal keys are neighbours by now. Dropping one leaves fewer keys than Records, so
        // Complete() turns false.
        if (!nodes.Keys.empty() && nodes.Keys.back() == keys[i])
            continue;
        nodes.Keys.push_back(keys[i]);
        nodes.Shifts.push_back(shifts[i]);
    }
    return nodes;
}

TOSTN02Nodes ReadOSTN02(const std::string &fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        TOSTN02Nodes none;
        none.Error = "cannot open " + PathToWindows1252(fileName);
        return none;
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    if (in.bad()) {
        TOSTN02Nodes none;
        none.Error = "cannot read " + PathToWindows1252(fileName);
        return none;
    }
    return ParseOSTN02(bytes);
}

// Entries are matched by key alone, so one cache must stay with one set of nodes unless it is
// cleared.
bool TNodeCache::Lookup(const TOSTN02Nodes &nodes, int32_t key, TOffsets &shift)
{
    // Unused entries hold -1, which a negative key would otherwise match.
    if (key < 0)
        return false;
    for (size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i] != key)
            continue;
        // With keys A, B, C, D, a hit on C leaves C, B, A, D.
        if (i != 0) {
            std::swap(keys_[0], keys_[i]);
            std::swap(shifts_[0], shifts_[i]);
        }
        shift = shifts_[0];
        return true;
    }
    const int at = nodes.Find(key);
    if (at < 0)
        return false;
    // Runs from the back so that each entry is copied before it is overwritten.
    for (size_t i = keys_.size() - 1; i > 0; --i) {
        keys_[i] = keys_[i - 1];
        shifts_[i] = shifts_[i - 1];
    }
    keys_[0] = key;
    shifts_[0] = nodes.Shifts[size_t(at)];
    shift = shifts_[0];
    return true;
}
