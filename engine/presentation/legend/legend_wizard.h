// The legend wizard: its walk over the presentation page, the pie legend
// type page and the legend page, the pages' models (what they show, read
// and change), and the dialogs over them. The walk runs over
// LegendWizardPages so that it can be driven without dialogs.
#pragma once

#include "engine/map_export.h"
#include "engine/kernel/coords.h"
#include "engine/kernel/kernel_types.h"
#include "engine/presentation/legend/legend.h"
#include "platform/types.h"

#include <string>
#include <vector>

// Dialog templates and controls.
inline constexpr int kLegendPresTemplate = 1118;
inline constexpr int kLegendTemplate = 1119;
inline constexpr int kLegendPieTemplate = 1126;
inline constexpr int kLegendPresTree = 1070;
inline constexpr int kLegendPieButton = 1074; // + type
// The pictures of the pie legend types, stacked from top to bottom.
inline constexpr char kLegendPiePictures[] = "1127";
inline constexpr int kLegendTitleEdit = 1120;
inline constexpr int kLegendFontButton = 1088;
inline constexpr int kLegendCheck1 = 1121;
inline constexpr int kLegendCheck2 = 1122;
inline constexpr int kLegendCheck3 = 1123;
inline constexpr int kLegendPreview = 1124;
inline constexpr int kLegendHelp = 57670;

// The pages as the walk sees them; results are the wizard results of
// pres_wizard.h (WIZ_FINISH, WIZ_CANCEL, WIZ_NEXT, WIZ_BACK).
class LegendWizardPages {
public:
    virtual ~LegendWizardPages() = default;
    // The presentation page with preselect marked; out, the one chosen (0:
    // none). A page ended by Enter (WIZ_FINISH) counts as Next.
    virtual int Presentation(OBJHANDLE preselect, OBJHANDLE *chosen) = 0;
    // The pie legend type page: in, the legend's type; out, the chosen one.
    virtual int PieType(int *type) = 0;
    // The legend page for the legend.
    virtual int Legend(OBJHANDLE legend) = 0;
};

// The walk: a legend given starts at the legend pages, else at the
// presentation page; a legend made at position (or, after Back in a run
// that started with a legend, at that legend's top-left corner) is
// recorded as one undo step. When the run ends with a legend its fonts
// become the defaults of the next. The legend at the end; 0 when none.
OBJHANDLE LegendWizardRun(HWND window, OBJHANDLE legend, MAP_COORDPT position, LegendWizardPages &pages);

// Stores the legend's fonts and colours as the next legend's defaults;
// whether the settings file kept them.
bool LegendFontsStore(const LegendRecord &r);

// ---------------------------------------------------------------------------
// Page models

// The presentation page: the map's presentations in list order.
struct LegendPresItem {
    OBJHANDLE presentation;
    std::string name;
    uint16_t type;
};
std::vector<LegendPresItem> LegendPresentationItems(HWND window);

// Font heights between the legend's points and the font dialog's pixels
// (negative: character height) at a resolution.
int32_t LegendPointsToDialog(int32_t points, int pixelsPerInch);
int32_t LegendDialogToPoints(int32_t height, int pixelsPerInch);
// The size back from a font dialog opened on givenPoints: the height it was
// given, back unchanged, keeps the given size (whole pixels do not hold
// every size in points at every resolution).
int32_t LegendDialogToPoints(int32_t height, int pixelsPerInch, int32_t givenPoints);

// The legend page over one legend: its changes act on the legend at once.
class LegendPageModel {
public:
    LegendPageModel(HWND window, OBJHANDLE legend);

    enum Part { TITLE = 0, KEY = 1 };
    struct Check {
        const char *text; // null: hidden
        bool checked;
    };
    uint16_t Kind() const { return kind_; }
    std::string Caption() const;
    int HelpTopic() const;
    Check CheckBox(int index) const; // 0 to 2: controls 1121 to 1123
    std::string Title() const;
    // Copies at most 128 characters of the text into the legend.
    void SetTitle(const std::string &title);
    // The options from the check boxes the kind shows; the bits of boxes
    // it hides and the pie legend type stay.
    void SetChecks(bool first, bool second, bool third);
    // A click at y in a preview h high: the key below its top quarter (text
    // legends: always the title). true when the part changed.
    bool Click(int y, int h);
    Part Selected() const { return part_; }
    // The selected part's font (height in points) and colour.
    LOGFONTA Font() const;
    COLORREF Colour() const;
    void SetFont(const LOGFONTA &font, COLORREF colour);
    // Draws the preview into a w x h area of the context.
    void Paint(HDC dc, int w, int h) const;
    LegendRecord Record() const;

private:
    void write(const LegendRecord &r) const;
    HWND window_;
    OBJectKernel *kernel_;
    OBJHANDLE legend_;
    uint16_t kind_;
    Part part_ = TITLE;
    // The map's decimal character, which the class labels show as the
    // legend on the map does.
    char decimal_ = '.';
};

extern "C" {

// The wizard over its dialogs; the legend at the end, 0 when none.
MAP_EXPORT OBJHANDLE LegendWizard(HWND window, OBJHANDLE legend, const MAP_COORDPT *position);

// The dialogs: the presentation page (WIZ_NEXT with *chosen, or
// WIZ_CANCEL), the pie legend type page and the legend page.
int LegendPresPageRun(HWND window, OBJHANDLE preselect, OBJHANDLE *chosen);
int LegendPiePageRun(HWND window, int *type);
int LegendPageRun(HWND window, OBJHANDLE legend);

} // extern "C"
