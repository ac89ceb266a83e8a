/*
 * Draws a title box from a template's lines into five map layers of its own, keeps the box in a
 * chosen page corner, and reads a drawn box back into template lines. A corner button leads either
 * to Relocate, or through DrawTitleBox and Build to Process and Draw. Build must set the scale,
 * the units and the origin before Process runs, because Draw and ReadPoint work from those fields.
 * The parts that are needed again later are found by ids such as "_TBoxBox" and "_TBoxScale" on
 * the objects themselves. Map events keep the date, scale and logo files current, and the Page
 * Scale and Orientation controls change the page and take the box along.
 */
#include "editor/tools/title_box_tool.h"
#include "editor/tools/tab_support.h"

#include "editor/shell/map/krt_move.h"
#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/map_scopes.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/data_folders.h"
#include "editor/shell/support/file_routines.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/support/numbers.h"
#include "editor/shell/support/paths.h"
#include "editor/shell/support/text_routines.h"
#include "editor/shell/tools/tool_manager.h"
#include "editor/shell/tools/ui_builder.h"

#include "platform/text_codec.h"
#include "platform/input_box.h"
#include "platform/short_date.h"
#include "platform/wait_cursor.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

// Drawing, moving, naming the box for a template and a page change with a box share the first step
// code; removing has its own.
constexpr int32_t kTitleBoxStep = 19;
constexpr int32_t kTitleBoxRemovalStep = 20;

// The position here is the number given to GetLayer: 0 holds the box, 1 the texts, 2 the lines, 3
// the logos, 4 the footer line and the scale bar.
const char *const kLayerNames[5] = {"Title Box", "Title Text", "Title Lines", "Title Logo", "_Title Footer"};

// The mask keeps the low 24 bits, so the result is a "$" and six digits whatever the sign: 255
// gives "$0000FF" and -1 gives "$FFFFFF".
std::string HexColour(int32_t colour)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%06X", unsigned(colour) & 0xFFFFFFu);
    return buf;
}

// To be asked before a double is cast to int32_t, because C++ leaves the cast of a value outside
// the range undefined. The finite test also turns away NaN and infinities.
bool InRange(double v) { return std::isfinite(v) && v >= INT32_MIN && v <= INT32_MAX; }

TPoly Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    return GeometryFactory().Rectangle(x1, y1, x2, y2);
}

TPoly Segment(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    return GeometryFactory().Line(x1, y1, x2, y2);
}

struct TRect {
    int32_t minX, minY, maxX, maxY;
};

// Sorts the edges, so callers can take minY as the bottom and maxY as the top whichever way the
// rectangle was stored.
TRect BoundsOf(const IKrtObject &o)
{
    const IKrtRect r = o.BoundingRectangle();
    return {std::min(r.left(), r.right()), std::min(r.top(), r.bottom()), std::max(r.left(), r.right()),
            std::max(r.top(), r.bottom())};
}

std::string ScaleText(double scale, int precision)
{
    // Fixed notation with no decimals; wider numbers in exponent form.
    const std::string fixed = FormatFixed(scale, 0);
    // The precision is the number of characters allowed: with 8, 25000 stays "25000", while the
    // nine digits of 123456789 go to FormatScientific with 7.
    if (int(fixed.size()) <= precision)
        return fixed;
    return FormatScientific(scale, precision - 1);
}

// A logo's path as a message shows it: its letters when it is the file
// system's UTF-8 (as an extracted template holds it), else its bytes as a
// library written by hand in Windows-1252 holds them.
std::string LogoText(const std::string &path)
{
    // The round trip is the test for UTF-8: a byte that is not valid decodes to a replacement
    // character, which encodes to other bytes. A path with a lone 0xE9 therefore comes back
    // different and is passed on unchanged.
    const QByteArray bytes = QByteArray::fromStdString(path);
    const QString letters = QString::fromUtf8(bytes);
    return letters.toUtf8() == bytes ? ToWindows1252(letters) : path;
}

// Writes the text into the object only when it reads otherwise, so that an
// unchanged text leaves the document unmodified.
void PutTextIfChanged(const IKrtObject &object, const std::string &text)
{
    const IKrtText t = object.Text();
    if (t.Text() == text)
        return;
    t.PutText(text);
    object.PutText(t);
}

} // namespace

TTitleBoxTool::TTitleBoxTool(TToolMgr &mgr, uint8_t id) : TLayerTool(mgr, id) { GroupCode = 4; }

std::string TTitleBoxTool::LibraryFile() const
{
    // An empty libraryFile_ stands for Titles.txt in the application data folder; Read and Write
    // both ask here, so they work on the same file.
    return libraryFile_.empty() ? PathJoin(Global().AppDataFolder(), "Titles.txt") : libraryFile_;
}

void TTitleBoxTool::SetMap(TPMap *map)
{
    // The base class is told first, also of a null map; the subscriptions need a real one.
    TLayerTool::SetMap(map);
    if (!map)
        return;
    map->Subscribe<&TTitleBoxTool::OnPrint>(mePrinting, this);
    // Saving refreshes the date without asking the option that OnPrint asks. The logos wait for
    // the saved event, since CopyLogos needs the document's file name to know the folder.
    map->Subscribe<&TTitleBoxTool::UpdateDate>(meSaving, this);
    map->Subscribe<&TTitleBoxTool::CopyLogos>(meSaved, this);
    map->Subscribe<&TTitleBoxTool::UpdateScale>(mePageScaleChanged, this);
}

// --- Tab ---------------------------------------------------------------------------

