// The placement a TIFF image carries in its own GeoTIFF tags: the model
// tie point with the pixel scale (tags 33922 and 33550), or the model
// transformation (34264), with the raster type of the key directory (34735:
// a position of a pixel's centre moves the image half a pixel up and left,
// as GDAL reads it). The tags are read from the file's first image
// directory, classic TIFF or BigTIFF, every offset and count checked against
// the file before it is followed; nothing else of the image is read.
#pragma once

#include "editor/shell/geo/world_file.h"

#include <string>

struct TGeoTiffTags {
    enum class Kind {
        None,     // not a TIFF, or a TIFF without placement tags
        Placed,   // the tags give the six numbers of a world file
        Unusable, // the tags are there but give no placement (Why says why)
    };
    Kind Found = Kind::None;
    // As a world file would hold them: A, D, B, E and the centre of the
    // upper-left pixel (C, F).
    TWorldFile World;
    // The coordinate system the key directory names by its EPSG code
    // (projected, else geographic); 0 when it names none.
    int Epsg = 0;
    std::string Why;
};

// Reads the placement tags of a TIFF file; files of other formats, missing
// files and TIFF files without the tags give Kind::None. A damaged TIFF
// whose placement tags cannot be read gives Kind::Unusable with the reason.
TGeoTiffTags ReadGeoTiffTags(const std::string &file);
