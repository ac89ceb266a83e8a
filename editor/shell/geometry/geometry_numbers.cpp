#include "editor/shell/geometry/geometry_numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace geometry {

namespace {

// The value in the message as std::to_string writes it ("%f"), but with a
// point whatever the locale.
std::string GeometryOverflowNumber(double value)
{
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string();
}

} // namespace

int32_t CheckedCoord(int64_t value)
{
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw EGeometryOverflow("Coordinate overflow: " + std::to_string(value));
    return int32_t(value);
}

int32_t RoundCoord(double value)
{
    // The default rounding mode of the floating-point unit is to nearest,
    // halves to even.
    const double rounded = std::nearbyint(value);
    if (!FitsCoord(rounded))
        throw EGeometryOverflow("Coordinate overflow: " + GeometryOverflowNumber(value));
    return int32_t(rounded);
}

int64_t RoundWide(double value)
{
    const double rounded = std::nearbyint(value);
    if (!(rounded >= -9.0e18 && rounded <= 9.0e18))
        throw EGeometryOverflow("Value overflow: " + GeometryOverflowNumber(value));
    return int64_t(rounded);
}

int64_t RoundedHypot(int64_t dx, int64_t dy)
{
    // Below 2^26 a side's square sum is exact in a double; beyond, the long
    // double's 64-bit mantissa keeps it.
    constexpr int64_t kExact = int64_t(1) << 26;
    if (dx > -kExact && dx < kExact && dy > -kExact && dy < kExact)
        return RoundWide(std::sqrt(double(dx * dx + dy * dy)));
    const long double x = dx, y = dy;
    return RoundWide(double(std::nearbyint(std::sqrt(x * x + y * y))));
}

void RequireFinite(double value, const char *what)
{
    if (!std::isfinite(value))
        throw std::invalid_argument(std::string("Not a finite number: ") + what);
}

} // namespace geometry
