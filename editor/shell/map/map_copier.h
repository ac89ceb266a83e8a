// Rebuilding map content through the control's objects: the copy of one
// document's printable area into another, clipped to it, and the cut of a
// whole document down to a stencil polygon. Both report progress in percent
// through a callback. An object whose copy or cut fails is left as it was
// and the work goes on with the next one.
#pragma once

#include "editor/shell/geometry/clip_box.h"
#include "editor/shell/geometry/poly.h"
#include "editor/shell/map/handle_lookup.h"
#include "editor/shell/map/krt_list.h"

#include <functional>
#include <string>
#include <vector>

class TPMap;

using TProgressCallback = std::function<void(int32_t percent)>;

class TMapCopier {
public:
    TMapCopier(TPMap &source, TPMap &target) : source_(source), target_(target) {}

    // The layers with their themes, the page set-up, the objects overlapping
    // the clip box (with identifiers, labels and groups), the clip of the
    // copied lines and polygons to the box, then the purge of empty layers
    // and groups and the active layer.
    void CopyRect();
    // The layers, their themes and the grid system (CopyGridSystem).
    void CopyLayers();
    void CopyGridSystem();
    void CopyPageSetup();
    void ClipRect();

    TClipBox ClipBox;
    TProgressCallback Progress;
    const THandleLookup &Lookup() const { return lookup_; }

private:
    void CopyObject(const IKrtObject &object, const IKrtObject &newGroup);
    void NestGroups(TRegroup &regroup);
    void ClipObject(const IKrtObject &object);
    void Report(int32_t percent) const;

    TPMap &source_;
    TPMap &target_;
    THandleLookup lookup_;
    int32_t activeLayerNumber_ = 0;
};

class TMapClipper {
public:
    explicit TMapClipper(TPMap &map) : map_(map) {}

    // Cuts the map down to the polygon: objects outside go, lines and
    // polygons crossing its edge are replaced by their pieces inside. A
    // stencil that is no polygon changes nothing; the stencil stays.
    void Clip(const IKrtObject &stencil);

    TProgressCallback Progress;

private:
    void Triage();
    void ClipObjects();
    void ClipObject(const IKrtObject &object);
    void ClipWhole(const IKrtObject &object, const TPoly &poly, const IKrtObject &layer);
    // Adds the pieces on the layer and lists the object for deletion; the
    // first piece gets its identifiers once the listed objects went.
    void Replace(const IKrtObject &object, std::vector<TPoly> &pieces, const IKrtObject &layer);
    void DeleteListed();
    void Report(int32_t percent) const;

    TPMap &map_;
    // Identifiers to give to the pieces once the objects they replace went.
    std::vector<std::function<void()>> carry_;
    int32_t stencilHandle_ = 0;
    TPoly stencil_{true};
    TKRTList deleteList_;
};

// Why a closed stencil cannot cut: "it has no area" or "it crosses
// itself"; empty when it can.
std::string StencilFault(const TPoly &stencil);
// Cuts the map to the stencil polygon with the map's copy progress.
void ClipMap(TPMap &map, const IKrtObject &stencil);
