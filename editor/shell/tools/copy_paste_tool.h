// The editor's own clipboard of map objects: Cut, Copy Object, Copy, Paste,
// Paste Here and Paste to New (ids 52 to 57, the tool's own id 53 among
// them), and the tools that move or copy the selection onto the active
// layer (68, 69). Cut and Copy take a snapshot of the selected objects
// (geometry, texts, rasters, identifiers with the look of their labels,
// groups and the layers they lie on), so that what was cut or copied is
// what arrives, whatever happens to the originals afterwards. Each paste is
// one undo step, closed on every road out.
//
// Cut and the copies also offer the selection to every program through
// the system clipboard (the control's copy: the map's own format and its
// text). Paste takes what the clipboard holds now: while it still holds
// the editor's copy, the snapshot; otherwise the control pastes the map
// objects or the text that took its place.
#pragma once

#include "editor/shell/geometry/points.h"
#include "editor/shell/map/handle_lookup.h"
#include "editor/shell/map/idents.h"
#include "editor/shell/tools/tool_base.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr uint8_t kCopyPasteToolId = 53;
inline constexpr uint8_t kMoveToLayerToolId = 68;
inline constexpr uint8_t kCopyToLayerToolId = 69;

// Whether the system clipboard holds map objects that a map can paste.
bool ClipboardHoldsMapObjects();
// Whether it holds map objects or text, which Paste makes a text object of.
bool ClipboardHoldsPasteable();

// One identifier of a copied object: its text and, when it was labelled,
// the look and layer of its label.
struct TCopiedIdent {
    std::string Text;
    std::optional<TLabelLook> Label;
    int32_t LabelLayer = 0;
};

// One copied object as it was when copied.
struct TCopyEntry {
    int32_t Type = 0;
    int32_t LayerHandle = 0;
    IKrtPoly Poly;
    IKrtText Text;
    IKrtRaster Raster;
    bool IsLabel = false; // an identifier's label text: not pasted as a text
    TCopiedIdent Primary;
    TCopiedIdent Secondary;
    TBounds Bounds;
    std::string GroupName;
    std::vector<TCopyEntry> Members;
};

// A layer the copied objects lay on.
struct TCopiedLayer {
    int32_t Handle = 0;
    int32_t Number = 0;
    int32_t Transparency = 0;
    IKrtLayer Layer;
};

class TCopySource {
public:
    void Clear();
    // The centre of the union of the entries' rectangles, halves to even.
    TPoint Centre() const;
    // Whether every entry's box stays within the coordinate range when
    // moved by (dx, dy).
    bool FitsMovedBy(int64_t dx, int64_t dy) const;

    TPMap *SourceMap = nullptr;
    bool WithLayers = false;
    std::vector<TCopyEntry> Entries;
    // The source's layers that hold copied objects, in the source's order.
    std::vector<TCopiedLayer> Layers;
    // What the layer step traces: the source's layers at the copy, and the
    // layers of the copied objects and labels, one per object or label.
    size_t SourceLayerCount = 0;
    size_t UsedLayerCount = 0;
};

class TCopyPasteTool : public TORVTool {
public:
    explicit TCopyPasteTool(TToolMgr &mgr, uint8_t id = kCopyPasteToolId) : TORVTool(mgr, id) {}

    void SetMap(TPMap *map) override;
    // Cut and the copies need a selected object; the pastes need copied
    // material and a map.
    bool GetState(uint8_t id, bool &owned) override;
    void ToolClick(QObject *sender, uint8_t id, bool &handled) override;
    // A left press while Paste Here is armed ends the control's own paste.
    void MapMouse(TPMap &map) override;

    void Copy(bool withLayers);
    // Pastes every entry moved by (dx, dy) map units.
    void Paste(int64_t dx, int64_t dy);
    bool NeedsSourceScale() const;
    void OnPasteHere(TPMap &map);
    void MapClosedEvent(TPMap &map);
    // Another command chosen while Paste Here waits (a map tool, Undo) ends
    // the wait: the next click is that command's.
    void OnCommandChanged(TPMap &map);

    const TCopySource &Source() const { return source_; }
    // Whether the system clipboard still holds the copy made last.
    bool ClipboardHoldsOwnCopy() const;
    static bool Owns(uint8_t id) { return id >= kCut && id <= kPasteToNew; }

    static constexpr uint8_t kCut = 52;
    static constexpr uint8_t kCopyObjects = 53;
    static constexpr uint8_t kCopy = 54;
    static constexpr uint8_t kPaste = 55;
    static constexpr uint8_t kPasteHere = 56;
    static constexpr uint8_t kPasteToNew = 57;

private:
    void OfferToClipboard();
    void PasteClipboard();
    void MakeLayers();
    // Makes the layers (with layers) and pastes every entry, in the open
    // step.
    void PasteEntries(int64_t dx, int64_t dy);
    IKrtObject PasteObject(const TCopyEntry &entry, int64_t dx, int64_t dy);
    IKrtObject PasteGroup(const TCopyEntry &entry, int64_t dx, int64_t dy);
    void PasteIdent(const IKrtObject &created, const TCopiedIdent &ident, bool primary, int64_t dx,
                    int64_t dy);

    TCopySource source_;
    THandleLookup lookup_;
    bool offered_ = false;
    uint32_t offeredSequence_ = 0;
    // The armed wait took a press on the map: its release pastes here.
    bool clickTaken_ = false;
};

class TMoveToLayerTool : public TMapCommandTool {
public:
    explicit TMoveToLayerTool(TToolMgr &mgr, uint8_t id = kMoveToLayerToolId) : TMapCommandTool(mgr, id) {}
    bool Enabled() const override;
    void Run() override;
    void MoveSelection();
};

class TCopyToLayerTool : public TMapCommandTool {
public:
    explicit TCopyToLayerTool(TToolMgr &mgr, uint8_t id = kCopyToLayerToolId) : TMapCommandTool(mgr, id) {}
    bool Enabled() const override;
    void Run() override;
    void CopySelection();

private:
    // A copy of each object not on a private layer, on the active layer.
    void CopyObjects(const std::vector<IKrtObject> &objects, const IKrtObject &active);
};
