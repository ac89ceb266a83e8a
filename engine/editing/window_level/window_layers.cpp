#include "engine/editing/window_level/window_layers.h"

#include "engine/kernel/layer_groups.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_access.h"
#include "engine/editing/window_level/window_children.h"
#include "engine/kernel/put_if_asked.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// Layer flag bits 1, 2 and 4 and the attribute mask bits each one sets.
constexpr uint16_t kLayerFlagBits = 0x07;
constexpr uint16_t kMaskOfFlag[3] = {32, 128, 64};
constexpr uint16_t kMaskColour = GD_LINECOLOR;
constexpr uint16_t kMaskFill = GD_FILLCOLOR;
constexpr uint16_t kLayerGraphFlag4 = 4;

struct LayerLook {
    COLORREF colour;
    int32_t fill;
    int32_t lineStyle;
    int32_t width;
    uint16_t displayFlags;
    uint16_t layerFlags;
};

void applyLook(OBJectKernel *kernel, OBJHANDLE layer, const LayerLook &look)
{
    char *p = OBJectLock(kernel, layer);
    if (!p)
        return;
    uint16_t mask = LoadField<uint16_t>(p, offsetof(Layer, attrMask));
    if (look.layerFlags != LAYER_FLAGS_KEEP) {
        uint8_t flags = LoadField<uint8_t>(p, offsetof(Layer, lineOptions));
        flags = uint8_t((flags & ~kLayerFlagBits) | (look.layerFlags & kLayerFlagBits));
        for (int bit = 0; bit < 3; ++bit)
            if (look.layerFlags & (1u << bit))
                mask |= kMaskOfFlag[bit];
        StoreField(p, offsetof(Layer, lineOptions), flags);
    }
    if (!(look.displayFlags & LDF_KEEP_VISIBLE))
        StoreField<uint8_t>(p, offsetof(Layer, visible), (look.displayFlags & LDF_VISIBLE) ? 1 : 0);
    if (!(look.displayFlags & LDF_KEEP_SELECTABLE))
        StoreField<uint8_t>(p, offsetof(Layer, selectable), (look.displayFlags & LDF_SELECTABLE) ? 1 : 0);
    uint16_t display = LoadField<uint16_t>(p, offsetof(Layer, display));
    display = (look.displayFlags & LDF_PREVIEW) ? uint16_t(display | LAYER_DISPLAY_PREVIEW)
                                                : uint16_t(display & ~LAYER_DISPLAY_PREVIEW);
    StoreField(p, offsetof(Layer, display), display);
    if (look.colour != 0xFFFFFFFFu) {
        StoreField(p, offsetof(Layer, lineColor), look.colour);
        mask |= kMaskColour;
    }
    if (look.lineStyle >= 0)
        StoreField(p, offsetof(Layer, lineStyle), uint8_t(look.lineStyle));
    if (look.width != -1)
        StoreField(p, offsetof(Layer, lineWidth), uint32_t(look.width));
    if (look.displayFlags & LDF_NO_FILL) {
        StoreField(p, offsetof(Layer, fill), LAYER_NO_FILL);
    } else if (look.fill != -1) {
        StoreField(p, offsetof(Layer, fill), uint32_t(look.fill));
        mask |= kMaskFill;
    }
    StoreField(p, offsetof(Layer, attrMask), mask);
}

// The layer worker behind map_layer_Create and map_layer_Set.
int layerWorker(HWND window, OBJHANDLE *io, const OBJHANDLE *children, int32_t childCount, int32_t number,
                const char *name, const LayerLook &look, int replace)
{
    const MapDoc doc(window);
    const OBJHANDLE root = doc.root(CLASS_LAYERS);
    if (!root)
        return 0;
    OBJHANDLE layer = *io;
    if (layer) {
        // A number the layer may not take (another layer's, or the page
        // layer's) writes nothing: neither the name with it nor the look.
        if (LayerNumberNameSet(doc.kernel, layer, number, name) != 0)
            return 0;
    } else {
        layer = CreateLayerOBJect(doc.kernel, root, number, name);
        *io = layer;
    }
    if (!layer)
        return 0;
    applyLook(doc.kernel, layer, look);
    if (look.displayFlags & LDF_ACTIVE)
        LayersActiveLayerSet(doc.kernel, root, layer);
    if (children && childCount > 0) {
        SendOBJectMessage(doc.kernel, layer, layer, 0, GRM_SETFLAGS, kLayerGraphFlag4, 0);
        CHILDREN_Add(window, layer, children, childCount, replace, 0);
        SendOBJectMessage(doc.kernel, layer, layer, 0, GRM_SETFLAGS, kLayerGraphFlag4, kLayerGraphFlag4);
    }
    return 1;
}

