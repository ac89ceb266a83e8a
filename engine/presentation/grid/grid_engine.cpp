/*
 * Lays a grid of cells over map polygons, fills it with values computed from spreadsheet samples
 * or taken from samples that already form a lattice, then stores and draws it. A grid descriptor
 * has a working engine in a table keyed by store and handle, made on demand from its stored block;
 * drawing reads the block alone. Before computing, modify takes the block's counts, method and
 * area choice into the engine, and the results go back into the block. Computing pumps the event
 * loop, so a counter turns away nested computations and polygon changes wait in a shared set for a
 * timer.
 */
#include "engine/presentation/grid/grid_engine.h"

#include "engine/kernel/put_if_asked.h"
#include "engine/geometry/point_set.h"
#include "engine/kernel/dialogs/processing_dlg.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_rect.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/settings.h"
#include "engine/kernel/undo.h"
#include "engine/kernel/window_record.h"
#include "engine/editing/operations/operation_support.h"
#include "engine/presentation/data_links.h"
#include "engine/presentation/geo_text.h"
#include "engine/presentation/grid/grid_cells.h"
#include "engine/presentation/pres_failure.h"
#include "engine/presentation/pres_kind_common.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/range_sets.h"
#include "engine/presentation/spreadsheet_link.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/view_transforms.h"
#include "platform/dc.h"
#include "platform/gdi_objects.h"
#include "platform/message_box.h"
#include "platform/polygon_scan.h"
#include "platform/region.h"
#include "platform/wait_cursor.h"
#include "platform/window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace {

constexpr char kSubkey[] = "Presentations";
constexpr char kSingular[] = "Couldnot Inverse Matrix\nTry a method other than Kriging";
constexpr char kNoMemory[] =
    "There is not enough memory for this method\nTry another method or reduce your data !\n";
constexpr char kNoLattice[] =
    "The samples do not form a regular lattice: each row of samples must repeat the "
    "places of the first at equal steps, and every row must be whole.";
constexpr char kTooFewColumns[] = "Too few columns";
constexpr char kLatticeTooLarge[] = "The samples form a lattice of more cells than a grid can hold.";
constexpr char kComputing[] = "Computing grid values...";
constexpr char kNoSamples[] = "There are no samples to compute the grid from.";
constexpr char kNoArea[] =
    "The grid has no cells: there is no polygon to lay it over, or the cell size is too "
    "small for the area.";

using EngineKey = std::pair<const OBJectKernel *, OBJHANDLE>;
// The table is used on the user-interface thread; a store deleted on
// another thread (a temporary one) drops its entries under the lock.
std::recursive_mutex &enginesLock()
{
    // Recursive because GridEngineFor holds it while an engine is built, which calls into the
    // store and reads samples; a call back into the table on the same thread must not block on
    // itself.
    static std::recursive_mutex lock;
    return lock;
}

std::map<EngineKey, std::unique_ptr<GridEngine>> &engines()
{
    // The table owns the engines. A pointer got from GridEngineFind or GridEngineFor dies when its
    // entry is erased or replaced, so it must not be used after a release or after a failed
    // modify.
    static std::map<EngineKey, std::unique_ptr<GridEngine>> table;
    return table;
}

// The polygons whose change the grids have yet to see, by store: kept
// until the event loop runs, dropped with their store.
std::set<std::pair<OBJectKernel *, OBJHANDLE>> &pendingPolygons()
{
    static std::set<std::pair<OBJectKernel *, OBJHANDLE>> pending;
    return pending;
}

std::function<void(CProcessingDlg &)> &progressObserver()
{
    static std::function<void(CProcessingDlg &)> observer;
    return observer;
}

bool readSamples(GridEngine &e, std::string *error);

bool isGridDescr(OBJectKernel *kernel, OBJHANDLE descr)
{
    // The class is checked before the presentation's kind is asked for, and the size last: it is
    // what lets GridBlockRead and GridBlockWrite copy a whole GridTypeBlock without running past
    // the data space.
    return kernel && GetOBJectClassID(kernel, descr) == CLASS_PRESDESCR &&
           P_GetId(kernel, descr) == PRES_GRID && DataSpaceSize(kernel, descr) >= sizeof(GridTypeBlock);
}

// Only an inverted rectangle is empty; one with x1 == x2 still counts as an area and takes part in
// extentUnion.
bool emptyRect(const MAP_COORDRECT &r) { return r.x2 < r.x1 || r.y2 < r.y1; }

// The progress window of one loop: pumped at most every 50 ms.
class DialogProgress : public GridProgress {
public:
    // The window is disabled for as long as this object lives, because pumping messages would
    // otherwise let the user work in the map in the middle of a computation. The destructor
    // enables it again on every way out of GridCompute, exceptions included.
    explicit DialogProgress(HWND window) : window_(window), dialog_(window)
    {
        dialog_.SetText(kComputing);
        dialog_.SetRange(0, 100);
        EnableWindow(window_, FALSE);
        pump();
    }
    ~DialogProgress() override
    {
        EnableWindow(window_, TRUE);
        dialog_.DestroyWindow();
    }
    bool Advance(int64_t done, int64_t total) override
    {
        // Painting and pumping are held to the interval, but the cancel state is returned on every
        // call, so a loop stops at its next step after the button was seen. 50 of 200 steps shows
        // as 25.
        if (!timer_.isValid() || timer_.elapsed() >= 50) {
            dialog_.SetPos(total > 0 ? int(done * 100 / total) : 0);
            pump();
        }
        return !dialog_.IsCancelled();
    }
    bool Cancelled() const { return dialog_.IsCancelled() != 0; }

private:
    void pump()
    {
        // Other events of the program may run in here, timers among them; this is why drainPending
        // and ModifyGrid look at gModifying.
        dialog_.PumpMessages();
        if (progressObserver())
            progressObserver()(dialog_);
        timer_.restart();
    }
    HWND window_;
    CProcessingDlg dialog_;
    QElapsedTimer timer_;
};

// The box of a failed computation, for the caller to show.
void fail(FailureReport *failure, const char *text)
{
    PutIfAsked(failure, {text, std::nullopt, MB_OK | MB_ICONSTOP});
}

// The settings' names of the duplicates rules and the variogram models, by
// number, and the number of a name (otherwise for none).
constexpr const char *kDuplicatesNames[] = {"Average", "Discard", "Don't care", "Sum-Up"};
constexpr const char *kModelNames[] = {"Exponential", "Gaussian", "Spheric"};

template <size_t N>
int32_t nameIndex(const char *text, const char *const (&names)[N], int32_t otherwise)
{
    // The match is exact, including case. The position in the array is the stored number, so the
    // order of the names must follow the constants.
    for (size_t k = 0; k < N; ++k)
        if (std::strcmp(text, names[k]) == 0)
            return int32_t(k);
    return otherwise;
}

