/*
 * Wraps a loadable projection module for automation clients, and holds the JPEG and PNG settings
 * for an export. One record, tag, carries the module, its instance data, the conversion functions,
 * the units and the coordinate systems, while initialString carries the module's parameters as
 * text. Setting a path loads a module; a later change of unit or system goes through Update, which
 * binds direction and scales afresh and hands the text to the module again. The dialogs work the
 * other way, and the text is read back from the module after them.
 */
#include "control/automation/krt_projection.h"

#include "control/automation/library_objects.h"
#include "control/automation/model_members.h"
#include "control/automation/object_ids.h"
#include "control/krt_geometry.h"
#include "control/krtmap_module.h"
#include "engine/view/dialogs/projections_dialog.h"
#include "engine/view/projection/datum_table.h"
#include "engine/view/projection/unit_table.h"
#include "platform/module.h"

#include <algorithm>
#include <cstring>

using namespace model;

namespace {

// GetUnitID looks through the unit identifiers from 0 up to this one.
constexpr int kLastUnitId = 255;

// A JPEG quality is 1 to 100.
int32_t ClampDegree(int32_t v) { return std::clamp(v, 1, 100); }
// The PNG codes keep the value's remainder after division by 4, with its
// sign: -1 stays -1, 6 becomes 2.
int32_t PngCode(int32_t v) { return v % 4; }

// A failed lookup gives an empty string, which GetUnitID relies on to pass over identifiers
// without a name. The last byte is set to zero so that the buffer ends as text even if a name
// fills it.
std::string UnitName(int32_t id)
{
    char buffer[100] = {};
    if (!UnitStringGet(id, 0, buffer, sizeof buffer))
        return {};
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}

} // namespace

