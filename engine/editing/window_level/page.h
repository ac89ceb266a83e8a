// The page of a map window: the sheet of paper the map is printed on,
// placed on the map. The page set-up block (paper, orientation, margins)
// belongs to the window record; the page object (origin, extension and the
// page and printable rectangles) lives alone on a hidden layer of the
// window's store.
#pragma once

#include "engine/map_export.h"
#include "engine/kernel/kernel_types.h"
#include "engine/kernel/coords.h"
// PageGetFromWindow, PageLayerGetFromLayers
#include "engine/kernel/layers.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/page_setup_block.h"
#include "platform/types.h"

#include <cstddef>
#include <cstdint>

struct PresentationManager;
struct GraphDispl;

// The page set-up block (VPSetup) and what it stands for are the window
// record's: engine/kernel/page_setup_block.h.

// ---------------------------------------------------------------------------
// Page object fixed data (class 22, 176 bytes). Stored in map files and
// possibly misaligned inside its block: fields are reached with
// LoadField/StoreField at the offsets of this struct.
struct PageRecord {
    MAP_COORDRECT bound; // map coordinates
    uint16_t graphFlags; // 7 at creation
    uint16_t zero;
    MAP_COORDPT selected; // (0x7FFFFFFF, 0x7FFFFFFF) when none
    uint8_t unused[12];
    int32_t selectedHandle;  // 0..15, -1 none
    MAP_COORDRECT page;      // world coordinates, y1 the lower edge
    MAP_COORDRECT printable; // the page less the margins
    MAP_COORDPT origin;      // lower-left corner
    MAP_COORDPT extension;   // width and height
    uint8_t reserved[84];
};
static_assert(sizeof(PageRecord) == 176);
static_assert(offsetof(PageRecord, graphFlags) == 16 && offsetof(PageRecord, selected) == 20 &&
              offsetof(PageRecord, selectedHandle) == 40 && offsetof(PageRecord, page) == 44 &&
              offsetof(PageRecord, printable) == 60 && offsetof(PageRecord, origin) == 76 &&
              offsetof(PageRecord, extension) == 84 && offsetof(PageRecord, reserved) == 92);

inline constexpr uint32_t PAGE_FIXED_SIZE = 176;
inline constexpr int PAGE_HANDLE_COUNT = 16;
// The smallest printable width and height a handle drag may leave.
inline constexpr int32_t PAGE_MIN_PRINTABLE = 20;

// Copies of the page object's fields; false when the handle is not a page.
MAP_EXPORT bool PageRead(OBJectKernel *kernel, OBJHANDLE page, PageRecord *out);
// Whether the page's rectangle spans its origin and extension, within the
// 32-bit coordinates.
MAP_EXPORT bool PageIsWhole(const PageRecord &page);
// Puts the page object's fields back as read; false when not a page.
bool PageRestore(OBJectKernel *kernel, OBJHANDLE page, const PageRecord &record);

// ---------------------------------------------------------------------------
// Finding and creating
MAP_EXPORT OBJHANDLE PageCreate(OBJectKernel *kernel, OBJHANDLE object);

// Origin and extension
int PageSetOrgExt(OBJectKernel *kernel, OBJHANDLE page, const MAP_COORDPT *origin,
                  const MAP_COORDPT *extension);
int PageGetOrgExt(OBJectKernel *kernel, OBJHANDLE page, MAP_COORDPT *origin, MAP_COORDPT *extension);
// Origin and extension of the window's page in map units: 1, or 0 when the
// window has no page (outputs untouched); 1 without doing anything for a
// null argument.
MAP_EXPORT int PageGetOrgExtInWindow(HWND window, MAP_COORDPT *origin, MAP_COORDPT *extension);
int PageSetOrgExtInWindow(HWND window, const MAP_COORDPT *origin, const MAP_COORDPT *extension);