void TTitleBoxTool::BuildUI()
{
    TUIBuilder ui(tab_);
    const int width = tab_ ? tab_->width() : 240;
    // Held while the controls are made, so that applyScale and PageSettingsChanged ignore whatever
    // the filling of the combo box sets off.
    filling_ = true;

    auto *orientation = ui.New<QGroupBox>(nullptr, 0, 4, 0, 48, " Page Orientation ");
    portrait_ = new QRadioButton("Portrait");
    landscape_ = new QRadioButton("Landscape");
    ui.Place(portrait_, orientation, 8, 20, width / 2 - 16, 20);
    ui.Place(landscape_, orientation, width / 2, 20, width / 2 - 16, 20);
    // The clicked signal does not come from setChecked, so RefreshPage can set the buttons without
    // starting a page change.
    for (QRadioButton *r : {portrait_.data(), landscape_.data()})
        QObject::connect(r, &QRadioButton::clicked, r, [this] { PageSettingsChanged(false); });

    auto *scaleBox =
        ui.New<QGroupBox>(nullptr, 0, TUIBuilder::Below(orientation) + 12, 0, 72, " Page Scale ");
    scale_ = ui.Add<QComboBox>("cbxPageScale", scaleBox, width / 2, 32, 0, 24);
    scale_->setEditable(true);
    // A typed scale is applied by Enter, not kept in the list: the list
    // holds the standard scales only, and a refused text never joins it.
    scale_->setInsertPolicy(QComboBox::NoInsert);
    for (const char *s : kStandardPageScales)
        scale_->addItem(s);
    ui.AddCaption("Page Scale", scale_, false);
    const auto applyScale = [this] {
        if (!filling_)
            PageSettingsChanged(true);
    };
    // A scale picked from the list arrives by activated and a typed one by Enter; both end in the
    // same handler, which reads the text of the box.
    QObject::connect(scale_, &QComboBox::activated, scale_, applyScale);
    QObject::connect(scale_->lineEdit(), &QLineEdit::returnPressed, scale_, applyScale);

    auto *templates =
        ui.New<QGroupBox>(nullptr, 0, TUIBuilder::Below(scaleBox) + 12, 0, 200, " Title Box Templates ");
    list_ = ui.Add<QListWidget>("lstTemplates", templates, 0, 24, 0, 200 - 64);
    // The selection changes after the current row: the buttons follow it.
    QObject::connect(list_, &QListWidget::itemSelectionChanged, list_, [this] { UpdateButtons(); });
    AddButton(ui, kTitleBoxDeleteId, templates, 0, TUIBuilder::Below(list_) + 8, 0);

    auto *position =
        ui.New<QGroupBox>(nullptr, 0, TUIBuilder::Below(templates) + 12, 0, 116, " Title Box Position ");
    const std::pair<uint8_t, std::pair<int, int>> corners[] = {{kTitleBoxNWId, {8, 24}},
                                                               {kTitleBoxNEId, {31, 24}},
                                                               {kTitleBoxSWId, {8, 48}},
                                                               {kTitleBoxSEId, {31, 48}}};
    // Each corner button stands where its corner lies, the two north ones above the two south
    // ones.
    for (auto [id, at] : corners) {
        TToolBtn *b = AddButton(ui, id, position, at.first, at.second, 23);
        b->resize(23, 23);
    }
    AddButton(ui, kTitleBoxRemoveId, position, 60, 116 - 32, 0);
    AddButton(ui, kTitleBoxSaveId, nullptr, 0, TUIBuilder::Below(position) + 12, 0);

    filling_ = false;
    // The library is read only now because Read ends in FillList, which does nothing until list_
    // exists.
    Read();
    TORVUITool::BuildUI();
}

void TTitleBoxTool::FillList()
{
    if (!list_)
        return;
    filling_ = true;
    list_->clear();
    // Rows are added in the order of library_.Items, and Selected relies on it: the row number is
    // used directly as the index of the template. The names are held in Windows-1252 and are
    // converted for display.
    for (const TTitleLibrary::TTemplate &t : library_.Items)
        list_->addItem(FromWindows1252(t.Name));
    filling_ = false;
}

void TTitleBoxTool::RefreshPage()
{
    // A null portrait_ means that the tab's controls have not been made, so there is nothing to
    // fill.
    if (!map_ || !portrait_)
        return;
    filling_ = true;
    const IKrtPage page = map_->GetPage();
    (page.IsPortrait() ? portrait_ : landscape_)->setChecked(true);
    // The scale rounded, halves to even; the text shown is kept, so that
    // the same text confirmed again leaves a scale between whole numbers.
    const double shown = std::nearbyint(page.Scale());
    // The limit keeps the cast to qint64 within range. A scale of 2500.5 is shown as "2500", and
    // PageSettingsChanged compares with this text to see whether the user typed anything new.
    // Without a usable number the text is empty and any entry counts as new.
    shownScale_ = std::isfinite(shown) && std::abs(shown) < 1e15 ? QString::number(qint64(shown)) : QString();
    scale_->setEditText(shownScale_);
    filling_ = false;
}

void TTitleBoxTool::Refresh()
{
    TORVUITool::Refresh();
    if (!uiBuilt_)
        return;
    // Pending events are handled here, so other handlers may run and change the page before
    // RefreshPage reads it.
    QCoreApplication::processEvents();
    RefreshPage();
}

int TTitleBoxTool::Selected() const
{
    if (!list_)
        return -1;
    // A list row can be current without being selected, so both are required. The check against
    // the library's size keeps the result a valid index into library_.Items; -1 means that no
    // template is chosen.
    const int row = list_->currentRow();
    return row >= 0 && size_t(row) < library_.Items.size() && list_->currentItem() &&
                   list_->currentItem()->isSelected()
               ? row
               : -1;
}

void TTitleBoxTool::Select(int index)
{
    if (!list_)
        return;
    list_->setCurrentRow(index);
    // Called directly because the list sends no selection change when the row was already the
    // selected one.
    UpdateButtons();
}

bool TTitleBoxTool::GetState(uint8_t id, bool &owned)
{
    // The title box ids must stay one unbroken range from kTitleBoxNWId to kTitleBoxDeleteId; ids
    // outside it go to the base class, here and in ToolClick.
    if (id < kTitleBoxNWId || id > kTitleBoxDeleteId)
        return TLayerTool::GetState(id, owned);
    owned = true;
    if (!uiBuilt_)
        return false;
    const bool box = BoxExists();
    const bool chosen = Selected() >= 0;
    switch (id) {
    case kTitleBoxRemoveId:
    case kTitleBoxSaveId:
        return box;
    case kTitleBoxDeleteId:
        return chosen;
    default:
        // A corner button has work in two cases: a box stands and can be moved, or a template is
        // chosen and can be drawn.
        return box || chosen;
    }
}