std::shared_ptr<const MemberTable> KrtProjection::Table()
{
    using O = DispatchObject;
    using C = MemberCall;
    auto self = [](O &o) -> KrtProjection & { return Self<KrtProjection>(o); };
    static const auto table = LibraryTable(ClassInfo{
        .className = "KrtProjection",
        .progId = "KrtLib.KrtProjection",
        .clsid = kKrtProjectionClsid,
        .dispatchIid = kIKrtProjectionIid,
        .interfaceName = "IKrtProjection",
        .members = {
            Prop(
                "InitialString", VT_BSTR, [self](O &o, C &c) { c.SetString(self(o).initialString); },
                [self](O &o, C &c) { self(o).SetInitialString(BstrToWindows1252(c.value().bstrVal)); }),
            Prop(
                "UnitBase", VT_I4, [self](O &o, C &c) { c.SetLong(self(o).tag.baseUnit); },
                [self](O &o, C &c) {
                    // Update has to follow a change of unit or system, because the scales and the
                    // conversion direction kept in the record depend on these fields.
                    self(o).tag.baseUnit = c.value().lVal;
                    self(o).Update();
                }),
            Prop(
                "UnitTransformed", VT_I4, [self](O &o, C &c) { c.SetLong(self(o).tag.transformedUnit); },
                [self](O &o, C &c) {
                    self(o).tag.transformedUnit = c.value().lVal;
                    self(o).Update();
                }),
            Prop(
                "Path", VT_BSTR, [self](O &o, C &c) { c.SetString(self(o).path); },
                [self](O &o, C &c) { self(o).SetPath(BstrToWindows1252(c.value().bstrVal)); }),
            ReadOnly("Name", VT_BSTR, [self](O &o, C &c) { c.SetString(self(o).Name()); }),
            Method("GetDatumName", VT_BSTR, {VT_I4},
                   [](O &, C &c) {
                       std::string name;
                       DatumNameGet(c.Long(0), name);
                       c.SetString(name);
                   }),
            Method("GetDatumID", VT_I4, {VT_BSTR}, [](O &, C &c) { c.SetLong(DatumIDGet(c.String(0).c_str())); }),
            Method("Setup", VT_I4, {VT_I4}, [self](O &o, C &c) { c.SetLong(self(o).Setup(HWND(c.Long(0)))); }),
            Method("Forward", VT_I4, {VT_VARIANT, VT_VARIANT},
                   [self](O &o, C &c) { c.SetLong(self(o).Convert(c.Dispatch(0), c.Dispatch(1), true)); }),
            Method("Backward", VT_I4, {VT_VARIANT, VT_VARIANT},
                   [self](O &o, C &c) { c.SetLong(self(o).Convert(c.Dispatch(0), c.Dispatch(1), false)); }),
            Method("GetUnitName", VT_BSTR, {VT_I4}, [](O &, C &c) { c.SetString(UnitName(c.Long(0))); }),
            Method("GetUnitID", VT_I4, {VT_BSTR},
                   [](O &, C &c) {
                       // Stops at the first identifier whose name equals the text exactly, and
                       // gives -1 when none does. Empty names are skipped, so an empty text also
                       // gives -1 and not the first identifier without a name.
                       const std::string wanted = c.String(0);
                       int32_t found = -1;
                       for (int32_t id = 0; id <= kLastUnitId && found < 0; ++id)
                           if (const std::string name = UnitName(id); !name.empty() && name == wanted)
                               found = id;
                       c.SetLong(found);
                   }),
            Method("IsValid", VT_BOOL, {}, [self](O &o, C &c) { c.SetBool(self(o).tag.hLib != 0); }),
            Method("SelectProjection", VT_BOOL, {VT_I4},
                   [self](O &o, C &c) { c.SetBool(self(o).SelectProjection(HWND(c.Long(0)))); }),
            Method("GetPathFromhLib", VT_BSTR, {}, [self](O &o, C &c) { c.SetString(self(o).ModuleFile()); }),
            Method("SetBaseCoordSystem", VT_EMPTY, {VT_I4},
                   [self](O &o, C &c) {
                       self(o).tag.baseKind = c.Long(0);
                       self(o).Update();
                   }),
            Method("GetBaseCoordSystem", VT_I4, {}, [self](O &o, C &c) { c.SetLong(self(o).tag.baseKind); }),
            Method("SetTransformedCoordSystem", VT_EMPTY, {VT_I4},
                   [self](O &o, C &c) {
                       self(o).tag.transformedKind = c.Long(0);
                       self(o).Update();
                   }),
            Method("GetTransformedCoordSystem", VT_I4, {},
                   [self](O &o, C &c) { c.SetLong(self(o).tag.transformedKind); }),
        },
    });
    return table;
}

KrtProjection::KrtProjection() : DispatchObject(Table()), lock_(KrtMapModule())
{
    // The record is initialised first, so that the defaults written below are the values that
    // remain.
    ProjMan_InitProjection(&tag);
    tag.baseKind = CS_SPHERIC;
    tag.baseUnit = 6; // tenths of a second
    tag.baseDatum = 0;
    tag.transformedKind = CS_CARTESIAN;
    tag.transformedUnit = 4; // metre
    tag.transformedDatum = 0;
}

KrtProjection::~KrtProjection() { ProjMan_FreeProjection(&tag); }

std::string KrtProjection::FullModulePath(const std::string &path)
{
    // A path with a slash anywhere in it is used as it stands. A bare file name is looked up in
    // the folder of the module that contains KrtMapModule, not in the current directory. The two
    // parts are joined without a separator, so the folder text must end with one.
    if (path.find('/') != std::string::npos)
        return path;
    return ModuleFolderOf(reinterpret_cast<const void *>(&KrtMapModule)) + path;
}

void KrtProjection::ApplyInitialString()
{
    // Without a module and its instance data the text just waits in initialString, and SetPath
    // hands it over once a module is loaded. A client may therefore set InitialString and Path in
    // either order.
    if (tag.hLib && tag.hInstanceData)
        tag.StringBasedSetup(tag.hInstanceData, initialString.c_str());
}

