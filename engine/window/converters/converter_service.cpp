#include "engine/window/converters/converter_service.h"

#include "engine/kernel/put_if_asked.h"
#include "engine/kernel/failure_report.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/module_startup.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/window_record.h"
#include "engine/view/raster/converter_entries.h"
#include "engine/view/raster/converter_table.h"
#include "engine/view/text/text_object.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "engine/view/viewrecord/view_zoom.h"
#include "engine/window/converters/converter_dialog.h"
#include "engine/editing/window_level/page.h"
#include "engine/editing/window_level/view_display.h"
#include "engine/editing/window_level/window_objects.h"
#include "platform/dispatch_exception.h"
#include "platform/message_box.h"
#include "platform/module.h"
#include "platform/text_codec.h"
#include "platform/wait_cursor.h"
#include "platform/window.h"

#include <vector>

namespace {

constexpr unsigned kImportCaption = 711;
constexpr unsigned kExportCaption = 712;

std::string caption(ConverterKind kind)
{
    return kind == ConverterKind::Import ? LoadStringMapOr(kImportCaption, "Gorm Import")
                                         : LoadStringMapOr(kExportCaption, "Gorm Export");
}

void report(FailureReport *failure, ConverterKind kind, const std::string &text)
{
    PutIfAsked(failure, {text, caption(kind), MB_OK});
}

void noConvertersMessage(FailureReport *failure, ConverterKind kind)
{
    const std::string text =
        kind == ConverterKind::Import
            ? LoadStringMapOr(713, "No imports registered\nUpdate your registry,\nor update your cnv files.")
            : LoadStringMapOr(714, "No exports registered\nUpdate your registry,\nor update your cnv files.");
    report(failure, kind, text);
}

void notLoadedMessage(FailureReport *failure, ConverterKind kind, const std::string &library)
{
    // The library is a path in the file system's bytes; the box shows the
    // system's texts.
    report(failure, kind, LoadStringMapOr(856, "No converter library loaded: ") + PathToWindows1252(library));
}

void markModified(HWND map)
{
    if (_WNDRES *rec = GetWndRes(map))
        rec->flags |= WNDRES_MODIFIED;
}

// The map after an import decides the view: it shows all objects (in fit
// mode it becomes the visible rectangle) and the texts are measured again.
// The page, which the document keeps, is fitted to the objects only when
// the import brought some.
void fitToContent(HWND map, bool fitPage)
{
    _WNDRES *rec = GetWndRes(map);
    if (!rec || !rec->kernel || !rec->displayView)
        return;
    MAP_COORDRECT bounds;
    if (map_object_boundrect_Get(map, 0, &bounds) && bounds.x1 <= bounds.x2 && bounds.y1 <= bounds.y2) {
        PM_SetAllObjectsRect(rec->displayView, map, &bounds);
        if (rec->displayView->resizeMode == 1)
            PM_SetWorldRect(rec->displayView, map, &bounds, 0);
        if (fitPage)
            PageFitToAllObjects(map);
    }
    TextObjectsRecalcAll(map);
    PM_InitDisplaySettings(rec->displayView, map);
    InvalidateRect(map, nullptr, TRUE);
}

// Stores the converter chosen in the dialog for the next one. A choice the
// settings cannot keep is told once the work is done (after what the work
// had to tell, if anything): the work goes on, only the next dialog starts
// at the converter stored before.
class CurrentConverterStore {
public:
    CurrentConverterStore(ConverterKind kind, const std::string &name)
        : kind_(kind), stored_(StoreCurrentConverter(kind, name))
    {
    }
    void TellIfLost(FailureReport *failure) const
    {
        if (stored_ || !failure)
            return;
        const std::string text = "The converter chosen could not be stored in the settings: the next " +
                                 std::string(kind_ == ConverterKind::Import ? "import" : "export") +
                                 " will start at the converter stored before.";
        if (failure->text.empty())
            report(failure, kind_, text);
        else
            failure->text += "\n\n" + text;
    }

private:
    ConverterKind kind_;
    bool stored_;
};

// The table, or false after telling the user that there is nothing to use.
bool usableTable(ConverterKind kind, ConverterTable *table, FailureReport *failure)
{
    if (BuildConverterTable(kind, table) && !table->entries.empty())
        return true;
    noConvertersMessage(failure, kind);
    return false;
}

// The objects of the map's document, those hidden for undo left out: what
// an import adds shows in their number.
uint32_t documentObjects(HWND map)
{
    const _WNDRES *rec = GetWndRes(map);
    return rec && rec->kernel ? KernelGetHandlesCount(rec->kernel) : 0;
}

struct ImportOutcome {
    int taken = 0;        // the converter accepted the file
    bool brought = false; // the map holds objects it did not hold before (also from a refused file)
};

ImportOutcome importFile(HWND map, const std::string &fileName, const std::string &modulePath, HWND sheet,
                         int *shared, FailureReport *failure)
{
    PutIfAsked(failure, {});
    const WaitCursor wait; // a converter may take long over a large file
    const HMODULE module = modulePath.empty() ? 0 : LoadLibraryA(modulePath.c_str());
    if (!module) {
        notLoadedMessage(failure, ConverterKind::Import, modulePath);
        return {};
    }
    // Whatever the converter answered, the view shows the map as it now
    // stands. A file that left the map's objects as they were brought
    // nothing, so the page stays where it was; objects that a converter left
    // behind before it refused the file are in the map all the same.
    ImportOutcome outcome;
    const uint32_t before = documentObjects(map);
    if (auto entry = reinterpret_cast<GormImportFn>(GetProcAddress(module, kGormImportEntry))) {
        outcome.taken = entry(map, fileName.c_str(), shared, sheet) != 0;
        outcome.brought = documentObjects(map) != before;
        fitToContent(map, outcome.brought);
    }
    FreeLibrary(module);
    return outcome;
}

long serviceEx(ConverterKind kind, HWND map, const char *converter, const char *fileName, int showDialog,
               FailureReport *failure)
{
    PutIfAsked(failure, {});
    const std::string name = converter ? converter : "";
    std::string file = fileName ? fileName : "";
    if (name.size() > kMaxConverterNameLength) {
        // Refused whole rather than cut to a name that may be another's.
        const std::string text =
            DispatchErrorText(kErrorWrongFileOrFormat) + ":\n" + name.substr(0, 40) + "...";
        report(failure, kind, text);
        return CONVERT_UNKNOWN;
    }
    if (name.empty()) {
        if (!showDialog)
            return CONVERT_NO_NAME;
        const int done =
            kind == ConverterKind::Import ? ImportService(map, 0, failure) : ExportService(map, 0, failure);
        return done ? CONVERT_DONE : CONVERT_DIALOG_FAILED;
    }
    if (file.empty())
        return CONVERT_NO_FILE;
    ConverterTable table;
    BuildConverterTable(kind, &table);
    const int index = FindConverterEntry(table, name);
    if (index < 0)
        return CONVERT_UNKNOWN;
    const std::string modulePath = table.entries[size_t(index)].modulePath;
    if (showDialog && table.entries[size_t(index)].hasOptions) {
        ConverterDialogModel model(map, kind, std::move(table));
        model.SelectType(size_t(index));
        model.SetFileNames({file});
        model.PressOption(0);
        if (kind == ConverterKind::Import && !model.FileNames().empty())
            file = model.FileNames().front();
    }
    if (kind == ConverterKind::Export)
        return ExportFileThroughConverter(map, file, modulePath, 0, failure) ? CONVERT_DONE : CONVERT_FAILED;
    // A file taken by name that brought objects changed the map as one taken
    // in the dialog does: closing the map must ask to save it.
    const ImportOutcome outcome = importFile(map, file, modulePath, 0, nullptr, failure);
    if (outcome.brought)
        markModified(map);
    return outcome.taken ? CONVERT_DONE : CONVERT_FAILED;
}

} // namespace