bool hasDigit(std::string_view s)
{
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void extentUnion(MAP_COORDRECT &extent, const MAP_COORDRECT &r)
{
    if (emptyRect(r))
        return;
    // An empty extent is replaced, not merged, since its inverted corners are no real places.
    // Otherwise {0,0,10,10} with {5,-5,20,8} becomes {0,-5,20,10}.
    if (emptyRect(extent)) {
        extent = r;
        return;
    }
    extent.x1 = std::min(extent.x1, r.x1);
    extent.y1 = std::min(extent.y1, r.y1);
    extent.x2 = std::max(extent.x2, r.x2);
    extent.y2 = std::max(extent.y2, r.y2);
}

std::vector<OBJHANDLE> polygonsOfLayers(OBJectKernel *kernel, HWND window)
{
    std::vector<OBJHANDLE> out;
    // Two steps down the same reference kind: from the root object to the layers, then from each
    // layer to its members. Polygons deleted but kept for undo fail the document test and are left
    // out.
    for (OBJHANDLE layer : PresReferenced(kernel, GetRootOBJect(window, CLASS_LAYERS), REF_LAYER_MEMBER))
        for (OBJHANDLE o : PresReferenced(kernel, layer, REF_LAYER_MEMBER))
            if (GetOBJectClassID(kernel, o) == CLASS_POLYGON && IsOBJectInDocument(kernel, o))
                out.push_back(o);
    return out;
}

// The selected polygons in selection order: a group chosen as a whole
// stands for its polygons at every depth, which are drawn as selected.
std::vector<OBJHANDLE> selectedPolygons(OBJectKernel *kernel, HWND window)
{
    std::vector<OBJHANDLE> out;
    for (OBJHANDLE o : SelectedLeaves(window))
        if (GetOBJectClassID(kernel, o) == CLASS_POLYGON)
            out.push_back(o);
    return out;
}

int32_t cellsAlong(int64_t length, double spacing)
{
    if (!GridSpacingValid(spacing))
        return 0;
    // A length of 1005 at spacing 10 gives 100 cells, and a length below one spacing gives 0,
    // which GridCountsValid later refuses. Counts past the limit become the limit plus one: still
    // refused, yet small enough for the conversion to int32_t to be defined.
    const double n = std::trunc(double(length) / spacing);
    return n > double(kGridMaxCells) ? int32_t(kGridMaxCells) + 1 : int32_t(n);
}

// The engine from a block that has none (a grid read from a document).
std::unique_ptr<GridEngine> engineFromBlock(HWND window, OBJHANDLE descr, const GridTypeBlock &b)
{
    // The block holds no power, neighbour limit, duplicates rule or variogram model, so these get
    // fixed values here and not the user's settings. The cell size is worked back from the extent:
    // 0 to 1000 in 50 columns gives 20.
    auto e = std::make_unique<GridEngine>();
    e->ranges = b.ranges;
    e->descr = descr;
    e->window = window;
    e->extent = b.extent;
    e->columns = b.columns;
    e->rows = b.rows;
    e->dx = b.columns > 0 ? (double(b.extent.x2) - b.extent.x1) / b.columns : 10.0;
    e->dy = b.rows > 0 ? (double(b.extent.y2) - b.extent.y1) / b.rows : 10.0;
    e->method = b.method == GRID_METHOD_KRIGING ? GRID_METHOD_KRIGING : GRID_METHOD_INVERSE_DISTANCE;
    // With this choice polygon notices do not enlarge the grid. The block may hold another choice;
    // modify then sees the difference and gathers the polygons anew.
    e->applyTo = GRID_APPLY_SAMPLED;
    e->power = 1;
    e->limit = 0;
    e->duplicates = GRID_DUPLICATES_AVERAGE;
    e->model = GRID_VARIOGRAM_EXPONENTIAL;
    e->showAll = b.showAll;
    e->recompute = 0;
    std::vector<OBJHANDLE> polygons;
    if (GridStoredValues(PresKernelOf(window), descr, &e->values, &polygons))
        for (OBJHANDLE p : polygons)
            e->polygons.Add(p);
    // A failure is not reported here: the text stays in sampleError, and GridCompute shows it if
    // the grid is ever computed without samples.
    GridReadSamples(*e, nullptr);
    return e;
}

} // namespace

bool GridBlockRead(OBJectKernel *kernel, OBJHANDLE descr, GridTypeBlock *out)
{
    if (!out || !isGridDescr(kernel, descr))
        return false;
    // The caller gets a copy. Changes to it reach the document only through GridBlockWrite, which
    // replaces the whole block, so read, change and write without another writer in between.
    std::memcpy(out, DataSpaceBegin(OBJectLock(kernel, descr)), sizeof *out);
    return true;
}

bool GridBlockWrite(OBJectKernel *kernel, OBJHANDLE descr, const GridTypeBlock &block)
{
    // A presentation deleted by the user (kept hidden for its undo) takes no
    // write.
    if (!isGridDescr(kernel, descr) || !IsOBJectInDocument(kernel, descr))
        return false;
    GridTypeBlock b = block;
    b.engine = 0; // a pointer has no meaning in a document
    // Whatever the caller left in the scheme name, the stored text ends within its array.
    b.scheme[sizeof b.scheme - 1] = '\0';
    std::memcpy(DataSpaceBegin(OBJectLock(kernel, descr)), &b, sizeof b);
    return true;
}

// Reads the variable part behind the block: 64 bytes for each interval, the cell values as
// doubles, a 32-bit polygon count, then the handles. Each length is checked against the data space
// before the read that depends on it, and the outputs are touched only once all checks have
// passed.
bool GridStoredValues(OBJectKernel *kernel, OBJHANDLE descr, std::vector<double> *values,
                      std::vector<OBJHANDLE> *polygons)
{
    GridTypeBlock b;
    if (!GridBlockRead(kernel, descr, &b))
        return false;
    const uint64_t size = DataSpaceSize(kernel, descr);
    // A grid not laid out yet has a count of 0 and passes with no cells; its polygon list is still
    // read.
    if (b.columns < 0 || b.rows < 0 || (b.columns && b.rows && !GridCountsValid(b.columns, b.rows)))
        return false;
    const uint64_t cells = uint64_t(b.columns) * uint64_t(b.rows);
    // With 2 intervals and 10 x 5 cells the values start 128 bytes after the block and the polygon
    // count 400 bytes after that. The 64-bit sums cannot wrap on a large stored interval count.
    const uint64_t valuesAt = sizeof(GridTypeBlock) + 64ull * b.ranges.count;
    const uint64_t listAt = valuesAt + 8 * cells;
    if (listAt + 4 > size)
        return false;
    const char *data = DataSpaceBegin(OBJectLock(kernel, descr));
    // Copied out because the offset is not promised to suit a direct uint32_t read.
    uint32_t count;
    std::memcpy(&count, data + listAt, 4);
    if (listAt + 4 + 4ull * count > size)
        return false;
    if (values) {
        values->resize(size_t(cells));
        if (cells)
            std::memcpy(values->data(), data + valuesAt, size_t(8 * cells));
    }
    if (polygons) {
        polygons->resize(count);
        if (count)
            std::memcpy(polygons->data(), data + listAt + 4, 4ull * count);
    }
    return true;
}

// Looks up without building. The pointer stays owned by the table, and the lock is released on
// return, so it does not guard the engine's use afterwards.
GridEngine *GridEngineFind(HWND window, OBJHANDLE descr)
{
    OBJectKernel *kernel = PresKernelOf(window);
    if (!isGridDescr(kernel, descr))
        return nullptr;
    const std::lock_guard lock(enginesLock());
    const auto it = engines().find({kernel, descr});
    if (it == engines().end())
        return nullptr;
    if (it->second->window != window) {
        engines().erase(it); // left by a window that has gone
        return nullptr;
    }
    return it->second.get();
}

GridEngine *GridEngineFor(HWND window, OBJHANDLE descr)
{
    if (GridEngine *e = GridEngineFind(window, descr))
        return e;
    OBJectKernel *kernel = PresKernelOf(window);
    GridTypeBlock b;
    if (!GridBlockRead(kernel, descr, &b))
        return nullptr;
    const std::lock_guard lock(enginesLock());
    // References into a std::map survive insertions of other keys, so the slot stays good while
    // engineFromBlock runs. The block was read beforehand so that a descriptor that is no grid
    // adds no empty entry.
    auto &slot = engines()[{kernel, descr}];
    slot = engineFromBlock(window, descr, b);
    return slot.get();
}

