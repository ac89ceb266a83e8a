#include "editor/shell/geometry/clip_box.h"

#include "editor/shell/geometry/geometry_numbers.h"

#include <algorithm>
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

// Sutherland-Hodgman joins the parts of a ring inside the box by edges
// along the box's sides, which run back and forth over each other: not a
// valid polygon, and drawn as lines along the box. The ring is taken apart
// at those edges into its chains inside the box, each from a point where it
// comes in to one where it goes out, and the chains are joined again along
// the box's outline as the inside of their area asks: from where a chain
// goes out, on round the box in the ring's own turning sense (its inside
// on the left) to the next point where a chain comes in, with the box's
// corners passed on the way.
class TBoxRingSplit {
public:
    TBoxRingSplit(const TClipBox &box) : box_(box)
    {
        width_ = int64_t(box.Max.x) - box.Min.x;
        height_ = int64_t(box.Max.y) - box.Min.y;
    }

    // The rings of the clipped ring; the ring itself when it runs along the
    // box nowhere.
    std::vector<std::vector<TPoint>> Split(const std::vector<TPoint> &ring) const
    {
        const size_t n = ring.size();
        if (n < 3)
            return {};
        // Twice the signed area: its sign is the turning sense.
        __int128 twice = 0;
        for (size_t i = 0; i < n; ++i) {
            const TPoint &a = ring[i], &b = ring[(i + 1) % n];
            twice += __int128(a.x) * b.y - __int128(b.x) * a.y;
        }
        if (twice == 0)
            return {}; // nothing inside
        const bool positive = twice > 0;
        // The chains: runs of edges not along a side, each starting after
        // an edge along a side.
        std::vector<bool> along(n);
        size_t alongCount = 0;
        for (size_t i = 0; i < n; ++i)
            alongCount += along[i] = AlongSide(ring[i], ring[(i + 1) % n]);
        if (alongCount == 0)
            return {ring};
        if (alongCount == n) // along the box all round: the box itself
            return {BoxRing(positive)};
        std::vector<TChain> chains;
        for (size_t i = 0; i < n; ++i) {
            // A chain starts at the end of an edge along a side that is
            // followed by one that is not.
            const size_t start = (i + 1) % n;
            if (!along[i] || along[start])
                continue;
            TChain chain;
            size_t k = start;
            chain.points.push_back(ring[k]);
            while (!along[k]) {
                k = (k + 1) % n;
                chain.points.push_back(ring[k]);
            }
            chain.in = Perimeter(chain.points.front());
            chain.out = Perimeter(chain.points.back());
            chains.push_back(std::move(chain));
        }
        std::vector<std::vector<TPoint>> rings;
        std::vector<bool> used(chains.size(), false);
        for (size_t first = 0; first < chains.size(); ++first) {
            if (used[first])
                continue;
            std::vector<TPoint> out;
            size_t c = first;
            while (!used[c]) {
                used[c] = true;
                for (const TPoint &p : chains[c].points)
                    Append(out, p);
                const size_t next = NextChain(chains, c, positive);
                AppendCorners(out, chains[c].out, chains[next].in, positive);
                c = next;
            }
            CloseUp(out);
            if (out.size() >= 3)
                rings.push_back(std::move(out));
        }
        return rings;
    }

private:
    struct TChain {
        std::vector<TPoint> points;
        int64_t in = 0, out = 0; // where it comes in and goes out, round the box
    };

    bool AlongSide(const TPoint &a, const TPoint &b) const
    {
        return (a.x == b.x && (a.x == box_.Min.x || a.x == box_.Max.x)) ||
               (a.y == b.y && (a.y == box_.Min.y || a.y == box_.Max.y));
    }

    int64_t Round() const { return 2 * (width_ + height_); }

    // A point of the box's outline as the distance from the lowest corner
    // round the box in the positive sense (along the lowest side first).
    int64_t Perimeter(const TPoint &p) const
    {
        if (p.y == box_.Min.y)
            return int64_t(p.x) - box_.Min.x;
        if (p.x == box_.Max.x)
            return width_ + (int64_t(p.y) - box_.Min.y);
        if (p.y == box_.Max.y)
            return width_ + height_ + (int64_t(box_.Max.x) - p.x);
        return 2 * width_ + height_ + (int64_t(box_.Max.y) - p.y);
    }

