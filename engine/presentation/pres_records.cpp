/*
 * Reads, writes, creates and deletes the records behind a presentation: the descriptor, its
 * columns and the presentation objects hung on map objects. A record is copied out of the locked
 * object, changed as a local struct and copied back, with the object's class checked on both ways.
 * References tie the records together: a descriptor leads to its columns, results and legends, and
 * a presentation object leads back to its descriptor. Handles to discarded records may still
 * arrive, so the setters test for that first. The rest finds map objects and computes the anchor
 * points and selection marks the presentations need.
 */
#include "engine/presentation/pres_records.h"

#include "engine/editing/set_geometry.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/identifiers.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_access.h"
#include "engine/kernel/window_record.h"
#include "engine/presentation/pres_pass_kept.h"
#include "engine/presentation/spreadsheet_link.h"
#include "engine/view/text/text_object.h"
#include "engine/view/viewrecord/vertex_bitmap.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "platform/bitblt.h"
#include "platform/dc.h"
#include "platform/system_colors.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Each kind's sizes, by type from PRES_DOTS on: its type block, the data of
// its presentation objects (a pie's grows by 8 bytes a column) and the data
// of its columns.
struct KindSizes {
    // Bytes of data space on the descriptor. PresTypeBlockSize hands this out, and
    // ReDefPresentation resizes by the difference between two of them.
    int32_t block;
    uint32_t present;
    int32_t column;
};
// The rows are found by subtracting PRES_DOTS from the type, so their order must follow the type
// constants up to PRES_GRID. A new kind needs its row at the matching place, and the range test in
// kindSizes has to take it in.
constexpr KindSizes kKindSizes[] = {{24, 8, 0},  {48, 16, 0}, {104, 8, 16},
                                    {72, 16, 0}, {2, 8, 68},  {224, 8, 0}};

// Null for an id that is no kind.
const KindSizes *kindSizes(uint16_t type)
{
    return type >= PRES_DOTS && type <= PRES_GRID ? &kKindSizes[type - PRES_DOTS] : nullptr;
}

// The object's locked data when it is of the class; null otherwise.
char *lockedOfClass(OBJectKernel *kernel, OBJHANDLE handle, uint16_t classId)
{
    // The class is tested before the lock, so a handle to another kind of object yields null and
    // its bytes are not taken for the wrong record.
    if (!kernel || !handle || GetOBJectClassID(kernel, handle) != classId)
        return nullptr;
    return OBJectLock(kernel, handle);
}

// Copies the record out rather than lending a pointer into the object, so the caller's copy stays
// usable when a later kernel call resizes or moves the object. On failure out keeps what it held.
template <typename Record>
bool readRecord(OBJectKernel *kernel, OBJHANDLE handle, uint16_t classId, Record *out)
{
    const char *p = out ? lockedOfClass(kernel, handle, classId) : nullptr;
    if (!p)
        return false;
    std::memcpy(out, p, sizeof(Record));
    return true;
}

// Replaces the whole record, not single fields. Callers that change one field read the record
// first and write the changed copy back, or the other fields would be lost.
template <typename Record>
bool writeRecord(OBJectKernel *kernel, OBJHANDLE handle, uint16_t classId, const Record &in)
{
    char *p = lockedOfClass(kernel, handle, classId);
    if (!p)
        return false;
    std::memcpy(p, &in, sizeof(Record));
    return true;
}

// size bytes at offset of the object's data space when it is of the class
// and holds them; null otherwise.
char *dataSpanOfClass(OBJectKernel *kernel, OBJHANDLE object, uint16_t classId, size_t offset, size_t size)
{
    char *p = lockedOfClass(kernel, object, classId);
    if (!p)
        return nullptr;
    const uint32_t have = DataSpaceSize(kernel, object);
    // The offset is tested first so that the unsigned subtraction cannot wrap. With 16 bytes
    // present, offset 8 and size 8 pass, offset 8 and size 12 fail, and offset 20 fails before 16
    // - 20 is computed.
    if (offset > have || size > have - offset)
        return nullptr;
    return DataSpaceBegin(p) + offset;
}

