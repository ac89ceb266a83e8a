// What the shapefile export dialog does, without its controls: the texts,
// lines or polygons of the selection, the active layer or the whole map,
// each kind written as a set of .shp, .shx and .dbf (with a .cpg). A set is
// written under temporary names and renamed into place only when all its
// files are whole, so a failure leaves nothing partial behind.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TPMap;

class TShpExportModel {
public:
    enum TSource { kSelection = 0, kLayer = 1, kWholeMap = 2 };
    enum TItems { kTexts = 0, kLines = 1, kPolygons = 2, kAllTypes = 3 };
    enum TCoordinates { kLatLon = 0, kGridMetres = 1 };

    // The choices a map opens the dialog on: the selection's first
    // object's kind, or the whole map with every kind.
    void Activate(TPMap &map);
    // Writes the chosen sets under the file name; False when a set could not
    // be written (the user was told which file), True otherwise, also when
    // a kind had nothing to export.
    bool Export(TPMap &map, const std::string &fileName);
    // The file name of one kind's set of "All Types": " (Texts)" and so on
    // put in front of the name's last four characters.
    static std::string SetName(const std::string &fileName, const std::string &kind);

    int Source = kWholeMap;
    int Items = kLines;
    int Coordinates = kGridMetres;
    // The status line's texts as the export goes on.
    std::function<void(const std::string &)> OnStatus;

private:
    bool WriteSet(TPMap &map, int32_t objectType, const std::string &fileName);
    void Status(const std::string &text);
};
