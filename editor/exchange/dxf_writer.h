// Writes the objects of chosen map layers as a small ASCII DXF file: a
// header with the drawing's extents and the comments that name the editor as
// its writer, tables of four line types, the layers and one text style, and
// the entities (polylines, texts and points) in metres. The file is written
// under a temporary name and put in place only when whole, so that a failed
// write leaves whatever file was there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QProgressBar;
class TPMap;

class TDXFWriter {
public:
    explicit TDXFWriter(TPMap &map, QProgressBar *progress = nullptr) : map_(map), progress_(progress) {}

    // A handle above 0 joins the list (once); 0 or less empties it.
    void AddLayer(int32_t handle);
    int LayerCount() const { return int(layers_.size()); }

    // The number of groups written; 0 without writing when the list is
    // empty, and 0 with Error set when the file could not be written.
    int64_t Write(const std::string &fileName);

    // A layer name as DXF takes it: other characters than letters, digits
    // and "_" become "_", cut to 31 characters.
    static std::string SafeName(const std::string &name);
    // The safe name, told apart from the names already given (DXF layer
    // names are the same whatever their case): a name taken gets "_2",
    // "_3", ... within the 31 characters.
    static std::string UniqueName(const std::string &safe, std::vector<std::string> &given);
    // A number in metres: map units / 100 in the shortest form with a ".".
    static std::string Metres(int64_t mapUnits);

    std::string Error;

private:
    TPMap &map_;
    QProgressBar *progress_;
    std::vector<int32_t> layers_;
};
