/*
 * Shows and edits the properties of the chosen layers through a set of fields, F, kept apart from
 * the widgets. Read fills F from the layer list, with marks such as "Multi-value" or grey where
 * the layers differ. An edit goes from the widgets through Take into F, then to Change, which
 * marks it in Mask and adjusts linked fields, and comes back to the widgets through Show. Apply
 * writes just the marked fields, within one undo step. A refresh reads the layers again only while
 * Mask is 0, so edits still waiting are not overwritten.
 */
#include "editor/shell/layers/layer_properties.h"

#include "editor/shell/layers/layer_model.h"
#include "editor/shell/map/map_scopes.h"
#include "editor/shell/support/button_row.h"
#include "editor/shell/support/field_text.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/numbers.h"
#include "editor/shell/support/text_routines.h"

#include "platform/ascii_case.h"
#include "platform/colour_dialog.h"
#include "platform/text_codec.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

// Offered in the "Visible from" box. The first entry also stands for a layer without this limit,
// so it must stay first. NearestScaleIndex drops the first three characters of an entry and reads
// the rest as a number, so new entries need the same "1 : " form.
const std::vector<std::string> kFromScales = {"1 : 1",     "1 : 3000",  "1 : 5000",
                                              "1 : 10000", "1 : 15000", "1 : 20000"};
// Offered in the "Visible to" box. "1 : Infinity" must stay last: Read shows the last entry for a
// layer without this limit and leaves it out of the search for the nearest scale.
const std::vector<std::string> kToScales = {"1 : 3000",  "1 : 5000",  "1 : 10000", "1 : 15000",
                                            "1 : 20000", "1 : 25000", "1 : 50000", "1 : Infinity"};

// One word for each line style, indexed by the style number. LineStyleSample takes the top byte as
// the count of pattern bits and the lower 24 bits as the pattern, lowest bit first.
const uint32_t kLineStylePatterns[17] = {
    0x18FFFFFF, 0x180FF0FF, 0x183CF3CF, 0x1833F33F, 0x186DF6DF, 0x18555555,
    0x186DB6DB, 0x18333333, 0x18777777, 0x187DF7DF, 0x18111111, 0x18333333,
    0x181C71C7, 0x180F0F0F, 0x18272727, 0x185F5F5F, 0x186F6F6F,
};