void TTitleBoxTool::ToolClick(QObject *sender, uint8_t id, bool &handled)
{
    if (id < kTitleBoxNWId || id > kTitleBoxDeleteId) {
        TLayerTool::ToolClick(sender, id, handled);
        return;
    }
    handled = true;
    // In the order of the button ids, NW, NE, SW, SE, because the id less kTitleBoxNWId is the
    // index. A change in the order of the ids must be made here too.
    static const int corners[] = {tcTopLeft, tcTopRight, tcBottomLeft, tcBottomRight};
    // Only the corner buttons choose the corner: the library's buttons and
    // Remove leave it, so that a later page change keeps a box where its
    // corner button put it.
    if (id <= kTitleBoxSEId) {
        corner_ = corners[id - kTitleBoxNWId];
        // An existing box is moved, not redrawn, even when another template is selected; to draw
        // that one, the box has to be removed first.
        if (BoxExists())
            Relocate();
        else
            DrawTitleBox();
    } else if (id == kTitleBoxRemoveId) {
        Remove();
    } else if (id == kTitleBoxSaveId) {
        SaveTemplate();
    } else {
        DeleteTemplate();
    }
    UpdateButtons();
}

// --- Library -----------------------------------------------------------------------

void TTitleBoxTool::Read()
{
    const TTraceSteps trace("TitleBoxTool.Read()");
    library_.Read(LibraryFile(), [](const std::string &name) { Global().TraceText("Reading : " + name); });
    FillList();
}

// Tells the user of a failure itself, so a caller has only to take back its own change to
// library_.
bool TTitleBoxTool::Write()
{
    const TTraceSteps trace("TitleBoxTool.Write()");
    for (const TTitleLibrary::TTemplate &t : library_.Items)
        Global().TraceText("Writing : " + t.Name);
    std::string error;
    const bool ok = library_.Write(LibraryFile(), error);
    if (!ok)
        ErrorMessage(error);
    return ok;
}

// False when the name is empty or taken, or when there is no map or box. The document may have
// been changed even then, so *changed must be read whatever the result.
bool TTitleBoxTool::AddTemplate(const std::string &name, bool *changed)
{
    if (changed)
        *changed = false;
    if (name.empty() || library_.Find(name) >= 0 || !map_)
        return false;
    const IKrtObject box = map_->FindObject("_TBoxBox");
    if (!box)
        return false;
    // The name has to be on the box before Extract runs, because Extract writes the "Title" line
    // from the box's secondary id.
    if (box.SecondaryID() != name) {
        box.PutSecondaryID(name);
        // The box now names its template: closing the document asks to
        // save that.
        map_->SetModified(true);
        if (changed)
            *changed = true;
    }
    std::vector<std::string> lines;
    bool renumbered = false;
    const bool extracted = Extract(lines, &renumbered);
    // Noted before the result is tested, since Extract can renumber layers and still return false.
    if (changed && renumbered)
        *changed = true;
    if (!extracted)
        return false;
    return library_.Add(name, std::move(lines));
}

void TTitleBoxTool::SaveTemplate()
{
    Global().TraceNote("TitleBoxTool.SaveTemplate()");
    const std::optional<std::string> typed =
        InputQuery({"Save Title Box Template ...", "Template Name :", "Untitled"});
    if (!typed)
        return;
    // The input box answers in UTF-8; template names are document texts.
    // The library reads a name back from its title line trimmed and up to
    // its first "|": the name is kept as it will read back, and a "|",
    // which would give the template another name, is refused.
    const std::string name(TrimControls(ToWindows1252(QString::fromStdString(*typed))));
    if (name.find('|') != std::string::npos) {
        ErrorMessage("The Template name \"" + name + "\" cannot hold \"|\".");
        return;
    }
    // A template text is a field between bars: a text of the box holding
    // one cannot be kept (the template would stop at its line).
    if (const std::string text = TextWithBar(); !text.empty()) {
        ErrorMessage("The Title Box text \"" + text +
                     "\" cannot be kept in a template: a template text cannot hold \"|\".");
        return;
    }
    if (!map_)
        return;
    // The box takes the template's name inside an undo step of the title
    // box, kept only when the name is new to it and the library was
    // written: a template that could not be kept leaves the box as it was.
    // The extraction turns a portrait sheet to landscape and back, which
    // marks the document: what counts is what stays changed.
    bool refused = false, written = false;
    // The returned bool decides whether the step is kept. Saving under a name that the box already
    // bears, with no layer renumbered, writes the library but leaves no step.
    InUndoStepIf(*map_, kTitleBoxStep, [&] {
        bool changed = false;
        if (!AddTemplate(name, &changed)) {
            refused = true;
            return false;
        }
        written = Write();
        // Takes the new template out again by its place at the end, so this depends on Add
        // appending to Items.
        if (!written)
            library_.Remove(int(library_.Items.size()) - 1);
        return written && changed;
    });
    if (refused)
        ErrorMessage("The Template name \"" + name + "\" has already been used.");
    else if (written)
        FillList();
}

// Returns the first offending text for the message. Empty can only mean that there is none, since
// a text that is found holds at least the bar.
std::string TTitleBoxTool::TextWithBar() const
{
    const IKrtObject layer = GetLayer(1);
    if (!layer)
        return {};
    TMapEnumerator e(map_->GetLayerObjects(layer));
    for (IKrtObject o = e.Next(); o; o = e.Next())
        if (o.ObjectType() == otText)
            if (const std::string text = o.Text().Text(); text.find('|') != std::string::npos)
                return text;
    return {};
}

void TTitleBoxTool::DeleteTemplate()
{
    Global().TraceNote("TitleBoxTool.DeleteTemplate()");
    const int index = Selected();
    if (index < 0)
        return;
    const std::string name = library_.Items[size_t(index)].Name;
    if (!AskYesNo("Are you sure that you want to removed the template \"" + name +
                  "\" from the Template Library?"))
        return;
    // A copy, because Remove destroys the entry. If the library cannot be written, the copy goes
    // back at the same index, and the list again shows the old order.
    const TTitleLibrary::TTemplate kept = library_.Items[size_t(index)];
    library_.Remove(index);
    if (!Write())
        library_.Items.insert(library_.Items.begin() + index, kept);
    FillList();
}

