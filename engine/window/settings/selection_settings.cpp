/*
 * Keeps an editable copy of the selection look between the window record and the stored settings.
 * The constructor starts from the record, lets stored values override it, and last fits width and
 * radius to the ranges of the page. The setters change the copy and set the modified mark, which
 * Apply() neither reads nor clears. Apply() writes all the values first and then has the record
 * load them, so the record is not changed directly here.
 */
#include "engine/window/settings/selection_settings.h"

#include "engine/kernel/settings.h"
#include "engine/kernel/window_record.h"
#include "engine/view/linestyle/line_style.h"
#include "engine/window/wndres.h"

#include <algorithm>

namespace {

constexpr const char *kSection = "Settings";

// The record's selection line flags.
constexpr uint8_t kFlagUnits = 0x01, kFlagCorner = 0x02, kFlagEnding = 0x04;

// Without a key the value keeps what the caller put in it, which is how the record's look serves
// as the fallback.
void readStored(const SettingsRegKey *key, const char *name, int32_t *value)
{
    if (key)
        key->GetValue(kSection, name, value, 0);
}

} // namespace

SelectionSettingsModel::SelectionSettingsModel(_WNDRES *rec) : rec_(rec)
{
    int32_t units = 0, ending = 0, corner = 0;
    if (rec) {
        colour = rec->selLineColor;
        width = rec->selLineWidth;
        style = rec->selLineStyle;
        // The 4, 2 and 1 used here are the values Apply() writes for the second radio of each
        // group. Any positive number would select the same radio below.
        units = rec->selLineFlags & kFlagUnits ? 4 : 0;
        ending = rec->selLineFlags & kFlagEnding ? 2 : 0;
        corner = rec->selLineFlags & kFlagCorner ? 1 : 0;
        showNodes = rec->showSelectedNodes;
        if (rec->gui) {
            // The record's switch has the opposite sense: it is set when the cursor must not
            // change.
            changeCursor = rec->gui->noSelectionCursor ? 0 : 1;
            radius = rec->gui->pickRadius;
        }
    }
    const SettingsRegKey *key = rec ? rec->settingsKey : nullptr;
    int32_t c = int32_t(colour);
    readStored(key, "Selected Line Color", &c);
    colour = COLORREF(c);
    readStored(key, "Selected Line Style", &style);
    readStored(key, "Selected Line Width", &width);
    readStored(key, "Selected Line Width Units", &units);
    readStored(key, "Selected Line Ending", &ending);
    readStored(key, "Selected Line Corner", &corner);
    readStored(key, "Show Selected Line Nodes", &showNodes);
    readStored(key, "Change Selection Cursor", &changeCursor);
    readStored(key, "Sensible Region Radius", &radius);
    // The record counts any positive value as set.
    widthRadio = units > 0 ? kUnits : kPixels;
    endingRadio = ending > 0 ? kEndingSecond : kEndingFirst;
    cornerRadio = corner > 0 ? kCornerSecond : kCornerFirst;
    // Taken before the clamp, since Apply() needs the unfitted numbers. A stored radius of 25 is
    // kept here as 25 while the page shows 10.
    readWidth_ = width;
    readRadius_ = radius;
    width = std::clamp<int32_t>(width, 0, kMaxWidth);
    radius = std::clamp<int32_t>(radius, 0, kMaxRadius);
}

// The picker's items are the styles in order, so its index is the number
// the record draws the selection with: storing the index as it is keeps
// the style the user saw picked.
int SelectionSettingsModel::StyleIndex() const { return LineStyleIsValid(style) ? style : -1; }

void SelectionSettingsModel::SetStyleIndex(int index)
{
    // An invalid index leaves the style alone, but the page is still marked as modified.
    if (LineStyleIsValid(index))
        style = index;
    modified = true;
}

void SelectionSettingsModel::SetWidth(int32_t w)
{
    width = std::clamp<int32_t>(w, 0, kMaxWidth);
    modified = true;
}

void SelectionSettingsModel::SetRadius(int32_t r)
{
    radius = std::clamp<int32_t>(r, 0, kMaxRadius);
    modified = true;
}

bool SelectionSettingsModel::SetRadio(int id)
{
    if (id == kPixels || id == kUnits)
        widthRadio = id;
    else if (id == kEndingFirst || id == kEndingSecond)
        endingRadio = id;
    else if (id == kCornerFirst || id == kCornerSecond)
        cornerRadio = id;
    else
        return false;
    modified = true;
    return true;
}

void SelectionSettingsModel::SetColour(COLORREF c)
{
    colour = c;
    modified = true;
}

bool SelectionSettingsModel::Apply() const
{
    const SettingsRegKey *key = rec_ ? rec_->settingsKey : nullptr;
    // With nowhere to store the values there is nothing that can fail, so this counts as success.
    if (!key)
        return true;
    // A value the page shows fitted to its range and the user left as shown
    // keeps what was stored: confirming another change of the page does not
    // change it.
    const auto kept = [](int32_t now, int32_t read, int32_t lo, int32_t hi) {
        // A width read as 40000 is shown as 32767; if it still is 32767 now, 40000 is written
        // back, while a change to 5 writes 5. Only the numbers are compared, so going away and
        // returning to 32767 also restores 40000.
        return now == std::clamp(read, lo, hi) ? read : now;
    };
    // The order must match names below, as the loop pairs the two arrays by index. The radio
    // differences come out as 0 or 4 for the units (1043 - 1039), 0 or 2 for the ending and 0 or 1
    // for the corner.
    const int32_t values[] = {int32_t(colour),
                              style,
                              kept(width, readWidth_, 0, kMaxWidth),
                              widthRadio - kPixels,
                              endingRadio - kEndingFirst,
                              cornerRadio - kCornerFirst,
                              showNodes,
                              changeCursor,
                              kept(radius, readRadius_, 0, kMaxRadius)};
    const char *names[] = {"Selected Line Color",       "Selected Line Style",     "Selected Line Width",
                           "Selected Line Width Units", "Selected Line Ending",    "Selected Line Corner",
                           "Show Selected Line Nodes",  "Change Selection Cursor", "Sensible Region Radius"};
    bool stored = true;
    for (size_t i = 0; i < std::size(values); ++i)
        stored = key->SetValue(kSection, names[i], &values[i], 0) && stored;
    // Runs after the last write, and also when some write failed, so the record takes up whatever
    // was stored.
    WndRes_InitFromRegistry(rec_, 1);
    return stored;
}
