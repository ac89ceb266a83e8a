/*
 * Converts the GPS page's stored settings to list selections and back, and numbers the system's
 * serial ports. LoadSettings finds the item whose text begins with a stored number, and
 * SaveSettings takes the leading number out of the selected item, so the "*" of a recommended item
 * never reaches the store. In between, the page changes the public selections directly. Loading
 * has to come before saving, because a save writes the fields as they stand. Apply saves first and
 * then notifies the map window.
 */
#include "engine/window/settings/gps_settings.h"

#include "engine/kernel/map_notify_codes.h"
#include "engine/kernel/number_format.h"
#include "engine/kernel/settings.h"
#include "engine/kernel/window_record.h"
#include "platform/ascii_case.h"
#include "platform/registry.h"
#include "platform/window.h"
#include "platform/leading_number.h"

#include <QSerialPortInfo>

#include <algorithm>
#include <cstring>

namespace {

constexpr const char *kPortSection = "GPS Settings\\Port";
constexpr const char *kProjectionSection = "GPS Settings\\";
constexpr const char *kMarkerSection = "GPS Settings\\Marker";

// The page keeps its own key object on the engine's path.
const SettingsRegKey &gpsKey()
{
    // Built on first use and shared by the reads and writes below.
    static const SettingsRegKey key;
    return key;
}

// Callers preset *value with their default, and LoadSettings counts on a missing entry leaving it
// untouched.
bool getNumber(const char *section, const char *name, int32_t *value)
{
    return gpsKey().GetValue(section, name, value, 0) != 0;
}

bool setNumber(const char *section, const char *name, int32_t value)
{
    return gpsKey().SetValue(section, name, &value, 0) != 0;
}

std::string getText(const char *section, const char *name)
{
    // A missing text and a stored empty one look the same to the caller.
    std::string out;
    return SettingsStringGet(&gpsKey(), section, name, nullptr, 0, &out) ? out : std::string();
}

// The LOGFONT is stored as raw bytes through direct registry calls, which need the full path; the
// other values go through gpsKey.
std::string markerKeyPath() { return gpsKey().path + "\\" + kMarkerSection; }

// The leading number of an item's text ("9600*" is 9600).
int itemInt(const std::vector<std::string> &list, int index)
{
    // An index of -1 (nothing selected) or past the end gives 0. The sign is checked before the
    // cast, which would turn -1 into a huge number.
    return index >= 0 && size_t(index) < list.size() ? LeadingNumberHeld<int>(list[size_t(index)]) : 0;
}

double itemDouble(const std::vector<std::string> &list, int index)
{
    // Needed for the stop bits, where "1.5" must keep its fraction.
    return index >= 0 && size_t(index) < list.size() ? CNumberScan(list[size_t(index)].c_str()) : 0;
}

} // namespace

std::vector<std::string> GpsPortDevices()
{
    std::vector<std::string> devices;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        devices.push_back(info.systemLocation().toStdString());
    // A port number is a position in this sorted list, so the order must be the same for the page
    // and the monitor. Plugging in or removing a device can shift the numbers after it.
    std::sort(devices.begin(), devices.end());
    return devices;
}

std::string GpsPortDevice(int number)
{
    // The devices are listed anew, so a number means what is plugged in at this moment. Numbers
    // start at 1: 1 is element 0, while 0 or a number past the end gives an empty text.
    const std::vector<std::string> devices = GpsPortDevices();
    return number >= 1 && size_t(number) <= devices.size() ? devices[size_t(number - 1)] : std::string();
}

// The order of the parities is part of the stored format, since index + 1 is what gets saved, and
// FillPortParams repeats the same order in its names.
GpsSettingsModel::GpsSettingsModel(_WNDRES *rec)
    : speeds{"110",   "300",   "600",   "1200",  "2400",   "4800",   "9600*", "19200",
             "28800", "38400", "56000", "57600", "115200", "128000", "256000"},
      stopBits{"1*", "1.5", "2"}, dataBits{"4", "5", "6", "7", "8*"}, parities{"Even", "Mark", "None*", "Odd",
                                                                               "Space"},
      ports(ListPorts()), rec_(rec)
{
}

