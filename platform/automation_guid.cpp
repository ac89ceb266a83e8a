/*
 * Converts GUIDs to and from their braced text, working at fixed character positions in both
 * directions.
 */
#include "platform/automation_guid.h"

#include "platform/hex_digit.h"
#include <cstdio>

namespace {

// Reads `digits` hex digits at text[pos]; false when one is not a digit.
bool ReadHex(std::string_view text, size_t pos, int digits, uint64_t *out)
{
    // There is no bounds check here: the length test in GuidFromString must come first. *out is
    // written only on success.
    uint64_t v = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = HexDigit(text[pos + size_t(i)]);
        if (d < 0)
            return false;
        v = v * 16 + uint64_t(d);
    }
    *out = v;
    return true;
}

} // namespace

std::optional<GUID> GuidFromString(std::string_view text)
{
    // {8-4-4-4-12}
    if (text.size() != 38 || text.front() != '{' || text.back() != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        return std::nullopt;
    GUID g{};
    uint64_t v = 0;
    if (!ReadHex(text, 1, 8, &v))
        return std::nullopt;
    g.Data1 = uint32_t(v);
    if (!ReadHex(text, 10, 4, &v))
        return std::nullopt;
    g.Data2 = uint16_t(v);
    if (!ReadHex(text, 15, 4, &v))
        return std::nullopt;
    g.Data3 = uint16_t(v);
    for (int i = 0; i < 8; ++i) {
        // The dash at 24 splits the eight bytes into two and six: i = 1 reads at 22, i = 2 at 25,
        // and i = 7 at 35, just before the closing brace.
        const size_t pos = i < 2 ? 20 + size_t(i) * 2 : 25 + size_t(i - 2) * 2;
        if (!ReadHex(text, pos, 2, &v))
            return std::nullopt;
        g.Data4[i] = uint8_t(v);
    }
    return g;
}

std::string GuidToString(const GUID &g)
{
    // The text takes 38 characters and a terminator.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
                  unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                  g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}
