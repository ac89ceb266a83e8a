/*
 * Publishes a map text to automation clients: its place, wording, colour, layer and font. Small
 * builders make the members that need more than a plain field: alignments packed into one flags
 * word, font values kept in two places, and a check of how the text came about. Table joins them
 * with the plain members into one shared table. Putting hLayer goes beyond the object itself and
 * moves the text on a live map.
 */
#include "control/automation/krt_text.h"

#include "control/automation/engine_bridge.h"
#include "control/automation/library_objects.h"
#include "control/automation/member_helpers.h"
#include "control/krtmap_module.h"
#include "control/map_ctrl.h"
#include "engine/kernel/references.h"
#include "platform/map_control_contract.h"

namespace m = automation_members;

namespace {

// References of a text made from an identifier's primary or secondary text.
constexpr uint16_t kRefFromPrimaryId = 0x840A;
constexpr uint16_t kRefFromSecondaryId = 0x840C;

// A two-bit field of the flags word: get gives its value, put takes `codes`
// (value to store per answer), anything else giving 0.
MemberInfo FlagField(const char *name, int shift, std::initializer_list<std::pair<int32_t, int32_t>> putCodes,
                     std::initializer_list<int32_t> getAnswers)
{
    // The lambdas live as long as the static table, but the arrays behind the initializer lists
    // end with the expression that built it. The vectors are copies the lambdas can own.
    const std::vector<std::pair<int32_t, int32_t>> puts(putCodes);
    const std::vector<int32_t> answers(getAnswers);
    return {.name = name,
            .kind = MemberKind::Property,
            .type = VT_I4,
            .get =
                [shift, answers](DispatchObject &o, MemberCall &c) {
                    // Two bits can hold 0 to 3. A value past the end of the answers is returned as
                    // it is, so with three answers a stored 3 reads as 3.
                    const size_t bits = (m::As<KrtText>(o).flags >> shift) & 3;
                    c.SetLong(bits < answers.size() ? answers[bits] : int32_t(bits));
                },
            .put =
                [shift, puts](DispatchObject &o, MemberCall &c) {
                    int32_t bits = 0;
                    for (const auto &[given, stored] : puts)
                        if (c.value().lVal == given)
                            bits = stored;
                    uint16_t &f = m::As<KrtText>(o).flags;
                    // Clears the two bits of this field and leaves its neighbours alone. For a
                    // shift of 2 with flags 0x16 and a new value of 2, the mask leaves 0x12 and
                    // the result is 0x1A.
                    f = uint16_t((f & ~(3u << shift)) | (uint32_t(bits) << shift));
                }};
}

// A font field the text keeps twice: a put sets the font description's
// copy too.
template <class F>
MemberInfo FontField(MemberInfo plain, F KrtText::*field, F FontDescription::*fontField)
{
    // The original put is moved into the new one and runs first. The second copy is then taken
    // from the field and not from the client's value, so both copies agree after any conversion.
    plain.put = [put = std::move(plain.put), field, fontField](DispatchObject &o, MemberCall &c) {
        put(o, c);
        KrtText &self = m::As<KrtText>(o);
        self.font.*fontField = self.*field;
    };
    return plain;
}

// Whether the text was made from an identifier of its object (true for a
// text of no map).
MemberInfo IsDerivedFromID()
{
    return m::ReadOnly({.name = "IsDerivedFromID",
                        .kind = MemberKind::Property,
                        .type = VT_BOOL,
                        .get = [](DispatchObject &o, MemberCall &c) {
                            const KrtText &self = m::As<KrtText>(o);
                            // Only a text never bound to a map answers true here. A bound one
                            // without a kernel or an object handle falls through and answers
                            // false.
                            if (!self.map.bound()) {
                                c.SetBool(true);
                                return;
                            }
                            OBJectKernel *kernel = self.map.kernel();
                            bool derived = false;
                            for (uint16_t ref : {kRefFromPrimaryId, kRefFromSecondaryId}) {
                                // Reset for each kind of reference, so the second search does not
                                // carry on from where the first one stopped. Finding either kind
                                // is enough.
                                int32_t pos = -1;
                                if (kernel && self.hObject && FirstReference(kernel, self.hObject, ref, &pos))
                                    derived = true;
                            }
                            c.SetBool(derived);
                        }});
}

} // namespace

std::shared_ptr<const MemberTable> KrtText::Table()
{
    // The entries carry no dispatch ids, so their order sets the ids, and new members belong at
    // the end.
    static const auto table = LibraryTable(ClassInfo{
        .className = "KrtText",
        .progId = kKrtTextProgId,
        .clsid = kKrtTextClsid,
        .dispatchIid = kIKrtTextIid,
        .interfaceName = "IKrtText",
        .members =
            {
                m::Long("hObject", &KrtText::hObject),
                {.name = "hLayer",
                 .kind = MemberKind::Property,
                 .type = VT_I4,
                 .get = [](DispatchObject &o,
                           MemberCall &c) { c.SetLong(int32_t(m::As<KrtText>(o).hLayer)); },
                 .put =
                     [](DispatchObject &o, MemberCall &c) {
                         KrtText &self = m::As<KrtText>(o);
                         // The handle is stored in any case; the object moves only when the map is
                         // alive and the text already has an object on it.
                         self.hLayer = OBJHANDLE(c.value().lVal);
                         if (CMapCtrl *control = self.map.control(); control && self.hObject)
                             MoveObjectToLayer(*control, self.hObject, self.hLayer);
                     }},
                m::Position("Position", &KrtText::x, &KrtText::y),
                [] {
                    // The helper returns a finished member, so a lambda called on the spot marks
                    // it as the default, the one a client reaches when it names no member.
                    MemberInfo text = m::VariantText("Text", &KrtText::text);
                    text.isDefault = true;
                    return text;
                }(),
                m::Font("Font", &KrtText::font),
                m::Long("Color", &KrtText::color),
                FlagField("HorizontalAlignment", 0, {{1, 1}, {2, 2}}, {0, 1, 2}),
                FlagField("VerticalAlignment", 2, {{mc_AlignCenter, 1}, {mc_AlignBottom, 2}},
                          {mc_AlignTop, mc_AlignCenter, mc_AlignBottom}),
                FlagField("LockTo", 4, {{1, 1}, {2, 2}}, {0, 1, 2}),
                m::Long("Rotation", &KrtText::rotation),
                m::Long("Escapement", &KrtText::escapement),
                {.name = "UseLayerColor",
                 .kind = MemberKind::Property,
                 .type = VT_BOOL,
                 .get = [](DispatchObject &o, MemberCall &c) { c.SetBool(m::As<KrtText>(o).ownColour == 0); },
                 .put =
                     [](DispatchObject &o, MemberCall &c) {
                         // The property is the reverse of the stored field. Any value other than
                         // VARIANT_FALSE counts as true, so 1 clears ownColour just as -1 does.
                         m::As<KrtText>(o).ownColour = c.value().boolVal == VARIANT_FALSE;
                     }},
                IsDerivedFromID(),
                FontField(m::Long("Size", &KrtText::size), &KrtText::size, &FontDescription::size),
                FontField(m::String("FontName", &KrtText::faceName), &KrtText::faceName,
                          &FontDescription::face),
                FontField(m::Short("FontStyle", &KrtText::fontStyle), &KrtText::fontStyle,
                          &FontDescription::style),
                FontField(m::Short("CharSet", &KrtText::charSet), &KrtText::charSet,
                          &FontDescription::charSet),
            },
    });
    return table;
}

KrtText::KrtText() : DispatchObject(Table()), lock_(KrtMapModule()) {}
KrtText::~KrtText() = default;
