// The drawing model of a DXF file: a builder turns each segment of the
// reader into an object (layer entry, entity, block or insert) that keeps
// only the groups the editor understands, each in a fixed place among its
// default groups; the drawing sorts the objects by DXF layer, expands
// entities to outlines and blocks at their inserts, turns everything into
// map units (refusing a drawing that leaves the map's 32-bit range) and
// draws it into a map, making and styling map layers on the way, named by
// the layer rules of "OS DXF.ini" where they apply.
#pragma once

#include "editor/exchange/dxf_reader.h"
#include "editor/shell/geometry/poly.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

class QProgressBar;
class TPMap;
class IKrtObject;

struct TDXFVertex {
    double x = 0, y = 0, bulge = 0;
    int32_t flags = 0;
};

// One outline; closed when its first point is meant again at its end.
struct TDXFVertices {
    std::vector<TDXFVertex> Points;
    bool Closed = false;
    // Items as the outline counts them: the first point again when closed.
    size_t ItemCount() const { return Points.size() + (Closed ? 1 : 0); }
};

// An object coordinate system: the plane whose normal is the entity's
// extrusion direction (codes 210, 220, 230), with its axes chosen by DXF's
// arbitrary axis algorithm. LWPOLYLINE, POLYLINE (2D), CIRCLE, ARC, TEXT and
// INSERT give their coordinates in it; a normal of (0, 0, 1) is the world.
struct TDXFOcs {
    double Ax[3] = {1, 0, 0}, Ay[3] = {0, 1, 0}, N[3] = {0, 0, 1};
    bool World = true;
    // The axes of the normal (nx, ny, nz); the world for a normal of no
    // length or one that is not finite.
    static TDXFOcs Of(double nx, double ny, double nz);
    // The world x and y of the object point (x, y, z).
    void Apply(double &x, double &y, double z) const;
};

struct TDXFTransform {
    double BaseX = 0, BaseY = 0, InsertX = 0, InsertY = 0;
    double ScaleX = 1, ScaleY = 1, Rotation = 0; // radians
    // The insert's coordinate system and the height of its insertion point
    // in it.
    TDXFOcs Ocs;
    double InsertZ = 0;
    // The point scaled and rotated about the base and moved to the insertion
    // point: the scales first, the rotation after them.
    void Apply(double &x, double &y) const;
};

enum class TDXFKind { Layer, Line, Arc, Circle, PolyLine, Text, Point, Block, Insert };

// A group an object keeps: its code and its value where the file gives none.
using TDXFDefault = std::pair<int, const char *>;

class TDXFObject {
public:
    // An object of the kind with its groups at their defaults.
    TDXFObject(TDXFKind kind, std::span<const TDXFDefault> defaults);
    virtual ~TDXFObject() = default;
    TDXFKind Kind() const { return kind_; }

    // Takes one group; false when it ends the object. A number group that
    // the object keeps but that is not a finite number sets error (naming
    // its line) and ends the object.
    virtual bool TakeGroup(const TDXFGroup &group, std::string &error);
    // Appends the outline in drawing units; the number of points added.
    virtual int ExpandPoints(TDXFVertices &list) const;

    // The value of the default group at that place.
    const std::string &Text(size_t index) const { return groups_[index].Value; }
    double Number(size_t index) const;
    // The value of the first default group of that code; empty for none.
    const std::string &ValueOf(int code) const;
    // The DXF layer: the value of code 8 (LAYER entries: their name).
    const std::string &LayerName() const;
    // The object coordinate system of the extrusion direction (210, 220,
    // 230); the world for objects that have none.
    TDXFOcs Ocs() const;

protected:
    bool TakeDefault(const TDXFGroup &group, std::string &error);

    TDXFKind kind_;
    std::vector<TDXFGroup> groups_;
};

