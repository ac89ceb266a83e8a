#include "editor/shell/layers/layer_model.h"

#include "editor/shell/map/map_scopes.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/map/trace_scope.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <tuple>

namespace {

// The properties that carry one member of the layer or of its line style
// as it is, by the member's name, in the value field of its kind.
enum class TMemberField : uint8_t { Integer, Real, Flag, Colour };
struct TLayerMember {
    uint8_t Id;
    const char *Name;
    bool OfLineStyle;
    TMemberField Field;
};
constexpr TLayerMember kLayerMembers[] = {
    {lpNumber, "Number", false, TMemberField::Integer},
    {lpFromScale, "VisibleFromScale", false, TMemberField::Real},
    {lpToScale, "VisibleToScale", false, TMemberField::Real},
    {lpTransparency, "Transparency", false, TMemberField::Integer},
    {lpVisible, "Visible", false, TMemberField::Flag},
    {lpSelectable, "Selectable", false, TMemberField::Flag},
    {lpActive, "Active", false, TMemberField::Flag},
    {lpLineWidth, "Width", true, TMemberField::Integer},
    {lpWidthInUnits, "WidthInUnits", true, TMemberField::Flag},
    {lpLineColour, "Color", true, TMemberField::Colour},
    {lpLineStyle, "Style", true, TMemberField::Integer},
    {lpFillColour, "FillColor", false, TMemberField::Colour},
    {lpNoFill, "NoFillColor", false, TMemberField::Flag},
    {lpHatch, "FillHatch", false, TMemberField::Integer},
};

const TLayerMember *LayerMemberOf(uint8_t id)
{
    const auto *m = std::find_if(std::begin(kLayerMembers), std::end(kLayerMembers),
                                 [id](const TLayerMember &member) { return member.Id == id; });
    return m == std::end(kLayerMembers) ? nullptr : m;
}

void ReadMember(const KrtDispatch &owner, const TLayerMember &m, TLayerPropertyValue &v)
{
    if (m.Field == TMemberField::Real)
        v.Real = owner.GetDouble(m.Name);
    else if (m.Field == TMemberField::Flag)
        v.Flag = owner.GetBool(m.Name);
    else
        (m.Field == TMemberField::Colour ? v.Colour : v.Integer) = owner.GetLong(m.Name);
}

void WriteMember(const KrtDispatch &owner, const TLayerMember &m, const TLayerPropertyValue &v)
{
    if (m.Field == TMemberField::Real)
        owner.PutDouble(m.Name, v.Real);
    else if (m.Field == TMemberField::Flag)
        owner.PutBool(m.Name, v.Flag);
    else
        owner.PutLong(m.Name, m.Field == TMemberField::Colour ? v.Colour : v.Integer);
}

bool IsPrivateName(const std::string &name) { return !name.empty() && name[0] == '_'; }

// Nothing but blanks (or nothing at all).
bool IsBlank(const std::string &s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

} // namespace

namespace {

// Each control character a blank.
std::string BlankControls(std::string text)
{
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return text;
}

} // namespace

std::string LayerNameOf(const std::string &text) { return BlankControls(text.substr(0, kLayerNameLength)); }

// --- Scale ranges --------------------------------------------------------------------

int32_t ScaleDenominator(double s)
{
    if (s == 0 || !std::isfinite(s))
        return 1;
    const double d = std::nearbyint(1.0 / s);
    if (!(d < double(std::numeric_limits<int32_t>::max())))
        return std::numeric_limits<int32_t>::max();
    if (d < 1)
        return 1;
    return int32_t(d);
}

namespace {

// A range group's ends as a layer's scale fractions. The group's unbounded
// ends (a "from" of 1, a "to" of 1000000, where layers without a limit are
// put) go back as no limit: as fractions they would hide the layer past 1:1
// and past 1:1 000 000 under a heading that says it shows at every scale.
double RangeFromScale(int32_t from) { return from <= 1 ? 0.0 : 1.0 / from; }
double RangeToScale(int32_t to) { return to == 1000000 || to <= 1 ? 0.0 : 1.0 / to; }

} // namespace

std::string RangeText(int32_t from, int32_t to)
{
    if (from == 1 && to > 999999)
        return "Visible at all Scales";
    std::string s = "1:" + std::to_string(from);
    if (to < 1000000)
        s += " - 1:" + std::to_string(to);
    else
        s += " to infinity";
    return s;
}

void TRangeLists::ClearLayers()
{
    for (auto &r : Items)
        r->Clear();
}

TRangeList *TRangeLists::Find(int32_t from, int32_t to) const
{
    TRangeList *found = nullptr;
    for (auto &r : Items)
        if (r->From == from && r->To == to)
            found = r.get();
    return found;
}

void TRangeLists::AddLayer(const IKrtObject &object, const IKrtLayer &layer)
{
    const int32_t from = ScaleDenominator(layer.VisibleFromScale());
    int32_t to = ScaleDenominator(layer.VisibleToScale());
    if (to == 1)
        to = 1000000;
    TRangeList *group = Find(from, to);
    if (!group) {
        auto made = std::make_unique<TRangeList>();
        made->From = from;
        made->To = to;
        group = made.get();
        Items.push_back(std::move(made));
        for (size_t i = Items.size() - 1; i > 0; --i) {
            const TRangeList &a = *Items[i - 1];
            const TRangeList &b = *Items[i];
            if (b.To < a.To || (b.To == a.To && b.From < a.From))
                std::swap(Items[i - 1], Items[i]);
        }
    }
    group->AddItem(object);
}

// --- Themes --------------------------------------------------------------------------

void TThemeList::Refresh()
{
    Clear();
    Name = Group.Group().Name();
    const bool debug = Global().DebugMode();
    ForEachObject(Group.Group().Objects(), [&](const IKrtObject &o) {
        if (o.ObjectType() == otLayer) {
            const std::string name = o.Layer().Name();
            if (!name.empty() && (!IsPrivateName(name) || debug))
                AddItem(o);
        }
        return true;
    });
    Valid = true;
}

void TThemeLists::AddOrRefresh(const IKrtObject &group)
{
    const int32_t handle = group.hObject();
    TThemeList *match = nullptr;
    for (auto &t : Items)
        if (t->Group && t->Group.hObject() == handle)
            match = t.get();
    if (!match) {
        auto made = std::make_unique<TThemeList>();
        made->Group = group;
        match = made.get();
        Items.push_back(std::move(made));
    }
    match->Group = group;
    match->Refresh();
}

void TThemeLists::SetExpanded(bool on)
{
    Expanded = on;
    for (auto &t : Items)
        t->Expanded = on;
}

void TThemeLists::Build(TPMap &map)
{
    for (auto &t : Items) {
        t->Clear();
        t->Valid = false;
    }
    const IKrtObject root = map.GetRootGroup();
    if (root) {
        AddOrRefresh(root);
        ForEachObject(root.Group().Objects(), [&](const IKrtObject &o) {
            if (o.ObjectType() == otGroup)
                AddOrRefresh(o);
            return true;
        });
    }
    if (!root) {
        Items.clear();
        return;
    }
    // "Root" is entry 0.
    const int32_t rootHandle = root.hObject();
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i]->Valid && Items[i]->Group.hObject() == rootHandle) {
            std::rotate(Items.begin(), Items.begin() + long(i), Items.begin() + long(i) + 1);
            break;
        }
    for (size_t i = Items.size(); i-- > 1;)
        if (!Items[i]->Valid)
            Items.erase(Items.begin() + long(i));
    // The other themes by name; themes of one name keep their order.
    std::stable_sort(Items.begin() + 1, Items.end(),
                     [](const auto &a, const auto &b) { return a->Name < b->Name; });
}

