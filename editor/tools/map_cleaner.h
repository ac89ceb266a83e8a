// The map cleaner: a scan of every object of one document for faults, the
// repair or deletion of the faulty objects, and the deletion of duplicate
// polylines and polygons; and the dialog that runs it once per opening.
#pragma once

#include "editor/shell/geometry/points.h"
#include "editor/shell/map/krt_control.h"
#include "editor/shell/standins/dialogs.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TPMap;

// One fault found: the object and its kind.
struct TMapError {
    enum TKind : int {
        None = 0,
        DuplicatePoints = 1,
        DuplicateLines = 2,
        DuplicateAreas = 3,
        EmptyText = 4,
        DuplicateText = 5,
        EmptyGroup = 6,
        InvalidPolygon = 7,
        Undefined = 8,
        EmptyObject = 9,
    };
    IKrtObject Object;
    int Kind = None;
    // The kind's text; "Undefined error" outside the table.
    static std::string KindText(int kind);
};

// The cleaner's steps over one map. Objects are read through the control's
// automation objects; the clean and the duplicate search change the map.
class TMapCleaner {
public:
    explicit TMapCleaner(TPMap *map) : map_(map) {}

    // Called after every batch of scanned objects (and at the end of the
    // scan), of searched buckets and of deletions, and after every status
    // line: lets pending messages run, which is where a Cancel arrives.
    std::function<void()> Pump;
    std::function<void(int)> OnProgress;
    std::function<void(const std::string &)> OnStatus;
    std::function<void(const std::string &)> OnReport;
    // After a scan that was not cancelled, before anything changes.
    std::function<void()> OnScanned;
    // Once per run, just before the first change to the map: a run that
    // finds nothing to change never calls it.
    std::function<void()> OnChanging;

    void Cancel() { running_ = false; }
    bool Running() const { return running_; }
    // The map is going (its document closes while a turn of the event loop
    // runs): the run stops and touches it no more.
    void Forget()
    {
        running_ = false;
        map_ = nullptr;
    }

    // The whole run: scan, then unless cancelled clean and remove the
    // duplicates. The summary; a cancelled run changes nothing.
    std::string Run();
    void Scan();
    void Clean();
    // The number of duplicates deleted.
    int RemoveDuplicates();

    int ErrorsFound() const { return errorsFound_; }
    // Whether the last run changed the map.
    bool Changed() const { return changed_; }
    const std::vector<TMapError> &Errors() const { return errors_; }
    // How many times the last run's duplicate search ordered two objects.
    int64_t Comparisons() const { return comparisons_; }

    // Low 12 bits of x and y and the low 6 bits of the layer handle.
    static int32_t DuplicateKey(int32_t x, int32_t y, int32_t layerHandle);
    static std::string Summary(int errors, int removed);

private:
    // A polyline or polygon filed for the duplicate search, with what the
    // comparison needs read once.
    struct TEntry {
        IKrtObject Object;
        int32_t Handle = 0;
        int32_t Layer = 0;
        int32_t Type = 0;
        std::vector<TPoint> Points;
        // Its place in the scan.
        int64_t Order = 0;
    };
    void CheckObject(const IKrtObject &object);
    // Whether the layer is a tool's own (numbered above the user layers):
    // the tool draws and keeps what is there.
    bool OnToolLayer(int32_t layerHandle);
    void Changing();
    void CheckPoly(const IKrtObject &object, int32_t type, int32_t layer);
    void AddToBucket(TEntry entry);
    void FixError(const TMapError &error);
    void RebuildPoly(const IKrtObject &object);
    // Orders by layer, type, point count, points, then scan order.
    bool Before(const TEntry &a, const TEntry &b);
    void FindDuplicates(std::vector<TEntry> &bucket, std::vector<TEntry> &doomed);
    void SetStatus(const std::string &text);
    void Report(const std::string &text);
    void Progress(int percent);
    // After the done-th of total items: at the end of each batch and after
    // the last, the progress and a turn of the event loop.
    void BatchDone(int64_t done, int64_t total);

    TPMap *map_;
    bool running_ = true;
    bool changed_ = false;
    // Layer handle: whether the layer is a tool's.
    std::unordered_map<int32_t, bool> toolLayers_;
    int errorsFound_ = 0;
    std::vector<TMapError> errors_;
    // The buckets in the order their keys were first met, and each key's
    // bucket.
    std::vector<std::vector<TEntry>> buckets_;
    std::unordered_map<int32_t, size_t> keys_;
    // Handles of objects the clean step deleted or rebuilt.
    std::unordered_set<int32_t> gone_;
    int64_t scanned_ = 0;
    int64_t comparisons_ = 0;
    int lastPercent_ = -1;
};

// The dialog: the run starts once each time the dialog is shown.
class TfrmCleaner : public TMapDialog {
public:
    explicit TfrmCleaner(QWidget *parent = nullptr);
    ~TfrmCleaner() override;

    // Shows the dialog modally; the run starts when it has been shown.
    int Execute() override;
    // Shows the dialog without waiting; the run starts when it has been
    // shown.
    void ShowModeless();

    // Called when a run has ended (summary shown, Close enabled).
    std::function<void(TfrmCleaner &)> OnFinished;
    // Called once in a run, just before its first change to the map (the
    // opener's undo step starts there); a run that changes nothing never
    // calls it.
    std::function<void()> OnChanging;

    // The status line and the debug report, in the document's
    // Windows-1252 (the report names the objects' identifiers).
    std::string Status() const;
    std::string Report() const;
    QPushButton *CancelButton() const { return cancel_; }
    bool IsRunning() const { return cleaner_ != nullptr; }
    int Runs() const { return runs_; }
    // Whether the last run ended on a call the control refused.
    bool Failed() const { return failed_; }

protected:
    void showEvent(QShowEvent *event) override;
    // Escape and the window's close button during a run: during the scan
    // they cancel it as Cancel does; while the changes are made they are
    // refused, so the run never goes on behind a closed window.
    void reject() override;

private:
    // The window's height: the report shows in the debug mode only.
    static int ShownHeight();
    // Sizes the window and places it over the window it belongs to.
    void Place();
    void RunOnce();
    // The run's map closes: the run forgets it.
    void MapClosing(TPMap &map);
    void CancelClick();
    void AddReport(const std::string &text);

    QProgressBar *progress_ = nullptr;
    QLabel *status_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QPlainTextEdit *memo_ = nullptr;
    TMapCleaner *cleaner_ = nullptr;
    bool runPending_ = false;
    int runs_ = 0;
    bool failed_ = false;
    // The map of the run under way, whose closing it hears.
    TPMap *runMap_ = nullptr;
};
