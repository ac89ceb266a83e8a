/*
 * Turns the text lines of a legend template into objects on the map's page and keeps them together
 * as one block afterwards. A drawing run checks the template, removes the old block, makes the
 * layers and then hands each line to the handler of its keyword. SIZE has to run before the other
 * drawing keywords, because it sets the origin and box that their percentages are measured
 * against. Handlers add what they draw to one object list, kept beside a list of layers, and the
 * event reactions treat the first entry of both as the box. After a document is opened, both lists
 * are rebuilt from layer numbers and object ids.
 */
#include "editor/tools/tree_legend.h"

#include "editor/exchange/text_lines.h"
#include "editor/shell/geometry/geometry_numbers.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/map/map_scopes.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/text_routines.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

using geometry::CheckedCoord;
using geometry::RoundCoord;

namespace {

// These ids are stored on the drawn objects and are how Extract finds the box and heading again,
// so changing them orphans blocks in existing documents.
constexpr const char *kBoxId = "_TreeBox";
constexpr const char *kHeadId = "_TreeHead";
constexpr const char *kTitleBoxId = "_TBoxBox";
constexpr int32_t kUndoLegend = 23;
constexpr int32_t kWhite = 16777215;

struct TLegendLayerSpec {
    int32_t Type;
    const char *Name;
    // The tree layer whose style it copies (-1 none) and the colour used
    // without that layer.
    int32_t TreeSlot;
    int32_t Colour;
};

// Rows must stay in the order of TTreeLegendType without gaps: LegendLayer indexes the layers made
// from them by type - tlBox, and Extract stops at the first missing number.
constexpr TLegendLayerSpec kLegendLayers[] = {
    {tlBox, "Tree Legend", -1, 0},
    {tlCanopyA, "_Tree Lgnd A", tsCanopyA, 255},
    {tlCanopyB, "_Tree Lgnd B", tsCanopyB, 16711680},
    {tlCanopyC, "_Tree Lgnd C", tsCanopyC, 5987163},
    {tlCanopyU, "_Tree Lgnd U", tsCanopyU, 127},
    {tlRPA, "_Tree Lgnd RPA", tsRPA, 10526880},
    {tlShadow, "_Tree Lgnd Shadow", tsShadows, 8421504},
    {tlScale, "_Tree Lgnd Scale", -1, 0},
    {tlText, "_Tree Lgnd Text", -1, 0},
};

std::string Trim(std::string_view s) { return TrimWhite(s, " \t"); }

// The keyword of a template line (before the first "=", trimmed, upper
// case) and its fields (after it, split at "|", trimmed).
std::string Keyword(const std::string &line, std::vector<std::string> *fields = nullptr)
{
    // Only the first "=" separates, so a later one stays part of a field. "TEXT = Oak | 10 | 20"
    // gives the keyword TEXT and the fields "Oak", "10" and "20".
    const size_t eq = line.find('=');
    if (fields) {
        fields->clear();
        const std::string rest = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        size_t start = 0;
        for (;;) {
            const size_t bar = rest.find('|', start);
            // Runs at least once, so a line with nothing after "=" still yields one empty field
            // and f.front() is valid after a call with fields.
            fields->push_back(
                Trim(rest.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
            if (bar == std::string::npos)
                break;
            start = bar + 1;
        }
    }
    // Without "=" the position is npos and the whole line becomes the keyword.
    return UpperAscii(Trim(line.substr(0, eq)));
}

// Whether the keyword is one of the template language's.
bool Known(const std::string &keyword)
{
    for (const char *k : {"TITLE", "SIZE", "FONT", "TEXT", "LINE", "CANOPY", "RPA", "SHADOW", "SCALE"})
        if (keyword == k)
            return true;
    return false;
}

// Whether a line of the keyword draws into the legend box.
bool Draws(const std::string &keyword) { return Known(keyword) && keyword != "TITLE" && keyword != "FONT"; }

// Reads field i as a finite number; a missing field fails just as a malformed one does, so callers
// need no size check of their own.
bool Number(const std::vector<std::string> &f, size_t i, double &v)
{
    return i < f.size() && ValidFloat(f[i], v) && std::isfinite(v);
}

bool Whole(const std::vector<std::string> &f, size_t i, int32_t &v)
{
    return i < f.size() && ValidInteger(f[i], v);
}

} // namespace

bool ReadTreeLegendTemplates(const std::string &fileName, std::vector<TTreeLegendTemplate> &templates)
{
    // Cleared before the file is read, so a failed read leaves no templates from an earlier call.
    templates.clear();
    std::vector<std::string> lines;
    if (!ReadTextLines(fileName, lines))
        return false;
    for (const std::string &raw : lines) {
        const std::string line = Trim(raw);
        if (line.empty())
            continue;
        // A TITLE line opens a new template and is kept as its first line, where Refusal looks for
        // the name. Lines ahead of the first TITLE belong to no template and are dropped.
        if (line.find('=') != std::string::npos && Keyword(line) == "TITLE") {
            const std::string rest = line.substr(line.find('=') + 1);
            templates.push_back({Trim(rest.substr(0, rest.find('|'))), {line}});
        } else if (!templates.empty()) {
            templates.back().Lines.push_back(line);
        }
    }
    return true;
}

TTreeLegend::TTreeLegend() = default;

IKrtObject TTreeLegend::LegendLayer(int32_t type) const
{
    // A type below tlBox wraps to a huge index, so the one comparison covers both ends of the
    // range. With no layers the result is an empty object.
    const size_t i = size_t(type - tlBox);
    return i < layers_.size() ? layers_[i] : IKrtObject();
}

void TTreeLegend::CopyLayerStyle(const IKrtObject &layer, int32_t slot, int32_t colour)
{
    // The style is copied once, when the legend layer is set up. Later changes to the tree layer
    // reach the legend only when Draw makes its layers anew.
    if (const IKrtObject tree = Map->GetLayerByNumber(kTreeLayerBase + slot)) {
        const IKrtLayer from = tree.Layer();
        const IKrtLayer to = layer.Layer();
        to.PutNoFillColor(from.NoFillColor());
        to.PutFillColor(from.FillColor());
        to.PutLineStyle(from.LineStyle());
        to.PutFillHatch(from.FillHatch());
        to.PutTransparency(from.Transparency());
        // The setters work on the layer record; this call hands the changed record back to the
        // layer object.
        layer.PutLayer(to);
        return;
    }
    Map->SetLayerLineStyle(layer, 0, 1, colour, 1);
}

bool TTreeLegend::EnsureLayers()
{
    // Any entry counts as having layers, which is why Draw calls Remove first: otherwise the old
    // layers and their old styles would be kept.
    if (!layers_.empty())
        return true;
    if (!Map)
        return false;
    // Held while the layers are made, then fired once by hand below, so listeners hear of one
    // change instead of one per layer.
    Map->HoldEvent(meContentChanged);
    for (const TLegendLayerSpec &spec : kLegendLayers) {
        // A layer that already has the number is taken over and restyled rather than made a second
        // time.
        IKrtObject layer = Map->GetLayerByNumber(kTreeLayerBase + spec.Type);
        if (!layer)
            layer = Map->NewLayer(spec.Name, kTreeLayerBase + spec.Type);
        // Leaves layers_ shorter than the table, which the size check after the loop turns into a
        // failure.
        if (!layer)
            break;
        if (spec.Type == tlBox)
            Map->SetLayerFill(layer, kWhite, 0, 1);
        else if (spec.Type == tlScale)
            Map->SetLayerFill(layer, 0, 0, 1);
        else if (spec.TreeSlot >= 0)
            CopyLayerStyle(layer, spec.TreeSlot, spec.Colour);
        // Only the box layer can be selected; SelectionChanged then carries the box's state over
        // to the rest of the block.
        Map->SetLayerSelectable(layer, spec.Type == tlBox);
        layers_.push_back(layer);
    }
    Map->HoldEvent(meNone);
    Map->FireEvent(meContentChanged);
    // A layer that could not be made leaves no half set behind.
    if (layers_.size() != std::size(kLegendLayers)) {
        Remove();
        return false;
    }
    return true;
}

int TTreeLegend::Draw(const std::vector<std::string> &lines)
{
    // A call that arrives while a drawing is running returns at once, since both would share the
    // box, the font and the object list.
    if (drawing_)
        return 0;
    Global().TraceEntry("TTreeLegend.Draw()");
    drawing_ = true;
    Error.clear();
    Global().TraceText("Template count = " + std::to_string(lines.size()));
    // The page turns to landscape while the template runs, so that the
    // margins and scale read are those of the page's long side across. The
    // turn stays out of the undo step: it is no change of the document.
    // One undo step takes back the old block's removal, the layers and the
    // new block together.
    bool turned = false, portrait = false;
    // Every way out after this point goes through here, exceptions included. The page is turned
    // back only if it was turned, and the drawing flag is cleared so that the next Draw can run.
    const auto finish = [&] {
        if (turned) {
            const IKrtPage back = Map->GetPage();
            back.PutIsPortrait(portrait);
            Map->SetPage(back);
        }
        drawing_ = false;
        Global().TraceExit("TTreeLegend.Draw()");
    };
    try {
        if (Map && !lines.empty()) {
            // A template refused as a whole leaves the map alone.
            Error = Refusal(lines);
            if (!Error.empty()) {
                finish();
                return 0;
            }
            const IKrtPage page = Map->GetPage();
            portrait = page.IsPortrait();
            page.PutIsPortrait(false);
            Map->SetPage(page);
            turned = true;
            // Read after the turn and kept for the whole run; DoSize converts template sizes and
            // page margins with it.
            scale_ = Map->GetPage().Scale();
            InUndoStep(*Map, kUndoLegend, [&] {
                // Also empties objects_, which is how DoSize recognises the first SIZE line and
                // works out a new origin.
                Remove();
                if (EnsureLayers())
                    Process(lines);
            });
        }
    } catch (...) {
        finish();
        throw;
    }
    Global().TraceText("Drawn elements = " + std::to_string(objects_.size()));
    finish();
    return int(objects_.size());
}

std::string TTreeLegend::Refusal(const std::vector<std::string> &lines) const
{
    const double scale = Map->GetPage().Scale();
    for (const std::string &line : lines) {
        // Lines without "=" are passed over here just as Process passes over them, so both see the
        // same sequence.
        if (line.find('=') == std::string::npos)
            continue;
        std::vector<std::string> f;
        const std::string keyword = Keyword(line, &f);
        // The first SIZE line settles the matter either way. Later ones are not looked at here; a
        // bad one stops the drawing at that line instead.
        if (keyword == "SIZE") {
            // The box's size must be numbers that fit the map's units.
            double w = 0, h = 0;
            try {
                if (Number(f, 0, w) && Number(f, 1, h)) {
                    static_cast<void>(RoundCoord(w / 10 * scale)); // throws beyond 32 bits
                    static_cast<void>(RoundCoord(h / 10 * scale));
                    return {};
                }
            } catch (const EGeometryOverflow &) {
            }
            return "The legend stops at the line \"" + line + "\", which cannot be drawn.";
        }
        // An unknown keyword ends the template before anything is drawn, which is a normal end and
        // not a refusal.
        if (!Known(keyword))
            return {};
        // Drawing before the box has a size would put every point on its
        // corner.
        if (Draws(keyword)) {
            std::string title;
            if (Keyword(lines.front(), &f) == "TITLE")
                title = f.front();
            return "The legend template \"" + title + "\" has no SIZE line before its drawing.";
        }
    }
    return {};
}

void TTreeLegend::Process(const std::vector<std::string> &lines)
{
    const TTraceSteps trace("TTreeLegend.Process()");
    for (const std::string &line : lines)
        if (line.find('=') != std::string::npos && !ProcessLine(line)) {
            // Another keyword ends the template by design; a line of the
            // language that cannot be drawn is told.
            if (Known(Keyword(line)))
                Error = "The legend stops at the line \"" + line + "\", which cannot be drawn.";
            break;
        }
}

bool TTreeLegend::ProcessLine(const std::string &line)
{
    std::vector<std::string> f;
    const std::string keyword = Keyword(line, &f);
    using TAction = bool (TTreeLegend::*)(const std::vector<std::string> &);
    // Keywords are matched after Keyword has put them in upper case. A new drawing keyword also
    // has to be added to Known, or a failure in its line would end the template without a message.
    static const std::pair<const char *, TAction> kActions[] = {
        {"SIZE", &TTreeLegend::DoSize},     {"FONT", &TTreeLegend::DoFont},
        {"TEXT", &TTreeLegend::DoText},     {"LINE", &TTreeLegend::DoLine},
        {"CANOPY", &TTreeLegend::DoCanopy}, {"RPA", &TTreeLegend::DoRPA},
        {"SHADOW", &TTreeLegend::DoShadow}, {"SCALE", &TTreeLegend::DoScale}};
    if (keyword == "TITLE")
        return true;
    // Overflow and invalid arguments become a plain failure of the line. Objects its handler had
    // already added stay drawn and listed; other exceptions pass on to Draw, which restores the
    // page.
    try {
        for (const auto &[name, action] : kActions)
            if (keyword == name)
                return (this->*action)(f);
    } catch (const EGeometryOverflow &) {
        // A size or a point beyond the map's units fails its line.
    } catch (const std::invalid_argument &) {
    }
    return false;
}

// Coordinates are percentages of the box measured from its origin. With OriginX 1000 and BoxWidth
// 4000, an x of 50 gives 3000. Values below 0 or above 100 are accepted and land outside the box.
bool TTreeLegend::ReadPoint(const std::string &px, const std::string &py, int32_t &x, int32_t &y) const
{
    double a = 0, b = 0;
    if (!ValidFloat(px, a) || !ValidFloat(py, b))
        return false;
    x = RoundCoord(a * BoxWidth / 100 + OriginX);
    y = RoundCoord(b * BoxHeight / 100 + OriginY);
    return true;
}

// Radii are shares of the width alone, whatever the box's height: 10 in a box 4000 wide gives 400.
// Text that is no number returns false, while an overflow is thrown and caught in ProcessLine.
bool TTreeLegend::WidthShare(const std::string &percent, int32_t &size) const
{
    double p = 0;
    if (!ValidFloat(percent, p))
        return false;
    size = RoundCoord(double(BoxWidth) * p / 100);
    return true;
}

// Objects are listed in drawing order, which puts the box from the first SIZE line at index 0,
// where SelectionChanged expects it. An object the map did not make is not listed.
IKrtObject TTreeLegend::AddPoly(const TPoly &poly, int32_t type)
{
    const IKrtObject o = Map->AddPolyGeometry(poly, LegendLayer(type));
    if (o)
        objects_.push_back(o);
    return o;
}

IKrtObject TTreeLegend::AddLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t type)
{
    return AddPoly(GeometryFactory().Line(x1, y1, x2, y2), type);
}

IKrtObject TTreeLegend::AddText(const std::string &text, int32_t x, int32_t y)
{
    const TFontSpec spec{font_.Name, font_.Size, font_.Colour};
    const IKrtObject o = Map->NewText(text, x, y, &spec, LegendLayer(tlText));
    if (!o)
        return o;
    // The font spec passed to NewText carries only name, size and colour, so the styles are set
    // afterwards and written back from font to text to object.
    if (font_.Bold || font_.Underline || font_.Italic) {
        const IKrtText t = o.Text();
        const IStdFont f = t.Font();
        f.PutBold(font_.Bold);
        f.PutUnderline(font_.Underline);
        f.PutItalic(font_.Italic);
        t.PutFont(f);
        o.PutText(t);
    }
    objects_.push_back(o);
    return o;
}

// Gives the legend the title box's width and keeps the template's proportions: a SIZE of 4000 by
// 2000 against a title box 6000 wide becomes 6000 by 3000. A template width of 0 keeps the height
// as it is, which avoids the division.
void TTreeLegend::FitToTitleBox(const IKrtObject &titleBox, int32_t width, int32_t height)
{
    const IKrtRect r = titleBox.BoundingRectangle();
    // The edges are sorted because the rectangle may report them in either order.
    const int32_t left = std::min(r.left(), r.right()), right = std::max(r.left(), r.right());
    const int32_t lower = std::min(r.top(), r.bottom()), upper = std::max(r.top(), r.bottom());
    const int64_t titleWidth = int64_t(right) - left;
    BoxWidth = CheckedCoord(titleWidth);
    BoxHeight = width != 0 ? RoundCoord(double(titleWidth) * height / width) : height;
    OriginX = left;
    const IKrtPage page = Map->GetPage();
    const double middle = double(page.OriginY()) + page.Height() / 2.0;
    // A title box wholly above the page's middle gets the legend directly beneath it, otherwise
    // the legend stands on its upper edge. The 64-bit difference lets CheckedCoord see an
    // overflow.
    OriginY = double(lower) > middle ? CheckedCoord(int64_t(lower) - BoxHeight) : upper;
}

bool TTreeLegend::DoSize(const std::vector<std::string> &f)
{
    double w = 0, h = 0;
    if (!Number(f, 0, w) || !Number(f, 1, h))
        return false;
    // With a scale of 500, a SIZE width of 80 gives 80 / 10 * 500 = 4000 map units.
    const int32_t width = RoundCoord(w / 10 * scale_), height = RoundCoord(h / 10 * scale_);
    BoxWidth = width;
    BoxHeight = height;
    // Only the first SIZE line places the block. A further one keeps the origin, and also the
    // width and height it states, without fitting to the title box.
    if (objects_.empty()) {
        if (const IKrtObject titleBox = Map->FindObject(kTitleBoxId)) {
            FitToTitleBox(titleBox, width, height);
        } else {
            const IKrtPage page = Map->GetPage();
            OriginX = RoundCoord(page.OriginX() + std::nearbyint((page.MarginLeft() + 60) / 100.0 * scale_));
            OriginY =
                RoundCoord(page.OriginY() + std::nearbyint((page.MarginBottom() + 60) / 100.0 * scale_));
        }
    }
    const TPoly box = GeometryFactory().Rectangle(OriginX, OriginY, CheckedCoord(int64_t(OriginX) + BoxWidth),
                                                  CheckedCoord(int64_t(OriginY) + BoxHeight));
    if (const IKrtObject o = AddPoly(box, tlBox))
        o.PutPrimaryID(kBoxId);

    // Set for the heading, but bold and size 10 remain in force for following TEXT lines until a
    // FONT or SCALE line replaces the font.
    font_.Bold = true;
    font_.Size = 10;
    const int32_t d = RoundCoord(0.2 * scale_);
    if (!Heading.empty())
        if (const IKrtObject head = AddText(Heading, CheckedCoord(int64_t(OriginX) + d),
                                            CheckedCoord(int64_t(OriginY) + BoxHeight - d))) {
            // Hung from its top left corner, inside the box.
            const IKrtText t = head.Text();
            t.PutVerticalAlignment(3);
            head.PutText(t);
            head.PutPrimaryID(kHeadId);
        }
    return true;
}

// Fields are name, size and an optional style, where an empty style counts as 0. The current font
// is replaced only once all of them have been read, so a failing line leaves it unchanged.
bool TTreeLegend::DoFont(const std::vector<std::string> &f)
{
    int32_t size = 0;
    if (f.empty() || !Whole(f, 1, size))
        return false;
    int32_t style = 0;
    if (f.size() > 2 && !f[2].empty() && !ValidInteger(f[2], style))
        return false;
    font_ = TLegendFont();
    font_.Name = f[0];
    font_.Size = size;
    // The style is a sum of bits: 1 bold, 2 underline, 4 italic, so 5 means bold italic.
    font_.Bold = style & 1;
    font_.Underline = style & 2;
    font_.Italic = style & 4;
    return true;
}

// Fields are text, x, y, then optionally an anchor digit and a colour. The colour is parsed before
// the text is created, so a bad one fails the line with nothing drawn.
bool TTreeLegend::DoText(const std::vector<std::string> &f)
{
    int32_t x = 0, y = 0, colour = 0;
    if (f.size() < 3 || !ReadPoint(f[1], f[2], x, y))
        return false;
    const bool coloured = f.size() > 4 && !f[4].empty();
    if (coloured && !ValidInteger(f[4], colour))
        return false;
    const IKrtObject o = AddText(f[0], x, y);
    if (!o)
        return true;
    const IKrtText t = o.Text();
    // The digit combines both alignments: 7 gives horizontal 7 % 3 = 1 and vertical kVertical[7 /
    // 3] = 3. Only the first character counts, and anything but 0 to 8 leaves the alignment alone.
    if (f.size() > 3 && !f[3].empty() && f[3][0] >= '0' && f[3][0] <= '8') {
        const int anchor = f[3][0] - '0';
        static constexpr int32_t kVertical[3] = {4, 1, 3};
        t.PutHorizontalAlignment(anchor % 3);
        t.PutVerticalAlignment(kVertical[anchor / 3]);
    }
    t.PutUseLayerColor(false);
    if (coloured)
        t.PutColor(colour);
    o.PutText(t);
    return true;
}

bool TTreeLegend::DoLine(const std::vector<std::string> &f)
{
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (f.size() < 4 || !ReadPoint(f[0], f[1], x1, y1) || !ReadPoint(f[2], f[3], x2, y2))
        return false;
    // Template lines share the text layer, so they are shown and styled along with the texts.
    AddLine(x1, y1, x2, y2, tlText);
    return true;
}

// Fields are x, y, radius as a share of the width, and category. The category is added to tlBox to
// pick the layer: 1 goes to tlCanopyA and 4 to tlCanopyU.
bool TTreeLegend::DoCanopy(const std::vector<std::string> &f)
{
    int32_t x = 0, y = 0, radius = 0, category = 0;
    if (f.size() < 4 || !ReadPoint(f[0], f[1], x, y) || !WidthShare(f[2], radius) || !Whole(f, 3, category) ||
        category < 0 || category > 4)
        return false;
    tree_.Random = Random;
    tree_.Category = category;
    tree_.MapX = x;
    tree_.MapY = y;
    // All four directions get the same radius, passed in hundredths of the map value: 250 becomes
    // 2.5.
    for (int direction = 0; direction < 4; ++direction)
        tree_.SetRadius(direction, radius / 100.0);
    if (const std::optional<TPoly> canopy = tree_.CanopyPoly())
        AddPoly(*canopy, tlBox + category);
    return true;
}

bool TTreeLegend::DoRPA(const std::vector<std::string> &f) { return DoSample(f, false); }

bool TTreeLegend::DoShadow(const std::vector<std::string> &f) { return DoSample(f, true); }

// Both samples take x, y and a radius as a share of the width. When the tree gives no polygon the
// line still succeeds and the template goes on.
bool TTreeLegend::DoSample(const std::vector<std::string> &f, bool shadow)
{
    int32_t x = 0, y = 0, radius = 0;
    if (f.size() < 3 || !ReadPoint(f[0], f[1], x, y) || !WidthShare(f[2], radius))
        return false;
    tree_.MapX = x;
    tree_.MapY = y;
    tree_.LegendRadius = radius;
    if (const std::optional<TPoly> sample = shadow ? tree_.ShadowPoly() : tree_.RPAPoly())
        AddPoly(*sample, shadow ? tlShadow : tlRPA);
    return true;
}

bool TTreeLegend::DoScale(const std::vector<std::string> &f)
{
    double py = 0;
    // A box of no width has no bar to divide (and no digit to find).
    if (!Number(f, 0, py) || BoxWidth <= 0)
        return false;
    static constexpr int kMantissa[10] = {10, 12, 15, 20, 25, 30, 40, 50, 60, 80};
    // Paired with kMantissa by index, so that one division is always 2, 5 or 10 times a power of
    // ten: 12 in 6 parts gives 2, 15 in 3 parts gives 5, 80 in 8 parts gives 10.
    static constexpr int kDivisions[10] = {5, 6, 3, 4, 5, 3, 4, 5, 6, 8};
    const double W = BoxWidth;
    const int64_t H = RoundCoord(py / 100 * BoxHeight);
    // Dividing by 103 rather than 100 keeps the bar within about 97 percent of the box width. The
    // loops then bring p into 10 to 100 to compare it with the mantissas: a width of 4000 gives
    // 38.83.
    double p = W / 103;
    while (p > 100)
        p /= 10;
    while (p < 10)
        p *= 10;
    const int k = int(p);
    // Recovers the power of ten the loops took out. The logarithm's argument is 1.03 times that
    // power, so rounding hits it exactly: width 4000 gives 0, width 40000 gives 1.
    const double e = std::nearbyint(std::log10(W / 100 / p));
    int i = 0;
    // Picks the largest mantissa not above k. For k = 38 that is 30, with 3 divisions.
    while (i + 1 < 10 && kMantissa[i + 1] <= k)
        ++i;
    const double L = kMantissa[i] * std::pow(10.0, e);
    const int64_t x0 = OriginX, y0 = OriginY;
    const auto at = [](int64_t v) { return CheckedCoord(v); };

    AddLine(at(x0), at(y0 + H), at(x0 + BoxWidth), at(y0 + H), tlScale);
    // Centres the bar, counting 100 map units to the metre. For width 4000 and L = 30 it starts
    // 2000 - 1500 = 500 from the left edge and is 3000 long.
    const int64_t x1 = x0 + RoundCoord(W / 2 - L * 50);
    const int64_t x2 = x1 + RoundCoord(L * 100);
    const int64_t ya = y0 + RoundCoord(0.2 * double(H)), yb = y0 + RoundCoord(0.3 * double(H));
    // Places the ticks' far end as far beyond yb as ya lies before it, at about 0.4 of H.
    const int64_t yc = 2 * yb - ya;
    AddLine(at(x1), at(ya), at(x2), at(ya), tlScale);
    AddPoly(GeometryFactory().Rectangle(at(x1), at(yb), at(x2), at(yb)), tlScale);
    const int n = kDivisions[i];
    const int64_t s = RoundCoord(double(x2 - x1) / n);
    for (int j = 0; j <= n; ++j) {
        const int64_t u = x1 + j * s;
        AddLine(at(u), at(ya), at(u), at(yc), tlScale);
        // Odd ticks fill the division to their left, which gives alternating blocks: with 3
        // divisions the first and third are filled.
        if (j % 2 == 1)
            AddPoly(GeometryFactory().Rectangle(at(u - s), at(ya), at(u), at(yb)), tlScale);
    }
    // Replaces the template's font as well, so TEXT lines after SCALE use the default font at size
    // 6 until the next FONT line.
    font_ = TLegendFont();
    font_.Size = 6;
    const int64_t yt = y0 + RoundCoord(0.8 * double(H));
    AddText("0", at(x1), at(yt));
    if (const IKrtObject o = AddText(std::to_string(int64_t(std::nearbyint(L))) + "m", at(x2), at(yt))) {
        const IKrtText t = o.Text();
        t.PutColor(0);
        t.PutHorizontalAlignment(2);
        t.PutVerticalAlignment(3);
        t.PutEscapement(0);
        o.PutText(t);
    }
    return true;
}

void TTreeLegend::DeleteLayers(bool withBox)
{
    // By number: a layer the user deleted already is not asked again. A
    // caller's hold (the layer list's) stays.
    const int held = Map->Registry.Held;
    // Deleting a layer can raise the event that leads to OnLayerDeleting; the flag makes that call
    // return at once.
    deleting_ = true;
    Map->HoldEvent(meObjectsRemoved);
    for (const TLegendLayerSpec &spec : kLegendLayers)
        if (withBox || spec.Type != tlBox)
            if (const IKrtObject layer = Map->GetLayerByNumber(kTreeLayerBase + spec.Type))
                Map->DeleteObject(layer);
    Map->HoldEvent(held);
    deleting_ = false;
}

// Without a map or known layers nothing is deleted from the document, but both lists are still
// emptied.
void TTreeLegend::Remove()
{
    if (!layers_.empty() && Map)
        DeleteLayers(true);
    layers_.clear();
    objects_.clear();
}

void TTreeLegend::OnLayerDeleting()
{
    // The layer list deletes layers with the removal event held and tells
    // it once when its undo step is closed: the other legend layers go
    // here, before that step closes, so that one Undo gives the block back
    // whole.
    if (!Map || deleting_ || Map->LayerArgs.Number != kTreeLayerBase + tlBox)
        return;
    const IKrtObject named = Map->LayerArgs.Layer;
    // The box layer is left out because the caller is already deleting it.
    DeleteLayers(false);
    layers_.clear();
    objects_.clear();
    // The deletion under way goes on with its own layer's arguments.
    Map->SetLayerArgs(named);
}

void TTreeLegend::Extract()
{
    Global().TraceEntry("TTreeLegend.Extract()");
    layers_.clear();
    objects_.clear();
    if (Map) {
        // Collects layers by consecutive number and stops at the first gap, so each index in
        // layers_ equals type - tlBox, as LegendLayer requires.
        for (int32_t type = tlBox;; ++type) {
            const IKrtObject layer = Map->GetLayerByNumber(kTreeLayerBase + type);
            if (!layer)
                break;
            layers_.push_back(layer);
        }
    }
    if (!layers_.empty()) {
        const IKrtObject box = Map->FindObject(kBoxId);
        if (box)
            objects_.push_back(box);
        std::vector<int32_t> handles;
        // Starts after the box layer, since the box was added above by its id and has to come
        // first. The heading needs no special care, as it lies on the text layer.
        for (size_t i = 1; i < layers_.size(); ++i)
            handles.push_back(layers_[i].hObject());
        ForEachObject(Map->Control().MapObjects(), [&](const IKrtObject &o) {
            if (o.ObjectType() != otLayer &&
                std::find(handles.begin(), handles.end(), o.hLayer()) != handles.end())
                objects_.push_back(o);
            return true;
        });
        // Heading keeps its earlier value when the block shows none.
        if (const IKrtObject head = Map->FindObject(kHeadId))
            Heading = head.Text().Text();
    }
    Global().TraceText("Object count = " + std::to_string(objects_.size()));
    Global().TraceExit("TTreeLegend.Extract()");
}

void TTreeLegend::OnObjectsRemoved()
{
    // Runs after any removal, so the missing box layer is the sign that the block is gone. Remove
    // then clears the layers left over.
    if (Map && !layers_.empty() && !Map->GetLayerByNumber(kTreeLayerBase + tlBox))
        Remove();
}

void TTreeLegend::SelectionChanged()
{
    if (!Map || objects_.size() < 2)
        return;
    const bool selected = objects_[0].IsSelected();
    // The second object stands for the rest of the block: if it already agrees with the box there
    // is nothing to pass on. At least two objects are needed for the comparison.
    if (objects_[1].IsSelected() == selected)
        return;
    // Held so that selecting the other objects does not raise the same event again for each one.
    Map->HoldEvent(meSelectionChanged);
    for (size_t i = 1; i < objects_.size(); ++i)
        objects_[i].PutIsSelected(selected);
    Map->HoldEvent(meNone);
}

void TTreeLegend::LayerListChanged()
{
    if (!Map || layers_.size() < 2)
        return;
    const bool visible = layers_[0].Layer().Visible();
    // As with selection, the second layer stands for the others, and the box layer's visibility is
    // copied only when the two differ.
    if (layers_[1].Layer().Visible() == visible)
        return;
    Map->HoldEvent(meSelectionChanged);
    for (size_t i = 1; i < layers_.size(); ++i) {
        const IKrtLayer l = layers_[i].Layer();
        l.PutVisible(visible);
        layers_[i].PutLayer(l);
    }
    Map->HoldEvent(meNone);
}