int ImportFileThroughConverter(HWND map, const std::string &fileName, const std::string &modulePath,
                               HWND sheet, int *shared, FailureReport *failure)
{
    return importFile(map, fileName, modulePath, sheet, shared, failure).taken;
}

int ExportFileThroughConverter(HWND map, const std::string &fileName, const std::string &modulePath,
                               HWND sheet, FailureReport *failure)
{
    PutIfAsked(failure, {});
    const WaitCursor wait; // a converter may take long over a large file
    const HMODULE module = modulePath.empty() ? 0 : LoadLibraryA(modulePath.c_str());
    if (!module) {
        notLoadedMessage(failure, ConverterKind::Export, modulePath);
        return 0;
    }
    int result = 0;
    if (auto entry = reinterpret_cast<GormExportFn>(GetProcAddress(module, kGormExportEntry))) {
        OBJHANDLE layers = GetRootOBJect(map, CLASS_LAYERS);
        result = entry(map, fileName.c_str(), &layers, sheet);
    }
    FreeLibrary(module);
    return result;
}

int ImportService(HWND map, HWND sheet) { return ImportService(map, sheet, nullptr); }

int ExportService(HWND map, HWND sheet) { return ExportService(map, sheet, nullptr); }

long ImportServiceEx(HWND map, const char *converter, const char *fileName, int showDialog)
{
    return ImportServiceEx(map, converter, fileName, showDialog, nullptr);
}

