/*
 * Packs map objects into one flat byte block and builds new objects from such a block. The writer
 * appends a head, the fixed data and the variable data of each object it can carry. The reader
 * checks the whole block first and yields only offsets into it; creation then copies from those
 * offsets without checking them again, so it needs the same bytes and the records a successful
 * read gave for them. Both directions take the border between fixed and variable data from the
 * class table of the running process.
 */
#include "engine/window/clipboard/map_clip_data.h"

#include "engine/geometry/point_set.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/raster_images.h"
#include "engine/view/text/text_object.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace {

// Writer and reader both go by this list, and fitLengths has a branch for each class in it; a
// class added only here would keep whatever lengths its block states.
constexpr uint16_t kCarried[] = {CLASS_POLYGON, CLASS_POLYLINE, CLASS_TEXT, CLASS_BITMAP};

// Bytes of fixed data of a registered class; 0 for a class the table lacks.
uint32_t fixedSizeOf(uint16_t classId)
{
    const int index = ClassIndexOf(classId);
    const OBJectClassDescr *descr = index < 0 ? nullptr : ClassDescrByIndex(uint32_t(index));
    // The head is not counted, and a class that ends at or before it gives 0 instead of wrapping
    // round to a huge unsigned size.
    return descr && descr->fixedEnd > OBJ_HEAD_SIZE ? descr->fixedEnd - OBJ_HEAD_SIZE : 0;
}

bool refuse(std::string *error, const std::string &why)
{
    if (error)
        *error = why;
    return false;
}

// Cuts the lengths a block states to the data it has, so that no reader of
// the object walks past its end.
void fitLengths(OBJectKernel *kernel, OBJHANDLE h, uint16_t classId)
{
    char *p = OBJectLock(kernel, h);
    const uint32_t data = DataSpaceSize(kernel, h);
    if (classId == CLASS_POLYGON || classId == CLASS_POLYLINE) {
        // Bit 0 of the flags selects points of 12 bytes over points of 8. With 100 bytes of data
        // and a stated count of 20, the count becomes 12 for the short points and 8 for the long
        // ones.
        const uint32_t stride = (LoadField<uint16_t>(p, PS_ZFLAGS) & 1) ? 12 : 8;
        StoreField<uint32_t>(p, PS_COUNT, std::min(LoadField<uint32_t>(p, PS_COUNT), data / stride));
        MAP_COORDRECT bound;
        // Comes after the count is cut, so that the rectangle is not worked out from points the
        // object lacks.
        PointSetBoundRect(kernel, h, &bound);
        StoreField<MAP_COORDRECT>(p, GOH_BOUND, bound);
    } else if (classId == CLASS_TEXT) {
        const uint32_t length = LoadField<uint32_t>(p, offsetof(TextObjectData, textLength)) & 0xFFFF;
        // One byte is kept back for the closing zero: a stated length of 10 over 8 bytes of data
        // is cut to 7, and the zero goes to index 7.
        const uint32_t fits = std::min({length, data ? data - 1 : 0, TEXT_MAX_LENGTH});
        StoreField<uint32_t>(p, offsetof(TextObjectData, textLength), fits);
        if (data)
            DataSpaceBegin(p)[fits] = '\0';
    } else if (classId == CLASS_BITMAP) {
        // Image ids name entries of a table of the process that copied.
        RasterBlockClearImageIds(p);
    }
}

} // namespace

bool MapClipClassCarried(uint16_t classId)
{
    return std::find(std::begin(kCarried), std::end(kCarried), classId) != std::end(kCarried);
}

std::vector<char> MapClipWrite(OBJectKernel *kernel, const std::vector<OBJHANDLE> &objects)
{
    // Room for the count, which is known only after the loop because objects may be skipped.
    std::vector<char> out(4, 0);
    uint32_t count = 0;
    for (OBJHANDLE h : objects) {
        const uint16_t classId = GetOBJectClassID(kernel, h);
        const uint32_t fixed = fixedSizeOf(classId);
        char *p = MapClipClassCarried(classId) ? OBJectLock(kernel, h) : nullptr;
        if (!p || !fixed)
            continue;
        const uint32_t data = DataSpaceSize(kernel, h);
        // The size leaves out the head itself: 40 fixed and 16 variable bytes are stated as 56 but
        // take 68 in the block.
        const MapClipRecordHead head{h, fixed + data, classId, 0};
        const char *bytes = reinterpret_cast<const char *>(&head);
        out.insert(out.end(), bytes, bytes + sizeof head);
        out.insert(out.end(), p, p + fixed);
        const char *variable = DataSpaceBegin(p);
        out.insert(out.end(), variable, variable + data);
        ++count;
    }
    if (count == 0)
        return {};
    std::memcpy(out.data(), &count, 4);
    return out;
}