// --- The model -----------------------------------------------------------------------

TLayerListModel::TLayerListModel() = default;

TLayerListModel::~TLayerListModel()
{
    if (map_)
        map_->Registry.Unsubscribe(this);
    if (view_)
        view_->OnGone = nullptr;
}

void TLayerListModel::OnMapChanged(void *data, TPMap &) { static_cast<TLayerListModel *>(data)->Rebuild(); }

void TLayerListModel::OnLayerNotRemoved(void *, TPMap &sender)
{
    InfoMessage("The layer \"" + sender.LayerArgs.Name + "\" could not be removed.");
}

void TLayerListModel::NotifyChanged()
{
    if (Changed)
        Changed();
    if (Properties.RowsChanged)
        Properties.RowsChanged();
}

void TLayerListModel::Bind(TPMap *map, TLayerView *view)
{
    if (map_ && map_ != map)
        map_->Registry.Unsubscribe(this);
    const bool fresh = map && map != map_;
    if (view_ && view_ != view)
        view_->OnGone = nullptr;
    map_ = view ? map : nullptr;
    view_ = map_ ? view : nullptr;
    if (view_)
        view_->OnGone = [this] {
            // The document's map is gone already: nothing of it is touched.
            map_ = nullptr;
            view_ = nullptr;
            rows_.clear();
            selected_.clear();
            focused_ = -1;
            NotifyChanged();
        };
    if (fresh && map_) {
        for (int n : {meContentChanged, meObjectsRemoved, meActiveLayerChanged, mePasteHerePlaced})
            map_->Subscribe(n, &TLayerListModel::OnMapChanged, this);
        map_->Subscribe(meLayerDeleteRefused, &TLayerListModel::OnLayerNotRemoved, this);
    }
    rows_.clear();
    selected_.clear();
    focused_ = -1;
    TopRow = 0;
    Display();
}

void TLayerListModel::SetMode(uint8_t mode)
{
    if (!view_ || mode < ldmLayers || mode > ldmRanges || mode == view_->Mode)
        return;
    // The dialog's changes are for the rows of this mode: it is closed first,
    // asking to save them; kept open (a field the user must mend), the mode
    // stays.
    if (Properties.Close && !Properties.Close())
        return;
    view_->Mode = mode;
    Display();
}

void TLayerListModel::Build()
{
    const TTraceScope trace("TLayerList.Build()");
    if (!view_)
        return;
    view_->Layers.Clear();
    view_->Ranges.ClearLayers();
    if (!map_)
        return;
    view_->Themes.Build(*map_);
    const bool all = Global().DebugMode() || Global().OfficeMode();
    std::vector<IKrtObject> purge;
    IKrtObject active;
    ForEachObject(map_->Control().MapLayers(), [&](const IKrtObject &o) {
        const IKrtLayer l = o.Layer();
        const std::string name = l.Name();
        if (name == " ")
            purge.push_back(o);
        else if (!name.empty() && (!IsPrivateName(name) || all)) {
            view_->Layers.AddItem(o);
            view_->Ranges.AddLayer(o, l);
        }
        if (name != " " && l.Active())
            active = o;
        return true;
    });
    if (!active || active.Layer().Number() == kPageOutlineLayer)
        map_->SetActiveLayer(map_->GetLayerByNumber(kPenParkingLayer));
    if (!purge.empty()) {
        Global().TraceNote("Purging " + std::to_string(purge.size()) + " blank layers");
        map_->HoldEvent(meObjectsRemoved);
        for (const IKrtObject &o : purge)
            map_->DeleteObject(o);
        map_->HoldEvent(0);
    }
}

