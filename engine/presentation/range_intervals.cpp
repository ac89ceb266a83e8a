#include "engine/presentation/range_intervals.h"

#include "engine/kernel/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

int RangeClassify(const std::vector<RangeInterval> &intervals, double value)
{
    for (size_t i = 0; i < intervals.size(); ++i)
        if (intervals[i].lower <= value && value <= intervals[i].upper)
            return int(i);
    return -1;
}

int RangeRandom::next()
{
    state_ = state_ * 1103515245u + 12345u;
    return int((state_ >> 16) & 0x7FFF);
}

COLORREF RandomColour(RangeRandom &random)
{
    auto channel = [&] { return uint32_t(int(random.next() * (1.0 / 32767) * 255.0)) & 0xFF; };
    // Declarators run in order: red, green, blue.
    const uint32_t r = channel(), g = channel(), b = channel();
    return r | g << 8 | b << 16;
}

RangeDivision RangeDivisionOfFlags(uint32_t flags)
{
    if (flags & RANGE_QUANTILES)
        return RangeDivision::Quantiles;
    return (flags & RANGE_LOGARITHMIC) ? RangeDivision::Logarithmic : RangeDivision::Linear;
}

namespace {

void setBounds(RangeInterval &iv, double a, double b)
{
    iv.lower = std::min(a, b);
    iv.upper = std::max(a, b);
}

void divideLinear(std::vector<RangeInterval> &iv, double from, double to)
{
    const int n = int(iv.size());
    const double dir = to > from ? 1.0 : -1.0;
    const double step = std::fabs(to - from) / n;
    for (int k = 0; k < n; ++k)
        setBounds(iv[size_t(k)], k * dir * step + from, (k + 1) * dir * step + from);
}

void divideLogarithmic(std::vector<RangeInterval> &iv, double from, double to)
{
    const int n = int(iv.size());
    double s = 0;
    for (int i = 0; i < n; ++i)
        s += std::pow(kRangeLogBase, i);
    const double step = (to - from) / s;
    double at = from;
    for (int k = 0; k < n; ++k) {
        const double next = at + std::pow(kRangeLogBase, n - 1 - k) * step;
        setBounds(iv[size_t(k)], at, next);
        at = next;
    }
}

// Needs at least as many values as intervals.
void divideQuantiles(std::vector<RangeInterval> &iv, const std::vector<double> &v)
{
    const size_t n = iv.size(), m = v.size();
    const size_t step = m / n;
    iv[0].lower = v.front();
    for (size_t k = 0; k + 1 < n; ++k) {
        const size_t at = (k + 1) * step;
        const double bound = (v[at - 1] + v[at]) / 2;
        iv[k].upper = bound;
        iv[k + 1].lower = bound;
    }
    iv[n - 1].upper = v.back();
}

} // namespace

SuggestStatus SuggestIntervals(RangeHeader &header, std::vector<RangeInterval> &intervals, int n, double from,
                               double to, RangeDivision division, const std::vector<double> &sortedValues,
                               uint32_t seed)
{
    if (n < 1 || n > kRangeIntervalsMax)
        return SuggestStatus::BadCount;
    if (division == RangeDivision::Quantiles) {
        if (sortedValues.empty())
            return SuggestStatus::NoValues;
        if (sortedValues.size() < size_t(n))
            return SuggestStatus::TooFewValues;
    }
    const size_t old = intervals.size();
    if (size_t(n) > old) {
        RangeRandom random(seed + uint32_t(old));
        for (size_t i = old; i < size_t(n); ++i) {
            RangeInterval iv{};
            iv.colour = RandomColour(random);
            iv.hatch = kHatchSolid;
            intervals.push_back(iv);
        }
    } else {
        intervals.resize(size_t(n));
    }
    switch (division) {
    case RangeDivision::Linear:
        divideLinear(intervals, from, to);
        break;
    case RangeDivision::Logarithmic:
        divideLogarithmic(intervals, from, to);
        break;
    case RangeDivision::Quantiles:
        divideQuantiles(intervals, sortedValues);
        from = intervals.front().lower;
        to = intervals.back().upper;
        break;
    }
    header.count = uint16_t(n);
    header.from = from;
    header.to = to;
    return SuggestStatus::Done;
}