namespace {

// The control's own code for a changed layer: "Change Layer".
constexpr int32_t kChangeLayerStep = 261;

// Stands in a text field when the chosen layers differ. It is neither a number nor a scale, so
// Apply looks only at fields the user has marked and never tries to parse it in an untouched one.
constexpr const char *kMulti = "Multi-value";

// A whole text as a number, blanks around it allowed; false when it is none.
bool ToNumber(const std::string &text, double &out)
{
    // An empty or all-blank text gives npos here, and the test below then fails before substr
    // could be called with it. Only the blank itself is skipped, not tabs.
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    return first != std::string::npos &&
           ParseDecimal(std::string_view(text).substr(first, last - first + 1), out);
}

// A whole text as a 32-bit integer, with blanks around it allowed. "12 " gives 12, while "12x", an
// empty text and "2147483648" are refused and leave out untouched.
bool ToInteger(const std::string &text, int32_t &out)
{
    const char *s = text.c_str();
    while (*s == ' ')
        ++s;
    // Without this test a blank text would pass as 0: strtoll converts nothing, leaves end at the
    // terminating zero, and the check for left-over characters finds none.
    if (!*s)
        return false;
    char *end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE would
    // refuse a good number.
    errno = 0;
    const long long v = std::strtoll(s, &end, 10);
    while (end && *end == ' ')
        ++end;
    // long long is wider than the result, so the 32-bit range has to be tested apart from ERANGE.
    if (!end || *end || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = int32_t(v);
    return true;
}

// A typed width in metres as the layer's whole hundredths of a metre;
// false when it is no number, or gives no width (0) or more than the layer
// can hold.
bool MetresWidth(const std::string &text, int32_t &hundredths)
{
    double metres = 0;
    // Written as !(metres > 0) so that a NaN is refused along with zero and negative widths.
    if (!ToNumber(text, metres) || !(metres > 0))
        return false;
    // The rounding comes before the range test: "1.25" gives 125, but "0.004" gives 0.4, rounds to
    // 0 and is refused although it is above zero. The upper bound must hold before the cast, as a
    // double beyond the range of int32_t has no defined conversion.
    const double width = std::nearbyint(metres * 100);
    if (!(width >= 1 && width <= double(INT32_MAX)))
        return false;
    hundredths = int32_t(width);
    return true;
}

// Grey wins over the flag: where the layers differ, Flag tells nothing about all of them.
TCheck CheckOf(const TLayerPropertyValue &v) { return !v.Same ? ckGrey : v.Flag ? ckOn : ckOff; }

// The dialog's name of the control behind each field, as the trace names it.
const char *ControlNameOf(TLayerField field)
{
    // Indexed by the value of the field, so the order must follow the enumerators of TLayerField.
    // The assertion below compares the count alone and would not notice two names swapped.
    static constexpr const char *kNames[] = {
        "txtName",      "txtNumber",     "cboTheme",      "cboFromScale",  "cboToScale", "cboTransparency",
        "chkVisible",   "chkSelectable", "chkActive",     "cboLineWidth",  "rdoPixels",  "rdoMetres",
        "txtLineWidth", "cboLineStyle",  "txtLineColour", "txtFillColour", "chkFill",    "cboHatching",
    };
    static_assert(std::size(kNames) == size_t(TLayerField::Hatch) + 1, "one name per field");
    return kNames[size_t(field)];
}

// The position of a theme in the theme list, -1 when it is not there: the
// entry of its group while that entry has its name (two themes may share a
// name), else the first entry of its name.
int ThemeIndex(const TLayerFields &f, int32_t group, const std::string &name)
{
    // With themes "Root", "Roads", "Roads" and handles 1, 7, 9, group 9 named "Roads" gives 2,
    // while group 0 with the same name falls through to the first match, 1. Names and handles come
    // from two separate calls, hence the test of i against the names as well.
    const auto own = std::find(f.ThemeGroups.begin(), f.ThemeGroups.end(), group);
    const size_t i = size_t(own - f.ThemeGroups.begin());
    if (group && own != f.ThemeGroups.end() && i < f.Themes.size() && f.Themes[i] == name)
        return int(i);
    const auto at = std::find(f.Themes.begin(), f.Themes.end(), name);
    return at == f.Themes.end() ? -1 : int(at - f.Themes.begin());
}

} // namespace

// Finds the entry whose denominator is closest to that of the scale, among the first count
// entries. A scale of 0.00025 has the denominator 4000, as far from 3000 as from 5000; the strict
// comparison keeps the earlier entry, so kFromScales gives index 1. The result is -1 for scale 0
// and when no entry is nearer than 1000000.
int NearestScaleIndex(const std::vector<std::string> &entries, double scale, size_t count)
{
    if (scale == 0)
        return -1;
    const double target = std::nearbyint(1.0 / scale);
    int best = -1;
    double bestDiff = 1000000;
    for (size_t i = 0; i < std::min(count, entries.size()); ++i) {
        double n = 0;
        // Entries with nothing after their first three characters, or with no number there, are
        // passed over rather than ending the search.
        if (entries[i].size() < 4 || !ToNumber(entries[i].substr(3), n))
            continue;
        const double diff = std::fabs(n - target);
        if (diff < bestDiff) {
            bestDiff = diff;
            best = int(i);
        }
    }
    return best;
}

// Turns the text of a scale box into the factor a layer keeps: "1 : 5000" gives 0.0002. A result
// of 0 means no limit, and comes from an empty text, a denominator of 0 and "1 : Infinity" alike.
// A slip also gives 0, which is why Apply runs ScaleTextValid first.
double ParseScale(const std::string &text)
{
    const size_t colon = text.find(':');
    double n = 0;
    if (colon == std::string::npos || !ToNumber(text.substr(colon + 1), n) || n == 0)
        return 0;
    return 1.0 / n;
}

bool ScaleTextValid(const std::string &text)
{
    // An emptied box is the user's way of lifting the limit, as Infinity is.
    if (TrimWhite(text, " ").empty())
        return true;
    // The part before the colon must be exactly 1 apart from blanks, so "2 : 5000" and a bare
    // "5000" are refused. ParseScale looks only at what follows the colon and would not notice the
    // first of these.
    const size_t colon = text.find(':');
    if (colon == std::string::npos || TrimWhite(text.substr(0, colon), " ") != "1")
        return false;
    const std::string after = TrimWhite(text.substr(colon + 1), " ");
    double n = 0;
    // 0 lifts the limit as Infinity does; a scale below nothing is a slip.
    // A denominator so near 0 that its scale is past every number is one
    // too: the layer would keep an infinite scale, shown as "1 : 1".
    return EqualNoCase(after, "Infinity") ||
           (ToNumber(after, n) && n >= 0 && (n == 0 || std::isfinite(1.0 / n)));
}

// Draws a line two pixels thick in the pattern of the style, repeated over the width. A style
// outside the table gives a plain white image.
QImage LineStyleSample(int style, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (style < 0 || style >= 17)
        return image;
    const uint32_t word = kLineStylePatterns[style];
    const uint32_t length = word >> 24;
    // A length of 0 would make the modulus in the loop below a division by zero.
    if (length == 0)
        return image;
    uint32_t mask = 0;
    // Each bit covers two pixels across, so the pattern is loaded again every 2 * length pixels. A
    // length of 4 with the bits 0011 would paint pixels 0 to 3, leave 4 to 7 white and begin again
    // at 8.
    for (int x = 0; x < width; x += 2) {
        if (x % int(2 * length) == 0)
            mask = word & 0xFFFFFF;
        // The inner bounds keep setPixel inside the image when the width is odd or the height is
        // under nine pixels.
        if (mask & 1)
            for (int dx = 0; dx < 2 && x + dx < width; ++dx)
                for (int y = 7; y <= 8 && y < height; ++y)
                    image.setPixel(x + dx, y, 0xFF808080);
        mask >>= 1;
    }
    return image;
}

// Draws the sample of one hatch: 0 is a solid grey fill, 1 to 6 are line patterns, and another
// number leaves the image white. Hatch 5 joins the horizontal and vertical families, hatch 6 both
// diagonals.
QImage HatchSample(int hatch, int width, int height)
{
    // The line families of hatches 1 to 6: 1 horizontal, 2 vertical, 4 down
    // to the right, 8 up to the right.
    static constexpr int kFamilies[] = {1, 2, 4, 8, 1 | 2, 4 | 8};
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QColor(0x80, 0x80, 0x80));
    if (hatch == 0)
        p.fillRect(0, 0, width, height, QColor(0xC0, 0xC0, 0xC0));
    const int families = hatch >= 1 && hatch <= 6 ? kFamilies[hatch - 1] : 0;
    if (families & 1)
        for (int y = 4; y < height; y += 7)
            p.drawLine(0, y, width - 1, y);
    // The vertical and slanted lines run from y 1 to y 15 whatever the height, which fits the
    // 16-pixel rows that SampleDelegate asks for. A change of one needs a change of the other.
    if (families & 2)
        for (int x = 2; x < width; x += 7)
            p.drawLine(x, 1, x, 15);
    // The slanted lines start left of the image, since each one moves 14 pixels across while it
    // crosses the row. The first runs from x -12 to x 2; a start at 0 would leave a corner without
    // lines.
    if (families & 4)
        for (int x = -12; x < width; x += 7)
            p.drawLine(x, 1, x + 14, 15);
    if (families & 8)
        for (int x = -12; x < width; x += 7)
            p.drawLine(x, 15, x + 14, 1);
    return image;
}

// --- The model -----------------------------------------------------------------------

void TLayerPropertiesModel::RefillThemes()
{
    const bool any = F.Theme >= 0 && F.Theme < int(F.Themes.size());
    const std::string chosen = any ? F.Themes[size_t(F.Theme)] : "";
    const int32_t group = any && size_t(F.Theme) < F.ThemeGroups.size() ? F.ThemeGroups[size_t(F.Theme)] : 0;
    F.Themes = list_.ThemeNames();
    F.ThemeGroups = list_.ThemeHandles();
    F.Theme = ThemeIndex(F, group, chosen);
}

