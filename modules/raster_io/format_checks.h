// Checks of image files that Qt's readers let through: a file cut short
// reads as an image with grey or empty rows, so the formats that have an end
// mark are checked for it, and the resolution a file states (Qt cannot tell
// a stated resolution from its own default).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A JPEG file holds its end-of-image mark after its last scan.
bool JpegIsComplete(const std::string &path);
// A PNG file holds its IEND chunk.
bool PngIsComplete(const std::string &path);
// A GIF file ends with its trailer byte (0x3B), trailing zero bytes allowed.
bool GifIsComplete(const std::string &path);

// An uncompressed BMP file holds every row its header names.
bool BmpIsComplete(const std::string &path);

// The width and height the file's header states (JPEG, PNG, GIF, BMP), read
// without decoding, for files whose size Qt's reader refuses to tell; none
// for other formats or a header that cannot be read.
struct StatedDimensions {
    long long width;
    long long height;
};
std::optional<StatedDimensions> StatedSize(const std::string &path);

// What the first directory of a TIFF file (classic or big) states that the
// readers cannot take, as a sentence for a message: more than 4 samples per
// pixel, a bit depth other than 1, 2, 4, 8, 16 or 32, differing depths, no
// or a zero width or height, or a directory that cannot be read. Empty for
// a header the readers can take and for files that are not TIFF. Reads the
// header alone, so it answers at once whatever sizes the file claims.
std::string TiffHeaderProblem(const std::string &path);

// Bytes the format's decoder holds beside the picture while it reads the
// file, from its header: a TIFF's largest strip or tile, a progressive
// JPEG's coefficients; 0 for the other formats, whose decoders keep a few
// rows. At most 10^18 whatever the header claims.
uint64_t DecoderBufferBytes(const std::string &path);

// The most samples per pixel a TIFF image may have (grey, grey with alpha,
// red-green-blue, with alpha or four inks).
inline constexpr unsigned kTiffMaxSamples = 4;

struct DotsPerInch {
    double x;
    double y;
};
// The finest resolution a bitmap header can hold: its pixels per metre are
// a signed 32-bit number.
inline constexpr double kMaxPixelsPerMetre = 2147483647.0;
// The resolution the file states in its header (JPEG's JFIF density, PNG's
// pHYs chunk, BMP's pixels per metre, TIFF's resolution tags); none when it
// states none, the format has no such field, or a value is finer than
// kMaxPixelsPerMetre (no device prints that: the field is damaged).
std::optional<DotsPerInch> StatedResolution(const std::string &path);
