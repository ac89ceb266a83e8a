/*
 * Creates the layers of a document, finds them, orders them, keeps their attributes and answers
 * the messages sent to a layer or to the Layers root. The root lists its layers through
 * REF_LAYER_MEMBER links, whose order is the drawing order, and REF_LAYER_BACK links lead back up.
 * Records are reached as raw bytes through layerLock and layersLock, where null means that the
 * handle has no such record, and their fields are read and written by offset. The root stores the
 * active layer as a slot index, so whatever shifts its slots must also bring that index up to
 * date. The page layer, known by number and name together, is kept behind the ordinary layers when
 * layers are created or moved.
 */
#include "engine/kernel/layers.h"
#include "engine/kernel/store_upkeep.h"

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/layers_support.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "platform/collation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

using namespace docmodel;

namespace {

char *layerLock(OBJectKernel *kernel, OBJHANDLE layer)
{
    return ClassRecordLock(kernel, layer, CLASS_LAYER, LAYER_FIXED_SIZE);
}

char *layersLock(OBJectKernel *kernel, OBJHANDLE root)
{
    return ClassRecordLock(kernel, root, CLASS_LAYERS, LAYERS_FIXED_SIZE);
}

int32_t layerNumber(const char *p) { return LoadField<int32_t>(p, offsetof(Layer, number)); }

std::string layerName(const char *p) { return FieldText(p, offsetof(Layer, name), LAYER_NAME_SIZE); }

void storeLayerName(char *p, const char *name)
{
    StoreFieldText(p, offsetof(Layer, name), LAYER_NAME_SIZE, name ? name : "");
}

// Both must match: an ordinary layer that merely has the page layer's name is not taken for it.
bool isPageRecord(const char *p)
{
    return layerNumber(p) == PAGE_LAYER_NUMBER && layerName(p) == PAGE_LAYER_NAME;
}

std::vector<OBJHANDLE> layersOf(OBJectKernel *kernel, OBJHANDLE root)
{
    if (!IsClass(kernel, root, CLASS_LAYERS))
        return {};
    return RefTargets(kernel, root, REF_LAYER_MEMBER);
}

// Whether a layer of the list other than `except` holds the number.
bool numberHeld(OBJectKernel *kernel, const std::vector<OBJHANDLE> &layers, int64_t number,
                OBJHANDLE except = 0)
{
    for (OBJHANDLE l : layers)
        if (const char *p = layerLock(kernel, l); l != except && p && layerNumber(p) == number)
            return true;
    return false;
}

// The result is an index into the root's reference slots, not a layer number or a handle; -1
// stands for a root without a record.
int32_t activeSlot(OBJectKernel *kernel, OBJHANDLE root)
{
    const char *p = layersLock(kernel, root);
    return p ? LoadField<int32_t>(p, offsetof(Layers, activeSlot)) : -1;
}

// The layer's GraphDispl answer, before merging with the caller's record.
GraphDispl layerAttributes(const char *p)
{
    GraphDispl d{};
    d.mask = LoadField<uint16_t>(p, offsetof(Layer, attrMask));
    d.lineColor = LoadField<COLORREF>(p, offsetof(Layer, lineColor));
    d.lineStyle = LoadField<uint8_t>(p, offsetof(Layer, lineStyle));
    d.lineWidth = LoadField<uint32_t>(p, offsetof(Layer, lineWidth));
    d.lineOptions = LoadField<uint8_t>(p, offsetof(Layer, lineOptions));
    const uint32_t fill = LoadField<uint32_t>(p, offsetof(Layer, fill));
    if (fill == LAYER_NO_FILL) {
        d.fillColor = LAYER_NO_FILL;
        d.fillPattern = 0xFFFF;
    } else {
        // The low 24 bits hold the colour and the top byte holds the pattern plus one. Example:
        // 0x030000FF gives colour 0x0000FF and code 3, thus pattern 2. A code of 0 or above 6
        // gives 0xFFFF, the same pattern value as for no fill.
        d.fillColor = fill & 0x00FFFFFF;
        const uint32_t code = fill >> 24;
        d.fillPattern = (code >= 1 && code <= 6) ? uint16_t(code - 1) : uint16_t(0xFFFF);
        // The record's own mask is not trusted to announce a fill, so the bit is added whenever a
        // fill colour is present.
        d.mask |= GD_FILLCOLOR;
    }
    return d;
}

} // namespace

// ---------------------------------------------------------------------------
// Creation and records

