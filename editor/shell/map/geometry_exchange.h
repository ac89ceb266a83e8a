// The editor's plane geometry exchanged with the control's objects: points,
// rectangles, polys and texts made as free-standing control objects (by
// ProgID) or read from them. They sit beside the typed control layer so
// that the geometry itself links no control.
#pragma once

#include "editor/shell/geometry/points.h"
#include "editor/shell/geometry/poly.h"
#include "editor/shell/map/krt_control.h"

// A new "KRTLib.KRTPoint" at the point.
IKrtPoint ToKrtPoint(const TPoint &point);
void FromKrtPoint(TPoint &point, const IKrtPoint &object);

// left and right give the x range, top and bottom the y range.
TBounds FromKrtRect(const IKrtRect &rect);
bool ContainsKrtRect(const TBounds &bounds, const IKrtRect &rect);
// Edges touching count as overlapping.
bool OverlapsKrtRect(const TBounds &bounds, const IKrtRect &rect);
bool ContainsKrtPoint(const TPoly &poly, const IKrtPoint &point);

// A new "KRTLib.KRTPoly" with the points in order; a polyline unless closed.
IKrtPoly ToKrtPoly(const TPoly &poly);
// Replaces the poly's points by the object's; closed unless a polyline.
void FromKrtPoly(TPoly &poly, const IKrtPoly &object);

// The automation font of a text font and back: face, size, colour, bold
// and italic.
TFontSpec ToFontSpec(const TTextFont &font);
IStdFont ToKrtFont(const TTextFont &font);

// A new "KRTLib.KRTText": position, alignment (low 4 bits horizontal, high 4
// bits vertical), escapement in tenths of a degree, font, colour, text and
// the identifier flag where the control takes it (a control that derives
// the flag itself keeps its own). Raises EGeometryOverflow for an angle that
// is not a number or too large.
IKrtText ToKrtText(const TText &text);
// The reverse. A font that cannot be read leaves the text's font as it was.
void FromKrtText(TText &text, const IKrtText &object);