void GridEngineRelease(OBJectKernel *kernel, OBJHANDLE descr)
{
    const std::lock_guard lock(enginesLock());
    engines().erase({kernel, descr});
}

void GridEnginesRelease(OBJectKernel *kernel)
{
    const std::lock_guard lock(enginesLock());
    for (auto it = engines().begin(); it != engines().end();)
        it = it->first.first == kernel ? engines().erase(it) : std::next(it);
    // A store deleted before the event loop ran (the map closed, another
    // document opened in its window) is not read for its polygons' notices,
    // nor is a store made later at its address taken for it.
    std::erase_if(pendingPolygons(), [kernel](const auto &notice) { return notice.first == kernel; });
}

void GridSettingsLoad(GridEngine &e)
{
    char text[64] = {};
    // Kriging is what remains for a missing or unknown name; only the exact text InverseDistance
    // changes it.
    e.method = GRID_METHOD_KRIGING;
    if (m_RegValueGet(kSubkey, "Method", text, sizeof text) && std::strcmp(text, "InverseDistance") == 0)
        e.method = GRID_METHOD_INVERSE_DISTANCE;
    // The buffer still holds the method's name. Cleared, it matches no duplicates name if the next
    // read writes nothing, and the rule becomes Discard.
    text[0] = '\0';
    m_RegValueGet(kSubkey, "Duplicates", text, sizeof text);
    e.duplicates = nameIndex(text, kDuplicatesNames, GRID_DUPLICATES_DISCARD);
    double d;
    // The stored number is looked at only after a successful read; zero, negative or non-finite
    // spacings fall back to 10, since cellsAlong divides by them.
    e.dx = m_RegValueGet(kSubkey, "m_dDX", &d) && GridSpacingValid(d) ? d : 10.0;
    e.dy = m_RegValueGet(kSubkey, "m_dDY", &d) && GridSpacingValid(d) ? d : 10.0;
    int v;
    // 0 is a valid limit and means that every sample is used, see GridCompute.
    e.limit = m_RegValueGet(kSubkey, "minNeighbours", &v) && v >= 0 ? v : 10;
    e.power = m_RegValueGet(kSubkey, "Dist_power", &v) && v >= 0 && v <= 5 ? v : 2;
    // On when the setting is missing or 1, off for any other number.
    e.showAll = !m_RegValueGet(kSubkey, "Show All", &v) || v == 1;
    e.saveToSheet = !m_RegValueGet(kSubkey, "Save To Sheet", &v) || v == 1;
    e.applyTo = m_RegValueGet(kSubkey, "Apply To", &v) && v >= 0 && v <= 2 ? v : 0;
    e.model = GRID_VARIOGRAM_EXPONENTIAL;
    text[0] = '\0';
    // The numeric setting is consulted only when the named one cannot be read. A name that is
    // present but unknown gives the exponential model and does not fall through to the number.
    if (m_RegValueGet(kSubkey, "Krig_model", text, sizeof text))
        e.model = nameIndex(text, kModelNames, GRID_VARIOGRAM_EXPONENTIAL);
    else if (m_RegValueGet(kSubkey, "Kriging Model", &v) && v >= 0 && v <= 2)
        e.model = v;
    // The counts depend on the extent, which is unknown here; gridInit sets them once the polygons
    // are gathered.
    e.columns = e.rows = 0;
    e.acquired = 0;
}

bool GridSettingsSave(const GridEngine &e)
{
    // The array is filled completely before it is tested, so one setting that cannot be written
    // does not keep the later ones from being tried. The clamps keep an out-of-range number from
    // indexing past the name tables.
    const int results[] = {
        m_RegValueSet(kSubkey, "Method", e.method == GRID_METHOD_KRIGING ? "Kriging" : "InverseDistance"),
        m_RegValueSet(kSubkey, "Duplicates", kDuplicatesNames[std::clamp(e.duplicates, 0, 3)]),
        m_RegValueSet(kSubkey, "m_dDX", e.dx),
        m_RegValueSet(kSubkey, "m_dDY", e.dy),
        m_RegValueSet(kSubkey, "Dist_power", int(e.power)),
        m_RegValueSet(kSubkey, "minNeighbours", int(e.limit)),
        m_RegValueSet(kSubkey, "Show All", int(e.showAll ? 1 : 0)),
        m_RegValueSet(kSubkey, "Save to Sheet", int(e.saveToSheet ? 1 : 0)),
        m_RegValueSet(kSubkey, "Krig_model", kModelNames[std::clamp(e.model, 0, 2)]),
    };
    return std::ranges::all_of(results, [](int r) { return r != 0; });
}

// Wraps readSamples so that the reason of the last failure stays with the engine; a later success
// clears it. After a failure the engine keeps its earlier samples and positions.
bool GridReadSamples(GridEngine &e, std::string *error)
{
    std::string reason;
    const bool ok = readSamples(e, &reason);
    e.sampleError = ok ? std::string() : reason;
    if (!ok && error)
        *error = reason;
    return ok;
}

namespace {

// Builds the new positions and samples in local vectors and moves them into the engine as the last
// step, so no early return leaves it half changed.
bool readSamples(GridEngine &e, std::string *error)
{
    OBJectKernel *kernel = PresKernelOf(e.window);
    const _WNDRES *rec = GetWndRes(e.window);
    const OBJHANDLE column = C_GetNth(kernel, e.descr, 0);
    char *xRows = nullptr, *vRows = nullptr, *yRows = nullptr;
    const int32_t count = column ? ReadColXYValues(e.window, column, &xRows, &vRows, &yRows) : 0;
    // The split rows are views, so the row texts are released only when the loop no longer needs
    // them; each early return from here on has to call this too.
    const auto freeRows = [&] {
        PresRowsFree(xRows);
        PresRowsFree(vRows);
        PresRowsFree(yRows);
    };
    if (!xRows || !yRows) {
        freeRows();
        PutIfAsked(error, kNoSamples);
        return false;
    }
    const std::vector<std::string_view> xs = PresRowsSplit(xRows, count), ys = PresRowsSplit(yRows, count),
                                        vs = vRows ? PresRowsSplit(vRows, count)
                                                   : std::vector<std::string_view>{};
    // Only rows present in all three columns count. Without a value column vs is empty and n is 0:
    // the read then succeeds with no samples, and GridCompute reports that there are none.
    const size_t n = std::min({xs.size(), ys.size(), vs.size()});
    const char decimal = rec ? rec->decimalChar : '.';
    std::vector<MAP_COORDPT> positions;
    std::vector<GridSample> samples;
    positions.reserve(n);
    samples.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // Copied into strings because the views carry no terminator, which the parsers' c_str
        // arguments need.
        const std::string x(xs[i]), y(ys[i]), v(vs[i]);
        // Empty rows, and a first row of column names, hold no sample.
        if ((x.empty() && y.empty() && v.empty()) || (i == 0 && !hasDigit(x) && !hasDigit(y) && !hasDigit(v)))
            continue;
        double value = 0;
        // One unreadable row refuses the whole column instead of being skipped, so a grid is never
        // computed from part of the data unnoticed. Rows are counted from 1 in the message: index
        // 2 is reported as row 3.
        if (!hasDigit(x) || !hasDigit(y) || !ParseNumber(v.c_str(), decimal, &value) ||
            !std::isfinite(value)) {
            PutIfAsked(error, "The sample in row " + std::to_string(i + 1) + " cannot be read: \"" + x +
                                  "\", \"" + y + "\", \"" + v + "\".");
            freeRows();
            return false;
        }
        positions.push_back(ParseGeoCoordinate(x.c_str(), y.c_str(), decimal));
        // The place is filled in below, after the projection. Skipped rows are left out of both
        // vectors, which keeps their indices in step.
        samples.push_back(GridSample{0, 0, value});
    }
    freeRows();
    GridTypeBlock b;
    // The whole batch is projected in place before it is copied into the samples, so samples and
    // polygons are compared in the same map coordinates.
    if (GridBlockRead(kernel, e.descr, &b) && b.scheme[0] && !positions.empty())
        ProjGeoPoints(e.window, positions.data(), int32_t(positions.size()),
                      std::string(b.scheme, strnlen(b.scheme, 127)).c_str());
    for (size_t i = 0; i < positions.size(); ++i) {
        samples[i].x = positions[i].x;
        samples[i].y = positions[i].y;
    }
    e.positions = std::move(positions);
    e.samples = std::move(samples);
    return true;
}

} // namespace