void TLayerListModel::Display()
{
    // The selection is kept for the rows that are still there (those that
    // a rebuild took away are held by their keys).
    TSelectionKeys keys = rows_.empty() ? std::move(kept_) : SelectionKeys();
    kept_ = {};
    if (CancelRename)
        CancelRename();
    rows_.clear();
    selected_.clear();
    focused_ = -1;
    const TTraceScope trace("TLayerList.Display()");
    const std::set<int32_t> &layers = keys.layers;
    const std::set<const void *> &headings = keys.headings;
    rows_.clear();
    selected_.clear();
    focused_ = -1;
    if (view_ && map_) {
        if (view_->Mode == ldmNone) {
            Build();
            view_->Mode = Global().GetOption(kOptionLayersByTheme) ? ldmThemes : ldmLayers;
            view_->Themes.SetExpanded(Global().GetOption(kOptionThemesExpanded));
        }
        auto addLayers = [&](const TKRTList &list) {
            for (int i = 0; i < list.Count(); ++i)
                rows_.push_back({TLayerRow::Layer, list.GetItem(i), nullptr, nullptr});
        };
        if (view_->Mode == ldmLayers)
            addLayers(view_->Layers);
        else if (view_->Mode == ldmThemes)
            for (auto &t : view_->Themes.Items) {
                rows_.push_back({TLayerRow::Theme, {}, t.get(), nullptr});
                if (t->Expanded)
                    addLayers(*t);
            }
        else if (view_->Mode == ldmRanges)
            for (auto &r : view_->Ranges.Items) {
                rows_.push_back({TLayerRow::Range, {}, nullptr, r.get()});
                if (r->Expanded)
                    addLayers(*r);
            }
    }
    selected_.assign(rows_.size(), 0);
    for (size_t i = 0; i < rows_.size(); ++i) {
        const TLayerRow &row = rows_[i];
        if (row.kind == TLayerRow::Layer)
            selected_[i] = layers.count(row.object.hObject()) ? 1 : 0;
        else
            selected_[i] = headings.count(row.kind == TLayerRow::Theme ? static_cast<const void *>(row.theme)
                                                                       : row.range);
    }
    TopRow = std::clamp(TopRow, 0, std::max(0, RowCount() - 1));
    NotifyChanged();
}

void TLayerListModel::Rebuild()
{
    // The rows go before the list is built again: they may show a layer or
    // a heading the change removed, and building writes trace lines, which
    // let pending events (a paint, a read-out of the rows) run. The
    // selection comes back for the rows that are still there.
    kept_ = SelectionKeys();
    rows_.clear();
    selected_.clear();
    focused_ = -1;
    Build();
    Display();
}

TLayerListModel::TSelectionKeys TLayerListModel::SelectionKeys() const
{
    TSelectionKeys keys;
    for (int r : SelectedRows()) {
        const TLayerRow &row = rows_[size_t(r)];
        if (row.kind == TLayerRow::Layer)
            keys.layers.insert(row.object.hObject());
        else
            keys.headings.insert(row.kind == TLayerRow::Theme ? static_cast<const void *>(row.theme)
                                                              : row.range);
    }
    return keys;
}

// --- Selection -----------------------------------------------------------------------

bool TLayerListModel::IsSelected(int row) const
{
    return row >= 0 && row < int(selected_.size()) && selected_[size_t(row)];
}

int TLayerListModel::SelectedCount() const { return int(std::count(selected_.begin(), selected_.end(), 1)); }

std::vector<int> TLayerListModel::SelectedRows() const
{
    std::vector<int> out;
    for (size_t i = 0; i < selected_.size(); ++i)
        if (selected_[i])
            out.push_back(int(i));
    return out;
}

void TLayerListModel::ClearSelection() { std::fill(selected_.begin(), selected_.end(), 0); }

void TLayerListModel::SelectOnly(int row)
{
    ClearSelection();
    if (row >= 0 && row < RowCount()) {
        selected_[size_t(row)] = 1;
        focused_ = row;
        anchor_ = row;
    }
}

void TLayerListModel::ClickSelect(int row, bool ctrl, bool shift)
{
    if (row < 0 || row >= RowCount())
        return;
    if (shift && anchor_ >= 0 && anchor_ < RowCount()) {
        if (!ctrl)
            ClearSelection();
        for (int i = std::min(anchor_, row); i <= std::max(anchor_, row); ++i)
            selected_[size_t(i)] = 1;
        focused_ = row;
    } else if (ctrl) {
        selected_[size_t(row)] = !selected_[size_t(row)];
        focused_ = row;
        anchor_ = row;
    } else
        SelectOnly(row);
}

void TLayerListModel::TidySelection()
{
    const std::vector<int> sel = SelectedRows();
    if (sel.size() < 2)
        return;
    // Headings chosen after the first row are let go only where layer rows
    // are chosen with them, and headings of one kind: rows of headings alone
    // stay chosen.
    bool layers = false, themes = false, ranges = false;
    for (size_t i = 1; i < sel.size(); ++i) {
        const auto kind = rows_[size_t(sel[i])].kind;
        layers |= kind == TLayerRow::Layer;
        themes |= kind == TLayerRow::Theme;
        ranges |= kind == TLayerRow::Range;
    }
    if (!layers || themes == ranges)
        return;
    for (size_t i = 1; i < sel.size(); ++i)
        if (rows_[size_t(sel[i])].kind != TLayerRow::Layer)
            selected_[size_t(sel[i])] = 0;
}

// --- Drawing -------------------------------------------------------------------------

