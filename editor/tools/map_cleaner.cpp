#include "editor/tools/map_cleaner.h"

#include "editor/exchange/exchange_widgets.h"
#include "editor/shell/geometry/poly.h"
#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/map/trace_scope.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/messages.h"
#include "editor/shell/tools/ui_builder.h"

#include "platform/text_codec.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace {

int RoundPercent(int64_t k, int64_t n)
{
    return n > 0 ? int(std::nearbyint(double(k) * 100.0 / double(n))) : 100;
}

bool Blank(const std::string &text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// Layers numbered above this belong to the editor's tools (title boxes,
// legends, grids, trees) and to the page outline.
constexpr int32_t kLastCleanedLayerNumber = 65535;

// Objects scanned, buckets searched or objects deleted between two turns of
// the event loop: a turn per object would cost more than the object.
constexpr int64_t kCleanerBatch = 256;

} // namespace

std::string TMapError::KindText(int kind)
{
    static const char *const texts[] = {
        "No error",       "duplicate points", "duplicate lines", "duplicate areas", "empty texts",
        "duplicate text", "empty group",      "invalid polygon", "Undefined error", "empty object"};
    return kind >= 0 && kind < 10 ? texts[kind] : "Undefined error";
}

int32_t TMapCleaner::DuplicateKey(int32_t x, int32_t y, int32_t layerHandle)
{
    const uint32_t ux = uint32_t(x) & 0xFFFu;
    const uint32_t uy = uint32_t(y) & 0xFFFu;
    const uint32_t ul = uint32_t(layerHandle) & 0x3Fu;
    return int32_t((ux << 18) | (uy << 6) | ul);
}

std::string TMapCleaner::Summary(int errors, int removed)
{
    if (errors + removed == 0)
        return "No errors found";
    std::string text;
    if (errors > 0)
        text = errors == 1 ? std::string("1 error fixed") : std::to_string(errors) + " errors fixed";
    if (removed > 0) {
        if (!text.empty())
            text += "; ";
        text += removed == 1 ? std::string("1 duplicate object removed")
                             : std::to_string(removed) + " duplicate objects removed";
    }
    return text;
}

void TMapCleaner::SetStatus(const std::string &text)
{
    Global().TraceText(text);
    if (OnStatus)
        OnStatus(text);
    if (Pump)
        Pump();
}

void TMapCleaner::Report(const std::string &text)
{
    Global().TraceText(text);
    if (OnReport)
        OnReport(text);
}

void TMapCleaner::Progress(int percent)
{
    // Told once per whole percent: the bar shows no finer steps.
    if (percent == lastPercent_)
        return;
    lastPercent_ = percent;
    if (OnProgress)
        OnProgress(percent);
}

void TMapCleaner::BatchDone(int64_t done, int64_t total)
{
    if (done % kCleanerBatch != 0 && done != total)
        return;
    Progress(RoundPercent(done, total));
    if (Pump)
        Pump();
}

std::string TMapCleaner::Run()
{
    // The map operations it calls for each object write no lines of their
    // own: the run's steps and results are traced, not every object.
    const TTraceQuiet quiet;
    running_ = true;
    changed_ = false;
    toolLayers_.clear();
    errorsFound_ = 0;
    errors_.clear();
    buckets_.clear();
    keys_.clear();
    gone_.clear();
    comparisons_ = 0;
    scanned_ = 0;
    lastPercent_ = -1;
    Progress(0);
    if (map_)
        Scan();
    int removed = 0;
    if (running_ && map_) {
        if (OnScanned)
            OnScanned();
        if (!errors_.empty())
            Clean();
        removed = RemoveDuplicates();
    } else {
        // A cancelled scan changes nothing and fixes nothing.
        errorsFound_ = 0;
        errors_.clear();
    }
    buckets_.clear();
    keys_.clear();
    return Summary(errorsFound_, removed);
}

