// World files: six numbers beside an image that place it on the map (pixel
// width, two rotation terms, pixel height (negative for north up), and the
// centre of the upper-left pixel).
#pragma once

#include <optional>
#include <string>

struct WorldFile {
    double pixelWidth;  // map units per pixel across
    double pixelHeight; // map units per pixel down (positive)
    double left;        // upper-left corner of the image, not of its first pixel's centre
    double top;
};

// The world file of the image, found by the platform's rule
// (FindWorldFileOf: "pgw", "pngw", "wld" ... for "x.png"). None when there
// is none, the platform's reader (platform/world_file.h) refuses it, or it
// does not place the image by corners (rotated, stored south-up, or pixel
// sizes of zero).
std::optional<WorldFile> FindWorldFile(const std::string &imagePath);