bool PolygonHoldsSample(const GridEngine &e, OBJHANDLE polygon)
{
    // Asked of every sample: the polygon is made ready once.
    const PreparedRing ring = PolygonPrepared(PresKernelOf(e.window), polygon);
    // The positions are used here and not the samples, as the ring test takes map points; they
    // must have been read before this is asked.
    return std::any_of(e.positions.begin(), e.positions.end(),
                       [&](const MAP_COORDPT &p) { return ring.Contains(p); });
}

// Gathers the polygons the grid lies over and the rectangle around them. It sets neither columns
// nor rows, and for the sampled choice it needs the samples read first.
void GridAreasCollect(GridEngine &e)
{
    const WaitCursor wait;
    OBJectKernel *kernel = PresKernelOf(e.window);
    e.polygons.DeleteAll();
    MAP_COORDRECT extent = kEmptyBoundRect;
    std::vector<OBJHANDLE> chosen;
    if (e.applyTo == GRID_APPLY_SELECTED) {
        chosen = selectedPolygons(kernel, e.window);
    } else {
        for (OBJHANDLE o : polygonsOfLayers(kernel, e.window))
            if (e.applyTo == GRID_APPLY_ENTIRE_MAP || PolygonHoldsSample(e, o))
                chosen.push_back(o);
    }
    for (OBJHANDLE o : chosen) {
        e.polygons.Add(o);
        extentUnion(extent, PresBoundsOf(kernel, o));
    }
    // No polygon holding a sample leaves the list empty but the extent in place. For the other two
    // choices an empty result also empties the extent, which GridCompute then refuses.
    if (e.applyTo == GRID_APPLY_SAMPLED && chosen.empty())
        return; // the extent stays as it was
    e.extent = extent;
}

// Takes samples that already stand in rows as the cell values themselves. It finds the length of
// the first run from its even steps, checks that all other runs repeat it, then sorts the values
// into row order and derives extent and cell size. Up to the point where the lattice is accepted,
// each refusal restores what was held.
bool GridAcquireLattice(GridEngine &e, FailureReport *failure)
{
    PutIfAsked(failure, {});
    // A refused lattice leaves the grid as it was: its value range, which
    // classifies the cells of a grid kept without being computed again (the
    // empty range would put every cell in one class), and the samples it was
    // computed from, against which the actualizing finds the data changed.
    const RangeHeader held = e.ranges;
    std::vector<GridSample> heldSamples = e.samples;
    std::vector<MAP_COORDPT> heldPositions = e.positions;
    std::string heldError = e.sampleError;
    // Only lowest and highest are put back, as no other part of the ranges is changed here. The
    // held vectors are moved out, so this may run once, as the return value. A null reason refuses
    // without a message.
    const auto refuse = [&](const char *why) {
        if (why)
            fail(failure, why);
        e.ranges.lowest = held.lowest;
        e.ranges.highest = held.highest;
        e.samples = std::move(heldSamples);
        e.positions = std::move(heldPositions);
        e.sampleError = std::move(heldError);
        return false;
    };
    e.ranges.highest = -1.7976931348623157e308;
    e.ranges.lowest = 1.7976931348623157e308;
    if (std::string why; !GridReadSamples(e, &why))
        return refuse(why.c_str());
    const std::vector<GridSample> &s = e.samples;
    if (s.size() < 3)
        return refuse(kTooFewColumns);
    // The first two samples decide the direction: if x differs, runs go along x, else along y. Two
    // samples at one place give no direction and are refused.
    const bool alongX = s[1].x != s[0].x;
    if (!alongX && s[1].y == s[0].y)
        return refuse(nullptr);
    const auto along = [alongX](const GridSample &g) { return alongX ? g.x : g.y; };
    const auto across = [alongX](const GridSample &g) { return alongX ? g.y : g.x; };
    const double step = along(s[1]) - along(s[0]);
    // The run ends where a step departs from the first by more than a tenth. With x of 0, 10, 20,
    // 0 the last step is -20 against 10, so the run is 3 long.
    size_t run = 2;
    while (run < s.size() && std::fabs((along(s[run]) - along(s[run - 1])) - step) <= std::fabs(step * 0.1))
        ++run;
    if (run < 3)
        return refuse(kTooFewColumns);
    const size_t runs = s.size() / run;
    // With a single run there is no distance across to measure, so the cells are made square.
    const double runStep = runs > 1 ? across(s[run]) - across(s[0]) : std::fabs(step);
    // Every run must repeat the first one's places along it, keep one place
    // across, and stand one step from the run before; and the samples must
    // fill whole runs. Anything else would put values into cells whose
    // places they do not have, or leave samples out unsaid.
    const auto near = [](double a, double b, double unit) {
        return std::fabs(a - b) <= std::fabs(unit * 0.1);
    };
    // Ten samples in runs of 3 leave one over and are refused, and a zero distance between runs
    // would give cells without height.
    bool regular = s.size() % run == 0 && runStep != 0.0;
    for (size_t r = 0; r < runs && regular; ++r)
        for (size_t k = 0; k < run && regular; ++k) {
            const GridSample &g = s[r * run + k];
            // Compared with the first run and a multiple of the run step, not with the
            // neighbouring run, so small deviations cannot add up from run to run. Sample 7 in
            // runs of 3 is r = 2, k = 1.
            regular = near(along(g), along(s[k]), step) &&
                      near(across(g), across(s[0]) + double(r) * runStep, runStep);
        }
    if (!regular)
        return refuse(kNoLattice);
    if (!GridCountsValid(int64_t(run), int64_t(runs)))
        return refuse(kLatticeTooLarge);
    const int32_t columns = int32_t(alongX ? run : runs), rows = int32_t(alongX ? runs : run);
    const double dx = std::fabs(alongX ? step : runStep), dy = std::fabs(alongX ? runStep : step);
    // Stored row by row from the lowest y, each row from the lowest x.
    std::vector<double> values(size_t(columns) * size_t(rows));
    double lo = 1.7976931348623157e308, hi = -1.7976931348623157e308;
    double minX = s[0].x, minY = s[0].y, maxX = s[0].x, maxY = s[0].y;
    for (size_t r = 0; r < runs; ++r)
        for (size_t k = 0; k < run; ++k) {
            const GridSample &g = s[r * run + k];
            // Runs along x make k the column and r the row; runs along y swap them. Samples that
            // descend are mirrored: with 4 columns and falling x, the first sample of a run goes
            // to column 3.
            size_t i = alongX ? k : r, j = alongX ? r : k;
            if ((alongX ? step : runStep) < 0)
                i = size_t(columns) - 1 - i;
            if ((alongX ? runStep : step) < 0)
                j = size_t(rows) - 1 - j;
            values[j * size_t(columns) + i] = g.value;
            lo = std::min(lo, g.value);
            hi = std::max(hi, g.value);
            minX = std::min(minX, g.x);
            maxX = std::max(maxX, g.x);
            minY = std::min(minY, g.y);
            maxY = std::max(maxY, g.y);
        }
    // The extent goes half a cell beyond the outer samples, which can pass the 32-bit range, where
    // the conversion would be undefined.
    const auto clampCoord = [](double v) {
        return int32_t(std::clamp(std::round(v), -2147483647.0, 2147483647.0));
    };
    // The samples become cell centres: x from 0 to 20 at step 10 gives -5 to 25, exactly three
    // cells of 10.
    e.extent = MAP_COORDRECT{clampCoord(minX - dx / 2), clampCoord(minY - dy / 2), clampCoord(maxX + dx / 2),
                             clampCoord(maxY + dy / 2)};
    e.columns = columns;
    e.rows = rows;
    e.dx = dx;
    e.dy = dy;
    e.values = std::move(values);
    e.ranges.lowest = lo;
    e.ranges.highest = hi;
    // From now on modify stores these values instead of computing, and clearing recompute keeps a
    // later check from asking for a computation.
    e.acquired = 1;
    e.recompute = 0;
    return true;
}

