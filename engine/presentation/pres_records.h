// The records of thematic presentations in the object store: the list of a
// map's presentations (PresList), a presentation's descriptor (PresDescr)
// with its kind's type block in its data space, its data columns
// (PresDescrCol) and the objects it draws (Present), with the record
// interface over them and the lookups the presentation kinds share.
//
// The fixed data of these classes is stored byte for byte in the map
// document and the clipboard stream: the structs below are that format.
// Their fields are read and written through copies (memcpy), never through
// pointers into an object's block.
#pragma once

#include "engine/map_export.h"
#include "engine/editing/upper_services.h"
#include "engine/kernel/coords.h"
#include "engine/kernel/kernel_types.h"
#include "platform/types.h"

#include <cstddef>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

// Presentation type ids.
inline constexpr uint16_t PRES_NONE = 1024; // made by the topics step, kind not chosen yet
inline constexpr uint16_t PRES_DOTS = 1026;
inline constexpr uint16_t PRES_RANGES = 1027;
inline constexpr uint16_t PRES_PIE = 1028;
inline constexpr uint16_t PRES_SYMBOLS = 1029;
inline constexpr uint16_t PRES_TEXT = 1030;
inline constexpr uint16_t PRES_GRID = 1031;

// Link types of a column.
inline constexpr uint16_t LINK_SHEET = 0;
inline constexpr uint16_t LINK_DDE = 1;
inline constexpr uint16_t LINK_CLIPBOARD = 2;
inline constexpr uint16_t LINK_VARIANT = 3;

// The typed references are those of kernel_types.h: REF_PRES_DESCR (list to
// descriptor), REF_PRES_COLUMN, REF_PRES_RESULT (descriptor to its
// objects), REF_PRES_OBJECT (map object to its objects), REF_PRES_LEGEND.

struct PresDescrRecord {
    uint16_t type;
    uint16_t columnWord; // columns ever appended; an attribute set's default flag
    char name[128];
};
static_assert(sizeof(PresDescrRecord) == 132 && offsetof(PresDescrRecord, name) == 4);

struct PresColumnRecord {
    char name[128];
    uint32_t link; // sheet window, DDE row range, or value array id
    uint16_t linkType;
    uint16_t reserved;
    uint32_t conversation; // DDE conversation id, set when the presentation is made
    char topic[256];
    int32_t keyColumn;   // index, or the key (X) value array id
    int32_t valueColumn; // index, or the Y value array id
};
static_assert(sizeof(PresColumnRecord) == 404);
static_assert(offsetof(PresColumnRecord, link) == 128 && offsetof(PresColumnRecord, linkType) == 132 &&
              offsetof(PresColumnRecord, conversation) == 136 && offsetof(PresColumnRecord, topic) == 140 &&
              offsetof(PresColumnRecord, keyColumn) == 396 && offsetof(PresColumnRecord, valueColumn) == 400);

// The four words of a record's rectangle from a map rectangle (which holds
// the same four, in the same order).
inline void PresBoundSet(int32_t (&to)[4], const MAP_COORDRECT &r) { std::memcpy(to, &r, sizeof to); }

struct PresentRecord {
    int32_t bound[4]; // graphic head: rectangle
    uint16_t flags;
    uint16_t zero;
    int32_t selected[2];
    uint16_t type;
    uint16_t reserved;
    uint32_t changed;
};
static_assert(sizeof(PresentRecord) == 36 && offsetof(PresentRecord, type) == 28 &&
              offsetof(PresentRecord, changed) == 32);

// Size of a kind's type block (without intervals); -1 for an id that is no
// presentation type.
int32_t PresTypeBlockSize(uint16_t type);

// A descriptor's type block: the first size bytes of its data space, copied
// out or in. False for a handle that is no descriptor of that type, or
// whose data space is shorter than the block (a damaged document); nothing
// is copied then.
MAP_EXPORT bool PresTypeBlockRead(OBJectKernel *kernel, OBJHANDLE descr, uint16_t type, void *out,
                                  size_t size);
MAP_EXPORT bool PresTypeBlockWrite(OBJectKernel *kernel, OBJHANDLE descr, uint16_t type, const void *in,
                                   size_t size);
template <typename Block>
bool PresBlockRead(OBJectKernel *kernel, OBJHANDLE descr, uint16_t type, Block *out)
{
    return PresTypeBlockRead(kernel, descr, type, out, sizeof(Block));
}
template <typename Block>
bool PresBlockWrite(OBJectKernel *kernel, OBJHANDLE descr, uint16_t type, const Block &in)
{
    return PresTypeBlockWrite(kernel, descr, type, &in, sizeof(Block));
}
// size bytes at offset in the data space of an object of the class (a
// column's style data, a presentation object's values). False, copying
// nothing, for another class or a data space that ends before them.
MAP_EXPORT bool PresDataRead(OBJectKernel *kernel, OBJHANDLE object, uint16_t classId, size_t offset,
                             void *out, size_t size);
MAP_EXPORT bool PresDataWrite(OBJectKernel *kernel, OBJHANDLE object, uint16_t classId, size_t offset,
                              const void *in, size_t size);