// Recomputing
// The part of a page's extent along one axis that a margin takes:
// margin / paper length x extent, truncated, in whole numbers so that every
// caller (the window's recompute, the page setup's working copy) gets the
// same unit; 0 for a paper length that is not positive.
int64_t PageMarginPart(int32_t margin, int64_t paperLength, int64_t extent);
// paper: oriented size in tenths of a millimetre; margins: left, top,
// right, bottom in the same unit.
void PageFromOrgExt(OBJectKernel *kernel, OBJHANDLE page, const POINT *paper, const RECT *margins);
void PageSetBoundingRectangle(OBJectKernel *kernel, PresentationManager *view, OBJHANDLE page);
void PageFromParams_New(HWND window, OBJHANDLE page, const POINT *paper, const RECT *margins);
void PageRecalcFromSetup(HWND window, OBJHANDLE page);
// The window's page as it stands (zeros without a page), and the repaint of
// where it stood and where it stands when it changed since: a page moved,
// sized or given new margins is announced with GRM_INVALIDATE, which paints
// nothing, so the functions a host calls ask for the repaint here.
PageRecord PageOfWindow(HWND window);
void PageRepaintChange(HWND window, const PageRecord &before);
// Recomputes the window's page from its set-up block; the page or 0.
OBJHANDLE PageUpdateInWindow(HWND window);
MAP_EXPORT int PageFitToAllObjects(HWND window);
// Shifts the origin and recomputes: 1; 0, and nothing moved, for no shift or
// one that would carry the page past the coordinates' end.
MAP_EXPORT int PageMoveOrigin(OBJectKernel *kernel, OBJHANDLE page, int32_t dx, int32_t dy);
// Whether the origin shifted by (dx, dy) stays on the plane: 1 or 0 (0 for
// no page).
int PageMoveOriginFits(OBJectKernel *kernel, OBJHANDLE page, int64_t dx, int64_t dy);
// PageMoveOrigin for a shift of up to 33 bits: 1 when the page moved; 0 and
// nothing changed for no shift or one that would leave the plane.
int PageMoveOriginBy(OBJectKernel *kernel, OBJHANDLE page, int64_t dx, int64_t dy);

// A copy of the window's block; false when it has none or it cannot be read.
MAP_EXPORT bool VPSetupRead(HWND window, VPSetup *out);

// The page's scale as the denominator N of 1:N: map length per paper length.
// paperX and paperY are the oriented paper's sides in tenths of a
// millimetre; factor and kind are those of the view's world unit. A length
// unit compares the page's width with the paper's; an angle unit its height,
// measured along a meridian. False when the unit is neither; N is left as it
// was when the paper side it needs is not positive.
bool PageScaleOf(const MAP_COORDPT &extension, double paperX, double paperY, double factor, int32_t kind,
                 double *scale);
// N of the window's page by its set-up block and page object, in its
// display view's world unit; 0 when the window has no page or no such unit.
double PageScaleDenominatorInWindow(HWND window);

// The block turned to the other orientation: the margins turn with the
// sheet, so that each stays on the same edge of the paper. Turning twice
// gives the block back.
VPSetup VPSetupTurned(const VPSetup &setup);
// Which way a shape lies: VP_ORIENT_LANDSCAPE when wider than tall,
// VP_ORIENT_PORTRAIT when taller than wide, 0 for a square.
int32_t ShapeOrientation(int64_t width, int64_t height);
// The way the sheet of a block lies (its paper as oriented), and the way a
// page object's extension lies.
int32_t VPSetupShapeOrientation(const VPSetup &setup);
int32_t PageShapeOrientation(const PageRecord &page);

// ---------------------------------------------------------------------------
// Handles: 0..7 on the page rectangle, 8..15 on the printable rectangle.
// 1 and the position in world coordinates; 0 for a bad handle or page.
// handle -1 stands for the selected one.
MAP_EXPORT int PageHandlePosition(OBJectKernel *kernel, OBJHANDLE page, int handle, MAP_COORDPT *out);
MAP_COORDPT PageMoveHandle(OBJectKernel *kernel, OBJHANDLE page, int handle, MAP_COORDPT point,
                           int recompute);
// 1 and the handle's world position when a handle lies within the view's
// pick radius of the window point; else 0.
int PageHandleHitTest(OBJectKernel *kernel, OBJHANDLE page, PresentationManager *view,
                      const POINT *windowPoint, MAP_COORDPT *out);

// Drawing, called by the object display pipeline.
int PageDisplay(HWND window, HDC dc, OBJHANDLE page, uint32_t mode, const GraphDispl *attributes);

// Class procedure of the page object.
LRESULT PageProc(OBJectKernel *kernel, OBJHANDLE sender, OBJHANDLE receiver, uint16_t subCode,
                 uint16_t message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Filled by the reader of version-4 documents, an outside module that binds
// them by name.
extern "C" {
MAP_EXPORT int VP_InitFromVer4(HWND window, const char *paperName, int32_t width, int32_t height,
                               int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t paperNumber,
                               int32_t orientation);
MAP_EXPORT int Page_InitFromVer4(HWND window, int32_t boundX1, int32_t boundY1, int32_t boundX2,
                                 int32_t boundY2, int32_t pageX1, int32_t pageY1, int32_t pageX2,
                                 int32_t pageY2, int32_t printX1, int32_t printY1, int32_t printX2,
                                 int32_t printY2, int32_t originX, int32_t originY, int32_t extX,
                                 int32_t extY);
}
