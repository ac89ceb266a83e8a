/*
 * Loads the switches and the polyline choice from the window's settings key, holds them while the
 * page edits them and writes them back in Apply. The setters change memory alone. Without a record
 * or key the defaults are held and Apply reports success with nothing written.
 */
#include "engine/window/settings/general_settings.h"

#include "engine/kernel/settings.h"
#include "engine/kernel/window_record.h"

namespace {

constexpr const char *kSection = "Settings";
constexpr const char *kPolylineValue = "Delete PolyLine After Polygon";

} // namespace

GeneralSettingsModel::GeneralSettingsModel(const _WNDRES *rec) : rec_(rec)
{
    const SettingsRegKey *key = rec ? rec->settingsKey : nullptr;
    for (size_t i = 0; i < kGeneralSettings.size(); ++i) {
        int32_t v = kGeneralSettings[i].fallback;
        if (key)
            key->GetValue(kSection, kGeneralSettings[i].valueName, &v, 0);
        checks[i] = v;
    }
    int32_t polyline = 0;
    if (key)
        key->GetValue(kSection, kPolylineValue, &polyline, 0);
    // Anything but 1 selects the first radio: the 0 of a missing value as well as the 2 that Apply
    // writes.
    polylineRadio = polyline == 1 ? kOnceOrMoreUsed : kTwoTimesUsed;
}

void GeneralSettingsModel::SetCheck(size_t index, bool on)
{
    if (index >= checks.size())
        return;
    checks[index] = on ? 1 : 0;
    modified = true;
}

void GeneralSettingsModel::SetPolylineRadio(int radio)
{
    if (radio != kTwoTimesUsed && radio != kOnceOrMoreUsed)
        return;
    if (radio != polylineRadio)
        modified = true;
    polylineRadio = radio;
}

bool GeneralSettingsModel::Apply() const
{
    const SettingsRegKey *key = rec_ ? rec_->settingsKey : nullptr;
    if (!key)
        return true;
    bool kept = true;
    // SetValue stands before kept, so one failed write does not skip the remaining ones.
    for (size_t i = 0; i < kGeneralSettings.size(); ++i)
        kept = key->SetValue(kSection, kGeneralSettings[i].valueName, &checks[i], 0) && kept;
    const int32_t polyline = polylineRadio == kOnceOrMoreUsed ? 1 : 2;
    return key->SetValue(kSection, kPolylineValue, &polyline, 0) && kept;
}