// Fills every field from the chosen layers and drops what was marked, so callers with edits to
// keep must test Mask first, as ReadIfNothingPending does. While Reading is set, Change returns at
// once and marks nothing.
void TLayerPropertiesModel::Read()
{
    Global().TraceNote("TfrmLayerProperties.ReadLayerProperties()");
    Reading = true;
    // Each property starts from a fresh value, as First and Same describe one pass over the layers
    // and must not carry over to the next property.
    auto read = [&](uint8_t id) {
        TLayerPropertyValue v;
        v.Id = id;
        list_.ReadProperty(v);
        return v;
    };
    const TLayerPropertyValue name = read(lpName);
    const TLayerPropertyValue number = read(lpNumber);
    F.Name = name.Same ? name.Text : kMulti;
    // The layer with the highest 32-bit number goes by a fixed name in the dialog, whatever name
    // it has itself.
    if (number.Same && number.Integer == 2147483647)
        F.Name = "Page Outline";
    Global().TraceNote("Reading properties for \"" + F.Name + "\"");
    F.Number = number.Same ? std::to_string(number.Integer) : kMulti;

    F.Themes = list_.ThemeNames();
    F.ThemeGroups = list_.ThemeHandles();
    F.Theme = -1;
    // The theme has no "Multi-value" state: the box shows the theme of the first selected layer
    // even when the others have another one. Nothing is written for it unless the user picks an
    // entry.
    if (const std::vector<IKrtObject> layers = list_.SelectedLayers(); !layers.empty()) {
        // The layer's own theme, also when an earlier one has its name.
        const IKrtGroup theme = layers[0].Layer().Theme();
        F.Theme = ThemeIndex(F, theme.hObject(), theme.Name());
    }
    const TLayerPropertyValue from = read(lpFromScale);
    // A limit of 0 means none and shows the end of the list on that side: "1 : 1" here, "1 :
    // Infinity" below. Other limits show the nearest standard scale, so a layer at 1:4000 reads "1
    // : 3000". That is display only, as the limit is written just when the user changes the box.
    if (!from.Same)
        F.FromScale = kMulti;
    else if (from.Real != 0) {
        const int i = NearestScaleIndex(kFromScales, from.Real, kFromScales.size());
        F.FromScale = i >= 0 ? kFromScales[size_t(i)] : std::string();
    } else
        F.FromScale = kFromScales[0];
    const TLayerPropertyValue to = read(lpToScale);
    if (!to.Same)
        F.ToScale = kMulti;
    else if (to.Real != 0) {
        // The count leaves out the last entry, "1 : Infinity", which is no scale to be near to.
        const int i = NearestScaleIndex(kToScales, to.Real, kToScales.size() - 1);
        F.ToScale = i >= 0 ? kToScales[size_t(i)] : std::string();
    } else
        F.ToScale = kToScales.back();
    const TLayerPropertyValue transparency = read(lpTransparency);
    // The whole-number division cuts down to a step of ten: 37 gives entry 3, shown as "30 %".
    // Mixed layers give -1, no entry, which Apply skips.
    F.Transparency = transparency.Same ? std::clamp(transparency.Integer / 10, 0, 10) : -1;
    F.Visible = CheckOf(read(lpVisible));
    F.Selectable = CheckOf(read(lpSelectable));
    F.Active = CheckOf(read(lpActive));
    const TLayerPropertyValue units = read(lpWidthInUnits);
    // Both are false when the layers use different units; neither radio button is then set and
    // both width boxes stay hidden.
    F.Pixels = units.Same && !units.Flag;
    F.Metres = units.Same && units.Flag;
    const TLayerPropertyValue width = read(lpLineWidth);
    F.PixelWidth = 0;
    F.MetresText.clear();
    // The number means hundredths of a metre or pixels, depending on the unit: 125 in metres
    // becomes "1.25", and 3 pixels becomes entry 2. A pixel width outside 1 to 10 has no entry and
    // gives -1, which tells Apply to leave the layer's width alone.
    if (width.Same) {
        if (F.Metres) {
            F.MetresText = FormatFixed(width.Integer / 100.0, 2);
        } else
            F.PixelWidth = width.Integer >= 1 && width.Integer <= 10 ? width.Integer - 1 : -1;
    }
    const TLayerPropertyValue style = read(lpLineStyle);
    F.LineStyle = style.Same && style.Integer >= 0 && style.Integer < 17 ? style.Integer : -1;
    const TLayerPropertyValue line = read(lpLineColour);
    // Layers of different colours show a white box with the "Multi-value" text on it. The text
    // goes as soon as a colour is chosen.
    F.LineColour = line.Same ? line.Colour : 0xFFFFFF;
    F.LineColourText = line.Same ? "" : kMulti;
    const TLayerPropertyValue fill = read(lpFillColour);
    F.FillColour = fill.Same ? fill.Colour : 0xFFFFFF;
    F.FillColourText = fill.Same ? "" : kMulti;
    const TLayerPropertyValue noFill = read(lpNoFill);
    // The sense turns round here: the layer keeps "no fill", the box says "fill". Apply turns it
    // back.
    F.Fill = !noFill.Same ? ckGrey : noFill.Flag ? ckOff : ckOn;
    const TLayerPropertyValue hatch = read(lpHatch);
    F.Hatch = hatch.Same ? hatch.Integer : -1;
    // F now matches the layers, so nothing is pending. This also discards marks left from before
    // the read.
    Mask = 0;
    // While the layer is active its three flag boxes are locked, since an active layer has to be
    // visible and selectable. Mixed layers (grey) leave them open.
    F.FlagsEnabled = F.Active != ckOn;
    Reading = false;
}

