/*
 * Runs four modal wizard pages that set how a presentation draws: dot density, pie, scaled symbols
 * and text. Stored settings are copied into a page model, the widgets change the model, and a
 * preview is painted from it into an image. Finish first checks the typed fields as a group and
 * keeps the page open on a slip; after that the values go back to the presentation's blocks or,
 * for symbols, stand in the caller's page record. Fonts and pie slice colours are the exception:
 * they are written as soon as their dialog is confirmed, so Cancel does not undo them. The symbol
 * and text pages can also go on to a projection step, which then decides their result.
 */
#include "engine/presentation/kind_pages.h"

#include "engine/kernel/graph_object.h"
#include "engine/kernel/map_notifications.h"
#include "engine/kernel/number_format.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/window_record.h"
#include "engine/presentation/geo_text.h"
#include "engine/presentation/pres_dots_block.h"
#include "engine/presentation/pres_kind_common.h"
#include "engine/presentation/pres_pie.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_symbols.h"
#include "engine/presentation/pres_texts.h"
#include "engine/presentation/pres_wizard.h"
#include "engine/view/dialogs/projection_wizard.h"
#include "engine/view/dialogs/text_dialog_model.h"
#include "engine/view/dialogs/text_dialogs.h"
#include "platform/beep.h"
#include "platform/clipboard.h"
#include "platform/colour_dialog.h"
#include "platform/dc.h"
#include "platform/decimal_number.h"
#include "platform/global_memory.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/palette.h"
#include "platform/screen_metrics.h"
#include "platform/symbol_font.h"
#include "platform/text_codec.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// A full turn in radians, to two decimals. MiddleAngle, SliceAt and the outline of the selected
// slice share this value, so a click and its highlight divide the circle in the same way.
constexpr double kPageTurn = 6.28;

// A value that holds above a bound.
template <class Key, class Value>
struct Step {
    // The bound is exclusive: a key equal to it still has the value of the step before.
    Key above;
    Value value;
};

// The value of the last step whose bound the key passes (the steps rise),
// first when it passes none.
template <class Key, class Value, size_t N>
Value stepValue(Key key, Value first, const Step<Key, Value> (&steps)[N])
{
    // The loop runs through the whole table and lets later steps overwrite earlier ones, which
    // gives the right value only because the bounds rise. In ScaleFor, 2.5 passes the bounds 1.0
    // and 2.0 and ends with 6.
    Value v = first;
    for (const Step<Key, Value> &s : steps)
        if (key > s.above)
            v = s.value;
    return v;
}

