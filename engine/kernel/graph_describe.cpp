// The text description of an object (GRM_DESCRIBE): class, identifier,
// layer, bound rectangle and the class's own details, handed out as a
// moveable global memory block.
#include "engine/kernel/failure_report.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"

#include "platform/global_memory.h"
#include "platform/message_box.h"
#include "platform/window.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <string>

namespace {

constexpr size_t kBlockStep = 2048;
constexpr size_t kHeadroom = 120;

// Byte offsets into the fixed part of the objects. The neighbouring fields must stay in step: the
// layer name starts right after the 4-byte number (48 + 4 = 52), and the raster format right after
// the file name (72 + 128 = 200).
constexpr size_t LAYER_NUMBER = 48;
constexpr size_t LAYER_NAME = 52;
constexpr size_t LAYER_NAME_SIZE = 48;
constexpr size_t TEXT_LENGTH = 172;
constexpr size_t BITMAP_FILE = 72;
constexpr size_t BITMAP_FILE_SIZE = 128;
constexpr size_t BITMAP_FORMAT = 200;
constexpr size_t BITMAP_FORMAT_SIZE = 40;

// Stops at the first zero byte or at size, so a field filled to its last byte without a terminator
// is not read past its end.
std::string boundedText(const char *p, size_t size) { return std::string(p, strnlen(p, size)); }

const char *classWord(uint16_t cls)
{
    static constexpr std::pair<uint16_t, const char *> kWords[] = {
        {CLASS_POLYGON, "Polygon;"}, {CLASS_POLYLINE, "Polyline;"},
        {CLASS_TEXT, "Text;"},       {CLASS_LEGEND, "Legend;"},
        {CLASS_BITMAP, "Raster;"},   {CLASS_PAGE, "Page;"},
        {CLASS_NAIL, "Nail;"},       {CLASS_PRESENT, "Pie;"},
        {CLASS_GROUP, "Group;"},     {CLASS_SELLIST, "MultiSelection;"}};
    for (const auto &[c, word] : kWords)
        if (c == cls)
            return word;
    return "Unknown;";
}

// An identifier's text is the code, a byte below 10 and the name.
bool idCodeAndName(OBJectKernel *kernel, OBJHANDLE object, std::string &code, std::string &name)
{
    // Splits the identifier's data at the first byte below 10. The bytes "A1", 9, "Main" give the
    // code "A1" and the name "Main". The bytes are compared as unsigned, so characters from 128 up
    // count as text and not as separators.
    const OBJHANDLE id = FirstReference(kernel, object, REF_ID, nullptr);
    char *fixed = id ? OBJectLock(kernel, id) : nullptr;
    if (!fixed)
        return false;
    const char *data = DataSpaceBegin(fixed);
    const size_t size = DataSpaceSize(kernel, id);
    size_t i = 0;
    code.clear();
    name.clear();
    while (i < size && static_cast<unsigned char>(data[i]) >= 10 && code.size() < 12)
        code += data[i++];
    // A code longer than 12 characters is cut, and its rest is skipped here so that the name still
    // starts behind the separator. Of a 16-character code this loop passes over 4.
    while (i < size && static_cast<unsigned char>(data[i]) >= 10)
        ++i;
    // Without a separator this moves one past size; the test in the next loop then leaves the name
    // empty.
    ++i; // the separator
    while (i < size && static_cast<unsigned char>(data[i]) >= 10 && name.size() < 32)
        name += data[i++];
    return true;
}

std::string idPart(OBJectKernel *kernel, OBJHANDLE object)
{
    std::string code, name;
    if (!idCodeAndName(kernel, object, code, name))
        return {};
    // The colon stays when one half is missing: a code alone gives "A1:", a name alone ":Main".
    return code.empty() && name.empty() ? std::string() : code + ":" + name;
}

void describeObject(OBJectKernel *kernel, OBJHANDLE object, std::string &out)
{
    const uint16_t cls = GetOBJectClassID(kernel, object);
    out += "ObjClass:";
    out += classWord(cls);
    if (cls != CLASS_SELLIST) {
        // The Id item is written even when it is empty, while the Layer item is left out for an
        // object without a layer. The layer's number and name follow each other directly, so layer
        // 3 named Roads reads "Layer:3Roads;".
        out += "Id:" + idPart(kernel, object) + ";";
        const OBJHANDLE layer = FirstReferenceOfClass(kernel, object, REF_LAYER_BACK, CLASS_LAYER);
        if (const char *p = layer ? OBJectLock(kernel, layer) : nullptr)
            out += "Layer:" + std::to_string(LoadField<int32_t>(p, LAYER_NUMBER)) +
                   boundedText(p + LAYER_NAME, LAYER_NAME_SIZE) + ";";
    }
    _COORDRECT r = kEmptyBoundRect;
    if (const char *p = GraphHeadLock(kernel, object, GOH_SIZE))
        r = LoadField<_COORDRECT>(p, GOH_BOUND);
    char line[128];
    // The last two values are width and height, not the second corner: corners 10:20 and 110:70
    // print as 10:20:100:50. The differences are taken in 64 bits because two 32-bit coordinates
    // can lie further apart than 32 bits hold.
    std::snprintf(line, sizeof line, "Bounding Rect: %" PRId32 ":%" PRId32 ":%" PRId64 ":%" PRId64 ";", r.x1,
                  r.y1, int64_t(r.x2) - r.x1, int64_t(r.y2) - r.y1);
    out += line;

    if (cls == CLASS_GROUP || cls == CLASS_SELLIST) {
        out += cls == CLASS_GROUP ? "Group:" : "MultiSelection:";
        int32_t pos = -1;
        for (OBJHANDLE m = GetReference(kernel, object, 0, &pos); m;
             m = GetReference(kernel, object, 0, &pos)) {
            // The walk returns links of other kinds as well, so the kind at the same position
            // decides whether the target is a member.
            const uint16_t id = GetNthReferenceID(kernel, object, pos);
            if (id != REF_GROUP_MEMBER && id != REF_SELECTED)
                continue;
            std::string code, name;
            // A member without an identifier adds just its semicolon, so the list still has one
            // entry for each member.
            if (idCodeAndName(kernel, m, code, name))
                out += "Id:" + idPart(kernel, m);
            out += ";";
        }
    } else if (cls == CLASS_BITMAP) {
        if (const char *p = GraphHeadLock(kernel, object, BITMAP_FORMAT + BITMAP_FORMAT_SIZE))
            out += "The raster file format: " + boundedText(p + BITMAP_FORMAT, BITMAP_FORMAT_SIZE) + ";" +
                   "The source file name: " + boundedText(p + BITMAP_FILE, BITMAP_FILE_SIZE);
    } else if (cls == CLASS_POLYGON || cls == CLASS_POLYLINE) {
        char *p = GraphHeadLock(kernel, object, PS_FIXED_SIZE);
        if (!p)
            return;
        // Points take 12 bytes when the lowest flag bit is set and 8 otherwise; the extra 4 bytes
        // are stepped over and not printed.
        const uint32_t stride = (LoadField<uint16_t>(p, PS_ZFLAGS) & 1) ? 12 : 8;
        // The stored count is capped by what the data space holds: a count of 10 over 64 bytes at
        // stride 8 gives 8 points.
        const uint32_t count = uint32_t(
            std::min<uint64_t>(LoadField<uint32_t>(p, PS_COUNT), DataSpaceSize(kernel, object) / stride));
        std::snprintf(line, sizeof line, "Number of Points: %u Points: ", count);
        out += line;
        const char *data = DataSpaceBegin(p);
        for (uint32_t i = 0; i < count; ++i) {
            const _COORDPT pt = LoadField<_COORDPT>(data, size_t(i) * stride);
            std::snprintf(line, sizeof line,
                          i + 1 < count ? "%" PRId32 ":%" PRId32 "," : "%" PRId32 ":%" PRId32, pt.x, pt.y);
            out += line;
        }
    } else if (cls == CLASS_TEXT) {
        char *p = GraphHeadLock(kernel, object, TEXT_LENGTH + 4);
        if (!p)
            return;
        // The low 16 bits of the field are the length, capped by the data space; a zero byte
        // within it ends the text earlier.
        const size_t length =
            std::min<size_t>(LoadField<uint32_t>(p, TEXT_LENGTH) & 0xFFFF, DataSpaceSize(kernel, object));
        out += "Text:" + boundedText(DataSpaceBegin(p), length);
    }
}

} // namespace

