// What the map control and its hosts agree on: the class and interface ids,
// the ProgIDs, the members of the control's dispatch interface IMap with
// their dispatch ids, the dispatch ids of its event interface IMapEvents and
// the command numbers of Command. The control serves its members from here,
// the editor calls them from here and the editor tests' fake control answers
// them from here. Stored documents, scripts and hosts rely on every name and
// number: none of them may change.
#pragma once

#include "platform/automation_dispatch.h"
#include "platform/automation_guid.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// Expands one macro list of members twice, into the enumerators of MapMember::Id and into the rows
// of kMapMembers, so that an id and its row cannot drift apart. MapMemberOf searches the rows by
// id, MapMemberName reads the name from the row it finds, and MapMemberInfo copies a row over a
// MemberInfo whose remaining fields the caller has filled. The table is built by constexpr code,
// so a row with too many argument types stops the build. The class ids, event ids and command
// numbers around it are plain constants that nothing here computes with.
inline constexpr CLSID kMapCtrlClsid = {
    0x2CD73567, 0x4AC1, 0x11D1, {0x85, 0xD5, 0x00, 0xA0, 0x24, 0x57, 0x17, 0xF8}};
// The three ids differ only in the last byte of their first field: 65 for this interface, 66 for
// the events, 67 for the class. A mix-up is easy to overlook and compiles wherever the types allow
// it.
inline constexpr IID kIMapIid = {
    0x2CD73565, 0x4AC1, 0x11D1, {0x85, 0xD5, 0x00, 0xA0, 0x24, 0x57, 0x17, 0xF8}};
inline constexpr IID kIMapEventsIid = {
    0x2CD73566, 0x4AC1, 0x11D1, {0x85, 0xD5, 0x00, 0xA0, 0x24, 0x57, 0x17, 0xF8}};

// This ProgID ends in .1; the ones below have no such suffix.
inline constexpr const char *kMapCtrlProgId = "KRTMAP.MapCtrl.1";
// The free-standing objects a host makes for the control's members.
inline constexpr const char *kKrtPointProgId = "KrtLib.KrtPoint";
inline constexpr const char *kKrtRectProgId = "KrtLib.KrtRect";
inline constexpr const char *kKrtPolyProgId = "KrtLib.KrtPoly";
inline constexpr const char *kKrtTextProgId = "KrtLib.KrtText";
inline constexpr const char *kKrtRasterProgId = "KrtLib.KrtRaster";
inline constexpr const char *kKrtLayerProgId = "KrtLib.KrtLayer";
inline constexpr const char *kKrtGroupProgId = "KrtLib.KrtGroup";