namespace {

bool readRecords(const void *data, size_t size, std::vector<MapClipRecord> *records, std::string *error)
{
    const char *bytes = static_cast<const char *>(data);
    if (!bytes || size < 4)
        return refuse(error, "The data is too short to hold a count of objects.");
    const uint32_t count = LoadField<uint32_t>(bytes, 0);
    if (count == 0)
        return refuse(error, "The data holds no objects.");
    // Multiplied in 64 bits, since in 32 bits a count of 357913942 times 12 would wrap to 8 and
    // pass.
    if (uint64_t(count) * sizeof(MapClipRecordHead) > size - 4)
        return refuse(error, "The data claims " + std::to_string(count) + " objects; its " +
                                 std::to_string(size) + " bytes cannot hold them.");
    std::unordered_set<uint32_t> keys;
    // Never passes size, because each step forward is checked first. The checks therefore compare
    // with size - at, which cannot wrap, rather than add a stated size to at, which could.
    size_t at = 4;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string which = "Object " + std::to_string(i + 1) + " of " + std::to_string(count);
        if (size - at < sizeof(MapClipRecordHead))
            return refuse(error, which + " lies past the end of the data.");
        MapClipRecordHead head;
        // Copied out rather than read in place: variable data of any length may precede a head, so
        // it need not be aligned.
        std::memcpy(&head, bytes + at, sizeof head);
        at += sizeof head;
        if (head.size > size - at)
            return refuse(error, which + " claims " + std::to_string(head.size) +
                                     " bytes, past the end of the data.");
        if (!MapClipClassCarried(head.classId))
            return refuse(error, which + " is of the unknown class " + std::to_string(head.classId) + ".");
        const uint32_t fixed = fixedSizeOf(head.classId);
        // MapClipCreate relies on this when it subtracts the fixed size from the record's size.
        if (!fixed || head.size < fixed)
            return refuse(error, which + " is shorter than the fixed data of its class.");
        if (!keys.insert(head.key).second)
            return refuse(error, which + " repeats the key of an earlier object.");
        records->push_back({head.key, head.classId, at, head.size});
        at += head.size;
    }
    if (at != size)
        return refuse(error, "The data goes on past its last object.");
    return true;
}

} // namespace

bool MapClipRead(const void *data, size_t size, std::vector<MapClipRecord> *records, std::string *error)
{
    // readRecords only appends, so records left from an earlier call must go first.
    records->clear();
    if (readRecords(data, size, records, error))
        return true;
    records->clear(); // all or nothing
    return false;
}

std::vector<OBJHANDLE> MapClipCreate(OBJectKernel *kernel, OBJHANDLE layer, const void *data,
                                     const std::vector<MapClipRecord> &records)
{
    std::vector<OBJHANDLE> made;
    const char *bytes = static_cast<const char *>(data);
    auto undo = [&] {
        for (OBJHANDLE h : made)
            OBJectDelete(kernel, h);
        made.clear();
    };
    for (const MapClipRecord &r : records) {
        const uint32_t fixed = fixedSizeOf(r.classId);
        const OBJHANDLE h = CreateOBJect(kernel, r.classId);
        char *p = h ? OBJectLock(kernel, h) : nullptr;
        // The object is not yet in made, so undo would miss it; it is deleted here on its own.
        if (!p || !ReSizeOBJectData(kernel, h, r.size - fixed)) {
            if (h)
                OBJectDelete(kernel, h);
            undo();
            return {};
        }
        made.push_back(h);
        // Locked afresh, so that the pointer taken before the resize is not used after it.
        p = OBJectLock(kernel, h);
        // The new object's own graph flags and selection point stay: the
        // copy is neither selected nor carrying an identifier here.
        char own[GOH_SIZE - GOH_FLAGS];
        std::memcpy(own, p + GOH_FLAGS, sizeof own);
        std::memcpy(p, bytes + r.offset, fixed);
        std::memcpy(p + GOH_FLAGS, own, sizeof own);
        std::memcpy(DataSpaceBegin(p), bytes + r.offset + fixed, r.size - fixed);
        // Needs both copies done, as it reads the stated lengths and the data, and runs before the
        // insertion so that the layer receives an object already put right.
        fitLengths(kernel, h, r.classId);
        // By now the object is in made, so undo deletes it together with the earlier ones.
        if (InsertLayerRef(kernel, h, layer) == OBJ_INVALID) {
            undo();
            return {};
        }
    }
    return made;
}
