// The smaller geometry of the readers and writers: a poly that measures
// itself (length, area, orientation and bounds) when it is loaded or asked
// for its bounds after a change. Coordinates are 32-bit map units; lengths,
// squares and area sums are computed wide, so no coordinate overflows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

struct TGeomPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const TGeomPoint &) const = default;
};

// A list of points with a cursor for First / Next.
class TGeomPoints {
public:
    int Count() const { return int(items_.size()); }
    // Throws std::out_of_range outside the list.
    TGeomPoint &Get(int i) { return items_.at(size_t(i)); }
    const TGeomPoint &Get(int i) const { return items_.at(size_t(i)); }
    void Add(const TGeomPoint &point) { items_.push_back(point); }
    void Clear()
    {
        items_.clear();
        cursor_ = 0;
    }
    // Resets the cursor and returns the first point, null when empty; Next
    // returns the point at the cursor (null past the end) and advances.
    TGeomPoint *First();
    TGeomPoint *Next();

    const std::vector<TGeomPoint> &Items() const { return items_; }

private:
    std::vector<TGeomPoint> items_;
    size_t cursor_ = 0;
};

// Minimum and maximum corner; at creation the empty box that any point
// widens.
class TGeomBounds {
public:
    static constexpr int32_t kHigh = std::numeric_limits<int32_t>::max();
    static constexpr int32_t kLow = std::numeric_limits<int32_t>::min();

    // Widens the box to hold the point.
    void Include(int32_t x, int32_t y);
    bool IsEmpty() const { return Min.x > Max.x || Min.y > Max.y; }
    void Reset() { *this = TGeomBounds(); }

    TGeomPoint Min{kHigh, kHigh};
    TGeomPoint Max{kLow, kLow};
};

class TGeomPoly {
public:
    // Append the point, mark the poly changed and return the count.
    int AddPoint(const TGeomPoint &point);
    int AddXY(int32_t x, int32_t y) { return AddPoint({x, y}); }
    int Count() const { return Points.Count(); }

    // The bounds, measured again first when a point was added since.
    const TGeomBounds &Bounds();
    // Replaces the points and the closed flag and measures the poly; the
    // bounds start empty, so a poly of fewer than 2 points keeps the empty
    // box and never the bounds of what was loaded before.
    void Load(bool closed, const std::vector<TGeomPoint> &points);
    // Measures length, area, orientation and bounds. With fewer than 2
    // points the length and area are 0 and the bounds stay as they are.
    void Recompute();

    bool Changed() const { return changed_; }
    // Sum of the rounded segment lengths (the closing one for a closed
    // poly), in map units.
    double Length() const { return length_; }
    // Square map units; 0 for an open poly or fewer than 3 points.
    double Area() const { return area_; }
    // Meaningful for a closed poly of at least 3 points.
    bool IsClockwise() const { return clockwise_; }

    bool Closed = false;
    TGeomPoints Points;

private:
    double length_ = 0;
    double area_ = 0;
    TGeomBounds bounds_;
    bool clockwise_ = false;
    bool changed_ = true;
};