void KrtProjection::SetInitialString(const std::string &text)
{
    initialString = text;
    ApplyInitialString();
}

std::string KrtProjection::ParameterText()
{
    // Asks the module for its present parameters; the result is empty without a module or when the
    // request fails. The last byte of the field is zeroed so that a text filling it still ends
    // there.
    tagProjInfo info{};
    if (!tag.hLib || !ProjMan_GetProjInfo(&tag, &info))
        return {};
    info.text[sizeof info.text - 1] = 0;
    return info.text;
}

void KrtProjection::SetPath(const std::string &text)
{
    // The path is stored before the load, so it reads back as given even when loading fails. The
    // former module is freed first because the load writes into the same record. After a failed
    // load initialString is left as it was.
    path = text;
    ProjMan_FreeProjection(&tag);
    if (!ProjMan_LoadProjection(FullModulePath(text).c_str(), &tag))
        return;
    // A text that is already set takes precedence over the module's own parameters. When there is
    // none, the module's text is read back, so that Update below returns the module its own values
    // and not an empty string.
    if (!initialString.empty())
        ApplyInitialString();
    else
        initialString = ParameterText();
    Update();
}

void KrtProjection::Update()
{
    // The direction follows the systems, as it does wherever the engine
    // loads a projection or changes its systems (the Projections dialog
    // runs it on this same record): a cartesian base under a spheric
    // transformed system converts through the module's inverse, with the
    // scales on the sides they then stand on. The entries are bound afresh
    // first, so a change back restores the module's own direction.
    ProjMan_UpdateScales(&tag, ProjMan_SetBackwardAndForwardFunctions(&tag));
    // This comes last, so the module gets its parameters after the functions and scales are in
    // place.
    ApplyInitialString();
}

std::string KrtProjection::Name()
{
    char buffer[128] = {};
    // The size passed leaves out the last byte, so a name of up to 127 characters still ends with
    // a zero. Without a module the name is empty.
    if (tag.hLib)
        ProjMan_Identify(&tag, buffer, int(sizeof buffer - 1));
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}

int32_t KrtProjection::Setup(HWND parent)
{
    if (!tag.hLib)
        return 0;
    // The module gets the current text first, so that the setup starts from the parameters the
    // client sees in InitialString.
    ApplyInitialString();
    const int32_t result = ProjMan_Setup(parent, &tag);
    // After a nonzero result the text is read back; otherwise the next Update would hand the old
    // text to the module and undo the new settings. With a result of 0, or when the read fails,
    // the former text stays.
    if (result) {
        tagProjInfo info{};
        if (ProjMan_GetProjInfo(&tag, &info)) {
            info.text[sizeof info.text - 1] = 0;
            initialString = info.text;
        }
    }
    return result;
}

bool KrtProjection::SelectProjection(HWND parent)
{
    // When nothing is selected the parameter text is not touched. After a selection it is read
    // from the module now loaded, because Update would otherwise apply the text of the former
    // module to the new one.
    if (!ProjMan_SelectProjection(&tag, parent))
        return false;
    if (tag.hLib) {
        tagProjInfo info{};
        if (ProjMan_GetProjInfo(&tag, &info)) {
            info.text[sizeof info.text - 1] = 0;
            initialString = info.text;
        }
    }
    return true;
}

int32_t KrtProjection::Convert(IDispatch *from, IDispatch *to, bool forward)
{
    // Both arguments have to be points of this library; if not, or without a ready module, the
    // result is 0 and neither point changes.
    KrtPoint *a = AsKrtPoint(from);
    KrtPoint *b = AsKrtPoint(to);
    if (!a || !b || !tag.hLib || !tag.hInstanceData)
        return 0;
    // The conversion works on local copies, so the same object may serve as source and target. The
    // target starts with the present values of b, and only b is written afterwards.
    const MAP_COORDPT source{a->x, a->y};
    MAP_COORDPT target{b->x, b->y};
    (forward ? tag.Forward : tag.Backward)(tag.hInstanceData, &source, &target, 1);
    b->x = target.x;
    b->y = target.y;
    return 1;
}

