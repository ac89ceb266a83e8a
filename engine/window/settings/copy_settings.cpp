#include "engine/window/settings/copy_settings.h"
#include "engine/window/settings/setting_number.h"

#include "engine/kernel/module_startup.h"
#include "engine/kernel/settings.h"
#include "engine/kernel/window_record.h"
#include "engine/window/printing/printer_helpers.h"
#include "platform/dc.h"
#include "platform/device_limit.h"
#include "platform/leading_number.h"
#include "platform/message_box.h"
#include "platform/window_dc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

namespace {

constexpr const char *kSection = "Settings";
constexpr const char *kBitmapValue = "Copied Bitmap Width";
constexpr const char *kMetafileValue = "Copied Metafile Width";

// A field's check refuses its text as the dialogs' data checks do: with the
// exclamation mark.
constexpr UINT kRangeCheckStyle = MB_OK | MB_ICONEXCLAMATION;

// v converted and kept to hundredths, as the page shows it.
double toInches(double cm) { return int(cm * 0.39370078740157477 * 100 + 0.5) * 0.01; }
double toCm(double in) { return int(in * 2.54 * 100 + 0.5) * 0.01; }

} // namespace

int CopySettingsModel::MaxBitmapWidth()
{
    const auto side = int64_t(std::sqrt(double(DeviceBitmapLimit())));
    return int(std::min<int64_t>(side, std::numeric_limits<int32_t>::max() - 1));
}

CopySettingsModel::CopySettingsModel(const _WNDRES *rec, ReportAsk ask) : rec_(rec), ask_(std::move(ask))
{
    const SettingsRegKey *key = rec ? rec->settingsKey : nullptr;
    std::string stored;
    if (SettingsStringGet(key, kSection, kBitmapValue, nullptr, 0, &stored)) {
        const long long w = LeadingNumberHeld<long long>(stored);
        if (w >= 10 && w < std::numeric_limits<int32_t>::max())
            bitmapWidth_ = int(std::min<long long>(w, MaxBitmapWidth()));
    }
    double cm = 0;
    if (SettingsStringGet(key, kSection, kMetafileValue, nullptr, 0, &stored) &&
        ParseSettingNumber(stored, &cm) && cm >= kMinMetafileCm && cm <= kMaxMetafileCm)
        metafileWidth_ = metafileCm_ = cm;
    previousWidth_ = bitmapWidth_;
    const HDC screen = GetDC(0);
    screenWidth_ = screen ? GetDeviceCaps(screen, HORZRES) : 0;
    if (screen)
        ReleaseDC(0, screen);
    // The printer's page width comes from its device context, which the
    // window's printer blocks name; without a printer it is 0.
    printerWidth_ = 0;
    if (rec && rec->devNames) {
        if (const HDC printer = PrinterDCCreate(rec->devNames, rec->devMode)) {
            printerWidth_ = GetDeviceCaps(printer, HORZRES);
            DeleteDC(printer);
        }
    }
}

int CopySettingsModel::askUser(const FailureReport &report)
{
    ++asking_;
    const int answer = ask_(report);
    --asking_;
    return answer;
}

std::string CopySettingsModel::unitLabel() const
{
    return inches_ ? LoadStringMapOr(825, "in in.") : LoadStringMapOr(824, "in cm.");
}

std::string CopySettingsModel::limitText() const
{
    return "At most " + std::to_string(MaxBitmapWidth()) + " pixels.";
}

void CopySettingsModel::SetInches(bool inches)
{
    if (inches == inches_)
        return;
    inches_ = inches;
    const auto convert = inches ? toInches : toCm;
    // The width is shown from the one held in centimetres: switching the
    // unit back and forth, or applying in inches, keeps it as it was.
    metafileWidth_ = inches ? toInches(metafileCm_) : metafileCm_;
    minMetafile_ = convert(minMetafile_);
    maxMetafile_ = convert(maxMetafile_);
}

bool CopySettingsModel::SetMetafileWidth(const std::string &s)
{
    double v = 0;
    if (!ParseSettingNumber(s, &v)) {
        askUser({"Please enter a number.", std::string(), kRangeCheckStyle});
        return false;
    }
    if (v < minMetafile_ || v > maxMetafile_) {
        const std::string message = "Please enter a number between " + CNumberFixed(minMetafile_, 2) +
                                    " and " + CNumberFixed(maxMetafile_, 2) + ".";
        askUser({message, std::string(), kRangeCheckStyle});
        return false;
    }
    // The text shown, left as it is, keeps the width held.
    if (v != metafileWidth_)
        metafileCm_ = inches_ ? v * 2.54 : v;
    metafileWidth_ = v;
    return true;
}

int CopySettingsModel::BitmapLeft(const std::string &s, bool *refused)
{
    if (refused)
        *refused = true;
    double v = 0;
    if (!ParseSettingNumber(s, &v) || v != std::floor(v)) {
        askUser({"Please enter an integer.", std::string(), kRangeCheckStyle});
        return bitmapWidth_;
    }
    if (v < kMinBitmapWidth || v > MaxBitmapWidth()) {
        const std::string message = "Please enter an integer between " + std::to_string(kMinBitmapWidth) +
                                    " and " + std::to_string(MaxBitmapWidth()) + ".";
        askUser({message, std::string(), kRangeCheckStyle});
        return bitmapWidth_;
    }
    if (refused)
        *refused = false;
    const int width = int(v);
    if (width > kLargeBitmapWidth && warningArmed_) {
        warningArmed_ = false;
        const std::string warning =
            LoadStringMapOr(791, "Warning! You set bitmap dimensions to very large value.\n");
        if (width > previousWidth_) {
            const std::string question =
                warning + LoadStringMapOr(792, "Are you sure this is correct value ?\n");
            if (askUser({question, LoadStringMapOr(790, "Warning !"), MB_YESNO | MB_ICONQUESTION}) == IDNO) {
                bitmapWidth_ = previousWidth_;
                return bitmapWidth_;
            }
        } else {
            askUser({warning, LoadStringMapOr(790, "Warning !"), MB_OK | MB_ICONINFORMATION});
        }
    }
    bitmapWidth_ = previousWidth_ = width;
    return bitmapWidth_;
}

bool CopySettingsModel::Apply()
{
    if (bitmapWidth_ > kLargeBitmapWidth && warningArmed_) {
        warningArmed_ = false;
        askUser({LoadStringMapOr(791, "Warning! You set bitmap dimensions to very large value.\n"),
                 LoadStringMapOr(790, "Warning !"), MB_OK | MB_ICONINFORMATION});
    }
    const SettingsRegKey *key = rec_ ? rec_->settingsKey : nullptr;
    // The page's limits in the other unit are rounded to hundredths: the
    // least width it takes in inches (0.39) is 0.9906 cm, and switching the
    // unit back and forth leaves 0.99 cm as the least. A width stored below
    // 1 cm would be read as the default 10 cm next time, so the limits in
    // centimetres hold.
    const double cm = std::clamp(metafileCm_, kMinMetafileCm, kMaxMetafileCm);
    char number[64];
    std::snprintf(number, sizeof number, "%d", bitmapWidth_);
    const bool bitmapStored = SettingsStringSet(key, kSection, kBitmapValue, number) != 0;
    return SettingsStringSet(key, kSection, kMetafileValue, CNumberFixed(cm, 6).c_str()) && bitmapStored;
}
