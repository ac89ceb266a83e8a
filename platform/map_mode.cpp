/*
 * Stores a device context's map mode, window origin and extents, and converts logical points with
 * them. The setters find the context by its handle and replace one value each. LPtoDP works out
 * the scales anew on every call, so the values may be set in whatever order suits the caller.
 */
#include "platform/map_mode.h"

#include "platform/dc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

gdi::DeviceContext *find(HDC dc) { return gdi::FindDC(dc); }

// The scales in effect, viewport units per window unit.
void scales(const gdi::DeviceContext *dc, double *sx, double *sy)
{
    if (dc->mapMode == MM_TEXT) {
        *sx = *sy = 1.0;
        return;
    }
    *sx = double(dc->viewportExt.cx) / dc->windowExt.cx;
    *sy = double(dc->viewportExt.cy) / dc->windowExt.cy;
    if (dc->mapMode == MM_ISOTROPIC) {
        // With window 100 by 100 and viewport 200 by -50 the scales are 2 and -0.5; both axes get
        // the size 0.5 and keep their signs: 0.5 and -0.5.
        const double s = std::min(std::abs(*sx), std::abs(*sy));
        *sx = std::copysign(s, *sx);
        *sy = std::copysign(s, *sy);
    }
}

// Clamps before the cast, because converting an out-of-range double to an integer is undefined.
LONG saturate(double v)
{
    const double r = std::round(v);
    return LONG(std::clamp(r, -2147483648.0, 2147483647.0));
}

// Sets dc's window origin or one of its extents, handing back the one it replaces.
template <class T>
BOOL replace(HDC hdc, T gdi::DeviceContext::*field, T value, T *previous)
{
    gdi::DeviceContext *dc = find(hdc);
    if (!dc)
        return FALSE;
    if (previous)
        *previous = dc->*field;
    dc->*field = value;
    return TRUE;
}

} // namespace

int SetMapMode(HDC hdc, int mode)
{
    gdi::DeviceContext *dc = find(hdc);
    if (!dc || (mode != MM_TEXT && mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC))
        return 0;
    const int previous = dc->mapMode;
    dc->mapMode = mode;
    return previous;
}

int GetMapMode(HDC hdc)
{
    const gdi::DeviceContext *dc = find(hdc);
    return dc ? dc->mapMode : 0;
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT *previous)
{
    return replace(hdc, &gdi::DeviceContext::windowOrg, POINT{x, y}, previous);
}

// A zero extent would make the scales infinite.
BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE *previous)
{
    return x != 0 && y != 0 && replace(hdc, &gdi::DeviceContext::windowExt, SIZE{x, y}, previous);
}

BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE *previous)
{
    return x != 0 && y != 0 && replace(hdc, &gdi::DeviceContext::viewportExt, SIZE{x, y}, previous);
}

BOOL LPtoDP(HDC hdc, POINT *points, int count)
{
    const gdi::DeviceContext *dc = find(hdc);
    // A null array is accepted only together with a count of 0.
    if (!dc || count < 0 || (count > 0 && !points))
        return FALSE;
    double sx = 1, sy = 1;
    scales(dc, &sx, &sy);
    for (int i = 0; i < count; ++i) {
        // Subtracting as double avoids 32-bit overflow when point and origin lie far apart.
        points[i].x = saturate((double(points[i].x) - dc->windowOrg.x) * sx);
        points[i].y = saturate((double(points[i].y) - dc->windowOrg.y) * sy);
    }
    return TRUE;
}