std::string KrtProjection::ModuleFile() const
{
    if (!tag.hLib)
        return {};
    char buffer[260] = {};
    // The system is asked for the file because SelectProjection can load a module without changing
    // path. The length n leaves out the closing zero, and a failure, with n at 0, gives an empty
    // string.
    const DWORD n = GetModuleFileNameA(tag.hLib, buffer, sizeof buffer);
    return std::string(buffer, std::min<DWORD>(n, sizeof buffer));
}

// --- KrtExportParameters ---------------------------------------------------------

std::shared_ptr<const MemberTable> KrtExportParameters::Table()
{
    using O = DispatchObject;
    using C = MemberCall;
    auto self = [](O &o) -> KrtExportParameters & { return Self<KrtExportParameters>(o); };
    static const auto table = LibraryTable(ClassInfo{
        .className = "KrtExportParameters",
        .progId = "KrtLib.KrtExportParameters",
        .clsid = kKrtExportParametersClsid,
        .dispatchIid = kIKrtExportParametersIid,
        .interfaceName = "IKrtExportParameters",
        .members =
            {
                Prop(
                    "JpgCompressionDegree", VT_I4,
                    [self](O &o, C &c) { c.SetLong(self(o).jpgCompressionDegree); },
                    [self](O &o, C &c) { self(o).jpgCompressionDegree = ClampDegree(c.value().lVal); }),
                [self] {
                    // The member is built in a lambda that runs at once, so that the second
                    // spelling can be added before it enters the list.
                    MemberInfo m = Prop(
                        "PngExportMode", VT_I4, [self](O &o, C &c) { c.SetLong(self(o).pngExportMode); },
                        [self](O &o, C &c) { self(o).pngExportMode = PngCode(c.value().lVal); });
                    m.aliases = {"PNGExportMode"};
                    return m;
                }(),
                Prop(
                    "PngCompressionLevel", VT_I4,
                    [self](O &o, C &c) { c.SetLong(self(o).pngCompressionLevel); },
                    [self](O &o, C &c) { self(o).pngCompressionLevel = PngCode(c.value().lVal); }),
                Prop(
                    "DetailsLikeInOcxWindow", VT_BOOL,
                    [self](O &o, C &c) { c.SetBool(self(o).detailsLikeInOcxWindow); },
                    [self](O &o, C &c) {
                        // VARIANT_TRUE is -1, but comparing with VARIANT_FALSE accepts other
                        // nonzero values such as 1 as true too.
                        self(o).detailsLikeInOcxWindow = c.value().boolVal != VARIANT_FALSE;
                    }),
            },
    });
    return table;
}

KrtExportParameters::KrtExportParameters() : DispatchObject(Table()), lock_(KrtMapModule()) {}
KrtExportParameters::~KrtExportParameters() = default;

// Fills four slots in a fixed order, so the caller must provide room for four values. The casts
// lose nothing for values put through the table: ClampDegree keeps the quality within 1 to 100
// (150 becomes 100), and PngCode keeps the codes within -3 to 3 (7 becomes 3, -5 becomes -1).
void KrtExportParameters::ToEngine(int16_t out[4]) const
{
    out[0] = int16_t(jpgCompressionDegree);
    out[1] = int16_t(pngExportMode);
    out[2] = int16_t(pngCompressionLevel);
    out[3] = int16_t(detailsLikeInOcxWindow ? 1 : 0);
}

KrtExportParameters *AsKrtExportParameters(IDispatch *object)
{
    // Gives null for a null pointer or an object of another class. No reference is added, so the
    // result is valid only as long as the caller's own reference.
    return dynamic_cast<KrtExportParameters *>(object);
}