// A NUL-terminated copy into a field of fieldSize bytes: at most
// fieldSize - 1 characters, the rest zeroed.
void putText(char *field, size_t fieldSize, const char *text)
{
    // Zeroing the whole field first gives the closing NUL and leaves no tail of a longer earlier
    // text. A null text thus stores an empty one.
    std::memset(field, 0, fieldSize);
    if (text)
        std::memcpy(field, text, strnlen(text, fieldSize - 1));
}

// The field's text cut to size - 1 characters and a NUL.
void getText(const char *field, size_t fieldSize, char *buffer, int32_t size)
{
    if (!buffer || size < 1)
        return;
    // The field's length is bounded by fieldSize because a full field need not hold a NUL. "abcde"
    // read into a buffer of 4 gives "abc" and the NUL.
    const size_t n = std::min(strnlen(field, fieldSize), size_t(size - 1));
    std::memcpy(buffer, field, n);
    buffer[n] = 0;
}

// The name field of a descriptor or column record.
template <typename Record>
void recordName(OBJectKernel *kernel, OBJHANDLE handle, uint16_t classId, char *buffer, int32_t size)
{
    Record r;
    if (readRecord(kernel, handle, classId, &r))
        getText(r.name, sizeof r.name, buffer, size);
}

// Changes the name by reading, altering and writing back the record. A null name leaves the old
// one in place; an empty string clears it.
template <typename Record>
void recordNameSet(OBJectKernel *kernel, OBJHANDLE handle, uint16_t classId, const char *name)
{
    Record r;
    if (!name || !readRecord(kernel, handle, classId, &r))
        return;
    putText(r.name, sizeof r.name, name);
    writeRecord(kernel, handle, classId, r);
}

// Counts from 0 along the references with this id. A negative n, or one at or past the number of
// references, gives 0. Each call walks from the start, so a loop over all n costs quadratic time;
// ReferenceTargets suits that better.
OBJHANDLE nthReference(OBJectKernel *kernel, OBJHANDLE holder, uint16_t id, int32_t n)
{
    if (!kernel || !holder || n < 0)
        return 0;
    // The walk's position starts at -1 and is advanced by GetReference, so it must live outside
    // the loop.
    int32_t pos = -1;
    int32_t i = 0;
    while (OBJHANDLE target = GetReference(kernel, holder, id, &pos))
        if (i++ == n)
            return target;
    return 0;
}

// A new object of the class grown by extra bytes; 0 when either step fails.
OBJHANDLE createGrown(OBJectKernel *kernel, uint16_t classId, int32_t extra)
{
    const OBJHANDLE o = CreateOBJect(kernel, classId);
    // An extra of 0 or less returns the object as created. This also covers the -1 that
    // PresTypeBlockSize gives for an unknown type.
    if (!o || extra <= 0)
        return o;
    if (ReSizeOBJect(kernel, o, extra))
        return o;
    // The half-made object is deleted here because the caller gets 0 and would have no handle to
    // remove it by.
    OBJectDelete(kernel, o);
    return 0;
}

// The point halfway from a to b.
MAP_COORDPT midpoint(const MAP_COORDPT &a, const MAP_COORDPT &b)
{
    // The sum is taken in 64 bits: 2000000000 and 2000000002 add up to more than an int32_t holds,
    // yet their middle 2000000001 fits. The division rounds toward zero, so -3 and 0 give -1.
    return {int32_t((int64_t(a.x) + b.x) / 2), int32_t((int64_t(a.y) + b.y) / 2)};
}

// A copy of the object's points, empty when it cannot be locked. The caller makes sure that the
// object's class keeps a point count at PS_COUNT and its points in the data space.
std::vector<MAP_COORDPT> pointsOf(OBJectKernel *kernel, OBJHANDLE object)
{
    std::vector<MAP_COORDPT> pts;
    char *p = OBJectLock(kernel, object);
    if (!p)
        return pts;
    uint32_t count = 0;
    std::memcpy(&count, p + PS_COUNT, sizeof count);
    const uint32_t room = DataSpaceSize(kernel, object) / sizeof(MAP_COORDPT);
    // The stored count is cut to the points the data space can hold, so the copy below stays
    // inside it.
    count = std::min(count, room);
    pts.resize(count);
    if (count)
        std::memcpy(pts.data(), DataSpaceBegin(p), count * sizeof(MAP_COORDPT));
    return pts;
}