Layer *LayerInit(Layer *layer)
{
    if (!layer)
        return nullptr;
    // Clears the padding too, since LayerProc copies the whole struct into the record. The fields
    // not set below stay 0; for visibleFrom and visibleTo that means no scale limit.
    std::memset(layer, 0, sizeof *layer);
    layer->head = kInitialGraphHead;
    layer->visible = 1;
    layer->selectable = 1;
    layer->lineWidth = 1;
    layer->fill = LAYER_NO_FILL;
    layer->attrMask = 0x00FF;
    return layer;
}

int IsLayer(OBJectKernel *kernel, OBJHANDLE object)
{
    return kernel && IsClass(kernel, object, CLASS_LAYER) ? 1 : 0;
}

int IsPageLayer(OBJectKernel *kernel, OBJHANDLE object)
{
    const char *p = layerLock(kernel, object);
    return p && isPageRecord(p) ? 1 : 0;
}

// True for the page layer itself, for an object whose layer is the page layer, and for a group
// that holds such an object at any depth.
int HoldsPageObject(OBJectKernel *kernel, OBJHANDLE object)
{
    // Groups are walked breadth first, each once, so that a damaged
    // document's loop of memberships ends.
    std::vector<OBJHANDLE> pending{object};
    std::unordered_set<OBJHANDLE> seen{object};
    // The list grows while it is walked, so the loop uses an index, and the handle is copied out
    // because push_back may move the elements.
    for (size_t i = 0; i < pending.size(); ++i) {
        const OBJHANDLE h = pending[i];
        if (IsPageLayer(kernel, h) || IsPageLayer(kernel, GetOBJectLayer(kernel, h)))
            return 1;
        if (IsClass(kernel, h, CLASS_GROUP))
            for (const OBJHANDLE m : ReferenceTargets(kernel, h, REF_GROUP_MEMBER))
                if (seen.insert(m).second)
                    pending.push_back(m);
    }
    return 0;
}

OBJHANDLE PageLayerGetFromLayers(OBJectKernel *kernel, OBJHANDLE layersRoot)
{
    if (!kernel || !layersRoot || GetOBJectClassID(kernel, layersRoot) != CLASS_LAYERS)
        return 0;
    int32_t pos = 0;
    // Searches from the end, where the page layer normally stands.
    for (OBJHANDLE h = LastReference(kernel, layersRoot, REF_LAYER_MEMBER, &pos); h;
         h = PrevReference(kernel, layersRoot, REF_LAYER_MEMBER, &pos))
        if (IsPageLayer(kernel, h))
            return h;
    return 0;
}

OBJHANDLE PageOfPageLayer(OBJectKernel *kernel, OBJHANDLE pageLayer)
{
    int32_t pos = 0;
    for (OBJHANDLE h = LastReference(kernel, pageLayer, REF_LAYER_MEMBER, &pos); h;
         h = PrevReference(kernel, pageLayer, REF_LAYER_MEMBER, &pos))
        if (GetOBJectClassID(kernel, h) == CLASS_PAGE)
            return h;
    return 0;
}

OBJHANDLE PageGetFromWindow(HWND window)
{
    const OBJHANDLE layer = GetPageLayer(window);
    // A layer is found only if the window had a kernel, which is why the window record is used
    // here without another test.
    return layer ? PageOfPageLayer(GetWndRes(window)->kernel, layer) : 0;
}

