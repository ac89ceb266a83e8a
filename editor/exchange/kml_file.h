// KML documents: the selection written for outside globe viewers, and the
// lines and polygons of KML files read back into a map. Coordinates cross
// between the map's grid (centimetres) and longitude and latitude through
// the grid library.
#pragma once

#include "editor/exchange/xml_tree.h"
#include "editor/shell/geometry/poly.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TPMap;

// Adds one placemark to the document element: a named one as a point at the
// first vertex, else a polygon (closed) or a line (open) named after its
// kind and its number among the document's children. False, and nothing
// added, for no polygon, no vertex or a vertex off the grid.
bool KMLAddPlacemark(TXMLElement *document, const TPoly *poly, uint8_t grid, const std::string &name);

// A number as KML coordinates carry it: up to 15 significant digits.
std::string KMLNumber(double value);

class TKMLFile {
public:
    // The root "kml" with its namespace, its "Document" and the default
    // style.
    TKMLFile();

    bool SaveToFile(const std::string &fileName) const { return Root.SaveToFile(fileName); }
    // Markup at the start (after a UTF-8 byte-order mark and blanks, if
    // any; the XML declaration is optional) and "<kml" within the first 255
    // bytes after the mark.
    static bool IsKMLFile(const std::string &fileName);
    static bool IsKMLText(const std::string &header);
    bool LoadFromFile(const std::string &fileName) { return Root.LoadFromFile(fileName); }
    bool LoadFromText(const std::string &utf8) { return Root.LoadFromText(utf8); }
    // The middle tuple of the first "coordinates" element (any letter case)
    // that holds values; empty when none.
    std::string SampleCoordinate();

    // The lines and polygons of the file in map units, each "coordinates"
    // element after a "LineString" or "Polygon" (names matched exactly).
    // KML's numbers are longitude and latitude: every tuple of the file is
    // read one way, decided once from all of them (grid metres when any
    // lies beyond degrees) and converted in the map's grid, also those
    // outside the grid's own area. When none lies in the grid's area the
    // user is asked once (when ask is true); declined, nothing is given
    // (false, Declined set). Every number is read and converted before
    // anything is given: a bad one refuses the file (false, Error says
    // where). Decision says how the numbers were read.
    // A polygon's inner boundaries are its holes, joined to its outer ring
    // by doubled bridges as the editor keeps holes. What the file holds
    // that is not drawn (points, inner boundaries without an outer one or
    // wholly outside it, other coordinate lists outside a line or polygon,
    // ground overlays, polygons of fewer than three corners, lines of one
    // position) is counted by kind in LeftOut.
    bool Prepare(uint8_t grid, std::vector<TPoly> &polys, bool ask = true);
    // LeftOut as one sentence, empty when nothing was left out.
    std::string LeftOutText() const;
    // Prepare, then the polygons on the map's active layer; true when at
    // least one was drawn. Nothing is drawn from a refused file.
    bool DrawToMap(TPMap &map);

    TXMLRoot Root{"kml"};
    TXMLElement *Document = nullptr;
    std::string Error;
    // Kind ("point", "inner boundary", "ground overlay", ...) and number of the coordinate
    // lists the last Prepare left out.
    std::map<std::string, int> LeftOut;
    // The kind in LeftOut of lines and polygons whose degrees lie too far
    // from the map's grid to be projected into it.
    static constexpr const char *kKMLBeyondGrid = "line or polygon beyond the grid";
    // The kinds in LeftOut of a polygon whose ring has fewer than three
    // corners and of a line of one position: the map takes neither.
    static constexpr const char *kKMLFewCorners = "polygon of fewer than three corners";
    static constexpr const char *kKMLOnePosition = "line of a single position";
    // A kind of LeftOut as the count of it reads ("1 point", "2 points").
    static std::string KindText(const std::string &kind, int count);
    bool Declined = false;
    std::string Decision;
    // Positions of the last Prepare that lie outside the grid's own area.
    int OutsideGrid = 0;
};