TLayerRowLook TLayerListModel::LookOf(int row)
{
    TLayerRowLook look;
    if (row < 0 || row >= RowCount())
        return look;
    const TLayerRow &r = rows_[size_t(row)];
    if (r.kind == TLayerRow::Layer) {
        // An undo may take the layer away before the list hears of it, and
        // the trace lines of the handlers in between let a paint or a
        // read-out of the rows run: such a row shows nothing until the list
        // is built again.
        if (!map_ || map_->Control().MapLayers().Item(r.object.hObject()).ObjectType() != otLayer)
            return look;
        const IKrtLayer l = r.object.Layer();
        look.FirstGlyph = l.Active()    ? kLayerGlyphActive
                          : l.Visible() ? kLayerGlyphVisible
                                        : kLayerGlyphHidden;
        look.SecondGlyph = l.Selectable() ? kLayerGlyphSelectable : kLayerGlyphUnselectable;
        look.Swatch = true;
        look.LineColour = l.LineStyle().Color();
        look.FillColour = l.FillColor();
        RecordCustomColour(look.LineColour);
        RecordCustomColour(look.FillColour);
        look.Text = l.Number() == kPageOutlineLayer ? "Page Outline" : l.Name();
    } else {
        const bool expanded = r.kind == TLayerRow::Theme ? r.theme->Expanded : r.range->Expanded;
        look.FirstGlyph = expanded ? kLayerGlyphExpanded : kLayerGlyphCollapsed;
        look.Bold = true;
        look.Text = r.kind == TLayerRow::Theme ? r.theme->Name : RangeText(r.range->From, r.range->To);
    }
    return look;
}

