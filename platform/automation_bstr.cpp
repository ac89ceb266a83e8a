/*
 * Allocates, measures and frees automation strings and converts them to and from QString and
 * Windows-1252. The BSTR points into the middle of a malloc block, so it must go back through
 * SysFreeString, never plain free. Conversions pass the length along instead of looking for a
 * zero.
 */
#include "platform/automation_bstr.h"

#include "platform/text_codec.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The block starts with the byte length; the string points past it. Eight
// bytes go before the text so that it stays aligned for any character use.
constexpr size_t kPrefix = 8;

uint32_t *LengthField(BSTR s) { return reinterpret_cast<uint32_t *>(reinterpret_cast<char *>(s) - 4); }

void *BlockOf(BSTR s) { return reinterpret_cast<char *>(s) - kPrefix; }

} // namespace

BSTR SysAllocStringLen(const OLECHAR *text, UINT length)
{
    // Keeps prefix, text and terminator within 32 bits, so the length field cannot overflow: the
    // longest text is 2147483642 characters.
    if (length > (std::numeric_limits<uint32_t>::max() - kPrefix - 2) / 2)
        return nullptr;
    const size_t bytes = size_t(length) * sizeof(OLECHAR);
    // Three characters take 8 + 6 + 2 = 16 bytes; the length field, at offset 4, holds 6 and
    // leaves out the terminator.
    char *block = static_cast<char *>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    BSTR s = reinterpret_cast<BSTR>(block + kPrefix);
    *LengthField(s) = uint32_t(bytes);
    if (text)
        std::memcpy(s, text, bytes);
    else
        std::memset(s, 0, bytes);
    s[length] = 0;
    return s;
}

BSTR SysAllocString(const OLECHAR *text)
{
    if (!text)
        return nullptr;
    UINT n = 0;
    while (text[n])
        ++n;
    return SysAllocStringLen(text, n);
}

UINT SysStringByteLen(BSTR s) { return s ? *LengthField(s) : 0; }

UINT SysStringLen(BSTR s) { return SysStringByteLen(s) / sizeof(OLECHAR); }

void SysFreeString(BSTR s)
{
    if (s)
        std::free(BlockOf(s));
}

BSTR BstrFromQString(const QString &text)
{
    return SysAllocStringLen(reinterpret_cast<const OLECHAR *>(text.utf16()), UINT(text.size()));
}

QString BstrToQString(BSTR s)
{
    // For a null s the length is 0, so the pointer is not read.
    return QString(reinterpret_cast<const QChar *>(s), qsizetype(SysStringLen(s)));
}

BSTR BstrFromWindows1252(std::string_view text) { return BstrFromQString(FromWindows1252(text)); }

std::string BstrToWindows1252(BSTR s) { return ToWindows1252(BstrToQString(s)); }