// --- Drawing -----------------------------------------------------------------------

bool TTitleBoxTool::BoxExists() const { return map_ && map_->FindObject("_TBoxBox"); }

bool TTitleBoxTool::Make()
{
    if (!map_)
        return false;
    const TTraceSteps trace("TitleBoxTool.Make()");
    // The content event is held while the layers are made and is fired once after the loop.
    map_->HoldEvent(meContentChanged);
    const IKrtObject theme = map_->FindGroup("Map Furniture");
    for (int i = 0; i < 5; ++i) {
        // A layer that already stands is left alone, so the fill and selection settings below go
        // only to layers made here.
        if (GetLayer(i))
            continue;
        const IKrtObject layer = MakeLayer(i, kLayerNames[i]);
        if (!layer)
            continue;
        if (i == 0)
            map_->SetLayerFill(layer, 0xFFFFFF, 0, 1);
        else if (i == 1)
            map_->SetLayerSelectable(layer, true);
        else if (i == 4)
            map_->SetLayerFill(layer, 0, 0, 1);
        // The "Map Furniture" group is optional; without it the new layers are simply not added to
        // a theme.
        if (theme)
            map_->AddLayerToTheme(theme, layer);
    }
    map_->HoldEvent(meNone);
    map_->FireEvent(meContentChanged);
    return true;
}

// Finds the lower left corner of a w by h box that touches the page margins at corner_. On a page
// with origin 0, width 10000 and a right margin of 500, all in map units, a box 3000 wide at a
// right corner gets x = 10000 - 500 - 3000 = 6500. The caller must have checked map_; x0 and y0
// stay untouched on false.
bool TTitleBoxTool::Origin(int32_t w, int32_t h, int32_t &x0, int32_t &y0) const
{
    const IKrtPage page = map_->GetPage();
    const double s = page.Scale() * UnitsPerCentimetre();
    const bool left = corner_ == tcBottomLeft || corner_ == tcTopLeft;
    const bool bottom = corner_ == tcBottomLeft || corner_ == tcBottomRight;
    const double x = left ? page.OriginX() + TemplateToMap(page.MarginLeft(), s)
                          : double(page.OriginX()) + page.Width() - TemplateToMap(page.MarginRight(), s) - w;
    const double y = bottom ? page.OriginY() + TemplateToMap(page.MarginBottom(), s)
                            : double(page.OriginY()) + page.Height() - TemplateToMap(page.MarginTop(), s) - h;
    if (!InRange(x) || !InRange(y))
        return false;
    x0 = int32_t(x);
    y0 = int32_t(y);
    return true;
}

bool TTitleBoxTool::DrawTitleBox()
{
    const TTraceSteps trace("TTitleBoxTool.DrawTitleBox()");
    const int index = Selected();
    bool ok = false;
    if (index >= 0) {
        const TTitleLibrary::TTemplate &t = library_.Items[size_t(index)];
        Global().TraceText("Template = " + t.Name);
        ok = Build(t.Lines, t.Name);
        // Looks for the box whatever Build returned: a template that stops at a later line has
        // often drawn its box already, and the view goes to it.
        if (const IKrtObject box = map_ ? map_->FindObject("_TBoxBox") : IKrtObject())
            map_->ZoomToObject(box, 1);
    }
    UpdateButtons();
    return ok;
}

bool TTitleBoxTool::Build(const std::vector<std::string> &lines, const std::string &name)
{
    const TTraceSteps trace("TitleBoxTool.Build()");
    if (!map_ || lines.empty())
        return false;
    // The layers are made inside the step, so that Undo takes them too.
    bool layersStand = true;
    // Asked before Make, as afterwards the layers would stand in any case. The answer decides
    // whether a step without a drawing is worth keeping.
    for (int i = 0; i < 5; ++i)
        layersStand = layersStand && GetLayer(i);
    bool drawable = true;
    bool ok = false;
    InUndoStepIf(*map_, kTitleBoxStep, [&] {
        Make();
        const double s = map_->GetPageScale();
        const double units = s * UnitsPerCentimetre();
        std::optional<TTitleElement> size;
        // The size is needed before anything is drawn, because the origin of a right or top corner
        // depends on it. Only the first SIZE line is looked at, and it is parsed by itself;
        // Process parses the whole template later.
        for (const std::string &line : lines) {
            if (TemplateKeyword(line) != "SIZE")
                continue;
            const TTitleParse one = ParseTemplate(name, {line});
            if (one.Error.empty() && !one.Elements.empty())
                size = one.Elements.front();
            break;
        }
        const double w = size ? TemplateToMap(size->X1, units) : 0;
        const double h = size ? TemplateToMap(size->Y1, units) : 0;
        // Written as !(units > 0) so that a NaN scale fails too.
        if (!size || !(units > 0) || !InRange(w) || !InRange(h)) {
            // Nothing drawn: a step only when it made the layers.
            drawable = false;
            return !layersStand;
        }
        scale_s_ = s;
        units_s_ = units;
        // The corner is worked out on the page as it stands, before Process turns it to landscape.
        ok = Origin(int32_t(w), int32_t(h), x0_, y0_);
        if (ok)
            ok = Process(lines, name);
        // The step is kept even when Process stops at a bad line, so Undo takes away the elements
        // drawn up to there.
        return true;
    });
    if (!drawable) {
        // Shown after the step has closed, so no message box waits inside an open undo step.
        ErrorMessage("The Title Box template \"" + name + "\" has no size that can be drawn.");
        return false;
    }
    return ok;
}

