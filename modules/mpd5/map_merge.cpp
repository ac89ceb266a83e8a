#include "modules/mpd5/map_merge.h"

#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/identifiers.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_copy.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/selection_list.h"
#include "engine/kernel/window_record.h"
#include "engine/geometry/point_set.h"
#include "engine/editing/window_level/window_layers.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct KernelDeleter {
    void operator()(OBJectKernel *k) const { KernelDelete(k); }
};
using KernelPtr = std::unique_ptr<OBJectKernel, KernelDeleter>;

// Objects a graphical object owns through a link of its own: its extra data
// block and its heights. They go with it.
constexpr uint16_t kOwnedLinks[] = {REF_EXTRA, REF_ZOBJ};

// The part of a layer's record that is its look, copied as it stands.
constexpr size_t kLookBegin = offsetof(Layer, visible);
constexpr size_t kLookEnd = offsetof(Layer, reserved);

struct Copied {
    OBJHANDLE source;
    OBJHANDLE copy;
};

// The window's layer of the source layer's number, made with the source's
// name and look when the map lacks it.
OBJHANDLE targetLayer(HWND window, OBJectKernel *kernel, OBJectKernel *src, OBJHANDLE srcLayer)
{
    const char *record = OBJectLock(src, srcLayer);
    if (!record)
        return 0;
    const int32_t number = LoadField<int32_t>(record, offsetof(Layer, number));
    char name[LAYER_NAME_SIZE + 1] = {};
    std::memcpy(name, record + offsetof(Layer, name), LAYER_NAME_SIZE);
    if (OBJHANDLE found = map_layer_Search(window, number, nullptr))
        return found;
    OBJHANDLE made = 0;
    if (!map_layer_Create(window, &made, nullptr, 0, number, name, 0xFFFFFFFF, -1, -1, -1,
                          LDF_KEEP_VISIBLE | LDF_KEEP_SELECTABLE, LAYER_FLAGS_KEEP, 0) ||
        !made)
        return 0;
    record = OBJectLock(src, srcLayer);
    char *target = OBJectLock(kernel, made);
    if (record && target)
        std::memcpy(target + kLookBegin, record + kLookBegin, kLookEnd - kLookBegin);
    return made;
}

OBJHANDLE copyWithOwned(OBJectKernel *kernel, OBJectKernel *src, OBJHANDLE object)
{
    const OBJHANDLE copy = CopyOBJectFromKernel(kernel, src, object);
    if (!copy)
        return 0;
    for (uint16_t link : kOwnedLinks) {
        const OBJHANDLE owned = FirstReference(src, object, link, nullptr);
        if (!owned)
            continue;
        const OBJHANDLE ownedCopy = CopyOBJectFromKernel(kernel, src, owned);
        if (ownedCopy && InsertRefInPos(kernel, copy, link, ownedCopy, -1, -1) == OBJ_INVALID)
            KillOBJect(kernel, ownedCopy);
    }
    return copy;
}

// Removes a copy that enters no layer, with the objects it owns.
void discard(OBJectKernel *kernel, OBJHANDLE copy)
{
    std::vector<OBJHANDLE> owned;
    for (uint16_t link : kOwnedLinks)
        if (const OBJHANDLE h = FirstReference(kernel, copy, link, nullptr))
            owned.push_back(h);
    OBJectDelete(kernel, copy);
    for (OBJHANDLE h : owned)
        OBJectDelete(kernel, h);
}

// The source object's identifier in the window's list: the one of the same
// code and name, else a new one (showing its texts where the source did).
void carryIdentifier(HWND window, OBJectKernel *kernel, OBJectKernel *src, const Copied &c)
{
    const OBJHANDLE id = GetID(src, c.source);
    if (!id)
        return;
    char code[ID_CODE_MAX + 1] = {}, name[ID_NAME_MAX + 1] = {};
    OBJHANDLE codeText = 0, nameText = 0;
    GetIDOBJs(src, id, code, name, nullptr, nullptr, nullptr, &codeText, &nameText);
    if (!*code && !*name)
        return;
    const OBJHANDLE list = GetRootOBJect(window, CLASS_IDSLIST);
    if (!list)
        return;
    const int32_t slot = FindIDSlot(kernel, list, code, name);
    if (slot >= 0) {
        if (const OBJHANDLE existing = GetNthReferenced(kernel, list, slot))
            InsertRefInPos(kernel, existing, REF_ID_USER, c.copy, -1, 0);
        return;
    }
    int error = 0;
    SetID(kernel, list, 0, 0, window, c.copy, code, name, codeText ? 1 : 0, nameText ? 1 : 0, &error, 0);
}

} // namespace