// With root 0 the layer is created unlinked and the caller must place it. A negative, reserved or
// already used number is not an error but is replaced by a free one, so a caller that depends on
// the number must read it back.
OBJHANDLE CreateLayerOBJect(OBJectKernel *kernel, OBJHANDLE root, int32_t number, const char *name)
{
    if (!kernel || (root && !IsClass(kernel, root, CLASS_LAYERS)))
        return 0;
    const std::vector<OBJHANDLE> layers = layersOf(kernel, root);
    // The page layer's number is reserved for it.
    const bool taken = number < 0 ||
                       (number == PAGE_LAYER_NUMBER && std::strcmp(name ? name : "", PAGE_LAYER_NAME) != 0) ||
                       numberHeld(kernel, layers, number);
    if (taken) {
        // Takes one more than the highest ordinary number: with 0, 1 and 5 in use the new layer
        // gets 6, and the gap at 2 stays. The page layer is left out, or its reserved number would
        // push the result past it. The sum is 64 bits wide so that adding 1 to the largest int32_t
        // cannot overflow.
        int64_t next = 0;
        for (OBJHANDLE l : layers)
            if (const char *p = layerLock(kernel, l); p && layerNumber(p) != PAGE_LAYER_NUMBER)
                next = std::max(next, int64_t(layerNumber(p)) + 1);
        // Past the largest ordinary number take the lowest free one, so the
        // page layer's number stays its own.
        if (next >= PAGE_LAYER_NUMBER) {
            next = 0;
            // Ends after at most as many steps as there are layers; 0, 1 and 3 in use give 2.
            while (numberHeld(kernel, layers, next))
                ++next;
        }
        number = int32_t(next);
    }

    const OBJHANDLE layer = CreateOBJect(kernel, CLASS_LAYER);
    char *p = layerLock(kernel, layer);
    if (!p) {
        if (layer)
            OBJectDelete(kernel, layer);
        return 0;
    }
    StoreField(p, offsetof(Layer, number), number);
    storeLayerName(p, name);
    if (!root)
        return layer;

    // An ordinary layer goes in at the slot of a closing page layer and pushes it back, so the
    // page layer stays last. Without one, or for the page layer itself, -1 names no particular
    // position.
    int32_t position = -1;
    if (!isPageRecord(p)) {
        int32_t lastSlot = -1;
        const OBJHANDLE last = LastReference(kernel, root, REF_LAYER_MEMBER, &lastSlot);
        if (last && IsPageLayer(kernel, last))
            position = lastSlot;
    }
    // A layer that could not be linked would be reachable from nowhere, so it is deleted before
    // failure is reported.
    if (InsertRefInPos(kernel, root, REF_LAYER_MEMBER, layer, position, -1) == OBJ_INVALID) {
        OBJectDelete(kernel, layer);
        return 0;
    }
    return layer;
}

OBJHANDLE CreateLayersRoot(OBJectKernel *kernel)
{
    if (!kernel)
        return 0;
    const OBJHANDLE root = CreateOBJect(kernel, CLASS_LAYERS);
    if (!root)
        return 0;
    // A new root begins with an unnamed layer 0, which gives GetActiveLayer an ordinary layer to
    // fall back on.
    CreateLayerOBJect(kernel, root, 0, "");
    return root;
}

// ---------------------------------------------------------------------------
// Look-up

int32_t FindMaxLayerNumber(OBJectKernel *kernel, OBJHANDLE root)
{
    // Starts at 0, so a root without layers and one whose highest number is 0 give the same
    // answer. Layers whose name begins with a tab are passed over, as in LayerNumberNameGet.
    int32_t highest = 0;
    for (OBJHANDLE l : layersOf(kernel, root))
        if (const char *p = layerLock(kernel, l); p && p[offsetof(Layer, name)] != '\t')
            highest = std::max(highest, layerNumber(p));
    return highest;
}

// A negative number matches every number and a null name every name; with both, the active layer
// is meant. So 3 with null finds the first layer numbered 3, while -1 with a name searches by name
// alone.
OBJHANDLE FindLayer(OBJectKernel *kernel, OBJHANDLE root, int32_t number, const char *name)
{
    if (number < 0 && !name)
        return GetActiveLayer(kernel, root);
    for (OBJHANDLE l : layersOf(kernel, root)) {
        const char *p = layerLock(kernel, l);
        if (!p || (number >= 0 && layerNumber(p) != number))
            continue;
        // This is the platform's linguistic comparison, unlike the exact byte comparison used to
        // recognise the page layer.
        if (name && lstrcmpA(layerName(p).c_str(), name) != 0)
            continue;
        return l;
    }
    return 0;
}

OBJHANDLE GetActiveLayer(OBJectKernel *kernel, OBJHANDLE root)
{
    if (!layersLock(kernel, root))
        return 0;
    const int32_t slot = activeSlot(kernel, root);
    // The stored slot may be out of range or hold another kind of reference, so its id and the
    // target's class are both checked before it is believed.
    if (slot >= 0 && GetNthReferenceID(kernel, root, slot) == REF_LAYER_MEMBER) {
        const OBJHANDLE layer = GetNthReferenced(kernel, root, slot);
        if (IsLayer(kernel, layer))
            return layer;
    }
    // The fallback is the first ordinary layer in drawing order. It is only returned, not stored
    // as the active slot.
    for (OBJHANDLE l : layersOf(kernel, root))
        if (IsLayer(kernel, l) && !IsPageLayer(kernel, l))
            return l;
    return 0;
}

int LayersActiveLayerSet(OBJectKernel *kernel, OBJHANDLE root, OBJHANDLE layer)
{
    if (!layersLock(kernel, root) || !IsLayer(kernel, layer))
        return 0;
    // The layer must belong to this very root, since what gets stored is its slot there.
    const int32_t slot = FindReference(kernel, root, REF_LAYER_MEMBER, layer);
    if (!SlotFound(slot))
        return 0;
    StoreField(layersLock(kernel, root), offsetof(Layers, activeSlot), slot);
    return 1;
}

