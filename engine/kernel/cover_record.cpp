#include "engine/kernel/cover_record.h"

#include "engine/kernel/global_memory_helpers.h"
#include "platform/global_memory.h"

#include <cstring>
#include <filesystem>
#include <string_view>

namespace {

// Position of the first "." of the file name itself (after the last "/"),
// so that a dot in a folder's name is never taken for the extension's;
// npos when the file name has none.
size_t fileNameDot(std::string_view name)
{
    const size_t slash = name.rfind('/');
    return name.find('.', slash == std::string_view::npos ? 0 : slash + 1);
}

int makeCover(HGLOBAL *out, const char *fileName, char letter)
{
    const HGLOBAL mem = GlobalAllocCompact(sizeof(CoverRecord));
    auto *rec = static_cast<CoverRecord *>(GlobalLock(mem));
    if (!rec) {
        GlobalFree(mem);
        return 0;
    }
    std::memcpy(rec->fileName, fileName, std::strlen(fileName));
    rec->kind = COVER_RECORD_KIND;
    rec->letter = int32_t(letter);
    GlobalUnlock(mem);
    *out = mem;
    std::error_code error;
    return std::filesystem::exists(fileName, error) ? 1 : 0;
}

} // namespace

int CoverCreateStruct(HGLOBAL *out, char *fileName, char letter)
{
    return CoverCreateStruct2(out, fileName, letter, nullptr);
}

int CoverCreateStruct2(HGLOBAL *out, char *fileName, char letter, const char *extension)
{
    if (!out)
        return 0;
    *out = 0;
    if (!fileName)
        return 0;
    // The record's name field has a fixed size: a longer name is refused
    // whole, and the caller's buffer left as it was, rather than cut.
    const size_t length = std::strlen(fileName);
    if (length >= COVER_NAME_SIZE)
        return 0;
    const size_t dot = fileNameDot(std::string_view(fileName, length));
    if (dot != std::string_view::npos) {
        if (extension) {
            // Only the bytes the name already occupies may be written.
            const size_t n = std::strlen(extension);
            if (n > length - dot - 1)
                return 0;
            std::memcpy(fileName + dot + 1, extension, n);
            fileName[dot + 1 + n] = '\0';
        } else if (dot + 3 < length) {
            fileName[dot + 3] = 'D';
        }
    }
    return makeCover(out, fileName, letter);
}
