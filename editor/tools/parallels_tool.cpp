#include "editor/tools/parallels_tool.h"
#include "editor/tools/tab_support.h"

#include "editor/shell/geometry/edges.h"
#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/map_scopes.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/tools/tool_manager.h"
#include "editor/shell/tools/ui_builder.h"

#include "platform/text_codec.h"
#include "platform/wait_cursor.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kParallelStep = 28;
constexpr int32_t kRedLiningStep = 29;
constexpr int32_t kRed = 255;

TPoly GeometryOf(const IKrtObject &o)
{
    TPoly poly;
    FromKrtPoly(poly, o.Poly());
    return poly;
}

bool IsShape(const IKrtObject &o)
{
    const int32_t t = o.ObjectType();
    return t == otPolyline || t == otPolygon;
}

// Takes out the points where a line runs straight back on itself: an edge
// of the offset that turned round (a short edge on the inside of a bend)
// leaves such a spike between its neighbours without crossing them. The
// spike's tip goes, and the point after it moves to where the edge before
// the spike meets the edge after it.
void RemoveSpikes(TPoly &line)
{
    std::vector<TPoint> p = line.Points.Items();
    auto spike = [](const TPoint &a, const TPoint &b, const TPoint &c) {
        const double ux = double(b.x) - a.x, uy = double(b.y) - a.y;
        const double vx = double(c.x) - b.x, vy = double(c.y) - b.y;
        if ((ux == 0 && uy == 0) || (vx == 0 && vy == 0))
            return true;
        const double dot = ux * vx + uy * vy, cross = ux * vy - uy * vx;
        return dot < 0 && std::fabs(cross) <= 1e-3 * std::hypot(ux, uy) * std::hypot(vx, vy);
    };
    bool changed = false;
    for (size_t i = 1; i + 1 < p.size();) {
        if (!spike(p[i - 1], p[i], p[i + 1])) {
            ++i;
            continue;
        }
        changed = true;
        if (i + 2 < p.size()) {
            const TEdge before(p[i - 1], p[i]), after(p[i + 1], p[i + 2]);
            if (const std::optional<TPoint> x = before.Intersection(after))
                p[i + 1] = *x;
        }
        p.erase(p.begin() + std::ptrdiff_t(i));
        if (i > 1)
            --i;
    }
    if (!changed)
        return;
    TPoly result(line.Closed);
    for (const TPoint &q : p)
        result.AddPoint(q);
    line = result;
}

} // namespace

// --- Model -------------------------------------------------------------------------

std::optional<int32_t> TParallelModel::ReadSpacing(const std::string &text, std::string &error)
{
    const std::optional<int32_t> units = TORVUITool::TextToCenti(text);
    if (!units || *units <= 0) {
        error = "\"" + text + "\" is not an acceptable value.";
        return std::nullopt;
    }
    return units;
}

TPoly TParallelModel::Parallel(const TPoly &base, int32_t spacing)
{
    const TTraceSteps trace("ParallelTool.DrawParallelLine()");
    TPoly open = base;
    open.Closed = false;
    TEdges edges;
    edges.AddPoly(open);
    if (!edges.ChainStart(0))
        return open;
    edges.OffsetChain(0, spacing);
    edges.RemoveLoops(0);
    TPoly result = edges.GetPoly(0);
    result.Closed = false;
    RemoveSpikes(result);
    return result;
}

void TParallelModel::SquareEnds(TPoint &a, TPoint &b)
{
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    const int64_t mx = dy / 2, my = -dx / 2;
    for (TPoint *p : {&a, &b}) {
        p->x = int32_t(std::clamp<int64_t>(p->x + mx, INT32_MIN, INT32_MAX));
        p->y = int32_t(std::clamp<int64_t>(p->y + my, INT32_MIN, INT32_MAX));
    }
}