// The map object a data row names: the identifier code first, then the
// name; 0 for none (and for texts too long for either).
OBJHANDLE PresObjectOfKey(HWND window, const std::string &key);
// The layer "Pres_Layer" of the window's document, 0 without.
OBJHANDLE PresLayerOf(HWND window);
// A presentation object's fixed record (false for another class).
bool PresentRead(OBJectKernel *kernel, OBJHANDLE present, PresentRecord *out);
bool PresentWrite(OBJectKernel *kernel, OBJHANDLE present, const PresentRecord &in);

// The targets of the holder's references of one id, in order; an object's
// bounding rectangle; the document store of a map window (null without).
MAP_EXPORT std::vector<OBJHANDLE> PresReferenced(OBJectKernel *kernel, OBJHANDLE holder, uint16_t id);
// The kinds among an object's presentation objects that its painter draws
// with it (the record is the editing floor's, whose painters ask for it);
// its references are walked in place, not gathered.
PresKindsCarried PresKindsOf(OBJectKernel *kernel, OBJHANDLE object);
MAP_EXPORT MAP_COORDRECT PresBoundsOf(OBJectKernel *kernel, OBJHANDLE object);
OBJectKernel *PresKernelOf(HWND window);

// Copies of the records (false for a handle of another class).
bool PresDescrRead(OBJectKernel *kernel, OBJHANDLE descr, PresDescrRecord *out);
bool PresDescrWrite(OBJectKernel *kernel, OBJHANDLE descr, const PresDescrRecord &in);
MAP_EXPORT bool PresColumnRead(OBJectKernel *kernel, OBJHANDLE column, PresColumnRecord *out);
bool PresColumnWrite(OBJectKernel *kernel, OBJHANDLE column, const PresColumnRecord &in);

extern "C" {

MAP_EXPORT OBJHANDLE CreatePresDescr(OBJectKernel *kernel, uint16_t type, const char *name);
MAP_EXPORT uint16_t P_GetId(OBJectKernel *kernel, OBJHANDLE descr);
MAP_EXPORT int32_t P_Count(OBJectKernel *kernel, OBJHANDLE presList);
MAP_EXPORT OBJHANDLE P_GetNth(OBJectKernel *kernel, OBJHANDLE presList, int32_t n);
// Copies the name, cut to size - 1 characters and a NUL; nothing for a
// size below 1.
MAP_EXPORT void P_GetName(OBJectKernel *kernel, OBJHANDLE descr, char *buffer, int32_t size);
// Stores at most 127 characters and a NUL; the rest of the field is zeroed.
void P_SetName(OBJectKernel *kernel, OBJHANDLE descr, const char *name);
MAP_EXPORT int32_t C_Count(OBJectKernel *kernel, OBJHANDLE descr);
MAP_EXPORT OBJHANDLE C_GetNth(OBJectKernel *kernel, OBJHANDLE descr, int32_t n);
MAP_EXPORT void C_GetName(OBJectKernel *kernel, OBJHANDLE column, char *buffer, int32_t size);
MAP_EXPORT void C_SetName(OBJectKernel *kernel, OBJHANDLE column, const char *name);
// The column's link type; 0 for a handle that is no column.
MAP_EXPORT uint16_t P_GetLinkType(OBJectKernel *kernel, OBJHANDLE column);
MAP_EXPORT OBJHANDLE CreatePresCol(OBJectKernel *kernel, OBJHANDLE descr);
MAP_EXPORT void FillPresCol(OBJectKernel *kernel, OBJHANDLE column, int32_t valueColumn, const char *name,
                            int32_t link, uint16_t linkType, const char *topic, int32_t keyColumn);
MAP_EXPORT OBJHANDLE FindColName(OBJectKernel *kernel, OBJHANDLE descr, const char *name);
MAP_EXPORT void ReDefPresentation(HWND window, OBJHANDLE descr, uint16_t type);
MAP_EXPORT void PresDefault(HWND window, OBJHANDLE descr);
// Undoable deletion; the caller closes the undo step. 0 when nothing was
// recorded.
MAP_EXPORT int32_t DeletePresentation(OBJectKernel *kernel, OBJHANDLE object);
OBJHANDLE GetPresFromPresent(OBJectKernel *kernel, OBJHANDLE present);
// A new presentation object with the data space the descriptor's kind
// keeps in it: dot density, text and grid 8 bytes, ranges and symbols 16,
// pies 8 + 8 per column; none for other kinds. 0 when it cannot be made.
OBJHANDLE CreatePresentObject(OBJectKernel *kernel, OBJHANDLE descr);
OBJHANDLE GetPresentOfObject(OBJectKernel *kernel, OBJHANDLE object, OBJHANDLE descr);
OBJHANDLE GetPresentAtAnchor(HWND window, int32_t x, int32_t y, OBJHANDLE descr);
// The point at which a pie, symbol or text is placed for the object. 1; 0
// for a null kernel or point.
int32_t ObjectAnchorPoint(OBJectKernel *kernel, OBJHANDLE object, MAP_COORDPT *point);
// The member of the group that is largest (polygons and texts by area,
// polylines by length; the first of equal ones); the group itself when no
// member was measured.
OBJHANDLE GroupLargestMember(OBJectKernel *kernel, OBJHANDLE group);
void PresSelectionMarks(HWND window, HDC dc, OBJHANDLE object);

} // extern "C"