// The range flags and interval count are not copied: they belong to the interval list stored
// behind the block. Hand in a block just read from the descriptor, so that the fields not set here
// keep their stored contents.
void GridEngineToBlock(const GridEngine &e, GridTypeBlock &b)
{
    b.ranges.highest = e.ranges.highest;
    b.ranges.lowest = e.ranges.lowest;
    b.columns = e.columns;
    b.rows = e.rows;
    b.showAll = e.showAll;
    b.extent = e.extent;
    b.method = e.method;
    b.applyTo = e.applyTo;
}

void SetGridProgressObserver(std::function<void(CProcessingDlg &)> observer)
{
    progressObserver() = std::move(observer);
}

bool GridCompute(GridEngine &e, FailureReport *failure)
{
    PutIfAsked(failure, {});
    if (!GridCountsValid(e.columns, e.rows) || emptyRect(e.extent)) {
        fail(failure, kNoArea);
        return false;
    }
    // The reason kept by GridReadSamples is shown when there is one, so a failed read is not
    // reported as merely having no data.
    if (e.samples.empty()) {
        fail(failure, e.sampleError.empty() ? kNoSamples : e.sampleError.c_str());
        return false;
    }
    try {
        // Merging works on a copy. The engine's own samples must stay as read, since GridActualize
        // compares them with the next read to see whether the data changed.
        std::vector<GridSample> samples = e.samples;
        const bool kriging = e.method == GRID_METHOD_KRIGING;
        // Two samples at one place give the kriging matrix two equal rows, and it cannot be
        // inverted; kriging therefore averages duplicates even when the setting is not to care
        // about them.
        if (e.duplicates != GRID_DUPLICATES_DONT_CARE || kriging)
            MergeDuplicates(
                samples, e.duplicates == GRID_DUPLICATES_DONT_CARE ? GRID_DUPLICATES_AVERAGE : e.duplicates,
                nullptr);
        if (kriging && samples.size() >= kKrigingSampleLimit) {
            fail(failure, kNoMemory);
            return false;
        }
        // The node loop runs under the wait cursor; the kriging matrix is
        // inverted first, under the cursor the caller shows.
        std::optional<WaitCursor> wait;
        if (!kriging)
            wait.emplace();
        DialogProgress progress(e.window);
        const GridNodes nodes{double(e.extent.x1), double(e.extent.y1), e.dx, e.dy, e.columns, e.rows};
        std::vector<double> values;
        double lowest = 0, highest = 0;
        GridFillResult result;
        if (kriging) {
            bool cancelled = false;
            const std::optional<KrigingEstimator> k =
                KrigingEstimator::Make(samples, e.model, &progress, &cancelled);
            // A cancel returns false with the report left empty, so the caller shows no box; only
            // a matrix that could not be inverted gets the message.
            if (!k) {
                if (!cancelled)
                    fail(failure, kSingular);
                return false;
            }
            e.range = k->Range();
            wait.emplace();
            result = GridFillNodes(nodes, values, &lowest, &highest, &progress,
                                   [&](double x, double y) { return k->Value(x, y); });
        } else if (e.limit > 0 && size_t(e.limit) < samples.size()) {
            // Reached only when the limit leaves some samples out, for example 10 of 200. With 8
            // samples and a limit of 10 the branch below uses them all.
            NeighbourhoodSearch search(samples, e.limit, e.dx, e.dy, e.columns, e.rows);
            const int32_t power = e.power;
            result = GridFillNodes(nodes, values, &lowest, &highest, &progress,
                                   [&](double x, double y) { return search.Value(x, y, power); });
        } else {
            if (e.limit > 0)
                e.limit = 0; // every sample is used from now on
            const int32_t power = e.power;
            result = GridFillNodes(nodes, values, &lowest, &highest, &progress, [&](double x, double y) {
                return InverseDistanceAll(samples, x, y, power);
            });
        }
        if (result == GridFillResult::Cancelled)
            return false;
        if (result == GridFillResult::NotFinite) {
            fail(failure, kSingular);
            return false;
        }
        // Values and range are taken over together and only after a complete fill, so a cancelled
        // or failed computation leaves the engine's previous result in place.
        e.values = std::move(values);
        e.ranges.lowest = lowest;
        e.ranges.highest = highest;
        e.recompute = 0;
        return true;
    } catch (const std::bad_alloc &) {
        fail(failure, kNoMemory);
        return false;
    }
}

bool GridStoreValues(GridEngine &e)
{
    OBJectKernel *kernel = PresKernelOf(e.window);
    GridTypeBlock b;
    if (!GridBlockRead(kernel, e.descr, &b))
        return false;
    const std::vector<uint32_t> list = e.polygons.HandleArray();
    // The handle array begins with its own count, hence the one less for the polygons and the 4
    // bytes GridStoreBytes adds for the count. This is the form GridStoredValues reads back.
    const std::optional<uint64_t> need = GridStoreBytes(b.ranges.count, e.columns, e.rows, list.size() - 1);
    if (!need || e.values.size() != size_t(e.columns) * size_t(e.rows))
        return false;
    // The data space only grows. A smaller grid leaves bytes behind its list, which do no harm
    // because readers go by the stored counts.
    if (*need > DataSpaceSize(kernel, e.descr) && !ReSizeOBJectData(kernel, e.descr, uint32_t(*need)))
        return false;
    GridEngineToBlock(e, b);
    b.valuesPresent = 1;
    GridBlockWrite(kernel, e.descr, b);
    // Fetched after the resize, since an address from before it may no longer be the data's. The
    // values go behind the intervals, whose number comes from the block as read above.
    char *data = DataSpaceBegin(OBJectLock(kernel, e.descr));
    const size_t valuesAt = sizeof(GridTypeBlock) + 64 * size_t(b.ranges.count);
    std::memcpy(data + valuesAt, e.values.data(), e.values.size() * 8);
    std::memcpy(data + valuesAt + e.values.size() * 8, list.data(), list.size() * 4);
    return true;
}

