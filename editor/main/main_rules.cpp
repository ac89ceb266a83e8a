/*
 * Turns plain values (arguments, stored settings, coordinates, tool ids, key codes) into the main
 * window's decisions and texts. The functions keep no changing state, so none needs another called
 * first; only ReorderToolTabs writes to its caller's data. The two pointer texts take map
 * coordinates in hundredths of a metre and share FormatFixedPrecision. Tool ids are mapped by
 * literal tables and ranges, which must change together with the ids.
 */
#include "editor/main/main_rules.h"

#include "editor/shell/support/numbers.h"
#include "editor/shell/support/text_routines.h"

#include "platform/text_codec.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

// The convention's rounding: to the nearest, an exact half to even.
long long RoundHalfEven(double value) { return std::llrint(value); }

} // namespace

TStartupParms ParseStartupParms(const std::vector<std::string> &arguments)
{
    TStartupParms parms;
    for (const std::string &argument : arguments) {
        const std::string lower = AsciiFolded(argument);
        const size_t at = lower.find(".mpd");
        // Only the first ".mpd" is tested, so "a.mpd.mpd" names no document: it is found at 1, and
        // 1 + 4 is not the length 9.
        if (at != std::string::npos && at + 4 == lower.size())
            parms.FileName = argument;
        // This test is independent of the one above: "id=x.mpd" sets both fields. The text is cut
        // from the unfolded argument, so its case survives.
        if (lower.rfind("id=", 0) == 0)
            parms.Identifier = argument.substr(3, 99);
    }
    return parms;
}

std::string StartupArgument(const QString &argument)
{
    // Keep this prefix test in step with ParseStartupParms, or an identifier would be kept in the
    // file system's encoding.
    if (argument.startsWith(QStringLiteral("id="), Qt::CaseInsensitive))
        return ToWindows1252(argument);
    return QFile::encodeName(argument).toStdString();
}

int StoredVersionNumber(const std::string &value)
{
    // "Version 5.45": the four characters after "Version ".
    const std::string number = value.size() > 8 ? value.substr(8, 4) : std::string();
    double version = 0;
    // The upper bound keeps the product below within int.
    if (!ParseDecimal(number, version) || !std::isfinite(version) || version < 0 || version > 1e6)
        return 0;
    return int(RoundHalfEven(version * 100));
}

std::string FormatFixedPrecision(double value, int precision, int decimals)
{
    const double whole = std::fabs(std::trunc(value));
    // The limit is tested before rounding: with precision 5 and one decimal, 99999.96 still takes
    // fixed notation, while 100000 takes the exponent form.
    if (whole >= std::pow(10.0, precision))
        return FormatScientific(value, std::max(precision - 1, 0));
    return FormatFixed(value, decimals);
}

int BearingDegrees(double dx, double dy)
{
    constexpr double kDegreesPerRadian = 57.295777951;
    const long long heading = RoundHalfEven(std::atan2(dy, dx) * kDegreesPerRadian);
    // atan2 counts anticlockwise from east, so the angle is subtracted from 90, plus 360 to stay
    // positive. North: 450 - 90 = 360, which wraps to 0; west: 450 - 180 = 270.
    return int(((450 - heading) % 360 + 360) % 360);
}

std::string DistanceBearingText(int32_t x, int32_t y, int32_t referenceX, int32_t referenceY)
{
    // In 64 bits: the two points may lie at opposite ends of the range.
    const double dx = double(int64_t(x) - referenceX);
    const double dy = double(int64_t(y) - referenceY);
    const double distance = std::hypot(dx, dy);
    if (!(distance > 0 && distance < 1000000))
        return {};
    return FormatFixedPrecision(distance / 100, 5, 1) + " m : " + std::to_string(BearingDegrees(dx, dy)) +
           "\xB0";
}

std::string PointerGridText(const std::string &gridName, int32_t x, int32_t y)
{
    return gridName + " " + FormatFixedPrecision(x / 100.0, 10, 2) + " : " +
           FormatFixedPrecision(y / 100.0, 10, 2);
}

std::optional<int32_t> UnitCodeOfTool(uint8_t id)
{
    static constexpr int32_t codes[] = {12, 13, 4, 5, 15, 24, 25, 19, 30, 29, 20};
    if (id < 38 || id > 48)
        return std::nullopt;
    // The first five entries are lengths, the rest areas. The default 7428 is 4 + 29 * 256, the
    // codes of ids 40 and 47.
    return codes[id - 38];
}

// False does not mean an area unit, as ids outside 38..48 give it too.
bool IsLengthUnitTool(uint8_t id) { return id >= 38 && id <= 42; }

TEnableRule EnableRuleOf(uint8_t id)
{
    // The ids with a rule of their own; after them the ranges of map
    // commands, and the tools answer for every other id.
    static const std::pair<TEnableRule, std::vector<uint8_t>> kRules[] = {
        {TEnableRule::Never, {0}},
        {TEnableRule::Always, {2,  3,  4,  5,  7,  8,   10,  11,  14,  36,  37,  62,  64,
                               65, 75, 86, 92, 95, 103, 119, 125, 126, 129, 134, 137, 147}},
        {TEnableRule::MapWritable, {12}},
        {TEnableRule::MapExists, {13, 59, 60, 107, 160, 162, 163, 165, 202, 216}},
        {TEnableRule::UserManual, {61}},
        {TEnableRule::UpdateChecker, {63}},
        {TEnableRule::LayerStates, {159}},
    };
    for (const auto &[rule, ids] : kRules)
        if (std::find(ids.begin(), ids.end(), id) != ids.end())
            return rule;
    // No id is in both the table and these ranges; one added to both would follow the table. The
    // gaps 29 and 34 go to the tools.
    if ((id >= 15 && id <= 28) || (id >= 30 && id <= 33) || id == 35 || (id >= 38 && id <= 48) ||
        (id >= 152 && id <= 158))
        return TEnableRule::MapExists;
    return TEnableRule::AskTools;
}

TTabOrderResult ReorderToolTabs(std::vector<int> &orders, int chosen, int maxTabs)
{
    TTabOrderResult result;
    result.Visible.assign(orders.size(), true);
    // The fixed tabs (order 0) come first and keep their places.
    const size_t fixedCount = size_t(std::count(orders.begin(), orders.end(), 0));
    for (size_t i = fixedCount; i < orders.size(); ++i) {
        // Only the first tab with the chosen order becomes active; a later duplicate keeps its
        // number, not being below chosen.
        if (orders[i] == chosen && !result.Active) {
            result.Active = i;
            orders[i] = int(fixedCount);
        }
        if (orders[i] < chosen)
            ++orders[i];
        result.Visible[i] = orders[i] < maxTabs;
    }
    return result;
}

std::optional<int> KeypadArrowKey(int virtualKey)
{
    // Keypad digits have the codes 96 plus the digit, so 8 arrives as 104. Odd digits, 5 included,
    // give none.
    switch (virtualKey) {
    case 98:
        return 40; // down
    case 100:
        return 37; // left
    case 102:
        return 39; // right
    case 104:
        return 38; // up
    default:
        return std::nullopt;
    }
}