// Records that the user changed a field, after its new value has been put into F, and brings
// linked fields into line. Each field altered along with it needs its own bit, or Apply would show
// the new value but not write it.
void TLayerPropertiesModel::Change(TLayerField field)
{
    if (Reading)
        return;
    // Fields that only mark themselves.
    static constexpr std::pair<TLayerField, uint16_t> kPlain[] = {
        {TLayerField::Number, lfNumber},
        {TLayerField::Theme, lfTheme},
        {TLayerField::FromScale, lfFromScale},
        {TLayerField::ToScale, lfToScale},
        {TLayerField::Transparency, lfTransparency},
        {TLayerField::PixelWidth, lfPixelWidth},
        {TLayerField::LineStyle, lfLineStyle},
        {TLayerField::Hatch, lfHatch},
    };
    for (const auto &[plain, bit] : kPlain)
        if (plain == field)
            Mask |= bit;
    switch (field) {
    case TLayerField::Name:
        Mask |= lfName;
        // The length is in bytes, which equals characters because Take stores the name as
        // Windows-1252. The test comes before LayerNameOf, which cuts without a word, so that the
        // user is told about the loss.
        if (F.Name.size() >= 48) {
            ErrorMessage("Layer names cannot exceed 47 characters.");
            F.Name.resize(47);
        }
        // Pasted tabs and line breaks show as the blanks they will be.
        F.Name = LayerNameOf(F.Name);
        break;
    case TLayerField::Visible:
        Mask |= lfVisible;
        // The flags follow one rule: active implies selectable, and selectable implies visible.
        // Hiding a layer therefore clears Selectable, while showing it leaves Selectable as it
        // was.
        if (F.Visible == ckOff) {
            F.Selectable = ckOff;
            Mask |= lfSelectable;
        }
        break;
    case TLayerField::Selectable:
        Mask |= lfSelectable;
        if (F.Selectable == ckOn) {
            F.Visible = ckOn;
            Mask |= lfVisible;
        }
        break;
    case TLayerField::Active:
        Mask |= lfActive;
        if (F.Active == ckOn) {
            F.Visible = F.Selectable = ckOn;
            Mask |= lfVisible | lfSelectable;
        }
        break;
    // The unit and the width in metres share the bit lfMetres, since Apply writes them together.
    // Choosing pixels marks it at once, as the pixel box has its own list of widths.
    case TLayerField::Pixels:
    case TLayerField::Metres:
    case TLayerField::MetresText: {
        if (field == TLayerField::Pixels) {
            F.Pixels = true;
            F.Metres = false;
            Mask |= lfMetres;
        } else {
            if (field == TLayerField::Metres) {
                F.Metres = true;
                F.Pixels = false;
            }
            double m = 0;
            // Choosing metres with an empty box, or typing "0" on the way to "0.5", marks nothing
            // yet. A bit set earlier is not withdrawn when the text turns bad, so Apply checks the
            // width again with MetresWidth.
            if (ToNumber(F.MetresText, m) && m > 0)
                Mask |= lfMetres;
        }
        break;
    }
    case TLayerField::LineColour:
        Mask |= lfLineColour;
        F.LineColourText.clear();
        break;
    case TLayerField::FillColour:
        Mask |= lfFillColour;
        F.FillColourText.clear();
        break;
    case TLayerField::Fill:
        Mask |= lfFill;
        // Shows the colour box as white. The step sets no colour bit itself, so switching the fill
        // off does not by itself send a new colour to the layers.
        if (F.Fill == ckOff) {
            F.FillColour = 0xFFFFFF;
        }
        break;
    default:
        break;
    }
    Global().TraceNote(std::string("TfrmLayerProperties.ValueChanged(") + ControlNameOf(field) + ")");
}

// Takes a colour from the picker. A fill colour also switches the fill on, as it would otherwise
// not be seen. The second call to Change marks the colour itself and removes its "Multi-value"
// text.
void TLayerPropertiesModel::ColourChosen(TLayerField box, int32_t colour)
{
    if (box == TLayerField::LineColour)
        F.LineColour = colour;
    else {
        F.FillColour = colour;
        F.Fill = ckOn;
        Change(TLayerField::Fill);
    }
    Change(box);
}