bool RangesSelfAdjustBounds(RangeHeader &header, std::vector<RangeInterval> &intervals,
                            const std::vector<double> &v)
{
    const size_t n = intervals.size();
    if (!n || !(header.flags & RANGE_SELF_ADJUST) || v.empty())
        return false;
    const double lo = v.front(), hi = v.back();
    if ((header.flags & RANGE_QUANTILES) && v.size() >= n) {
        divideQuantiles(intervals, v);
    } else if (!(header.flags & RANGE_QUANTILES) && (header.flags & RANGE_LOGARITHMIC)) {
        divideLogarithmic(intervals, lo, hi);
    } else {
        const double step = (hi - lo) / double(n);
        for (size_t k = 0; k < n; ++k) {
            intervals[k].lower = lo + double(k) * step;
            intervals[k].upper = k + 1 == n ? hi : lo + double(k + 1) * step;
        }
    }
    header.from = header.lowest = lo;
    header.to = header.highest = hi;
    return true;
}

bool SuggestColours(std::vector<RangeInterval> &intervals)
{
    const size_t n = intervals.size();
    if (n < 3)
        return false;
    const COLORREF first = intervals.front().colour, last = intervals.back().colour;
    for (size_t i = 1; i + 1 < n; ++i) {
        COLORREF c = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const double f = double((first >> shift) & 0xFF), l = double((last >> shift) & 0xFF);
            const uint32_t v = uint32_t(int(double(i) * (l - f) / double(n) + f)) & 0xFF;
            c |= v << shift;
        }
        intervals[i].colour = c;
    }
    return true;
}

bool IntervalInsert(const RangeHeader &header, std::vector<RangeInterval> &intervals, int p, uint32_t seed)
{
    if (intervals.size() >= size_t(kRangeIntervalsMax))
        return false;
    p = std::clamp(p, 0, int(intervals.size()));
    RangeInterval iv{};
    if (p == 0) {
        iv.lower = iv.upper = header.from;
    } else {
        iv.lower = intervals[size_t(p - 1)].upper;
        iv.upper = size_t(p) < intervals.size() ? intervals[size_t(p)].lower : std::max(iv.lower, header.to);
    }
    RangeRandom random(seed + uint32_t(p));
    iv.colour = RandomColour(random);
    iv.hatch = kHatchSolid;
    intervals.insert(intervals.begin() + p, iv);
    return true;
}

bool IntervalRemove(std::vector<RangeInterval> &intervals, int p)
{
    if (p < 0 || size_t(p) >= intervals.size())
        return false;
    intervals.erase(intervals.begin() + p);
    return true;
}

int FieldDecimals(const std::string &text, int current)
{
    const size_t at = text.find_last_of(".,");
    if (at == std::string::npos || at == 0)
        return current;
    size_t digits = 0;
    for (size_t i = at + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        ++digits;
    return int(std::min<size_t>(digits, 0xFFFF));
}

std::string RangeFormat(double value, int decimals)
{
    return CNumberFixed(value, std::clamp(decimals, 0, kRangeDecimalsMax));
}

bool RangeParseNumber(const std::string &text, double *value)
{
    // The decimal point is "." (a "," is taken as one), whatever the locale.
    std::string t = text.substr(0, 31);
    std::replace(t.begin(), t.end(), ',', '.');
    size_t at = t.find_first_not_of(' ');
    if (at == std::string::npos)
        return false;
    if (t[at] == '+')
        ++at;
    double v = 0;
    const auto [end, error] =
        std::from_chars(t.data() + at, t.data() + t.size(), v, std::chars_format::fixed);
    if (error != std::errc() || !std::isfinite(v))
        return false;
    // The whole text is the number (blanks may follow): a typing slip such
    // as "12x" or "1,5,0" is no number, not its leading digits.
    if (t.find_first_not_of(' ', size_t(end - t.data())) != std::string::npos)
        return false;
    *value = v;
    return true;
}