// The area centroid of the fan (p0, pi, pi+1); false when the weights sum
// to zero.
bool fanCentroid(const std::vector<MAP_COORDPT> &p, MAP_COORDPT *out)
{
    // Each triangle's corner sum is weighted by twice its signed area, and dividing by three times
    // the weight sum cancels both the factor and the winding direction. For (0,0), (6,0), (0,6)
    // the one weight is 36, sx and sy are 216, and 216 / 108 puts the centroid at (2,2).
    if (p.size() < 3)
        return false;
    double sx = 0, sy = 0, sa = 0;
    const double x0 = p[0].x, y0 = p[0].y;
    for (size_t i = 1; i + 1 < p.size(); ++i) {
        const double a = (double(p[i + 1].y) - y0) * (double(p[i].x) - x0) -
                         (double(p[i].y) - y0) * (double(p[i + 1].x) - x0);
        sx += (x0 + p[i].x + p[i + 1].x) * a;
        sy += (y0 + p[i].y + p[i + 1].y) * a;
        sa += a;
    }
    if (sa == 0)
        return false;
    const double cx = sx / (3 * sa), cy = sy / (3 * sa);
    // Converting a double outside int32_t is undefined, so the range is tested first. Written as a
    // negated condition, the test also turns away NaN, for which each comparison is false.
    if (!(cx > -2147483648.0 && cx < 2147483648.0 && cy > -2147483648.0 && cy < 2147483648.0))
        return false;
    out->x = int32_t(cx);
    out->y = int32_t(cy);
    return true;
}

// The object sends the message to itself and the result comes back through the pointer in the last
// argument. Total starts at 0, so an object that adds nothing measures 0.
double measureOf(OBJectKernel *kernel, OBJHANDLE member, uint32_t kind)
{
    double total = 0;
    SendOBJectMessage(kernel, member, member, REF_FILTER_FORWARD, GRM_SUMMEASURE, SUMMEASURE_ALL | kind,
                      LPARAM(&total));
    return total;
}

// Picks the member with the greatest measure, reducing nested groups to their own largest member
// first. Areas and lengths are compared as plain numbers, so a polyline of length 60 beats a
// polygon of area 50. Among equals the first one met stays.
OBJHANDLE largestMember(OBJectKernel *kernel, OBJHANDLE group, int depth)
{
    // The depth limit ends the recursion when groups refer to each other in a circle.
    if (depth > 64)
        return group;
    OBJHANDLE best = 0;
    double bestMeasure = 0;
    bool measured = false;
    for (OBJHANDLE m : ReferenceTargets(kernel, group, REF_FILTER_FORWARD)) {
        // A nested group without a measurable member comes back as itself and is then passed over
        // by the switch's default case.
        if (GetOBJectClassID(kernel, m) & CLASSBIT_GROUPTREE)
            m = largestMember(kernel, m, depth + 1);
        double v;
        switch (GetOBJectClassID(kernel, m)) {
        case CLASS_POLYGON:
        case CLASS_TEXT:
            v = measureOf(kernel, m, SUMMEASURE_AREA);
            break;
        case CLASS_POLYLINE:
            v = measureOf(kernel, m, SUMMEASURE_LENGTH);
            break;
        default:
            continue;
        }
        // The flag, rather than a comparison with 0, lets a first member of measure 0 be chosen,
        // such as a polyline whose points coincide.
        if (!measured || v > bestMeasure) {
            best = m;
            bestMeasure = v;
            measured = true;
        }
    }
    return measured ? best : group;
}

} // namespace

std::vector<OBJHANDLE> PresReferenced(OBJectKernel *kernel, OBJHANDLE holder, uint16_t id)
{
    return ReferenceTargets(kernel, holder, id);
}

