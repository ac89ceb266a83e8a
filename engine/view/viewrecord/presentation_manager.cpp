/*
 * Sets up, copies, saves, restores and tears down the view record of a map window, and gathers the
 * area waiting to be repainted. A saved projection goes through PM_InitFromInitStruct, which loads
 * its module or, when that fails, keeps the structure as pending; PM_GetInitStruct then hands that
 * same structure back for saving. PM_Constructor or PM_Copy must fill a record before other calls
 * use it, and PM_Destructor releases what the record holds but not the record itself.
 */
#include "engine/view/viewrecord/presentation_manager.h"

#include "platform/global_memory.h"
#include "platform/message_box.h"
#include "platform/module.h"
#include "platform/text_codec.h"
#include "platform/window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// PM_Copy also relies on this, to replace the source's buffer records that its byte copy brought
// along.
void InitBuffers(PresentationManager *view)
{
    BufferInit(&view->worldPoints, 0, 8, 20);
    BufferInit(&view->clippedPoints, 0, 8, 20);
    BufferInit(&view->pointCodes, 0, 1, 20);
}

// Copies text into a fixed field: at most field - 1 characters and a zero.
void CopyField(char *field, size_t size, const char *text)
{
    // The size must be at least 1, since size - 1 is unsigned; a null text gives an empty field.
    const size_t n = text ? std::min(std::strlen(text), size - 1) : 0;
    if (n)
        std::memcpy(field, text, n);
    field[n] = '\0';
}

// A version-4 unit number in this version's numbering.
int RenumberVer4Unit(int unit)
{
    // Negative numbers pass unchanged. The other ranges never collide: 0..2 become 6..8, 3..7
    // become 1..5, and 8 upwards becomes 9 upwards.
    if (unit < 0)
        return unit;
    if (unit <= 2)
        return unit + 6;
    if (unit <= 7)
        return unit - 2;
    return unit + 1;
}

// Disconnecting a conversation: no link manager of this engine ever opens
// one, so there is nothing to tell a server; the entry is simply closed.
int DdeLinkMgrTerminate(DdeLinkManagerState *links)
{
    // The stored count is held to the 20 entries of the array, so a wrong count cannot lead the
    // loop past its end.
    const int count = std::clamp(links->count, 0, 20);
    for (int i = 0; i < count; ++i) {
        DdeLinkEntry &e = links->entries[i];
        e.conversation = 0;
        e.connected = 0;
        if (e.memory) {
            GlobalFree(e.memory);
            // Cleared so that a second tear-down does not free the block again.
            e.memory = 0;
        }
    }
    links->active = 0;
    return 1;
}

} // namespace