bool TTitleBoxTool::Process(const std::vector<std::string> &lines, const std::string &name)
{
    const TTraceSteps trace("TTitleBoxTool.Process()");
    Global().TraceText("Elements = " + std::to_string(lines.size()));
    // Templates are drawn on a landscape page; the page is put back as it
    // was, and the box keeps the scale its corner was worked out at.
    const IKrtPage saved = map_->GetPage();
    // Fetched a second time so that the change goes into this page and saved keeps the old
    // orientation for the end.
    IKrtPage page = map_->GetPage();
    page.PutIsPortrait(false);
    map_->SetPage(page);
    // Starts each template from the default font, so that nothing carries over from the last one
    // drawn.
    font_ = TFont{};
    const TTitleParse parsed = ParseTemplate(name, lines);
    std::string error = parsed.Error;
    // Elements that were parsed are drawn even when the parse reported an error; an element that
    // cannot be drawn ends the loop and its reason replaces the parse error. Line counts from 0,
    // the message from 1.
    for (const TTitleElement &e : parsed.Elements) {
        std::string why;
        if (!Draw(e, why)) {
            error = "Title box template \"" + name + "\", line " + std::to_string(e.Line + 1) + ": " + why;
            break;
        }
    }
    // The page goes back before the message is shown, so the user does not face a turned sheet
    // behind it.
    map_->SetPage(saved);
    if (!error.empty()) {
        Global().TraceText(error);
        ErrorMessage(error);
    }
    return error.empty();
}

// Template coordinates are hundredths of a page centimetre from the box's lower left corner. With
// units_s_ 1000 and x0_ 4000, an fx of 250 gives 250 * 1000 / 100 + 4000 = 6500. On false, x and y
// keep their values.
bool TTitleBoxTool::ReadPoint(double fx, double fy, int32_t &x, int32_t &y) const
{
    const double vx = std::nearbyint(fx * units_s_ / 100 + x0_);
    const double vy = std::nearbyint(fy * units_s_ / 100 + y0_);
    if (!InRange(vx) || !InRange(vy))
        return false;
    x = int32_t(vx);
    y = int32_t(vy);
    return true;
}

IKrtObject TTitleBoxTool::AddText(const std::string &text, int32_t x, int32_t y, int layer)
{
    const TFontSpec spec{font_.Name, font_.Size, font_.Colour};
    const IKrtObject o = map_->NewText(text, x, y, &spec, GetLayer(layer));
    // The font spec carries only name, size and colour, so the style is set afterwards. Its bits
    // are 1 bold, 2 underline and 4 italic, so 5 is bold italic; Extract writes the same bits.
    if (o && font_.Style != 0) {
        const IKrtText t = o.Text();
        const IStdFont f = t.Font();
        f.PutBold(font_.Style & 1);
        f.PutUnderline(font_.Style & 2);
        f.PutItalic(font_.Style & 4);
        t.PutFont(f);
        // The changed font goes into the text and the text back into the object, in that order.
        o.PutText(t);
    }
    return o;
}

// Tries the path as given, then the bare file name in the RasterLib folder, in the document's
// folder and among the program's files. The first hit wins, so a logo of the same name in
// RasterLib comes before the copy that CopyLogos put beside the document. The document's folder is
// skipped while the map has no file name.
std::string TTitleBoxTool::FindLogo(const std::string &file) const
{
    auto isFile = [](const std::string &path) { return QFileInfo(QString::fromStdString(path)).isFile(); };
    if (isFile(NativePath(file)))
        return NativePath(file);
    const std::string name = ExtractFileName(NativePath(file));
    if (name.empty())
        return {};
    const std::string library = Global().AppKey().GetString("RasterLib", "");
    if (!library.empty() && isFile(PathJoin(NativePath(library), name)))
        return PathJoin(NativePath(library), name);
    if (map_ && !map_->FileName.empty()) {
        const std::string here = PathJoin(ExtractFilePath(map_->FileName), name);
        if (isFile(here))
            return here;
    }
    // The logos that ship with the program's own templates.
    return FindProgramFile(name);
}

// Draws one element, or returns false with the reason in error, at which Process stops. It needs
// the fields that Build sets and the font left by the elements before it.
bool TTitleBoxTool::Draw(const TTitleElement &e, std::string &error)
{
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    const auto fail = [&error](std::string why) {
        error = std::move(why);
        return false;
    };
    switch (e.Kind) {
    case TTitleKind::Title:
        return true;
    case TTitleKind::Size: {
        if (!ReadPoint(e.X1, e.Y1, x1, y1))
            return fail("the size lies outside the map's coordinates.");
        const IKrtObject box = map_->AddPolyGeometry(Rectangle(x0_, y0_, x1, y1), GetLayer(0));
        // The other methods recognise the box by this id; without it BoxExists would be false and
        // the box could not be moved or saved.
        if (box)
            box.PutPrimaryID("_TBoxBox");
        if (e.Footer) {
            // The footer height is measured up from the bottom of the box: 150 at units_s_ 1000
            // lies 1500 map units above y0_.
            const double yf = y0_ + std::nearbyint(e.FooterHeight * units_s_ / 100);
            if (!InRange(yf))
                return fail("the footer lies outside the map's coordinates.");
            const IKrtObject foot =
                map_->AddPolyGeometry(Segment(x0_, int32_t(yf), x1, int32_t(yf)), GetLayer(4));
            if (foot)
                foot.PutPrimaryID("_TBoxFoot");
            DrawScaleBar();
        }
        return true;
    }
    case TTitleKind::Line:
        if (!ReadPoint(e.X1, e.Y1, x1, y1) || !ReadPoint(e.X2, e.Y2, x2, y2))
            return fail("the line lies outside the map's coordinates.");
        map_->AddPolyGeometry(Segment(x1, y1, x2, y2), GetLayer(2));
        return true;
    case TTitleKind::Font:
        // Stays in force for the texts that follow until the next font element.
        font_ = {e.Name, e.FontSize, e.FontStyle, 0};
        return true;
    case TTitleKind::Text: {
        std::string text = e.Name;
        std::string id;
        // The two placeholders become today's date and the drawing scale. The id marks the text,
        // so that UpdateDate or UpdateScale can rewrite it and Extract can turn it back into its
        // placeholder.
        if (text == "<Date>") {
            text = ShortDateToday();
            id = "_TBoxDate";
        } else if (text == "<Scale>") {
            text = "1 : " + ScaleText(scale_s_, 8);
            id = "_TBoxScale";
        }
        if (!ReadPoint(e.X1, e.Y1, x1, y1))
            return fail("the text lies outside the map's coordinates.");
        const IKrtObject o = AddText(text, x1, y1, 1);
        if (!o)
            return fail("the text could not be added.");
        const IKrtText t = o.Text();
        // A negative alignment means that the template gave none, and the text keeps the one it
        // was made with.
        if (e.Horizontal >= 0)
            t.PutHorizontalAlignment(e.Horizontal);
        if (e.Vertical >= 0)
            t.PutVerticalAlignment(e.Vertical);
        t.PutUseLayerColor(false);
        if (e.Colour)
            t.PutColor(*e.Colour);
        o.PutText(t);
        if (!id.empty())
            o.PutPrimaryID(id);
        return true;
    }
    case TTitleKind::Logo: {
        if (!ReadPoint(e.X1, e.Y1, x1, y1) || !ReadPoint(e.X2, e.Y2, x2, y2))
            return fail("the logo lies outside the map's coordinates.");
        const std::string found = FindLogo(e.Name);
        if (found.empty())
            return fail("the logo \"" + LogoText(e.Name) + "\" was not found.");
        const IKrtRaster r = IKrtRaster::New();
        r.PutOriginX(x1);
        r.PutOriginY(y1);
        // The element holds two opposite corners, and the raster takes an origin and an extent,
        // hence the differences.
        r.PutWidth(x2 - x1);
        r.PutHeight(y2 - y1);
        r.PutFileName(found);
        if (!map_->AddRasterOnLayer(r, GetLayer(3)))
            return fail("the logo \"" + LogoText(found) + "\" could not be added.");
        return true;
    }
    }
    return false;
}

