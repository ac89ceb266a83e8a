// The readers' and writers' poly filled from a control poly object.
#pragma once

#include "editor/shell/geometry/geom_poly.h"
#include "editor/shell/map/krt_control.h"

// Replaces the poly's points by those of the control poly, in order, sets
// closed := not IsPolyline and measures the poly. Throws ControlException
// when the control fails a call; the poly is then left as it was.
void FromKrtPoly(TGeomPoly &poly, const IKrtPoly &krtPoly);