void TLayerListModel::RecordCustomColour(int32_t colour)
{
    static constexpr int32_t kBasic[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00,
                                         0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
    colour &= 0xFFFFFF;
    if (std::find(std::begin(kBasic), std::end(kBasic), colour) != std::end(kBasic))
        return;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06X", unsigned(colour));
    for (const std::string &e : customColours_)
        if (e.find(hex) != std::string::npos)
            return;
    if (customColours_.size() < 16)
        customColours_.push_back(std::string("Color") + char('A' + customColours_.size()) + "=" + hex);
    else
        customColours_[15] = std::string("ColorP=") + hex;
}

// --- Mouse ---------------------------------------------------------------------------

int TLayerListModel::RowAt(int y) const
{
    if (y < 0)
        return -1;
    const int row = TopRow + y / kLayerRowHeight;
    return row < RowCount() ? row : -1;
}

void TLayerListModel::MouseDown(int x, int y, bool left, bool ctrl, bool shift)
{
    if (!map_)
        return;
    downX_ = x;
    downY_ = y;
    leftDown_ = left;
    glyphArea_ = x < kLayerNameLeft;
    dragging_ = false;
    const int row = RowAt(y);
    // The list's own selection first, as a list box makes it; a Ctrl click
    // on a glyph leaves the selection for the glyph to act on.
    // A plain press on a row of a wider selection keeps the selection until
    // the release, so that the selection can be dragged.
    pendingSelect_ = -1;
    if (row >= 0 && !ctrl && !shift && IsSelected(row) && SelectedCount() > 1) {
        pendingSelect_ = row;
        focused_ = row;
    } else if (row >= 0 && !(ctrl && x < 32 && rows_[size_t(row)].kind == TLayerRow::Layer))
        ClickSelect(row, ctrl, shift);
    if (!left || row < 0)
        return;
    TLayerRow &r = rows_[size_t(row)];
    if (r.kind == TLayerRow::Layer) {
        const IKrtObject o = r.object;
        IKrtLayer l = o.Layer();
        if (x < 16) {
            if (ctrl) {
                const bool value = !l.Visible();
                for (int s : SelectedRows())
                    if (rows_[size_t(s)].kind == TLayerRow::Layer)
                        SetLayerFlag(rows_[size_t(s)].object, TLayerFlag::Visible, value);
            }
            l.PutVisible(!l.Visible());
            if (!l.Visible())
                l.PutSelectable(false);
        } else if (x > 18 && x < 32) {
            if (ctrl) {
                const bool value = !l.Selectable();
                for (int s : SelectedRows())
                    if (rows_[size_t(s)].kind == TLayerRow::Layer)
                        SetLayerFlag(rows_[size_t(s)].object, TLayerFlag::Selectable, value);
            }
            l.PutSelectable(!l.Selectable());
            if (l.Selectable())
                l.PutVisible(true);
        }
        if (l.Active()) {
            l.PutVisible(true);
            l.PutSelectable(true);
        }
        o.PutLayer(l);
        if (x < 32)
            map_->ClearLayerStates();
    } else {
        glyphArea_ = x < 14;
        if (glyphArea_) {
            bool &expanded = r.kind == TLayerRow::Theme ? r.theme->Expanded : r.range->Expanded;
            expanded = !expanded;
        }
    }
    if (glyphArea_) {
        const int keepTop = TopRow;
        Display();
        TopRow = keepTop;
        // The clicked row stays chosen after the redisplay.
        if (row < RowCount() && !ctrl)
            SelectOnly(row);
        NotifyChanged();
    } else if (Changed)
        Changed();
}

bool TLayerListModel::MouseUp(int x, int y)
{
    bool rename = false;
    leftDown_ = false;
    if (!map_)
        return false;
    if (dragging_) {
        dragging_ = false;
        pendingSelect_ = -1;
        DragDrop(y);
    } else if (pendingSelect_ >= 0) {
        SelectOnly(pendingSelect_);
        pendingSelect_ = -1;
    }
    const int row = RowAt(downY_);
    if (doubleClick_) {
        const bool hidden = !(Properties.IsVisible && Properties.IsVisible());
        if (!glyphArea_ && hidden)
            rename = true;
        else if (x < 32 && row >= 0 && rows_[size_t(row)].kind == TLayerRow::Layer)
            SetActive(rows_[size_t(row)].object);
        doubleClick_ = false;
    }
    TidySelection();
    map_->FireEvent(meLayerListChanged);
    if (!glyphArea_ && Properties.IsVisible && Properties.IsVisible() && Properties.Refresh)
        Properties.Refresh();
    if (Changed)
        Changed();
    return rename;
}

bool TLayerListModel::MouseMove(int y, bool left)
{
    if (!map_ || !left || !leftDown_ || dragging_ || glyphArea_ || downY_ <= 0)
        return false;
    const int row = RowAt(downY_);
    if (row < 0 || rows_[size_t(row)].kind != TLayerRow::Layer)
        return false;
    if (std::abs(y - downY_) < 4)
        return false;
    dragStartY_ = downY_;
    dragging_ = true;
    return true;
}

int TLayerListModel::DropLineY(int y) const
{
    if (RowAt(y) < 0)
        return -1;
    int line = (y / kLayerRowHeight) * kLayerRowHeight;
    if (dragStartY_ < y)
        line += kLayerRowHeight;
    return line;
}

void TLayerListModel::DropOnLayer(const IKrtObject &dragged, const IKrtObject &target)
{
    const IKrtLayer d = dragged.Layer();
    const IKrtLayer t = target.Layer();
    if (Mode() == ldmLayers)
        d.PutOrder(t.Order());
    else if (Mode() == ldmThemes) {
        const IKrtObject group = map_->GetObject(t.Theme().hObject());
        if (group) {
            map_->AddLayerToTheme(group, dragged);
            return;
        }
    } else if (Mode() == ldmRanges) {
        d.PutVisibleFromScale(t.VisibleFromScale());
        d.PutVisibleToScale(t.VisibleToScale());
    }
    dragged.PutLayer(d);
}

void TLayerListModel::DragDrop(int y)
{
    const TTraceScope trace("TLayerList.DragDrop()");
    if (!map_)
        return;
    int target = RowAt(y);
    if (target < 0)
        return;
    // The rows' objects are kept before anything moves.
    const std::vector<int> sel = SelectedRows();
    std::vector<TLayerRow> rows = rows_;
    // The layers dropped, and the others a new order moves, are one step.
    InUndoStepIfChanged(*map_, kChangeLayerUndoCode, [&] {
        for (int s : sel) {
            const TLayerRow &src = rows[size_t(s)];
            if (src.kind != TLayerRow::Layer || !src.object)
                continue;
            const TLayerRow &t = rows[size_t(target)];
            if (t.kind == TLayerRow::Layer) {
                if (t.object.hObject() == src.object.hObject())
                    continue;
                const bool lower = src.object.Layer().Order() < t.object.Layer().Order();
                DropOnLayer(src.object, t.object);
                if (Mode() == ldmLayers && lower)
                    target = s;
            } else if (t.kind == TLayerRow::Theme) {
                map_->AddLayerToTheme(t.theme->Group, src.object);
            } else {
                const IKrtLayer l = src.object.Layer();
                l.PutVisibleFromScale(RangeFromScale(t.range->From));
                l.PutVisibleToScale(RangeToScale(t.range->To));
                src.object.PutLayer(l);
            }
        }
    });
    Rebuild();
}

// --- Rename --------------------------------------------------------------------------

bool TLayerListModel::CanRename(int row, std::string &text, int &left) const
{
    if (row < 0 || row >= RowCount())
        return false;
    const TLayerRow &r = rows_[size_t(row)];
    if (r.kind == TLayerRow::Layer) {
        text = r.object.Layer().Name();
        left = kLayerNameLeft;
        return true;
    }
    if (r.kind == TLayerRow::Theme && r.theme->Name != "Root") {
        text = r.theme->Name;
        left = 16;
        return true;
    }
    return false;
}

int TLayerListModel::RenameLength(int row) const
{
    return row >= 0 && row < RowCount() && rows_[size_t(row)].kind == TLayerRow::Layer ? kLayerNameLength : 0;
}

void TLayerListModel::EndRename(const std::string &text)
{
    if (!map_ || focused_ < 0 || focused_ >= RowCount())
        return;
    // A name that is empty after trimming would make the layer one the
    // next build purges: it is refused.
    if (IsBlank(text))
        return;
    const TLayerRow r = rows_[size_t(focused_)];
    if (r.kind == TLayerRow::Layer) {
        const std::string name = LayerNameOf(text);
        if (IsBlank(name))
            return;
        const IKrtLayer l = r.object.Layer();
        l.PutName(name);
        r.object.PutLayer(l);
        if (Changed)
            Changed();
    } else if (r.kind == TLayerRow::Theme) {
        // A name confirmed unchanged leaves the document as it was. "Root"
        // is refused: it names the top group, and a theme of that name could
        // never be renamed or removed again.
        // Control characters become blanks, as in a layer's name.
        const std::string name = BlankControls(text);
        if (IsBlank(name) || name == r.theme->Name || name == "Root")
            return;
        RenameTheme(*r.theme, name);
        Rebuild();
    }
}

void TLayerListModel::RenameTheme(TThemeList &theme, const std::string &name)
{
    const IKrtGroup g = theme.Group.Group();
    g.PutName(name);
    theme.Group.PutGroup(g);
    map_->SetModified(true);
}

// --- Context menu --------------------------------------------------------------------

TLayerMenuStates TLayerListModel::MenuStates() const
{
    TLayerMenuStates s;
    const int count = SelectedCount();
    const bool focusedLayer = focused_ >= 0 && rows_[size_t(focused_)].kind == TLayerRow::Layer;
    const bool focusedTheme = focused_ >= 0 && rows_[size_t(focused_)].kind == TLayerRow::Theme;
    s.OneTheme = count == 1 && focusedTheme;
    int onlyRow = -1;
    if (count == 1)
        onlyRow = SelectedRows()[0];
    s.InsertLayer = count == 1 && rows_[size_t(onlyRow)].kind != TLayerRow::Theme;
    s.RemoveLayer = count > 0 && focusedLayer;
    s.SelectObjects = s.RemoveLayer;
    s.ThemeEntriesShown = Mode() == ldmThemes;
    s.Properties = count > 0 && focusedLayer;
    return s;
}

bool TLayerListModel::RunMenu(const std::string &caption)
{
    if (!map_)
        return false;
    if (caption == "Insert Layer")
        InsertLayer();
    else if (caption == "Remove Layer")
        RemoveLayers();
    else if (caption == "Select layer objects")
        SelectLayerObjects();
    else if (caption == "Add Theme") {
        if (view_)
            view_->Mode = ldmThemes;
        Rebuild();
        return AddTheme();
    } else if (caption == "Remove Theme")
        RemoveTheme();
    else if (caption == "Properties ...") {
        if (Properties.Show)
            Properties.Show();
    } else {
        const struct {
            const char *caption;
            TLayerFlag which;
            bool value;
        } kBulk[] = {{"All Visible", TLayerFlag::Visible, true},
                     {"Not Visible", TLayerFlag::Visible, false},
                     {"All Selectable", TLayerFlag::Selectable, true},
                     {"Not Selectable", TLayerFlag::Selectable, false}};
        for (const auto &b : kBulk)
            if (caption == b.caption && focused_ >= 0 && rows_[size_t(focused_)].kind == TLayerRow::Theme) {
                SetThemeLayers(*rows_[size_t(focused_)].theme, b.which, b.value);
                Rebuild();
            }
    }
    return false;
}

// --- Commands ------------------------------------------------------------------------

void TLayerListModel::SetLayerFlag(const IKrtObject &object, TLayerFlag which, bool value)
{
    if (!object || object.ObjectType() != otLayer)
        return;
    const IKrtLayer l = object.Layer();
    if (l.Active() || l.Number() == kPageOutlineLayer || IsPrivateName(l.Name()))
        return;
    if (which == TLayerFlag::Visible) {
        l.PutVisible(value);
        if (!l.Visible())
            l.PutSelectable(false);
    } else {
        l.PutSelectable(value);
        if (l.Selectable())
            l.PutVisible(true);
    }
    object.PutLayer(l);
}

void TLayerListModel::SetAllLayers(TLayerFlag which, bool value)
{
    if (!map_)
        return;
    ForEachObject(map_->Control().MapLayers(), [&](const IKrtObject &o) {
        SetLayerFlag(o, which, value);
        return true;
    });
    map_->FireEvent(meLayerListChanged);
}

void TLayerListModel::SetThemeLayers(TThemeList &theme, TLayerFlag which, bool value)
{
    for (int i = 0; i < theme.Count(); ++i)
        SetLayerFlag(theme.GetItem(i), which, value);
}

void TLayerListModel::SetLayers(TLayerFlag which, bool value)
{
    const TTraceSteps trace("TLayerList.SetLayers()");
    if (map_) {
        if (!map_->HasLayerStates())
            map_->SaveLayerStates();
        // One step for every layer written: the control would close one
        // for each, and an Undo would give back a single layer.
        InUndoStepIfChanged(*map_, kChangeLayerUndoCode, [&] { SetAllLayers(which, value); });
        Rebuild();
    }
}

void TLayerListModel::ResetLayers()
{
    const TTraceSteps trace("TLayerList.ResetLayers()");
    if (map_) {
        InUndoStepIfChanged(*map_, kChangeLayerUndoCode, [&] { map_->RestoreLayerStates(); });
        Rebuild();
    }
}

IKrtObject TLayerListModel::MadeLayer(const IKrtObject &layer)
{
    if (!layer)
        return layer;
    Rebuild();
    SetActive(layer);
    const int32_t handle = layer.hObject();
    for (int i = 0; i < RowCount(); ++i)
        if (rows_[size_t(i)].kind == TLayerRow::Layer && rows_[size_t(i)].object.hObject() == handle) {
            SelectOnly(i);
            break;
        }
    if (Properties.Show)
        Properties.Show();
    if (Changed)
        Changed();
    return layer;
}

bool TLayerListModel::AddLayer()
{
    const TTraceScope trace("TLayerList.AddLayer()");
    if (!map_ || Mode() != ldmLayers)
        return false;
    // A layer the list adds is one undo step: its creation, its number and
    // its activation go back together, under the list's own caption ("Add
    // Layer"). The control would close each of them as a step of its own,
    // and its code for a new layer is one the editor's tools use for
    // something else.
    const TUndoStep step(*map_, kAddLayerUndoCode);
    return bool(MadeLayer(map_->NewLayer("New Layer", 0)));
}

bool TLayerListModel::InsertLayer()
{
    const TTraceScope trace("TLayerList.InsertLayer()");
    if (!map_ || RowCount() == 0)
        return false;
    if (focused_ < 0)
        focused_ = 0;
    const TLayerRow r = rows_[size_t(focused_)];
    const TUndoStep step(*map_, kAddLayerUndoCode);
    IKrtObject made;
    if (r.kind == TLayerRow::Layer) {
        const IKrtLayer at = r.object.Layer();
        made = map_->NewLayerAt("New Layer", at.Order() + 1);
        if (made && Mode() == ldmThemes) {
            if (const IKrtObject group = map_->GetObject(at.Theme().hObject()))
                map_->AddLayerToTheme(group, made);
        } else if (made && Mode() == ldmRanges) {
            const IKrtLayer l = made.Layer();
            l.PutVisibleFromScale(at.VisibleFromScale());
            l.PutVisibleToScale(at.VisibleToScale());
            made.PutLayer(l);
        }
    } else if (r.kind == TLayerRow::Theme) {
        made = map_->NewLayer("New Layer", 0);
        if (made)
            map_->AddLayerToTheme(r.theme->Group, made);
    } else {
        made = map_->NewLayer("New Layer", 0);
        if (made) {
            const IKrtLayer l = made.Layer();
            l.PutVisibleFromScale(RangeFromScale(r.range->From));
            l.PutVisibleToScale(RangeToScale(r.range->To));
            made.PutLayer(l);
        }
    }
    return bool(MadeLayer(made));
}

std::vector<IKrtObject> TLayerListModel::SelectedLayers() const
{
    std::vector<IKrtObject> out;
    for (int s : SelectedRows())
        if (rows_[size_t(s)].kind == TLayerRow::Layer)
            out.push_back(rows_[size_t(s)].object);
    return out;
}

bool TLayerListModel::RemoveLayers()
{
    const TTraceScope trace("TLayerList.RemoveLayers()");
    if (!map_)
        return false;
    const std::vector<IKrtObject> layers = SelectedLayers();
    if (layers.empty())
        return false;
    const std::string what = layers.size() == 1 ? "The layer and all its contents will be removed."
                                                : "The layers and all their contents will be removed.";
    if (!AskYesNo(what + "\r\rDo you want to continue?"))
        return false;
    // The step closes before the held event goes and fires, also on a throw.
    // Layers the map keeps (the pen parking, the page outline) are refused
    // one by one: a removal of those alone leaves no step for Undo.
    const THeldEvent held(*map_, meObjectsRemoved, true);
    InUndoStepIf(*map_, 102, [&] {
        bool removed = false;
        for (const IKrtObject &o : layers)
            removed = map_->DeleteObject(o) || removed;
        return removed;
    });
    return true;
}

bool TLayerListModel::SelectLayerObjects()
{
    const TTraceScope trace("TLayerList.SelectLayerObjects()");
    if (!map_)
        return false;
    TPMap *map = map_;
    // The deselection is part of the change: a selection that went with
    // nothing in its place is told too, or the listeners keep showing it.
    const bool before = map->SelectedCount() > 0;
    map->HoldEvent(meSelectionChanged);
    map->RunCommand(mCmdDeselect);
    for (const IKrtObject &layer : SelectedLayers())
        ForEachObject(layer.Layer().Objects(), [](const IKrtObject &o) {
            o.PutIsSelected(true);
            return true;
        });
    map->HoldEvent(0);
    const bool any = map->SelectedCount() > 0;
    if (any || before)
        map->FireEvent(meSelectionChanged);
    return any;
}

int TLayerListModel::IndexOfTheme(const IKrtObject &group) const
{
    for (int i = 0; i < RowCount(); ++i) {
        const TLayerRow &r = rows_[size_t(i)];
        if (r.kind == TLayerRow::Theme && r.theme->Group && group &&
            r.theme->Group.hObject() == group.hObject())
            return i;
    }
    return -1;
}

bool TLayerListModel::AddTheme()
{
    const TTraceScope trace("TLayerList.AddTheme()");
    if (!map_)
        return false;
    // Themes hang below "Root": without it there is nowhere to put one.
    const IKrtObject root = map_->GetRootGroup();
    if (!root)
        return false;
    // The group, its keeper layer and its place below "Root" are one step,
    // under the list's caption: the control would close each as a step of
    // its own, the group's under a code whose caption is another tool's.
    IKrtObject group;
    const bool made = InUndoStepIf(*map_, kAddThemeUndoCode, [&] {
        const IKrtGroup g = IKrtGroup::New();
        g.PutName("New Theme");
        group = map_->AddObject(g);
        if (!group)
            return false;
        if (const IKrtObject keeper = map_->NewLayer("_", 0))
            map_->AddLayerToTheme(group, keeper);
        const IKrtGroup r = root.Group();
        r.Objects().Add(group.Group());
        root.PutGroup(r);
        return true;
    });
    if (!made)
        return false;
    Rebuild();
    // The row of the group just made: an older theme may still carry the
    // default name, and the rename that follows is the new one's.
    const int row = IndexOfTheme(group);
    if (row < 0)
        return false;
    SelectOnly(row);
    return true;
}

void TLayerListModel::RemoveTheme()
{
    const TTraceScope trace("TLayerList.RemoveTheme()");
    if (!map_ || !view_)
        return;
    const std::vector<int> sel = SelectedRows();
    if (sel.size() != 1 || rows_[size_t(sel[0])].kind != TLayerRow::Theme)
        return;
    // The group is fixed before the first trace line, which may let a
    // rebuild of the list run.
    const TThemeList *theme = rows_[size_t(sel[0])].theme;
    const std::string name = theme->Name;
    const IKrtObject group = theme->Group;
    const int32_t handle = group.hObject();
    if (name == "Root")
        return;
    Global().TraceNote("Removing theme " + name);
    const IKrtObject root = map_->GetRootGroup();
    // Every layer of the group moves to "Root", private ones included.
    std::vector<IKrtObject> members;
    ForEachObject(group.Group().Objects(), [&](const IKrtObject &o) {
        if (o.ObjectType() == otLayer)
            members.push_back(o);
        return true;
    });
    if (root)
        for (const IKrtObject &o : members)
            map_->AddLayerToTheme(root, o);
    // Only the removed group's entry goes (another theme may have its name),
    // and before the group: the group's handle reads as none once it went.
    // The rows showing it go with it.
    std::erase_if(view_->Themes.Items, [&](const auto &t) { return t->Group.hObject() == handle; });
    rows_.clear();
    selected_.clear();
    map_->DeleteObject(group);
    Rebuild();
}

void TLayerListModel::SetActive(const IKrtObject &layer)
{
    if (!map_)
        return;
    map_->SetActiveLayer(layer);
    if (Changed)
        Changed();
}

IKrtObject TLayerListModel::FindThemeGroup(const std::string &name) const
{
    if (!map_)
        return {};
    if (name == "Root")
        return map_->GetRootGroup();
    if (view_)
        for (auto &t : view_->Themes.Items)
            if (t->Name == name)
                return t->Group;
    return map_->FindGroup(name);
}

std::vector<int32_t> TLayerListModel::ThemeHandles() const
{
    std::vector<int32_t> handles{0};
    if (!map_)
        return handles;
    if (const IKrtObject root = map_->GetRootGroup()) {
        handles[0] = root.hObject();
        ForEachObject(root.Group().Objects(), [&](const IKrtObject &o) {
            if (o.ObjectType() == otGroup)
                handles.push_back(o.hObject());
            return true;
        });
    }
    return handles;
}

std::vector<std::string> TLayerListModel::ThemeNames() const
{
    std::vector<std::string> names{"Root"};
    if (!map_)
        return names;
    if (const IKrtObject root = map_->GetRootGroup())
        ForEachObject(root.Group().Objects(), [&](const IKrtObject &o) {
            if (o.ObjectType() == otGroup)
                names.push_back(o.Group().Name());
            return true;
        });
    return names;
}

IKrtObject TLayerListModel::ThemeGroupAt(int index, const std::string &name) const
{
    if (!map_ || index < 0)
        return {};
    const IKrtObject root = map_->GetRootGroup();
    if (!root || index == 0)
        return index == 0 && name == "Root" ? root : IKrtObject();
    IKrtObject found;
    int at = 0;
    ForEachObject(root.Group().Objects(), [&](const IKrtObject &o) {
        if (o.ObjectType() != otGroup || ++at < index)
            return true;
        if (o.Group().Name() == name)
            found = map_->GetObject(o.hObject());
        return false;
    });
    return found;
}

// --- Properties ----------------------------------------------------------------------

void TLayerListModel::ReadLayerProperty(const IKrtObject &object, TLayerPropertyValue &v) const
{
    const IKrtLayer l = object.Layer();
    TLayerPropertyValue now;
    if (v.Id == lpName)
        now.Text = l.Name();
    else if (v.Id == lpTheme)
        now.Text = l.Theme().Name();
    else if (const TLayerMember *m = LayerMemberOf(v.Id))
        ReadMember(m->OfLineStyle ? KrtDispatch(l.LineStyle()) : KrtDispatch(l), *m, now);
    else
        return;
    // The dialog counts the transparency 5 up, and a hatch past the styles
    // it offers as none.
    if (v.Id == lpTransparency)
        now.Integer += 5;
    else if (v.Id == lpHatch && now.Integer >= 7)
        now.Integer = 0;
    const auto values = [](auto &p) { return std::tie(p.Text, p.Integer, p.Real, p.Flag, p.Colour); };
    if (v.First) {
        values(v) = values(now);
        v.First = false;
    } else {
        v.Same = values(v) == values(now);
    }
}

void TLayerListModel::ReadProperty(TLayerPropertyValue &value) const
{
    value.Same = SelectedCount() > 0;
    value.First = true;
    for (const IKrtObject &o : SelectedLayers()) {
        if (!value.Same)
            break;
        ReadLayerProperty(o, value);
    }
}

void TLayerListModel::ReadProperty(TLayerPropertyValue &value, const std::vector<IKrtObject> &layers) const
{
    value.Same = true;
    value.First = true;
    for (const IKrtObject &o : layers) {
        if (!value.Same)
            break;
        if (map_ && map_->Control().MapLayers().Item(o.hObject()).ObjectType() == otLayer)
            ReadLayerProperty(o, value);
    }
}

void TLayerListModel::ApplyLayerProperty(const IKrtObject &object, const TLayerPropertyValue &v)
{
    if (!map_ || !object || object.ObjectType() != otLayer)
        return;
    const IKrtLayer l = object.Layer();
    const IKrtLineStyle ls = l.LineStyle();
    if (v.Id == lpName) {
        // A name that is empty after trimming is refused (the next build
        // would purge the layer with everything on it).
        const std::string name = LayerNameOf(v.Text);
        if (IsBlank(name))
            return;
        l.PutName(name);
    } else if (v.Id == lpTheme) {
        // The entry chosen in the theme box, also when another theme has
        // its name; by name when the box's list is no longer the map's.
        IKrtObject group = ThemeGroupAt(v.Integer, v.Text);
        if (!group)
            group = FindThemeGroup(v.Text);
        if (group) {
            map_->AddLayerToTheme(group, object);
            map_->FireEvent(meLayerListChanged);
        }
        return;
    } else if (const TLayerMember *m = LayerMemberOf(v.Id)) {
        if (v.Id == lpNumber) {
            const int32_t current = l.Number();
            const bool guarded = v.Integer > 65535 || current > 65535 || current == kPenParkingLayer;
            if (guarded && !Global().OfficeMode())
                return;
            // A number another layer holds is refused by the map (and the
            // write raises): the layer keeps its own, which the dialog's
            // read-back then tells.
            if (map_->LayerNumberTaken(v.Integer, object))
                return;
        }
        WriteMember(m->OfLineStyle ? KrtDispatch(ls) : KrtDispatch(l), *m, v);
    } else {
        return;
    }
    l.PutLineStyle(ls);
    object.PutLayer(l);
    if (v.Id == lpVisible || v.Id == lpSelectable)
        map_->ClearLayerStates();
    map_->FireEvent(meLayerListChanged);
}

std::vector<IKrtObject> TLayerListModel::TargetLayers() const
{
    std::vector<IKrtObject> layers;
    for (int i = 0; i < RowCount(); ++i)
        if ((IsSelected(i) || i == focused_) && rows_[size_t(i)].kind == TLayerRow::Layer)
            layers.push_back(rows_[size_t(i)].object);
    return layers;
}

void TLayerListModel::ApplyProperty(const TLayerPropertyValue &value)
{
    ApplyProperty(value, TargetLayers());
}

void TLayerListModel::ApplyProperty(const TLayerPropertyValue &value, const std::vector<IKrtObject> &layers)
{
    if (!map_)
        return;
    for (const IKrtObject &o : layers) {
        // A layer that went since the rows were made is left alone.
        if (map_->Control().MapLayers().Item(o.hObject()).ObjectType() != otLayer)
            continue;
        ApplyLayerProperty(o, value);
    }
    if (value.Id == lpTheme || value.Id == lpFromScale || value.Id == lpToScale || value.Id == lpActive) {
        Build();
        Display();
    } else if (Changed)
        Changed();
}
