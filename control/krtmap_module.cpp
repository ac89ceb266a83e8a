// The library's module object and its exported entry points.
#include "control/krtmap_module.h"

#include "control/automation/geometry_classes.h"
#include "control/automation/krt_asp_utils.h"
#include "control/automation/krt_objects.h"
#include "control/control_ids.h"
#include "control/krt_geometry.h"
#include "control/map_control_object.h"
#include "control/property_pages.h"
#include "control/variant_values.h"

namespace {

// Registration is a side effect of initialising this constant when the library loads; its value
// carries nothing.
const bool kClassesAdded = [] {
    ServerModule &m = KrtMapModule();
    // These three tables are held by function statics, so plain pointers to them stay good after
    // this block.
    std::vector<const MemberTable *> described = {MapControl::Table().get(), KrtPoint::Table().get(),
                                                  KrtRect::Table().get()};
    for (const MemberTable *t : GeometryClassTables())
        described.push_back(t);
    described.push_back(KrtASPUtils::Table().get());
    AddObjectModelClasses(m, described);
    // The type library's version is a number of its own: it says 2.8 while the control below
    // registers 2.7, the value of kControlVersionMajor and kControlVersionMinor. The strings are
    // not derived from those constants, so a change there has to be repeated here.
    m.SetTypeLib({.libid = kKrtMapLibId,
                  .version = "2.8",
                  .helpString = "KrtMap ActiveX Control",
                  .helpFile = "KrtMap.hlp",
                  .classes = described});
    m.AddClassOf<MapControl>({.control = true,
                              .insertable = true,
                              .miscStatus = kControlMiscStatus,
                              .toolboxBitmap = 1,
                              .typeLib = kKrtMapLibId,
                              .version = "2.7"});
    // Both pages are made from one object class and differ only in the table it is given.
    m.AddClass({.table = CMapPropPage::Table().get()},
               [] { return static_cast<IDispatch *>(new PropertyPageObject(CMapPropPage::Table())); });
    m.AddClass({.table = CPropPageAbout::Table().get()},
               [] { return static_cast<IDispatch *>(new PropertyPageObject(CPropPageAbout::Table())); });
    m.AddClassOf<KrtPoint>();
    m.AddClassOf<KrtRect>();
    AddGeometryClasses(m);
    m.AddClassOf<KrtASPUtils>();
    return true;
}();

} // namespace

// The module is built on the first call, so it is ready for the initialiser above whatever order
// static objects are set up in.
ServerModule &KrtMapModule()
{
    static ServerModule module;
    return module;
}

AUTOMATION_SERVER_ENTRY_POINTS(KrtMapModule());