OBJHANDLE GetPageLayer(HWND window)
{
    const DocWindow doc = DocOfWindow(window);
    return doc.kernel ? PageLayerGetFromLayers(doc.kernel, GetRootOBJect(window, CLASS_LAYERS)) : 0;
}

OBJHANDLE GetOBJectLayer(OBJectKernel *kernel, OBJHANDLE object)
{
    if (!kernel || !object)
        return 0;
    // Looks at the first back link only and does not climb: an object whose first holder is no
    // layer gets 0. GetLayerAttributes is the one that walks further up.
    const OBJHANDLE layer = FirstTarget(kernel, object, REF_LAYER_BACK);
    return IsLayer(kernel, layer) ? layer : 0;
}

int32_t GetOBJectLayerNumber(OBJectKernel *kernel, OBJHANDLE object)
{
    const OBJHANDLE layer = GetOBJectLayer(kernel, object);
    // Without a layer the answer is the handle with bit 15 set, so handle 0x12 gives 0x8012 and
    // handle 0 gives 0x8000.
    if (!layer)
        return int32_t(object | 0x8000);
    const char *p = layerLock(kernel, layer);
    return p ? layerNumber(p) : 0x8000;
}

uint32_t InsertLayerRef(OBJectKernel *kernel, OBJHANDLE object, OBJHANDLE layer)
{
    if (!kernel || !object || !IsLayer(kernel, layer))
        return OBJ_INVALID;
    // Neither a layer nor an object that undo hid takes a new link (see
    // PutInGroup).
    if (!IsOBJectInDocument(kernel, object) || !IsOBJectInDocument(kernel, layer))
        return OBJ_INVALID;
    return InsertRefInPos(kernel, layer, REF_LAYER_MEMBER, object, -1, -1);
}

// ---------------------------------------------------------------------------
// Number and name

int32_t LayerNumberNameGet(OBJectKernel *kernel, OBJHANDLE layer, char *name)
{
    const char *p = layerLock(kernel, layer);
    // Cleared before the tests, so the caller reads an empty name when the call fails.
    if (name)
        name[0] = 0;
    if (!p)
        return -1;
    const std::string own = layerName(p);
    // A name that begins with a tab marks a layer hidden from this query, which then gets the same
    // -1 as a handle that is no layer.
    if (own[0] == '\t')
        return -1;
    // No size is passed, so the caller's buffer must have room for the whole stored name and its
    // closing zero.
    if (name)
        std::memcpy(name, own.c_str(), own.size() + 1);
    return layerNumber(p);
}

// Only tests and changes nothing, so it can be asked ahead of LayerNumberNameSet. A negative
// number or a null name means that this part is to stay as it is. A layer that is not linked to a
// Layers root is refused.
bool LayerNumberNameRefused(OBJectKernel *kernel, OBJHANDLE layer, int32_t number, const char *name)
{
    if (!layerLock(kernel, layer))
        return true;
    const OBJHANDLE root = FirstTarget(kernel, layer, REF_LAYER_BACK);
    if (!IsClass(kernel, root, CLASS_LAYERS))
        return true;
    if (number == PAGE_LAYER_NUMBER && !IsPageLayer(kernel, layer))
        return true;
    // The page layer is known by its number and name together: another
    // number or name would turn it into an ordinary layer that lists show
    // and commands may empty, and leave the map without its page layer.
    if (IsPageLayer(kernel, layer) &&
        ((number >= 0 && number != PAGE_LAYER_NUMBER) || (name && std::strcmp(name, PAGE_LAYER_NAME) != 0)))
        return true;
    // The layer itself is excepted, so setting the number it already has is allowed.
    return number >= 0 && numberHeld(kernel, layersOf(kernel, root), number, layer);
}

int LayerNumberNameSet(OBJectKernel *kernel, OBJHANDLE layer, int32_t number, const char *name)
{
    // Answers 0 for success and -1 for refusal, unlike the setters that return 1. The check also
    // covers a missing record, so the lock below needs no test of its own.
    if (LayerNumberNameRefused(kernel, layer, number, name))
        return -1;
    char *p = layerLock(kernel, layer);
    if (name)
        storeLayerName(p, name);
    if (number >= 0)
        StoreField(p, offsetof(Layer, number), number);
    return 0;
}

// ---------------------------------------------------------------------------
// Drawing order

