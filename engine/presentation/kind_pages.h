// The wizard pages of the dot density, pie chart, scaled symbol and text
// presentations: each a model holding the page's rules (tested on their
// own) and a dialog built over it that runs through RunModalDialog, so a
// hook can work its controls, found by their numbers.
#pragma once

#include "engine/kernel/kernel_types.h"
#include "platform/font.h"
#include "platform/types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QImage;
class QSize;

// Template numbers.
inline constexpr int kDotDensityPageTemplate = 1103;
inline constexpr int kPiePageTemplate = 1095;
inline constexpr int kSymbolPageTemplate = 1080;
inline constexpr int kTextPageTemplate = 1112;

// Controls shared by the pages.
inline constexpr int kPageName = 1091;
inline constexpr int kPageHelp = 57670;
inline constexpr int kPageNext = 1071;
// Dot density page.
inline constexpr int kDotsRandom = 1104;
inline constexpr int kDotsRegular = 1105;
inline constexpr int kDotsSize = 1106;
inline constexpr int kDotsUnits = 1107;
inline constexpr int kDotsPixels = 1108;
inline constexpr int kDotsValue = 1109;
inline constexpr int kDotsChange = 1110;
inline constexpr int kDotsColour = 1111;
// Pie page.
inline constexpr int kPiePreview = 1099;
inline constexpr int kPieGraduated = 1096;
inline constexpr int kPieExploded = 1097;
inline constexpr int kPieValues = 1098;
inline constexpr int kPageAreaTrue = 1087;
inline constexpr int kPageHigh = 1082;
inline constexpr int kPageLow = 1083;
inline constexpr int kPageHighSpin = 1084;
inline constexpr int kPageLowSpin = 1085;
inline constexpr int kPieFont = 1088;
inline constexpr int kPageColour = 1003;
// Symbol page.
inline constexpr int kSymbolPreview = 1089;
inline constexpr int kSymbolButton = 1081;
inline constexpr int kSymbolFontLine = 1088;
inline constexpr int kPageGeocoding = 1086;
// Text page.
inline constexpr int kTextPreview = 1089;
inline constexpr int kTextFont = 1088;
inline constexpr int kTextFontLine = 1113;
inline constexpr int kTextLeft = 1114;
inline constexpr int kTextCentre = 1115;
inline constexpr int kTextRight = 1116;

// Said when a symbol picker cannot be started.
inline constexpr char kCharMapMissing[] = "Windows accessory Charmap is not installed,\nplease install it";

// ---------------------------------------------------------------------------
// Dot density

struct DotDensityPageModel {
    uint16_t flags = 1;
    COLORREF colour = 0;
    int dotSize = 1;
    double valuePerDot = 1.0;
    std::string name;
    char decimal = '.';

    // The texts the edits show on opening.
    std::string SizeText() const;
    std::string ValueText() const;
    // Finish: the dot size and value per dot from the first 16 characters
    // of their edits (a value text left as ValueText showed it keeps the
    // exact value), the switches. False, with the reason and nothing
    // changed, for a dot size below 1 or a value per dot that is no number
    // or not above 0.
    bool Finish(std::string_view sizeText, std::string_view valueText, bool random, bool mapUnits,
                std::string *error);
    // After a refused Finish: the edit whose text was refused (kDotsSize or
    // kDotsValue), which then takes the focus.
    int refused = 0;
};

// ---------------------------------------------------------------------------
// Pie

class PiePageModel {
public:
    int columns = 1;
    bool graduated = true, exploded = false, values = false, areaTrue = false;
    double diameterHigh = 1.0, diameterLow = 0.0; // centimetres
    std::vector<double> explode;                  // per slice
    int selected = -1;
    int width = 200, height = 200; // the preview frame's client size

    // Pixels per millimetre of the preview for a high diameter.
    static int ScaleFor(double diameterHigh);
    int Scale() const { return ScaleFor(diameterHigh); }
    int Radius() const; // trunc(s * diameter high * 5)
    int CentreX() const { return (width - 20) / 2 + 20; }
    int CentreY() const { return height / 2; }
    // "%.1f   cm"
    static std::string DiameterText(double cm);
    // The ruler's label at a centimetre tick (tick in millimetres): the
    // centimetres in two places, "%2d".
    static std::string RulerLabel(int tick);
    // A diameter field's text as centimetres: a number with a point for
    // its decimals, blanks and "cm" after it allowed. False for a slip.
    static bool TypedDiameter(std::string_view text, double *cm);
    // An edit lost focus: high from its text, low from its text limited to
    // high. A text that is the value as shown leaves the value exact; one
    // that is no diameter changes nothing (false).
    bool HighEdited(std::string_view text);
    bool LowEdited(std::string_view text);
    // Finish: both diameters from their fields (the low one only while it
    // is in use). False, with the reason and nothing changed, when a field
    // holds no diameter; refused then names it (kPageHigh or kPageLow).
    bool Finish(std::string_view highText, std::string_view lowText, std::string *error);
    int refused = 0;
    // Spin buttons; true when the diameter changed.
    bool SpinHigh(bool up);
    bool SpinLow(bool up);
    bool LowEnabled() const { return graduated && !areaTrue; }
    void SetExploded(bool on);
    // The slice under a preview point, -1 for none.
    int SliceAt(int x, int y) const;
    // Mouse: a press selects (and with exploded starts a drag), moving
    // drags the selected slice outward, release ends the drag.
    void Press(int x, int y);
    void Move(int x, int y);
    void Release() { dragging_ = false; }
    bool Dragging() const { return dragging_; }
    // The slice's middle angle (radians, counter-clockwise from three
    // o'clock) and centre after its explode offset.
    double MiddleAngle(int k) const;
    // The block's radii: the page opens on their diameters (a radius
    // beyond half the largest double shows the largest double, not an
    // infinite diameter), and gives them back on Finish exactly as they
    // were while their diameters stand as the page opened on them.
    void OpenRadii(double rHi, double rLo);
    double RadiusHigh() const;
    double RadiusLow() const;

private:
    double openedRHi_ = 0.5, openedRLo_ = 0, openedHigh_ = 1.0, openedLow_ = 0;
    bool dragging_ = false;
    int startX_ = 0, startY_ = 0;
    double startFraction_ = 0;
};