void TParallelModel::RoundEnds(TPoly &p, const TPoly &q)
{
    if (p.Count() == 0 || q.Count() == 0)
        return;
    const TPoint &last = p.Get(p.Count() - 1);
    const TPoint &first = q.Get(0);
    const TPoint centre(last.x / 2 + first.x / 2, last.y / 2 + first.y / 2);
    p.Append(GeometryFactory().Arc(centre, last, 12, 2.618));
}

TPoly TParallelModel::Enclose(TPoly p1, std::optional<TPoly> p2, TPoly &base, int ends)
{
    const TTraceSteps trace("ParallelTool.EncloseLines()");
    if (!p2) {
        base.Reverse();
        p2 = base;
    }
    if (p1.Count() > 0 && p2->Count() > 0) {
        if (ends == peSquare) {
            SquareEnds(p1.Get(p1.Count() - 1), p2->Get(0));
            SquareEnds(p2->Get(p2->Count() - 1), p1.Get(0));
        } else if (ends == peRound) {
            TPoly q = *p2;
            RoundEnds(p1, q);
            RoundEnds(*p2, p1);
        }
    }
    p1.Append(*p2);
    p1.Closed = true;
    return p1;
}

int32_t TParallelModel::LiningWidth(int millimetres, double pageScale)
{
    const double w = std::nearbyint(millimetres * pageScale / 10);
    return std::isfinite(w) && w > 0 && w <= INT32_MAX ? int32_t(w) : 0;
}

std::optional<TPoly> TParallelModel::BorderRing(const TPoly &outline, const std::vector<TPoly> &parts)
{
    TPolys rings;
    TPoly first = outline;
    first.Closed = true;
    const bool clockwise = first.IsClockwise();
    rings.Add(first);
    for (TPoly part : parts) {
        part.Closed = true;
        if (part.Count() < 3)
            continue;
        if (part.IsClockwise() == clockwise)
            part.Reverse();
        rings.Add(part);
    }
    rings.MergeHoles();
    if (rings.Count() == 0)
        return std::nullopt;
    return *rings.Get(0);
}

TPoly TParallelModel::OuterRing(const TPoly &outline)
{
    if (outline.UniqueXs())
        return outline;
    Global().TraceText("Beginning Uncombine operation");
    TPolys rings;
    rings.Add(outline);
    rings.SplitHoles();
    return *rings.Get(0);
}

// --- Tool --------------------------------------------------------------------------

TParallelTool::TParallelTool(TToolMgr &mgr, uint8_t id) : TLayerTool(mgr, id) { GroupCode = 7; }

void TParallelTool::SetMap(TPMap *map)
{
    // Every step of a command (the buffer's post-processing too) deletes and
    // adds by handle on map_: turned to another map half-way, it deleted
    // that map's objects of the same handles and drew there.
    if (HoldMapSwitch(map))
        return;
    // The last parallel, the line it was drawn from and a buffer request
    // belong to the document they were made in: in another made current,
    // Switch sides would draw there from that line and leave the parallel
    // where it was.
    if (map != map_) {
        lastParallel_ = {};
        base_ = TPoly();
        request_ = {};
        SetActive(false);
    }
    TLayerTool::SetMap(map);
}