int32_t LayerPlaceGet(OBJectKernel *kernel, OBJHANDLE layer, OBJHANDLE start)
{
    if (!kernel)
        return 0;
    const OBJHANDLE root = FindRootOBJect(kernel, start ? start : layer, CLASS_LAYERS);
    if (!root)
        return 0;
    const std::vector<OBJHANDLE> layers = layersOf(kernel, root);
    const auto it = std::find(layers.begin(), layers.end(), layer);
    // Places count from 0 in drawing order. A layer that the root does not list gives -1, while a
    // missing kernel or root gives 0.
    return it == layers.end() ? -1 : int32_t(it - layers.begin());
}

int32_t LayerPlaceGet(_WNDRES *window, OBJHANDLE layer)
{
    const DocWindow doc = DocOfRecord(window);
    return doc.kernel ? LayerPlaceGet(doc.kernel, layer, doc.all) : 0;
}

// Moves a layer to the given place in drawing order by taking its slot out of the root and
// inserting it again. The place counts the remaining layers, without the one being moved.
int LayerPlaceSet(OBJectKernel *kernel, OBJHANDLE layer, int32_t place, OBJHANDLE start, int undo)
{
    if (!kernel || place < 0 || !IsLayer(kernel, layer))
        return 0;
    const OBJHANDLE root = FindRootOBJect(kernel, start ? start : layer, CLASS_LAYERS);
    if (!root)
        return 0;
    // The root must be recorded before its slots change, or undo would bring back the new order.
    if (undo)
        Undo_ChangeObject(kernel, root);
    if (IsPageLayer(kernel, layer))
        return 0;
    if (!SlotFound(FindReference(kernel, root, REF_LAYER_MEMBER, layer)))
        return 0;

    // Remembered as a handle, because the stored slot index no longer fits once slots are removed
    // and inserted; it is set again at the end.
    const OBJHANDLE active = GetActiveLayer(kernel, root);
    // Only the root's slot moves: the layer's link back to the root stays
    // where it stands among the layer's own slots, so that the copy of the
    // root recorded above is all that undo needs to give the order back.
    if (RemRef(kernel, root, FindReference(kernel, root, REF_LAYER_MEMBER, layer)) == OBJ_INVALID)
        return 0;

    int32_t pos = -1;
    int32_t stopSlot = -1;
    int32_t count = 0;
    // Stops at the slot of the layer now standing at the wanted place, which the insertion pushes
    // back. Example: A, B, C and page layer P stand in slots 0 to 3, and A goes to place 2. After
    // the removal P is in slot 2, so the result is B, C, A, P. Place 9 runs to the end of the
    // list, leaves stopSlot at P and gives the same order, so a closing page layer stays last.
    for (OBJHANDLE l = FirstReference(kernel, root, REF_LAYER_MEMBER, &pos); l;
         l = GetReference(kernel, root, REF_LAYER_MEMBER, &pos), ++count) {
        stopSlot = pos;
        if (count == place)
            break;
    }
    // With no other layer left the loop never sets stopSlot, and the layer goes into slot 0.
    const int32_t insertAt = stopSlot < 0 ? 0 : stopSlot;
    if (InsRef(kernel, root, REF_LAYER_MEMBER, layer, insertAt) == OBJ_INVALID) {
        // The layer leaves the root altogether.
        if (const int32_t back = FindReference(kernel, layer, REF_LAYER_BACK, root); SlotFound(back))
            RemRef(kernel, layer, back);
        return 0;
    }
    if (active)
        LayersActiveLayerSet(kernel, root, active);
    return 1;
}

int LayerPlaceSet(_WNDRES *window, OBJHANDLE layer, int32_t place, int undo)
{
    const DocWindow doc = DocOfRecord(window);
    return doc.kernel ? LayerPlaceSet(doc.kernel, layer, place, doc.all, undo) : 0;
}

// ---------------------------------------------------------------------------
// Attributes

int LayerZoomSet(OBJectKernel *kernel, OBJHANDLE layer, double visibleFrom, double visibleTo)
{
    char *p = layerLock(kernel, layer);
    if (!p)
        return 0;
    // Stored as given, without checking their order; IsLayerSclVisible gives them their meaning,
    // with 0 for no limit.
    StoreField(p, offsetof(Layer, visibleFrom), visibleFrom);
    StoreField(p, offsetof(Layer, visibleTo), visibleTo);
    return 1;
}

int LayerZoomGet(OBJectKernel *kernel, OBJHANDLE layer, double *visibleFrom, double *visibleTo)
{
    const char *p = layerLock(kernel, layer);
    if (!p)
        return 0;
    if (visibleFrom)
        *visibleFrom = LoadField<double>(p, offsetof(Layer, visibleFrom));
    if (visibleTo)
        *visibleTo = LoadField<double>(p, offsetof(Layer, visibleTo));
    return 1;
}