namespace {

// ModifyGrid's work; false when the computation failed. Inside make the
// caller removes what was made; later the presentation goes as one undo
// step.
int gModifying = 0;
// Tells modify that GridMake is calling and will take back the new object itself; without it a
// failed first computation would be deleted here and recorded as an undo step.
bool gInMake = false;

// The block wins over the engine: counts changed there give a new cell size over the same extent,
// so a width of 1000 with 50 columns sets dx to 20. Counts of 0 or less are ignored. On failure
// outside GridMake the engine is released, and pointers to it are dead on return.
bool modify(OBJHANDLE descr, HWND window, FailureReport *failure)
{
    OBJectKernel *kernel = PresKernelOf(window);
    GridTypeBlock b;
    GridEngine *e = GridEngineFor(window, descr);
    if (!e || !GridBlockRead(kernel, descr, &b))
        return false;
    // Taken in 64 bits, because an extent from -2e9 to 2e9 is wider than a 32-bit number can hold.
    const int64_t width = int64_t(e->extent.x2) - e->extent.x1, height = int64_t(e->extent.y2) - e->extent.y1;
    if (b.columns != e->columns && b.columns > 0) {
        e->columns = b.columns;
        e->dx = double(width) / b.columns;
    }
    if (b.rows != e->rows && b.rows > 0) {
        e->rows = b.rows;
        e->dy = double(height) / b.rows;
    }
    e->method = b.method == GRID_METHOD_KRIGING ? GRID_METHOD_KRIGING : GRID_METHOD_INVERSE_DISTANCE;
    if (b.applyTo != e->applyTo && b.applyTo >= 0 && b.applyTo <= 2) {
        e->applyTo = b.applyTo;
        GridAreasCollect(*e);
    }
    // Covers the storing as well as the computing. While it is set, ModifyGrid returns at once and
    // drainPending puts itself off, so events pumped by the progress window cannot change this
    // engine underneath.
    ++gModifying;
    // An acquired lattice is stored as it was taken, never computed.
    const bool acquiredValues = e->acquired && e->values.size() == size_t(e->columns) * size_t(e->rows);
    const bool ok = (acquiredValues || GridCompute(*e, failure)) && GridStoreValues(*e);
    --gModifying;
    if (ok)
        return true;
    if (!gInMake && IsOBJectInDocument(kernel, descr)) {
        DeletePresentation(kernel, descr);
        Undo_SetNewStep(window, kernel, 101);
        if (_WNDRES *rec = GetWndRes(window))
            rec->flags |= WNDRES_MODIFIED;
        GridEngineRelease(kernel, descr);
        InvalidateRect(window, nullptr, TRUE);
    }
    return false;
}

// Lays out a grid afresh from the user's settings, the samples and the polygons, and replaces an
// engine the descriptor already had. Nothing is computed here.
void gridInit(HWND window, OBJHANDLE descr)
{
    OBJectKernel *kernel = PresKernelOf(window);
    GridTypeBlock b;
    if (!GridBlockRead(kernel, descr, &b))
        return;
    auto e = std::make_unique<GridEngine>();
    e->ranges = b.ranges;
    GridSettingsLoad(*e);
    // Set in both places because GridEngineToBlock does not carry the flags over.
    b.ranges.flags = RANGE_SELF_ADJUST;
    e->ranges.flags = RANGE_SELF_ADJUST;
    e->descr = descr;
    e->window = window;
    e->extent = kEmptyBoundRect;
    // Before the areas, because the sampled choice tests the polygons against these positions.
    GridReadSamples(*e, nullptr);
    GridAreasCollect(*e);
    // With no extent the counts stay 0 as loaded, and the computation later refuses the grid for
    // want of an area.
    if (!emptyRect(e->extent)) {
        e->columns = cellsAlong(int64_t(e->extent.x2) - e->extent.x1, e->dx);
        e->rows = cellsAlong(int64_t(e->extent.y2) - e->extent.y1, e->dy);
    }
    GridEngineToBlock(*e, b);
    GridBlockWrite(kernel, descr, b);
    const std::lock_guard lock(enginesLock());
    engines()[{kernel, descr}] = std::move(e);
}

bool gDrainQueued = false;

void drainPending()
{
    gDrainQueued = false;
    // A computation is under way and this call came from its message pump. The notices stay in the
    // set and the timer is started again, with the flag kept up so that GridPolygonChanged does
    // not start a second one.
    if (gModifying) {
        gDrainQueued = true;
        QTimer::singleShot(0, QCoreApplication::instance(), drainPending);
        return;
    }
    // One notice at a time off the shared list: a computation pumps the
    // event loop, where another map may close and take its notices along.
    for (;;) {
        std::pair<OBJectKernel *, OBJHANDLE> notice;
        {
            const std::lock_guard lock(enginesLock());
            if (pendingPolygons().empty())
                return;
            // Copied and erased under the lock, which is then released: the computation below can
            // run long, and a store deleted meanwhile needs the lock to drop its notices.
            notice = *pendingPolygons().begin();
            pendingPolygons().erase(pendingPolygons().begin());
        }
        const auto [kernel, polygon] = notice;
        const HWND window = GetOBJectWnd(kernel, polygon);
        // The polygon may have been deleted or the window given another document since the notice
        // was made; such notices are dropped.
        if (window && GetWndRes(window) && GetWndRes(window)->kernel == kernel &&
            IsOBJectInDocument(kernel, polygon)) {
            FailureReport failure;
            GridPresOnObjectChanged(window, kernel, polygon, 0, 1, &failure);
            ShowPresNoticeFailure(kernel, window, failure);
        }
    }
}

} // namespace

void GridPolygonChanged(OBJectKernel *kernel, OBJHANDLE polygon)
{
    {
        const std::lock_guard lock(enginesLock());
        // Leaves early when no map has a grid engine, so that editing polygons costs next to
        // nothing then.
        if (!kernel || engines().empty())
            return;
    }
    if (GetOBJectClassID(kernel, polygon) != CLASS_POLYGON)
        return;
    {
        const std::lock_guard lock(enginesLock());
        // A set, so a polygon changed many times before the event loop runs is handled once.
        pendingPolygons().insert({kernel, polygon});
    }
    // One timer serves all waiting notices. With no application object there is no event loop, and
    // the notice waits until a later change can start the timer or its store goes.
    if (!gDrainQueued && QCoreApplication::instance()) {
        gDrainQueued = true;
        QTimer::singleShot(0, QCoreApplication::instance(), drainPending);
    }
}

namespace {

// The union of the area polygons in window coordinates of the view, each
// by the winding rule; 0 when none of them is a polygon of the document
// with three points or more.
HRGN gridBlankingRegion(OBJectKernel *kernel, PresentationManager *view,
                        const std::vector<OBJHANDLE> &polygons)
{
    HRGN joined = 0;
    for (OBJHANDLE p : polygons) {
        PointSetAccess a;
        if (GetOBJectClassID(kernel, p) != CLASS_POLYGON || !IsOBJectInDocument(kernel, p) ||
            !LockPointSet(kernel, p, a) || a.count < 3)
            continue;
        std::vector<MAP_COORDPT> ring(a.count);
        for (uint32_t i = 0; i < a.count; ++i)
            ring[i] = a.at(i);
        std::vector<POINT> w(a.count);
        PM_MapToWindow(view, ring.data(), w.data(), int32_t(a.count));
        const HRGN one = CreatePolygonRgn(w.data(), int(w.size()), WINDING);
        if (!one)
            continue;
        // The first region becomes the collecting one and belongs to the caller; each later one is
        // merged into it and deleted at once. A result of 0 makes GridBlanking clip nothing.
        if (!joined) {
            joined = one;
            continue;
        }
        CombineRgn(joined, joined, one, RGN_OR);
        DeleteObject(one);
    }
    return joined;
}

// The blanking region as the context's clip for the cells' drawing, within
// the clip the context has (a printed page's band); that clip comes back
// and the region is deleted at the end. Nothing with no region.
class GridBlanking {
public:
    GridBlanking(HDC dc, HRGN region) : dc_(dc), region_(region)
    {
        if (!region_)
            return;
        previous_ = CreateRectRgn(0, 0, 0, 0);
        // GetClipRgn returns 1 only when the context has a clip, and needs an existing region to
        // copy it into.
        hadClip_ = previous_ && GetClipRgn(dc_, previous_) == 1;
        if (hadClip_)
            CombineRgn(region_, region_, previous_, RGN_AND);
        // The context takes a copy of the region, so this object still owns it and deletes it in
        // the destructor.
        SelectClipRgn(dc_, region_);
    }
    ~GridBlanking()
    {
        if (!region_)
            return;
        // Selecting 0 removes the clip altogether, which is right only if there was none before.
        SelectClipRgn(dc_, hadClip_ ? previous_ : 0);
        if (previous_)
            DeleteObject(previous_);
        DeleteObject(region_);
    }
    // A copy would restore the clip and delete both regions a second time.
    GridBlanking(const GridBlanking &) = delete;
    GridBlanking &operator=(const GridBlanking &) = delete;

private:
    HDC dc_;
    HRGN region_;
    HRGN previous_ = 0;
    bool hadClip_ = false;
};

} // namespace