    TPoint Corner(int k) const
    {
        switch (k & 3) {
        case 0:
            return box_.Min;
        case 1:
            return {box_.Max.x, box_.Min.y};
        case 2:
            return box_.Max;
        default:
            return {box_.Min.x, box_.Max.y};
        }
    }

    // How far from `from` to `to` round the box in the ring's sense.
    int64_t Ahead(int64_t from, int64_t to, bool positive) const
    {
        const int64_t d = positive ? to - from : from - to;
        return ((d % Round()) + Round()) % Round();
    }

    // The chain that comes in first after chain `from` goes out, round the
    // box in the ring's sense (at that point itself first). A chain that
    // comes in where it goes out (a spike whose crossings round to one
    // point) is itself the next only after a whole round.
    size_t NextChain(const std::vector<TChain> &chains, size_t from, bool positive) const
    {
        const int64_t out = chains[from].out;
        size_t best = from;
        int64_t nearest = -1;
        for (size_t i = 0; i < chains.size(); ++i) {
            int64_t d = Ahead(out, chains[i].in, positive);
            if (i == from && d == 0)
                d = Round();
            if (nearest < 0 || d < nearest) {
                nearest = d;
                best = i;
            }
        }
        return best;
    }

    // The box's corners passed on the way from `from` to `to`.
    void AppendCorners(std::vector<TPoint> &out, int64_t from, int64_t to, bool positive) const
    {
        const int64_t corners[4] = {0, width_, width_ + height_, 2 * width_ + height_};
        const int64_t way = Ahead(from, to, positive);
        // The corners in the order they are met.
        std::vector<std::pair<int64_t, int>> met;
        for (int k = 0; k < 4; ++k)
            if (const int64_t d = Ahead(from, corners[k], positive); d > 0 && d < way)
                met.push_back({d, k});
        std::sort(met.begin(), met.end());
        for (const auto &[d, k] : met)
            Append(out, Corner(k));
    }

    // Adds the point, leaving out a repeat and taking back a spike that
    // returns to the point before (crossings that rounded to one point).
    static void Append(std::vector<TPoint> &out, const TPoint &p)
    {
        if (!out.empty() && out.back() == p)
            return;
        if (out.size() >= 2 && out[out.size() - 2] == p) {
            out.pop_back();
            return;
        }
        out.push_back(p);
    }

    // The same where the ring closes, its last points before its first.
    static void CloseUp(std::vector<TPoint> &ring)
    {
        for (bool changed = true; changed && ring.size() >= 3;) {
            const size_t n = ring.size();
            changed = true;
            if (ring.front() == ring.back())
                ring.pop_back();
            else if (ring[n - 2] == ring.front())
                ring.pop_back(), ring.pop_back(); // ..., first, spike | first
            else if (ring[1] == ring.back())
                ring.erase(ring.begin()), ring.pop_back(); // last | spike, last, ...
            else
                changed = false;
        }
    }

    std::vector<TPoint> BoxRing(bool positive) const
    {
        std::vector<TPoint> box{Corner(0), Corner(1), Corner(2), Corner(3)};
        if (!positive)
            std::reverse(box.begin(), box.end());
        return box;
    }

    const TClipBox &box_;
    int64_t width_ = 0, height_ = 0;
};

} // namespace

TPoly TClipBox::SutherlandHodgman(const TPoly &ring) const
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
    if (!poly.Closed)
        return ClipRuns(poly);
    TPolys result;
    TPoly joined = SutherlandHodgman(poly);
    std::vector<std::vector<TPoint>> parts = TBoxRingSplit(*this).Split(joined.Points.Items());
    // One part with every point of the ring is the ring from another first
    // point: it keeps the passes' order.
    if (parts.size() == 1 && parts[0].size() == joined.Points.Items().size()) {
        result.Add(std::move(joined));
        return result;
    }
    for (std::vector<TPoint> &points : parts) {
        TPoly part(true);
        part.Points.Items() = std::move(points);
        part.Changed = true;
        result.Add(std::move(part));
    }
    return result;
}
