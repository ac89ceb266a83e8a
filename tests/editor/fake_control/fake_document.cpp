/*
 * Keeps a map in memory as a table of objects under integer handles, with a selection and a page,
 * and reports changes through a callback. Adding or removing an object first puts a copy of the
 * whole state on the undo stack, then edits, then announces the new undo and redo codes. An open
 * step folds several such edits into one undo entry. The selection is part of the copied state, so
 * undo brings it back too, while the page is stored beside it and restored under its own rule.
 * Bounds, area and length are worked out from the stored points on request.
 */
#include "fake_document.h"

#include "platform/map_control_contract.h"
#include "platform/registry.h"

#include <algorithm>
#include <cmath>

namespace fake {

namespace {

// The operation code of a change made outside an open step.
constexpr int32_t kSingleChange = 1;

// Each value falls back by itself: a missing key, a missing value or one of the wrong registry
// type leaves Arial or 8 in place.
std::string ReadLabelFont(int32_t *size)
{
    std::string face = "Arial";
    *size = 8;
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\KRT\\GORM 8.0\\Text", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return face;
    char buffer[256] = {};
    DWORD type = 0;
    // The last byte is kept out of the query, so the name stays zero-terminated even if the
    // registry data is not. A name that does not fit makes the query fail and leaves the default.
    DWORD length = sizeof buffer - 1;
    if (RegQueryValueExA(key, "FaceName", nullptr, &type, reinterpret_cast<BYTE *>(buffer), &length) ==
            ERROR_SUCCESS &&
        type == REG_SZ)
        face = std::string(buffer);
    DWORD value = 0;
    // The query above overwrote length with the size of the name, so it has to be set again.
    length = sizeof value;
    if (RegQueryValueExA(key, "Size", nullptr, &type, reinterpret_cast<BYTE *>(&value), &length) ==
            ERROR_SUCCESS &&
        type == REG_DWORD)
        *size = int32_t(value);
    RegCloseKey(key);
    return face;
}

} // namespace

// Works out the page's size on the map from paper, orientation and scale. Paper sizes are in
// tenths of a millimetre and map units are centimetres, hence the division by 100: portrait A4 at
// scale 1000 is 2100 * 1000 / 100 = 21000 wide, or 210 m. Without a paper, width and height stay
// as they were.
void PageData::FollowPaper()
{
    if (!hasPaper)
        return;
    // Taking the smaller or larger side makes the result independent of the order in which the
    // paper lists its sides.
    const int32_t across =
        isPortrait ? std::min(paper.sizeX, paper.sizeY) : std::max(paper.sizeX, paper.sizeY);
    const int32_t down = isPortrait ? std::max(paper.sizeX, paper.sizeY) : std::min(paper.sizeX, paper.sizeY);
    width = int32_t(std::lround(across * scale / 100));
    height = int32_t(std::lround(down * scale / 100));
}

// The order matters: a new document takes the first entry as its paper.
const std::vector<PaperData> &Papers()
{
    static const std::vector<PaperData> papers = {
        {"A4", 9, 2100, 2970},
        {"A3", 8, 2970, 4200},
        {"A2", 66, 4200, 5940},
        {"Custom size", 256, 2000, 2000},
    };
    return papers;
}

void Rect::Add(Pt p)
{
    // The first point replaces the stored edges instead of being compared with them, so their
    // initial values never stretch the rectangle.
    if (empty) {
        left = right = p.x;
        top = bottom = p.y;
        empty = false;
        return;
    }
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
}

void Rect::Add(const Rect &r)
{
    // The edges of an empty rectangle mean nothing and must not be merged in.
    if (r.empty)
        return;
    Add(Pt{r.left, r.top});
    Add(Pt{r.right, r.bottom});
}

// Writes the starting objects straight into the state, not through Add, so a new map has no undo
// entry for them and fires no events.
Document::Document()
{
    page.paper = Papers()[0];
    page.originX = 100;
    page.originY = 100;
    page.FollowPaper();
    Obj rootGroup;
    rootGroup.type = 33;
    rootGroup.groupName = "Root";
    root = NewHandle();
    state.objects[root] = rootGroup;
    Obj first;
    first.type = 17;
    first.group = root;
    first.layerData.name = "";
    first.layerData.number = 0;
    first.layerData.active = true;
    state.objects[NewHandle()] = first;
    // Every map has its page on a hidden layer of its own.
    Obj pageHolder;
    pageHolder.type = 17;
    pageHolder.group = root;
    pageHolder.layerData.name = "\t__PAGE__";
    pageHolder.layerData.number = kPageLayerNumber;
    pageLayer = NewHandle();
    state.objects[pageLayer] = pageHolder;
    Obj pageOnLayer;
    pageOnLayer.type = 6;
    pageOnLayer.layer = pageLayer;
    pageObject = NewHandle();
    state.objects[pageObject] = pageOnLayer;
}

int32_t Document::LayerNumberFor(int32_t asked, int32_t layer) const
{
    // A negative number or the one kept for the page layer counts as taken, whatever the map
    // holds.
    bool taken = asked < 0 || asked == kPageLayerNumber;
    int64_t highest = -1;
    for (const auto &[h, o] : state.objects) {
        // The layer being numbered is skipped so that it can keep its own number. The page layer's
        // reserved number is skipped so that it does not push up the highest.
        if (o.type != 17 || h == layer || o.layerData.number == kPageLayerNumber)
            continue;
        taken |= o.layerData.number == asked;
        highest = std::max<int64_t>(highest, o.layerData.number);
    }
    if (!taken)
        return asked;
    // With numbers 0 and 3 on other layers, asking for 3 gives 4. The sum is 64-bit because the
    // highest number may already be the largest int32_t.
    int64_t next = highest + 1;
    if (next >= kPageLayerNumber) {
        next = 0;
        while (LayerNumberFor(int32_t(next), layer) != next)
            ++next;
    }
    return int32_t(next);
}

void Document::Fire(DISPID id, std::vector<Variant> args)
{
    if (fire)
        fire(id, std::move(args));
}

const Obj *Document::Find(int32_t handle) const
{
    const auto it = state.objects.find(handle);
    return it == state.objects.end() ? nullptr : &it->second;
}

Obj *Document::Find(int32_t handle)
{
    const auto it = state.objects.find(handle);
    return it == state.objects.end() ? nullptr : &it->second;
}

// Falls back to the first layer found when none is marked active, and to 0 when there are no
// layers.
int32_t Document::ActiveLayer() const
{
    for (const auto &[h, o] : state.objects)
        if (o.type == 17 && o.layerData.active)
            return h;
    for (const auto &[h, o] : state.objects)
        if (o.type == 17)
            return h;
    return 0;
}

bool Document::IsSelected(int32_t handle) const
{
    return std::find(state.selection.begin(), state.selection.end(), handle) != state.selection.end();
}

// Fires only on a real change, and ignores a request to select a handle that does not exist. No
// undo entry is made here.
void Document::Select(int32_t handle, bool on)
{
    if (on == IsSelected(handle) || (on && !Find(handle)))
        return;
    if (on)
        state.selection.push_back(handle);
    else
        std::erase(state.selection, handle);
    Fire(EVENT_SELECTIONCHANGED, {VariantFromLong(int32_t(state.selection.size()))});
}

void Document::DeselectAll()
{
    if (state.selection.empty())
        return;
    state.selection.clear();
    Fire(EVENT_SELECTIONCHANGED, {VariantFromLong(0)});
}

// Must run before the state is touched, because it saves the state as it is at that moment. Inside
// an open step only the first change saves a copy, so undoing the step goes back to before all of
// its changes.
void Document::BeginChange()
{
    modified = true;
    if (stepDepth_ > 0) {
        if (!stepRecorded_)
            undo_.push_back({state, page, 0, false});
        stepRecorded_ = true;
        return;
    }
    undo_.push_back({state, page, kSingleChange, false});
    redo_.clear();
}

// Outside a step a new page is not recorded for undo. Inside one, the entry is marked so that
// going back restores the page as well.
void Document::PutPage(const PageData &data)
{
    // As the real control: a page set inside an open step is part of it.
    if (stepDepth_ > 0) {
        BeginChange();
        undo_.back().pageChanged = true;
    }
    // As the real control: a page given as it stands is no change to save.
    if (page == data)
        return;
    page = data;
    modified = true;
}

void Document::EndChange(int32_t code)
{
    // Inside a step the code and the caption events wait for EndStep.
    if (stepDepth_ > 0)
        return;
    if (!undo_.empty())
        undo_.back().code = code;
    FireCaptions();
}

// Steps nest by count, and only the outermost one resets the record and clears redo. The undo
// entry itself waits for the first change, so an empty step leaves none.
void Document::BeginStep()
{
    if (stepDepth_++ == 0) {
        stepRecorded_ = false;
        redo_.clear();
    }
}

void Document::EndStep(int32_t code)
{
    // An unmatched call is ignored, and closing an inner step only lowers the depth.
    if (stepDepth_ == 0 || --stepDepth_ > 0)
        return;
    if (stepRecorded_)
        undo_.back().code = code;
    FireCaptions();
}

// Closes a step like EndStep, but the outermost call puts back the saved state and discards the
// entry without offering it for redo. Dropping an inner step rolls nothing back by itself.
void Document::DropStep()
{
    if (stepDepth_ == 0 || --stepDepth_ > 0)
        return;
    if (stepRecorded_) {
        Step step = std::move(undo_.back());
        undo_.pop_back();
        const size_t before = state.selection.size();
        state = std::move(step.state);
        if (step.pageChanged)
            page = step.page;
        if (before != 0 || !state.selection.empty())
            Fire(EVENT_SELECTIONCHANGED, {VariantFromLong(int32_t(state.selection.size()))});
    }
    FireCaptions();
}

void Document::ClearSteps()
{
    undo_.clear();
    redo_.clear();
    FireCaptions();
}

// The first argument tells undo (3) from redo (4); the second is the code of the entry on top, or
// 0 when that stack is empty.
void Document::FireCaptions()
{
    Fire(EVENT_UNDOREDOCAPTION, {VariantFromLong(3), VariantFromLong(undo_.empty() ? 0 : undo_.back().code)});
    Fire(EVENT_UNDOREDOCAPTION, {VariantFromLong(4), VariantFromLong(redo_.empty() ? 0 : redo_.back().code)});
}

bool Document::Undo() { return StepBack(undo_, redo_); }

bool Document::Redo() { return StepBack(redo_, undo_); }

// Serves undo and redo alike, with the stacks swapped. The current state goes onto the other stack
// under the same code before the saved one replaces it, so the move can be reversed. Refused while
// a step is open.
bool Document::StepBack(std::vector<Step> &from, std::vector<Step> &to)
{
    if (from.empty() || stepDepth_ > 0)
        return false;
    Step step = std::move(from.back());
    from.pop_back();
    to.push_back({state, page, step.code, step.pageChanged});
    const size_t before = state.selection.size();
    state = std::move(step.state);
    // Page changes made outside steps have no entry of their own, so an unmarked entry must leave
    // the present page alone.
    if (step.pageChanged)
        page = step.page;
    modified = true;
    if (before != 0 || !state.selection.empty())
        Fire(EVENT_SELECTIONCHANGED, {VariantFromLong(int32_t(state.selection.size()))});
    FireCaptions();
    return true;
}

int32_t Document::Add(Obj obj)
{
    BeginChange();
    // An object whose layer does not exist goes to the active layer; layers and groups are exempt,
    // as they do not lie on one.
    if (obj.type != 17 && obj.type != 33 && !Find(obj.layer))
        obj.layer = ActiveLayer();
    if (obj.type == 17 && !Find(obj.group))
        obj.group = root;
    const int32_t h = NewHandle();
    state.objects[h] = std::move(obj);
    Fire(EVENT_OBJECTADD, {VariantFromLong(h)});
    EndChange(kSingleChange);
    return h;
}

bool Document::Remove(int32_t handle)
{
    Obj *o = Find(handle);
    // The root group, the page layer and the page object have to outlive every edit.
    if (!o || handle == root || handle == pageLayer || handle == pageObject)
        return false;
    BeginChange();
    std::vector<int32_t> gone = {handle};
    // Removing a layer takes its members along; removing a group does not, and its members are
    // regrouped below.
    if (o->type == 17)
        for (int32_t m : LayerMembers(handle))
            gone.push_back(m);
    // The list grows while it is walked, so that labels of labels are found too; an index stays
    // valid where an iterator would not. A handle listed twice does no harm, since its second
    // erase finds nothing.
    for (size_t i = 0; i < gone.size(); ++i)
        if (const Obj *g = Find(gone[i])) {
            if (g->primaryLabel)
                gone.push_back(g->primaryLabel);
            if (g->secondaryLabel)
                gone.push_back(g->secondaryLabel);
        }
    bool selectionChanged = false;
    for (int32_t g : gone) {
        selectionChanged |= IsSelected(g);
        std::erase(state.selection, g);
        state.objects.erase(g);
    }
    // No object may keep pointing at a removed group: layers move to the root group, others to
    // none.
    for (auto &[h, m] : state.objects)
        if (m.group == handle)
            m.group = m.type == 17 ? root : 0;
    if (selectionChanged)
        Fire(EVENT_SELECTIONCHANGED, {VariantFromLong(int32_t(state.selection.size()))});
    EndChange(kSingleChange);
    return true;
}

std::vector<int32_t> Document::LayerMembers(int32_t layer) const
{
    std::vector<int32_t> r;
    for (const auto &[h, o] : state.objects)
        if (o.type != 17 && o.type != 33 && o.layer == layer)
            r.push_back(h);
    return r;
}

// The group itself is left out, so Bounds does not recurse into the same group at once.
std::vector<int32_t> Document::GroupMembers(int32_t group) const
{
    std::vector<int32_t> r;
    for (const auto &[h, o] : state.objects)
        if (o.group == group && h != group)
            r.push_back(h);
    return r;
}

// The page layer is held back and put last, wherever its handle falls.
std::vector<int32_t> Document::Layers() const
{
    std::vector<int32_t> r;
    for (const auto &[h, o] : state.objects)
        if (o.type == 17 && h != pageLayer)
            r.push_back(h);
    if (Find(pageLayer))
        r.push_back(pageLayer);
    return r;
}

std::vector<int32_t> Document::MapObjects() const
{
    std::vector<int32_t> r;
    for (const auto &[h, o] : state.objects)
        if (o.type != 17)
            r.push_back(h);
    return r;
}

// Layers and groups merge the bounds of their members, and a group passes over its layers. Text
// counts as its position alone, and an unknown handle or type gives an empty rectangle.
Rect Document::Bounds(int32_t handle) const
{
    Rect r;
    const Obj *o = Find(handle);
    if (!o)
        return r;
    switch (o->type) {
    case 1:
    case 2:
        for (Pt p : o->points)
            r.Add(p);
        break;
    case 3:
        r.Add(o->text.position);
        break;
    case 5:
        r.Add(Pt{o->raster.originX, o->raster.originY});
        r.Add(Pt{o->raster.originX + o->raster.width, o->raster.originY + o->raster.height});
        break;
    case 6:
        r.Add(Pt{page.originX, page.originY});
        r.Add(Pt{page.originX + page.width, page.originY + page.height});
        break;
    case 17:
        for (int32_t m : LayerMembers(handle))
            r.Add(Bounds(m));
        break;
    case 33:
        for (int32_t m : GroupMembers(handle))
            if (Find(m)->type != 17)
                r.Add(Bounds(m));
        break;
    default:
        break;
    }
    return r;
}

double Document::Area(int32_t handle) const
{
    const Obj *o = Find(handle);
    if (!o || o->type != 2 || o->points.size() < 3)
        return 0;
    // Sums the cross products of neighbouring corners, which gives twice the area, signed by the
    // direction of drawing. A square of 10000 by 10000 units sums to 200000000, which is 10000
    // square metres, or 1 hectare under unit 29. Doubles keep the products from overflowing.
    double twice = 0;
    for (size_t i = 0; i < o->points.size(); ++i) {
        const Pt a = o->points[i];
        const Pt b = o->points[(i + 1) % o->points.size()];
        twice += double(a.x) * b.y - double(b.x) * a.y;
    }
    const double squareMetres = std::fabs(twice) / 2 / 10000; // map units are centimetres
    switch (areaUnit) {
    case 29:
        return squareMetres / 10000;
    case 30:
        return squareMetres / 4046.8564224;
    default:
        return squareMetres;
    }
}

double Document::Length(int32_t handle) const
{
    const Obj *o = Find(handle);
    if (!o || (o->type != 1 && o->type != 2) || o->points.size() < 2)
        return 0;
    double cm = 0;
    const size_t n = o->points.size();
    // A polygon has one edge more than an open line, from its last point back to the first. A line
    // from (0, 0) to (300, 400) measures 500 cm and returns 5 metres.
    const size_t edges = o->type == 2 ? n : n - 1;
    for (size_t i = 0; i < edges; ++i) {
        const Pt a = o->points[i];
        const Pt b = o->points[(i + 1) % n];
        cm += std::hypot(double(b.x) - a.x, double(b.y) - a.y);
    }
    return cm / 100;
}

// Places the text at the middle of the object's bounds, on the active layer rather than the
// object's own. Add makes it an undoable change; the labelled object is not altered here, and the
// caller gets the label's handle.
int32_t Document::Label(int32_t handle, const std::string &text)
{
    const Rect r = Bounds(handle);
    Obj label;
    label.type = 3;
    label.layer = ActiveLayer();
    label.text.text = text;
    // The sum is taken in 64 bits, as two large coordinates could overflow 32.
    label.text.position = {int32_t((int64_t(r.left) + r.right) / 2),
                           int32_t((int64_t(r.top) + r.bottom) / 2)};
    label.text.fontName = ReadLabelFont(&label.text.size);
    label.text.isDerivedFromID = true;
    return Add(std::move(label));
}

} // namespace fake
