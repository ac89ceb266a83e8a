// Unpacking a zip archive safely. The archive is read from its central
// directory and every entry is judged before a byte is written: the whole
// archive is refused, writing nothing, for an absolute name or one with a
// ".." part, a link or any other entry that is neither a file nor a folder,
// an encrypted entry, a name met twice, or sizes above the fixed limits.
// Entries are written only inside the target folder; a checksum that does
// not match while writing takes back everything written.
#pragma once

#include <cstdint>
#include <string>

namespace zipx {

// The result codes; 0 is success.
enum TResult : int32_t {
    kOk = 0,
    kNotAZip = 1,
    kUnsafeName = 2,
    kNotARegularFile = 3,
    kEncrypted = 4,
    kRepeatedName = 5,
    kTooLarge = 6,
    kDamaged = 7,
    kWriteFailed = 8,
    kNoTarget = 9,
};

// The largest entry and the largest archive unpacked, in bytes.
inline constexpr uint64_t kMaxEntryBytes = 1ULL << 30;
inline constexpr uint64_t kMaxTotalBytes = 4ULL << 30;
inline constexpr uint64_t kMaxEntries = 100000;

struct TUnzipResult {
    int32_t code = kOk;
    std::string reason;
    int files = 0;
};

// Unpacks the archive into the folder, which must exist.
TUnzipResult Unzip(const std::string &zipFile, const std::string &folder);

} // namespace zipx
