// The grid kind's steps of the presentation wizard: the projection step of
// the sample positions, the grid page (dialog 136) with its kriging options
// (137) and inverse-distance options (138), each a Qt dialog over a model
// that tests drive without showing it.
#pragma once

#include "engine/map_export.h"
#include "engine/kernel/kernel_types.h"
#include "platform/types.h"

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

inline constexpr int kGridPageTemplate = 136;
inline constexpr int kKrigingOptionsTemplate = 137;
inline constexpr int kDistanceOptionsTemplate = 138;

// Controls of the grid page.
inline constexpr int kGridAcquire = 1004;
inline constexpr int kGridSettings = 1005;
inline constexpr int kGridDx = 1006;
inline constexpr int kGridDy = 1007;
inline constexpr int kGridColumns = 1008;
inline constexpr int kGridRows = 1009;
// The up-downs beside the counts, and their range.
inline constexpr int kGridColumnsUpDown = 1014;
inline constexpr int kGridRowsUpDown = 1015;
inline constexpr int kGridUpDownMax = 500;
inline constexpr int kGridApplyTo = 1010;
inline constexpr int kGridMethod = 1011;
inline constexpr int kGridShowAll = 1012;
inline constexpr int kGridSaveToSheet = 1013;
inline constexpr int kGridName = 1091;
inline constexpr int kGridNext = 1003;
inline constexpr int kGridBack = 1073;
inline constexpr int kGridHelp = 1072;
// Controls of the option dialogs.
inline constexpr int kKrigingModelList = 1016;
inline constexpr int kDuplicatesFirst = 1017; // 1017..1020: modes 0..3
inline constexpr int kAllPoints = 1021;
inline constexpr int kLimitedPoints = 1022;
inline constexpr int kPowerEdit = 1023;
inline constexpr int kNeighboursEdit = 1024;
// Their up-downs: the power within 0 to 5, the neighbours within 0 to 999.
inline constexpr int kNeighboursUpDown = 1025;
inline constexpr int kPowerUpDown = 1026;

// More cells than this make the page warn (string 25).
inline constexpr int64_t kGridWarnCells = 40000;
MAP_EXPORT extern const char kGridHighResolution[];

// The grid page's state and its rules, without widgets.
struct GridPageModel {
    double dx = 10, dy = 10;
    int32_t columns = 0, rows = 0;
    int32_t method = 1, applyTo = 0, model = 0, power = 2, duplicates = 1, limit = 10;
    bool showAll = true, saveToSheet = true;
    bool acquired = false;
    int64_t width = 0, height = 0; // of the extent; 0 without one
    char decimal = '.';
    std::string name;
    // Collects the area again for an apply-to choice: the extent's width
    // and height, false when it is empty.
    std::function<bool(int32_t applyTo, int64_t *width, int64_t *height)> collect;
    // Takes the samples as a lattice into the page (columns, rows, cell
    // size, extent); false when they are none. Leaving the lattice again
    // makes the grid a computed one.
    std::function<bool(GridPageModel &)> acquire;
    std::function<void()> release;

    // The counts from the extent and the cell size (0 without an extent).
    void countsFromExtent();
    bool HighResolution() const { return int64_t(columns) * int64_t(rows) > kGridWarnCells; }
    // An edited count or spacing; empty on success, else the message shown
    // (the value is not taken).
    std::string ColumnsEdited(const std::string &text) { return countEdited(text, true); }
    std::string RowsEdited(const std::string &text) { return countEdited(text, false); }
    std::string DxEdited(const std::string &text) { return spacingEdited(text, true); }
    std::string DyEdited(const std::string &text) { return spacingEdited(text, false); }
    // A new apply-to: the area collected again, the counts from it. An area
    // without objects shows spacings of 0 and sets the spacings aside until
    // an area comes back.
    void ApplyToChanged(int32_t applyTo);
    // The message of the first spacing not above zero (*horizontal true for
    // dx), empty when both are above it: the page does not end with one.
    std::string SpacingUnset(bool *horizontal) const;

private:
    // The spacings set aside by an area without objects (at first the
    // spacing the settings fall back on).
    double keptDx_ = 10, keptDy_ = 10;
    std::string countEdited(const std::string &text, bool horizontal);
    std::string spacingEdited(const std::string &text, bool horizontal);
};

// The inverse-distance options: the field texts corrected as the dialog
// corrects them when they lose the focus (false: a beep and the corrected
// text in *text).
bool CorrectPower(std::string *text);
bool CorrectNeighbours(std::string *text);

// The dialogs: 1 on OK with the choices taken, 2 on Cancel.
int KrigingOptionsRun(QWidget *parent, int32_t *model);
int DistanceOptionsRun(QWidget *parent, int32_t *limit, int32_t *power, int32_t *duplicates);
// The grid page once: 1 Finish, 2 Cancel, 1073 Back, 0 to show it again
// (Back on the ranges page); *rangesList the temporary list that the
// ranges page handed back (0 when none).
int GridPageRun(HWND window, OBJHANDLE descr, GridPageModel &model, OBJHANDLE *rangesList);

extern "C" {
// 1 to go on to the grid page, 2 cancelled, 1073 back.
int GridProjectionStep(HWND window, OBJHANDLE descr);
// 1 Finish, 2 Cancel, 1073 Back, 0 when the descriptor has no grid block.
int GridWizard(HWND window, OBJHANDLE descr);
}
