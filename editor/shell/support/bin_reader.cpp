/*
 * Serves values from one large block, moving the unread tail to the front and reading more behind
 * it when a value reaches past last_. Until the end of the file last_ is the refill limit; after
 * that it is the index of the last data byte. total_ is the file offset where the buffered data
 * ends, and Skip works out its target from it.
 */
#include "editor/shell/support/bin_reader.h"

#include "editor/shell/support/file_progress.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "values are read as they lie in the file");

TBinReader::TBinReader() : buffer_(std::make_unique<char[]>(kBufferSize)) {}

bool TBinReader::Open(const std::string &file)
{
    total_ = 0;
    pos_ = 0;
    last_ = -1;
    eof_ = true;
    const bool opened = file_.Open(file, File::Mode::Read);
    openError_ = opened ? 0 : file_.Error();
    fileSize_ = int64_t(file_.Size());
    if (!opened)
        return false;
    ResetProgress(progress_);
    Fill(0);
    return true;
}

void TBinReader::Fill(size_t from) noexcept
{
    const size_t asked = kBufferSize - from;
    const size_t count = file_.Read(buffer_.get() + from, asked);
    total_ += int64_t(count);
    ShowProgress(progress_, total_, fileSize_);
    // A short count means the end: a 100-byte file gives last_ 99, an empty one -1, so that not
    // even one byte passes InBuffer.
    eof_ = count < asked;
    last_ = eof_ ? int64_t(from + count) - 1 : int64_t(kBufferSize - kRefillMargin);
}

bool TBinReader::Ensure(size_t size) noexcept
{
    if (InBuffer(size))
        return true;
    if (!eof_ && pos_ <= kBufferSize) {
        const size_t tail = kBufferSize - pos_;
        std::memmove(buffer_.get(), buffer_.get() + pos_, tail);
        pos_ = 0;
        Fill(tail);
    }
    return InBuffer(size);
}

bool TBinReader::TakeAfterRefill(void *to, size_t size) noexcept { return Ensure(size) && Take(to, size); }

bool TBinReader::Skip(int64_t count)
{
    if (count < 0 || !file_.IsOpen())
        return false;
    // The data in the buffer ends here; the file offset there is total_.
    const int64_t dataEnd = eof_ ? last_ + 1 : int64_t(kBufferSize);
    const int64_t target = total_ - dataEnd + int64_t(pos_) + count;
    if (target > fileSize_) {
        // Past the end: the reader stays at the end.
        file_.Seek(uint64_t(fileSize_));
        total_ = fileSize_;
        pos_ = 0;
        Fill(0);
        return false;
    }
    if (int64_t(pos_) + count <= dataEnd) {
        pos_ += size_t(count);
    } else {
        // Beyond the buffer: go there in the file instead of reading the
        // bytes between.
        if (!file_.Seek(uint64_t(target)))
            return false;
        total_ = target;
        pos_ = 0;
        Fill(0);
    }
    // The skip may have stopped inside the refill margin; asking for one byte refills there, which
    // keeps the promise made for DataPtr.
    Ensure(1);
    return true;
}
