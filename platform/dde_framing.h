// The frames of the conversation service (platform/dde.h) on its stream
// sockets, shared by the client and by servers: a 32-bit little-endian
// length of what follows, then the kind, the transaction id, the format, a
// flags word, the item (a length and its bytes) and the data (a length and
// its bytes). Header only, so that a server needs nothing else of the
// platform to speak it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace dde_frame {

enum Kind : uint8_t {
    Connect = 1,     // client: item = topic
    ConnectAck = 2,  // server: flags 1 accepted, 0 refused
    Request = 3,     // client: item, format
    Data = 4,        // server: answer to the request of the same id; flags 1 done, 0 refused
    AdviseStart = 5, // client: item, format, flags bit 0 no data
    AdviseAck = 6,   // server: flags 1 started
    AdviseData = 7,  // server: item, format, data (empty for a no-data loop)
};

// Frames longer than this are refused as damaged (cells of a sheet copied
// whole still fit).
inline constexpr uint32_t kMaxFrame = 256u * 1024 * 1024;

struct Frame {
    uint8_t kind = 0;
    uint32_t id = 0;
    uint32_t format = 0;
    uint32_t flags = 0;
    std::string item;
    std::string data;
};

inline void put32(std::string &out, uint32_t v)
{
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
    out.append(b, 4);
}

inline uint32_t get32(const char *p)
{
    return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16 |
           uint32_t(uint8_t(p[3])) << 24;
}

inline std::string Encode(const Frame &f)
{
    std::string out;
    out.reserve(25 + f.item.size() + f.data.size());
    put32(out, uint32_t(21 + f.item.size() + f.data.size()));
    out.push_back(char(f.kind));
    put32(out, f.id);
    put32(out, f.format);
    put32(out, f.flags);
    put32(out, uint32_t(f.item.size()));
    out += f.item;
    put32(out, uint32_t(f.data.size()));
    out += f.data;
    return out;
}

// Takes one frame from the front of the buffer: 1 and the frame with
// *used set to its bytes, 0 when the frame is not complete yet, -1 when
// the bytes are no frame (the stream is then unusable).
inline int Decode(std::string_view buffer, Frame *f, size_t *used)
{
    if (buffer.size() < 4)
        return 0;
    const uint32_t length = get32(buffer.data());
    if (length < 21 || length > kMaxFrame)
        return -1;
    if (buffer.size() - 4 < length)
        return 0;
    const char *p = buffer.data() + 4;
    const char *end = p + length;
    f->kind = uint8_t(p[0]);
    f->id = get32(p + 1);
    f->format = get32(p + 5);
    f->flags = get32(p + 9);
    const uint32_t itemLength = get32(p + 13);
    p += 17;
    if (itemLength > uint32_t(end - p) - 4)
        return -1;
    f->item.assign(p, itemLength);
    p += itemLength;
    const uint32_t dataLength = get32(p);
    p += 4;
    if (dataLength != uint32_t(end - p))
        return -1;
    f->data.assign(p, dataLength);
    *used = 4 + size_t(length);
    return 1;
}

} // namespace dde_frame