void TParallelTool::BuildUI()
{
    TUIBuilder ui(tab_);
    const int width = tab_ ? tab_->width() : 240;
    const int w = width;

    auto *line = ui.New<QGroupBox>(nullptr, 0, 4, 0, 0, " Parallel Line ");
    first_ = ui.Add<QRadioButton>("rbFirstSide", line, 16, 24, w / 2 - 16, 20, "Single side");
    second_ = ui.Add<QRadioButton>("rbSecondSide", line, w / 2, 24, w / 2 - 8, 20, "Both sides");
    // Two lines' room: the caption wraps where the tab is too narrow for it.
    enclose_ =
        ui.Add<TWrapCheckBox>("cbEnclose", line, 16, 52, w - 24, 36, "Enclose area (buffer) between lines");
    first_->setChecked(true);
    spacing_ = ui.Add<QLineEdit>("edtSpacing", line, w / 2, 96, 48, 22, "6.0");
    ui.AddCaption("Spacing (m)", spacing_, false);
    const int buttonsTop = TUIBuilder::Below(spacing_) + 16;
    // Each button at least as wide as its caption, the first taking what
    // the second leaves.
    TToolBtn *draw = AddButton(ui, kDrawParallelId, line, 8, buttonsTop, w / 2 - 16);
    TToolBtn *sides = AddButton(ui, kSwitchSidesId, line, w / 2 + 4, buttonsTop, w / 2 - 16);
    const auto needs = [](const TToolBtn *b) { return b->fontMetrics().horizontalAdvance(b->text()) + 8; };
    int drawWidth = w / 2 - 16, sidesWidth = w / 2 - 16;
    if (drawWidth < needs(draw) || sidesWidth < needs(sides)) {
        sidesWidth = needs(sides);
        drawWidth = w - 20 - sidesWidth;
    }
    draw->setGeometry(8, buttonsTop, drawWidth, 25);
    sides->setGeometry(8 + drawWidth + 4, buttonsTop, sidesWidth, 25);
    line->resize(width, buttonsTop + 25 + 16);
    for (QAbstractButton *b :
         {static_cast<QAbstractButton *>(first_.data()), static_cast<QAbstractButton *>(second_.data()),
          static_cast<QAbstractButton *>(enclose_.data())})
        QObject::connect(b, &QAbstractButton::clicked, b, [this] { UpdateButtons(); });

    auto *corners = new QGroupBox(" Corners ");
    cornersBox_ = corners;
    ui.Place(corners, nullptr, 0, TUIBuilder::Below(line) + 12, 0, 48);
    const char *const cornerItems[] = {"Sharp", "Round"};
    for (int i = 0; i < 2; ++i) {
        corners_[size_t(i)] =
            ui.New<QRadioButton>(corners, 8 + i * (w - 16) / 2, 20, (w - 16) / 2 - 4, 20, cornerItems[i]);
    }
    corners_[0]->setChecked(true);

    auto *ends = new QGroupBox(" Ends ");
    endsBox_ = ends;
    ui.Place(ends, nullptr, 0, TUIBuilder::Below(corners) + 12, 0, 48);
    const char *const endItems[] = {"Flat", "Square", "Round"};
    for (int i = 0; i < 3; ++i) {
        ends_[size_t(i)] =
            ui.New<QRadioButton>(ends, 8 + i * (w - 16) / 3, 20, (w - 16) / 3 - 4, 20, endItems[i]);
    }
    ends_[0]->setChecked(true);

    auto *lining = ui.New<QGroupBox>(nullptr, 0, TUIBuilder::Below(ends) + 32, 0, 120, " Red-Lining ");
    width_ = ui.Add<QSpinBox>("spnLiningWidth", lining, 8, 40, 44, 22);
    width_->setRange(1, 10);
    width_->setValue(4);
    ui.AddCaption("Red line width on page (mm)", width_, true);
    AddButton(ui, kDrawLiningId, lining, 8, 72, 0);

    TORVUITool::BuildUI();
    UpdateTab();
}

void TParallelTool::Refresh()
{
    TORVUITool::Refresh();
    if (uiBuilt_ && map_)
        SelectionChanged(*map_);
}

void TParallelTool::SetEnds(int ends)
{
    if (ends_[0])
        ends_[size_t(std::clamp(ends, 0, 2))]->setChecked(true);
}

int TParallelTool::Ends() const
{
    for (int i = 0; i < 3; ++i)
        if (ends_[size_t(i)] && ends_[size_t(i)]->isChecked())
            return i;
    return peFlat;
}

int TParallelTool::Corners() const { return corners_[1] && corners_[1]->isChecked() ? 1 : 0; }