// Writes the marked fields to the layers. A bad scale stops it before anything is written, a
// refused number stops it midway, and a refused width only skips the width. The result is true
// when nothing was refused; WidthRefused, NumberRefused and ScaleRefused tell the dialog which
// field to put the focus on.
bool TLayerPropertiesModel::Apply()
{
    Global().TraceEntry("TfrmLayerProperties.ApplyClick()");
    // The changes, and the layers they go to, are taken once: applying a
    // theme or a scale rebuilds the list, which may take the rows out of
    // the choice (a folded heading) and make the dialog re-read or drop
    // its fields, yet every change the user made reaches every layer chosen.
    const uint16_t mask = Mask;
    const TLayerFields f = F;
    const std::vector<IKrtObject> layers = list_.TargetLayers();
    char flags[8];
    std::snprintf(flags, sizeof flags, "%04X", unsigned(mask));
    Global().TraceNote(std::string("Property <Flags> = ") + flags);
    // The three are cleared on every run, so that a refusal mended since does not draw the focus
    // again.
    WidthRefused = false;
    NumberRefused = false;
    ScaleRefused = 0;
    // A typed scale is checked before anything is applied: a slip would
    // otherwise lift the layer's limit without a word.
    const struct {
        uint16_t bit;
        const std::string &text;
        const char *label;
    } scales[] = {{lfFromScale, f.FromScale, "Visible from"}, {lfToScale, f.ToScale, "Visible to"}};
    // Only marked scales are checked: an untouched box may hold "Multi-value", which is not valid
    // but is not written either.
    for (const auto &scale : scales)
        if ((mask & scale.bit) && !ScaleTextValid(scale.text)) {
            ScaleRefused = scale.bit;
            ErrorMessage("'" + scale.text + "' is not a valid scale for \"" + scale.label +
                         "\": type 1 : and a number, or 1 : Infinity.");
            Global().TraceExit("TfrmLayerProperties.Apply()");
            return false;
        }
    // Every field of every layer goes in one step, the control's own for a
    // changed layer: it would close a step for each layer written, and an
    // Undo would take back only the last field of the last layer. The
    // fields before a refused number stay applied, in the step.
    const auto write = [&] {
        // Sends one property to all the layers taken at the start. fill sets just the member of
        // the value that belongs to the property, and the others keep their defaults.
        auto apply = [&](uint8_t id, auto fill) {
            TLayerPropertyValue v;
            v.Id = id;
            fill(v);
            list_.ApplyProperty(v, layers);
        };
        if (mask & lfName)
            apply(lpName, [&](TLayerPropertyValue &v) { v.Text = f.Name; });
        if (mask & lfNumber) {
            int32_t n = 0;
            // With name and number both marked and "12x" typed as the number, the name is written
            // while the number and everything after it are not.
            if (!ToInteger(f.Number, n)) {
                // The apply stops here; the fields before it stay applied.
                NumberRefused = true;
                ErrorMessage("'" + f.Number + "' is not a valid integer value.");
                return false;
            }
            apply(lpNumber, [&](TLayerPropertyValue &v) { v.Integer = n; });
            // The map keeps one layer to a number and some numbers to itself: a
            // number it did not take stops the apply as a slip does, rather than
            // closing the dialog as if it had been given.
            TLayerPropertyValue given;
            given.Id = lpNumber;
            list_.ReadProperty(given, layers);
            // The number is read back over all the layers: a mixed answer counts as refused, and
            // so does one number that differs from n. When First is still set, the read found no
            // layer to compare and nothing is reported.
            if (!given.First && (!given.Same || given.Integer != n)) {
                NumberRefused = true;
                ErrorMessage("Layer number " + std::to_string(n) + " is in use or reserved.");
                return false;
            }
        }
        if ((mask & lfTheme) && f.Theme >= 0 && f.Theme < int(f.Themes.size()))
            apply(lpTheme, [&](TLayerPropertyValue &v) {
                // The position goes along with the name because two themes may share a name, and
                // the name alone would not tell which was picked.
                v.Text = f.Themes[size_t(f.Theme)];
                v.Integer = f.Theme;
            });
        if (mask & lfFromScale)
            apply(lpFromScale, [&](TLayerPropertyValue &v) { v.Real = ParseScale(f.FromScale); });
        if (mask & lfToScale)
            apply(lpToScale, [&](TLayerPropertyValue &v) { v.Real = ParseScale(f.ToScale); });
        // Grey means the layers differ and the user has not settled it, so each keeps its own
        // flag. The same goes for the other boxes below.
        if ((mask & lfVisible) && f.Visible != ckGrey)
            apply(lpVisible, [&](TLayerPropertyValue &v) { v.Flag = f.Visible == ckOn; });
        if ((mask & lfSelectable) && f.Selectable != ckGrey)
            apply(lpSelectable, [&](TLayerPropertyValue &v) { v.Flag = f.Selectable == ckOn; });
        if ((mask & lfActive) && f.Active != ckGrey)
            apply(lpActive, [&](TLayerPropertyValue &v) { v.Flag = f.Active == ckOn; });
        if ((mask & lfTransparency) && f.Transparency >= 0)
            apply(lpTransparency, [&](TLayerPropertyValue &v) { v.Integer = f.Transparency * 10; });
        if ((mask & lfLineStyle) && f.LineStyle >= 0)
            apply(lpLineStyle, [&](TLayerPropertyValue &v) { v.Integer = f.LineStyle; });
        if (mask & lfLineColour)
            apply(lpLineColour, [&](TLayerPropertyValue &v) { v.Colour = f.LineColour; });
        if (mask & (lfPixelWidth | lfMetres)) {
            int32_t hundredths = 0;
            // The text is checked whichever unit is chosen, but a bad one counts only with metres,
            // so left-over text in the hidden box does not block a pixel width.
            const bool metresOk = MetresWidth(f.MetresText, hundredths);
            if (f.Pixels || (f.Metres && metresOk)) {
                // The unit is written along with the width because the same number means different
                // things: 5 is five pixels or five hundredths of a metre.
                apply(lpWidthInUnits, [&](TLayerPropertyValue &v) { v.Flag = f.Metres; });
                // A pixel width the list does not offer shows no entry: with
                // none chosen the layer keeps its own.
                if (f.Metres || f.PixelWidth >= 0)
                    apply(lpLineWidth, [&](TLayerPropertyValue &v) {
                        // The entries start at width 1, so entry 2 is written as 3 pixels, the
                        // reverse of the step in Read.
                        v.Integer = f.Metres ? hundredths : f.PixelWidth + 1;
                    });
            } else {
                ErrorMessage("Line width is not a valid numerical value.");
                // Unlike a refused number this does not end the apply: fill, fill colour and hatch
                // are still written, and only the result tells of the refusal.
                WidthRefused = true;
            }
        }
        if ((mask & lfFill) && f.Fill != ckGrey)
            apply(lpNoFill, [&](TLayerPropertyValue &v) { v.Flag = f.Fill != ckOn; });
        if (mask & lfFillColour)
            apply(lpFillColour, [&](TLayerPropertyValue &v) { v.Colour = f.FillColour; });
        if ((mask & lfHatch) && f.Hatch >= 0)
            apply(lpHatch, [&](TLayerPropertyValue &v) { v.Integer = f.Hatch; });
        return true;
    };
    // Starts as true, so that a list without a map counts as done with nothing to write.
    bool written = true;
    if (TPMap *map = list_.Map())
        InUndoStepIfChanged(*map, kChangeLayerStep, [&] { written = write(); });
    if (!written) {
        Global().TraceExit("TfrmLayerProperties.Apply()");
        return false;
    }
    // Cleared only after the writing: a refresh that comes while layers are being written finds
    // Mask still set and does not read half-written values into the fields. The early returns
    // above skip this line, so the same edits can be applied again once the slip is mended.
    Mask = 0;
    Global().TraceExit("TfrmLayerProperties.Apply()");
    return !WidthRefused;
}

// --- The dialog ----------------------------------------------------------------------

namespace {

// Draws the style and hatch samples in their lists.
class SampleDelegate : public QStyledItemDelegate {
public:
    SampleDelegate(bool hatch, QObject *parent) : QStyledItemDelegate(parent), hatch_(hatch) {}
    // The row is the style or hatch number, so the items need no text but must stay in number
    // order and be neither sorted nor filtered. The base class is not called, so the picture takes
    // the whole row.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect r = option.rect;
        const QImage img = hatch_ ? HatchSample(index.row(), r.width(), r.height())
                                  : LineStyleSample(index.row(), r.width(), r.height());
        p->drawImage(r.topLeft(), img);
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {120, 16}; }

private:
    bool hatch_;
};

// The lowest byte of the colour is red, as in a COLORREF: 0x0000FF gives a red box. QColor takes
// red first, so the bytes are picked out one by one.
void SetBoxColour(QPushButton *box, int32_t colour, const std::string &text)
{
    const QColor c(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    box->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(c.name()));
    box->setText(QString::fromStdString(text));
}

Qt::CheckState QtCheck(TCheck c)
{
    return c == ckOn ? Qt::Checked : c == ckGrey ? Qt::PartiallyChecked : Qt::Unchecked;
}

} // namespace

