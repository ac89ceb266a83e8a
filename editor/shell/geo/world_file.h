// World files (".tfw", ".jgw" ...): six numbers, one a line, that place a
// raster image on the grid: A the pixel's width, D and B rotation terms, E
// the pixel's height (negative for north-up images), C and F the centre of
// the upper-left pixel. Numbers are read with a point as decimal separator
// whatever the locale. The reading is the platform's (platform/world_file.h),
// which the raster modules share.
#pragma once

#include <string>

class TWorldFile {
public:
    // True when the file exists and every line read was a number. A line
    // that is not ends its group of six (the result then false) and the next
    // line starts a new group; later groups overwrite earlier ones, and an
    // incomplete last group fails. A number may end in one comma. A missing
    // file changes nothing.
    bool Read(const std::string &fileName);

    // The image's upper-left corner (C - A/2, F - E/2) and its pixel sizes;
    // false (nothing given) for a rotated image, a pixel width not above 0,
    // a pixel height not below 0 (an image stored south-up) or numbers that
    // are not finite.
    bool Placement(double &left, double &top, double &pixelWidth, double &pixelHeight) const;

    double A = 0, D = 0, B = 0, E = 0, C = 0, F = 0;
};