std::vector<std::string> GpsSettingsModel::ListPorts()
{
    std::vector<std::string> numbers;
    const size_t count = std::min<size_t>(GpsPortDevices().size(), 255);
    for (size_t i = 1; i <= count; ++i)
        numbers.push_back(std::to_string(i));
    // As texts, "10" sorts before "2". With ten ports the list runs 1, 10, 2, 3, so a port's
    // number must be read from its item and not from its index.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

int GpsSettingsModel::SelectString(const std::vector<std::string> &list, const std::string &text)
{
    // The first match wins, so "1" finds "1*" ahead of "1.5", and "8" finds "8*".
    for (size_t i = 0; i < list.size(); ++i)
        if (EqualNoCase(std::string_view(list[i]).substr(0, text.size()), text))
            return int(i);
    return -1;
}

void GpsSettingsModel::LoadSettings()
{
    // A missing value selects the recommended item (the stored values were
    // never written: the receiver's usual settings are the best guess).
    int32_t v = 3;
    getNumber(kPortSection, "Parity", &v);
    // Stored 1 to 5 become indices 0 to 4. The default 3 selects "None*"; a number out of range
    // selects the first item.
    parity = v >= 1 && size_t(v) <= parities.size() ? v - 1 : 0;

    v = 1;
    getNumber(kPortSection, "StopBits", &v);
    // 15 stands for 1.5; anything other than 2 or 15 selects one stop bit.
    stop = SelectString(stopBits, v == 2 ? "2" : v == 15 ? "1.5" : "1");

    v = 8;
    getNumber(kPortSection, "Bits", &v);
    bits = SelectString(dataBits, std::to_string(v));
    if (bits < 0)
        bits = 0;

    v = 9600;
    getNumber(kPortSection, "Speed", &v);
    const std::string speedText = std::to_string(v);
    speed = SelectString(speeds, speedText);
    if (speed < 0) {
        // An unlisted speed goes in front of "9600*", which moves up by one. A stored 14400, for
        // example, becomes item 6 and the list grows to 16 items, so a view of it must be
        // refilled.
        speeds.insert(speeds.begin() + 6, speedText);
        speed = 6;
    }

    v = 1;
    getNumber(kPortSection, "Number", &v);
    port = SelectString(ports, std::to_string(v));
    // -2 is used because -1 is a real value of port, meaning that no port is listed.
    unlistedPortShown_ = -2;
    // A match by prefix counts only when the item's whole number equals v. If 7 is stored and
    // three ports exist, item 0 is shown and 7 is remembered for SaveSettings; with no ports at
    // all the index shown is -1.
    if (port < 0 || itemInt(ports, port) != v) {
        port = port >= 0 ? port : ports.empty() ? -1 : 0;
        unlistedPortShown_ = port;
        unlistedPort_ = v;
    }

    SetProjection(getText(kProjectionSection, "Projection"));
    fontName = getText(kMarkerSection, "FontName");
    getNumber(kMarkerSection, "FontSize", &fontSize);
    getNumber(kMarkerSection, "FontIsBold", &bold);
    getNumber(kMarkerSection, "FontIsItalic", &italic);
    getNumber(kMarkerSection, "FontIsStrikethrough", &strikethrough);
    getNumber(kMarkerSection, "FontIsUnderline", &underline);

    HKEY key = 0;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, markerKeyPath().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) == ERROR_SUCCESS) {
        // The size is asked for first, so a value larger than a LOGFONTA is left unread.
        DWORD size = 0;
        if (RegQueryValueExA(key, "LogFont", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS &&
            size <= sizeof logFont) {
            // Reading into a scratch structure leaves logFont unchanged if the read fails; a
            // shorter value replaces only the leading bytes.
            LOGFONTA read{};
            DWORD readSize = sizeof read;
            if (RegQueryValueExA(key, "LogFont", nullptr, nullptr, reinterpret_cast<BYTE *>(&read),
                                 &readSize) == ERROR_SUCCESS)
                std::memcpy(&logFont, &read, readSize);
        }
        RegCloseKey(key);
    }
    symbol = getText(kMarkerSection, "Symbol");
    loaded = true;
}