// Builds the widgets, names them and connects them, in that order, and ends by showing the model's
// fields as they stand. It does not read the layers; ShowFor does that when the dialog opens.
TfrmLayerProperties::TfrmLayerProperties(TLayerListModel &list, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), model_(list)
{
    setWindowTitle("Edit Layer Properties ...");
    resize(445, 465);
    auto *layout = new QVBoxLayout(this);

    auto *lineBox = new QGroupBox(" Line Style ", this);
    auto *lg = new QGridLayout(lineBox);
    // Made in the order they are laid out, which Tab follows: each width
    // choice, then its own width box.
    rdoPixels = new QRadioButton("Pixels :", lineBox);
    cboLineWidth = new QComboBox(lineBox);
    for (int i = 1; i <= 10; ++i)
        cboLineWidth->addItem(QString::number(i));
    rdoMetres = new QRadioButton("Metres :", lineBox);
    txtLineWidth = new QLineEdit(lineBox);
    txtLineColour = new QPushButton(lineBox);
    cboLineStyle = new QComboBox(lineBox);
    // One empty item for each entry of kLineStylePatterns; the delegate draws the picture from the
    // row. A style added to the table needs an item here and a new bound in Read and
    // LineStyleSample.
    for (int i = 0; i < 17; ++i)
        cboLineStyle->addItem(QString());
    cboLineStyle->setItemDelegate(new SampleDelegate(false, cboLineStyle));
    lg->addWidget(rdoPixels, 0, 0);
    lg->addWidget(cboLineWidth, 0, 1);
    lg->addWidget(rdoMetres, 1, 0);
    lg->addWidget(txtLineWidth, 1, 1);
    lg->addWidget(new QLabel("Colour :", lineBox), 2, 0);
    lg->addWidget(txtLineColour, 2, 1);
    lg->addWidget(new QLabel("Style :", lineBox), 3, 0);
    lg->addWidget(cboLineStyle, 3, 1);
    layout->addWidget(lineBox);

    auto *fillBox = new QGroupBox(" Fill Style ", this);
    auto *fg = new QGridLayout(fillBox);
    chkFill = new QCheckBox("Fill Polygons", fillBox);
    txtFillColour = new QPushButton(fillBox);
    cboHatching = new QComboBox(fillBox);
    // Seven items for hatches 0 to 6, the numbers HatchSample can draw.
    for (int i = 0; i < 7; ++i)
        cboHatching->addItem(QString());
    cboHatching->setItemDelegate(new SampleDelegate(true, cboHatching));
    fg->addWidget(chkFill, 0, 0);
    fg->addWidget(txtFillColour, 0, 1);
    fg->addWidget(new QLabel("Hatching :", fillBox), 1, 0);
    fg->addWidget(cboHatching, 1, 1);
    layout->addWidget(fillBox);

    auto *general = new QGroupBox(" General ", this);
    auto *gg = new QGridLayout(general);
    txtName = new QLineEdit(general);
    cboTheme = new QComboBox(general);
    cboTransparency = new QComboBox(general);
    // Entry i stands for i * 10 percent, and Read and Apply convert with the same factor.
    for (int i = 0; i <= 10; ++i)
        cboTransparency->addItem(QStringLiteral("%1 %").arg(i * 10));
    txtNumber = new QLineEdit(general);
    cboFromScale = new QComboBox(general);
    cboFromScale->setEditable(true);
    // A typed scale is read as typed; the list keeps its standard scales.
    cboFromScale->setInsertPolicy(QComboBox::NoInsert);
    for (const auto &s : kFromScales)
        cboFromScale->addItem(QString::fromStdString(s));
    cboToScale = new QComboBox(general);
    cboToScale->setEditable(true);
    cboToScale->setInsertPolicy(QComboBox::NoInsert);
    for (const auto &s : kToScales)
        cboToScale->addItem(QString::fromStdString(s));
    chkVisible = new QCheckBox("Visible : ", general);
    chkSelectable = new QCheckBox("Selectable : ", general);
    chkActive = new QCheckBox("Active : ", general);
    int row = 0;
    gg->addWidget(new QLabel("Layer Name : ", general), row, 0);
    gg->addWidget(txtName, row++, 1);
    gg->addWidget(new QLabel("Theme Name : ", general), row, 0);
    gg->addWidget(cboTheme, row++, 1);
    gg->addWidget(new QLabel("Transparency : ", general), row, 0);
    gg->addWidget(cboTransparency, row++, 1);
    gg->addWidget(new QLabel("Number : ", general), row, 0);
    gg->addWidget(txtNumber, row++, 1);
    gg->addWidget(new QLabel("Visible from : ", general), row, 0);
    gg->addWidget(cboFromScale, row++, 1);
    gg->addWidget(new QLabel("Visible to : ", general), row, 0);
    gg->addWidget(cboToScale, row++, 1);
    auto *checks = new QHBoxLayout;
    checks->addWidget(chkVisible);
    checks->addWidget(chkSelectable);
    checks->addWidget(chkActive);
    gg->addLayout(checks, row++, 0, 1, 2);
    layout->addWidget(general);

    cmdOk = ClickButton(
        "Ok", this, [this] { OkClick(); }, true);
    cmdCancel = ClickButton("Cancel", this, [this] { CancelClick(); });
    cmdApply = ClickButton("Apply", this, [this] { ApplyClick(); });
    AddButtonRow(layout, {cmdOk, cmdCancel, cmdApply});
    // Set before the signals are connected, so this first choice does not count as an edit.
    rdoPixels->setChecked(true);
    // Each field goes by the name the trace gives it.
    const std::pair<QWidget *, TLayerField> named[] = {
        {txtName, TLayerField::Name},
        {txtNumber, TLayerField::Number},
        {cboTheme, TLayerField::Theme},
        {cboFromScale, TLayerField::FromScale},
        {cboToScale, TLayerField::ToScale},
        {cboTransparency, TLayerField::Transparency},
        {chkVisible, TLayerField::Visible},
        {chkSelectable, TLayerField::Selectable},
        {chkActive, TLayerField::Active},
        {cboLineWidth, TLayerField::PixelWidth},
        {rdoPixels, TLayerField::Pixels},
        {rdoMetres, TLayerField::Metres},
        {txtLineWidth, TLayerField::MetresText},
        {cboLineStyle, TLayerField::LineStyle},
        {txtLineColour, TLayerField::LineColour},
        {txtFillColour, TLayerField::FillColour},
        {chkFill, TLayerField::Fill},
        {cboHatching, TLayerField::Hatch},
    };
    // Uses the same table as the trace, so a widget's object name and its trace lines agree.
    for (const auto &[widget, field] : named)
        widget->setObjectName(ControlNameOf(field));

    // textEdited comes only from the user's typing and not from setText, so filling the box from
    // the model raises no edit.
    connect(txtName, &QLineEdit::textEdited, this, [this] { Take(TLayerField::Name); });
    connect(txtNumber, &QLineEdit::textEdited, this, [this] { Take(TLayerField::Number); });
    // activated comes even when the entry picked is the one already shown. That matters for
    // several layers of different themes: the box shows the first layer's theme, and picking it
    // again still marks it for all.
    connect(cboTheme, &QComboBox::activated, this, [this] { Take(TLayerField::Theme); });
    // Typed text and picked entries both have to count, so this signal is used although it also
    // comes when Show sets the text; the showing_ flag keeps those out.
    connect(cboFromScale, &QComboBox::currentTextChanged, this, [this] { Take(TLayerField::FromScale); });
    connect(cboToScale, &QComboBox::currentTextChanged, this, [this] { Take(TLayerField::ToScale); });
    connect(cboTransparency, &QComboBox::activated, this, [this] { Take(TLayerField::Transparency); });
    connect(chkVisible, &QCheckBox::clicked, this, [this] { Take(TLayerField::Visible); });
    connect(chkSelectable, &QCheckBox::clicked, this, [this] { Take(TLayerField::Selectable); });
    connect(chkActive, &QCheckBox::clicked, this, [this] { Take(TLayerField::Active); });
    connect(cboLineWidth, &QComboBox::activated, this, [this] { Take(TLayerField::PixelWidth); });
    // A unit counts as changed when it becomes the chosen one: a click on
    // the unit already chosen changes nothing (and writes no width).
    connect(rdoPixels, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Take(TLayerField::Pixels);
    });
    connect(rdoMetres, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Take(TLayerField::Metres);
    });
    connect(txtLineWidth, &QLineEdit::textEdited, this, [this] { Take(TLayerField::MetresText); });
    connect(cboLineStyle, &QComboBox::activated, this, [this] { Take(TLayerField::LineStyle); });
    connect(chkFill, &QCheckBox::clicked, this, [this] { Take(TLayerField::Fill); });
    connect(cboHatching, &QComboBox::activated, this, [this] { Take(TLayerField::Hatch); });
    connect(txtLineColour, &QPushButton::clicked, this, [this] { ColourClick(TLayerField::LineColour); });
    connect(txtFillColour, &QPushButton::clicked, this, [this] { ColourClick(TLayerField::FillColour); });
    Show();
}