// The layers whose blocks a host's open step keeps already, each with the
// index of its copy's record: a host that moves its selection one object at
// a time has each layer's block (all its member links) kept once in the
// step, not once for every object.
struct KeptLayerBlock {
    // Compared, never followed.
    OBJectKernel *kernel;
    OBJHANDLE layer;
    int index;
};

// Keeps the block for the open step unless it keeps it already.
void keepForUndo(OBJectKernel *kernel, OBJHANDLE h, bool isLayer)
{
    // Only the document at hand is looked into: another one's kernel may
    // be gone. What the records no longer show kept is forgotten.
    static std::vector<KeptLayerBlock> kept;
    std::erase_if(kept, [kernel](const KeptLayerBlock &k) {
        return k.kernel != kernel || !Undo_KeptInOpenStep(kernel, k.index, k.layer);
    });
    if (isLayer &&
        std::any_of(kept.begin(), kept.end(), [h](const KeptLayerBlock &k) { return k.layer == h; }))
        return;
    if (Undo_ChangeObject(kernel, h) && isLayer)
        kept.push_back({kernel, h, Undo_GetPositionCurStep(kernel)});
}

// Inside a host's undo step (the window records, and the host closes the
// step): before objects change layers, the blocks of those that move, of the
// layers they leave and of the layer they join are kept, so that the step
// gives each object back to its old layer and takes it to the new one again.
// Outside such a step the change is final, as other changes made there are.
void recordLayerMoves(const MapDoc &doc, OBJHANDLE layer, const OBJHANDLE *children, int32_t childCount,
                      int replace)
{
    if (!doc.rec || doc.rec->undoEnabled != 0 || !children || childCount <= 0)
        return;
    std::vector<OBJHANDLE> changed;
    if (replace) {
        // The members the layer lets go lose their link to it.
        int32_t pos = -1;
        while (const OBJHANDLE member = GetReference(doc.kernel, layer, REF_LAYER_MEMBER, &pos))
            changed.push_back(member);
    }
    for (int32_t i = 0; i < childCount; ++i) {
        const OBJHANDLE object = children[i];
        const uint16_t cls = doc.classOf(object);
        if (!cls || IsListClass(cls) || IsUndoneObj(doc.kernel, object))
            continue;
        const OBJHANDLE current = GetOBJectLayer(doc.kernel, object);
        if (current == layer)
            continue;
        changed.push_back(object);
        if (current)
            changed.push_back(current);
    }
    if (changed.empty())
        return;
    changed.push_back(layer);
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    for (const OBJHANDLE h : changed)
        keepForUndo(doc.kernel, h, doc.is(h, CLASS_LAYER));
}

// The number a layer is to take, -1 for the one it holds (kept, and not
// tested against the others: a map read with two layers of one number
// still renames either), or kNumberRefused for a number it may not take
// (another layer's, or the page layer's for an ordinary layer).
constexpr int64_t kNumberRefused = -2;
int64_t numberToTake(const MapDoc &doc, OBJHANDLE layer, int32_t number)
{
    if (number < 0)
        return -1;
    const char *p = OBJectLock(doc.kernel, layer);
    if (p && LoadField<int32_t>(p, offsetof(Layer, number)) == number)
        return -1;
    if (number == PAGE_LAYER_NUMBER && !IsPageLayer(doc.kernel, layer))
        return kNumberRefused;
    const OBJHANDLE root = doc.root(CLASS_LAYERS);
    return root && FindLayer(doc.kernel, root, number, nullptr) ? kNumberRefused : number;
}

// The page layer holds the map's page and its nail: taken out of it, the
// page is lost to the map (nothing left to set up, print or show). The
// objects of the list that may change layers; the page layer's own members
// stay where they are unless the layer is the page layer itself.
std::vector<OBJHANDLE> withoutPageObjects(const MapDoc &doc, OBJHANDLE layer, const OBJHANDLE *children,
                                          int32_t childCount)
{
    std::vector<OBJHANDLE> kept;
    if (!children || childCount <= 0)
        return kept;
    const bool intoPageLayer = doc && IsPageLayer(doc.kernel, layer) != 0;
    for (int32_t i = 0; i < childCount; ++i) {
        const OBJHANDLE object = children[i];
        if (doc && !intoPageLayer && object && IsPageLayer(doc.kernel, GetOBJectLayer(doc.kernel, object)))
            continue;
        kept.push_back(object);
    }
    return kept;
}

} // namespace

