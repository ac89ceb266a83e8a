// A synthetic complete OSTN02 node file, made in a temporary folder: exactly
// 309798 records, row by row from the south-west (rows 0-440 km whole, then
// the first 657 nodes of row 441), each node's shift a function of its
// place, so that a test knows every node's shift.
#pragma once

#include "editor/shell/geo/ostn02_file.h"

#include <cstdio>
#include <string>
#include <vector>

namespace synthetic_ostn {

inline uint16_t EastValue(int32_t e, int32_t n) { return uint16_t((e * 31 + n * 17) % 65536); }
inline uint16_t NorthValue(int32_t e, int32_t n) { return uint16_t((e * 13 + n * 29 + 7) % 65536); }
// The shifts in millimetres that the file gives the node.
inline int32_t EastMm(int32_t e, int32_t n) { return EastValue(e, n) + kOSTN02EastBias; }
inline int32_t NorthMm(int32_t e, int32_t n) { return NorthValue(e, n) + kOSTN02NorthBias; }
// The nodes of the file: northings up to this row are whole.
inline constexpr int32_t kLastWholeRow = 440;

// The records' (key, east, north) in file order.
inline std::vector<unsigned char> Bytes(size_t records = kOSTN02CompleteRecords)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(records * kOSTN02RecordSize);
    size_t count = 0;
    for (int32_t n = 0; count < records; ++n)
        for (int32_t e = 0; e <= kOSTN02MaxEastKm && count < records; ++e, ++count) {
            const auto r = OSTN02Record(e + 65536 * n, EastValue(e, n), NorthValue(e, n));
            bytes.insert(bytes.end(), r.begin(), r.end());
        }
    return bytes;
}

// Writes the bytes to the file; false when it cannot.
inline bool Write(const std::string &file, const std::vector<unsigned char> &bytes)
{
    FILE *f = std::fopen(file.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace synthetic_ostn
