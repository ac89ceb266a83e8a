// Shapefiles: the geometry file (.shp) with its index (.shx). Records hold
// their parts as plain numbers as the file has them; conversion to and from
// the editor's polys lives beside them (shp_convert.h). The reader checks
// every count against the record's content length and the file's size in
// 64-bit arithmetic, keeps the first error it meets and adds nothing after
// it; the writer produces points, polylines and polygons.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/shell/geometry/poly.h"

class TBinReader;
class TCoordinator;
class TGeoLib;

// As a pair lies in the file: x, then y, little-endian doubles.
struct TShpCoord {
    double x = 0;
    double y = 0;
};
static_assert(sizeof(TShpCoord) == 16);

struct TShpBounds {
    TShpCoord Min{1e31, 1e31};
    TShpCoord Max{-1e31, -1e31};
    void Extend(const TShpCoord &c);
    void Union(const TShpBounds &other);
};

// One part or ring, in the order of the file.
class TShpCoords {
public:
    std::vector<TShpCoord> Items;
    uint8_t GridId = 255;
    TGeoLib *GeoLib = nullptr; // not owned
    int Count() const { return int(Items.size()); }

    // The part as a poly in map units, closed for polygon types (without
    // its repeated closing vertex), each pair converted by the coordinator
    // given (decided once for the whole file), or else by one made for the
    // part's grid that decides from the part's first pair what the numbers
    // are. False when a pair cannot be converted (beyond the map's 32-bit
    // range).
    bool ToPoly(int32_t shapeType, TPoly &poly, TCoordinator *coordinator = nullptr) const;
    // The poly's points in the coordinate mode: 0 metres, 1 map units, 2
    // longitude and latitude of the grid. False when a point cannot be
    // converted.
    bool FromPoly(const TPoly &poly, uint8_t mode);
};

class TShpRec {
public:
    std::vector<TShpCoords> Parts;
    int32_t RecordNumber = 0;
    int32_t ContentLength = 0; // 16-bit words
    int32_t ShapeType = 0;
    TShpBounds Box;
    uint8_t CoordMode = 0;
    // The content length this record takes when written.
    int32_t ContentLengthOf() const;
    int PartCount() const { return int(Parts.size()); }
    int PointCount() const;
    // Part i as a poly (see TShpCoords::ToPoly); False outside the parts.
    bool GetPoly(int i, TPoly &poly, TCoordinator *coordinator = nullptr) const;
};

// The reader's error codes.
enum TShpError : int {
    shpNoError = 0,
    shpNotShapefile = 1,
    shpUnsupportedType = 2,
    shpSequence = 3,
    shpTypeMismatch = 4,
    shpFewVertices = 5,
    shpDamagedRecord = 6,
    shpIndexMismatch = 7,
    shpNotFinite = 8,
};

class TShpFile {
public:
    TShpFile();
    ~TShpFile();
    TShpFile(const TShpFile &) = delete;
    TShpFile &operator=(const TShpFile &) = delete;

    // Clears the records and reads the file; True when it opened and its
    // header was accepted (records may still have failed: see Error). A
    // .shx beside it (found whatever the case of its extension) is read and
    // checked against the records.
    bool LoadFromFile(const std::string &name);
    std::string ErrorText() const;
    static std::string ErrorText(int code);
    // Why the last LoadFromFile gave nothing to import, for the user: the
    // error's text, or, with no error code, "File could not be processed."
    // followed by the path and the system's reason when the file could not
    // be opened.
    std::string FailureText() const;

    int Count() const { return int(records_.size()); }
    // Null outside 0..Count()-1.
    TShpRec *GetRecord(int i);
    const TShpRec *GetRecord(int i) const;
    void DeleteRecord(int i);
    void Clear();

    // Takes effect only while the file holds no record.
    void SetCoordMode(uint8_t mode);
    uint8_t CoordMode() const { return coordMode_; }