bool GpsSettingsModel::SaveSettings() const
{
    bool stored = true;
    // Every value is written, whatever became of the one before it.
    const auto keep = [&stored](bool ok) { stored = ok && stored; };
    keep(setNumber(kPortSection, "Parity", parity + 1));
    // Stored as 1, 15 or 2.
    const double stopValue = itemDouble(stopBits, stop);
    // With nothing selected the number is 0 and the stored stop bits stay. The exact comparisons
    // work because 1, 1.5 and 2 have exact binary forms.
    if (stopValue == 1.0 || stopValue == 1.5 || stopValue == 2.0)
        keep(setNumber(kPortSection, "StopBits", stopValue == 1.5 ? 15 : int(stopValue)));
    keep(setNumber(kPortSection, "Bits", itemInt(dataBits, bits)));
    keep(setNumber(kPortSection, "Speed", itemInt(speeds, speed)));
    // A port number the list does not hold, left on the item shown in its
    // place, keeps what was stored.
    keep(setNumber(kPortSection, "Number",
                   unlistedPortShown_ != -2 && port == unlistedPortShown_ ? unlistedPort_
                                                                          : itemInt(ports, port)));
    // An empty name is not written, so the one already stored stays.
    if (!projection.empty())
        keep(SettingsStringSet(&gpsKey(), kProjectionSection, "Projection", projection) != 0);
    keep(SettingsStringSet(&gpsKey(), kMarkerSection, "FontName", fontName) != 0);
    keep(setNumber(kMarkerSection, "FontSize", fontSize));
    keep(setNumber(kMarkerSection, "FontIsBold", bold));
    keep(setNumber(kMarkerSection, "FontIsItalic", italic));
    keep(setNumber(kMarkerSection, "FontIsStrikethrough", strikethrough));
    keep(setNumber(kMarkerSection, "FontIsUnderline", underline));
    HKEY key = 0;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, markerKeyPath().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) == ERROR_SUCCESS) {
        keep(RegSetValueExA(key, "LogFont", 0, REG_NONE, reinterpret_cast<const BYTE *>(&logFont),
                            sizeof logFont) == ERROR_SUCCESS);
        RegCloseKey(key);
    } else {
        // A key that cannot be opened counts as a value not kept.
        keep(false);
    }
    if (!symbol.empty())
        keep(SettingsStringSet(&gpsKey(), kMarkerSection, "Symbol", symbol) != 0);
    return stored;
}

void GpsSettingsModel::FillPortParams(CGPSPortParams *params) const
{
    if (!params)
        return;
    params->port = itemInt(ports, port);
    params->speed = itemInt(speeds, speed);
    params->dataBits = itemInt(dataBits, bits);
    params->stopBits = itemDouble(stopBits, stop);
    static const char *const names[] = {"Even", "Mark", "None", "Odd", "Space"};
    // The names are spelled out again because the list's own item reads "None*". An index outside
    // the five gives "ERROR".
    params->parity = parity >= 0 && parity < 5 ? names[parity] : "ERROR";
}

void GpsSettingsModel::StepSymbol(int delta)
{
    // An empty symbol counts as "+", so stepping up from it gives "," and stepping down gives "*".
    // The cast keeps codes above 127 positive.
    const int code = symbol.empty() ? '+' : uint8_t(symbol[0]);
    // Stepping up from 255 gives 256, which wraps to 0; stepping down from 1 also gives 0. Both
    // leave the symbol empty.
    const int next = ((delta < 1 ? code - 1 : code + 1) % 256 + 256) % 256;
    symbol = next == 0 ? std::string() : std::string(1, char(next));
    modified = true;
}

void GpsSettingsModel::FontChosen(const LOGFONTA &chosen, int pointTenths, int dpi)
{
    logFont = chosen;
    fontName.assign(chosen.lfFaceName, strnlen(chosen.lfFaceName, sizeof chosen.lfFaceName));
    // Whole points to pixels, rounded half away from zero.
    const int64_t points = pointTenths / 10;
    // Doubling and adding 72 before dividing by 144 rounds to the nearest pixel. 10 points at 96
    // dpi are 13.33 pixels: (1920 + 72) / 144 gives 13.
    fontSize = int32_t((points * dpi * 2 + 72) / 144);
    bold = chosen.lfWeight > 500 ? 1 : 0;
    italic = chosen.lfItalic ? 1 : 0;
    strikethrough = chosen.lfStrikeOut ? 1 : 0;
    underline = chosen.lfUnderline ? 1 : 0;
    modified = true;
}

void GpsSettingsModel::SetProjection(const std::string &name) { projection = name.substr(0, kProjectionMax); }

LOGFONTA GpsSettingsModel::MarkerFont() const
{
    // Size and face come from fontSize and fontName, while weight and effects come from the
    // LOGFONT. Working on a copy leaves logFont as stored.
    LOGFONTA f = logFont;
    f.lfHeight = fontSize;
    f.lfWidth = f.lfEscapement = f.lfOrientation = 0;
    std::memset(f.lfFaceName, 0, sizeof f.lfFaceName);
    // At most 31 bytes go into the zeroed array, so the face name stays terminated.
    std::memcpy(f.lfFaceName, fontName.data(), std::min(fontName.size(), kFaceMax));
    return f;
}

bool GpsSettingsModel::Apply() const
{
    const bool stored = SaveSettings();
    // SendMessage returns once the window has handled the notice, and by then the new values are
    // already written. The notice goes out even when some value could not be kept.
    if (rec_ && rec_->hWnd)
        SendMessage(rec_->hWnd, MAPN_GPSREINIT, 0, 0);
    return stored;
}
