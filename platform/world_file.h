// World files (".tfw", ".jgw", ".wld" ...): six decimal numbers, one a line,
// that place a raster image on a grid: A the pixel's width, D and B rotation
// terms, E the pixel's height (negative for images stored north-up), C and F
// the centre of the upper-left pixel. The one reader of them, for the editor
// and the raster modules alike.
#pragma once

#include <string>
#include <vector>

struct WorldFileValues {
    double A = 0, D = 0, B = 0, E = 0, C = 0, F = 0;
};

// Reads the file's lines (trimmed, LF, CR or CR LF line ends) six at a time
// into A, D, B, E, C, F: true when the file exists and every line read was a
// number. A number may be followed by one comma, as some writers end their
// lines. A line that is not a number ends its group of six (the result then
// false) and the next line starts a new group; later groups overwrite earlier
// ones; an incomplete last group fails; blank lines that end the file are
// not a group. A missing file, or one above a megabyte, is false and changes
// nothing.
bool ReadWorldFileValues(const std::string &fileName, WorldFileValues &values);

// The placement of an image that is neither rotated nor stored south-up:
// the upper-left corner of the image (C - A/2, F - E/2), the pixel's width
// A (above 0) and height E (below 0). False, nothing given, for rotation
// terms that are not 0, any other pixel sizes or numbers that are not
// finite.
bool WorldFilePlacement(const WorldFileValues &values, double &left, double &top, double &pixelWidth,
                        double &pixelHeight);

// The extensions a world file of an image of the given extension (without
// its dot, any case) may have, in the order they are looked for: the short
// form of the image's own (its first and last letters and "w": "pgw" for
// "png", "tfw" for "tif" and "tiff", "jgw" for "jpg" and "jpeg"), the long
// form (the extension and "w": "pngw", "tifw"), then "wld", then "tfw" and
// "jgw", which name a world file whatever the image's kind. Lower case, no
// duplicates.
std::vector<std::string> WorldFileExtensions(const std::string &imageExtension);

// The world file beside the image: the image's path without its last
// extension, with the first of WorldFileExtensions that names a regular
// file, in the extension's exact case, lower or upper case, else in any
// case; empty when there is none. The one rule by which the editor and the
// raster modules find an image's world file.
std::string FindWorldFileOf(const std::string &imagePath);