    // Appends a record of one part; the first record fixes the file's shape
    // type, and a part of another type is refused (False, nothing added).
    bool AddRecord(int32_t shapeType, TShpCoords part);
    // Appends a record of the parts, in order.
    bool AddRecord(int32_t shapeType, std::vector<TShpCoords> parts);

    // 1 for one point, 3 for two points or an open poly, else 5.
    static int32_t ShapeTypeOf(const TPoly &poly);
    // Adds one record of the poly in the file's coordinate mode. A closed
    // poly is a polygon: the holes the editor joins to its ring by bridges
    // are split off again, and every ring is written as a part of its own,
    // outer rings clockwise and holes anticlockwise (nested by depth, see
    // NestByDepth), each with its first point repeated at its end. False,
    // nothing added, for a shape type other than the file's or a point that
    // cannot be converted.
    bool AddPoly(const TPoly &poly);
    // Adds one polygon record of the rings of several polys (the members of
    // a group), each split and oriented as AddPoly does.
    bool AddPolygons(const std::vector<TPoly> &polys);

    // Writes the .shp (replacing a file of that name); False when it cannot
    // be written whole, and the stored name is then cleared.
    bool SaveToFile(const std::string &name);
    // Writes the .shx beside the stored .shp name; False (nothing written)
    // when that .shp does not exist or the index cannot be written whole.
    bool WriteIndex();
    // The index file's name for a .shp name: its extension replaced.
    static std::string IndexName(const std::string &shpName);

    // Every pair of every record into the coordinator's decision.
    void ObserveAll(TCoordinator &coordinator) const;
    // Multiplies every number of the records and the box by factor (a unit
    // in metres).
    void Scale(double factor);

    std::string FileName;
    int32_t FileCode = 0;
    int32_t ShapeType = -1;
    int Error = shpNoError;
    // The system's text of why the file could not be opened (its path and
    // reason), empty when it could.
    std::string OpenFailure;
    int64_t FileLength = 0; // 16-bit words
    TShpBounds Box;
    uint8_t GridId = 255;
    TGeoLib *GeoLib = nullptr; // not owned; handed to every new part
    // Shapes AddPoly and AddPolygons refused because a point of theirs could
    // not be converted (latitude/longitude too far from the grid): the
    // writer tells of them, unlike shapes of another type.
    int Unconverted = 0;

private:
    // Keeps the error; False.
    bool Fail(int error)
    {
        Error = error;
        return false;
    }
    bool ReadHeader(TBinReader &reader);
    bool ReadRecord(TBinReader &reader, int64_t &offset);
    bool ReadContent(TBinReader &reader, TShpRec &rec, int64_t contentBytes);
    bool ReadPolyContent(TBinReader &reader, TShpRec &rec, int64_t contentBytes);
    bool ReadMultiPointContent(TBinReader &reader, TShpRec &rec, int64_t contentBytes);
    bool ReadCoord(TBinReader &reader, TShpCoord &c);
    bool ReadCoords(TBinReader &reader, std::vector<TShpCoord> &coords);
    void CheckIndex();
    void ComputeBounds();
    bool WriteHeader(class TBinWriter &writer, int64_t lengthWords);

    std::vector<std::unique_ptr<TShpRec>> records_;
    // Offsets (words) and content lengths of the records as read.
    std::vector<int64_t> offsets_;
    uint8_t coordMode_ = 0;
};

// Rings nested by containment depth, as a polygon record's parts are read
// and written: ordered by area, largest first; each ring's parent is the
// nearest larger ring in that order that holds all its vertices (-1 for
// none). A ring without a parent, or whose parent is a hole, is an outer
// ring; a ring whose parent is an outer ring is a hole of that ring.
struct TNestedRings {
    std::vector<TPoly> Rings;
    std::vector<int> Parent;
    std::vector<bool> Hole;
};
TNestedRings NestByDepth(std::vector<TPoly> rings);

// A file beside name with the other extension (given without its dot),
// found whatever the case of either extension; empty when there is none.
std::string FindCompanion(const std::string &name, const std::string &extension);
