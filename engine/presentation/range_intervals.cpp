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

// The point at the fraction t of the way from a to b, which stays finite
// where b - a itself passes the largest double (from -1e308 to 1e308).
double along(double a, double b, double t) { return a * (1.0 - t) + b * t; }

bool boundsFinite(const std::vector<RangeInterval> &iv)
{
    return std::all_of(iv.begin(), iv.end(), [](const RangeInterval &r) {
        return std::isfinite(r.lower) && std::isfinite(r.upper);
    });
}

// Equal steps from `from` to `to`; the way of the steps is taken by fractions
// when the span or its steps overflow.
void divideLinear(std::vector<RangeInterval> &iv, double from, double to)
{
    const int n = int(iv.size());
    const double dir = to > from ? 1.0 : -1.0;
    const double step = std::fabs(to - from) / n;
    // The last bound is `to` itself: n steps added up can fall short of it
    // by a rounding, which would leave a value equal to `to` in no interval.
    for (int k = 0; k < n; ++k)
        setBounds(iv[size_t(k)], k * dir * step + from, k + 1 == n ? to : (k + 1) * dir * step + from);
    if (boundsFinite(iv) || !std::isfinite(from) || !std::isfinite(to))
        return;
    for (int k = 0; k < n; ++k)
        setBounds(iv[size_t(k)], along(from, to, double(k) / n),
                  k + 1 == n ? to : along(from, to, double(k + 1) / n));
}

// Widths falling by the base from the first interval on. Where the sum of
// the powers or the span overflows (many intervals, bounds near the largest
// double), each width is taken as its share of the span: the k-th is q^k of
// the sum of q^0 .. q^(n-1), q being the base's inverse, which stays small.
void divideLogarithmic(std::vector<RangeInterval> &iv, double from, double to)
{
    const int n = int(iv.size());
    double s = 0;
    for (int i = 0; i < n; ++i)
        s += std::pow(kRangeLogBase, i);
    const double step = (to - from) / s;
    double at = from;
    // The widths added up can fall short of `to` by a rounding, or pass it
    // where the last widths are below a rounding of the bounds (many
    // intervals): the bounds stop at `to`, and the last one is `to` itself,
    // so that the highest value has its interval and the intervals follow
    // one another.
    const bool up = to >= from;
    for (int k = 0; k < n; ++k) {
        double next = k + 1 == n ? to : at + std::pow(kRangeLogBase, n - 1 - k) * step;
        if (up ? next > to : next < to)
            next = to;
        setBounds(iv[size_t(k)], at, next);
        at = next;
    }
    if (boundsFinite(iv) || !std::isfinite(from) || !std::isfinite(to))
        return;
    const double q = 1.0 / kRangeLogBase;
    double total = 0;
    for (int j = 0; j < n; ++j)
        total += std::pow(q, j);
    double share = 0;
    for (int k = 0; k < n; ++k) {
        const double next = k + 1 == n ? 1.0 : share + std::pow(q, k) / total;
        setBounds(iv[size_t(k)], along(from, to, share), k + 1 == n ? to : along(from, to, next));
        share = next;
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
        // Halves added where the sum of two values near the largest double
        // would overflow.
        const double sum = v[at - 1] + v[at];
        const double bound = std::isfinite(sum) ? sum / 2 : v[at - 1] / 2 + v[at] / 2;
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
        if (!std::isfinite(step))
            for (size_t k = 0; k < n; ++k) {
                intervals[k].lower = along(lo, hi, double(k) / double(n));
                intervals[k].upper = k + 1 == n ? hi : along(lo, hi, double(k + 1) / double(n));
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
    std::string t = text.substr(0, kRangeNumberChars);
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
