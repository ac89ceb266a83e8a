/*
 * Runs an array of map points in place through a named scheme from the settings: an optional datum
 * shift, then up to two projections in fixed order. applyScheme lends the scheme's datums to the
 * window's display projection, and LoadSchemeProjection copies datums, unit and kind from there
 * into the tag of each module it loads. The datums must therefore be written before a load and put
 * back after the last one. The two exported functions differ only in how the direction of each
 * projection step is chosen.
 */
#include "engine/kernel/settings.h"
#include "engine/kernel/window_record.h"
#include "engine/presentation/geo_text.h"
#include "engine/view/projection/datum_table.h"
#include "engine/view/projection/projection_manager.h"
#include "engine/view/projection/unit_table.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "platform/global_memory.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Compared whole, leading blank included. The step loop in applyScheme does not test for it: such
// a step drops out when no installed projection has this name.
constexpr char kNoProjection[] = " < No Projection >";

struct Scheme {
    std::string sourceDatum, targetDatum, projection1, projection2, setup1, setup2;
};

// A null or empty name gives a scheme of empty texts, with which applyScheme runs no step and
// leaves the points as they are.
Scheme readScheme(const char *name)
{
    Scheme s;
    if (!name || !*name)
        return s;
    const std::string key = std::string("Presentations\\Schemes\\") + name;
    auto get = [&](const char *value) {
        // Zeroed, so that a value RegStringGet leaves unwritten reads as empty text.
        char buffer[261] = {};
        RegStringGet(key.c_str(), value, buffer, sizeof buffer);
        return std::string(buffer);
    };
    s.sourceDatum = get("1");
    s.targetDatum = get("2");
    s.projection1 = get("3");
    s.projection2 = get("4");
    s.setup1 = get("Setup1");
    s.setup2 = get("Setup2");
    return s;
}

bool isRealProjection(const std::string &name) { return !name.empty() && name != kNoProjection; }

// The installed projections: identification text and module path.
std::vector<std::pair<std::string, std::string>> installedProjections()
{
    // The list is a block of NUL-ended texts, name and path in turn, closed by an empty name.
    // Reads are also bounded by the block's size, and a name with no path behind it is dropped.
    // The block is freed here, so both texts are copied out first.
    std::vector<std::pair<std::string, std::string>> out;
    const HGLOBAL list = ProjMan_GetProjectionList();
    if (!list)
        return out;
    const char *p = static_cast<const char *>(GlobalLock(list));
    const char *end = p ? p + GlobalSize(list) : nullptr;
    while (p && p < end && *p) {
        const std::string name(p, strnlen(p, size_t(end - p)));
        p += name.size() + 1;
        if (p >= end)
            break;
        const std::string path(p, strnlen(p, size_t(end - p)));
        p += path.size() + 1;
        out.emplace_back(name, path);
    }
    GlobalUnlock(list);
    GlobalFree(list);
    return out;
}

bool isAngleUnit(int32_t unit)
{
    const tagUnitInfo *info = FindUnitInfo(unit);
    return info && (info->kind & UNIT_ANGLE);
}