extern "C" {

void ModifyGrid(OBJHANDLE descr, HWND window) { ModifyGrid(descr, window, nullptr); }

// Looks in the active layer for another polygon that either has the same bounding rectangle or
// lies within the given one. The rectangle tests come first because they are cheap; points are
// read only for candidates they leave open.
bool DuplicatedOrContains(OBJHANDLE polygon, HWND window)
{
    OBJectKernel *kernel = PresKernelOf(window);
    PointSetAccess given;
    if (!polygon || !LockPointSet(kernel, polygon, given))
        return false;
    const MAP_COORDRECT g = PresBoundsOf(kernel, polygon);
    const PreparedRing ring = PolygonPrepared(kernel, polygon);
    const OBJHANDLE active = GetActiveLayer(kernel, GetRootOBJect(window, CLASS_LAYERS));
    for (OBJHANDLE o : PresReferenced(kernel, active, REF_LAYER_MEMBER)) {
        if (o == polygon || GetOBJectClassID(kernel, o) != CLASS_POLYGON)
            continue;
        const MAP_COORDRECT r = PresBoundsOf(kernel, o);
        // Equal rectangles are enough for a duplicate; the points are not compared.
        if (r.x1 == g.x1 && r.y1 == g.y1 && r.x2 == g.x2 && r.y2 == g.y2)
            return true;
        // A polygon reaching beyond the given one's rectangle cannot lie inside it.
        if (r.x1 < g.x1 || r.y1 < g.y1 || r.x2 > g.x2 || r.y2 > g.y2)
            continue;
        PointSetAccess a;
        if (!LockPointSet(kernel, o, a))
            continue;
        bool inside = true;
        for (uint32_t i = 0; i < a.count && inside; ++i) {
            const MAP_COORDPT p = a.at(i);
            inside = ring.Contains(p) != 0;
        }
        if (inside)
            return true;
    }
    return false;
}

void GridMake(HWND window, OBJHANDLE descr, int isNew) { GridMake(window, descr, isNew, nullptr); }

void GridActualize(HWND window, OBJHANDLE descr) { GridActualize(window, descr, nullptr); }

void GridPresOnObjectChanged(HWND window, OBJectKernel *kernel, OBJHANDLE polygon, uint32_t unused,
                             int windowGiven)
{
    GridPresOnObjectChanged(window, kernel, polygon, unused, windowGiven, nullptr);
}

} // extern "C"

void ModifyGrid(OBJHANDLE descr, HWND window, FailureReport *failure)
{
    PutIfAsked(failure, {});
    if (gModifying)
        return; // one at a time
    // A presentation deleted by the user (kept hidden for its undo) is not
    // computed into: undone, it comes back as it was deleted.
    if (!IsOBJectInDocument(PresKernelOf(window), descr))
        return;
    modify(descr, window, failure);
}

void GridMake(HWND window, OBJHANDLE descr, int isNew, FailureReport *failure)
{
    PutIfAsked(failure, {});
    OBJectKernel *kernel = PresKernelOf(window);
    GridTypeBlock b;
    if (!GridBlockRead(kernel, descr, &b))
        return;
    // Zero counts mean the descriptor was never laid out. It has to happen before GridEngineFor,
    // which would otherwise build an engine from the empty block.
    if (b.columns == 0 && b.rows == 0)
        gridInit(window, descr);
    GridEngine *e = GridEngineFor(window, descr);
    if (!e)
        return;
    if (!isNew) {
        // For an existing grid its result object stands in as the changed one: a pending recompute
        // runs, and otherwise only an object beyond the extent has an effect.
        const std::vector<OBJHANDLE> made = PresReferenced(kernel, descr, REF_PRES_RESULT);
        if (!made.empty())
            GridPresOnObjectChanged(window, kernel, made.front(), 0, 1, failure);
        return;
    }
    const OBJHANDLE layer = PresLayerOf(window);
    MAP_COORDRECT layerBound = kEmptyBoundRect;
    if (layer) {
        layerBound = PresBoundsOf(kernel, layer);
        // The enlarged rectangle is a separate copy, so that layerBound still holds the old one
        // for the way back after a failure.
        MAP_COORDRECT lb = layerBound;
        extentUnion(lb, e->extent);
        SendOBJectMessage(kernel, layer, layer, 0, GRM_SETBOUNDRECT, 0, LPARAM(&lb));
    }
    const OBJHANDLE p = CreateOBJect(kernel, CLASS_PRESENT);
    if (!p)
        return;
    if (!ReSizeOBJectData(kernel, p, 8)) {
        OBJectDelete(kernel, p);
        return;
    }
    PresentRecord r{};
    PresBoundSet(r.bound, e->extent);
    r.type = PRES_GRID;
    r.flags = GF_SHOWN;
    std::memcpy(OBJectLock(kernel, p), &r, sizeof r);
    std::memset(DataSpaceBegin(OBJectLock(kernel, p)), 0, 8);
    // This reference is how a later GridMake with isNew 0 finds the object.
    InsertRefInPos(kernel, descr, REF_PRES_RESULT, p, -1, -1);
    if (layer)
        InsertLayerRef(kernel, p, layer);
    // The first computation: a failure or a cancel takes back the object,
    // so that the driver removes the descriptor once and records nothing.
    e->recompute = 1;
    gInMake = true;
    const bool ok = modify(descr, window, failure);
    gInMake = false;
    if (!ok) {
        // The map as it was: no object, the layer's rectangle as before.
        OBJectDelete(kernel, p);
        if (layer)
            SendOBJectMessage(kernel, layer, layer, 0, GRM_SETBOUNDRECT, 0, LPARAM(&layerBound));
        // Also drops the engine, so e must not be used after this.
        GridEngineRelease(kernel, descr);
    }
}

void GridActualize(HWND window, OBJHANDLE descr, FailureReport *failure)
{
    PutIfAsked(failure, {});
    GridEngine *e = GridEngineFor(window, descr);
    if (!e)
        return;
    // Copied before the read below replaces them. The comparison is exact and in order, so the
    // same samples in other rows count as a change.
    const std::vector<GridSample> before = e->samples;
    std::string error;
    if (!GridReadSamples(*e, &error)) {
        fail(failure, error.c_str());
        return;
    }
    const bool same =
        before.size() == e->samples.size() &&
        std::equal(before.begin(), before.end(), e->samples.begin(), [](const auto &a, const auto &b) {
            return a.x == b.x && a.y == b.y && a.value == b.value;
        });
    if (!same || e->recompute)
        ModifyGrid(descr, window, failure);
    InvalidateRect(window, nullptr, TRUE);
}

extern "C" void GridDefaults(HWND window, OBJHANDLE descr)
{
    // The samples are read below: spreadsheet columns read from their
    // spreadsheet, not from the clipboard they fall back to unconnected.
    PresDdeConnect(window, descr);
    // The ranges come first: gridInit copies them from the block into the engine and then turns on
    // self-adjustment.
    RangesDefault(window, descr);
    gridInit(window, descr);
}

