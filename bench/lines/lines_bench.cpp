// Segments per second of the styled-line renderer on 10^5 random segments of
// 1-200 pixels in a 1920x1080 image, against QPainter drawing the same
// segments with an aliased one-pixel pen in one batched drawLines call (its
// fastest way), in alternating rounds. The solid one-pixel style is the one
// with a reference: each run draws on a white picture (whitened before the
// clock starts), and the pictures the runs left are compared
// (kSolidTolerance), then a sparse drawing of a few of the segments by each
// (kSparseTolerance); the other styles are timed alone, each checked to have
// drawn.
#include "bench/lines/lines_checks.h"
#include "bench/support/bench_harness.h"
#include "engine/view/linestyle/line_style.h"
#include "platform/dc.h"

#include <QGuiApplication>
#include <QImage>
#include <QLine>
#include <QPainter>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kSegments = 100000;

// Pairs of points: segment i runs from points[2i] to points[2i + 1].
const std::vector<POINT> &segments()
{
    static const std::vector<POINT> pts = [] {
        std::mt19937 rng(42);
        std::uniform_real_distribution<double> angle(0, 6.283185307179586);
        std::uniform_int_distribution<int> length(1, 200), x(0, kWidth - 1), y(0, kHeight - 1);
        std::vector<POINT> v;
        v.reserve(2 * kSegments);
        for (int i = 0; i < kSegments; ++i) {
            const POINT a{x(rng), y(rng)};
            const double a0 = angle(rng);
            const int len = length(rng);
            POINT b{a.x + int(std::lround(len * std::cos(a0))), a.y + int(std::lround(len * std::sin(a0)))};
            if (b.x == a.x && b.y == a.y)
                b.x += 1;
            v.push_back(a);
            v.push_back(b);
        }
        return v;
    }();
    return pts;
}

// Polylines of 5 points built from the same segments, for the corner case.
const std::vector<POINT> &polylines()
{
    static const std::vector<POINT> pts = [] {
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> step(-120, 120), x(100, kWidth - 100), y(100, kHeight - 100);
        std::vector<POINT> v;
        for (int i = 0; i < kSegments / 4; ++i) {
            POINT p{x(rng), y(rng)};
            v.push_back(p);
            for (int k = 0; k < 4; ++k) {
                p = {std::clamp(p.x + step(rng), 0, kWidth - 1), std::clamp(p.y + step(rng), 0, kHeight - 1)};
                v.push_back(p);
            }
        }
        return v;
    }();
    return pts;
}

void ensureApp()
{
    static int argc = 1;
    static char name[] = "lines";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
}

// The 10^5 segments blacken most of the picture, and where they crowd the
// renderer's 4-connected lines close gaps that QPainter's 8-connected ones
// leave white: about 0.8% of the pixels differ so. Up to kSolidTolerance
// of all black pixels may be unmatched (half of the segments left out
// gives 2.2%).
constexpr double kSolidTolerance = 0.012;

// The timed pictures are too black to show a few segments missing or
// misplaced (a twentieth of them left out moves the unmatched share from
// 0.00765 to 0.00766), so the first kCheckedSegments segments are also
// drawn apart on white by both sides, where at most kSparseTolerance of all
// black pixels may be unmatched.
constexpr size_t kCheckedSegments = 5000;
constexpr double kSparseTolerance = 0.003;

QImage QtPicture()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    const std::vector<POINT> &pts = segments();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    for (size_t i = 0; i < 2 * kCheckedSegments; i += 2)
        p.drawLine(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y);
    p.end();
    return image;
}

QImage SolidPicture()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    HDC dc = CreateImageDC(&image);
    const std::vector<POINT> &pts = segments();
    LineStyleContext ctx;
    LineStyleContextInit(&ctx, 0, dc, RGB(0, 0, 0), 1, 0);
    for (size_t i = 0; i < 2 * kCheckedSegments; i += 2)
        LineStyleDrawSegment(&ctx, &pts[i], &pts[i + 1], dc);
    LineStyleContextRelease(&ctx);
    DeleteDC(dc);
    return image;
}

