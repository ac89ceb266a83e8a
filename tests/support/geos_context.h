// GEOS as the tests' outside reference: a context of its own with the
// measures every reference takes, and a geometry owned for a scope.
#pragma once

#include <geos_c.h>

class GeosContext {
public:
    GeosContext() : ctx_(GEOS_init_r()) {}
    ~GeosContext() { GEOS_finish_r(ctx_); }
    GeosContext(const GeosContext &) = delete;
    GeosContext &operator=(const GeosContext &) = delete;

    GEOSContextHandle_t ctx() const { return ctx_; }

    double Area(const GEOSGeometry *g) const
    {
        double area = 0;
        GEOSArea_r(ctx_, g, &area);
        return area;
    }
    // The length of a line, the perimeter of an area.
    double Length(const GEOSGeometry *g) const
    {
        double length = 0;
        GEOSLength_r(ctx_, g, &length);
        return length;
    }

private:
    GEOSContextHandle_t ctx_;
};

// Owns a geometry of a context: destroys it (when there is one) at the end
// of its scope.
class GeosOwned {
public:
    GeosOwned(const GeosContext &context, GEOSGeometry *g) : context_(context), g_(g) {}
    ~GeosOwned()
    {
        if (g_)
            GEOSGeom_destroy_r(context_.ctx(), g_);
    }
    GeosOwned(const GeosOwned &) = delete;
    GeosOwned &operator=(const GeosOwned &) = delete;

    GEOSGeometry *get() const { return g_; }

private:
    const GeosContext &context_;
    GEOSGeometry *g_;
};