void GridPresOnObjectChanged(HWND window, OBJectKernel *kernel, OBJHANDLE polygon, uint32_t, int windowGiven,
                             FailureReport *failure)
{
    PutIfAsked(failure, {});
    if (!windowGiven)
        window = GetOBJectWnd(kernel, polygon);
    if (!window || !GetWndRes(window) || GetWndRes(window)->kernel != kernel)
        return;
    const MAP_COORDRECT r = PresBoundsOf(kernel, polygon);
    const OBJHANDLE list = GetRootOBJect(window, CLASS_PRESLIST);
    const std::vector<OBJHANDLE> selected = selectedPolygons(kernel, window);
    for (OBJHANDLE d : PresReferenced(kernel, list, REF_PRES_DESCR)) {
        if (P_GetId(kernel, d) != PRES_GRID)
            continue;
        GridEngine *e = GridEngineFor(window, d);
        if (!e)
            continue;
        if (e->acquired)
            return;
        // A grid still waiting for its computation is computed whatever the polygon's place.
        if (e->recompute) {
            ModifyGrid(d, window, failure);
            return;
        }
        // Only a rectangle reaching past the extent matters; a polygon changed within it causes no
        // computation. The extent grows but never shrinks here.
        const bool beyond =
            r.x1 < e->extent.x1 || r.y1 < e->extent.y1 || r.x2 > e->extent.x2 || r.y2 > e->extent.y2;
        const bool hit = (e->applyTo == GRID_APPLY_ENTIRE_MAP && beyond) ||
                         (e->applyTo == GRID_APPLY_SELECTED && beyond &&
                          std::find(selected.begin(), selected.end(), polygon) != selected.end());
        if (!hit)
            continue;
        extentUnion(e->extent, r);
        // The cell size is kept and the count grows: 0 to 1000 at 10 has 100 columns, and a
        // polygon reaching 1255 makes it 125.
        e->columns = cellsAlong(int64_t(e->extent.x2) - e->extent.x1, e->dx);
        e->rows = cellsAlong(int64_t(e->extent.y2) - e->extent.y1, e->dy);
        // The object may also be the grid's own result, handed in by GridMake, which must not
        // enter the polygon list; nor may a polygon enter twice.
        if (GetOBJectClassID(kernel, polygon) == CLASS_POLYGON) {
            const std::vector<OBJHANDLE> held = e->polygons.Handles();
            if (std::find(held.begin(), held.end(), polygon) == held.end())
                e->polygons.Add(polygon);
        }
        // The block has to carry the new counts before ModifyGrid runs, because modify prefers the
        // block's: with the old ones there it would undo the enlargement and stretch the cells
        // instead.
        GridTypeBlock b;
        if (GridBlockRead(kernel, d, &b)) {
            b.columns = e->columns;
            b.rows = e->rows;
            b.extent = e->extent;
            GridBlockWrite(kernel, d, b);
        }
        ModifyGrid(d, window, failure);
        InvalidateRect(window, nullptr, TRUE);
        return;
    }
}

extern "C" {

// Draws from the stored block alone and needs no engine. Returns 0 when there is no view, no
// readable grid or no values yet, and 1 otherwise, even if no cell falls on the surface.
int GridDisplay(HWND window, HDC dc, OBJHANDLE present)
{
    OBJectKernel *kernel = PresKernelOf(window);
    const _WNDRES *rec = GetWndRes(window);
    const OBJHANDLE descr = GetPresFromPresent(kernel, present);
    GridTypeBlock b;
    std::vector<double> values;
    std::vector<OBJHANDLE> polygons;
    if (!dc || !rec || !rec->displayView || !GridBlockRead(kernel, descr, &b) || b.valuesPresent == 0 ||
        b.columns <= 0 || b.rows <= 0 || !GridStoredValues(kernel, descr, &values, &polygons))
        return 0;
    RangeHeader header;
    std::vector<RangeInterval> intervals;
    if (!RangeBlockRead(kernel, descr, &header, &intervals))
        return 0;
    // Rows stop where the surface ends: a printer's page, else the window's
    // client area or the picture the view is laid out for (an image export,
    // a clipboard copy), whichever reaches further; a picture larger than
    // the window lost every cell beyond the window's size.
    const RECT surface = GetDeviceCaps(dc, TECHNOLOGY) == DT_RASPRINTER
                             ? RECT{0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)}
                             : PM_DrawingSurface(rec->displayView, window);
    const int width = surface.right, height = surface.bottom;
    if (width <= 0 || height <= 0)
        return 1;
    // Lives until the function returns, so the clip is restored after the last cell on every path
    // from here.
    const GridBlanking blanking(dc, b.showAll ? 0 : gridBlankingRegion(kernel, rec->displayView, polygons));
    const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    HBRUSH brush = 0;
    HGDIOBJ oldBrush = 0;
    COLORREF current = 0;
    for (int32_t j = 0; j < b.rows; ++j) {
        const GridSpan ys = GridCellSpan(b.extent.y1, b.extent.y2, b.rows, j);
        for (int32_t i = 0; i < b.columns; ++i) {
            const GridSpan xs = GridCellSpan(b.extent.x1, b.extent.x2, b.columns, i);
            const MAP_COORDPT corners[2] = {{xs.from, ys.from}, {xs.to, ys.to}};
            POINT w[2];
            PM_MapToWindow(rec->displayView, corners, w, 2);
            // The view may turn either axis round, so the mapped corners are put in order before
            // they are compared with the surface.
            const int l = std::min(w[0].x, w[1].x), r = std::max(w[0].x, w[1].x);
            const int t = std::min(w[0].y, w[1].y), btm = std::max(w[0].y, w[1].y);
            if (btm < 0 || t >= height || l >= width)
                break; // the rest of the row lies beyond the surface
            // Left of the surface, but cells further along the row may still reach it, so the row
            // goes on.
            if (r < 0)
                continue;
            // Row by row from the lowest y, the order in which GridAcquireLattice fills the
            // values.
            const std::optional<size_t> k =
                GridCellClass(header, intervals, values[size_t(j) * size_t(b.columns) + size_t(i)]);
            if (!k)
                continue; // in no class: left unpainted
            const COLORREF colour = intervals[*k].colour;
            // The brush is kept while the colour repeats, which in a smooth grid saves one for
            // most cells.
            if (!brush || colour != current) {
                const HBRUSH next = CreateSolidBrush(colour);
                const HGDIOBJ previous = SelectObject(dc, next);
                // Only the first selection returns the context's own brush; later ones return the
                // brush made here before.
                if (!oldBrush)
                    oldBrush = previous;
                // Deleted only now that the next brush is selected, since GDI objects must not be
                // deleted while a context holds them. The same order applies after the loop.
                if (brush)
                    DeleteObject(brush);
                brush = next;
                current = colour;
            }
            // A cell is filled from one pixel left of and above its box to
            // its right and lower edges (the null pen leaves the box's last
            // column and row), so neighbouring cells overlap by a pixel and
            // the grid's left and top edges reach one pixel further out.
            // Seen far zoomed in, a cell's edges stand at the ends of the
            // pixel coordinates: the pixel beyond stays at their end.
            Rectangle(dc, PresClampCoord(int64_t(l) - 1), PresClampCoord(int64_t(t) - 1),
                      PresClampCoord(int64_t(r) + 1), PresClampCoord(int64_t(btm) + 1));
        }
    }
    if (oldBrush)
        SelectObject(dc, oldBrush);
    if (brush)
        DeleteObject(brush);
    SelectObject(dc, oldPen);
    return 1;
}

} // extern "C"