HGLOBAL GraphDescribe(OBJectKernel *kernel, OBJHANDLE object, FailureReport *failure)
{
    // Cleared first, so after a result of 0 an empty report means there was no such object and a
    // filled one means the memory could not be had.
    if (failure)
        *failure = {};
    const uint16_t cls = kernel ? GetOBJectClassID(kernel, object) : 0;
    if (!cls)
        return 0;
    std::string text;
    if (cls == CLASS_SELLIST) {
        const std::vector<OBJHANDLE> selected = ReferenceTargets(kernel, object, REF_SELECTED);
        // A selection of one object is described as that object, with its own details; from two up
        // the list itself is described, with its members' identifiers.
        if (selected.empty())
            text = "NoSelection";
        else
            describeObject(kernel, selected.size() == 1 ? selected.front() : object, text);
    } else {
        describeObject(kernel, object, text);
    }
    // The block is sized as if grown in steps of 2048 bytes that always
    // leave 120 bytes to spare: the whole steps that hold the text, its
    // terminator and the spare bytes. The whole text is known before it is
    // written, so no item can overrun it.
    const size_t size = ((text.size() + kHeadroom) / kBlockStep + 1) * kBlockStep;
    const HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    char *p = mem ? static_cast<char *>(GlobalLock(mem)) : nullptr;
    if (!p) {
        // The block may exist even though it could not be locked, and then it has to be freed
        // here.
        if (mem)
            GlobalFree(mem);
        if (failure)
            *failure = {"Memory allocation problem.", "Error", MB_OK | MB_ICONSTOP};
        return 0;
    }
    std::memcpy(p, text.data(), text.size());
    p[text.size()] = 0;
    // The block is handed out unlocked: the receiver locks it to read the text and frees it when
    // done.
    GlobalUnlock(mem);
    return mem;
}
