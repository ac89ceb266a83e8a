// A file's bytes mapped read-only for a reader that must not die when the
// file shrinks under it. A mapped page past the file's new end raises
// SIGBUS when touched; within a guarded mapping that page and the rest of
// the mapping are replaced by zero pages instead, and the mapping reports
// itself damaged, so the reader can stop and say that the file could not
// be read. Faults anywhere else go to the handler that was there before.
#pragma once

#include <cstddef>
#include <cstdint>

class GuardedMapping {
public:
    // Maps `size` bytes of the open descriptor `fd` from its start; Data()
    // is null when the file cannot be mapped (or the guards are all taken).
    GuardedMapping(int fd, std::size_t size);
    ~GuardedMapping();
    GuardedMapping(const GuardedMapping &) = delete;
    GuardedMapping &operator=(const GuardedMapping &) = delete;

    const char *Data() const { return data_; }
    std::size_t Size() const { return size_; }
    // Whether a page could not be read (the file was cut short or its disk
    // failed): the bytes from that page on read as zeros.
    bool Damaged() const;

private:
    const char *data_ = nullptr;
    std::size_t size_ = 0;
    int slot_ = -1;
};