void TParallelTool::UpdateTab()
{
    if (!uiBuilt_ || !map_ || !first_)
        return;
    const int32_t n = map_->SelectedCount();
    const bool l = map_->SelectionHasType(otPolyline), p = map_->SelectionHasType(otPolygon);
    first_->setVisible(n == 1);
    second_->setVisible(n == 1);
    if (n == 1 && p) {
        first_->setText("Draw inside");
        second_->setText("Draw outside");
        enclose_->setText("Create a closed border area (buffer)");
    } else {
        first_->setText(n == 1 && l ? "One side" : "Single side");
        second_->setText("Both sides");
        enclose_->setText("Enclose area (buffer) between lines");
    }
    first_->setEnabled(n == 1 && (l || p));
    second_->setEnabled(n == 1 && (l || p));
    enclose_->setVisible(n == 1 && first_->isEnabled());
    endsBox_->setEnabled(l && n == 1 && second_->isChecked() && enclose_->isChecked());
    cornersBox_->setEnabled(p);
}

bool TParallelTool::GetState(uint8_t id, bool &owned)
{
    if (id < kDrawParallelId || id > kParallelOtherId)
        return TLayerTool::GetState(id, owned);
    owned = true;
    if (!map_)
        return false;
    UpdateTab();
    const int32_t n = map_->SelectedCount();
    const bool l = map_->SelectionHasType(otPolyline), p = map_->SelectionHasType(otPolygon);
    switch (id) {
    case kDrawParallelId:
        return l || p;
    case kSwitchSidesId:
        return n == 1 && lastParallel_ && lastParallel_.ObjectType() != otNone && lastParallel_.IsSelected();
    case kDrawLiningId:
        return n == 1 && p;
    default:
        return n == 1 && (l || p);
    }
}

void TParallelTool::ToolClick(QObject *sender, uint8_t id, bool &handled)
{
    if (id < kDrawParallelId || id > kDrawLiningId) {
        TLayerTool::ToolClick(sender, id, handled);
        return;
    }
    handled = true;
    const TCommandSpan span(*this);
    if (id == kDrawParallelId) {
        if (map_ && map_->SelectedCount() >= 2)
            DrawMulti();
        else if (map_ && map_->SelectionHasType(otPolygon))
            DrawPoly();
        else
            DrawLine();
    } else if (id == kSwitchSidesId) {
        SwitchSide();
    } else {
        DrawRedLining();
    }
    UpdateButtons();
}

bool TParallelTool::ReadSpacing()
{
    std::string error;
    const std::string text = spacing_ ? ToWindows1252(spacing_->text()) : std::string("6.0");
    const std::optional<int32_t> centimetres = TParallelModel::ReadSpacing(text, error);
    // The spacing in the document's units: one too small to be a unit apart
    // is no spacing.
    const std::optional<int32_t> units = centimetres ? CentiToMap(*centimetres) : std::nullopt;
    if (!units || *units <= 0) {
        ErrorMessage(centimetres ? "\"" + text + "\" is not an acceptable value." : error);
        // The refused spacing is where the user corrects it.
        if (spacing_)
            spacing_->setFocus();
        return false;
    }
    spacingUnits_ = *units;
    return true;
}

bool TParallelTool::DrawLine() { return DrawLineStep({}); }