// The members of IMap: X(kind, name, dispatch id, type, argument types...),
// the type being a property's or a method's result (VT_EMPTY: none; a
// VT_VARIANT argument takes any value). Properties 1 to 17 and
// methods 18 to 48 are their positions in the control's dispatch table;
// Refresh and AboutBox have the stock ids, PictureComplete one apart.
#define MAP_CONTROL_MEMBERS(X)                                                                               \
    X(Property, MapObjects, 1, VT_DISPATCH)                                                                  \
    X(Property, MapLayers, 2, VT_DISPATCH)                                                                   \
    X(Property, Selection, 3, VT_DISPATCH)                                                                   \
    X(Property, Page, 4, VT_VARIANT)                                                                         \
    X(Property, Name, 5, VT_BSTR)                                                                            \
    X(Property, FileName, 6, VT_BSTR)                                                                        \
    X(Property, OffscreenDrawing, 7, VT_BOOL)                                                                \
    X(Property, IsModified, 8, VT_BOOL)                                                                      \
    X(Property, MapScale, 9, VT_R8)                                                                          \
    X(Property, OriginX, 10, VT_I4)                                                                          \
    X(Property, OriginY, 11, VT_I4)                                                                          \
    X(Property, OriginAlignment, 12, VT_I2)                                                                  \
    X(Property, UndoRedo, 13, VT_DISPATCH)                                                                   \
    X(Property, MapIDs, 14, VT_DISPATCH)                                                                     \
    X(Property, MapTexts, 15, VT_DISPATCH)                                                                   \
    X(Property, MapPolygons, 16, VT_DISPATCH)                                                                \
    X(Property, MapPolylines, 17, VT_DISPATCH)                                                               \
    X(Property, PictureComplete, 64, VT_BOOL)                                                                \
    X(Method, Open, 18, VT_I4, VT_VARIANT)                                                                   \
    X(Method, ShowScrolls, 19, VT_BOOL, VT_BOOL, VT_BOOL)                                                    \
    X(Method, QuerySelection, 20, VT_I4, VT_I4)                                                              \
    X(Method, QueryAllObjects, 21, VT_I4, VT_I4)                                                             \
    X(Method, QueryByMapPoint, 22, VT_I4, VT_I4, VT_VARIANT)                                                 \
    X(Method, WindowToMap, 23, VT_I4, VT_VARIANT, VT_VARIANT)                                                \
    X(Method, MapToWindow, 24, VT_I4, VT_VARIANT, VT_VARIANT)                                                \
    X(Method, QueryByWndPoint, 25, VT_I4, VT_I4, VT_VARIANT)                                                 \
    X(Method, WindowToMapRect, 26, VT_I4, VT_VARIANT, VT_VARIANT)                                            \
    X(Method, MapToWindowRect, 27, VT_I4, VT_VARIANT, VT_VARIANT)                                            \
    X(Method, QueryByMapRect, 28, VT_I4, VT_I4, VT_VARIANT, VT_BOOL)                                         \
    X(Method, QueryByWndRect, 29, VT_I4, VT_I4, VT_VARIANT, VT_BOOL)                                         \
    X(Method, Command, 30, VT_I4, VT_I4)                                                                     \
    X(Method, Close, 31, VT_I4)                                                                              \
    X(Method, Import, 32, VT_I4, VT_I4)                                                                      \
    X(Method, Export, 33, VT_I4, VT_I4)                                                                      \
    X(Method, UnitsGet, 34, VT_I4, VT_I4)                                                                    \
    X(Method, UnitsSet, 35, VT_EMPTY, VT_I4, VT_I4)                                                          \
    X(Method, UnitStringGet, 36, VT_BSTR, VT_I4, VT_I4)                                                      \
    X(Method, Refresh, DISPID_REFRESH, VT_EMPTY)                                                             \
    X(Method, Zoom, 37, VT_I4, VT_VARIANT, VT_BOOL)                                                          \
    X(Method, Save, 38, VT_I4, VT_VARIANT)                                                                   \
    X(Method, PointUTMtoMGRS, 39, VT_BSTR, VT_I4, VT_I4)                                                     \
    X(Method, CopyToClipboard, 40, VT_EMPTY, VT_VARIANT, VT_I2, VT_I2)                                       \
    X(Method, ExportRasterRect, 41, VT_EMPTY, VT_VARIANT, VT_BSTR, VT_I2, VT_I2, VT_I2, VT_VARIANT)          \
    X(Method, Buffering, 42, VT_BOOL, VT_I4, VT_I4, VT_I4, VT_I4, VT_I4, VT_I4, VT_I4)                       \
    X(Method, MapToWorld, 43, VT_I4, VT_VARIANT, VT_VARIANT)                                                 \
    X(Method, WorldToMap, 44, VT_I4, VT_VARIANT, VT_VARIANT)                                                 \
    X(Method, MapToWorldRect, 45, VT_I4, VT_VARIANT, VT_VARIANT)                                             \
    X(Method, WorldToMapRect, 46, VT_I4, VT_VARIANT, VT_VARIANT)                                             \
    X(Method, ExportEx, 47, VT_I4, VT_BSTR, VT_BSTR, VT_BOOL)                                                \
    X(Method, ImportEx, 48, VT_I4, VT_BSTR, VT_BSTR, VT_BOOL)                                                \
    X(Method, AboutBox, DISPID_ABOUTBOX, VT_EMPTY)

// Set by the longest argument list in the table: Buffering takes seven, ExportRasterRect comes
// next with six. A member with more needs this raised first.
inline constexpr size_t kMapMemberMaxParams = 7;

// A member of IMap by its name in the code: MapMember::FileName is 6.
struct MapMember {
// Keeps only the name and the id of a row; the variadic tail swallows the types, so rows of
// different lengths fit. X(Property, MapScale, 9, VT_R8) becomes MapScale = 9.
#define MAP_MEMBER_ID(kind, name, id, ...) name = id,
    // The enumerators share the struct's scope with the fields below, so an interface member
    // spelled exactly kind, name, id, type or params would clash. Name and name differ in case and
    // can stand together. DISPID as the underlying type leaves room for the stock ids, which are
    // negative.
    enum Id : DISPID { MAP_CONTROL_MEMBERS(MAP_MEMBER_ID) };
#undef MAP_MEMBER_ID
    // Decides with the id how the member is reached; it comes from the first column of the list.
    MemberKind kind;
    // Views a string literal in the rows of kMapMembers, so it stays valid for the whole run.
    std::string_view name;
    // Must be unique in the table, because a lookup stops at the first row that has it.
    Id id;
    VARTYPE type;
    // Slots past paramCount are zero, which reads as VT_EMPTY; go through Params() so as not to
    // take them for arguments.
    std::array<VARTYPE, kMapMemberMaxParams> params;
    size_t paramCount;