long ExportServiceEx(HWND map, const char *converter, const char *fileName, int showDialog)
{
    return ExportServiceEx(map, converter, fileName, showDialog, nullptr);
}

int ImportService(HWND map, HWND sheet, FailureReport *failure)
{
    PutIfAsked(failure, {});
    ConverterTable table;
    if (!usableTable(ConverterKind::Import, &table, failure))
        return 0;
    ConverterDialogModel model(map, ConverterKind::Import, std::move(table));
    if (!RunConverterDialog(model, caption(ConverterKind::Import)))
        return 0;
    const ConverterEntry &entry = model.SelectedEntry();
    const CurrentConverterStore current(ConverterKind::Import, entry.name);
    int shared = 0;
    int result = 0;
    bool anyBrought = false;
    for (const std::string &file : model.FileNames()) {
        const ImportOutcome outcome = importFile(map, file, entry.modulePath, sheet, &shared, failure);
        anyBrought = anyBrought || outcome.brought;
        if (!(result = outcome.taken))
            break;
    }
    // Only objects brought change the map: a refused file, or a taken one
    // that held none, leaves no mark.
    if (anyBrought)
        markModified(map);
    current.TellIfLost(failure);
    return result;
}

int ExportService(HWND map, HWND sheet, FailureReport *failure)
{
    PutIfAsked(failure, {});
    ConverterTable table;
    if (!usableTable(ConverterKind::Export, &table, failure))
        return 0;
    ConverterDialogModel model(map, ConverterKind::Export, std::move(table));
    if (!RunConverterDialog(model, caption(ConverterKind::Export)))
        return 0;
    const ConverterEntry &entry = model.SelectedEntry();
    const CurrentConverterStore current(ConverterKind::Export, entry.name);
    const int result =
        ExportFileThroughConverter(map, model.FileNames().front(), entry.modulePath, sheet, failure);
    current.TellIfLost(failure);
    return result;
}

long ImportServiceEx(HWND map, const char *converter, const char *fileName, int showDialog,
                     FailureReport *failure)
{
    return serviceEx(ConverterKind::Import, map, converter, fileName, showDialog, failure);
}

long ExportServiceEx(HWND map, const char *converter, const char *fileName, int showDialog,
                     FailureReport *failure)
{
    return serviceEx(ConverterKind::Export, map, converter, fileName, showDialog, failure);
}
