// Pictures compared pixel by pixel, for the benchmarks that draw against
// Qt's drawing (see bench_check.h); the counts are in bench_picture.h.
#pragma once

#include "bench/support/bench_check.h"
#include "bench/support/bench_picture.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <string>

// Our picture against the reference's: at most allowedShare of the pixels of
// area may differ by more than channelTolerance (CheckResult's rules).
inline bool CheckPixels(benchmark::State *state, const std::string &topic, const QImage &ours,
                        const QImage &reference, int channelTolerance, double allowedShare, QRect area = {})
{
    if (area.isEmpty())
        area = reference.rect();
    const int64_t differing = DifferingPixels(ours, reference, channelTolerance, area);
    if (differing < 0)
        return CheckResult(state, topic, "picture size", ours.width() * 100000.0 + ours.height(),
                           reference.width() * 100000.0 + reference.height());
    return CheckShare(state, topic, "pixels differing by more than " + std::to_string(channelTolerance),
                      double(differing), double(area.width()) * area.height(), allowedShare);
}