// The pie page's preview of its slices: on grey, one equal slice a column
// (the first from three o'clock, the next ones counter-clockwise), each
// moved out by its explode fraction, in its colour with a one-pixel black
// outline: drawn as the map draws a pie's slices (PieSlicesDraw).
QImage PiePreviewSlices(const PiePageModel &model, const std::vector<COLORREF> &colours);
// The column names on the preview, each centred on the rim at its slice's
// middle, in the block's label font and colour.
void PiePreviewLabels(QImage &image, const PiePageModel &model, const std::vector<std::string> &names,
                      LOGFONTA font, COLORREF colour);

// ---------------------------------------------------------------------------
// Symbols

struct SymbolPage {
    bool geocoding = false, areaTrue = false;
    int sizeMax = 32, sizeMin = 16;
    uint8_t symbol = 'A';
    COLORREF colour = 0;
    std::string face = "Wingdings";
    std::string name;
    std::string scheme;
};

// The symbol page's preview of a frame of that size: on grey, the symbol at
// size max times the preview factor centred in the upper half, and at size
// min likewise in the lower half unless area true or under 3 pixels; each
// drawn as a symbol presentation draws it on the map (SymbolDrawCentred).
QImage SymbolPreviewImage(const SymbolPage &page, QSize size);

inline constexpr char kSymbolMaxRefused[] = "The maximum size must be a whole number of points, such as 24.";
inline constexpr char kSymbolMinRefused[] = "The minimum size must be a whole number of points, such as 8.";

class SymbolPageModel {
public:
    explicit SymbolPageModel(SymbolPage &page) : page_(page) {}
    // The preview's factor for a size max.
    static double PreviewFactor(int sizeMax);
    // "%d points"
    static std::string SizeText(int points);
    // A size field's text as points: a whole number, blanks and "points"
    // after it allowed. False for a slip.
    static bool TypedSize(std::string_view text, int *points);
    // An edit lost focus: a size from its text, 0 leaving it; a text that
    // is no size changes nothing (false).
    bool MaxEdited(std::string_view text);
    bool MinEdited(std::string_view text);
    // Finish or "Next >": both sizes from their fields (the minimum only
    // while area true is off). False, with the reason and nothing changed,
    // when a field holds no size; refused then names it (kPageHigh or
    // kPageLow).
    bool Finish(std::string_view maxText, std::string_view minText, std::string *error);
    int refused = 0;
    void SpinMax(bool up);
    void SpinMin(bool up);
    // Takes the face and symbol of a rich text from the clipboard; false,
    // with both unchanged, when the text names no symbol.
    bool TakeRichText(std::string_view rtf);
    std::string FontLine() const { return "Font: " + page_.face; }

private:
    SymbolPage &page_;
};

// ---------------------------------------------------------------------------
// Texts

struct TextPageModel;
struct TextsColumnFont;
// The text page's preview of a frame of that size: on white, each column's
// name in a row of its own, in the column's font (its points as the
// preview's pixel height, TextPageModel::PreviewHeight) and colour, the
// rows as wide as the widest name, centred, the names aligned in them by
// the page's alignment; drawn as the map draws a text presentation's lines.
QImage TextPreviewImage(const TextPageModel &model, const std::vector<TextsColumnFont> &fonts,
                        const std::vector<std::string> &names, QSize size);

struct TextPageModel {
    int columns = 1; // shown: at most ten
    int alignment = 0;
    int selected = 0;
    int frameHeight = 160;
    static int Shown(int columns) { return columns < 10 ? (columns < 0 ? 0 : columns) : 10; }
    int RowHeight() const { return Shown(columns) ? frameHeight / Shown(columns) : frameHeight; }
    // A column's preview font height: its points, at least 16, at most the
    // row height.
    int PreviewHeight(int points) const;
    // A click at y inside the frame selects a row.
    void ClickAt(int y);
};

// ---------------------------------------------------------------------------
// Running the pages: 1 Finish, 2 Cancel, 1073 Back; the symbol and text
// pages also 0 (show again, after the projection step of "Next >").

int DotDensityPageRun(HWND window, OBJHANDLE descr);
int PiePageRun(HWND window, OBJHANDLE descr);
int SymbolPageRun(HWND window, SymbolPage &page);
int TextPageRun(HWND window, OBJHANDLE descr, std::string *scheme);

extern "C" {
int DotDensityWizard(HWND window, OBJHANDLE descr);
}