int LayerFlagSet(OBJectKernel *kernel, OBJHANDLE layer, uint16_t flags)
{
    char *p = layerLock(kernel, layer);
    if (!p)
        return 0;
    StoreField(p, offsetof(Layer, layerFlags), flags);
    return 1;
}

uint16_t LayerFlagGet(OBJectKernel *kernel, OBJHANDLE layer)
{
    const char *p = layerLock(kernel, layer);
    return p ? LoadField<uint16_t>(p, offsetof(Layer, layerFlags)) : uint16_t(0);
}

int LayerTrnsparencySet(OBJectKernel *kernel, OBJHANDLE layer, int transparency)
{
    char *p = layerLock(kernel, layer);
    if (!p)
        return 0;
    // Keeps the low 16 bits, so 0x10005 is stored as 5.
    StoreField(p, offsetof(Layer, transparency), uint16_t(transparency & 0xFFFF));
    return 1;
}

int LayerTrnsparencyGet(OBJectKernel *kernel, OBJHANDLE layer)
{
    const char *p = layerLock(kernel, layer);
    // Reads 255 for a handle that is no layer, so that value alone does not prove that the layer
    // exists.
    return p ? LoadField<uint16_t>(p, offsetof(Layer, transparency)) : 255;
}

int GetLayerAttributes(OBJectKernel *kernel, OBJHANDLE object, GraphDispl *record)
{
    if (!kernel || !object || !record)
        return 0;
    OBJHANDLE current = object;
    // A Layers root stands for its active layer; any other object stands for the nearest layer up
    // the chain of first back links, or for itself if it is a layer.
    if (IsClass(kernel, object, CLASS_LAYERS)) {
        current = GetActiveLayer(kernel, object);
    } else {
        const uint64_t limit = WalkLimit(kernel);
        // The step limit ends the climb when damaged back links form a loop; current then becomes
        // 0 and the call fails below.
        for (uint64_t steps = 0; current && !IsLayer(kernel, current); ++steps)
            current = steps < limit ? FirstTarget(kernel, current, REF_LAYER_BACK) : 0;
    }
    if (!IsLayer(kernel, current))
        return 0;
    // The message reaches LayerProc, which merges the layer's values into the caller's record. The
    // 1 arrives there as a nonzero wParam. The call then reports success whatever the message
    // answered.
    SendOBJectMessage(kernel, object, current, 0, GRM_GETATTRIBUTES, 1, LPARAM(record));
    return 1;
}

// ---------------------------------------------------------------------------
// Clip rectangle

int LayersClipRectSet(HWND window, OBJHANDLE root, const MAP_COORDRECT *rect)
{
    const DocWindow doc = DocOfWindow(window);
    if (!doc.kernel)
        return 0;
    if (!root)
        root = GetRootOBJect(window, CLASS_LAYERS);
    char *p = layersLock(doc.kernel, root);
    if (!p)
        return 0;
    if (!rect) {
        // The rectangle goes too: the root is saved with the document, and
        // the last repaint's area is no part of it.
        StoreField(p, offsetof(Layers, clipRect), MAP_COORDRECT{});
        StoreField<uint32_t>(p, offsetof(Layers, clipFlag), 0);
        // Clearing answers 0 just as a failure does; 1 means that a rectangle is now set.
        return 0;
    }
    StoreField(p, offsetof(Layers, clipRect), *rect);
    StoreField<uint32_t>(p, offsetof(Layers, clipFlag), 1);
    return 1;
}

int LayersClipRectGet(HWND window, OBJHANDLE root, MAP_COORDRECT *rect)
{
    const DocWindow doc = DocOfWindow(window);
    if (!doc.kernel)
        return 0;
    if (!root)
        root = GetRootOBJect(window, CLASS_LAYERS);
    const char *p = layersLock(doc.kernel, root);
    if (!p)
        return 0;
    const uint32_t flag = LoadField<uint32_t>(p, offsetof(Layers, clipFlag));
    // The caller's rectangle is written only when one is set, so the returned flag must be checked
    // before it is used.
    if (flag && rect)
        *rect = LoadField<MAP_COORDRECT>(p, offsetof(Layers, clipRect));
    return int(flag);
}

// visibleFrom is the upper bound and visibleTo the lower one, both inclusive, and 0 switches a
// bound off. With 50000 and 1000, the scales 50000 and 5000 are visible but 500 is not; with 0 and
// 1000, everything from 1000 up is.
int IsLayerSclVisible(double visibleFrom, double visibleTo, double scale)
{
    return (visibleFrom == 0.0 || scale <= visibleFrom) && (visibleTo == 0.0 || scale >= visibleTo) ? 1 : 0;
}

