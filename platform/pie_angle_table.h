// The pixels of a small circle in order of their angle about its centre, so
// that the pixels of a pie (those between its two radials) are one run of
// that order instead of a test per pixel.
#pragma once

#include <cstdint>
#include <vector>

namespace gdi {

// The pixel centres of the ellipse of a box of side x side pixels (those
// Ellipse fills), its centre left out, sorted counter-clockwise on the
// screen by their angle about the centre from three o'clock. Offsets from
// the centre are doubled, so that they are whole numbers and the angles
// compare exactly by the signs of cross products, as Pie's pixel rule
// decides.
class PieAngleTable {
public:
    // The largest box kept for a thread (OfSquare).
    static constexpr int kMaxSide = 64;
    // A side neighbour outside the ellipse: beyond every place.
    static constexpr int16_t kOutside = INT16_MAX;

    struct Pixel {
        int16_t x, y; // from the box's top-left pixel
        // The places in the order of the left, right, upper and lower
        // neighbours; kOutside for one outside the ellipse, the pixel's own
        // place for the centre (which lies in every pie).
        int16_t side[4];
    };

    explicit PieAngleTable(int side);

    // The table of a box of side x side pixels, made on first use and kept
    // for the thread; null for a side of 0 or less or above kMaxSide.
    static const PieAngleTable *OfSquare(int side);

    const Pixel *Pixels() const { return pixels_.data(); }
    int Size() const { return int(pixels_.size()); }
    // Whether the centre is a pixel centre (an odd side), where it lies and
    // its neighbours' places.
    bool HasCentre() const { return hasCentre_; }
    int CentreXY() const { return side_ / 2; }
    const int16_t *CentreSides() const { return centreSides_; }

    // Where the radial from the centre through the pixel corner (x, y)
    // (from the box's top-left corner; not the centre) falls in the order:
    // the place of the first pixel whose angle is not below the radial's
    // (Lower) or is above it (Upper).
    int Lower(int64_t x, int64_t y) const;
    int Upper(int64_t x, int64_t y) const;
    // Whether the angle of the radial through (ax, ay) is below that of the
    // one through (bx, by) (pixel corners as Lower takes them).
    bool AngleBelow(int64_t ax, int64_t ay, int64_t bx, int64_t by) const;

private:
    // The window of corners whose places are kept: kMargin beyond the box
    // all round.
    static constexpr int kMargin = 4;

    int side_;
    bool hasCentre_ = false;
    int16_t centreSides_[4] = {kOutside, kOutside, kOutside, kOutside};
    std::vector<Pixel> pixels_;
    // Each pixel's doubled offset from the centre, y upward, in the order.
    std::vector<int32_t> ax_, ay_;
    // Lower and Upper of each corner of the window, row by row.
    std::vector<uint16_t> lower_, upper_;

    int search(int64_t ax, int64_t ay, bool upper) const;
};

} // namespace gdi