QColor qcolour(COLORREF c)
{
    // A COLORREF keeps red in its low byte, then green, then blue, so the shifts below go from red
    // upwards.
    const COLORREF rgb = ColorRefToRgb(c);
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

// The first n characters of an edit's text.
std::string firstChars(std::string_view text, size_t n) { return std::string(text.substr(0, n)); }

// atoi / atof of the first characters, without the process locale.
int leadingInt(std::string_view text)
{
    // The copy gives strtol the terminating zero that a string_view need not have, and limits the
    // work to 16 characters.
    const std::string s = firstChars(text, 16);
    const char *p = s.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    // Text without leading digits gives 0. strtol stops at the ends of long, and where long is
    // wider than int the clamp brings the result into int's range instead of cutting off its upper
    // bits.
    char *end = nullptr;
    const long v = std::strtol(p, &end, 10);
    return int(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

// A typed number as a whole, in the locale's decimal character (or a
// point), blanks around it allowed: a slip such as "12x" or "1,000" (a
// thousands character) is no number, not its leading digits.
bool TypedLocaleNumber(std::string_view text, char decimal, double *value)
{
    // Empty text and text of blanks alone end here. Past this point a character other than a blank
    // exists, so the search from the end below finds one too.
    const size_t from = text.find_first_not_of(' ');
    if (from == std::string_view::npos)
        return false;
    std::string t(text.substr(from, text.find_last_not_of(' ') + 1 - from));
    // Just the first decimal character becomes a point: with a comma as decimal, "2,5" is parsed
    // as "2.5". A second comma stays in the text for ParseDecimal to judge.
    if (decimal != '.')
        if (const size_t at = t.find(decimal); at != std::string::npos)
            t[at] = '.';
    // Parsed into a local first, so the caller's value is unchanged when the text is no number.
    double v = 0;
    if (!ParseDecimal(t, v))
        return false;
    *value = v;
    return true;
}

// Digits alone, a plus sign before them and blanks around them allowed.
bool unsignedWhole(std::string_view text)
{
    const size_t from = text.find_first_not_of(' ');
    if (from == std::string_view::npos)
        return false;
    const size_t to = text.find_last_not_of(' ') + 1;
    // A plus sign is stepped over. A lone "+" then leaves i at the end and is refused below, as
    // there is no digit to read.
    size_t i = from + (text[from] == '+' ? 1 : 0);
    if (i == to)
        return false;
    for (; i < to; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// A size field's text without the blanks around it and the unit the
// field shows after the number ("2.5   cm" gives "2.5").
std::string_view numberBeforeUnit(std::string_view text, std::string_view unit)
{
    // The view t refers to the caller's text and nothing is copied, so the result is valid just as
    // long as that text is.
    const auto trim = [](std::string_view t) {
        const size_t from = t.find_first_not_of(' ');
        return from == t.npos ? std::string_view() : t.substr(from, t.find_last_not_of(' ') + 1 - from);
    };
    const std::string_view t = trim(text);
    // The unit is taken off at the end only and may be missing: "2.5" and "2.5cm" both give "2.5",
    // while "cm" alone gives an empty view.
    return t.ends_with(unit) ? trim(t.substr(0, t.size() - unit.size())) : t;
}

// The size field a page's Finish refuses first: kPageHigh, kPageLow, or 0
// when both hold a value it takes.
int firstRefused(bool highTaken, bool lowTaken) { return !highTaken ? kPageHigh : !lowTaken ? kPageLow : 0; }

// The decimal character of the regional conventions ("intl", "sDecimal").
char windowsDecimal()
{
    FormatProfileRead();
    const char c = FormatValueGet(INTL_DECIMAL);
    // A zero character counts as no setting and falls back to the point, so the caller gets a
    // character it can compare with.
    return c ? c : '.';
}

// The buttons every page ends with.
QHBoxLayout *pageButtons(QDialog &dialog, HWND window, int helpId, bool next)
{
    // Next and Finish get no click handler here. The page runs find them by their item id and
    // connect their own checks, so a page that uses this row must do that before it is shown.
    auto *row = new QHBoxLayout;
    auto *help = WizardButton(dialog, "&Help", kPageHelp);
    row->addWidget(help);
    row->addWidget(WizardButton(dialog, "Cancel", WIZ_CANCEL, true));
    row->addWidget(WizardButton(dialog, "< Back", WIZ_BACK, true));
    QObject::connect(help, &QPushButton::clicked, &dialog, [window, helpId] { GormF1Help(window, helpId); });
    WizardHelpKey(dialog, window, helpId);
    if (next)
        row->addWidget(WizardButton(dialog, "Next >", kPageNext));
    // Finish is the page's OK: Enter in a field finishes the page.
    auto *finish = WizardButton(dialog, "Finish", WIZ_FINISH);
    finish->setDefault(true);
    row->addWidget(finish);
    return row;
}

// Puts the caption in column 0 and the field across columns 1 to 3 of the given row. The dialog
// owns both widgets, and the returned pointer is later read through nameOf.
QLineEdit *nameEdit(QDialog &dialog, QGridLayout *layout, int row, const std::string &name)
{
    layout->addWidget(new QLabel(QStringLiteral("Name:"), &dialog), row, 0);
    auto *edit = WithItemId(new QLineEdit(FromWindows1252(name), &dialog), kPageName);
    // The name's 128 bytes keep a terminator: the field takes no character
    // that would not be kept.
    edit->setMaxLength(127);
    layout->addWidget(edit, row, 1, 1, 3);
    return edit;
}

// The field limits characters, this limits bytes after the conversion to Windows-1252. With 127
// bytes a terminator still fits the 128 byte name buffers used by the pages.
std::string nameOf(const QLineEdit *edit) { return ToWindows1252(edit->text()).substr(0, 127); }

// The widgets in one row of their box.
void inRow(QGroupBox *box, std::initializer_list<QWidget *> widgets)
{
    // A layout created with the box as its parent becomes the box's layout and belongs to it, so
    // the pointer need not be kept.
    auto *row = new QHBoxLayout(box);
    for (QWidget *w : widgets)
        row->addWidget(w);
}

// The high and low fields of the pie and symbol pages, each with a spin bar
// whose arrows step its value.
struct SpinFields {
    // The dialog is the parent of the four widgets and deletes them. The struct just carries the
    // pointers and can be copied freely.
    QLineEdit *high;
    QLineEdit *low;
    QScrollBar *highSpin;
    QScrollBar *lowSpin;
};

SpinFields spinFields(QDialog &dialog, const std::string &high, const std::string &low)
{
    const SpinFields f{WithItemId(new QLineEdit(QString::fromStdString(high), &dialog), kPageHigh),
                       WithItemId(new QLineEdit(QString::fromStdString(low), &dialog), kPageLow),
                       WithItemId(new QScrollBar(Qt::Vertical, &dialog), kPageHighSpin),
                       WithItemId(new QScrollBar(Qt::Vertical, &dialog), kPageLowSpin)};
    for (QScrollBar *s : {f.highSpin, f.lowSpin}) {
        // Three positions with rest in the middle: an arrow moves the bar to 0 or 2, and
        // connectSpinField reads the direction from the side it went to. The bar holds no size or
        // diameter itself.
        s->setRange(0, 2);
        s->setValue(1);
    }
    return f;
}

// The fields in two rows of the page's grid from row on, their captions in
// column 1.
void placeSpinFields(QGridLayout *layout, int row, QWidget *highCaption, QWidget *lowCaption,
                     const SpinFields &f)
{
    layout->addWidget(highCaption, row, 1);
    layout->addWidget(f.high, row, 2);
    layout->addWidget(f.highSpin, row, 3);
    layout->addWidget(lowCaption, row + 1, 1);
    layout->addWidget(f.low, row + 1, 2);
    layout->addWidget(f.lowSpin, row + 1, 3);
}

// A field's finished edit goes to edited; its bar's arrows to step (true
// up), after which the bar stands in its middle again. shown follows an
// edit, and a step that changed the value.
void connectSpinField(QDialog &dialog, QLineEdit *field, QScrollBar *bar,
                      const std::function<void(std::string_view)> &edited,
                      const std::function<bool(bool)> &step, const std::function<void()> &shown)
{
    // The functions are captured by value, since the connections go on after this call has
    // returned. What those functions refer to must live as long as the dialog runs.
    QObject::connect(field, &QLineEdit::editingFinished, &dialog, [field, edited, shown] {
        // Whether the model took the text is not reported here. Text it cannot read leaves the
        // model as it was, and the page's Finish checks the field again.
        edited(ToWindows1252(field->text()));
        shown();
    });
    QObject::connect(bar, &QScrollBar::valueChanged, &dialog, [bar, step, shown](int v) {
        if (v == 1)
            return;
        // The up arrow of a vertical scroll bar lowers its value, so a value below the middle
        // means up.
        const bool changed = step(v < 1);
        // With signals blocked, putting the bar back in the middle does not call this handler a
        // second time.
        const QSignalBlocker block(bar);
        bar->setValue(1);
        if (changed)
            shown();
    });
}

// A widget that paints through a function and hands on mouse events.
class PreviewWidget : public QWidget {
public:
    // Both functions may be left unset: the widget then paints nothing of its own and drops the
    // mouse event. They read the page's model through references, so update() is enough to show a
    // change.
    std::function<void(QPainter &)> paint;
    std::function<void(QMouseEvent *, int)> mouse; // 0 press, 1 move, 2 release, 3 double click
    explicit PreviewWidget(QWidget *parent) : QWidget(parent) { setMinimumSize(200, 200); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (paint)
            paint(p);
    }
    // The default handler of a QWidget ignores a press, which sends it on to the parent. This
    // override leaves the event accepted, so a press on a preview does not also reach a
    // PressOnPage of the dialog.
    void mousePressEvent(QMouseEvent *e) override { hand(e, 0); }
    // Mouse tracking is off by default in Qt, so moves arrive only while a button is held down.
    void mouseMoveEvent(QMouseEvent *e) override { hand(e, 1); }
    void mouseReleaseEvent(QMouseEvent *e) override { hand(e, 2); }
    void mouseDoubleClickEvent(QMouseEvent *e) override { hand(e, 3); }

private:
    void hand(QMouseEvent *e, int kind)
    {
        if (mouse)
            mouse(e, kind);
    }
};

// A left-button press that reaches the page itself (its background, a
// caption or a frame, none of which takes clicks) runs pressed: the text
// page beeps, the pie page's press there hits no slice.
class PressOnPage : public QObject {
public:
    // The page is the parent of this object and deletes it, which is why callers create one and
    // keep no pointer.
    PressOnPage(QObject *page, std::function<void()> pressed) : QObject(page), pressed_(std::move(pressed))
    {
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            pressed_();
        // Returning false lets the press go on to its normal handling; the filter just listens.
        return false;
    }

private:
    std::function<void()> pressed_;
};

// The common colour dialog, opening on the colour given.
bool chooseColour(HWND window, COLORREF *colour)
{
    ColourDialogRequest request;
    request.owner = window;
    request.initial = *colour;
    request.custom.fill(0xFFFFFFFFu);
    // No colour means the dialog was cancelled. The caller's colour is then left as it was, so
    // callers need no copy of their own to go back to.
    const std::optional<COLORREF> chosen = ShowColourDialog(request);
    if (!chosen)
        return false;
    *colour = *chosen;
    return true;
}

// The common font dialog over a description whose height holds points.
bool chooseFont(QWidget *parent, LOGFONTA *font, COLORREF *colour)
{
    // The stored height is in points while the dialog works with device heights, so it is
    // converted with the screen's resolution on the way in and back on the way out.
    const int dpi = ScreenMetric(LOGPIXELSY);
    // The dialog works on a copy. Together with the early return on anything but OK, this leaves
    // the caller's font and colour unchanged after a cancel.
    LOGFONTA given = *font;
    given.lfHeight = FontHeightFromPoints(font->lfHeight, dpi);
    CMyFontDlg dlg(&given, CF_SCREENFONTS | CF_EFFECTS, 0, parent);
    dlg.SetColor(*colour);
    dlg.ownColour = 1;
    if (dlg.DoModal() != IDOK)
        return false;
    LOGFONTA chosen = dlg.GetLogFont();
    // The height the dialog was given, back unchanged, keeps the size.
    chosen.lfHeight = FontPointsFromDialog(chosen.lfHeight, font->lfHeight, dpi);
    *font = chosen;
    *colour = dlg.GetColor();
    return true;
}

// "Next >" of the symbol and text pages: the projection step, its result
// turned into the page's.
int projectionStep(HWND window, std::string *scheme)
{
    // Without a scheme of its own the page asks PresSettingText for the last one, and the
    // projection step starts from whatever that call puts into the string.
    if (scheme->empty())
        PresSettingText(window, "LastProjectionScheme", scheme);
    // The buffer starts as zeros and the copy leaves out its last byte, so the name is terminated
    // even when the scheme is longer than the buffer; the scheme is then cut.
    char name[kSchemeNameSize] = {};
    std::memcpy(name, scheme->data(), std::min(scheme->size(), sizeof name - 1));
    const int r = ProjectionWizard(window, name, 1);
    *scheme = std::string(name, strnlen(name, sizeof name));
    // The scheme has been taken over by now, so a cancelled step also hands back what the name
    // buffer holds. Callers must go by the result, not by a change of the scheme.
    if (r == -1)
        return WIZ_CANCEL;
    // Results 0 and 1 of the step both finish the wizard. Any other value than these and -1 ends
    // as 0 below.
    if (r == 0 || r == 1)
        return WIZ_FINISH;
    return 0;
}

// Runs the symbol or text page: "Next >" and "Finish" each take the page's
// fields first. Next ends the page provisionally, and the projection step
// that follows decides the result.
// accepted, when given, may refuse leaving by "Next >" or Finish: the page
// then stays.
int runProvisionalPage(HWND window, QDialog &dialog, int templateId, std::string *scheme,
                       const std::function<void()> &take, const std::function<bool()> &accepted = {})
{
    // Becomes 0 only through an accepted "Next >". The flag is needed because a Qt dialog that is
    // dismissed also ends with 0, so the result alone could not tell the two apart.
    int provisional = -1;
    // The handlers refer to this function's locals. That holds because the dialog is run and ended
    // inside this function.
    QObject::connect(DialogItemAs<QPushButton>(&dialog, kPageNext), &QPushButton::clicked, &dialog, [&] {
        if (accepted && !accepted())
            return;
        // The fields are taken before the dialog closes and only after the check has passed, so
        // the projection step starts with the page's values already in place.
        take();
        provisional = 0;
        dialog.done(0);
    });
    QObject::connect(DialogItemAs<QPushButton>(&dialog, WIZ_FINISH), &QPushButton::clicked, &dialog, [&] {
        if (accepted && !accepted())
            return;
        take();
        dialog.done(WIZ_FINISH);
    });
    WizardWindowPlace(&dialog);
    int result = RunModalDialog(dialog, templateId, window);
    // The provisional end may come back as 0 or as IDCANCEL, so both count when "Next >" was
    // pressed. Other results, Finish among them, go to the caller as they are.
    if (provisional == 0 && (result == 0 || result == IDCANCEL))
        result = projectionStep(window, scheme);
    return result;
}

} // namespace

// ---------------------------------------------------------------------------
// Dot density model

std::string DotDensityPageModel::SizeText() const { return std::to_string(dotSize); }

// Finish compares the field with this very text to see whether it was touched. The field must
// therefore be filled through this method, with the same decimal character.
std::string DotDensityPageModel::ValueText() const
{
    std::string s;
    DoubleToString(valuePerDot, 2, decimal, &s);
    return s;
}

// Both texts are read before either is judged, and the model takes values only after both have
// passed. After a refusal nothing but refused has changed, and refused tells the dialog which
// field to go back to; the size is named first when both are wrong.
bool DotDensityPageModel::Finish(std::string_view sizeText, std::string_view valueText, bool random,
                                 bool mapUnits, std::string *error)
{
    // The size is a whole number as a whole: a slip such as "1O" is
    // refused, not taken as its leading digits.
    const int size = unsignedWhole(firstChars(sizeText, 16)) ? leadingInt(sizeText) : 0;
    double value = 0;
    const std::string v = firstChars(valueText, 16);
    // The field shows the value with two decimals: left as shown, it keeps
    // the exact value (0.125 stays, 0.001 is not taken for 0).
    const bool untouched = v == firstChars(ValueText(), 16);
    if (untouched)
        value = valuePerDot;
    // Untouched text is not parsed at all. It passes even where the decimal character that wrote
    // it is not the one windowsDecimal gives.
    const bool parsed = untouched || TypedLocaleNumber(v, windowsDecimal(), &value);
    // The upper bound is the largest value of the block's 16 bit size field. Text that is no whole
    // number has become 0 above and is refused by the lower bound; "70000" is refused by the upper
    // one.
    if (size < 1 || size > 0xFFFF) {
        *error = "The size of the dots must be a whole number from 1 to 65535.";
        refused = kDotsSize;
        return false;
    }
    // Written as not greater than 0 so that a value that is not a number is refused as well. An
    // untouched field is also held to this: a stored value of 0 cannot be finished as it stands.
    if (!parsed || !(value > 0)) {
        *error = "The value per dot must be a number greater than 0.";
        refused = kDotsValue;
        return false;
    }
    refused = 0;
    dotSize = size;
    valuePerDot = value;
    // The flags are built anew from the two choices, so other bits of the stored flags are not
    // carried over.
    flags = uint16_t((random ? DOTS_RANDOM : 0) | (mapUnits ? DOTS_MAP_UNITS : 0));
    return true;
}

// ---------------------------------------------------------------------------
// Pie model

int PiePageModel::ScaleFor(double d)
{
    // Pixels per millimetre, smaller as the pie grows so that it fits the preview. A diameter of
    // exactly 2.0 still has 10, 2.5 has 6, and one up to 1.0 keeps the starting 16.
    static constexpr Step<double, int> kScales[] = {{1.0, 10}, {2.0, 6}, {3.0, 4}, {4.0, 3}, {5.0, 2}};
    return stepValue(d, 16, kScales);
}

// Half the diameter in pixels: the factor 5 is ten millimetres per centimetre, halved. At a scale
// of 6 a diameter of 2.5 cm gives 6 * 2.5 * 5 = 75. The clamp keeps a huge diameter within int.
int PiePageModel::Radius() const { return int(PresTruncClamped(Scale() * diameterHigh * 5, 0, 100000)); }

std::string PiePageModel::DiameterText(double cm)
{
    // Room for every finite diameter to a millimetre (the largest double
    // has 309 digits before the point): a large one typed or set by a
    // script is shown as it is, not as 0.0.
    char text[512];
    if (!FloatPrintDigits(text, sizeof text, cm, 1, '.', 0, 0))
        return "0.0   cm";
    // HighEdited, LowEdited and Finish compare a field with this text to see whether it was left
    // alone, and TypedDiameter strips the blanks and the unit again. A change of the format has to
    // keep both working.
    return std::string(text) + "   cm";
}

std::string PiePageModel::RulerLabel(int tick)
{
    // Ticks count millimetres and the label shows whole centimetres, padded to two places: tick 30
    // gives " 3".
    char text[16];
    std::snprintf(text, sizeof text, "%2d", tick / 10);
    return text;
}

bool PiePageModel::TypedDiameter(std::string_view text, double *cm)
{
    // The number as a whole, blanks and the unit the field shows after it
    // allowed: a slip such as "2,5" or "2.5x" is no diameter, not its
    // leading digits.
    const std::string_view t = numberBeforeUnit(text, "cm");
    // The value is handed out only after a full parse, so a refused text leaves the caller's
    // number alone. The sign is not checked here; the edit methods limit the value to 0 and above.
    double v = 0;
    if (!ParseDecimal(t, v))
        return false;
    *cm = v;
    return true;
}

bool PiePageModel::HighEdited(std::string_view text)
{
    // The field shows the diameter to a millimetre: left as shown, it keeps
    // the exact value (1.06 is not taken for 1.1).
    if (text == DiameterText(diameterHigh))
        return true;
    double cm = 0;
    if (!TypedDiameter(text, &cm))
        return false;
    // A typed diameter may pass the spin buttons' 10 cm; below 0 it means nothing.
    diameterHigh = std::max(cm, 0.0);
    // The low diameter may not exceed the high one, so a smaller high takes it along: with 3.0 and
    // 2.0, typing 1.5 for the high makes both 1.5.
    diameterLow = std::min(diameterLow, diameterHigh);
    return true;
}

bool PiePageModel::LowEdited(std::string_view text)
{
    if (text == DiameterText(diameterLow))
        return true;
    double cm = 0;
    if (!TypedDiameter(text, &cm))
        return false;
    // The low stays between 0 and the high: 5 typed with a high of 3 gives 3, and a negative
    // number gives 0.
    diameterLow = std::clamp(cm, 0.0, diameterHigh);
    return true;
}

bool PiePageModel::Finish(std::string_view highText, std::string_view lowText, std::string *error)
{
    // Both fields are checked before either is taken: a refusal changes
    // nothing. The low field counts only while it is in use.
    double cm = 0;
    // Text left as shown passes without a parse, the same test the edit methods make. The high
    // field is named first when both are refused.
    refused =
        firstRefused(highText == DiameterText(diameterHigh) || TypedDiameter(highText, &cm),
                     !LowEnabled() || lowText == DiameterText(diameterLow) || TypedDiameter(lowText, &cm));
    if (refused)
        *error = refused == kPageHigh ? kPieHighRefused : kPieLowRefused;
    else {
        // The high goes first because LowEdited limits the low to the high then in force. Going
        // from 3.0 and 2.0 to a high of 1.5, the low drops to 1.5 here, and the "2.0" still in its
        // field is cut to 1.5 below.
        HighEdited(highText);
        LowEdited(lowText);
    }
    return !refused;
}

bool PiePageModel::SpinHigh(bool up)
{
    const double before = diameterHigh;
    // Up moves by a millimetre and stops at 10 cm, so 9.95 becomes 10.0, while a typed 12 stays 12
    // instead of being pulled down. Down stops at the low diameter.
    if (up)
        diameterHigh = diameterHigh < 10.0 ? std::min(diameterHigh + 0.1, 10.0) : diameterHigh;
    else
        diameterHigh = std::max(diameterHigh - 0.1, diameterLow);
    // Tells connectSpinField whether to show the fields again; a step against a limit changes
    // nothing.
    return diameterHigh != before;
}

bool PiePageModel::SpinLow(bool up)
{
    // The bar's arrows work even while the low field is disabled, so the model itself turns the
    // step down here.
    if (!LowEnabled())
        return false;
    const double before = diameterLow;
    diameterLow = up ? std::min(diameterLow + 0.1, diameterHigh) : std::max(diameterLow - 0.1, 0.0);
    return diameterLow != before;
}

void PiePageModel::SetExploded(bool on)
{
    exploded = on;
    // Switching the style off forgets how far the slices were pulled out. Switching it on again
    // starts from a closed pie, and Finish stores the zeros.
    if (!on)
        std::fill(explode.begin(), explode.end(), 0.0);
}

double PiePageModel::MiddleAngle(int k) const
{
    // At least one column, so that the division holds for a presentation without columns. Angles
    // start at the right and run anticlockwise: with four columns the sweep is 1.57 and slice 0
    // has its middle at 0.785.
    const double sweep = kPageTurn / std::max(columns, 1);
    return (k + 0.5) * sweep;
}

int PiePageModel::SliceAt(int x, int y) const
{
    // The strip left of 20 pixels belongs to the ruler. The press handler of the page relies on
    // this test as well: it passes -1, -1 to get no slice.
    if (x < 20 || x > width || y < 0 || y > height || columns < 1)
        return -1;
    const int r = Radius();
    const double sweep = kPageTurn / columns;
    for (int k = 0; k < columns; ++k) {
        const double e = size_t(k) < explode.size() ? explode[size_t(k)] : 0.0;
        const double m = MiddleAngle(k);
        // A pulled out slice is tested around its own centre, moved along its middle angle by its
        // fraction of the radius. The sine is subtracted because y grows downwards.
        const int off = int(PresTruncClamped(r * e, 0, 100000));
        const double sx = CentreX() + std::cos(m) * off, sy = CentreY() - std::sin(m) * off;
        const double dx = x - sx, dy = y - sy;
        const double d = std::hypot(dx, dy);
        // At the centre itself there is no angle, and dx / d below would divide by zero.
        if (d == 0 || int(d) >= r)
            continue;
        // The arc cosine covers the upper half only, so a point below the centre is mirrored to
        // the rest of the turn. With four columns, a point down and to the left at 45 degrees has
        // 2.356, becomes 3.924 and falls into slice 2, from 3.14 to 4.71. The clamp takes care of
        // a quotient rounded just past 1.
        double a = std::acos(std::clamp(dx / d, -1.0, 1.0));
        if (dy > 0)
            a = kPageTurn - a;
        // The lower bound belongs to the slice and the upper does not, so a point on a border has
        // one owner.
        if (a >= k * sweep && a < (k + 1) * sweep)
            return k;
    }
    return -1;
}

void PiePageModel::Press(int x, int y)
{
    // A press that hits nothing clears the selection. One that hits a slice selects it in either
    // style, but a drag starts only while the pie is exploded.
    selected = SliceAt(x, y);
    dragging_ = exploded && selected >= 0;
    if (dragging_) {
        startX_ = x;
        startY_ = y;
        // The vector may be shorter than the column count. Growing it here lets the line below and
        // Move index it by the selected slice.
        if (explode.size() < size_t(columns))
            explode.resize(size_t(columns), 0.0);
        startFraction_ = explode[size_t(selected)];
    }
}

void PiePageModel::Move(int x, int y)
{
    // Moves outside the preview are passed over, so the slice keeps its last fraction until the
    // pointer comes back.
    if (!dragging_ || selected < 0 || x < 0 || y < 0 || x > width || y > height)
        return;
    const double m = MiddleAngle(selected);
    const int r = std::max(Radius(), 1);
    // The way from the press point is projected on the slice's middle direction and divided by the
    // radius. A single slice points left (3.14): with a radius of 75, dragging 15 pixels to the
    // left adds 0.2. Measuring from the press point, not from the last move, keeps rounding from
    // adding up.
    const double f = startFraction_ + (std::cos(m) * (x - startX_) - std::sin(m) * (y - startY_)) / r;
    explode[size_t(selected)] = std::clamp(f, 0.0, 1.0);
}

namespace {

// Twice a radius, the largest double where that overflows.
double diameterOf(double radius)
{
    const double d = 2 * radius;
    // Only a finite radius whose double overflows is capped. An infinite radius, or one that is
    // not a number, goes through as it is.
    return std::isfinite(radius) && !std::isfinite(d) ? std::copysign(DBL_MAX, radius) : d;
}

} // namespace

void PiePageModel::OpenRadii(double rHi, double rLo)
{
    // The radii are kept beside the diameters made from them. RadiusHigh and RadiusLow can then
    // return the stored radius bit for bit when the diameter was not changed.
    openedRHi_ = rHi;
    openedRLo_ = rLo;
    diameterHigh = openedHigh_ = diameterOf(rHi);
    diameterLow = openedLow_ = diameterOf(rLo);
}

double PiePageModel::RadiusHigh() const
{
    // Halving would not bring back a radius whose diameter was capped: 1e308 shows as the largest
    // double, about 1.8e308, and half of that is about 0.9e308.
    return diameterHigh == openedHigh_ ? openedRHi_ : diameterHigh * 0.5;
}

double PiePageModel::RadiusLow() const { return diameterLow == openedLow_ ? openedRLo_ : diameterLow * 0.5; }

QImage PiePreviewSlices(const PiePageModel &model, const std::vector<COLORREF> &colours)
{
    QImage image(model.width, model.height, QImage::Format_RGB32);
    image.fill(QColor(192, 192, 192));
    if (image.isNull() || model.columns < 1)
        return image;
    // The preview gives the slices equal parts of the turn, one out of the column count each, and
    // does not use the data. This matches the even sweep SliceAt counts with.
    const std::vector<double> equal(size_t(model.columns), 1.0);
    std::vector<double> explode = model.explode;
    // PieSlices gets one fraction per slice; missing ones count as not pulled out. The work is
    // done on a copy, so the model keeps its own length.
    explode.resize(equal.size(), 0.0);
    const int r = model.Radius();
    const std::vector<PieSlice> slices =
        PieSlices(equal, double(model.columns), r, model.CentreX(), model.CentreY(), explode, true, nullptr);
    const HDC dc = CreateImageDC(&image);
    PieSlicesDraw(dc, slices, r, model.CentreX(), model.CentreY(), colours);
    // The device context draws into the image, so it is deleted before the image is handed back.
    DeleteDC(dc);
    return image;
}

void PiePreviewLabels(QImage &image, const PiePageModel &model, const std::vector<std::string> &names,
                      LOGFONTA font, COLORREF colour)
{
    if (image.isNull() || model.columns < 1)
        return;
    // The block keeps the label size in points; the preview takes it as the
    // font's height in pixels, as it stands.
    font.lfFaceName[LF_FACESIZE - 1] = 0;
    const HDC dc = CreateImageDC(&image);
    const HFONT made = CreateFontIndirectA(&font);
    // If the font cannot be made, the context keeps the one it has and the labels are still drawn.
    // The clean-up at the end then has nothing to put back.
    const HGDIOBJ old = made ? SelectObject(dc, made) : HGDIOBJ(0);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    const int r = model.Radius();
    for (int k = 0; k < model.columns && size_t(k) < names.size(); ++k) {
        const double e = size_t(k) < model.explode.size() ? model.explode[size_t(k)] : 0.0;
        const double m = model.MiddleAngle(k);
        // Same shift as in SliceAt, so a label moves out with its slice.
        const int off = int(PresTruncClamped(r * e, 0, 100000));
        const double cx = model.CentreX() + std::cos(m) * off, cy = model.CentreY() - std::sin(m) * off;
        const std::string &name = names[size_t(k)];
        SIZE extent{};
        GetTextExtentPoint32A(dc, name.c_str(), int(name.size()), &extent);
        // The middle of the text lies on the rim at the slice's middle angle: half the measured
        // width and height are taken off to get the top left corner.
        TextOutA(dc, int(cx + std::cos(m) * r) - extent.cx / 2, int(cy - std::sin(m) * r) - extent.cy / 2,
                 name.c_str(), int(name.size()));
    }
    // GDI does not delete a font properly while it is selected, so the old one goes back into the
    // context first.
    if (made) {
        SelectObject(dc, old);
        DeleteObject(made);
    }
    DeleteDC(dc);
}

// ---------------------------------------------------------------------------
// Symbol model

double SymbolPageModel::PreviewFactor(int sizeMax)
{
    // Small symbols are enlarged and big ones reduced to suit the preview: a maximum of 25 points
    // has the factor 2.0 and is drawn 50 pixels high, and sizes up to 15 keep the starting 4.0.
    static constexpr Step<int, double> kFactors[] = {{15, 3.0}, {20, 2.0},  {30, 1.5}, {40, 1.0},
                                                     {50, 0.7}, {100, 0.5}, {150, 0.3}};
    return stepValue(sizeMax, 4.0, kFactors);
}

// TypedSize must be able to read this text back, as Finish passes fields the user never touched
// through it. MaxEdited and MinEdited also compare with it.
std::string SymbolPageModel::SizeText(int points) { return std::to_string(points) + " points"; }

bool SymbolPageModel::TypedSize(std::string_view text, int *points)
{
    // The whole number as a whole, blanks and the word the field shows
    // after it allowed: a slip such as "2O" or "12pt" is no size, not its
    // leading digits.
    const std::string_view t = numberBeforeUnit(text, "points");
    // from_chars takes a minus sign only.
    const bool plus = !t.empty() && t.front() == '+';
    const std::string_view digits = plus ? t.substr(1) : t;
    int v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // After a plus sign a minus is refused here, since from_chars would read "+-5" as -5. A number
    // too large for int comes back with an error code, and anything left over after the digits is
    // a slip.
    if (digits.empty() || (plus && digits.front() == '-') || ec != std::errc() ||
        end != digits.data() + digits.size())
        return false;
    *points = v;
    return true;
}

bool SymbolPageModel::MaxEdited(std::string_view text)
{
    // A field left as it shows the size keeps it: the spin reaches sizes a
    // typed number is not taken as (a minimum of 1), and a presentation may
    // hold a maximum beyond 200 points.
    if (text == SizeText(page_.sizeMax))
        return true;
    int v = 0;
    if (!TypedSize(text, &v))
        return false;
    // Never below the minimum, also one beyond 200 points (from a script).
    if (v != 0)
        page_.sizeMax = std::max(std::min(v, 200), page_.sizeMin);
    // A typed 0 counts as a number but changes nothing, and the page then shows the old size
    // again. A negative number ends at the minimum.
    return true;
}

bool SymbolPageModel::MinEdited(std::string_view text)
{
    if (text == SizeText(page_.sizeMin))
        return true;
    int v = 0;
    if (!TypedSize(text, &v))
        return false;
    // Typed minimums run from 2 up to the maximum. The inner max keeps the upper bound from
    // falling below 2, which std::clamp requires.
    if (v != 0)
        page_.sizeMin = std::clamp(v, 2, std::max(page_.sizeMax, 2));
    return true;
}

bool SymbolPageModel::Finish(std::string_view maxText, std::string_view minText, std::string *error)
{
    // Both fields are checked before either is taken: a refusal changes
    // nothing. The minimum counts only while it is in use.
    int v = 0;
    // No comparison with the shown text is needed, unlike on the pie page: whatever SizeText
    // writes, TypedSize can read.
    refused = firstRefused(TypedSize(maxText, &v), page_.areaTrue || TypedSize(minText, &v));
    if (refused)
        *error = refused == kPageHigh ? kSymbolMaxRefused : kSymbolMinRefused;
    else {
        // The maximum goes first because MinEdited limits the minimum to the maximum then in
        // force.
        MaxEdited(maxText);
        MinEdited(minText);
    }
    return !refused;
}

void SymbolPageModel::SpinMax(bool up)
{
    // Up stops at 200 points; a larger maximum (from a script) is not
    // lowered by it. Each step compares before it counts, so that sizes at
    // the ends of the integers (from a script) do not overflow.
    if (up)
        page_.sizeMax = page_.sizeMax < 200 ? page_.sizeMax + 1 : page_.sizeMax;
    else
        page_.sizeMax = page_.sizeMax > page_.sizeMin ? page_.sizeMax - 1 : page_.sizeMin;
}

void SymbolPageModel::SpinMin(bool up)
{
    // Up stops at the maximum. Down reaches 1, which is less than MinEdited takes from typing; the
    // size survives because a field that still shows "1 points" is left alone.
    if (up)
        page_.sizeMin = page_.sizeMin < page_.sizeMax ? page_.sizeMin + 1 : page_.sizeMax;
    else
        page_.sizeMin = page_.sizeMin > 1 ? page_.sizeMin - 1 : 1;
}

bool SymbolPageModel::TakeRichText(std::string_view rtf)
{
    // The clipboard block can be larger than its text, so the text ends at the first zero byte.
    // Without one the whole view is used.
    const std::string_view text = rtf.substr(0, rtf.find('\0'));
    uint8_t code = 0;
    if (!RtfSymbolCode(text, &code))
        return false;
    // Face and code are set together and only after a symbol was found, so other rich text on the
    // clipboard leaves the page as it was. The face is cut to leave room for a terminator.
    page_.face = RtfFaceName(text.data(), text.size()).substr(0, kSymbolFaceSize - 1);
    page_.symbol = code;
    return true;
}

QImage SymbolPreviewImage(const SymbolPage &page, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(192, 192, 192));
    // Code 0 stands for no symbol; the image then stays plain grey.
    if (!page.symbol || image.isNull())
        return image;
    const HDC dc = CreateImageDC(&image);
    // One factor, chosen by the maximum, serves both symbols, so their proportion in the preview
    // is the one on the page.
    const double f = SymbolPageModel::PreviewFactor(page.sizeMax);
    const int w = size.width(), h = size.height();
    SymbolDrawCentred(dc, page.face.c_str(), page.symbol, page.colour,
                      int32_t(PresTruncClamped(page.sizeMax * f, 0, 8192)), POINT{w / 2, h / 4});
    const int32_t small = int32_t(PresTruncClamped(page.sizeMin * f, 0, 8192));
    // The minimum is left out when it is not in use and when it would be 2 pixels or less: a
    // minimum of 3 at the factor 0.7 truncates to 2 and is not drawn.
    if (!page.areaTrue && small > 2)
        SymbolDrawCentred(dc, page.face.c_str(), page.symbol, page.colour, small,
                          POINT{w / 2, h / 2 + h / 4});
    DeleteDC(dc);
    return image;
}

QImage TextPreviewImage(const TextPageModel &model, const std::vector<TextsColumnFont> &fonts,
                        const std::vector<std::string> &names, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(192, 192, 192));
    if (image.isNull())
        return image;
    {
        // Qt allows one active painter on an image. The block ends this one before the device
        // context starts to draw on the same image.
        QPainter p(&image);
        p.fillRect(image.rect().adjusted(1, 1, -1, -1), Qt::white);
    }
    const HDC dc = CreateImageDC(&image);
    // Fonts and names are paired by column; the shorter list sets how many rows are drawn.
    const size_t n = std::min(fonts.size(), names.size());
    // The fonts are made and measured in a first pass and kept for the second. The rows can be
    // placed only when the widest name is known.
    std::vector<HFONT> made;
    int widest = 0;
    for (size_t k = 0; k < n; ++k) {
        LOGFONTA lf = fonts[k].font;
        lf.lfFaceName[LF_FACESIZE - 1] = 0;
        // The size in points is used as a height in pixels: at least 16 to be readable, but no
        // more than a row. The outer max keeps the height positive.
        lf.lfHeight = std::max(1, model.PreviewHeight(int(lf.lfHeight)));
        lf.lfCharSet = DEFAULT_CHARSET;
        made.push_back(CreateFontIndirectA(&lf));
        const HGDIOBJ old = SelectObject(dc, made.back());
        SIZE extent{};
        GetTextExtentPoint32A(dc, names[k].c_str(), int(names[k].size()), &extent);
        SelectObject(dc, old);
        widest = std::max(widest, int(extent.cx));
    }
    // Leaves 2 pixels free on either side. Longer names are cut by their row's rectangle.
    widest = std::min(widest, size.width() - 4);
    // The rows form one block as wide as the widest name, centred in the preview. The alignment
    // shows inside that block, so for the widest name it makes no visible difference.
    const int x = (size.width() - widest) / 2, h = model.RowHeight();
    const UINT align = model.alignment == 1 ? DT_CENTER : model.alignment == 2 ? DT_RIGHT : 0;
    SetBkMode(dc, TRANSPARENT);
    for (size_t k = 0; k < n; ++k) {
        const HGDIOBJ old = SelectObject(dc, made[k]);
        SetTextColor(dc, fonts[k].colour);
        RECT row{x, int(k) * h, x + widest + 1, int(k + 1) * h};
        DrawTextA(dc, names[k].c_str(), int(names[k].size()), &row, DT_SINGLELINE | DT_VCENTER | align);
        // The font is selected out before it is deleted, as GDI requires.
        SelectObject(dc, old);
        DeleteObject(made[k]);
    }
    DeleteDC(dc);
    return image;
}

// ---------------------------------------------------------------------------
// Text model

int TextPageModel::PreviewHeight(int points) const { return std::min(std::max(points, 16), RowHeight()); }

void TextPageModel::ClickAt(int y)
{
    // A click below the last row selects the last column: with rows of 40 pixels and 3 columns, y
    // = 130 gives 3 and is limited to 2. Without columns the selection stays as it is.
    const int n = Shown(columns);
    const int h = RowHeight();
    if (n > 0 && h > 0)
        selected = std::clamp(y / h, 0, n - 1);
}

// ---------------------------------------------------------------------------
// Dialogs

int DotDensityPageRun(HWND window, OBJHANDLE descr)
{
    const _WNDRES *rec = GetWndRes(window);
    OBJectKernel *kernel = rec ? rec->kernel : nullptr;
    DotDensityBlock b;
    // Without a readable block there is nothing to edit, so the page ends as cancelled before a
    // dialog is built.
    if (!PresBlockRead(kernel, descr, PRES_DOTS, &b))
        return WIZ_CANCEL;
    DotDensityPageModel model;
    model.flags = b.flags;
    model.colour = b.colour;
    model.dotSize = b.dotSize;
    model.valuePerDot = b.valuePerDot;
    model.decimal = rec->decimalChar;
    char presName[128] = {};
    P_GetName(kernel, descr, presName, sizeof presName);
    model.name = presName;

    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Presentation Wizard - DotDens"));
    auto *layout = new QGridLayout(&dialog);
    auto *scatter = new QGroupBox(QStringLiteral("Scatter"), &dialog);
    auto *random = WithItemId(new QRadioButton(QStringLiteral("Random"), scatter), kDotsRandom);
    auto *regular = WithItemId(new QRadioButton(QStringLiteral("Regular Intervals"), scatter), kDotsRegular);
    inRow(scatter, {random, regular});
    (model.flags & DOTS_RANDOM ? random : regular)->setChecked(true);
    TabStopAtCheckedRadio({random, regular});
    layout->addWidget(scatter, 0, 0, 1, 4);
    auto *sizeBox = new QGroupBox(QStringLiteral("Size of dots"), &dialog);
    auto *size = WithItemId(new QLineEdit(QString::fromStdString(model.SizeText()), sizeBox), kDotsSize);
    auto *units = WithItemId(new QRadioButton(QStringLiteral("Units"), sizeBox), kDotsUnits);
    auto *pixels = WithItemId(new QRadioButton(QStringLiteral("Pixels"), sizeBox), kDotsPixels);
    inRow(sizeBox, {size, units, pixels});
    (model.flags & DOTS_MAP_UNITS ? units : pixels)->setChecked(true);
    TabStopAtCheckedRadio({units, pixels});
    layout->addWidget(sizeBox, 1, 0, 1, 4);
    auto *valueBox = new QGroupBox(QStringLiteral("Value per dot"), &dialog);
    auto *value = WithItemId(new QLineEdit(QString::fromStdString(model.ValueText()), valueBox), kDotsValue);
    inRow(valueBox, {value});
    layout->addWidget(valueBox, 2, 0, 1, 2);
    auto *colourBox = new QGroupBox(QStringLiteral("Color"), &dialog);
    auto *change = WithItemId(new QPushButton(QStringLiteral("Change"), colourBox), kDotsChange);
    auto *swatch = WithItemId(new PreviewWidget(colourBox), kDotsColour);
    swatch->setMinimumSize(40, 20);
    // The swatch reads the colour from the model while painting, so the Change button just sets
    // the colour and asks for an update.
    swatch->paint = [&model, swatch](QPainter &p) {
        p.fillRect(QRect(0, 0, swatch->width() - 1, swatch->height() - 1), qcolour(model.colour));
        p.setPen(Qt::black);
        p.drawRect(QRect(0, 0, swatch->width() - 2, swatch->height() - 2));
    };
    inRow(colourBox, {change, swatch});
    layout->addWidget(colourBox, 2, 2, 1, 2);
    // The new colour goes into the model only and is stored with the rest on Finish, so Cancel
    // drops it.
    QObject::connect(change, &QPushButton::clicked, &dialog, [&] {
        COLORREF c = model.colour;
        if (chooseColour(window, &c)) {
            model.colour = c;
            swatch->update();
        }
    });
    auto *name = nameEdit(dialog, layout, 3, model.name);
    layout->addLayout(pageButtons(dialog, window, kDotDensityPageTemplate, false), 4, 0, 1, 4);
    QObject::connect(DialogItemAs<QPushButton>(&dialog, WIZ_FINISH), &QPushButton::clicked, &dialog, [&] {
        std::string error;
        // A refusal shows the message and returns without ending the dialog. The model has left
        // its values alone, and refused picks the field to go back to.
        if (!model.Finish(ToWindows1252(size->text()), ToWindows1252(value->text()), random->isChecked(),
                          units->isChecked(), &error)) {
            RefuseTypedField(window, model.refused == kDotsValue ? value : size, error.c_str(),
                             "Presentation Wizard - DotDens");
            return;
        }
        model.name = nameOf(name);
        dialog.done(WIZ_FINISH);
    });
    WizardWindowPlace(&dialog);
    const int result = RunModalDialog(dialog, kDotDensityPageTemplate, window);
    // Other results write nothing. The block read at the start is changed and written whole, which
    // keeps its remaining fields.
    if (result == WIZ_FINISH) {
        b.flags = model.flags;
        b.colour = model.colour;
        // The cast loses nothing, as Finish lets through only sizes from 1 to 65535.
        b.dotSize = uint16_t(model.dotSize);
        b.valuePerDot = model.valuePerDot;
        PresBlockWrite(kernel, descr, PRES_DOTS, b);
        P_SetName(kernel, descr, model.name.c_str());
    }
    return result;
}

int PiePageRun(HWND window, OBJHANDLE descr)
{
    OBJectKernel *kernel = PresKernelOf(window);
    PieBlock b;
    if (!PresBlockRead(kernel, descr, PRES_PIE, &b))
        return WIZ_CANCEL;
    const int columns = C_Count(kernel, descr);
    // The limit is checked before the dialog is built; the wizard goes back a step so that fewer
    // columns can be chosen.
    if (columns > kPieMaxColumns) {
        MessageBoxA(window, kPieTooManyColumns, "Presentation Wizard - Pie", MB_OK | MB_ICONEXCLAMATION);
        return WIZ_BACK;
    }
    PiePageModel model;
    // A presentation without columns is shown as one slice, which keeps the angle divisions valid.
    // The loops over stored columns use the real count and do nothing then.
    model.columns = std::max(columns, 1);
    model.graduated = b.flags & PIE_GRADUATED;
    model.exploded = b.flags & PIE_EXPLODED;
    model.values = b.flags & PIE_VALUES;
    model.areaTrue = b.flags & PIE_AREA_TRUE;
    model.OpenRadii(b.rHi, b.rLo);
    model.explode.assign(size_t(model.columns), 0.0);
    // The fractions as stored, and as the page shows them (0 to 1): a slice
    // left as shown keeps its stored fraction on Finish.
    std::vector<double> storedExplode(size_t(model.columns), 0.0);
    std::vector<COLORREF> colours(size_t(model.columns), 0);
    std::vector<std::string> names(static_cast<size_t>(model.columns));
    for (int k = 0; k < columns; ++k) {
        const OBJHANDLE c = C_GetNth(kernel, descr, k);
        PieColumnStyle s;
        // A column whose style cannot be read keeps the fraction 0 and the colour 0 set above.
        if (PresDataRead(kernel, c, CLASS_PRESDESCRCOL, 0, &s, sizeof s)) {
            storedExplode[size_t(k)] = s.explode;
            model.explode[size_t(k)] = std::clamp(std::isfinite(s.explode) ? s.explode : 0.0, 0.0, 1.0);
            colours[size_t(k)] = s.colour;
        }
        char n[128] = {};
        C_GetName(kernel, c, n, sizeof n);
        names[size_t(k)] = n;
    }
    // Compared with on Finish to find the slices that were not moved.
    const std::vector<double> shownExplode = model.explode;
    // A single slice is selected from the start, so the Colour button can be used at once.
    model.selected = model.columns == 1 ? 0 : -1;
    char presName[128] = {};
    P_GetName(kernel, descr, presName, sizeof presName);

    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Presentation Wizard - Pie"));
    auto *layout = new QGridLayout(&dialog);
    auto *preview = WithItemId(new PreviewWidget(&dialog), kPiePreview);
    preview->setFixedSize(model.width, model.height);
    layout->addWidget(preview, 0, 0, 6, 1);
    // The switches in column 1 from the top, each with its model flag and
    // what turning it sets.
    using Set = void (*)(PiePageModel &, bool);
    // The setters capture nothing and so convert to plain function pointers. The table must have
    // the order of the boxes, as both are indexed alike when the boxes are connected.
    const struct {
        const char *text;
        int id;
        bool on;
        Set set;
    } switches[] = {
        {"&Graduated", kPieGraduated, model.graduated, [](PiePageModel &m, bool on) { m.graduated = on; }},
        {"&Exploded", kPieExploded, model.exploded, [](PiePageModel &m, bool on) { m.SetExploded(on); }},
        {"&Values", kPieValues, model.values, [](PiePageModel &m, bool on) { m.values = on; }},
        {"&Area true", kPageAreaTrue, model.areaTrue, [](PiePageModel &m, bool on) { m.areaTrue = on; }}};
    auto *styles = new QGroupBox(QStringLiteral("Styles"), &dialog);
    auto *styleRows = new QVBoxLayout(styles);
    std::vector<QCheckBox *> boxes;
    for (const auto &s : switches) {
        boxes.push_back(WithItemId(new QCheckBox(QString::fromLatin1(s.text), styles), s.id));
        // Set before the toggled signal is connected, so filling the page does not run the
        // setters.
        boxes.back()->setChecked(s.on);
        styleRows->addWidget(boxes.back());
    }
    layout->addWidget(styles, 0, 1, 4, 3);
    const SpinFields diameters = spinFields(dialog, PiePageModel::DiameterText(model.diameterHigh),
                                            PiePageModel::DiameterText(model.diameterLow));
    QLineEdit *high = diameters.high, *low = diameters.low;
    auto *lowLabel = WithItemId(new QLabel(QStringLiteral("Diameter Low :"), &dialog), 1093);
    placeSpinFields(layout, 4, new QLabel(QStringLiteral("Diameter High:"), &dialog), lowLabel, diameters);
    auto *font = WithItemId(new QPushButton(QStringLiteral("&Font"), &dialog), kPieFont);
    auto *colour = WithItemId(new QPushButton(QStringLiteral("&Colour"), &dialog), kPageColour);
    layout->addWidget(font, 6, 1);
    layout->addWidget(colour, 6, 2);
    auto *name = nameEdit(dialog, layout, 7, presName);
    layout->addLayout(pageButtons(dialog, window, kPiePageTemplate, false), 8, 0, 1, 4);

    // Brings the controls in line with the model. The handlers that change a switch or the
    // selection call it at their end, and so does the start of the page.
    auto enable = [&] {
        low->setEnabled(model.LowEnabled());
        lowLabel->setEnabled(model.LowEnabled());
        font->setEnabled(model.values);
        colour->setEnabled(model.selected >= 0);
    };
    auto showDiameters = [&] {
        // A field holding a slip keeps it as typed, for Finish to refuse.
        double cm = 0;
        // Both fields are written again after a change to one of them, since lowering the high
        // diameter can lower the other as well.
        for (const auto &[field, value] :
             {std::pair{high, model.diameterHigh}, std::pair{low, model.diameterLow}})
            if (PiePageModel::TypedDiameter(ToWindows1252(field->text()), &cm))
                field->setText(QString::fromStdString(PiePageModel::DiameterText(value)));
        preview->update();
    };
    preview->paint = [&](QPainter &p) {
        QImage slices = PiePreviewSlices(model, colours);
        const int r = model.Radius();
        const int n = model.columns;
        const double sweep = kPageTurn / n;
        // The outline is left out for a single slice, which is the whole pie.
        if (model.selected >= 0 && model.selected < n && n > 1) {
            const int k = model.selected;
            const double m = model.MiddleAngle(k);
            const int off = int(PresTruncClamped(r * model.explode[size_t(k)], 0, 100000));
            const QPointF c(model.CentreX() + std::cos(m) * off, model.CentreY() - std::sin(m) * off);
            const QRectF box(c.x() - r, c.y() - r, 2.0 * r, 2.0 * r);
            QPainter q(&slices);
            q.setBrush(Qt::NoBrush);
            q.setPen(QPen(Qt::black, 4));
            // drawPie takes sixteenths of a degree, anticlockwise from the right, which is the
            // direction MiddleAngle uses. With four columns the sweep of 1.57 becomes 1439
            // sixteenths, just under 90 degrees.
            q.drawPie(box.adjusted(2, 2, -2, -2), int(k * sweep * 180 / M_PI * 16),
                      int(sweep * 180 / M_PI * 16));
        }
        if (model.values)
            PiePreviewLabels(slices, model, names, b.labelFont, b.labelColour);
        // The strip on the left is not copied, as the ruler is painted there.
        p.drawImage(QRect(20, 2, model.width - 20, model.height - 2), slices,
                    QRect(20, 2, model.width - 20, model.height - 2));
        if (model.LowEnabled()) {
            const int lr = int(PresTruncClamped(model.Scale() * model.diameterLow * 5, 0, 100000));
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Qt::black, 2));
            // The low circle stands on the bottom of the pie: its top is at the centre minus 2 *
            // lr plus r, so its lower edge is at the centre plus r. That is the zero line of the
            // ruler, and both sizes can be read from there.
            p.drawEllipse(QRect(model.CentreX() - lr, model.CentreY() - 2 * lr + r, 2 * lr, 2 * lr));
        }
        // The ruler: a tick per millimetre, a number per centimetre.
        const int s = model.Scale();
        const int y0 = model.CentreY() + r;
        p.fillRect(QRect(2, 0, 20, model.height), QColor(128, 128, 128));
        p.setPen(Qt::black);
        // Stops short of the upper edge so that no tick runs out of the preview. Numbers within
        // the top 20 pixels are left out below for want of room.
        for (int i = 0; i < (y0 - 6) / s; ++i) {
            const int y = y0 - i * s;
            p.drawLine(0, y, i % 10 == 0 ? 10 : 6, y);
            if (i % 10 == 0 && y > 20)
                p.drawText(6, y - 2, QString::fromLatin1(PiePageModel::RulerLabel(i)));
        }
        p.setPen(QPen(Qt::white, 2));
        // A full diameter in millimetres times pixels per millimetre: 2.5 cm at a scale of 6 puts
        // the mark 150 pixels above zero, level with the top of a pie with the radius 75.
        const int lowY = y0 - int(PresTruncClamped(s * model.diameterLow * 10, 0, 100000));
        const int highY = y0 - int(PresTruncClamped(s * model.diameterHigh * 10, 0, 100000));
        p.drawLine(1, lowY, 20, lowY);
        p.drawLine(1, highY, 20, highY);
    };
    // The left button selects and drags; a slice being dragged shows the
    // drag cursor until the button is let go.
    preview->mouse = [&](QMouseEvent *e, int kind) {
        const QPoint at = e->position().toPoint();
        const bool left = e->button() == Qt::LeftButton;
        if (kind == 0 && left) {
            const int before = model.selected;
            model.Press(at.x(), at.y());
            if (model.Dragging())
                preview->setCursor(Qt::SizeAllCursor);
            if (model.selected != before)
                preview->update();
        } else if (kind == 1) {
            // Qt reports no button for a move, so left is false here and the drag state of the
            // model decides instead.
            if (model.Dragging()) {
                model.Move(at.x(), at.y());
                preview->update();
            }
        } else if (kind == 2 && left) {
            model.Release();
            preview->unsetCursor();
        } else if (kind == 3 && left && model.selected >= 0) {
            // A double click works as the Colour button. Its first press has already selected the
            // slice under the pointer, and click() does nothing while the button is disabled.
            colour->click();
        }
        enable();
    };
    // A press on the page beside the preview selects no slice.
    new PressOnPage(&dialog, [&] {
        const int before = model.selected;
        // A point outside the preview hits no slice, so this clears the selection and ends a drag.
        model.Press(-1, -1);
        if (model.selected != before)
            preview->update();
        enable();
    });
    // The setter is copied into the handler because the loop variable is gone by the time a box is
    // clicked. The rest is taken by reference and lives as long as the dialog runs.
    for (size_t k = 0; k < boxes.size(); ++k)
        QObject::connect(boxes[k], &QCheckBox::toggled, &dialog, [&, set = switches[k].set](bool on) {
            set(model, on);
            enable();
            preview->update();
        });
    connectSpinField(
        dialog, high, diameters.highSpin, [&](std::string_view text) { model.HighEdited(text); },
        [&](bool up) { return model.SpinHigh(up); }, showDiameters);
    connectSpinField(
        dialog, low, diameters.lowSpin, [&](std::string_view text) { model.LowEdited(text); },
        [&](bool up) { return model.SpinLow(up); }, showDiameters);
    QObject::connect(font, &QPushButton::clicked, &dialog, [&] {
        LOGFONTA lf = b.labelFont;
        COLORREF c = b.labelColour;
        if (chooseFont(&dialog, &lf, &c)) {
            // The block is read again and only the label font and colour are replaced, then
            // written at once. The local block b gets the same values because the preview draws
            // its labels from it.
            PieBlock now;
            if (PresBlockRead(kernel, descr, PRES_PIE, &now)) {
                now.labelFont = lf;
                now.labelColour = c;
                PresBlockWrite(kernel, descr, PRES_PIE, now);
                b.labelFont = lf;
                b.labelColour = c;
            }
        }
        preview->update();
    });
    QObject::connect(colour, &QPushButton::clicked, &dialog, [&] {
        if (model.selected < 0)
            return;
        COLORREF c = 0; // the dialog opens on black, not on the slice's colour
        if (!chooseColour(window, &c))
            return;
        // The colour goes into the column's stored style right away; the local list is for the
        // preview.
        const OBJHANDLE col = C_GetNth(kernel, descr, model.selected);
        PieColumnStyle s;
        if (PresDataRead(kernel, col, CLASS_PRESDESCRCOL, 0, &s, sizeof s)) {
            s.colour = c;
            PresDataWrite(kernel, col, CLASS_PRESDESCRCOL, 0, &s, sizeof s);
        }
        colours[size_t(model.selected)] = c;
        preview->update();
    });
    QObject::connect(DialogItemAs<QPushButton>(&dialog, WIZ_FINISH), &QPushButton::clicked, &dialog, [&] {
        std::string error;
        if (!model.Finish(ToWindows1252(high->text()), ToWindows1252(low->text()), &error)) {
            RefuseTypedField(window, model.refused == kPageLow ? low : high, error.c_str(),
                             "Presentation Wizard - Pie");
            return;
        }
        dialog.done(WIZ_FINISH);
    });
    enable();
    WizardWindowPlace(&dialog);
    const int result = RunModalDialog(dialog, kPiePageTemplate, window);
    if (result == WIZ_FINISH) {
        for (int k = 0; k < columns; ++k) {
            const OBJHANDLE col = C_GetNth(kernel, descr, k);
            // The style is read again, as the Colour button may have written it while the page was
            // open. Writing an older copy would bring back the former colour.
            PieColumnStyle s;
            const double fraction = model.explode[size_t(k)];
            if (PresDataRead(kernel, col, CLASS_PRESDESCRCOL, 0, &s, sizeof s)) {
                // A stored fraction of 1.5 is shown as 1.0; if the slice is not moved, 1.5 is
                // written back. With the style switched off the fraction is 0, differs from what
                // was shown, and 0 is stored.
                s.explode = fraction == shownExplode[size_t(k)] ? storedExplode[size_t(k)] : fraction;
                PresDataWrite(kernel, col, CLASS_PRESDESCRCOL, 0, &s, sizeof s);
            }
        }
        // Read again for the same reason: the Font button may have changed the label fields in the
        // meantime.
        PieBlock now;
        if (PresBlockRead(kernel, descr, PRES_PIE, &now)) {
            now.flags = uint16_t((model.graduated ? PIE_GRADUATED : 0) | (model.exploded ? PIE_EXPLODED : 0) |
                                 (model.values ? PIE_VALUES : 0) | (model.areaTrue ? PIE_AREA_TRUE : 0));
            // Gives back the stored radius exactly when the diameter still is the opened one.
            now.rHi = model.RadiusHigh();
            now.rLo = model.RadiusLow();
            PresBlockWrite(kernel, descr, PRES_PIE, now);
        }
        P_SetName(kernel, descr, nameOf(name).c_str());
    }
    return result;
}