void applyScheme(HWND window, MAP_COORDPT *points, int32_t count, const char *schemeName, int direction,
                 bool byUnit)
{
    _WNDRES *rec = GetWndRes(window);
    if (!rec || !rec->displayView || !points || count <= 0)
        return;
    ProjectionTag &display = rec->displayView->projection;
    const Scheme s = readScheme(schemeName);

    // The datum shift. The datums go to the display projection, from where
    // the scheme's projections take them (a projection module shifts its
    // points between them); they are given back to the map's projection at
    // the end. A module runs the shift alone only when it does not project
    // (geographic on both sides): run through a projecting module the
    // points would come out in its grid.
    const int32_t keptSource = display.baseDatum, keptTarget = display.transformedDatum;
    if (!s.sourceDatum.empty() && !s.targetDatum.empty()) {
        // A negative id counts as 0. If both are 0 no shift runs, yet the zeros still replace the
        // display's datums for the two steps below.
        const int source = std::max(0, DatumIDGet(s.sourceDatum.c_str()));
        const int target = std::max(0, DatumIDGet(s.targetDatum.c_str()));
        display.baseDatum = source;
        display.transformedDatum = target;
        if (source || target) {
            const int32_t kind = display.baseKind;
            display.baseKind = CS_SPHERIC;
            const auto installed = installedProjections();
            const bool none = !isRealProjection(s.projection1) && !isRealProjection(s.projection2);
            ProjectionTag tag;
            if (!installed.empty() &&
                LoadSchemeProjection(&display, installed.front().first.c_str(), "", &tag, none ? 1 : 0)) {
                tagProjInfo info{};
                if (tag.Forward && ProjMan_GetProjInfo(&tag, &info) && info.baseKind == CS_SPHERIC &&
                    info.transformedKind == CS_SPHERIC)
                    tag.Forward(tag.hInstanceData, points, points, count);
                ProjMan_FreeProjection(&tag);
            }
            display.baseKind = kind;
        }
    }

    const bool angle = isAngleUnit(display.transformedUnit);
    const std::pair<const std::string *, const std::string *> steps[2] = {{&s.projection1, &s.setup1},
                                                                          {&s.projection2, &s.setup2}};
    for (int i = 0; i < 2; ++i) {
        if (steps[i].first->empty())
            continue;
        ProjectionTag tag;
        if (!LoadSchemeProjection(&display, steps[i].first->c_str(), steps[i].second->c_str(), &tag, 0))
            continue;
        // By unit, projection 1 runs Backward for an angle and projection 2
        // the other way.
        const bool forward = byUnit ? (i == 0) != angle : direction != 0;
        // By unit, an angle gives Backward then Forward, and another unit gives Forward then
        // Backward. By direction, both steps run the same way. Projection 1 comes first in either
        // case, and the second step works on the first one's results.
        const ProjConvertProc convert = forward ? tag.Forward : tag.Backward;
        if (convert)
            convert(tag.hInstanceData, points, points, count);
        ProjMan_FreeProjection(&tag);
    }
    // No path leaves between the datum change and here. A return added in between would leave the
    // map drawing with the scheme's datums.
    display.baseDatum = keptSource;
    display.transformedDatum = keptTarget;
}

} // namespace

// On 1 the caller owns the loaded tag and must release it with ProjMan_FreeProjection after its
// last conversion. On 0 there is nothing to convert with, and the callers here skip the step. The
// first installed name that matches exactly is taken.
int LoadSchemeProjection(const ProjectionTag *display, const char *name, const char *setup,
                         ProjectionTag *out, int noProjection)
{
    if (!display || !name || !out)
        return 0;
    std::string path;
    for (const auto &[id, modulePath] : installedProjections())
        if (id == name) {
            path = modulePath;
            break;
        }
    if (path.empty())
        return 0;
    ProjMan_InitProjection(out);
    if (!ProjMan_LoadProjection(path.c_str(), out))
        return 0;
    // The setup goes in before the module is asked for its info, so that the kinds and units below
    // describe the projection as set up.
    if (out->StringBasedSetup)
        out->StringBasedSetup(out->hInstanceData, setup ? setup : "");
    tagProjInfo info{};
    ProjMan_GetProjInfo(out, &info);
    out->baseKind = info.baseKind;
    out->baseUnit = info.baseKind == CS_SPHERIC ? 8 : info.unit;
    out->transformedKind = display->transformedKind;
    out->transformedUnit = display->transformedUnit;
    out->baseDatum = display->baseDatum;
    out->transformedDatum = display->transformedDatum;
    // For a spheric display the target unit is forced to 8, as for a spheric base above;
    // noProjection keeps the display's own unit.
    if (!noProjection && display->transformedKind == CS_SPHERIC)
        out->transformedUnit = 8;
    // Runs after the kinds, units and datums are final; changing them later would need another
    // update.
    ProjMan_UpdateScales(out, 1);
    return 1;
}

extern "C" {

void ProjGeoPoints(HWND window, MAP_COORDPT *points, int32_t count, const char *scheme)
{
    applyScheme(window, points, count, scheme, 0, true);
}

// A direction other than 0 runs both projections Forward, 0 runs both Backward; the display's unit
// plays no part.
void ProjGeoPointsEx(HWND window, MAP_COORDPT *points, int32_t count, const char *scheme, int32_t direction)
{
    applyScheme(window, points, count, scheme, direction, false);
}

} // extern "C"
