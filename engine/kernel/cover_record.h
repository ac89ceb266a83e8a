// Cover records: a file name with a drive letter in a small block of
// moveable global memory.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <cstdint>

// 520 bytes, zero-filled: the file name, the word 13 and the letter.
inline constexpr size_t COVER_NAME_SIZE = 128;

struct CoverRecord {
    char fileName[COVER_NAME_SIZE];
    uint32_t kind; // always 13
    int32_t letter;
    uint8_t reserved[384];
};
static_assert(sizeof(CoverRecord) == 520);
static_assert(offsetof(CoverRecord, kind) == 128 && offsetof(CoverRecord, letter) == 132);

inline constexpr uint32_t COVER_RECORD_KIND = 13;

// Replaces the third character after the first "." of the file name itself
// (a dot in a folder's name does not count) in the caller's buffer with "D",
// stores the name in a new cover record and puts the record's handle
// (unlocked) in *out. Returns 1 when a file of that name exists, else 0; 0
// also when out is null, no memory can be had, or the name is too long for
// the record (COVER_NAME_SIZE characters or more: *out is then 0 and the
// caller's buffer unchanged, never a cut name).
int CoverCreateStruct(HGLOBAL *out, char *fileName, char letter);
// The same, except that with an extension given everything after the file
// name's first "." is replaced by it. The caller's buffer is never made
// longer than the name it held: an extension longer than the one it replaces
// is refused like a name too long (0, *out 0, the buffer unchanged), since a
// cut extension would name another file.
int CoverCreateStruct2(HGLOBAL *out, char *fileName, char letter, const char *extension);