int MergeMapStream(HWND window, FileStream &stream, bool atCopiedPlace, MAP_COORDPT point, std::string *error)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->kernel) {
        *error = "There is no open map to merge into.";
        return -1;
    }
    OBJectKernel *kernel = rec->kernel;
    OBJHANDLE srcRoot = 0;
    OBJectKernel *loaded = nullptr;
    std::string why;
    if (!ReadMapFromStream(0, stream, &srcRoot, &loaded, 0, &why) || !loaded) {
        if (loaded)
            KernelDelete(loaded);
        *error = "The map document cannot be read: " + (why.empty() ? std::string("it is damaged") : why);
        return -1;
    }
    const KernelPtr src(loaded);
    const OBJHANDLE srcLayers = GetRootOBJKern(src.get(), srcRoot, CLASS_LAYERS);
    if (!srcLayers) {
        *error = "The map document has no layers.";
        return -1;
    }
    const OBJHANDLE layersRoot = GetRootOBJect(window, CLASS_LAYERS);
    if (!layersRoot) {
        *error = "The open map has no layers.";
        return -1;
    }

    // The objects merged, copied into the map's store but in no layer yet:
    // the page and its nail belong to the document they came with, and
    // identifier texts are made again with their identifier.
    struct Pending {
        OBJHANDLE layer; // the source's
        Copied copied;
    };
    std::vector<Pending> pending;
    const auto discardAll = [&] {
        for (const Pending &p : pending)
            discard(kernel, p.copied.copy);
    };
    int32_t lpos = 0;
    for (OBJHANDLE srcLayer = FirstReference(src.get(), srcLayers, REF_LAYER_MEMBER, &lpos); srcLayer;
         srcLayer = GetReference(src.get(), srcLayers, REF_LAYER_MEMBER, &lpos)) {
        if (!IsLayer(src.get(), srcLayer) || IsPageLayer(src.get(), srcLayer))
            continue;
        int32_t pos = 0;
        for (OBJHANDLE object = FirstReference(src.get(), srcLayer, REF_LAYER_MEMBER, &pos); object;
             object = GetReference(src.get(), srcLayer, REF_LAYER_MEMBER, &pos)) {
            const uint16_t classId = GetOBJectClassID(src.get(), object);
            if (!classId || classId >= CLASS_DRAWABLE_LIMIT || classId == CLASS_PAGE ||
                classId == CLASS_NAIL || IsFromIDText(src.get(), object))
                continue;
            if (const OBJHANDLE copy = copyWithOwned(kernel, src.get(), object))
                pending.push_back({srcLayer, {object, copy}});
        }
    }

    // Placed at the point, the top-left corner of what is merged lands on
    // it; the copies move while they are in no layer yet. A shift that would
    // carry one of them past the end of the coordinates is refused before
    // anything enters the map: moved in part, or left where they were
    // copied, the objects would not be where the user put them. A shift
    // wider than 32 bits goes in two halves, each of which fits when the
    // whole does.
    if (!atCopiedPlace) {
        MAP_COORDRECT all{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (const Pending &p : pending) {
            _COORDRECT r = kEmptyBoundRect;
            SendOBJectMessage(kernel, p.copied.copy, p.copied.copy, 0, GRM_GETBOUNDRECT, 0, LPARAM(&r));
            if (r.x1 <= r.x2 && r.y1 <= r.y2) {
                all.x1 = std::min(all.x1, r.x1), all.y1 = std::min(all.y1, r.y1);
                all.x2 = std::max(all.x2, r.x2), all.y2 = std::max(all.y2, r.y2);
            }
        }
        const int64_t x = all.x1 <= all.x2 ? int64_t(point.x) - all.x1 : 0;
        const int64_t y = all.x1 <= all.x2 ? int64_t(point.y) - all.y2 : 0;
        const bool wide = x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX;
        std::vector<std::pair<int32_t, int32_t>> steps;
        if (wide)
            steps = {{int32_t(x / 2), int32_t(y / 2)}, {int32_t(x - x / 2), int32_t(y - y / 2)}};
        else if (x || y)
            steps = {{int32_t(x), int32_t(y)}};
        for (const auto &[sx, sy] : steps) {
            for (const Pending &p : pending)
                if (!ObjectMoveFits(kernel, p.copied.copy, sx, sy)) {
                    discardAll();
                    *error = "Placed at that point, the objects would reach past the end of the map's "
                             "coordinates.";
                    return -1;
                }
            for (const Pending &p : pending)
                ObjectMove(kernel, p.copied.copy, sx, sy, GetOBJectClassID(kernel, p.copied.copy), 0);
        }
    }

    std::vector<Copied> copies;
    OBJHANDLE srcLayer = 0, layer = 0;
    for (const Pending &p : pending) {
        if (p.layer != srcLayer) {
            srcLayer = p.layer;
            layer = targetLayer(window, kernel, src.get(), srcLayer);
        }
        if (!layer || InsertRefInPos(kernel, layer, REF_LAYER_MEMBER, p.copied.copy, -1, -1) == OBJ_INVALID) {
            discard(kernel, p.copied.copy);
            continue;
        }
        copies.push_back(p.copied);
    }

    std::vector<OBJHANDLE> handles;
    for (const Copied &c : copies)
        handles.push_back(c.copy);
    // Identifier texts stand at the centre of their object: after the move.
    for (const Copied &c : copies)
        carryIdentifier(window, kernel, src.get(), c);
    SetSelection(window, handles.data(), uint32_t(handles.size()), 0, 1);
    return int(copies.size());
}