bool TParallelTool::DrawLineStep(const std::function<void()> &beforeDrawing)
{
    const TTraceSteps trace("ParallelTool.DrawLine()");
    if (!map_ || !ReadSpacing())
        return false;
    const TPoly previous = base_;
    const std::vector<IKrtObject> selected = ObjectsOf(map_->GetSelected());
    const IKrtObject source =
        !selected.empty() && IsShape(selected.front()) ? selected.front() : IKrtObject();
    if (source)
        base_ = GeometryOf(source);
    base_.Closed = false;
    if (base_.Count() < 2)
        return false;
    // The lines are worked out before anything changes: lines that would
    // leave the coordinates' range are refused whole, the map, the
    // selection and the line drawn from as they were.
    const bool both = second_ && second_->isChecked();
    const bool enclose = enclose_ && enclose_->isChecked();
    TPoly p1;
    std::optional<TPoly> p2;
    try {
        p1 = TParallelModel::Parallel(base_, spacingUnits_);
        if (both) {
            base_.Reverse();
            p2 = TParallelModel::Parallel(base_, spacingUnits_);
        }
        if (enclose) {
            p1 = TParallelModel::Enclose(p1, p2, base_, Ends());
            p2.reset();
        }
    } catch (const std::exception &e) {
        base_ = previous;
        ErrorMessage(std::string("The parallel line cannot be drawn: ") + e.what());
        return false;
    }
    bool ok = false;
    InUndoStepIf(*map_, kParallelStep, [&] {
        if (beforeDrawing)
            beforeDrawing();
        lastParallel_ = map_->AddPolyGeometry(p1, IKrtObject());
        if (p2)
            map_->AddPolyGeometry(*p2, IKrtObject());
        if (!both && lastParallel_) {
            if (source)
                source.PutIsSelected(false);
            lastParallel_.PutIsSelected(true);
            map_->UpdateSelectionTypes();
        }
        ok = bool(lastParallel_);
        return map_->IsModified();
    });
    return ok;
}

bool TParallelTool::SwitchSide()
{
    Global().TraceNote("ParallelTool.SwitchSide()");
    if (!map_ || !lastParallel_ || lastParallel_.ObjectType() == otNone)
        return false;
    // The deleted parallel was the selection: the kept base line is drawn
    // from on its other side.
    const IKrtObject old = lastParallel_;
    const TPoly previous = base_;
    const bool wasSelected = old.IsSelected();
    map_->HoldEvent(meSelectionChanged);
    old.PutIsSelected(false);
    map_->HoldEvent(meNone);
    map_->UpdateSelectionTypes();
    if (!(enclose_ && enclose_->isChecked()))
        base_.Reverse();
    // One step: the old parallel's deletion and the new one. A parallel
    // that cannot be drawn on the other side leaves the old one in place.
    if (DrawLineStep([&] { map_->DeleteObject(old); }))
        return true;
    base_ = previous;
    if (old.ObjectType() != otNone) {
        lastParallel_ = old;
        map_->HoldEvent(meSelectionChanged);
        old.PutIsSelected(wasSelected);
        map_->HoldEvent(meNone);
        map_->UpdateSelectionTypes();
    }
    return false;
}

std::set<int32_t> TParallelTool::Handles() const
{
    std::set<int32_t> handles;
    TMapEnumerator e(map_->Control().MapObjects());
    for (IKrtObject o = e.Next(); o; o = e.Next())
        handles.insert(o.hObject());
    return handles;
}

bool TParallelTool::MadeSince(const std::set<int32_t> &before) const
{
    TMapEnumerator e(map_->Control().MapObjects());
    for (IKrtObject o = e.Next(); o; o = e.Next())
        if (!before.count(o.hObject()))
            return true;
    return false;
}

bool TParallelTool::Buffering(int32_t size, int32_t segments, int32_t endings, int32_t corners, int32_t type)
{
    try {
        return map_->Control().Buffering(size, segments, endings, corners, type, 4, 0);
    } catch (const ControlException &e) {
        // Zones the control could not make (past the coordinates' range)
        // are the user's to hear; those it made stay.
        Global().TraceProblem(std::string("Buffering failed : ") + e.what());
        if (!e.text().empty())
            ErrorMessage(e.text());
        return false;
    }
}