// Handles an edit of one field. It copies the widgets into the model, lets Change mark the field
// and adjust the linked ones, and shows the result, so a rule such as "active implies visible"
// appears at once. The two colours are not taken here, as they have no typed value and come
// through ColourChosen.
void TfrmLayerProperties::Take(TLayerField field)
{
    // Show sets widgets whose signals lead back here; without this test filling the fields would
    // mark them as the user's edits.
    if (showing_)
        return;
    TLayerFields &f = model_.F;
    auto check = [](QCheckBox *b) {
        const Qt::CheckState s = b->checkState();
        return s == Qt::Checked ? ckOn : s == Qt::PartiallyChecked ? ckGrey : ckOff;
    };
    f.Name = ToWindows1252(txtName->text());
    f.Number = ToWindows1252(txtNumber->text());
    f.Theme = cboTheme->currentIndex();
    f.FromScale = ToWindows1252(cboFromScale->currentText());
    f.ToScale = ToWindows1252(cboToScale->currentText());
    f.Transparency = cboTransparency->currentIndex();
    // A click on a grey box makes it plain checked or not.
    chkVisible->setTristate(false);
    chkSelectable->setTristate(false);
    chkActive->setTristate(false);
    chkFill->setTristate(false);
    f.Visible = check(chkVisible);
    f.Selectable = check(chkSelectable);
    f.Active = check(chkActive);
    f.Fill = check(chkFill);
    f.PixelWidth = cboLineWidth->currentIndex();
    f.MetresText = txtLineWidth->text().toStdString();
    f.LineStyle = cboLineStyle->currentIndex();
    f.Hatch = cboHatching->currentIndex();
    model_.Change(field);
    Show();
}

// Puts the model's fields into the widgets. showing_ is set for the whole of it, so new steps that
// set a widget belong between the first line and the last.
void TfrmLayerProperties::Show()
{
    showing_ = true;
    const TLayerFields &f = model_.F;
    ShowFieldText(txtName, FromWindows1252(f.Name));
    ShowFieldText(txtNumber, FromWindows1252(f.Number));
    // The list is filled again each time, as the themes may have changed. An index of -1 leaves
    // the box without a choice.
    cboTheme->clear();
    for (const auto &t : f.Themes)
        cboTheme->addItem(FromWindows1252(t));
    cboTheme->setCurrentIndex(f.Theme);
    ShowComboText(cboFromScale, FromWindows1252(f.FromScale));
    ShowComboText(cboToScale, FromWindows1252(f.ToScale));
    cboTransparency->setCurrentIndex(f.Transparency);
    for (auto [box, value] : {std::pair{chkVisible, f.Visible}, std::pair{chkSelectable, f.Selectable},
                              std::pair{chkActive, f.Active}, std::pair{chkFill, f.Fill}}) {
        box->setTristate(value == ckGrey);
        box->setCheckState(QtCheck(value));
    }
    for (QCheckBox *b : {chkVisible, chkSelectable, chkActive})
        b->setEnabled(f.FlagsEnabled);
    // Qt does not let the checked button of an exclusive group be unchecked, so the rule is lifted
    // for a moment. Otherwise layers of mixed units could not be shown with neither button set.
    rdoPixels->setAutoExclusive(false);
    rdoMetres->setAutoExclusive(false);
    rdoPixels->setChecked(f.Pixels);
    rdoMetres->setChecked(f.Metres);
    rdoPixels->setAutoExclusive(true);
    rdoMetres->setAutoExclusive(true);
    cboLineWidth->setCurrentIndex(f.PixelWidth);
    // Layers of both units show neither width box until a unit is chosen:
    // a width picked without one could go to no unit.
    cboLineWidth->setVisible(f.Pixels);
    ShowFieldText(txtLineWidth, QString::fromStdString(f.MetresText));
    txtLineWidth->setVisible(f.Metres);
    cboLineStyle->setCurrentIndex(f.LineStyle);
    SetBoxColour(txtLineColour, f.LineColour, f.LineColourText);
    SetBoxColour(txtFillColour, f.FillColour, f.FillColourText);
    cboHatching->setCurrentIndex(f.Hatch);
    cmdApply->setEnabled(model_.ApplyEnabled());
    showing_ = false;
}