// Works from the box and footer objects on the map, so Draw must have added both and given them
// their ids. Returns quietly when either is absent or no bar can be computed.
void TTitleBoxTool::DrawScaleBar()
{
    const IKrtObject box = map_->FindObject("_TBoxBox");
    const IKrtObject foot = map_->FindObject("_TBoxFoot");
    if (!box || !foot)
        return;
    const TRect b = BoundsOf(box);
    const TRect f = BoundsOf(foot);
    // The room offered to the bar is the strip below the footer line: the full width of the box,
    // and the height from its bottom to the footer.
    const std::optional<TScaleBar> bar = ComputeScaleBar(double(b.maxX) - b.minX, double(f.minY) - b.minY,
                                                         b.minX, b.minY, UnitsPerCentimetre());
    if (!bar)
        return;
    const IKrtObject layer = GetLayer(4);
    map_->AddPolyGeometry(Segment(bar->X1, bar->Ya, bar->X2, bar->Ya), layer);
    map_->AddPolyGeometry(Rectangle(bar->X1, bar->Yb, bar->X2, bar->Yb), layer);
    // One tick more than there are divisions, since both ends get one. An odd tick also draws the
    // block to its left: with four divisions, the first and third are blocks and the second and
    // fourth stay open.
    for (int j = 0; j <= bar->Divisions; ++j) {
        const int32_t u = bar->X1 + j * bar->Step;
        map_->AddPolyGeometry(Segment(u, bar->Ya, u, bar->Yc), layer);
        if (j % 2 == 1)
            map_->AddPolyGeometry(Rectangle(u - bar->Step, bar->Ya, u, bar->Yb), layer);
    }
    // This replaces the template's current font, so a text that follows the size line with no font
    // line between is drawn in Arial 6.
    font_ = {"Arial", 6, 0, 0};
    AddText("0", bar->X1, bar->YText, 4);
    const IKrtObject label = AddText(FormatFixed(bar->Metres, 0) + "m", bar->X2, bar->YText, 4);
    if (label)
        map_->SetTextStyle(label, 0, 2, 3, 0);
}

bool TTitleBoxTool::Relocate() { return Relocate(true); }

// Pass false when the caller has already opened an undo step, as PageSettingsChanged does. The
// result is true also when the box stood in the right place and nothing moved.
bool TTitleBoxTool::Relocate(bool ownStep)
{
    const TTraceSteps trace("TitleBoxTool.Relocate()");
    const IKrtObject box = map_ ? map_->FindObject("_TBoxBox") : IKrtObject();
    if (!box)
        return false;
    const TRect b = BoundsOf(box);
    int32_t x0 = 0, y0 = 0;
    const int saved = corner_;
    // Codes 0 and 2 are left corners, any other a right one; 0 and 1 bottom.
    if (corner_ < tcBottomLeft || corner_ > tcTopRight)
        corner_ = tcTopRight;
    const bool ok = Origin(b.maxX - b.minX, b.maxY - b.minY, x0, y0);
    corner_ = saved;
    if (ok && (x0 != b.minX || y0 != b.minY)) {
        if (ownStep)
            map_->BeginUndoStep();
        // From one end of the coordinates to the other is wider than 32 bits.
        const int64_t dx = int64_t(x0) - b.minX, dy = int64_t(y0) - b.minY;
        // Moves all that lies in the five layers by one offset, so the parts keep their places
        // relative to each other, and anything else put on these layers moves along.
        for (int i = 0; i < 5; ++i)
            if (const IKrtObject layer = GetLayer(i)) {
                TMapEnumerator e(map_->GetLayerObjects(layer));
                for (IKrtObject o = e.Next(); o; o = e.Next())
                    MoveKrtObjectBy(o, dx, dy);
            }
        if (ownStep)
            map_->EndUndoStep(kTitleBoxStep);
        // Keeps the stored origin in line with the box, since ReadPoint measures from it.
        x0_ = x0;
        y0_ = y0;
    }
    return ok;
}