// Collects which of the two kinds the object's presentation objects belong to. The walk stops as
// soon as both are found, since further references could not change the answer.
PresKindsCarried PresKindsOf(OBJectKernel *kernel, OBJHANDLE object)
{
    PresKindsCarried kinds;
    int32_t pos = -1;
    while (const OBJHANDLE present = GetReference(kernel, object, REF_PRES_OBJECT, &pos)) {
        PresentRecord r;
        if (!PresentRead(kernel, present, &r))
            continue;
        kinds.dots |= r.type == PRES_DOTS;
        kinds.ranges |= r.type == PRES_RANGES;
        if (kinds.dots && kinds.ranges)
            break;
    }
    return kinds;
}

MAP_COORDRECT PresBoundsOf(OBJectKernel *kernel, OBJHANDLE object) { return ObjectBoundRect(kernel, object); }

OBJectKernel *PresKernelOf(HWND window) { return MapDoc(window).kernel; }

// Tells a type without a block (0 for PRES_NONE) from an unknown type (-1). ReDefPresentation
// relies on the difference: it accepts the first and refuses the second.
int32_t PresTypeBlockSize(uint16_t type)
{
    if (type == PRES_NONE)
        return 0;
    const KindSizes *k = kindSizes(type);
    return k ? k->block : -1;
}

// Copies exactly size bytes or none: if the span does not fit in the data space, the result is
// false and out is left alone.
bool PresDataRead(OBJectKernel *kernel, OBJHANDLE object, uint16_t classId, size_t offset, void *out,
                  size_t size)
{
    const char *p = out ? dataSpanOfClass(kernel, object, classId, offset, size) : nullptr;
    if (!p)
        return false;
    std::memcpy(out, p, size);
    return true;
}

bool PresDataWrite(OBJectKernel *kernel, OBJHANDLE object, uint16_t classId, size_t offset, const void *in,
                   size_t size)
{
    char *p = in ? dataSpanOfClass(kernel, object, classId, offset, size) : nullptr;
    if (!p)
        return false;
    std::memcpy(p, in, size);
    return true;
}

// The type must match the descriptor's own before its block is read, because the same bytes mean
// something else for another kind. A caller still holding the type from before a ReDefPresentation
// gets false.
bool PresTypeBlockRead(OBJectKernel *kernel, OBJHANDLE descr, uint16_t type, void *out, size_t size)
{
    return P_GetId(kernel, descr) == type && PresDataRead(kernel, descr, CLASS_PRESDESCR, 0, out, size);
}

bool PresTypeBlockWrite(OBJectKernel *kernel, OBJHANDLE descr, uint16_t type, const void *in, size_t size)
{
    return P_GetId(kernel, descr) == type && PresDataWrite(kernel, descr, CLASS_PRESDESCR, 0, in, size);
}

// The identifier code is tried before the name, so a key that is one object's code and another's
// name finds the first. A key too long for a code goes straight to the name search, and one too
// long for both finds nothing.
OBJHANDLE PresObjectOfKey(HWND window, const std::string &key)
{
    if (key.size() <= ID_CODE_MAX)
        if (OBJHANDLE o = FindOBJectByIDText(window, key.c_str(), nullptr))
            return o;
    if (key.size() <= ID_NAME_MAX)
        return FindOBJectByIDText(window, nullptr, key.c_str());
    return 0;
}

OBJHANDLE PresLayerOf(HWND window)
{
    return FindLayer(PresKernelOf(window), GetRootOBJect(window, CLASS_LAYERS), -1, "Pres_Layer");
}

bool PresentRead(OBJectKernel *kernel, OBJHANDLE present, PresentRecord *out)
{
    return readRecord(kernel, present, CLASS_PRESENT, out);
}

bool PresentWrite(OBJectKernel *kernel, OBJHANDLE present, const PresentRecord &in)
{
    return writeRecord(kernel, present, CLASS_PRESENT, in);
}

