/*
 * Loads unit choices, MGRS values and the screen size for a settings page, checks typed sizes and
 * writes everything back. The constructor picks centimetres or inches before it calls showSize(),
 * because limits and conversions depend on that choice. Accepted sizes stay in the model until
 * Apply() stores them as millimetre text and reads them back through the record's view. Without a
 * record or a settings key the model still holds values, but Apply() writes nothing.
 */
#include "engine/window/settings/measures_settings.h"
#include "engine/window/settings/setting_number.h"

#include "engine/kernel/settings.h"
#include "engine/kernel/window_record.h"
#include "engine/view/projection/unit_table.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/view_zoom.h"
#include "engine/window/wndres.h"
#include "platform/profile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char *kSection = "Settings";
constexpr double kMinCm = 3, kMaxCm = 100;

// Rounds to hundredths of an inch: 344 mm gives 1354.33, cut to 1354 after adding 0.5, so 13.54.
// Adding 0.5 before the cut rounds correctly only for sizes that are not negative.
double mmToInches(double mm) { return int(mm * 3.9370078740157477 + 0.5) * 0.01; }
double cmToInches(double cm) { return int(cm * 39.370078740157474 + 0.5) * 0.01; }

} // namespace

MeasuresSettingsModel::MeasuresSettingsModel(_WNDRES *rec) : rec_(rec)
{
    for (const tagUnitInfo *u = GetPtrUnitInfo(); u && u->id != -1; ++u) {
        char name[64] = {};
        UnitStringGet(u->id, 0, name, int(sizeof name));
        // The area flag is tested first, so a unit that also carries a metric or imperial flag is
        // listed only among the areas.
        if (u->kind & UNIT_AREA)
            areaUnits.push_back({u->id, name});
        else if (u->kind & (UNIT_METRIC | UNIT_IMPERIAL))
            lengthUnits.push_back({u->id, name});
    }
    PresentationManager *view = rec ? rec->displayView : nullptr;
    if (view) {
        areaUnit = view->projection.areaUnit;
        lengthUnit = view->projection.lengthUnit;
    }
    const SettingsRegKey *key = rec ? rec->settingsKey : nullptr;
    int32_t v = 0;
    digits = key && key->GetValue(kSection, "MGRS - Number Digits", &v, 0) && v >= 1 && v <= 5 ? v : 3;
    zone = key && key->GetValue(kSection, "MGRS - UTM Zone", &v, 0) && v >= 1 && v <= 71 ? v : 32;
    if (rec) {
        rec->mgrsDigits = digits;
        rec->mgrsZone = zone;
    }
    char measure[8] = {};
    GetProfileStringA("intl", "iMeasure", "1", measure, sizeof measure);
    centimetres_ = measure[0] == '0';
    // The limits are rounded like the sizes, so 3 to 100 cm becomes 1.18 to 39.37 inches.
    minSize_ = centimetres_ ? kMinCm : cmToInches(kMinCm);
    maxSize_ = centimetres_ ? kMaxCm : cmToInches(kMaxCm);
    showSize();
}

void MeasuresSettingsModel::showSize()
{
    if (!rec_)
        return;
    WndResLoadDisplaySize(rec_);
    const PresentationManager *view = rec_->displayView;
    const double x = view ? view->screenWidthMm : 0, y = view ? view->screenHeightMm : 0;
    sizeX_ = centimetres_ ? x * 0.1 : mmToInches(x);
    sizeY_ = centimetres_ ? y * 0.1 : mmToInches(y);
}

bool MeasuresSettingsModel::setSize(const std::string &text, double *size)
{
    double v = 0;
    if (!ParseSettingNumber(text, &v) || v < minSize_ || v > maxSize_)
        return false;
    *size = v;
    return true;
}

bool MeasuresSettingsModel::Apply()
{
    if (zone < 1 || zone > 71)
        zone = 32;
    if (digits < 1 || digits > 5)
        digits = 3;
    const SettingsRegKey *key = rec_ ? rec_->settingsKey : nullptr;
    if (!key)
        return true;
    const int32_t area = areaUnit, length = lengthUnit, d = digits, z = zone;
    bool stored = key->SetValue(kSection, "Area units", &area, 0);
    // The call stands left of && so that this value is written even when an earlier one failed.
    stored = key->SetValue(kSection, "Length units", &length, 0) && stored;
    stored = key->SetValue(kSection, "MGRS - Number Digits", &d, 0) && stored;
    stored = key->SetValue(kSection, "MGRS - UTM Zone", &z, 0) && stored;
    if (PresentationManager *view = rec_->displayView) {
        view->projection.areaUnit = areaUnit;
        view->projection.lengthUnit = lengthUnit;
    }
    rec_->mgrsDigits = digits;
    rec_->mgrsZone = zone;
    // Whole millimetres survive the trip through rounded inches: 13.54 * 25.4 is 343.9, which
    // gives 344 again.
    const auto toMm = [this](double v) { return int((centimetres_ ? v * 10 : v * 25.4) + 0.5); };
    char text[32];
    std::snprintf(text, sizeof text, "%d mm", toMm(sizeX_));
    stored = SettingsStringSet(key, kSection, "Display Size X", text) && stored;
    std::snprintf(text, sizeof text, "%d mm", toMm(sizeY_));
    stored = SettingsStringSet(key, kSection, "Display Size Y", text) && stored;
    // Shows what was kept, not what was typed: 34.56 cm is stored as 346 mm and comes back as
    // 34.6.
    showSize();
    if (rec_->displayView)
        PM_ScaleWordToDisplayUpdate(rec_->displayView, rec_->hWnd);
    return stored;
}