bool TParallelTool::Buffer(int32_t size, int32_t segments, int32_t endings, int32_t corners, int32_t type,
                           bool redLining)
{
    request_ = {true, redLining, Handles()};
    SetActive(true);
    const bool ok = Buffering(size, segments, endings, corners, type);
    // A call that raised no selection change made nothing to post-process.
    if (request_.pending) {
        request_ = {};
        SetActive(false);
    }
    return ok;
}

void TParallelTool::SelectionChanged(TPMap &map)
{
    // A selection changed in a map behind another tab is not this tool's.
    if (&map != map_)
        return;
    polygonSelected_ = map.SelectionHasType(otPolygon);
    if (!request_.pending)
        return;
    const TCommandSpan span(*this);
    const TBufferRequest request = request_;
    request_ = {};
    SetActive(false);
    // Only what the buffering made is post-processed; a selection that
    // holds nothing new leaves the user's objects alone.
    std::vector<IKrtObject> made;
    for (const IKrtObject &o : ObjectsOf(map.GetSelected()))
        if (!request.before.count(o.hObject()) && IsShape(o))
            made.push_back(o);
    if (made.empty()) {
        Global().TraceText("Buffering made nothing");
        return;
    }
    if (request.redLining)
        RedLiningPostProcess(made);
    else if (enclose_ && enclose_->isChecked())
        PostProcess(made);
}

void TParallelTool::DeleteTemporary()
{
    if (temporary_ && temporary_.ObjectType() != otNone)
        map_->DeleteObject(temporary_);
    temporary_ = {};
}

void TParallelTool::PostProcess(const std::vector<IKrtObject> &made)
{
    const TTraceSteps trace("ParallelTool.PostProcess()");
    JoinWithOutline(made, false);
}

void TParallelTool::RedLiningPostProcess(const std::vector<IKrtObject> &made)
{
    const TTraceSteps trace("RedLiningTool.PostProcess()");
    Global().TraceText(std::to_string(made.size()) + " parts created");
    JoinWithOutline(made, true);
}

// The outline and the buffer's parts as one ring with holes, in place of
// the parts: on the red-lining layer for a lining, selected otherwise.
void TParallelTool::JoinWithOutline(const std::vector<IKrtObject> &made, bool redLining)
{
    std::vector<TPoly> parts;
    for (const IKrtObject &o : made)
        parts.push_back(GeometryOf(o));
    map_->HoldEvent(meSelectionChanged);
    for (const IKrtObject &o : made)
        map_->DeleteObject(o);
    const std::optional<TPoly> ring = TParallelModel::BorderRing(outline_, parts);
    if (ring) {
        const IKrtObject added =
            map_->AddPolyGeometry(*ring, redLining ? EnsureRedLiningLayer() : IKrtObject());
        if (added && !redLining)
            added.PutIsSelected(true);
    }
    DeleteTemporary();
    map_->HoldEvent(meNone);
    // The selection's listeners (the status bar, the tabs) hear of it once.
    map_->SelectionChanged(map_->SelectedCount());
}

bool TParallelTool::DrawPoly()
{
    const TTraceSteps trace("ParallelTool.DrawPoly()");
    bool ok = false;
    const std::vector<IKrtObject> selected =
        map_ ? ObjectsOf(map_->GetSelected()) : std::vector<IKrtObject>();
    if (map_ && ReadSpacing() && !selected.empty() && selected.front().ObjectType() == otPolygon) {
        const WaitCursor hourglass;
        outline_ = TParallelModel::OuterRing(GeometryOf(selected.front()));
        base_ = outline_;
        // A buffer that makes nothing (inside a polygon narrower than twice
        // the spacing) leaves no step and the document's mark as it was:
        // the temporary copy came and went.
        InUndoStepIf(*map_, kParallelStep, [&] {
            map_->SetCommand(mCmdDeselect);
            const std::set<int32_t> before = Handles();
            temporary_ = map_->AddPolyGeometry(outline_, IKrtObject());
            if (temporary_) {
                temporary_.PutIsSelected(true);
                map_->UpdateSelectionTypes();
                const bool outer = second_ && second_->isChecked();
                ok = Buffer(spacingUnits_, 6, Ends(), Corners(), outer ? 1 : 0, false);
                DeleteTemporary();
            }
            return MadeSince(before);
        });
    }
    return ok;
}