// Read replaces all fields and clears Mask, so it waits until the user's edits have been applied
// or dropped.
void TfrmLayerProperties::ReadIfNothingPending()
{
    if (model_.Mask == 0) {
        model_.Read();
        Show();
    }
}

void TfrmLayerProperties::RefreshFields()
{
    Global().TraceNote("TfrmLayerProperties.Refresh()");
    ReadIfNothingPending();
}

// Opens the dialog or brings it forward. Edits still waiting survive this; only their theme list
// is renewed, and without any, the fields are read anew. Mind the case: Show fills the widgets,
// while show is Qt's and makes the window visible.
void TfrmLayerProperties::ShowFor()
{
    // Showing activates the dialog: its own trace line, not the refresh's.
    Global().TraceNote("TfrmLayerProperties.FormActivate()");
    // The theme list is taken again even while changes wait, as themes may
    // have come or gone since.
    if (model_.Mask != 0) {
        model_.RefillThemes();
        Show();
    }
    ReadIfNothingPending();
    show();
    raise();
}

// Follows a change of rows or selection in the list. A hidden dialog does nothing, since ShowFor
// reads when it opens again. With no layer row selected there is nothing left to edit, so waiting
// edits are dropped and the dialog hides.
void TfrmLayerProperties::RowsChanged()
{
    if (!isVisible())
        return;
    if (model_.List().SelectedLayers().empty()) {
        model_.Cancel();
        hide();
        return;
    }
    RefreshFields();
}

// The result of Apply is not needed: Show reflects what is left in the model, and the refusal
// members steer the focus. The same three steps stand in OkClick and closeEvent and should stay in
// this order.
void TfrmLayerProperties::ApplyClick()
{
    model_.Apply();
    Show();
    FocusRefusedField();
}

void TfrmLayerProperties::OkClick()
{
    Global().TraceNote("TfrmLayerProperties.OKClick()");
    if (model_.ApplyEnabled()) {
        model_.Apply();
        Show();
        FocusRefusedField();
        // A number that is no integer or a scale slip stopped the apply:
        // the dialog stays with what is still pending, for it to be mended.
        if (model_.Stopped())
            return;
    }
    hide();
}

// At most one of the three is set after an Apply: a bad scale ends it before the number is tried,
// and a refused number ends it before the width. The order of the tests therefore hides nothing.
void TfrmLayerProperties::FocusRefusedField()
{
    // The field the user has to mend is where the typing goes next.
    if (model_.NumberRefused)
        txtNumber->setFocus();
    else if (model_.ScaleRefused) {
        QComboBox *scale = model_.ScaleRefused == lfFromScale ? cboFromScale : cboToScale;
        scale->setFocus();
        // The scale boxes are made editable in the constructor, so lineEdit gives an edit field
        // here. Selecting the text lets the next key replace the slip.
        scale->lineEdit()->selectAll();
    } else if (model_.WidthRefused)
        txtLineWidth->setFocus();
}

// Drops the waiting edits and hides the dialog, which stays in existence for the next ShowFor.
void TfrmLayerProperties::CancelClick()
{
    Global().TraceNote("TfrmLayerProperties.CancelClick()");
    model_.Cancel();
    hide();
}

// Opens the colour picker for the line or fill colour. The present colour is recorded first,
// before the custom colours are read, so that it can be among those offered. When the user
// cancels, the fields stay as they were.
void TfrmLayerProperties::ColourClick(TLayerField box)
{
    Global().TraceNote("TfrmLayerProperties.ColourClick()");
    const int32_t current = box == TLayerField::LineColour ? model_.F.LineColour : model_.F.FillColour;
    model_.List().RecordCustomColour(current);
    ColourDialogRequest request;
    // The picker belongs to this dialog, which stays on top: it opens in
    // front of it.
    request.parent = this;
    request.initial = COLORREF(current);
    // Fills all the slots first, so those without a recorded colour hold this value instead of
    // being left unset.
    request.custom.fill(0xFFFFFFFF);
    const auto &custom = model_.List().CustomColours();
    for (size_t i = 0; i < custom.size() && i < 16; ++i) {
        // Entries have the form "ColorC=" and hex digits. The sixth character gives the slot, so C
        // goes to slot 2, and the digits after the equals sign are taken as the colour number.
        // This relies on letters from A to P, matching the 16 slots.
        const size_t eq = custom[i].find('=');
        const unsigned long v = std::strtoul(custom[i].c_str() + eq + 1, nullptr, 16);
        request.custom[size_t(custom[i][5] - 'A')] = COLORREF(v);
    }
    if (const auto chosen = ShowColourDialog(request)) {
        model_.ColourChosen(box, int32_t(*chosen));
        Show();
    }
}

// Qt calls this for the Escape key. The base version would hide the dialog with the edits still
// waiting, so it goes the way of Cancel.
void TfrmLayerProperties::reject() { CancelClick(); }

// Closing by the window's close box asks about waiting edits: yes applies them, no drops them.
// Ignoring the event is what keeps the window open after a refusal that stopped the apply, while
// accepting it lets Qt close the window.
void TfrmLayerProperties::closeEvent(QCloseEvent *event)
{
    if (model_.ApplyEnabled()) {
        if (AskYesNo(
                "The Layer Properties dialogue has unsaved changes.\r\rDo you want to save these updates?")) {
            model_.Apply();
            Show();
            FocusRefusedField();
            // As OK: a refused number or scale keeps the dialog open.
            if (model_.Stopped()) {
                event->ignore();
                return;
            }
        } else
            model_.Cancel();
    }
    event->accept();
}
