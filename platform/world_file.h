// World files (".tfw", ".jgw", ".wld" ...): six decimal numbers, one a line,
// that place a raster image on a grid: A the pixel's width, D and B rotation
// terms, E the pixel's height (negative for images stored north-up), C and F
// the centre of the upper-left pixel. The one reader of them, for the editor
// and the raster modules alike.
#pragma once

#include <string>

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
