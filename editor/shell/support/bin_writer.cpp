/*
 * Gathers small writes in a fixed buffer that FlushAbove empties into the file. Every value goes
 * through Append, which copies without a bounds check: at most 768 bytes may be waiting and at
 * most 256 are added, which just fits 1,024. Longer runs are therefore cut into pieces before they
 * get there.
 */
#include "editor/shell/support/bin_writer.h"

#include "editor/shell/support/file_progress.h"

#include <algorithm>
#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "values are written as they lie in memory");

// A destructor cannot report a failed write, so a caller that must know calls Flush first and
// checks its result.
TBinWriter::~TBinWriter() { FlushAbove(0); }

bool TBinWriter::Open(const std::string &file, bool overwrite)
{
    count_ = 0;
    total_ = 0;
    ResetProgress(progress_);
    return file_.Open(file, overwrite ? File::Mode::Recreate : File::Mode::CreateNew);
}

bool TBinWriter::FlushAbove(size_t threshold)
{
    if (count_ <= threshold || count_ == 0)
        return true;
    const size_t written = file_.WriteThrough(buffer_.data(), count_);
    const bool ok = written == count_;
    // What the file took is gone from the buffer; the rest waits there.
    std::memmove(buffer_.data(), buffer_.data() + written, count_ - written);
    // If the file takes 300 of 800 bytes, the other 500 now lie at the front, total_ has grown by
    // 300 and the result is false.
    count_ -= written;
    total_ += int64_t(written);
    if (!ok)
        return false;
    if (expected_ > 0)
        ShowProgress(progress_, total_, expected_);
    return true;
}

bool TBinWriter::Append(const void *data, size_t count)
{
    // A buffer left full by a failed write must empty before it takes more.
    if (count_ > kFlushThreshold && !FlushAbove(kFlushThreshold))
        return false;
    std::memcpy(buffer_.data() + count_, data, count);
    count_ += count;
    // The new bytes are in the buffer even when this flush fails, so a caller repeating the write
    // could store them twice.
    return FlushAbove(kFlushThreshold);
}

bool TBinWriter::WriteInteger(int32_t value) { return Append(&value, sizeof value); }

bool TBinWriter::WriteLongWord(uint32_t value) { return Append(&value, sizeof value); }

bool TBinWriter::WriteDouble(double value) { return Append(&value, sizeof value); }

bool TBinWriter::WriteBytes(const void *data, size_t count)
{
    const char *bytes = static_cast<const char *>(data);
    for (size_t done = 0; done < count;) {
        const size_t piece = std::min(kLargestWrite, count - done);
        if (!Append(bytes + done, piece))
            return false;
        done += piece;
    }
    return true;
}

bool TBinWriter::WriteZeros(size_t count)
{
    static constexpr char kZeros[kLargestWrite] = {};
    for (size_t done = 0; done < count;) {
        const size_t piece = std::min(kLargestWrite, count - done);
        if (!Append(kZeros, piece))
            return false;
        done += piece;
    }
    return true;
}
