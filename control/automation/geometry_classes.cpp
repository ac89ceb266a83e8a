/*
 * Names the same eight classes twice, once as member tables for the type library and once as class
 * factories on the server module. A new class has to go into both lists, or it would be creatable
 * but not described, or the reverse.
 */
#include "control/automation/geometry_classes.h"

#include "control/automation/krt_group.h"
#include "control/automation/krt_layer.h"
#include "control/automation/krt_legend.h"
#include "control/automation/krt_line_style.h"
#include "control/automation/krt_points.h"
#include "control/automation/krt_poly.h"
#include "control/automation/krt_raster.h"
#include "control/automation/krt_text.h"

// The pointers own nothing, so the tables must outlive the use of the vector.
std::vector<const MemberTable *> GeometryClassTables()
{
    return {KrtPoints::Table().get(), KrtPoly::Table().get(),     KrtText::Table().get(),
            KrtRaster::Table().get(), KrtGroup::Table().get(),    KrtLayer::Table().get(),
            KrtLegend::Table().get(), KrtLineStyle::Table().get()};
}

void AddGeometryClasses(ServerModule &module)
{
    module.AddClassOf<KrtPoints>();
    module.AddClassOf<KrtPoly>();
    module.AddClassOf<KrtText>();
    module.AddClassOf<KrtRaster>();
    module.AddClassOf<KrtGroup>();
    module.AddClassOf<KrtLayer>();
    module.AddClassOf<KrtLegend>();
    module.AddClassOf<KrtLineStyle>();
}