uint32_t ByteToColour(uint8_t index)
{
    static constexpr uint32_t kPalette[17] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000,  0x800080,
                                              0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00,  0x00FFFF,
                                              0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF, 0xFFFFFFFF};
    // The index wraps round after 17 entries: 16 gives 0xFFFFFFFF, 17 gives entry 0 again and 20
    // gives entry 3.
    return kPalette[index % 17];
}

// ---------------------------------------------------------------------------
// Class procedures

int CompareLayers(OBJectKernel *kernel, uint16_t, OBJHANDLE a, uint16_t, OBJHANDLE b)
{
    const bool aLayer = IsLayer(kernel, a);
    const bool bLayer = IsLayer(kernel, b);
    // Layers sort before objects of other classes, and two objects that are both no layers are
    // ordered by handle to keep the result definite.
    if (!aLayer) {
        if (bLayer)
            return 1;
        return a > b ? 1 : a < b ? -1 : 0;
    }
    if (!bLayer)
        return -1;
    const char *pa = layerLock(kernel, a);
    if (!pa)
        return -2;
    const int32_t na = layerNumber(pa);
    const char *pb = layerLock(kernel, b);
    if (!pb)
        return 2;
    const int32_t nb = layerNumber(pb);
    // Two different numbers below 32000 are not ranked by number: 3 and 7 give
    // OBJ_COMPARE_EQUALKEYS. Once either number reaches 32000 the numbers decide, so 3 against
    // 32000 gives -1. Equal numbers give 0.
    if (na < 32000 && nb < 32000 && na != nb)
        return OBJ_COMPARE_EQUALKEYS;
    return na < nb ? -1 : na > nb ? 1 : 0;
}

// Handles the messages that concern the layer's own fields. A case that returns has dealt with the
// message completely, while one that breaks still passes it to DefGraphOBjectProc at the end, so
// the choice between the two matters when a case is added.
LRESULT LayerProc(OBJectKernel *kernel, OBJHANDLE sender, OBJHANDLE receiver, uint16_t subCode,
                  uint16_t message, WPARAM wParam, LPARAM lParam)
{
    char *p = layerLock(kernel, receiver);
    if (!p)
        return DefGraphOBjectProc(kernel, sender, receiver, subCode, message, wParam, lParam);
    switch (message) {
    case OBJM_CREATE: {
        Layer init;
        LayerInit(&init);
        std::memcpy(p, &init, sizeof init);
        break;
    }
    case GRM_SETBOUNDRECT: {
        // The linked layers stand before the layer's closing run of members.
        std::vector<OBJHANDLE> linked;
        uint32_t held = 0;
        const OBJectRef *refs = HeldSlotsFor(kernel, receiver, REF_LAYER_LINK & REF_IDMASK, &held);
        // The XOR leaves the bits in which the two ids differ, and the mask then ignores
        // everything outside the id, so a slot matches whatever its other bits say.
        for (uint32_t i = 0; i < held; ++i)
            if (refs[i].target && ((refs[i].id ^ REF_LAYER_LINK) & REF_IDMASK) == 0)
                linked.push_back(refs[i].target);
        // Handles are gathered first so that the slot pointer is not used while other procedures
        // run. Each linked layer gets the default procedure directly, not LayerProc, so its own
        // links are not followed and two layers linked to each other do not call back and forth.
        // The receiver itself is served after the break.
        for (OBJHANDLE l : linked)
            if (IsLayer(kernel, l) && l != receiver)
                DefGraphOBjectProc(kernel, sender, l, subCode, message, wParam, lParam);
        break;
    }
    case GRM_SETVISIBLE:
        // Only the low byte is kept, so a wParam of 0x100 would store 0.
        StoreField<uint8_t>(p, offsetof(Layer, visible), uint8_t(wParam & 0xFF));
        return 1;
    case GRM_SETSELECTABLE:
        StoreField<uint8_t>(p, offsetof(Layer, selectable), uint8_t(wParam & 0xFF));
        return 1;
    case GRM_GETVISIBLE:
        return LoadField<uint8_t>(p, offsetof(Layer, visible));
    case GRM_GETSELECTABLE:
        return LoadField<uint8_t>(p, offsetof(Layer, selectable));
    case GRM_GETATTRIBUTES: {
        auto *record = reinterpret_cast<GraphDispl *>(lParam);
        if (!record)
            return 0;
        // The layer's values are built in a local record first, so the caller's record is touched
        // by the merge alone.
        const GraphDispl own = layerAttributes(p);
        return MergeOwnGraphAttributes(&own, record, wParam != 0);
    }
    case GRM_SETATTRIBUTES:
        // Refused here without reaching the default procedure, so this message does not change a
        // layer.
        return 0;
    case GRM_GETLINEOPTIONS:
        return LoadField<uint8_t>(p, offsetof(Layer, lineOptions));
    case OBJM_INFOLINE:
        return OwnInfoLines(
            kernel, sender, receiver, subCode, wParam, lParam,
            {"-- <Layer> OBJECT INFORMATIONS -----------",
             InfoText("Layer Number / Name:   %4i / %s", layerNumber(p), layerName(p).c_str()),
             InfoText("Layer Visible / Selectable:    %i / %i",
                      LoadField<uint8_t>(p, offsetof(Layer, visible)),
                      LoadField<uint8_t>(p, offsetof(Layer, selectable))),
             // Signed, as the colour "none" (-1) reads in the rest of the engine.
             InfoText("Color / L.Style / L.Width :    %3i / %3i /%3i",
                      LoadField<int32_t>(p, offsetof(Layer, lineColor)),
                      int(LoadField<uint8_t>(p, offsetof(Layer, lineStyle))),
                      LoadField<int32_t>(p, offsetof(Layer, lineWidth))),
             InfoText("Fill Color/UnitsPixels:  %08X  / %i", LoadField<uint32_t>(p, offsetof(Layer, fill)),
                      LoadField<uint8_t>(p, offsetof(Layer, lineOptions))),
             " "});
    case OBJM_PACKEDCOPY:
        StoreField<int32_t>(p, GOH_SELSLOT, -1);
        break;
    default:
        break;
    }
    return DefGraphOBjectProc(kernel, sender, receiver, subCode, message, wParam, lParam);
}