void TMapCleaner::Scan()
{
    const TTraceSteps trace("FormCleaner.Scan()");
    buckets_.clear();
    keys_.clear();
    const IKrtObjects objects = map_->Control().MapObjects();
    const int32_t n = objects.Count();
    // Room for a bucket per object at once: no rehashing or moving of the
    // buckets as the scan fills them.
    keys_.reserve(size_t(std::max(n, 0)));
    buckets_.reserve(size_t(std::max(n, 0)));
    SetStatus("Scanning for errors ...");
    TMapEnumerator e(objects);
    int64_t k = 0;
    for (IKrtObject o = e.Next(); o && running_; o = e.Next()) {
        CheckObject(o);
        // A Cancel is seen at the end of each batch, and at the end of the
        // scan, before anything changes.
        BatchDone(++k, std::max<int64_t>(n, k));
    }
    if (running_ && Pump && k < n && k % kCleanerBatch != 0)
        Pump();
    errorsFound_ = int(errors_.size());
}

void TMapCleaner::Changing()
{
    if (changed_)
        return;
    changed_ = true;
    if (OnChanging)
        OnChanging();
}

bool TMapCleaner::OnToolLayer(int32_t handle)
{
    if (handle == 0)
        return false;
    auto [at, fresh] = toolLayers_.try_emplace(handle, false);
    if (fresh) {
        const IKrtObject layer = map_->GetObject(handle);
        at->second =
            layer && layer.ObjectType() == otLayer && layer.Layer().Number() > kLastCleanedLayerNumber;
    }
    return at->second;
}

void TMapCleaner::CheckObject(const IKrtObject &object)
{
    const int32_t type = object.ObjectType();
    if (type != otPolyline && type != otPolygon && type != otText && type != otGroup)
        return;
    // What a tool draws on its own layers is drawn so on purpose (the title
    // box's scale bar has an edge of zero height, of four points of which
    // two repeat): those objects are neither faults nor duplicates.
    const int32_t layer = object.hLayer();
    if (OnToolLayer(layer))
        return;
    if (type == otPolyline || type == otPolygon) {
        CheckPoly(object, type, layer);
    } else if (type == otText) {
        if (Blank(object.Text().Text()))
            errors_.push_back({object, TMapError::EmptyText});
    } else if (type == otGroup) {
        if (object.Group().Objects().Count() <= 0)
            errors_.push_back({object, TMapError::EmptyGroup});
    }
}

void TMapCleaner::CheckPoly(const IKrtObject &object, int32_t type, int32_t layer)
{
    // The points as the control gives them, in one list read once.
    const IKrtPoints read = object.Poly().Points();
    const int32_t c = read.Count();
    if (type == otPolyline ? c <= 1 : c <= 2) {
        errors_.push_back({object, TMapError::InvalidPolygon});
        return;
    }
    std::vector<TPoint> points;
    points.reserve(size_t(c));
    for (int32_t i = 0; i < c; ++i) {
        const IKrtPoint p = read.Item(i);
        points.emplace_back(p.x(), p.y());
    }
    bool repeated = type == otPolygon && points.back() == points.front();
    for (size_t i = 1; i < points.size() && !repeated; ++i)
        repeated = points[i] == points[i - 1];
    if (repeated)
        errors_.push_back({object, TMapError::DuplicatePoints});
    AddToBucket({object, object.hObject(), layer, type, std::move(points), scanned_++});
}

void TMapCleaner::AddToBucket(TEntry entry)
{
    const int32_t key = DuplicateKey(entry.Points.front().x, entry.Points.front().y, entry.Layer);
    auto [at, added] = keys_.try_emplace(key, buckets_.size());
    if (added)
        buckets_.emplace_back();
    buckets_[at->second].push_back(std::move(entry));
}

void TMapCleaner::Clean()
{
    const TTraceSteps trace("FormCleaner.Clean()");
    // The trace gets one line per kind; a line per object goes only to a
    // listener that shows them (the dialog's report in the debug mode).
    std::vector<int64_t> perKind;
    const int64_t n = int64_t(errors_.size());
    int64_t k = 0;
    for (const TMapError &error : errors_) {
        if (!map_)
            break;
        if (OnReport)
            OnReport("Cleaning " + std::to_string(error.Object.hObject()) + " for " +
                     TMapError::KindText(error.Kind));
        if (error.Kind >= 0) {
            if (size_t(error.Kind) >= perKind.size())
                perKind.resize(size_t(error.Kind) + 1, 0);
            ++perKind[size_t(error.Kind)];
        }
        FixError(error);
        BatchDone(++k, n);
    }
    for (size_t kind = 0; kind < perKind.size(); ++kind)
        if (perKind[kind] > 0)
            Global().TraceText("Cleaned " + std::to_string(perKind[kind]) + " objects for " +
                               TMapError::KindText(int(kind)));
    errors_.clear();
}