bool TParallelTool::DrawMulti()
{
    const TTraceSteps trace("ParallelTool.DrawMulti()");
    bool ok = false;
    if (map_ && ReadSpacing()) {
        // Buffers the control cannot make (past the coordinates' range)
        // leave no step and the document's mark as it was.
        InUndoStepIf(*map_, kParallelStep, [&] {
            const std::set<int32_t> before = Handles();
            ok = Buffering(spacingUnits_, 3, Corners() + 1, Corners(), 1);
            return MadeSince(before) || map_->IsModified();
        });
    }
    return ok;
}

IKrtObject TParallelTool::EnsureRedLiningLayer()
{
    if (const IKrtObject layer = GetLayer(0))
        return layer;
    const IKrtObject layer = MakeLayer(0, "Red Lining");
    if (!layer)
        return {};
    map_->SetLayerSelectable(layer, true);
    const IKrtLayer l = layer.Layer();
    const IKrtLineStyle s = l.LineStyle();
    s.PutColor(kRed);
    l.PutLineStyle(s);
    l.PutNoFillColor(false);
    l.PutFillColor(kRed);
    layer.PutLayer(l);
    return layer;
}

bool TParallelTool::DrawRedLining()
{
    const TTraceSteps trace("RedLiningTool.DrawRedLining()");
    bool ok = false;
    const std::vector<IKrtObject> selected =
        map_ ? ObjectsOf(map_->GetSelected()) : std::vector<IKrtObject>();
    if (map_ && selected.size() == 1 && selected.front().ObjectType() == otPolygon) {
        const int millimetres = width_ ? width_->value() : 4;
        const int32_t lining = TParallelModel::LiningWidth(millimetres, map_->GetPageScale());
        const int32_t w = CentiToMap(lining).value_or(0);
        // A width that comes to no map unit at the page's scale would buffer
        // nothing: told before anything changes.
        if (w <= 0) {
            ErrorMessage("A red line " + std::to_string(millimetres) +
                         " mm wide on the page is less than a map unit at the page's scale: "
                         "nothing has been drawn.");
            UpdateButtons();
            return false;
        }
        // A lining that makes nothing (a polygon narrower than twice the
        // lining) on a layer that stands leaves no step and the document's
        // mark as it was.
        InUndoStepIf(*map_, kRedLiningStep, [&] {
            const bool layerStood = !GetLayer(0).IsNone();
            if (!EnsureRedLiningLayer())
                return false;
            const std::set<int32_t> before = Handles();
            const WaitCursor hourglass;
            const IKrtObject source = selected.front();
            map_->HoldEvent(meSelectionChanged);
            source.PutIsSelected(false);
            map_->HoldEvent(meNone);
            outline_ = TParallelModel::OuterRing(GeometryOf(source));
            base_ = outline_;
            Global().TraceText("Lining = " + std::to_string(lining / 100) + " metres");
            Global().TraceText("Target object has = " + std::to_string(base_.Count()) + " vertices");
            if (base_.Count() > TParallelModel::kSimplifyAbove) {
                base_.Simplify(w / 10);
                Global().TraceText("Vertices reduced to " + std::to_string(base_.Count()));
            }
            temporary_ = map_->AddPolyGeometry(base_, IKrtObject());
            if (temporary_) {
                temporary_.PutIsSelected(true);
                map_->UpdateSelectionTypes();
                ok = Buffer(w, 6, 0, 1, 0, true);
            }
            DeleteTemporary();
            return !layerStood || MadeSince(before);
        });
    }
    UpdateButtons();
    return ok;
}
