/*
 * Gives automation hosts named access to the fields of a KrtLegend. The accessors written out here
 * touch the object alone and make no engine call. The presentation's number and the map it was
 * read from form a pair, so a put of the number has to deal with both.
 */
#include "control/automation/krt_legend.h"

#include "control/automation/library_objects.h"
#include "control/automation/member_helpers.h"
#include "control/krtmap_module.h"

namespace m = automation_members;

std::shared_ptr<const MemberTable> KrtLegend::Table()
{
    // Built at the first call and shared by all legends; the accessors capture nothing and find
    // their legend through the argument o.
    static const auto table = LibraryTable(ClassInfo{
        .className = "KrtLegend",
        .progId = "KrtLib.KrtLegend",
        .clsid = kKrtLegendClsid,
        .dispatchIid = kIKrtLegendIid,
        .interfaceName = "IKrtLegend",
        .members =
            {
                m::Long("hObject", &KrtLegend::hObject),
                {.name = "hPresentation",
                 .kind = MemberKind::Property,
                 .type = VT_I4,
                 .get = [](DispatchObject &o,
                           MemberCall &c) { c.SetLong(int32_t(m::As<KrtLegend>(o).hPresentation)); },
                 .put =
                     [](DispatchObject &o, MemberCall &c) {
                         // The host's number names a presentation of the map
                         // the legend is added to.
                         KrtLegend &self = m::As<KrtLegend>(o);
                         self.hPresentation = OBJHANDLE(c.value().lVal);
                         // Dropped even when the number stays the same: 12 read from a map and put
                         // back as 12 is from then on the host's own number, no longer tied to
                         // that map.
                         self.presentationMap = MapLink();
                     }},
                m::Position("Position", &KrtLegend::x, &KrtLegend::y),
                m::VariantText("Title", &KrtLegend::title),
                m::Font("TitleFont", &KrtLegend::titleFont),
                m::Long("TitleColor", &KrtLegend::titleColor),
                m::Font("Font", &KrtLegend::itemFont),
                m::Long("Color", &KrtLegend::itemColor),
                m::Bool("Include", &KrtLegend::include),
                m::Bool("Continuous", &KrtLegend::continuous),
                m::VariantText("PieLegendType", &KrtLegend::pieLegendType),
            },
    });
    return table;
}

KrtLegend::KrtLegend() : DispatchObject(Table()), lock_(KrtMapModule()) {}
KrtLegend::~KrtLegend() = default;