void TMapCleaner::FixError(const TMapError &error)
{
    switch (error.Kind) {
    case TMapError::DuplicatePoints:
    case TMapError::InvalidPolygon:
        RebuildPoly(error.Object);
        break;
    case TMapError::EmptyText:
    case TMapError::EmptyGroup:
        Changing();
        gone_.insert(error.Object.hObject());
        map_->DeleteObject(error.Object);
        break;
    default:
        break;
    }
}

void TMapCleaner::RebuildPoly(const IKrtObject &object)
{
    const std::string id = object.PrimaryID();
    if (!id.empty()) {
        Report("  Cleaning for \"" + id + "\" ignored");
        return;
    }
    TPoly poly(!object.Poly().IsPolyline());
    FromKrtPoly(poly, object.Poly());
    // Consecutive repeats go; for a polygon also a first point equal to its
    // last, which only repeats the closing edge. A polyline keeps it: its
    // ends meeting close a loop that is no fault.
    TPoints kept;
    const std::vector<TPoint> &points = poly.Points.Items();
    for (size_t i = 0; i < points.size(); ++i) {
        const TPoint *previous = i > 0 ? &points[i - 1] : (poly.Closed ? &points.back() : nullptr);
        if (!previous || !(points[i] == *previous))
            kept.AddCopy(points[i]);
    }
    poly.Points = kept;
    const IKrtObject layer = map_->GetObject(object.hLayer());
    const int32_t group = object.hGroup();
    Changing();
    gone_.insert(object.hObject());
    map_->DeleteObject(object);
    if (poly.Count() < 3)
        poly.Closed = false;
    if (poly.Count() >= 2) {
        const IKrtObject added = map_->AddPolyGeometry(poly, layer);
        if (added && group != 0)
            map_->AddToGroupHandle(group, added);
    }
}

int TMapCleaner::RemoveDuplicates()
{
    Global().TraceEntry("FormCleaner.RemoveDuplicates()");
    SetStatus("Checking for duplicate objects ...");
    std::vector<TEntry> doomed;
    const int64_t n = int64_t(buckets_.size());
    int64_t k = 0;
    for (std::vector<TEntry> &bucket : buckets_) {
        if (!map_)
            break;
        if (!gone_.empty())
            std::erase_if(bucket, [this](const TEntry &e) { return gone_.count(e.Handle) > 0; });
        FindDuplicates(bucket, doomed);
        BatchDone(++k, n);
    }
    // Deleted in the order the scan met them, through one collection of the
    // control.
    std::sort(doomed.begin(), doomed.end(),
              [](const TEntry &a, const TEntry &b) { return a.Order < b.Order; });
    int removed = 0;
    if (!doomed.empty() && map_) {
        Changing();
        const IKrtObjects objects = map_->Control().MapObjects();
        const int64_t total = int64_t(doomed.size());
        for (const TEntry &entry : doomed) {
            if (!map_)
                break;
            objects.Remove(entry.Handle);
            BatchDone(++removed, total);
        }
    }
    Report("Duplicates removed = " + std::to_string(removed));
    Global().TraceExit("FormCleaner.RemoveDuplicates()");
    return removed;
}

bool TMapCleaner::Before(const TEntry &a, const TEntry &b)
{
    ++comparisons_;
    if (a.Layer != b.Layer)
        return a.Layer < b.Layer;
    if (a.Type != b.Type)
        return a.Type < b.Type;
    if (a.Points.size() != b.Points.size())
        return a.Points.size() < b.Points.size();
    for (size_t i = 0; i < a.Points.size(); ++i) {
        if (a.Points[i].x != b.Points[i].x)
            return a.Points[i].x < b.Points[i].x;
        if (a.Points[i].y != b.Points[i].y)
            return a.Points[i].y < b.Points[i].y;
    }
    return a.Order < b.Order;
}