void TTitleBoxTool::Remove()
{
    const TTraceSteps trace("TitleBoxTool.Remove()");
    // Nothing to remove (a caller that skips the command's enabled state):
    // no step, as an empty one would wipe the Redo history.
    const auto holdsAny = [this] {
        for (int i = 4; i >= 0; --i)
            if (const IKrtObject layer = GetLayer(i);
                layer && !ObjectsOf(map_->GetLayerObjects(layer)).empty())
                return true;
        return false;
    };
    if (map_ && holdsAny()) {
        map_->HoldEvent(meSelectionChanged);
        // The selection is dropped before the deletion, so none of the objects about to go is
        // still selected.
        map_->SetCommand(mCmdDeselect);
        map_->BeginUndoStep();
        // Only the objects are deleted; the layers stay, and a later Make finds them standing. The
        // loop runs over the result of ObjectsOf, not over an enumerator of the layer that is
        // being emptied.
        for (int i = 4; i >= 0; --i)
            if (const IKrtObject layer = GetLayer(i))
                for (const IKrtObject &o : ObjectsOf(map_->GetLayerObjects(layer)))
                    map_->DeleteObject(o);
        map_->EndUndoStep(kTitleBoxRemovalStep);
        map_->HoldEvent(meNone);
        map_->FireEvent(meObjectsRemoved);
    }
}

// Renumbers the layers that follow the tool's own five in its numbering, up to the first free
// number. With layers at 5 and 6 and none at 7, both are renumbered and the result is true; with 5
// free, nothing is.
bool TTitleBoxTool::AuditLayers()
{
    const TTraceSteps trace("TitleBoxTool.AuditLayers()");
    bool any = false;
    for (int i = 5; i < 256; ++i) {
        const IKrtObject layer = GetLayer(i);
        if (!layer)
            break;
        map_->RenumberLayer(layer);
        Global().TraceText(layer.Layer().Name() + " : Renumbered");
        any = true;
    }
    return any;
}

// The reverse of Process: writes the lines from which the box can be drawn again. Without a box it
// returns false and leaves lines as they were.
bool TTitleBoxTool::Extract(std::vector<std::string> &lines, bool *renumbered)
{
    Global().TraceEntry("TitleBoxTool.Extract()");
    const IKrtObject box = map_ ? map_->FindObject("_TBoxBox") : IKrtObject();
    // Runs before the test for a box, so *renumbered can be true although the method returns
    // false.
    const bool audited = map_ && AuditLayers();
    if (renumbered)
        *renumbered = audited;
    if (!box) {
        Global().TraceExit("TitleBoxTool.Extract()");
        return false;
    }
    lines.clear();
    const double s = map_->GetPageScale() * UnitsPerCentimetre();
    // The box is read on a landscape sheet, as templates are drawn; a sheet
    // that stands so is left untouched.
    const IKrtPage saved = map_->GetPage();
    const bool turned = saved.IsPortrait();
    if (turned) {
        IKrtPage page = map_->GetPage();
        page.PutIsPortrait(false);
        map_->SetPage(page);
    }
    // Turns a distance in map units into template units at the page's present scale, the opposite
    // way to ReadPoint.
    auto P = [s](double d) { return std::to_string(MapToTemplate(d, s)); };

    const TRect b = BoundsOf(box);
    const int32_t x0 = b.minX, y0 = b.minY;
    // The last two fields of the size line: a flag for the footer and its height above the bottom
    // of the box.
    std::string footer = "0|0";
    if (const IKrtObject foot = map_->FindObject("_TBoxFoot"))
        footer = "1|" + P(double(BoundsOf(foot).minY) - y0);
    lines.push_back("Title = " + box.SecondaryID());
    lines.push_back("Size = " + P(double(b.maxX) - b.minX) + "|" + P(double(b.maxY) - b.minY) + "|" + footer);

    if (const IKrtObject layer = GetLayer(2)) {
        TMapEnumerator e(map_->GetLayerObjects(layer));
        for (IKrtObject o = e.Next(); o; o = e.Next()) {
            if (o.ObjectType() != otPolyline)
                continue;
            TPoly poly;
            FromKrtPoly(poly, o.Poly());
            if (poly.Count() < 1)
                continue;
            // A template line has two ends, so only the first and last points are written; a
            // polyline with points between them becomes one straight line.
            const TPoint &a = poly.Get(0), &z = poly.Get(poly.Count() - 1);
            lines.push_back("Line=" + P(double(a.x) - x0) + "|" + P(double(a.y) - y0) + "|" +
                            P(double(z.x) - x0) + "|" + P(double(z.y) - y0));
        }
    }
    if (const IKrtObject layer = GetLayer(1)) {
        TMapEnumerator e(map_->GetLayerObjects(layer));
        for (IKrtObject o = e.Next(); o; o = e.Next()) {
            if (o.ObjectType() != otText)
                continue;
            const IKrtText t = o.Text();
            std::string text = t.Text();
            const std::string id = o.PrimaryID();
            // Writes the placeholder in place of the shown value, so that a box drawn from the
            // template gets the date and scale of its own time.
            if (id == "_TBoxDate")
                text = "<Date>";
            else if (id == "_TBoxScale")
                text = "<Scale>";
            if (const IStdFont f = t.Font()) {
                const int style = (f.Bold() ? 1 : 0) + (f.Underline() ? 2 : 0) + (f.Italic() ? 4 : 0);
                // Each text with a readable font gets a font line just before it, since a font
                // element rules the texts after it.
                lines.push_back("Font=" + f.Name() + "|" + std::to_string(f.Size()) + "|" +
                                std::to_string(style));
            }
            const IKrtPoint at = t.Position();
            const int32_t vertical = t.VerticalAlignment();
            // Bottom, middle and top (4, 1 and 3) become rows 0, 1 and 2, and the digit adds the
            // horizontal code: centred at the top is 1 + 3 * 2 = 7, right at the bottom is 2.
            const int row = vertical == 4 ? 0 : vertical == 3 ? 2 : vertical;
            const int digit = t.HorizontalAlignment() + 3 * row;
            // A template text must stay on one line, so its breaks are encoded; the alignment
            // digit and the colour are added after that.
            lines.push_back(
                EncodeBreaks("Text=" + text + "|" + P(double(at.x()) - x0) + "|" + P(double(at.y()) - y0)) +
                "|" + std::to_string(digit) + "|" + HexColour(t.Color()));
        }
    }
    if (const IKrtObject layer = GetLayer(3)) {
        TMapEnumerator e(map_->GetLayerObjects(layer));
        for (IKrtObject o = e.Next(); o; o = e.Next()) {
            if (o.ObjectType() != otRaster)
                continue;
            const IKrtRaster r = o.Raster();
            lines.push_back("Logo=" + P(double(r.OriginX()) - x0) + "|" + P(double(r.OriginY()) - y0) + "|" +
                            P(double(r.OriginX()) + r.Width() - x0) + "|" +
                            P(double(r.OriginY()) + r.Height() - y0) + "|" + r.FileName());
        }
    }
    Global().TraceText("Elements = " + std::to_string(lines.size()));
    // The corner from the box origin against the page centre.
    const auto [cx, cy] = map_->PageCentre();
    // Gives 0 to 3 for bottom left, bottom right, top left and top right. It is judged by the
    // box's lower left corner, not its middle, and while a portrait sheet is still turned. A box
    // origin right of the centre and above it gives 1 + 2 = 3.
    corner_ = (x0 < cx ? 0 : 1) + (y0 < cy ? 0 : 2);
    if (turned)
        map_->SetPage(saved);
    Global().TraceExit("TitleBoxTool.Extract()");
    return true;
}

