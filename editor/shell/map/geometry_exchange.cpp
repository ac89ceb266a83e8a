/*
 * Converts the editor's points, bounds, polys, fonts and texts to control objects and back. The
 * ToKrt functions create a new control object and fill it, while the FromKrt functions read a
 * control object into an editor value. Texts build on the point and font conversions, and the two
 * rectangle tests compare in editor bounds after FromKrtRect. A closed poly is the opposite of a
 * control polyline, so that flag is negated in both directions.
 */
#include "editor/shell/map/geometry_exchange.h"

#include "editor/shell/geometry/geometry_numbers.h"

namespace {

constexpr double kDegreesPerRadian = 57.295779513082320877;

} // namespace

IKrtPoint ToKrtPoint(const TPoint &point)
{
    const IKrtPoint p = IKrtPoint::New();
    p.Putx(point.x);
    p.Puty(point.y);
    return p;
}

void FromKrtPoint(TPoint &point, const IKrtPoint &object)
{
    point.x = object.x();
    point.y = object.y();
}

TBounds FromKrtRect(const IKrtRect &rect)
{
    return TBounds({rect.left(), rect.top()}, {rect.right(), rect.bottom()});
}

// Edges count as inside: a rect equal to the bounds is contained.
bool ContainsKrtRect(const TBounds &bounds, const IKrtRect &rect)
{
    const TBounds r = FromKrtRect(rect);
    return r.Max.x <= bounds.Max.x && r.Min.x >= bounds.Min.x && r.Max.y <= bounds.Max.y &&
           r.Min.y >= bounds.Min.y;
}

// Touching is enough: x ranges 0 to 10 and 10 to 20 overlap, since the comparisons allow equality.
bool OverlapsKrtRect(const TBounds &bounds, const IKrtRect &rect)
{
    const TBounds r = FromKrtRect(rect);
    return r.Min.x <= bounds.Max.x && r.Max.x >= bounds.Min.x && r.Min.y <= bounds.Max.y &&
           r.Max.y >= bounds.Min.y;
}

bool ContainsKrtPoint(const TPoly &poly, const IKrtPoint &point)
{
    return poly.ContainsXY(point.x(), point.y());
}

IKrtPoly ToKrtPoly(const TPoly &poly)
{
    const IKrtPoly p = IKrtPoly::New();
    const IKrtPoints points = p.Points();
    for (const TPoint &q : poly.Points.Items())
        points.AddXY(q.x, q.y);
    p.PutIsPolyline(!poly.Closed);
    return p;
}

void FromKrtPoly(TPoly &poly, const IKrtPoly &object)
{
    const IKrtPoints points = object.Points();
    const int32_t n = points.Count();
    TPoints read;
    for (int32_t i = 0; i < n; i++) {
        const IKrtPoint p = points.Item(i);
        read.AddXY(p.x(), p.y());
    }
    poly.Points = std::move(read);
    poly.Closed = !object.IsPolyline();
    poly.Changed = true;
}

TFontSpec ToFontSpec(const TTextFont &font) { return {font.Name, font.Size, font.Color}; }

IStdFont ToKrtFont(const TTextFont &font)
{
    const TFontSpec spec = ToFontSpec(font);
    const IStdFont f = IStdFont::Of(spec.Name, spec.Size);
    f.PutBold(font.Bold);
    f.PutBool("Italic", font.Italic);
    return f;
}

IKrtText ToKrtText(const TText &text)
{
    // Angle is in radians, the escapement in whole tenths of a degree: pi/2 gives 900.
    const int32_t escapement = geometry::RoundCoord(text.Angle * kDegreesPerRadian * 10);
    const IKrtText t = IKrtText::New();
    t.PutPosition(ToKrtPoint(text));
    // Alignment packs two values, horizontal in the low four bits and vertical above them: 33
    // gives 1 and 2.
    t.PutHorizontalAlignment(text.Alignment & 15);
    t.PutVerticalAlignment(text.Alignment / 16);
    t.PutEscapement(escapement);
    t.PutFont(ToKrtFont(text.Font));
    // ToKrtFont passes on only name, size, bold and italic, so the colour is set on the text
    // object itself.
    t.PutColor(text.Font.Color);
    t.PutText(text.Text);
    try {
        t.PutIsDerivedFromID(text.IsIdentifier);
    } catch (const ControlException &) {
        // the control derives the flag from the text's links itself
    }
    return t;
}

void FromKrtText(TText &text, const IKrtText &object)
{
    FromKrtPoint(text, object.Position());
    const int32_t horizontal = object.HorizontalAlignment();
    const int32_t vertical = object.VerticalAlignment();
    text.Alignment = uint8_t(((vertical & 15) << 4) | (horizontal & 15));
    text.Angle = object.Escapement() / kDegreesPerRadian / 10;
    try {
        const IStdFont f = object.Font();
        // Filled aside and assigned last, so a failure at any property, the colour included, keeps
        // the old font whole.
        TTextFont font;
        font.Name = f.Name();
        font.Size = f.Size();
        font.Bold = f.Bold();
        font.Italic = f.GetBool("Italic");
        font.Color = object.Color();
        text.Font = font;
    } catch (const ControlException &) {
        // a font that cannot be read leaves the one the text had
    }
    text.Text = object.Text();
    text.IsIdentifier = object.IsDerivedFromID();
}