extern "C" {

int map_layer_Create(HWND window, OBJHANDLE *layer, const OBJHANDLE *children, int32_t childCount,
                     int32_t number, const char *name, COLORREF colour, int32_t fill, int32_t lineStyle,
                     int32_t width, uint16_t displayFlags, uint16_t layerFlags, int replace)
{
    PutIfAsked(layer, 0);
    OBJHANDLE made = 0;
    const LayerLook look{colour, fill, lineStyle, width, displayFlags, layerFlags};
    const MapDoc doc(window);
    const std::vector<OBJHANDLE> moving = withoutPageObjects(doc, 0, children, childCount);
    if (!layerWorker(window, &made, moving.data(), int32_t(moving.size()), number, name, look, replace))
        return 0;
    PutIfAsked(layer, made);
    OBJHANDLE groupRoot = LG_RootGet(doc.kernel, made);
    if (!groupRoot)
        groupRoot = LG_CreateRoot(doc.kernel, made);
    if (groupRoot)
        map_LG_Set(doc.rec, nullptr, groupRoot, &made, 1, 0);
    return 1;
}

int map_layer_Set(HWND window, OBJHANDLE layer, const OBJHANDLE *children, int32_t childCount, int32_t number,
                  const char *name, COLORREF colour, int32_t fill, int32_t lineStyle, int32_t width,
                  uint16_t displayFlags, uint16_t layerFlags, int replace, int)
{
    const MapDoc doc(window);
    if (!doc)
        return 0;
    if (!layer) {
        const OBJHANDLE root = doc.root(CLASS_LAYERS);
        layer = root ? GetActiveLayer(doc.kernel, root) : 0;
    }
    if (!doc.is(layer, CLASS_LAYER) || !IsOBJectInDocument(doc.kernel, layer))
        return 0;
    if (displayFlags == LDF_OWN_STATE) {
        const char *p = OBJectLock(doc.kernel, layer);
        displayFlags = uint16_t((LoadField<uint8_t>(p, offsetof(Layer, visible)) ? LDF_VISIBLE : 0) |
                                (LoadField<uint8_t>(p, offsetof(Layer, selectable)) ? LDF_SELECTABLE : 0));
    }
    // Refused before anything is written or kept for undo: a host that
    // gives a new name with another layer's number is told, and keeps its
    // layer as it was.
    const int64_t taken = numberToTake(doc, layer, number);
    if (taken == kNumberRefused)
        return 0;
    number = int32_t(taken);
    // Nor are the objects kept for a host's step for a name the layer may
    // not take: the step would close with them as its content, a change
    // of nothing that still cut off the steps to redo.
    if (LayerNumberNameRefused(doc.kernel, layer, number, name))
        return 0;
    const LayerLook look{colour, fill, lineStyle, width, displayFlags, layerFlags};
    const std::vector<OBJHANDLE> moving = withoutPageObjects(doc, layer, children, childCount);
    // The page layer lets none of its members go to make room for others.
    if (IsPageLayer(doc.kernel, layer))
        replace = 0;
    recordLayerMoves(doc, layer, moving.data(), int32_t(moving.size()), replace);
    return layerWorker(window, &layer, moving.data(), int32_t(moving.size()), number, name, look, replace);
}

int32_t map_layer_Get(HWND window, OBJHANDLE layer, int32_t *childCount, OBJHANDLE *children,
                      int32_t capacity, int32_t *number, char *name, uint16_t nameSize, COLORREF *colour,
                      int32_t *fill, int32_t *lineStyle, int32_t *width, uint16_t *displayFlags,
                      uint16_t *layerFlags)
{
    const MapDoc doc(window);
    if (!doc.is(layer, CLASS_LAYER))
        return 0;
    const int32_t copied = CHILDREN_Get(window, layer, childCount, children, capacity, 0);
    const char *p = OBJectLock(doc.kernel, layer);
    PutIfAsked(number, LoadField<int32_t>(p, offsetof(Layer, number)));
    if (name && nameSize) {
        char stored[LAYER_NAME_SIZE + 1] = {};
        std::memcpy(stored, p + offsetof(Layer, name), LAYER_NAME_SIZE);
        PutCut(name, size_t(nameSize) - 1, stored);
    }
    PutIfAsked(colour, LoadField<COLORREF>(p, offsetof(Layer, lineColor)));
    const uint32_t storedFill = LoadField<uint32_t>(p, offsetof(Layer, fill));
    PutIfAsked(fill, int32_t(storedFill));
    PutIfAsked(lineStyle, LoadField<uint8_t>(p, offsetof(Layer, lineStyle)));
    PutIfAsked(width, int32_t(LoadField<uint32_t>(p, offsetof(Layer, lineWidth))));
    if (displayFlags) {
        const OBJHANDLE root = doc.root(CLASS_LAYERS);
        uint16_t d = 0;
        if (LoadField<uint8_t>(p, offsetof(Layer, visible)))
            d |= LDF_VISIBLE;
        if (LoadField<uint8_t>(p, offsetof(Layer, selectable)))
            d |= LDF_SELECTABLE;
        if (root && GetActiveLayer(doc.kernel, root) == layer)
            d |= LDF_ACTIVE;
        if (LoadField<uint16_t>(p, offsetof(Layer, display)) & LAYER_DISPLAY_PREVIEW)
            d |= LDF_PREVIEW;
        if (storedFill == LAYER_NO_FILL)
            d |= LDF_NO_FILL;
        *displayFlags = d;
    }
    PutIfAsked(layerFlags, uint16_t(LoadField<uint8_t>(p, offsetof(Layer, lineOptions)) & kLayerFlagBits));
    return copied;
}

OBJHANDLE map_layer_Search(HWND window, int32_t number, const char *name)
{
    const MapDoc doc(window);
    const OBJHANDLE root = doc.root(CLASS_LAYERS);
    return root ? FindLayer(doc.kernel, root, number, name) : 0;
}

int32_t map_layer_predecessor_Set(HWND window, OBJHANDLE layer, OBJHANDLE predecessor)
{
    const MapDoc doc(window);
    const OBJHANDLE root = doc.root(CLASS_LAYERS);
    if (!root)
        return -1;
    OBJectKernel *kernel = doc.kernel;
    const std::vector<OBJHANDLE> order = ReferenceTargets(kernel, root, REF_LAYER_MEMBER);
    const auto at = [&](OBJHANDLE h) { return std::find(order.begin(), order.end(), h) - order.begin(); };
    const ptrdiff_t from = at(layer);
    const ptrdiff_t p = at(predecessor);
    if (!predecessor || !layer || p == ptrdiff_t(order.size()) || from == ptrdiff_t(order.size()) ||
        IsPageLayer(kernel, predecessor) || IsPageLayer(kernel, layer))
        return -1;
    if (layer == predecessor)
        return int32_t(from);
    // Right after the predecessor in the order without the layer.
    const int32_t place = int32_t(from < p ? p : p + 1);
    const OBJHANDLE active = GetActiveLayer(kernel, root);
    if (RemoveReference(kernel, root, REF_LAYER_MEMBER, layer) == OBJ_INVALID)
        return -1;
    int32_t slot = -1;
    int32_t pos = -1;
    int32_t index = 0;
    for (OBJHANDLE l = GetReference(kernel, root, REF_LAYER_MEMBER, &pos); l;
         l = GetReference(kernel, root, REF_LAYER_MEMBER, &pos), ++index)
        if (index == place) {
            slot = pos;
            break;
        }
    InsertRefInPos(kernel, root, REF_LAYER_MEMBER, layer, slot, -1);
    if (active)
        LayersActiveLayerSet(kernel, root, active);
    return place;
}

int32_t map_get_MaxLayNumber(HWND window)
{
    const MapDoc doc(window);
    const OBJHANDLE root = doc.root(CLASS_LAYERS);
    if (!root)
        return 0;
    int32_t highest = 0;
    bool any = false;
    for (OBJHANDLE l : ReferenceTargets(doc.kernel, root, REF_LAYER_MEMBER)) {
        const char *p = OBJectLock(doc.kernel, l);
        if (!p || p[offsetof(Layer, name)] == '\t')
            continue;
        const int32_t n = LoadField<int32_t>(p, offsetof(Layer, number));
        highest = any ? std::max(highest, n) : n;
        any = true;
    }
    return highest;
}

} // extern "C"
