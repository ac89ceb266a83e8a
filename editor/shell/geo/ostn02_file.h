// The National Grid node file ("OSTN02.dat"): the shifts from grid positions
// projected on the GRS80 ellipsoid to the National Grid, one node per
// kilometre. Records of 8 bytes, little-endian whatever the host, no header:
//   int32  key = easting km + 65536 × northing km
//   uint16 east shift, millimetres = value + 86275
//   uint16 north shift, millimetres = value - 81603
// The file is complete when it holds exactly 309798 records: the nodes of
// OSTN02, the agency's former table.
// The file may instead hold OSTN15, the table the agency publishes now:
// then it has a record for every node of the 701 × 1251 grid, 876951 in
// all, and the values are OSTN15's own: east shift = value + 82140, north
// shift = value - 84180 (millimetres). OSTN02's offsets cannot hold OSTN15's
// shifts at tens of thousands of nodes (west and south of the land, some
// east shifts below 86.275 m and north shifts below -81.603 m); the count of
// records tells the two layouts apart. resources/ostn02/make_node_file.py
// writes either.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The shift of one node, in millimetres.
struct TOffsets {
    int32_t East = 0;
    int32_t North = 0;
};

inline constexpr int32_t kOSTN02EastBias = 86275;
inline constexpr int32_t kOSTN02NorthBias = -81603;
inline constexpr size_t kOSTN02CompleteRecords = 309798;
inline constexpr int32_t kOSTN15EastBias = 82140;
inline constexpr int32_t kOSTN15NorthBias = -84180;
inline constexpr size_t kOSTN15CompleteRecords = 701 * 1251;
inline constexpr size_t kOSTN02RecordSize = 8;
// The node grid: eastings 0-700 km, northings 0-1250 km.
inline constexpr int32_t kOSTN02MaxEastKm = 700;
inline constexpr int32_t kOSTN02MaxNorthKm = 1250;

// The key of the node at the south-west corner of the 1-km cell holding a
// position in metres; -1 outside the node grid or for a non-finite position.
int32_t OSTN02KeyOf(double easting, double northing);

// One reading of a node file.
struct TOSTN02Nodes {
    // Sorted ascending, no duplicates (the first record of a key is kept),
    // with their shifts in the same order.
    std::vector<int32_t> Keys;
    std::vector<TOffsets> Shifts;
    // Whole records read (an incomplete last record is not counted).
    size_t Records = 0;
    // Empty when the file was read; otherwise why it was refused (then no
    // node is kept).
    std::string Error;
    // Read with OSTN15's offsets: the file held a record for every node.
    bool Ostn15 = false;
    // Exactly the records of a complete file of either table, every key
    // distinct.
    bool Complete() const
    {
        return Error.empty() && (Records == kOSTN02CompleteRecords || Records == kOSTN15CompleteRecords) &&
               Keys.size() == Records;
    }
    // The node's index, or -1.
    int Find(int32_t key) const;
};

// Reads a node file. A missing or unreadable file, or one whose keys lie
// outside the node grid, gives no nodes and the reason in Error.
TOSTN02Nodes ReadOSTN02(const std::string &fileName);
// The nodes of a file's bytes, as ReadOSTN02 reads them.
TOSTN02Nodes ParseOSTN02(const std::vector<unsigned char> &bytes);
// One record's bytes (the values as stored, with either table's offsets).
std::array<unsigned char, kOSTN02RecordSize> OSTN02Record(int32_t key, uint16_t east, uint16_t north);

// The four most recently used nodes: a hit moves to the front by exchange
// with the first entry; a new node goes to the front and the last drops out.
class TNodeCache {
public:
    // The shifts of the key, from the cache or the nodes; false when the
    // nodes do not hold it.
    bool Lookup(const TOSTN02Nodes &nodes, int32_t key, TOffsets &shift);
    const std::array<int32_t, 4> &Keys() const { return keys_; }
    void Clear() { keys_.fill(-1); }

private:
    std::array<int32_t, 4> keys_{-1, -1, -1, -1};
    std::array<TOffsets, 4> shifts_{};
};