class TDXFPolyLine : public TDXFObject {
public:
    // Lightweight: an LWPOLYLINE, whose groups may come in any order: its
    // flags (70), elevation and extrusion belong to the polyline wherever
    // they stand, its 10, 20 and 42 to the vertices.
    explicit TDXFPolyLine(bool lightweight = false);
    bool TakeGroup(const TDXFGroup &group, std::string &error) override;
    int ExpandPoints(TDXFVertices &list) const override;
    std::vector<TDXFVertex> Vertices;

private:
    bool TakeVertexGroup(const TDXFGroup &group, std::string &error);
    bool lightweight_ = false;
    bool vertexMode_ = false;
};

class TDXFBlock : public TDXFObject {
public:
    TDXFBlock();
    bool TakeGroup(const TDXFGroup &group, std::string &error) override;
    std::vector<std::unique_ptr<TDXFObject>> Entities;
    // The entities the block holds but does not keep (texts, points,
    // inserts and types it does not take), by upper-case name: its inserts
    // do not draw them.
    std::map<std::string, int64_t> LeftOut;

private:
    TDXFObject *current_ = nullptr;
    bool headerMode_ = true;
};

// The object of a LAYER, BLOCK, INSERT, LINE, ARC, CIRCLE, POLYLINE,
// LWPOLYLINE, TEXT or POINT name (case ignored); null for other names.
std::unique_ptr<TDXFObject> MakeDXFObject(const std::string &name);

class TDXFObjectBuilder {
public:
    // Go on (true) or stop.
    bool TakeGroup(const TDXFGroup &group);
    std::unique_ptr<TDXFObject> Object;
    std::string Error;
};

// The object of one segment: null for paper space and unknown names; null
// with error set when a number of the segment is not one.
std::unique_ptr<TDXFObject> BuildDXFObject(const TDXFSegment &segment, std::string &error);

struct TDXFAliasLayer {
    std::string Code;
    std::string LayerName;
    int32_t LayerNumber = 0;
    int32_t LineColour = 0;
    int32_t LineStyle = 0;
    bool NoFill = false;
    uint32_t FillColour = 0;
};

// The layer rules: every line that begins with "G" is one rule of seven
// fields separated by ";".
class TDXFAliasLayers {
public:
    // The number of rules; 0 when the file is missing, -1 when a rule line
    // is malformed (Error names it; no rule is kept then).
    int Load(const std::string &fileName);
    const TDXFAliasLayer *Find(const std::string &code) const;
    std::vector<TDXFAliasLayer> Rules;
    std::string Error;
};

// A block at one insert: its outlines, made into one map group.
struct TDXFKRTGroup {
    std::string Name;
    std::vector<TDXFVertices> Lists;
};

struct TDXFItem {
    enum TKind { diOutline, diGroup, diText, diPoint } Kind = diOutline;
    TDXFVertices Vertices;
    TDXFKRTGroup Group;
    std::shared_ptr<const TDXFObject> Object; // texts and points
};

// Items in map units, ready to draw.
struct TDXFMapText {
    std::string Text;
    int32_t X = 0, Y = 0, Size = 1, Horizontal = 0, Vertical = 4;
    double Degrees = 0;
};
struct TDXFMapItem {
    TDXFItem::TKind Kind = TDXFItem::diOutline;
    std::vector<TPoly> Polys; // one for an outline, the group's for a group
    std::string GroupName;
    TDXFMapText Text;
    int32_t X = 0, Y = 0; // a point
};

struct TDXFDrawingLayer {
    std::string Name;
    std::string LineType;
    int64_t Colour = 7;
    std::vector<TDXFItem> Items;
    std::vector<TDXFMapItem> MapItems;
    // The name its map layer takes, in the map's Windows-1252 (a UTF-8
    // file's name converted); set when the layer's items are prepared.
    std::string MapName;
};

// A DXF layer name as layers are told apart: the case of its letters does
// not count.
std::string DXFLayerKey(std::string name);

class TDXFDrawing {
public:
    TDXFDrawing();