// --- Page settings and map events -------------------------------------------------

void TTitleBoxTool::PageSettingsChanged(bool fromCombo)
{
    // The filling_ test stops the changes that RefreshPage makes to the controls from coming back
    // as user input.
    if (!map_ || !portrait_ || filling_)
        return;
    IKrtPage page = map_->GetPage();
    // Taken before the change, so that CentrePage can put the turned or rescaled page back around
    // the same point.
    const auto [cx, cy] = map_->PageCentre();
    const bool portrait = page.IsPortrait();
    const double scale = page.Scale();
    page.PutIsPortrait(portrait_->isChecked());
    if (fromCombo) {
        double typed = 0;
        const QString entered = scale_->currentText().trimmed();
        const std::string text = entered.toStdString();
        // !(typed > 0) turns away zero, negative numbers and NaN. Up to here only the local page
        // was changed, so returning leaves the map as it was.
        if (!ParseDecimal(text, typed) || !(typed > 0) || typed > 1e9) {
            ErrorMessage("Page Scale value is not a valid number.");
            RefreshPage();
            // The scale box, showing the page's scale again, is where the
            // user types the scale anew.
            scale_->setFocus();
            return;
        }
        // The scale as shown, confirmed untouched, is no new scale.
        if (shownScale_.isEmpty() || entered != shownScale_) {
            // The page keeps its scale, without a word, when the new one
            // would take it past the map's coordinates or leave it next to
            // no extent: the user is told, as for a number that is none.
            const int64_t width = page.Width(), height = page.Height();
            const double was = page.Scale();
            page.PutScale(typed);
            const bool unchanged = page.Width() == width && page.Height() == height;
            // The middle part is the growth to be expected. At width 21000 and scale 1000, a typed
            // 1000.05 changes it by about 1, which rounding may swallow, so an unchanged size
            // proves nothing. A typed 2000 should add 21000, and an unchanged size then means a
            // refusal. The test of was comes first and keeps the division from a zero scale.
            const bool wouldChange = !(was > 0) || std::fabs(double(width) * (typed / was - 1)) >= 2 ||
                                     std::fabs(double(height) * (typed / was - 1)) >= 2;
            if (unchanged && wouldChange) {
                ErrorMessage("Page Scale value is not a valid number.");
                RefreshPage();
                scale_->setFocus();
                return;
            }
        }
    }
    // Nothing to do when both values stand as before, so no step is opened and the page is not set
    // again.
    if (page.IsPortrait() == portrait && page.Scale() == scale)
        return;
    const WaitCursor hourglass;
    // With a box, the turned or rescaled page, its centring and the box's
    // move are one step: the page is read again inside it, so that Undo
    // puts it back too, the sheet turned with it.
    const bool box = BoxExists();
    if (box) {
        map_->BeginUndoStep();
        const IKrtPage inStep = map_->GetPage();
        inStep.PutIsPortrait(page.IsPortrait());
        inStep.PutScale(page.Scale());
        // From here on page is the one read inside the step, and SetPage below gets that one.
        page = inStep;
    }
    map_->SetPage(page);
    map_->CentrePage(cx, cy);
    if (box) {
        // False, because the step opened above is still running and must also hold the move.
        Relocate(false);
        map_->EndUndoStep(kTitleBoxStep);
    }
    RefreshPage();
}

// Finds the text by the id that Draw gave it; a map without such a text is left alone.
void TTitleBoxTool::UpdateDate(TPMap &map)
{
    // A date that already reads today is left alone: a print is no change
    // to the document.
    if (const IKrtObject date = map.FindObject("_TBoxDate"))
        PutTextIfChanged(date, ShortDateToday());
}

void TTitleBoxTool::OnPrint(TPMap &map)
{
    // Printing changes the date only when the user has turned this option on.
    if (Global().GetOption(kOptionUpdateTitleBoxDate))
        UpdateDate(map);
}

void TTitleBoxTool::UpdateScale(TPMap &map)
{
    const double s = map.GetPageScale();
    if (const IKrtObject text = map.FindObject("_TBoxScale"))
        PutTextIfChanged(text, "1 : " + ScaleText(s, 6));
}

// Puts the logos into the saved document's folder, where FindLogo looks by bare file name. The
// rasters keep the path they have.
void TTitleBoxTool::CopyLogos(TPMap &map)
{
    namespace fs = std::filesystem;
    if (map.FileName.empty())
        return;
    const IKrtObject layer = map.GetLayerByNumber(LayerCode(3));
    if (!layer)
        return;
    const fs::path folder = fs::path(ExtractFilePath(map.FileName));
    TMapEnumerator e(map.GetLayerObjects(layer));
    for (IKrtObject o = e.Next(); o; o = e.Next()) {
        if (o.ObjectType() != otRaster)
            continue;
        // With an error code, is_regular_file reports a bad path as false and does not throw, so a
        // logo whose file is gone is passed over and the others are still copied.
        std::error_code ec;
        const fs::path source = NativePath(o.Raster().FileName());
        // A logo already in the document's folder stays as it is.
        if (fs::is_regular_file(source, ec))
            CopyFileOver(source.string(), (folder / source.filename()).string());
    }
}
