// Surveyed trees and how they are drawn: the stem with its identifier and
// retention category, the canopy spread, the root protection area and the
// shadow, each on its own tree layer.
#pragma once

#include "editor/shell/geometry/poly.h"
#include "editor/shell/map/krt_control.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

class TPMap;
class TTreeData;

// The source of the canopies' start angles: seeded from the clock unless a
// seed is given, so that a fixed seed repeats a drawing exactly.
class TTreeRandom {
public:
    TTreeRandom();
    explicit TTreeRandom(uint32_t seed) : engine_(seed) {}
    void Seed(uint32_t seed) { engine_.seed(seed); }
    // A number in [0, 1).
    double Next();

private:
    std::mt19937 engine_;
};

// The program's generator, used by records that are given none.
TTreeRandom &TreeRandom();

// The layer numbers of the tree layers: the tree tool's private group.
inline constexpr int32_t kTreeLayerBase = 70144;
enum TTreeSlot : int32_t {
    tsCanopyNone = 0,
    tsCanopyA = 1,
    tsCanopyB = 2,
    tsCanopyC = 3,
    tsCanopyU = 4,
    tsRPA = 5,
    tsIdents = 6,
    tsStems = 7,
    tsShadows = 8,
};

// What drawing many trees into one map looks up once: the map's grid
// system and the tree layers, each found by its number the first time it is
// asked for. Valid while the map's layers stay as they are (one plot).
class TTreeDrawing {
public:
    explicit TTreeDrawing(TPMap &map) : map_(map) {}

    TPMap &Map() const { return map_; }
    int32_t GridSystem();
    // The layer with the number, or none.
    IKrtObject Layer(int32_t number);
    // Makes the identifiers layer the active one, unless this drawing has
    // found or made it so already.
    void ActivateIdents();
    // A survey's plot labels its stems once all of its outlines are in: the
    // map makes every new object in the active layer before moving it to
    // its own, and the identifiers layer, active while labelling, costs each
    // object that passes through it more the more labels it holds.
    void DeferLabels() { deferring_ = true; }
    // Labels the tree's stem now, or keeps it for LabelDeferred.
    void Label(TTreeData &tree, const IKrtObject &stem);
    // Labels the stems kept, in the order they were drawn.
    void LabelDeferred();

private:
    TPMap &map_;
    bool deferring_ = false;
    std::vector<std::pair<TTreeData *, IKrtObject>> deferred_;
    std::optional<int32_t> grid_;
    std::map<int32_t, IKrtObject> layers_;
    bool identsActive_ = false;
};

// One surveyed tree.
class TTreeData {
public:
    TTreeData();
    virtual ~TTreeData() = default;

    // The canopy radii in metres; each change clears the normalised flag.
    void SetRadii(double south, double west, double north, double east);
    // Direction 0 east, 1 north, 2 west, 3 south.
    void SetRadius(int direction, double metres);
    // Radii of 0 take the mean of the others; the east radius repeats.
    void Normalise();
    // Radius in map units (east, north, west, south, east again).
    double Radius(int direction) const { return radii_[size_t(direction)]; }
    bool Normalised() const { return normalised_; }

    // Converts the position as read with the map's grid (kind 0 decides
    // from the data, 2 metres, 3 centimetres) and draws there; false, and
    // nothing drawn, when the position or a drawing does not fit the map.
    bool Draw(TPMap &map, int coordinateKind);
    bool Draw(TTreeDrawing &drawing, int coordinateKind);
    // Draws every kind of object at the position in map units; false, and
    // nothing drawn, when any of them would leave the map's 32-bit units.
    bool DrawAt(TPMap &map, int32_t x, int32_t y);
    bool DrawAt(TTreeDrawing &drawing, int32_t x, int32_t y);

    // The outlines DrawAt adds, worked out without a map: the stem, the
    // canopy, the root protection area and the shadow (each none when there
    // is nothing to draw). Raise EGeometryOverflow beyond 32 bits.
    TPoly StemPoly() const;
    virtual std::optional<TPoly> CanopyPoly();
    virtual std::optional<TPoly> RPAPoly() const;
    virtual std::optional<TPoly> ShadowPoly() const;
    // The root protection radius in metres before the area cap; 0 for none.
    double RPARadius() const;
    // A point of the canopy outline at the angle, for the profile factor.
    TPoint CanopyPoint(double angle, double factor) const;
    // The category's letter ("A", "B", "C", "U" or "R" for 2005 records).
    std::string CategoryLetter() const;

    // The layer a slot's objects go on, or none.
    IKrtObject GetLayer(int32_t slot) const;

    bool HasIdent = false;
    std::string Ident;
    std::string Description;
    double Easting = 0;
    double Northing = 0;
    int32_t MapX = 0;
    int32_t MapY = 0;
    int32_t Category = 0;
    double Height = 0;
    int32_t Stems = 0;
    int32_t StemDiameter = 0;
    bool BS2005 = false;
    double Damping = 0.4;
    // The generator of the canopy's start angle; the program's when null.
    TTreeRandom *Random = nullptr;

protected:
    // The layer the canopy goes on.
    virtual int32_t CanopyLayerNumber() const { return kTreeLayerBase + Category; }
    virtual int32_t RPALayerNumber() const { return kTreeLayerBase + tsRPA; }
    virtual int32_t ShadowLayerNumber() const { return kTreeLayerBase + tsShadows; }
    // The sector of the shadow for a radius in map units.
    TPoly Sector(int32_t radius) const;

    TPMap *map_ = nullptr;

private:
    friend class TTreeDrawing;
    void LabelStem(TTreeDrawing &drawing, const IKrtObject &stem);

    bool normalised_ = false;
    double radii_[5] = {0, 0, 0, 0, 0};
};

// The same drawing with fixed sizes, for the tree legend's samples.
class TLegendTree : public TTreeData {
public:
    std::optional<TPoly> CanopyPoly() override;
    std::optional<TPoly> RPAPoly() const override;
    std::optional<TPoly> ShadowPoly() const override;

    int32_t LegendRadius = 0;

protected:
    // The tree legend's layers (kTreeLayerBase + 16 to 22).
    int32_t CanopyLayerNumber() const override { return kTreeLayerBase + 16 + Category; }
    int32_t RPALayerNumber() const override { return kTreeLayerBase + 21; }
    int32_t ShadowLayerNumber() const override { return kTreeLayerBase + 22; }
};

// The records of one survey, in file order, owned.
class TTreeSurvey {
public:
    TTreeData *Add();
    int Count() const { return int(trees_.size()); }
    TTreeData *Tree(int i) const { return trees_[size_t(i)].get(); }
    void Clear() { trees_.clear(); }

private:
    std::vector<std::unique_ptr<TTreeData>> trees_;
};