int SymbolPageRun(HWND window, SymbolPage &page)
{
    // The model and the handlers work on the caller's page itself; refresh reads from page what
    // the model has just changed. Edits therefore stand in the page after a Cancel too, and the
    // caller must go by the result.
    SymbolPageModel model(page);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Presentation Wizard - Scaled Symbols"));
    auto *layout = new QGridLayout(&dialog);
    auto *preview = WithItemId(new PreviewWidget(&dialog), kSymbolPreview);
    layout->addWidget(preview, 0, 0, 6, 1);
    auto *colour = WithItemId(new QPushButton(QStringLiteral("Colour"), &dialog), kPageColour);
    auto *symbol = WithItemId(new QPushButton(QStringLiteral("Symbol"), &dialog), kSymbolButton);
    auto *fontLine = WithItemId(new QLabel(FromWindows1252(model.FontLine()), &dialog), kSymbolFontLine);
    const SpinFields sizes =
        spinFields(dialog, SymbolPageModel::SizeText(page.sizeMax), SymbolPageModel::SizeText(page.sizeMin));
    QLineEdit *max = sizes.high, *min = sizes.low;
    auto *geocoding = WithItemId(new QCheckBox(QStringLiteral("&Geocoding"), &dialog), kPageGeocoding);
    auto *areaTrue = WithItemId(new QCheckBox(QStringLiteral("&Area true"), &dialog), kPageAreaTrue);
    geocoding->setChecked(page.geocoding);
    areaTrue->setChecked(page.areaTrue);
    layout->addWidget(colour, 0, 1);
    layout->addWidget(symbol, 0, 2);
    layout->addWidget(fontLine, 1, 1, 1, 3);
    auto *maxLabel = new QLabel(QStringLiteral("Max"), &dialog);
    placeSpinFields(layout, 2, maxLabel, new QLabel(QStringLiteral("Min"), &dialog), sizes);
    layout->addWidget(geocoding, 4, 1);
    layout->addWidget(areaTrue, 4, 2);
    auto *name = nameEdit(dialog, layout, 6, page.name);
    layout->addLayout(pageButtons(dialog, window, kSymbolPageTemplate, true), 7, 0, 1, 4);
    auto *next = DialogItemAs<QPushButton>(&dialog, kPageNext);

    auto refresh = [&] {
        // "Next >" leads to the projection step, which is offered only with geocoding on.
        next->setEnabled(page.geocoding);
        min->setEnabled(!page.areaTrue);
        sizes.lowSpin->setEnabled(!page.areaTrue);
        // A field holding a slip keeps it as typed, for Finish to refuse.
        int points = 0;
        for (const auto &[field, value] : {std::pair{max, page.sizeMax}, std::pair{min, page.sizeMin}})
            if (SymbolPageModel::TypedSize(ToWindows1252(field->text()), &points))
                field->setText(QString::fromStdString(SymbolPageModel::SizeText(value)));
        fontLine->setText(FromWindows1252(model.FontLine()));
        preview->update();
    };
    preview->paint = [&](QPainter &p) { p.drawImage(0, 0, SymbolPreviewImage(page, preview->size())); };
    // A symbol copied in the picker arrives on the clipboard as rich text,
    // read when this program becomes active again.
    auto takeClipboard = [&] {
        if (OpenClipboard(window)) {
            // Registering a name that is already known gives its existing number, the same in
            // every program, so this finds the format the other program has used.
            const UINT rtf = RegisterClipboardFormatA("Rich Text Format");
            if (IsClipboardFormatAvailable(rtf))
                if (const HGLOBAL h = GetClipboardData(rtf)) {
                    // The size is that of the memory block and may go past the end of the text;
                    // TakeRichText stops at the first zero byte.
                    if (const char *p = static_cast<const char *>(GlobalLock(h)))
                        model.TakeRichText(std::string_view(p, GlobalSize(h)));
                    GlobalUnlock(h);
                }
            // An open clipboard is closed to other programs, so it is released whether or not a
            // symbol was found.
            CloseClipboard();
        }
        refresh();
    };
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QObject::connect(app, &QGuiApplication::applicationStateChanged, &dialog,
                         [&](Qt::ApplicationState s) {
                             if (s == Qt::ApplicationActive)
                                 takeClipboard();
                         });
    QObject::connect(symbol, &QPushButton::clicked, &dialog, [&] {
        // Emptied before the picker starts, so that rich text copied earlier is not taken for a
        // new choice when this program becomes active again.
        if (OpenClipboard(window)) {
            EmptyClipboard();
            CloseClipboard();
        }
        // The picker runs on its own and the page does not wait for it. The choice comes back
        // through the clipboard handler above.
        if (!QProcess::startDetached(QString::fromStdString(CharMapProgram()), {}))
            MessageBoxA(window, kCharMapMissing, "Presentation Wizard - Scaled Symbols",
                        MB_OK | MB_ICONEXCLAMATION);
    });
    QObject::connect(colour, &QPushButton::clicked, &dialog, [&] {
        COLORREF c = 0; // the dialog opens on black, not on the symbol's colour
        if (chooseColour(window, &c)) {
            page.colour = c;
            preview->update();
        }
    });
    QObject::connect(geocoding, &QCheckBox::toggled, &dialog, [&](bool on) {
        page.geocoding = on;
        refresh();
    });
    QObject::connect(areaTrue, &QCheckBox::toggled, &dialog, [&](bool on) {
        page.areaTrue = on;
        refresh();
    });
    // Every spin step shows the page again, as the symbol model keeps the
    // sizes within each other.
    const auto connectSize = [&](QLineEdit *field, QScrollBar *bar,
                                 bool (SymbolPageModel::*edited)(std::string_view),
                                 void (SymbolPageModel::*spin)(bool)) {
        // SpinMax and SpinMin do not tell whether the size changed, so the step reports a change
        // each time and the fields are written again.
        connectSpinField(
            dialog, field, bar, [&model, edited](std::string_view text) { (model.*edited)(text); },
            [&model, spin](bool up) {
                (model.*spin)(up);
                return true;
            },
            refresh);
    };
    connectSize(max, sizes.highSpin, &SymbolPageModel::MaxEdited, &SymbolPageModel::SpinMax);
    connectSize(min, sizes.lowSpin, &SymbolPageModel::MinEdited, &SymbolPageModel::SpinMin);
    // Sets the enabled states and the texts once before the page is shown, as no handler has run
    // yet.
    refresh();
    const auto accepted = [&] {
        std::string error;
        // Finish also puts the typed sizes into the page. The function given below then adds only
        // the switches and the name.
        if (model.Finish(ToWindows1252(max->text()), ToWindows1252(min->text()), &error))
            return true;
        RefuseTypedField(window, model.refused == kPageLow ? min : max, error.c_str(),
                         "Presentation Wizard - Scaled Symbols");
        return false;
    };
    return runProvisionalPage(
        window, dialog, kSymbolPageTemplate, &page.scheme,
        [&] {
            page.geocoding = geocoding->isChecked();
            page.areaTrue = areaTrue->isChecked();
            page.name = nameOf(name);
        },
        accepted);
}

