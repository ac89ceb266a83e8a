// The map operations of the wrapper that take or give the editor's
// geometry, and the copy between documents.
#include "editor/shell/geometry/geometry_numbers.h"
#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/map/map_copier.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/map/trace_scope.h"

#include <cmath>

IKrtObject TPMap::AddPolyGeometry(const TPoly &poly, const IKrtObject &layer)
{
    const TTraceScope trace("TPMap.AddPolyGeometry()");
    return AddPoly(ToKrtPoly(poly), layer);
}

IKrtObject TPMap::AddTextGeometry(const TText &text, const IKrtObject &layer)
{
    const TTraceScope trace("TPMap.AddTextGeometry()");
    return AddText(ToKrtText(text), layer);
}

TBounds TPMap::GetMapBounds() const
{
    const TTraceScope trace("TPMap.GetMapBounds()");
    return FromKrtRect(control_.MapObjects().BoundingRectangle());
}

TBounds TPMap::GetSelectionBounds() const
{
    const TTraceScope trace("TPMap.GetSelectionBounds()");
    return FromKrtRect(control_.Selection().BoundingRectangle());
}

TPoint TPMap::SelectionCentre() const
{
    const TTraceScope trace("TPMap.SelectionCentre()");
    return GetSelectionBounds().Centre();
}

// The ratio comes from the page's width against the paper side lying across it. A page 21000 wide
// on a portrait paper of 2100 by 2970 gives 21000 / 2100 = 10. Where the widths are not positive
// the heights serve, and without usable paper sizes the page scale does.
double TPMap::MapUnitsPerPaperUnit(const IKrtPage &page)
{
    if (const IKrtPaper paper = page.Paper()) {
        const bool portrait = page.IsPortrait();
        // On a landscape page the paper lies turned, so its SizeY runs across and its SizeX runs
        // up.
        const double across = portrait ? paper.SizeX() : paper.SizeY();
        const double up = portrait ? paper.SizeY() : paper.SizeX();
        if (across > 0 && page.Width() > 0)
            return page.Width() / across;
        if (up > 0 && page.Height() > 0)
            return page.Height() / up;
    }
    return page.Scale() * 0.01;
}

TClipBox TPMap::PrintArea(bool withMargins) const
{
    const TTraceScope trace("TPMap.PrintArea()");
    const IKrtPage page = control_.Page();
    // The edges are kept in 64 bits, so that origin plus width cannot wrap before CheckedCoord
    // receives the sum.
    const int64_t left = page.OriginX();
    const int64_t bottom = page.OriginY();
    int64_t minX = left, minY = bottom;
    int64_t maxX = left + page.Width(), maxY = bottom + page.Height();
    // Margins are in paper units and must be turned into map units first. They move the lower
    // edges up and the upper edges down, so the box shrinks on all four sides.
    if (withMargins) {
        const double g = MapUnitsPerPaperUnit(page);
        minX += geometry::RoundWide(page.MarginLeft() * g);
        minY += geometry::RoundWide(page.MarginBottom() * g);
        maxX -= geometry::RoundWide(page.MarginRight() * g);
        maxY -= geometry::RoundWide(page.MarginTop() * g);
    }
    return TClipBox({geometry::CheckedCoord(minX), geometry::CheckedCoord(minY)},
                    {geometry::CheckedCoord(maxX), geometry::CheckedCoord(maxY)});
}

TPoint TPMap::PrintableCentre() const
{
    const TTraceScope trace("TPMap.PrintableCentre()");
    const IKrtPage page = control_.Page();
    const double g = MapUnitsPerPaperUnit(page);
    // The middle lies halfway between the left margin and the width less the right margin. With g
    // 10, margins 100 and 300 and width 21000 the offset is (1000 + 21000 - 3000) / 2 = 9500.
    return {geometry::CheckedCoord(
                page.OriginX() +
                geometry::RoundWide((page.MarginLeft() * g + page.Width() - page.MarginRight() * g) / 2)),
            geometry::CheckedCoord(
                page.OriginY() +
                geometry::RoundWide((page.MarginBottom() * g + page.Height() - page.MarginTop() * g) / 2))};
}

TBounds TPMap::ViewBounds()
{
    const TTraceScope trace("TPMap.ViewBounds()");
    const QWidget *w = control_.Widget();
    const int32_t width = w ? w->width() : 0;
    const int32_t height = w ? w->height() : 0;
    constexpr int32_t kScrollBar = 18;
    scratchA_.Putx(0);
    scratchA_.Puty(0);
    control_.WindowToMap(scratchA_, scratchB_);
    // The first corner has to be copied out here, because the next WindowToMap call writes to the
    // same scratch point.
    const TPoint topLeft(scratchB_.x(), scratchB_.y());
    scratchA_.Putx(width - kScrollBar);
    scratchA_.Puty(height - kScrollBar);
    control_.WindowToMap(scratchA_, scratchB_);
    const TPoint bottomRight(scratchB_.x(), scratchB_.y());
    // Taking the smaller and larger of each coordinate keeps Min below Max whichever way the map's
    // axes run against the window's.
    return TBounds({std::min(topLeft.x, bottomRight.x), std::min(topLeft.y, bottomRight.y)},
                   {std::max(topLeft.x, bottomRight.x), std::max(topLeft.y, bottomRight.y)});
}

TPoint TPMap::ViewCentre()
{
    const TTraceScope trace("TPMap.ViewCentre()");
    const TBounds b = ViewBounds();
    // The sum is made in double, as two large 32-bit coordinates added as integers could overflow.
    return {geometry::RoundCoord((double(b.Min.x) + b.Max.x) / 2),
            geometry::RoundCoord((double(b.Min.y) + b.Max.y) / 2)};
}

void TPMap::CopyFrom(TPMap &source)
{
    const TTraceScope trace("TPMap.CopyFrom()");
    TMapCopier copier(source, *this);
    // The box and the progress callback must be set before CopyRect runs. The callback holds this
    // map by pointer, and the copier holding it ends with this call.
    copier.ClipBox = source.PrintArea(true);
    copier.Progress = [this](int32_t percent) { CopyProgress(percent); };
    copier.CopyRect();
}