bool PresDescrRead(OBJectKernel *kernel, OBJHANDLE descr, PresDescrRecord *out)
{
    return readRecord(kernel, descr, CLASS_PRESDESCR, out);
}
bool PresDescrWrite(OBJectKernel *kernel, OBJHANDLE descr, const PresDescrRecord &in)
{
    return writeRecord(kernel, descr, CLASS_PRESDESCR, in);
}
bool PresColumnRead(OBJectKernel *kernel, OBJHANDLE column, PresColumnRecord *out)
{
    return readRecord(kernel, column, CLASS_PRESDESCRCOL, out);
}
bool PresColumnWrite(OBJectKernel *kernel, OBJHANDLE column, const PresColumnRecord &in)
{
    return writeRecord(kernel, column, CLASS_PRESDESCRCOL, in);
}

// A record the user discarded (kept hidden for undo) takes no writes: undoing
// the discard brings it back as it was.
static bool PresRecordWritable(OBJectKernel *kernel, OBJHANDLE h)
{
    return kernel && h && IsOBJectInDocument(kernel, h);
}

extern "C" {

// The block is sized for the type but not given its defaults here; ReDefPresentation is the
// function that calls PresDefault. A null name is stored as an empty one.
OBJHANDLE CreatePresDescr(OBJectKernel *kernel, uint16_t type, const char *name)
{
    const OBJHANDLE d = kernel ? createGrown(kernel, CLASS_PRESDESCR, PresTypeBlockSize(type)) : 0;
    if (!d)
        return 0;
    PresDescrRecord r{};
    r.type = type;
    r.columnWord = 0;
    putText(r.name, sizeof r.name, name);
    PresDescrWrite(kernel, d, r);
    return d;
}

// Gives 0 for a handle that is no descriptor, which lets callers compare the result with a type
// without checking the handle first.
uint16_t P_GetId(OBJectKernel *kernel, OBJHANDLE descr)
{
    PresDescrRecord r;
    return PresDescrRead(kernel, descr, &r) ? r.type : uint16_t(0);
}

int32_t P_Count(OBJectKernel *kernel, OBJHANDLE presList)
{
    if (!kernel || !presList)
        return 0;
    return int32_t(GetNumberOfReferencesFrom(kernel, presList, REF_PRES_DESCR));
}

OBJHANDLE P_GetNth(OBJectKernel *kernel, OBJHANDLE presList, int32_t n)
{
    return nthReference(kernel, presList, REF_PRES_DESCR, n);
}

void P_GetName(OBJectKernel *kernel, OBJHANDLE descr, char *buffer, int32_t size)
{
    recordName<PresDescrRecord>(kernel, descr, CLASS_PRESDESCR, buffer, size);
}

void P_SetName(OBJectKernel *kernel, OBJHANDLE descr, const char *name)
{
    if (!PresRecordWritable(kernel, descr))
        return;
    recordNameSet<PresDescrRecord>(kernel, descr, CLASS_PRESDESCR, name);
}

int32_t C_Count(OBJectKernel *kernel, OBJHANDLE descr)
{
    if (!kernel || !descr)
        return 0;
    // The count walks every reference of the descriptor, its presentation
    // objects' too; a display pass asks for it once per object drawn, so
    // the last answer is kept while the pass runs.
    thread_local PresPassKept<std::pair<OBJectKernel *, OBJHANDLE>, int32_t> kept;
    // The key holds the kernel as well as the handle, so equal handles in two kernels do not share
    // an answer. The kept value is separate for each thread.
    return kept.Get({kernel, descr},
                    [&] { return int32_t(GetNumberOfReferencesFrom(kernel, descr, REF_PRES_COLUMN)); });
}

OBJHANDLE C_GetNth(OBJectKernel *kernel, OBJHANDLE descr, int32_t n)
{
    return nthReference(kernel, descr, REF_PRES_COLUMN, n);
}

void C_GetName(OBJectKernel *kernel, OBJHANDLE column, char *buffer, int32_t size)
{
    recordName<PresColumnRecord>(kernel, column, CLASS_PRESDESCRCOL, buffer, size);
}

void C_SetName(OBJectKernel *kernel, OBJHANDLE column, const char *name)
{
    if (!PresRecordWritable(kernel, column))
        return;
    recordNameSet<PresColumnRecord>(kernel, column, CLASS_PRESDESCRCOL, name);
}

uint16_t P_GetLinkType(OBJectKernel *kernel, OBJHANDLE column)
{
    PresColumnRecord r;
    return PresColumnRead(kernel, column, &r) ? r.linkType : uint16_t(0);
}

// Makes a column sized for the descriptor's kind and hangs it on the descriptor. A descriptor that
// is discarded or of another class gets none. The column's fields are left for FillPresCol.
OBJHANDLE CreatePresCol(OBJectKernel *kernel, OBJHANDLE descr)
{
    PresDescrRecord d;
    if (!PresRecordWritable(kernel, descr) || !PresDescrRead(kernel, descr, &d))
        return 0;
    const KindSizes *k = kindSizes(d.type);
    const OBJHANDLE c = createGrown(kernel, CLASS_PRESDESCRCOL, k ? k->column : 0);
    if (!c)
        return 0;
    InsertRefInPos(kernel, descr, REF_PRES_COLUMN, c, -1, -1);
    // The descriptor is read again after the insertion. Writing back the earlier copy would undo
    // whatever the new reference changed in the record.
    PresDescrRead(kernel, descr, &d);
    ++d.columnWord;
    PresDescrWrite(kernel, descr, d);
    return c;
}

// Sets the named fields and keeps the record's others as they were. Texts too long for their
// fields are cut, and a link of -1 is stored as 4294967295.
void FillPresCol(OBJectKernel *kernel, OBJHANDLE column, int32_t valueColumn, const char *name, int32_t link,
                 uint16_t linkType, const char *topic, int32_t keyColumn)
{
    PresColumnRecord r;
    if (!PresRecordWritable(kernel, column) || !PresColumnRead(kernel, column, &r))
        return;
    putText(r.name, sizeof r.name, name);
    r.valueColumn = valueColumn;
    r.link = uint32_t(link);
    r.linkType = linkType;
    putText(r.topic, sizeof r.topic, topic);
    r.keyColumn = keyColumn;
    PresColumnWrite(kernel, column, r);
}

// Goes through all columns without stopping, so of several with the same name the last one is
// returned. The comparison is case-sensitive.
OBJHANDLE FindColName(OBJectKernel *kernel, OBJHANDLE descr, const char *name)
{
    if (!kernel || !descr || !name)
        return 0;
    OBJHANDLE found = 0;
    for (OBJHANDLE c : ReferenceTargets(kernel, descr, REF_PRES_COLUMN)) {
        PresColumnRecord r;
        // The length test refuses a name that would fill the field or more. Stored names are cut
        // to one character less, so a longer name does not match a column by its beginning.
        if (PresColumnRead(kernel, c, &r) && std::strncmp(r.name, name, sizeof r.name) == 0 &&
            strnlen(name, sizeof r.name) < sizeof r.name)
            found = c;
    }
    return found;
}

// Turns a presentation into another kind in a fixed order: resize the block, zero it, store the
// type, then let PresDefault fill it. An unknown type or a discarded descriptor changes nothing.
void ReDefPresentation(HWND window, OBJHANDLE descr, uint16_t type)
{
    OBJectKernel *kernel = PresKernelOf(window);
    PresDescrRecord r;
    const int32_t block = PresTypeBlockSize(type);
    if (block < 0 || !PresRecordWritable(kernel, descr) || !PresDescrRead(kernel, descr, &r))
        return;
    const int32_t now = int32_t(DataSpaceSize(kernel, descr));
    // The resize takes a difference: going from a block of 24 bytes to one of 48 passes 24, and
    // the way back passes -24. If it fails, the function returns with the old type still in the
    // record.
    if (block != now && !ReSizeOBJect(kernel, descr, block - now))
        return;
    // The lock is taken after the resize, because a pointer from before it could be stale. The
    // zeroing keeps the old kind's bytes from being read as the new kind's settings.
    char *p = OBJectLock(kernel, descr);
    if (const uint32_t size = DataSpaceSize(kernel, descr))
        std::memset(DataSpaceBegin(p), 0, size);
    // Read anew because the copy above dates from before the resize.
    PresDescrRead(kernel, descr, &r);
    r.type = type;
    PresDescrWrite(kernel, descr, r);
    PresDefault(window, descr);
}

// Deletes through the undo functions, so the parts can come back together. For a descriptor its
// results, legends and columns go first; an object of another class is simply deleted itself. The
// returned value is that of the last deletion, or 0 when nothing was done.
int32_t DeletePresentation(OBJectKernel *kernel, OBJHANDLE object)
{
    // A presentation already discarded is not deleted again: its spreadsheet
    // conversations stay for the undo that brings it back.
    if (!PresRecordWritable(kernel, object))
        return 0;
    if (GetOBJectClassID(kernel, object) == CLASS_PRESDESCR) {
        for (OBJHANDLE p : ReferenceTargets(kernel, object, REF_PRES_RESULT))
            Undo_DeleteOBJect(kernel, p);
        for (OBJHANDLE l : ReferenceTargets(kernel, object, REF_PRES_LEGEND))
            Undo_DeleteOBJect(kernel, l);
        // The conversations are closed while the columns are still in the document, since the
        // descriptor's columns are what they belong to.
        DisconnectPresColumns(kernel, object);
        for (OBJHANDLE c : ReferenceTargets(kernel, object, REF_PRES_COLUMN))
            Undo_DeleteOBJect(kernel, c);
    }
    return Undo_DeleteOBJect(kernel, object);
}

OBJHANDLE GetPresFromPresent(OBJectKernel *kernel, OBJHANDLE present)
{
    if (!kernel || !present)
        return 0;
    int32_t pos = -1;
    return FirstReference(kernel, present, REF_PRES_RESULT_BACK, &pos);
}

// Makes the object with zeroed data of the size its kind needs, but links it neither to the
// descriptor nor to a map object; the caller does both. A handle that is no descriptor yields an
// object without added data.
OBJHANDLE CreatePresentObject(OBJectKernel *kernel, OBJHANDLE descr)
{
    if (!kernel)
        return 0;
    const uint16_t type = P_GetId(kernel, descr);
    const KindSizes *k = kindSizes(type);
    uint32_t data = k ? k->present : 0;
    // A pie's size depends on the number of columns at this moment: three columns add 24 bytes to
    // the kind's own size. Columns should therefore exist before the objects are made.
    if (type == PRES_PIE)
        data += 8 * uint32_t(std::max<int32_t>(C_Count(kernel, descr), 0));
    OBJHANDLE p = CreateOBJect(kernel, CLASS_PRESENT);
    if (!p)
        return 0;
    if (data) {
        const OBJHANDLE sized = ReSizeOBJectData(kernel, p, data);
        // The resize returns the handle to go on with, so p is replaced by it below. On failure
        // the old handle is still the one to delete.
        if (!sized) {
            OBJectDelete(kernel, p);
            return 0;
        }
        p = sized;
        std::memset(DataSpaceBegin(OBJectLock(kernel, p)), 0, data);
    }
    return p;
}

// An object can carry presentation objects of several presentations, so each one's back reference
// is compared with descr. The first that matches is returned, or 0.
OBJHANDLE GetPresentOfObject(OBJectKernel *kernel, OBJHANDLE object, OBJHANDLE descr)
{
    if (!kernel || !object)
        return 0;
    for (OBJHANDLE p : ReferenceTargets(kernel, object, REF_PRES_OBJECT))
        if (GetPresFromPresent(kernel, p) == descr)
            return p;
    return 0;
}

// The first bytes of the data space are read as the anchor, whatever the kind. Descr must
// therefore be of a kind that stores its point there; a ranges object, for one, begins with its
// value. The coordinates must match exactly, with no tolerance.
OBJHANDLE GetPresentAtAnchor(HWND window, int32_t x, int32_t y, OBJHANDLE descr)
{
    OBJectKernel *kernel = PresKernelOf(window);
    if (!kernel || !descr)
        return 0;
    for (OBJHANDLE p : ReferenceTargets(kernel, descr, REF_PRES_RESULT)) {
        if (DataSpaceSize(kernel, p) < sizeof(MAP_COORDPT))
            continue;
        MAP_COORDPT anchor;
        std::memcpy(&anchor, DataSpaceBegin(OBJectLock(kernel, p)), sizeof anchor);
        if (anchor.x == x && anchor.y == y)
            return p;
    }
    return 0;
}

OBJHANDLE GroupLargestMember(OBJectKernel *kernel, OBJHANDLE group)
{
    return kernel ? largestMember(kernel, group, 0) : group;
}

// Gives the point where an object's presentation is anchored. A group is represented by its
// largest member, or by its own rectangle when no member can be measured. With a kernel and a
// point the result is 1, because the rectangle's centre serves wherever the other rules give
// nothing.
int32_t ObjectAnchorPoint(OBJectKernel *kernel, OBJHANDLE object, MAP_COORDPT *point)
{
    if (!kernel || !point)
        return 0;
    if (GetOBJectClassID(kernel, object) & CLASSBIT_GROUPTREE)
        object = GroupLargestMember(kernel, object);
    switch (GetOBJectClassID(kernel, object)) {
    case CLASS_POLYGON:
        if (fanCentroid(pointsOf(kernel, object), point))
            return 1;
        break;
    case CLASS_POLYLINE: {
        // The middle of the middle segment; a single point is its own.
        const std::vector<MAP_COORDPT> p = pointsOf(kernel, object);
        if (p.empty())
            break;
        // Four points give i = 1 and the segment from the second to the third; three points also
        // give i = 1, the later of the two segments. With one point, i is 0 and the min below
        // keeps the second index at 0 too.
        const size_t i = (p.size() - 1) / 2;
        *point = midpoint(p[i], p[std::min(i + 1, p.size() - 1)]);
        return 1;
    }
    default:
        break;
    }
    // Other objects, and polygons without area: the rectangle's centre.
    const MAP_COORDRECT r = ObjectBoundRect(kernel, object);
    *point = midpoint({r.x1, r.y1}, {r.x2, r.y2});
    return 1;
}

// Draws a marker in each corner of the object's bounding rectangle. SRCINVERT combines the marks
// with what is on the screen, so drawing them again at the same place and with the same colours
// takes them off.
void PresSelectionMarks(HWND window, HDC dc, OBJHANDLE object)
{
    const _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel || !rec->displayView || !dc || !object)
        return;
    const MAP_COORDRECT bounds = ObjectBoundRect(rec->kernel, object);
    RECT r;
    if (!PM_MapToWindowRect(rec->displayView, &bounds, &r))
        return;
    // The mapping to the window can turn an axis round, so the edges are put in order before marks
    // are placed inside them.
    const int left = std::min(r.left, r.right), right = std::max(r.left, r.right);
    const int top = std::min(r.top, r.bottom), bottom = std::max(r.top, r.bottom);
    const COLORREF old = SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    const HBITMAP marker = MarkerBitmap(0);
    // The marks inside the right and lower edges are placed in 64 bits: an
    // edge at the end of the window's range puts them past it, where
    // BitmapDraw leaves them out.
    const int inRight = Saturated32(int64_t(right) - 7), inBottom = Saturated32(int64_t(bottom) - 7);
    // The markers are 7 pixels wide and high, so a right edge at 100 places its marks at 93, and
    // they end at the edge.
    const POINT corners[4] = {{left, top}, {inRight, top}, {inRight, inBottom}, {left, inBottom}};
    for (const POINT &c : corners)
        BitmapDraw(dc, marker, 7, 7, c.x, c.y, SRCINVERT);
    SetBkColor(dc, old);
    // A legend also has its four corners passed to PointsSet, here the rectangle's true corners
    // and not the positions moved inward for the markers.
    if (GetOBJectClassID(rec->kernel, object) == CLASS_LEGEND) {
        const POINT points[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        PointsSet(window, nullptr, points, 4);
    }
}

} // extern "C"