    // Cuts the fixed array down to the slots in use. The span points into this object: rows of
    // kMapMembers last as long as the program, but a span taken from a temporary would dangle.
    constexpr std::span<const VARTYPE> Params() const { return {params.data(), paramCount}; }
};

// Packs a varying number of argument types into the fixed array and records how many there were.
// The cast to VARTYPE is needed because a narrowing conversion of a function parameter is not
// allowed inside braces. Zoom passes VT_VARIANT and VT_BOOL after its result type and gets a count
// of 2; Close passes nothing more and gets a zeroed array and a count of 0.
template <class... P>
constexpr MapMember MapMemberRow(MemberKind kind, std::string_view name, MapMember::Id id, VARTYPE type,
                                 P... params)
{
    // Surplus initialisers would fail to compile anyway; this check names the limit that was
    // passed.
    static_assert(sizeof...(P) <= kMapMemberMaxParams);
    return {kind, name, id, type, {VARTYPE(params)...}, sizeof...(P)};
}

// The second expansion ignores the id column and takes MapMember::name instead, so the enum stays
// the one source of ids. The first value after it fills type and the rest become the argument
// pack. Rows keep the order of the list, which is not the order of ids: PictureComplete (64)
// stands before Open (18), and Refresh between 36 and 37. An id is therefore no index into this
// array.
inline constexpr MapMember kMapMembers[] = {
#define MAP_MEMBER_ROW(kind, name, id, ...)                                                                  \
    MapMemberRow(MemberKind::kind, #name, MapMember::name, __VA_ARGS__),
    MAP_CONTROL_MEMBERS(MAP_MEMBER_ROW)
#undef MAP_MEMBER_ROW
};

// The contract's row of a member; in a constant expression an id without
// one does not compile.
constexpr const MapMember &MapMemberOf(MapMember::Id id)
{
    // A linear search, since the ids have gaps and the stock ones lie outside the run from 1 to
    // 48.
    for (const MapMember &m : kMapMembers)
        if (m.id == id)
            return m;
    // A throw cannot be part of a constant expression, which is what stops the build for an
    // unknown id. At run time the same line throws a const char *, which a handler for
    // std::exception does not catch.
    throw "not a member of IMap";
}

// The member as the interface names it.
constexpr std::string_view MapMemberName(MapMember::Id id) { return MapMemberOf(id).name; }

// A member-table entry of IMap: the contract's name, id, kind and types,
// the handlers and the rest as given.
inline MemberInfo MapMemberInfo(MapMember::Id id, MemberInfo m)
{
    // An id without a row throws here, before any field is overwritten.
    const MapMember &c = MapMemberOf(id);
    // The contract wins over whatever the caller put into these five fields; the other fields of m
    // pass through untouched.
    m.name = c.name;
    m.dispid = c.id;
    m.kind = c.kind;
    m.type = c.type;
    // Replaces the list, so argument types the caller had entered are dropped, not added to.
    m.params.assign(c.Params().begin(), c.Params().end());
    // m is this function's own copy: the caller sees the filled entry only through the result.
    return m;
}

// Dispatch ids of IMapEvents.
enum MapEventDispid : DISPID {
    // These ids are counted apart from those of IMap: 1 is this event here and MapObjects there.
    EVENT_QUERYSELECTION = 1,
    EVENT_QUERYALLOBJECTS = 2,
    EVENT_QUERYBYMAPPOINT = 3,
    // The order is not that of the methods with matching names: here MAPRECT (4) comes before
    // WNDPOINT (5), while in IMap QueryByWndPoint (25) comes before QueryByMapRect (28). No fixed
    // offset turns one id into the other.
    EVENT_QUERYBYMAPRECT = 4,
    EVENT_QUERYBYWNDPOINT = 5,
    EVENT_QUERYBYWNDRECT = 6,
    EVENT_COMMANDSTATECHANGED = 7,
    EVENT_MOUSEEVENT = 8,
    EVENT_SELECTIONCHANGED = 9,
    EVENT_DISPLAYSCALECHANGED = 10,
    EVENT_PROGRESS = 11,
    EVENT_UNDOREDOCAPTION = 12,
    EVENT_HELPCALL = 13,
    EVENT_OBJECTADD = 14,
    EVENT_GPSREINITSETTING = 15,
    EVENT_GPSSTOP = 16,
};

// Command state flags and query markers (MapConstants).
inline constexpr int32_t mc_CommandFlagActive = 1;
// Each state and its opposite have a bit of their own, so the flags can be combined: 1 | 4 = 5 is
// active and enabled, 2 | 8 = 10 is neither.
inline constexpr int32_t mc_CommandFlagNotActive = 2;
inline constexpr int32_t mc_CommandFlagEnabled = 4;
inline constexpr int32_t mc_CommandFlagDisabled = 8;
// Compare the markers as whole values. In two's complement -1 has every bit set and -2 all but the
// lowest, so masking either with the flags above would give a match.
inline constexpr int32_t mc_BeginOfObjects = -2;
inline constexpr int32_t mc_EndOfObjects = -1;

// MapCommandConstants, and the further command numbers without a member.
enum MapCommand : int32_t {
    // The values are written out one by one, so adding or removing a line shifts no other number.
    // The underlying int32_t fits the VT_I4 argument of the Command method.
    mCmdDeselect = 400,
    mCmdZoomIn = 401,
    mCmdZoomOut = 402,
    mCmdPolyline = 403,
    mCmdPolygon = 404,
    mCmdPolygonUnion = 405,
    mCmdPolygonIntersection = 406,
    mCmdPolygonComplement = 407,
    mCmdNodeDrag = 408,
    mCmdNodePlane = 409,
    mCmdNodeCut = 410,
    mCmdNodeJoin = 411,
    mCmdMultiselectionGroup = 412,
    mCmdMultiselectionUngroup = 413,
    mCmdMultiselectionMoveToLayer = 414,
    mCmdObjectCopy = 415,
    mCmdObjectMove = 416,
    mCmdObjectGisInfo = 417,
    mCmdObjectIdentification = 418,
    mCmdObjectDiscard = 419,
    mCmdSelectEnclosed = 420,
    mCmdSelectNeighbours = 421,
    mCmdPan = 422,
    mCmdText = 423,
    mCmdLegend = 424,
    mCmdNail = 425,
    mCmdTransformation = 426,
    mCmdReducing = 427,
    mCmdLayersSetup = 428,
    mCmdPageSetup = 429,
    mCmdPrinterSetup = 430,
    mCmdProjectionSetup = 431,
    mCmdViewAllObjects = 432,
    mCmdViewPage = 433,
    mCmdViewSelectedObjects = 434,
    mCmdViewRefresh = 435,
    mCmdObjectBrowser = 436,
    // The run has holes: 437 to 440, 452, 453, 456 and 457 have no enumerator, so not every number
    // from 400 to 476 is a MapCommand name.
    mCmdPresentation = 441,
    mCmdFileImport = 442,
    mCmdFileExport = 443,
    mCmdPrint = 444,
    mCmdSettingsDialog = 445,
    mCmdObjectCut = 446,
    mCmdObjectCopyAll = 447,
    mCmdObjectPaste = 448,
    mCmdPasteSpecial = 449,
    mCmdPasteText = 450,
    mCmdPasteBitmap = 451,
    mCmdSaveSelection = 454,
    mCmdPolygonXOR = 455,
    mCmdPasteHere = 458,
    mCmdUndo = 459,
    mCmdUndoList = 460,
    mCmdRedo = 461,
    mCmdRedoList = 462,
    mCmdBuffering = 463,
    mCmdTestDataSheet = 464,
    mCmdMapExpert = 465,
    mCmdConvertPolygon = 466,
    mCmdRectangle = 467,
    mCmdCircularSelection = 468,
    mCmdFitPage = 469,
    mCmdExtended1 = 470,
    mCmdDeselectObjects = 471,
    mCmdDeselectTool = 472,
    mCmdCopyAllSecondMode = 473,
    mCmdArrow = 474,
    mCmdCircle = 475,
    mCmdPastePage = 476,
    // This number and the next lie far outside the run from 400 to 476; a range check on that run
    // misses both.
    mCmdRastersManagement = 4001,
    // Too large for a signed 16-bit variable, where it would turn into -32606; keep command
    // numbers in 32 bits.
    mCmdCentrePage = 32930,
};