RECT UnionRectOf(const RECT &a, const RECT &b)
{
    // Zero width or height counts as empty, and so does an inverted rectangle.
    const bool aEmpty = a.right <= a.left || a.bottom <= a.top;
    const bool bEmpty = b.right <= b.left || b.bottom <= b.top;
    // Without this, joining {0,0,0,0} with {10,10,20,20} would stretch the result to the origin;
    // here it gives {10,10,20,20}.
    if (aEmpty)
        return bEmpty ? RECT{0, 0, 0, 0} : b;
    if (bEmpty)
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

int PM_Constructor(PresentationManager *view)
{
    // Everything not set below starts at zero, including the link entries, the pending flag and
    // the erased rectangle.
    std::memset(view, 0, sizeof *view);
    ProjMan_InitProjection(&view->projection);
    ProjMan_SetDefaultUnits(&view->projection);
    WorldRectInit(&view->worldRect);
    WorldRectInit(&view->allObjectsRect);
    view->scale = 1.0;
    view->inverseScale = 1.0;
    view->screenWidthMm = 274;
    view->screenHeightMm = 206;
    view->resizeMode = 2;
    view->clipFlag = 1;
    view->hScrollRange = view->vScrollRange = 1024;
    // Half of the 1024 range, so both scroll bars start centred.
    view->hScrollPos = view->vScrollPos = 512;
    view->lineStep = 0.0625;
    view->pageStep = 0.9;
    view->vMargin = view->hMargin = 1;
    view->pickRadius = 3;
    InitBuffers(view);
    return 1;
}

int PM_Destructor(PresentationManager *view)
{
    DdeLinkMgrTerminate(&view->links);
    ProjMan_FreeProjection(&view->projection);
    BufferDelete(&view->worldPoints);
    BufferDelete(&view->clippedPoints);
    BufferDelete(&view->pointCodes);
    return 1;
}

int PM_Copy(PresentationManager *destination, const PresentationManager *source)
{
    // Scale, scroll state and any pending projection are meant to come across as plain bytes; the
    // steps below replace the members that own something.
    std::memcpy(static_cast<void *>(destination), source, sizeof *destination);
    InitBuffers(destination);
    // The link conversations stay with the source: a copy must not free them.
    std::memset(&destination->links, 0, sizeof destination->links);
    // The byte copy carried over the source's module handle and instance data. They are reset
    // first so that the copy gets its own rather than sharing the source's.
    ProjMan_InitProjection(&destination->projection);
    // A projection that cannot be loaded again leaves the copy without one:
    // that is a failure, not a copy.
    return ProjMan_CopyProjection(&destination->projection, &source->projection);
}

int PM_Setup(PresentationManager *view) { return view->projection.Setup(0, view->projection.hInstanceData); }

int PM_GetInitStruct(PresentationManager *view, PM_InitStructTag *init)
{
    const ProjectionTag &p = view->projection;
    // A pending structure counts only while no module is loaded; a loaded one takes precedence.
    if (!p.hLib && view->hasPendingProjection) {
        *init = view->pendingProjection;
        return 1;
    }
    CopyCoordinateSystems(*init, p);
    // An empty path is how the structure says "no projection", and PM_InitFromInitStruct reads it
    // that way.
    init->modulePath[0] = '\0';
    init->parameterText[0] = '\0';
    std::memset(init->reserved, 0, sizeof init->reserved);
    if (!p.hLib)
        return 1;
    // The module's full path when it fits the field; otherwise (a long
    // modules folder) its bare file name, which is all a load reads of it.
    char path[260] = {};
    const DWORD length = GetModuleFileNameA(p.hLib, path, sizeof path);
    // A path of up to 258 characters fits the 259-byte field with its zero. A truncated one
    // returns the buffer size, 260, and so takes the fallback.
    if (length > 0 && length < 259) {
        CopyField(init->modulePath, 259, path);
    } else if (const std::string name = ProjectionModuleFileName(&p); !name.empty()) {
        CopyField(init->modulePath, 259, name.c_str());
    } else {
        ProjMan_Warning("can't find module name");
    }
    tagProjInfo info{};
    if (view->projection.GetProjInfo(p.hInstanceData, &info)) {
        info.text[sizeof info.text - 1] = '\0';
        CopyField(init->parameterText, 511, info.text);
    }
    return 1;
}

int PM_InitFromInitStruct(PresentationManager *view, const PM_InitStructTag *init)
{
    // Copied first: the caller may pass the view's own kept structure.
    const PM_InitStructTag saved = *init;
    // The old module is released before the new one is tried, so a failed load leaves the view
    // with neither.
    ProjectionTag &p = view->projection;
    ProjMan_FreeProjection(&p);
    view->hasPendingProjection = 0;
    CopyCoordinateSystems(p, saved);
    char path[260];
    // The saved field may lack a terminator, so its length is bounded before a string is made of
    // it.
    CopyField(path, sizeof path, std::string(saved.modulePath, strnlen(saved.modulePath, 259)).c_str());
    if (!path[0])
        return 1;
    if (!ProjMan_LoadProjection(path, &p)) {
        view->pendingProjection = saved;
        view->hasPendingProjection = 1;
        const char *slash = std::max(std::strrchr(path, '/'), std::strrchr(path, '\\'));
        // The box shows Windows-1252 texts: the module's name by its letters.
        const std::string name = PathToWindows1252(slash ? slash + 1 : path);
        char text[400];
        std::snprintf(text, sizeof text,
                      "The projection module \"%s\" is not installed.\nThe map is shown without its "
                      "projection; its projection settings are kept and saved unchanged.",
                      name.c_str());
        ProjMan_Warning(text);
        return 0;
    }
    // The parameters are applied last, because StringBasedSetup works on the instance data of the
    // loaded module.
    ProjMan_UpdateScales(&p, ProjMan_SetBackwardAndForwardFunctions(&p));
    const std::string text(saved.parameterText, strnlen(saved.parameterText, 511));
    if (!text.empty())
        p.StringBasedSetup(p.hInstanceData, text.c_str());
    return 1;
}

int PM_InitFromVer4Values(PresentationManager *view, int baseKind, int baseUnit, int transformedKind,
                          int transformedUnit, int areaUnit, int lengthUnit, const char *modulePath,
                          const char *parameterText)
{
    PM_InitStructTag init{};
    init.baseKind = baseKind;
    init.baseUnit = RenumberVer4Unit(baseUnit);
    init.transformedKind = transformedKind;
    init.transformedUnit = RenumberVer4Unit(transformedUnit);
    init.areaUnit = RenumberVer4Unit(areaUnit);
    init.lengthUnit = RenumberVer4Unit(lengthUnit);
    CopyField(init.modulePath, sizeof init.modulePath, modulePath);
    CopyField(init.parameterText, sizeof init.parameterText, parameterText);
    // A module that cannot be loaded still gives 1 here: the user has been warned and the
    // structure is pending.
    PM_InitFromInitStruct(view, &init);
    return 1;
}

void PM_ForgetPendingProjection(PresentationManager *view) { view->hasPendingProjection = 0; }

POINT PM_GetBrushOrg(const PresentationManager *view) { return view->brushOrigin; }

long PM_GetRadius(const PresentationManager *view) { return view->pickRadius; }

void PM_InitErasedRect(PresentationManager *view)
{
    // An empty rectangle is neutral in UnionRectOf, so the first rectangle added afterwards is
    // taken as it is.
    view->erasedRect = RECT{0, 0, 0, 0};
    view->erasedFlag = 0;
}

void PM_UnionErasedRect(PresentationManager *view, const RECT *rect)
{
    view->erasedRect = UnionRectOf(view->erasedRect, *rect);
    view->erasedFlag |= 1;
}

RECT PM_DrawingSurface(const PresentationManager *view, HWND window)
{
    RECT surface{0, 0, 0, 0};
    GetClientRect(window, &surface);
    // Each side is chosen separately: a client area of 800 by 600 and a displayRect reaching 1200
    // by 500 give 1200 by 600.
    surface.right = std::max(surface.right, view->displayRect.right);
    surface.bottom = std::max(surface.bottom, view->displayRect.bottom);
    return surface;
}

// The rectangle must not be null, although InvalidateRect itself accepts that for the whole
// window: the union reads it first.
void PM_InvalidateRect(PresentationManager *view, HWND window, const RECT *rect, int erase)
{
    view->erasedFlag |= erase;
    PM_UnionErasedRect(view, rect);
    InvalidateRect(window, rect, erase);
}