void TMapCleaner::FindDuplicates(std::vector<TEntry> &bucket, std::vector<TEntry> &doomed)
{
    // Sorted by layer, type and points, equal objects lie side by side (in
    // the order the scan met them): each run of equals is one set of
    // duplicates, found without comparing every pair of the bucket.
    if (bucket.size() >= 2)
        std::sort(bucket.begin(), bucket.end(),
                  [this](const TEntry &a, const TEntry &b) { return Before(a, b); });
    const auto same = [](const TEntry &a, const TEntry &b) {
        return a.Layer == b.Layer && a.Type != 0 && a.Type == b.Type && a.Points == b.Points;
    };
    for (size_t first = 0; first < bucket.size();) {
        size_t end = first + 1;
        while (end < bucket.size() && same(bucket[first], bucket[end]))
            ++end;
        if (end - first >= 2) {
            // Identified objects all stay and every unidentified one goes;
            // among copies none of which is identified, the lowest handle
            // stays.
            std::vector<bool> identified(end - first);
            bool anyIdentified = false;
            size_t lowest = first;
            for (size_t i = first; i < end; ++i) {
                identified[i - first] = !bucket[i].Object.PrimaryID().empty();
                anyIdentified = anyIdentified || identified[i - first];
                if (bucket[i].Handle < bucket[lowest].Handle)
                    lowest = i;
            }
            for (size_t i = first; i < end; ++i)
                if (!identified[i - first] && (anyIdentified || i != lowest))
                    doomed.push_back(std::move(bucket[i]));
        }
        first = end;
    }
    bucket.clear();
}

// --- The dialog ---

TfrmCleaner::TfrmCleaner(QWidget *parent) : TMapDialog(parent)
{
    // A window of its own with a title bar, whoever opens it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle("Map Cleaner");
    setObjectName("frmCleaner");
    auto *layout = new QVBoxLayout(this);
    auto *progressBox = new QGroupBox(" Progress ", this);
    auto *progressLayout = new QVBoxLayout(progressBox);
    progress_ = AddToLayout<QProgressBar>(progressLayout, progressBox);
    progress_->setRange(0, 100);
    status_ = AddToLayout<QLabel>(progressLayout, progressBox);
    status_->setObjectName("lblStatus");
    cancel_ = new QPushButton("Cancel", progressBox);
    cancel_->setObjectName("cmdCancel");
    progressLayout->addWidget(cancel_, 0, Qt::AlignRight);
    auto *resultsBox = new QGroupBox(" Results ", this);
    auto *resultsLayout = new QVBoxLayout(resultsBox);
    memo_ = AddToLayout<QPlainTextEdit>(resultsLayout, resultsBox);
    memo_->setObjectName("memReport");
    memo_->setReadOnly(true);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TUIBuilder::ButtonFace(memo_);
    layout->addWidget(progressBox);
    layout->addWidget(resultsBox);
    QObject::connect(cancel_, &QPushButton::clicked, this, [this] { CancelClick(); });
}

TfrmCleaner::~TfrmCleaner() = default;

int TfrmCleaner::Execute()
{
    runPending_ = true;
    Place();
    return exec();
}

void TfrmCleaner::ShowModeless()
{
    runPending_ = true;
    Place();
    show();
}

int TfrmCleaner::ShownHeight() { return Global().DebugMode() ? 400 : 156; }

void TfrmCleaner::Place()
{
    // Its height is the one the run gives it; it opens in the middle of the
    // window that opened it (the main window; for a macro, the window then
    // active), below that window's title and menu bar, as the other tool
    // windows do.
    // A window never sized yet takes the width its layout asks for.
    const int wide = testAttribute(Qt::WA_Resized) ? width() : sizeHint().width();
    resize(std::max(wide, minimumSizeHint().width()), ShownHeight());
    QWidget *owner = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    if (owner == this)
        owner = nullptr;
    if (!owner)
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != this && top->isVisible() && qobject_cast<QMainWindow *>(top)) {
                owner = top;
                break;
            }
    QRect area = owner ? owner->geometry() : QRect();
    if (const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        area = area.isEmpty() ? screen->availableGeometry() : area & screen->availableGeometry();
    if (area.isEmpty())
        return;
    move(area.center() - QPoint(width() / 2, height() / 2));
    if (owner && !parentWidget()) {
        // A window opened without an owner is still kept above the one it
        // belongs to.
        winId();
        if (QWindow *handle = windowHandle())
            handle->setTransientParent(owner->windowHandle());
    }
}

