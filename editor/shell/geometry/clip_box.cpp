#include "editor/shell/geometry/clip_box.h"

#include "editor/shell/geometry/geometry_numbers.h"

#include <vector>

bool TClipBox::Outside(const TPoint &point, int side) const
{
    switch (side) {
    case 0:
        return point.x < Min.x;
    case 1:
        return point.y < Min.y;
    case 2:
        return point.x > Max.x;
    default:
        return point.y > Max.y;
    }
}

TPoint TClipBox::Intersect(const TPoint &p, const TPoint &q, int side) const
{
    const double dx = double(int64_t(q.x) - p.x), dy = double(int64_t(q.y) - p.y);
    if (side == 0 || side == 2) {
        const int32_t x = side == 0 ? Min.x : Max.x;
        return {x, geometry::RoundCoord((double(x) - p.x) * dy / dx + p.y)};
    }
    const int32_t y = side == 1 ? Min.y : Max.y;
    return {geometry::RoundCoord((double(y) - p.y) * dx / dy + p.x), y};
}

namespace {

// Sutherland-Hodgman's four passes, one per side in the order 0 to 3, run
// as one: each point of the ring goes through the sides' stages in turn
// and what leaves the last stage is the clipped ring, with no list between
// the passes. A pass starts from the last point of its input, its
// "previous" point; for the stages after the first that is the last point
// the stage before gives out, which StartPoints finds first by running
// the stages backwards from the ring's end (usually one or two points).
class TBoxRingClip {
public:
    TBoxRingClip(const TClipBox &box, const std::vector<TPoint> &ring, std::vector<TPoint> &out)
        : box_(box), ring_(ring), out_(out)
    {
    }

    void Run()
    {
        if (ring_.empty() || !StartPoints())
            return;
        for (const TPoint &p : ring_)
            Feed<0>(p);
    }

private:
    template <int Side>
    bool OutsideOf(const TPoint &p) const
    {
        if constexpr (Side == 0)
            return p.x < box_.Min.x;
        else if constexpr (Side == 1)
            return p.y < box_.Min.y;
        else if constexpr (Side == 2)
            return p.x > box_.Max.x;
        else
            return p.y > box_.Max.y;
    }

    bool OutsideOf(const TPoint &p, int side) const { return box_.Outside(p, side); }

    // One point into a side's stage: the crossing of the edge from the
    // stage's previous point, then the point itself when inside.
    template <int Side>
    void Feed(const TPoint &p)
    {
        if constexpr (Side == 4) {
            out_.push_back(p);
        } else {
            TStage &stage = stages_[Side];
            const bool out = OutsideOf<Side>(p);
            if (out != stage.previousOut)
                Feed<Side + 1>(box_.Intersect(stage.previous, p, Side));
            if (!out)
                Feed<Side + 1>(p);
            stage.previous = p;
            stage.previousOut = out;
        }
    }

    // A stage run backwards: the points a pass gives out, last first, from
    // the points of its input, last first.
    struct TBackStage {
        bool started = false, done = false;
        TPoint first, current; // the input's last point; the one being taken apart
        TPoint pending[2];
        int pendingCount = 0;
        bool given = false;
        TPoint last; // the first point given: the pass's last
    };

    // The next point of pass `side`'s output counted from its end; false
    // when no more. Side -1 is the ring itself.
    bool Back(int side, TPoint &p)
    {
        if (side < 0) {
            if (backRing_ == 0)
                return false;
            p = ring_[--backRing_];
            return true;
        }
        TBackStage &b = back_[side];
        while (b.pendingCount == 0) {
            if (b.done)
                return false;
            TPoint before;
            if (!b.started) {
                if (!Back(side - 1, b.first)) {
                    b.done = true;
                    return false;
                }
                b.current = b.first;
                b.started = true;
            }
            // The pass's contribution at the current point, reversed: the
            // point when inside, after it the crossing of the edge that
            // ends there. The first input point's edge comes from the last.
            if (!Back(side - 1, before)) {
                before = b.first;
                b.done = true;
            }
            const bool currentOut = OutsideOf(b.current, side);
            if (currentOut != OutsideOf(before, side))
                b.pending[b.pendingCount++] = box_.Intersect(before, b.current, side);
            if (!currentOut)
                b.pending[b.pendingCount++] = b.current;
            b.current = before;
        }
        p = b.pending[--b.pendingCount];
        if (!b.given) {
            b.given = true;
            b.last = p;
        }
        return true;
    }

    // Each stage's previous point: the ring's last point for the first, the
    // last point the stage before gives out for the others. False when a
    // pass gives out nothing: then nothing is inside.
    bool StartPoints()
    {
        backRing_ = ring_.size();
        // Pulling the last stage's last point pulls each stage before it at
        // least once: every stage has then noted the last point it gives.
        TPoint last;
        if (!Back(2, last))
            return false;
        stages_[0] = {ring_.back(), OutsideOf<0>(ring_.back())};
        stages_[1] = {back_[0].last, OutsideOf<1>(back_[0].last)};
        stages_[2] = {back_[1].last, OutsideOf<2>(back_[1].last)};
        stages_[3] = {last, OutsideOf<3>(last)};
        return true;
    }

    struct TStage {
        TPoint previous;
        bool previousOut = false;
    };

    const TClipBox &box_;
    const std::vector<TPoint> &ring_;
    std::vector<TPoint> &out_;
    TStage stages_[4];
    TBackStage back_[3];
    size_t backRing_ = 0;
};

} // namespace

TPoly TClipBox::ClipRing(const TPoly &ring) const
{
    TPoly clipped(true);
    std::vector<TPoint> &points = clipped.Points.Items();
    // A pass drops the points outside its side and adds a crossing at each
    // end of every run of them: it adds points only where single points
    // stick out, which is rare. The list grows as needed then.
    points.reserve(ring.Points.Items().size() + 8);
    TBoxRingClip(*this, ring.Points.Items(), points).Run();
    clipped.Changed = true;
    return clipped;
}

TPolys TClipBox::ClipRuns(const TPoly &line) const
{
    TPolys runs;
    TPoly run(false);
    auto finish = [&] {
        if (run.Count() >= 2)
            runs.Add(run);
        run = TPoly(false);
    };
    auto add = [&](const TPoint &p) {
        if (run.Count() == 0 || !(*run.Points.Last() == p))
            run.AddPoint(p);
    };
    const std::vector<TPoint> &points = line.Points.Items();
    for (size_t i = 1; i < points.size(); i++) {
        TPoint p = points[i - 1], q = points[i];
        bool startClipped = false, endClipped = false, gone = false;
        for (int side = 0; side < 4 && !gone; side++) {
            const bool pOut = Outside(p, side), qOut = Outside(q, side);
            if (pOut && qOut) {
                gone = true;
            } else if (pOut) {
                p = Intersect(p, q, side);
                startClipped = true;
            } else if (qOut) {
                q = Intersect(p, q, side);
                endClipped = true;
            }
        }
        if (gone) {
            finish();
            continue;
        }
        if (startClipped)
            finish();
        add(p);
        add(q);
        if (endClipped)
            finish();
    }
    finish();
    return runs;
}

TPolys TClipBox::Clip(const TPoly &poly) const
{
    if (poly.Closed) {
        TPolys result;
        result.Add(ClipRing(poly));
        return result;
    }
    return ClipRuns(poly);
}