// A style's pass over all segments (or the polylines, for corners) into
// its image.
struct Styled {
    int style, width, flags;
    bool corners;
    QImage image{kWidth, kHeight, QImage::Format_RGB32};
    HDC dc = 0;

    Styled(int s, int w, int f, bool c) : style(s), width(w), flags(f), corners(c)
    {
        image.fill(Qt::white);
        dc = CreateImageDC(&image);
    }
    ~Styled() { DeleteDC(dc); }
    Styled(const Styled &) = delete;
    Styled &operator=(const Styled &) = delete;

    void Draw()
    {
        const std::vector<POINT> &pts = corners ? polylines() : segments();
        LineStyleContext ctx;
        LineStyleContextInit(&ctx, style, dc, RGB(0, 0, 0), width, flags);
        if (corners)
            for (size_t i = 0; i + 5 <= pts.size(); i += 5)
                LineStyleDrawPolyline(&ctx, &pts[i], 5, dc);
        else
            for (size_t i = 0; i < pts.size(); i += 2)
                LineStyleDrawSegment(&ctx, &pts[i], &pts[i + 1], dc);
        LineStyleContextRelease(&ctx);
    }
};

} // namespace

int main(int argc, char **argv)
{
    ensureApp();
    bench::Harness harness("lines: the renderer's time / QPainter's", argc, argv);
    if (harness.BadArguments())
        return 1;
    segments(); // made before either clock starts
    polylines();
    if (harness.Wanted("solid 1 px")) {
        Styled solid(0, 1, 0, false);
        QImage qtImage(kWidth, kHeight, QImage::Format_RGB32);
        std::vector<QLine> lines; // QPainter's form of the segments, made before the clock
        const std::vector<POINT> &pts = segments();
        for (size_t i = 0; i < pts.size(); i += 2)
            lines.emplace_back(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y);
        bench::Case c{"solid 1 px / QPainter aliased 1 px", [&] { solid.Draw(); },
                      [&] {
                          QPainter p(&qtImage);
                          p.setRenderHint(QPainter::Antialiasing, false);
                          p.setPen(QPen(Qt::black, 1));
                          p.drawLines(lines.data(), int(lines.size()));
                      },
                      [&] {
                          const bench::Verdict timed =
                              lines_bench::CheckSolid(solid.image, qtImage, kSolidTolerance);
                          if (!timed.passed)
                              return timed;
                          return lines_bench::CheckSolid(SolidPicture(), QtPicture(), kSparseTolerance);
                      },
                      0};
        c.prepareOurs = [&] { solid.image.fill(Qt::white); };
        c.prepareReference = [&] { qtImage.fill(Qt::white); };
        harness.Run(c);
    }
    struct Kind {
        const char *name;
        int style, width, flags;
        bool corners;
    };
    // The multi-line styles: bands with raster operations, radial corners
    // and rounded ends.
    const Kind kinds[] = {
        {"dashed 1 px", 1, 1, 0, false},
        {"marked 37, 8 px", 37, 8, 0, false},
        {"wide with corners, 5 px", 0, 5, 0, true},
        {"wide round corners, 5 px", 0, 5, kLineRoundedCorners, true},
        {"multi-line 64, 8 px", 64, 8, 0, true},
        {"multi-line 65, 8 px", 65, 8, 0, true},
        {"multi-line 72, 16 px", 72, 16, 0, true},
    };
    for (const Kind &k : kinds) {
        if (!harness.Wanted(k.name))
            continue;
        Styled styled(k.style, k.width, k.flags, k.corners);
        // Every style covers at least a tenth of the picture over its pass.
        harness.Run({k.name, [&] { styled.Draw(); }, nullptr,
                     [&] { return lines_bench::CheckDrew(styled.image, int64_t(kWidth) * kHeight / 10); },
                     0});
    }
    return harness.Finish();
}