void TfrmCleaner::showEvent(QShowEvent *event)
{
    TMapDialog::showEvent(event);
    // The run starts once per opening, after the window is up; a later
    // activation (a focus change while the scan lets messages run) starts
    // nothing.
    if (runPending_) {
        runPending_ = false;
        QMetaObject::invokeMethod(
            this, [this] { RunOnce(); }, Qt::QueuedConnection);
    }
}

std::string TfrmCleaner::Status() const { return ToWindows1252(status_->text()); }

std::string TfrmCleaner::Report() const { return ToWindows1252(memo_->toPlainText()); }

void TfrmCleaner::AddReport(const std::string &text)
{
    // The lines name identifiers: the document's Windows-1252 texts.
    if (Global().DebugMode())
        memo_->appendPlainText(FromWindows1252(text));
}

void TfrmCleaner::RunOnce()
{
    if (cleaner_ || !isVisible())
        return;
    Global().TraceEntry("FormCleaner.Activate()");
    memo_->clear();
    progress_->setValue(0);
    const bool debug = Global().DebugMode();
    memo_->parentWidget()->setVisible(debug);
    resize(width(), ShownHeight());
    cancel_->setText("Cancel");
    cancel_->setEnabled(true);
    TMapCleaner cleaner(Map());
    cleaner_ = &cleaner;
    // The run lets the event loop turn, where the document may close (the
    // window opened by a macro stops no one): the map is then forgotten.
    runMap_ = Map();
    if (runMap_)
        runMap_->Subscribe<&TfrmCleaner::MapClosing>(meClosing, this);
    ++runs_;
    cleaner.Pump = [] { QCoreApplication::processEvents(); };
    cleaner.OnProgress = [this](int percent) { progress_->setValue(percent); };
    cleaner.OnStatus = [this](const std::string &text) {
        status_->setText(FromWindows1252(text));
        AddReport(text);
    };
    cleaner.OnReport = [this](const std::string &text) { AddReport(text); };
    // Only the scan may be cancelled; the changes that follow it run to
    // the end.
    cleaner.OnScanned = [this] { cancel_->setEnabled(false); };
    cleaner.OnChanging = [this] {
        if (OnChanging)
            OnChanging();
    };
    // A call the control refuses ends the run where it is: what was done
    // stays (in the opener's one undo step) and the window is left ready
    // for the next run, never holding the run that has gone.
    std::string summary;
    std::string failure;
    failed_ = false;
    try {
        summary = cleaner.Run();
    } catch (const std::exception &e) {
        failed_ = true;
        failure = e.what();
    }
    cleaner_ = nullptr;
    if (runMap_)
        runMap_->Registry.Unsubscribe(this);
    runMap_ = nullptr;
    const bool cancelled = !failed_ && !cleaner.Running();
    cancel_->setText("Close");
    if (failed_) {
        const std::string text = "The map could not be cleaned completely";
        status_->setText(FromWindows1252(text));
        Global().TraceError(text + ": " + failure);
        AddReport(text);
    } else if (!cancelled) {
        status_->setText(FromWindows1252(summary));
        Global().TraceText(summary);
        AddReport(summary);
    }
    Global().TraceExit("FormCleaner.Activate()");
    cancel_->setEnabled(true);
    if (failed_)
        ErrorMessage("The map could not be cleaned completely: " + failure);
    if (OnFinished)
        OnFinished(*this);
}

void TfrmCleaner::MapClosing(TPMap &map)
{
    if (&map == runMap_) {
        if (cleaner_)
            cleaner_->Forget();
        map.Registry.Unsubscribe(this);
        runMap_ = nullptr;
    }
    if (&map == Map())
        SetMap(nullptr);
}

void TfrmCleaner::CancelClick()
{
    if (cleaner_) {
        cleaner_->Cancel();
        TMapDialog::reject();
        return;
    }
    accept();
}

void TfrmCleaner::reject()
{
    if (!cleaner_) {
        TMapDialog::reject();
        return;
    }
    if (cancel_->isEnabled())
        CancelClick();
}