LRESULT LayersProc(OBJectKernel *kernel, OBJHANDLE sender, OBJHANDLE receiver, uint16_t subCode,
                   uint16_t message, WPARAM wParam, LPARAM lParam)
{
    char *p = layersLock(kernel, receiver);
    if (!p)
        return DefGraphOBjectProc(kernel, sender, receiver, subCode, message, wParam, lParam);
    switch (message) {
    case GRM_GETBOUNDRECT:
        // Only a nonzero wParam asks for the sum over the layers; otherwise the default procedure
        // answers.
        if (wParam) {
            auto *out = reinterpret_cast<_COORDRECT *>(lParam);
            if (!out)
                return 0;
            _COORDRECT sum = kEmptyBoundRect;
            for (OBJHANDLE l : layersOf(kernel, receiver)) {
                const char *lp = layerLock(kernel, l);
                // Layers whose name begins with a tab add nothing to the total extent.
                if (!lp || lp[offsetof(Layer, name)] == '\t')
                    continue;
                // Starts empty for each layer, so one layer's extent is not carried over into the
                // next request.
                _COORDRECT r = kEmptyBoundRect;
                SendOBJectMessage(kernel, receiver, l, REF_LAYER_MEMBER, GRM_GETBOUNDRECT, 0, LPARAM(&r));
                SumBoundRect(&sum, &r);
            }
            *out = sum;
            return 0;
        }
        break;
    case OBJM_CREATE: {
        Layers init{};
        init.head = kInitialGraphHead;
        // The custom colours start as white instead of the zero, black, that the initialiser left.
        for (COLORREF &c : init.customColours)
            c = 0x00FFFFFF;
        std::memcpy(p, &init, sizeof init);
        break;
    }
    case OBJM_REFINSERTED:
    case OBJM_REFREMOVED:
        // The active layer is stored as a slot index, so it has to follow when slots shift: a
        // reference inserted at slot 0 pushes the layer in slot 2 to slot 3. Without this the root
        // would name another layer as active.
        FollowActiveSlot(kernel, receiver, offsetof(Layers, activeSlot), message, lParam);
        break;
    case OBJM_INFOLINE:
        return OwnInfoLines(
            kernel, sender, receiver, subCode, wParam, lParam,
            {"-- <Layers> OBJECT INFORMATIONS -----------",
             InfoText("Active Layer:  %4i", LoadField<int32_t>(p, offsetof(Layers, activeSlot))), " "});
    case OBJM_PACKEDCOPY:
        StoreField<int32_t>(p, GOH_SELSLOT, -1);
        break;
    default:
        break;
    }
    return DefGraphOBjectProc(kernel, sender, receiver, subCode, message, wParam, lParam);
}