    // Sorts one built object into the drawing.
    void Add(std::unique_ptr<TDXFObject> object);

    // Turns every item into map units: scale is map units per drawing unit,
    // textFactor the page's text size per map unit of height. False, with
    // Error set, when a position leaves the map's 32-bit range or a size is
    // not finite; then nothing is kept.
    bool Prepare(double scale, double textFactor, bool utf8Texts);
    // Draws the prepared items into the map, making map layers as needed;
    // the number of map objects made.
    int Draw(TPMap &map);
    // Prepares with the map page's text factor and draws; false when the
    // drawing does not fit the map.
    bool Build(TPMap &map, double scale, bool utf8Texts);

    // Map units of a text height per page: 4460 (portrait) or 3150 over the
    // page scale.
    static double TextFactor(bool portrait, double pageScale);

    std::vector<TDXFDrawingLayer> Layers;
    std::vector<std::unique_ptr<TDXFBlock>> Blocks;
    const TDXFAliasLayers *Rules = nullptr;
    QProgressBar *Progress = nullptr;
    std::string Error;
    size_t ItemCount() const;

    // What the inserts may expand to in all: a drawing past any bound is
    // refused (Error says so) rather than expanded. The bytes bound what
    // the expanded outlines and their map copies hold, and with them the
    // time they take (ExpandedBytes).
    uint64_t EntityBudget = 2000000;
    uint64_t PointBudget = 8000000;
    uint64_t ByteBudget = 150000000;
    // Bytes that inserts of so many entities and points take once expanded
    // and turned into map units: each entity an outline and a map polygon,
    // each point a drawing vertex and a map point, with room for the
    // lists' growth.
    static uint64_t ExpandedBytes(uint64_t entities, uint64_t points) { return entities * 112 + points * 40; }
    // Checks the objects, in file order, against the budgets before any is
    // added: false, with Error naming the block, when their inserts would
    // expand past them.
    bool CheckExpansion(const std::vector<std::unique_ptr<TDXFObject>> &objects);
    // Whether an insert was refused for the budgets.
    bool Refused() const { return refused_; }
    // The import's way in: checks the objects against the budgets, then
    // adds them in order (told after each); false, with Error set and no
    // insert expanded, when the budgets refuse the drawing.
    bool AddChecked(std::vector<std::unique_ptr<TDXFObject>> &objects,
                    const std::function<void(size_t added)> &told = {});

    // What the drawing leaves out, for the import's report. Of the inserts
    // expanded: the entities their blocks hold and do not keep, by name,
    // counted once for each insert; inserts of blocks the file does not
    // define. Of Prepare: outlines of fewer than two points and texts
    // without a character, which draw nothing.
    std::map<std::string, int64_t> InsertsLeftOut;
    int64_t MissingBlockInserts = 0;
    int64_t ShortOutlines = 0;
    int64_t EmptyTexts = 0;
    // The smallest and largest x and y of every item, in drawing units;
    // false when the drawing has no item with a position.
    bool Bounds(double &minX, double &minY, double &maxX, double &maxY) const;

private:
    TDXFDrawingLayer &LayerOf(const std::string &name);
    void AddInsert(const TDXFObject &insert);
    bool overBudget(uint64_t entities, uint64_t points) const;
    // The map layer of each drawing layer (by index), made or found.
    std::vector<IKrtObject> MakeLayers(TPMap &map);
    // A block's outlines in its own units, expanded once for all its
    // inserts.
    const std::vector<TDXFVertices> &BlockOutlines(const TDXFBlock &block);
    // Drawing layers by DXF layer name, whatever the case of its letters:
    // DXF names the layer "WALLS" also as "walls".
    std::map<std::string, size_t> index_;
    std::map<const TDXFBlock *, std::vector<TDXFVertices>> blockOutlines_;
    uint64_t expandedEntities_ = 0, expandedPoints_ = 0, expandedInserts_ = 0;
    bool refused_ = false;
    bool defaultListed_ = false;
};