int TextPageRun(HWND window, OBJHANDLE descr, std::string *scheme)
{
    OBJectKernel *kernel = PresKernelOf(window);
    TextsBlock b;
    if (!PresBlockRead(kernel, descr, PRES_TEXT, &b))
        return WIZ_CANCEL;
    TextPageModel model;
    model.columns = C_Count(kernel, descr);
    // The stored alignment is written back as it is until a button is
    // chosen: one the buttons do not offer (from a file) survives Finish.
    int storedAlignment = TextsAlignment(b.flags);
    model.alignment = std::clamp(storedAlignment, 0, 2);
    // The preview handles just the columns that Shown allows; names, fonts and the selection are
    // limited to that count.
    const int n = TextPageModel::Shown(model.columns);
    std::vector<std::string> names(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        char text[256] = {};
        C_GetName(kernel, C_GetNth(kernel, descr, k), text, sizeof text);
        names[size_t(k)] = text;
    }
    char presName[128] = {};
    P_GetName(kernel, descr, presName, sizeof presName);
    bool geocodingOn = b.flags & TEXTS_GEOCODING;

    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Presentation Wizard - Text"));
    auto *layout = new QGridLayout(&dialog);
    auto *preview = WithItemId(new PreviewWidget(&dialog), kTextPreview);
    preview->setFixedSize(240, model.frameHeight);
    layout->addWidget(preview, 0, 0, 5, 1);
    auto *font = WithItemId(new QPushButton(QStringLiteral("Font"), &dialog), kTextFont);
    auto *fontLine = WithItemId(new QLabel(&dialog), kTextFontLine);
    auto *adjustment = new QGroupBox(QStringLiteral("Adjustment"), &dialog);
    auto *left = WithItemId(new QRadioButton(QStringLiteral("Left"), adjustment), kTextLeft);
    auto *centre = WithItemId(new QRadioButton(QStringLiteral("Center"), adjustment), kTextCentre);
    auto *right = WithItemId(new QRadioButton(QStringLiteral("Right"), adjustment), kTextRight);
    inRow(adjustment, {left, centre, right});
    QRadioButton *aligns[3] = {left, centre, right};
    // None is checked for an alignment the buttons do not offer.
    if (storedAlignment == model.alignment)
        aligns[model.alignment]->setChecked(true);
    TabStopAtCheckedRadio({left, centre, right});
    auto *geocoding = WithItemId(new QCheckBox(QStringLiteral("&Geocoding"), &dialog), kPageGeocoding);
    geocoding->setChecked(geocodingOn);
    layout->addWidget(font, 0, 1);
    layout->addWidget(fontLine, 1, 1, 1, 2);
    layout->addWidget(adjustment, 2, 1, 1, 3);
    layout->addWidget(geocoding, 3, 1);
    auto *name = nameEdit(dialog, layout, 5, presName);
    layout->addLayout(pageButtons(dialog, window, kTextPageTemplate, true), 6, 0, 1, 4);
    auto *next = DialogItemAs<QPushButton>(&dialog, kPageNext);
    next->setEnabled(geocodingOn);

    // Fonts are read from the kernel at each use and not kept by the page, so a font that was just
    // written shows at the next paint.
    auto fontOf = [&](int k, TextsColumnFont *f) {
        return TextsColumnFontRead(kernel, C_GetNth(kernel, descr, k), f);
    };
    preview->paint = [&](QPainter &p) {
        std::vector<TextsColumnFont> fonts(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            fontOf(k, &fonts[size_t(k)]);
        p.drawImage(0, 0, TextPreviewImage(model, fonts, names, preview->size()));
        const int h = model.RowHeight();
        // The dotted frame marks the column the Font button works on. With a single column there
        // is nothing to tell apart. Its edges are held 8 pixels from the top and 4 from the
        // bottom, so it stays visible in the first and last row.
        if (n > 1) {
            p.setPen(QPen(Qt::black, 1, Qt::DotLine));
            const int top = std::max(8, model.selected * h);
            const int bottom = std::min((model.selected + 1) * h, preview->height() - 4);
            p.drawRect(QRect(QPoint(4, top), QPoint(preview->width() - 4, bottom)));
        }
    };
    // The selected column's face and size.
    auto showFontLine = [&] {
        TextsColumnFont f{};
        // If the font cannot be read, the line keeps its old text. The length is limited because a
        // face name that fills its field has no terminator.
        if (fontOf(model.selected, &f))
            fontLine->setText(
                FromWindows1252(std::string(f.font.lfFaceName, strnlen(f.font.lfFaceName, LF_FACESIZE)) +
                                " " + std::to_string(f.font.lfHeight)));
    };
    showFontLine();
    preview->mouse = [&](QMouseEvent *e, int kind) {
        if (kind != 0 || e->button() != Qt::LeftButton)
            return;
        model.ClickAt(int(e->position().y()));
        showFontLine();
        preview->update();
    };
    new PressOnPage(&dialog, [] { MessageBeep(0); });
    for (int a = 0; a < 3; ++a)
        QObject::connect(aligns[a], &QRadioButton::toggled, &dialog, [&, a](bool on) {
            // toggled also comes from the button that is switched off; only the one switched on
            // counts. Setting storedAlignment too is what makes Finish write the choice instead of
            // the value from the file.
            if (on) {
                model.alignment = storedAlignment = a;
                preview->update();
            }
        });
    QObject::connect(geocoding, &QCheckBox::toggled, &dialog, [&](bool on) {
        geocodingOn = on;
        next->setEnabled(on);
    });
    QObject::connect(font, &QPushButton::clicked, &dialog, [&] {
        TextsColumnFont f{};
        const OBJHANDLE column = C_GetNth(kernel, descr, model.selected);
        if (!TextsColumnFontRead(kernel, column, &f))
            return;
        // Written to the column as soon as the dialog is confirmed and not held for Finish, so
        // leaving the page by Cancel keeps the new font.
        if (chooseFont(&dialog, &f.font, &f.colour))
            TextsColumnFontWrite(kernel, column, f);
        showFontLine();
        preview->update();
    });
    // This runs for "Next >" as well as for Finish and writes straight to the presentation. The
    // name and the flags are thus stored before the projection step opens, and cancelling that
    // step does not take them back.
    return runProvisionalPage(window, dialog, kTextPageTemplate, scheme, [&] {
        P_SetName(kernel, descr, nameOf(name).c_str());
        TextsBlock now;
        if (PresBlockRead(kernel, descr, PRES_TEXT, &now)) {
            // Bit 0 holds geocoding and the alignment sits above it: right aligned (2) with
            // geocoding gives 2 * 2 + 1 = 5. The flags are replaced as a whole; the rest of the
            // block stays as read.
            now.flags = uint16_t(storedAlignment * 2 + (geocoding->isChecked() ? 1 : 0));
            PresBlockWrite(kernel, descr, PRES_TEXT, now);
        }
    });
}

extern "C" {

// An entry with C linkage, so that the page can be found by its plain name. The result is that of
// the page: WIZ_FINISH after storing, another code when nothing was written.
int DotDensityWizard(HWND window, OBJHANDLE descr) { return DotDensityPageRun(window, descr); }

} // extern "C"
