// The widgets of the ranges page of the presentation wizard and of the
// attribute-set, interval and hatch dialogs, built over the models of
// attr_set_models.h. Each runs through RunModalDialog, so a hook can work
// its controls (found by their numbers) without showing it.
#pragma once

#include "engine/kernel/kernel_types.h"
#include "engine/presentation/range_sets.h"
#include "platform/types.h"

class QWidget;

// Template numbers.
inline constexpr int kRangesPageTemplate = 1148;
inline constexpr int kAttrSetTemplate = 1149;
inline constexpr int kIntervalTemplate = 1150;
inline constexpr int kHatchTemplate = 1154;

// Controls of the ranges page.
inline constexpr int kRangesSetList = 105;
inline constexpr int kRangesEdit = 101;
inline constexpr int kRangesNew = 102;
inline constexpr int kRangesRemove = 103;
inline constexpr int kRangesInfo = 109;
inline constexpr int kRangesSelfAdjust = 1153;
inline constexpr int kRangesUseDefault = 107;
inline constexpr int kRangesName = 1091;
// Controls of the attribute-set dialog.
inline constexpr int kAttrName = 214;
inline constexpr int kAttrCount = 206;
inline constexpr int kAttrFrom = 207;
inline constexpr int kAttrTo = 208;
inline constexpr int kAttrLinear = 200;
inline constexpr int kAttrLogarithmic = 201;
inline constexpr int kAttrQuantiles = 202;
inline constexpr int kAttrSuggestIntervals = 213;
inline constexpr int kAttrSuggestColours = 212;
inline constexpr int kAttrInsert = 203;
inline constexpr int kAttrRemove = 204;
inline constexpr int kAttrColour = 217;
inline constexpr int kAttrHatching = 219;
inline constexpr int kAttrEditInterval = 218;
inline constexpr int kAttrList = 216;
// The interval dialog's legend; its bounds are 207 and 208.
inline constexpr int kIntervalLegend = 1152;
// The hatch buttons: 1074 + style.
inline constexpr int kHatchFirstButton = 1074;
inline constexpr int kHelpButton = 1072;

// 1 on OK with the chosen style (-1: none chosen), else 2.
int HatchDlgRun(QWidget *parent, COLORREF colour, int32_t *style);
// 1 on OK with the interval changed, else 2 (also for bounds that are no
// numbers, after saying so). Help asks the map window for help.
int EditIntervalDlgRun(QWidget *parent, RangeInterval *interval, int decimals, HWND window = 0);
// 1 on OK with the set changed, else 2.
int AttrSetDlgRun(QWidget *parent, HWND window, OBJHANDLE presentation, RangeSet *set, uint32_t seed);

extern "C" {

// 1 Finish, 2 Cancel, 1073 Back; the sets as a temporary list, its default
// set the chosen one (the caller frees it with AttrSetsFree).
int RangesPageRun(HWND window, OBJHANDLE presentation, OBJHANDLE *list);
int RangesWizard(HWND window, OBJHANDLE presentation);

} // extern "C"
