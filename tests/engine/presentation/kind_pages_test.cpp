// The wizard pages of the dot density, pie, symbol and text presentations:
// their models' edges (scales, limits, slice picking and dragging, rich
// text) and each dialog opened and answered through the dialog hook.
#include "engine/kernel/graph_object.h"
#include "engine/kernel/object_classes.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/settings.h"
#include "engine/presentation/kind_pages.h"
#include "engine/presentation/pres_dots.h"
#include "engine/presentation/pres_kind_common.h"
#include "engine/presentation/pres_pie.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/pres_symbols.h"
#include "engine/presentation/pres_texts.h"
#include "engine/presentation/pres_wizard.h"
#include "platform/beep.h"
#include "platform/colour_dialog.h"
#include "platform/message_box.h"
#include "platform/modal_dialog.h"
#include "platform/palette.h"
#include "tests/engine/presentation/presentation_window_fixture.h"
#include "tests/support/dialog_help_support.h"
#include "tests/support/widget_input.h"
// After the engine headers: it brings Qt's keywords.
#include "engine/view/dialogs/text_dialogs.h"
#include "engine/view/projection/unit_table.h"
#include "engine/view/text/text_object.h"
#include "engine/view/viewrecord/presentation_manager.h"
#include "platform/dc.h"

#include <QCheckBox>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <functional>
#include <string>

namespace {

TEST(KindPageModels, PiePreviewScaleAndDiameters)
{
    const struct {
        double high;
        int scale;
    } scales[] = {{1.0, 16}, {1.05, 10}, {2.0, 10}, {2.5, 6}, {3.5, 4}, {4.5, 3}, {5.5, 2}, {10.0, 2}};
    for (const auto &c : scales)
        EXPECT_EQ(PiePageModel::ScaleFor(c.high), c.scale) << c.high;
    EXPECT_EQ(PiePageModel::DiameterText(1.26), "1.3   cm");
    // Large diameters are shown whole, never as 0.0, and read back as shown.
    for (const double large : {1e20, 1e70, DBL_MAX}) {
        const std::string shown = PiePageModel::DiameterText(large);
        double back = 0;
        EXPECT_TRUE(PiePageModel::TypedDiameter(shown, &back)) << shown;
        EXPECT_EQ(back, large) << shown;
        EXPECT_NE(shown, "0.0   cm");
    }
    // The ruler names its centimetres in two places.
    const struct {
        int tick;
        const char *label;
    } labels[] = {{0, " 0"}, {10, " 1"}, {90, " 9"}, {100, "10"}, {150, "15"}};
    for (const auto &l : labels)
        EXPECT_EQ(PiePageModel::RulerLabel(l.tick), l.label) << l.tick;

    PiePageModel m;
    m.diameterHigh = 2.0;
    m.diameterLow = 1.0;
    m.LowEdited("3.5   cm"); // above high: high
    EXPECT_EQ(m.diameterLow, 2.0);
    EXPECT_FALSE(m.HighEdited("garbage")); // no diameter: nothing changes
    EXPECT_EQ(m.diameterHigh, 2.0);
    EXPECT_EQ(m.diameterLow, 2.0);
    m.diameterHigh = 1.0;
    m.diameterLow = 0.95;
    EXPECT_TRUE(m.SpinHigh(false)); // stops at the low diameter
    EXPECT_EQ(m.diameterHigh, 0.95);
    EXPECT_FALSE(m.SpinHigh(false));
    m.diameterHigh = 9.95;
    m.SpinHigh(true);
    EXPECT_EQ(m.diameterHigh, 10.0);
    // A typed diameter may pass the spin's 10 cm, and spinning up leaves it.
    m.HighEdited("12.5   cm");
    EXPECT_EQ(m.diameterHigh, 12.5);
    EXPECT_FALSE(m.SpinHigh(true));
    EXPECT_EQ(m.diameterHigh, 12.5);
    m.HighEdited("-3");
    EXPECT_EQ(m.diameterHigh, 0.0);
    m.areaTrue = true;
    EXPECT_FALSE(m.SpinLow(true)); // the low diameter is off under area true
}

// A diameter field left as the page showed it (to a millimetre) keeps the
// exact diameter; a typed one is taken as typed.
TEST(KindPageModels, PieDiametersLeftAsShownStayExact)
{
    struct Case {
        double high, low;
        const char *typedHigh, *typedLow; // nullptr: left as shown
        double expectedHigh, expectedLow;
    };
    const Case cases[] = {
        {1.06, 0.26, nullptr, nullptr, 1.06, 0.26},   {1.06, 0.26, "1.1", nullptr, 1.1, 0.26},
        {1.06, 0.26, nullptr, "0.3", 1.06, 0.3},      {1.06, 0.26, "0.2", nullptr, 0.2, 0.2},
        {2.0 / 3, 0.0, nullptr, nullptr, 2.0 / 3, 0}, {1.06, 0.26, "1.1 cm", nullptr, 1.1, 0.26},
    };
    for (const Case &c : cases) {
        PiePageModel m;
        m.diameterHigh = c.high;
        m.diameterLow = c.low;
        m.HighEdited(c.typedHigh ? std::string(c.typedHigh) : PiePageModel::DiameterText(m.diameterHigh));
        m.LowEdited(c.typedLow ? std::string(c.typedLow) : PiePageModel::DiameterText(m.diameterLow));
        EXPECT_EQ(m.diameterHigh, c.expectedHigh) << c.high << ' ' << (c.typedHigh ? c.typedHigh : "-");
        EXPECT_EQ(m.diameterLow, c.expectedLow) << c.low << ' ' << (c.typedLow ? c.typedLow : "-");
    }
}

// Finish takes a pie diameter or a symbol size only as a number as a
// whole: a slip is refused with the field named, and neither value changes.
TEST(KindPageModels, FinishRefusesASizeSlip)
{
    enum Kind { Pie, Symbols };
    struct Case {
        Kind kind;
        const char *high, *low;
        bool areaTrue; // the low field out of use
        int refused;   // 0: taken
        double expectedHigh, expectedLow;
    };
    // Before each case: pie diameters 1.0 and 0.25 cm, symbol sizes 32 and 8.
    const Case cases[] = {
        {Pie, "2,5", "0.5", false, kPageHigh, 1.0, 0.25},
        {Pie, "5abc", "0.5", false, kPageHigh, 1.0, 0.25},
        {Pie, "abc", "0.5", false, kPageHigh, 1.0, 0.25},
        {Pie, "", "0.5", false, kPageHigh, 1.0, 0.25},
        {Pie, "   cm", "0.5", false, kPageHigh, 1.0, 0.25},
        {Pie, "2.5.1", "0.5", false, kPageHigh, 1.0, 0.25},
        {Pie, "2.5", "1O", false, kPageLow, 1.0, 0.25},
        {Pie, "2.5", "0,5", false, kPageLow, 1.0, 0.25},
        {Pie, "2.5", "", false, kPageLow, 1.0, 0.25},
        {Pie, "2,5", "1O", false, kPageHigh, 1.0, 0.25},
        {Symbols, "2O", "10", false, kPageHigh, 32, 8},
        {Symbols, "24pt", "10", false, kPageHigh, 32, 8},
        {Symbols, "2.5", "10", false, kPageHigh, 32, 8},
        {Symbols, "", "10", false, kPageHigh, 32, 8},
        {Symbols, "+-3", "10", false, kPageHigh, 32, 8},
        {Symbols, "99999999999", "10", false, kPageHigh, 32, 8},
        {Symbols, "24", "1O", false, kPageLow, 32, 8},
        {Symbols, "24", "points", false, kPageLow, 32, 8},
        // Taken: blanks and the unit the field shows, a sign, a bare point.
        {Pie, "2.5", "0.5", false, 0, 2.5, 0.5},
        {Pie, " 2.5   cm", "0.5cm", false, 0, 2.5, 0.5},
        {Pie, "+3", ".5", false, 0, 3.0, 0.5},
        {Pie, "-3", "0.5", false, 0, 0.0, 0.0},
        {Symbols, "24", "10", false, 0, 24, 10},
        {Symbols, " 24 points", "+10points", false, 0, 24, 10},
        {Symbols, "0", "0", false, 0, 32, 8}, // 0 leaves a size
        // The low field out of use holds no value to refuse.
        {Pie, "2.5", "1O", true, 0, 2.5, 0.25},
        {Symbols, "24", "1O", true, 0, 24, 8},
    };
    for (const Case &c : cases) {
        std::string error;
        int refused = -1;
        double high = 0, low = 0;
        if (c.kind == Pie) {
            PiePageModel m;
            m.diameterHigh = 1.0;
            m.diameterLow = 0.25;
            m.areaTrue = c.areaTrue;
            EXPECT_EQ(m.Finish(c.high, c.low, &error), c.refused == 0) << c.high << " / " << c.low;
            refused = m.refused;
            high = m.diameterHigh;
            low = m.diameterLow;
        } else {
            SymbolPage page;
            page.sizeMax = 32;
            page.sizeMin = 8;
            page.areaTrue = c.areaTrue;
            SymbolPageModel m(page);
            EXPECT_EQ(m.Finish(c.high, c.low, &error), c.refused == 0) << c.high << " / " << c.low;
            refused = m.refused;
            high = page.sizeMax;
            low = page.sizeMin;
        }
        const char *said[2][2] = {{kPieHighRefused, kPieLowRefused}, {kSymbolMaxRefused, kSymbolMinRefused}};
        EXPECT_EQ(refused, c.refused) << c.high << " / " << c.low;
        EXPECT_EQ(error, c.refused == 0 ? "" : said[c.kind][c.refused == kPageLow ? 1 : 0])
            << c.high << " / " << c.low;
        EXPECT_EQ(high, c.expectedHigh) << c.high << " / " << c.low;
        EXPECT_EQ(low, c.expectedLow) << c.high << " / " << c.low;
    }
}

TEST(KindPageModels, PieSlicesArePickedAndDraggedOutward)
{
    PiePageModel m;
    m.columns = 4;
    m.explode.assign(4, 0.0);
    m.diameterHigh = 1.0; // radius 80 at 16 pixels per millimetre
    const int cx = m.CentreX(), cy = m.CentreY();
    EXPECT_EQ(m.Radius(), 80);
    EXPECT_EQ(m.SliceAt(cx, cy), -1); // the exact centre selects nothing
    EXPECT_EQ(m.SliceAt(cx + 30, cy - 30), 0);
    EXPECT_EQ(m.SliceAt(cx - 30, cy - 30), 1);
    EXPECT_EQ(m.SliceAt(cx - 30, cy + 30), 2);
    EXPECT_EQ(m.SliceAt(cx + 30, cy + 30), 3);
    EXPECT_EQ(m.SliceAt(cx + 90, cy), -1); // outside the rim
    EXPECT_EQ(m.SliceAt(10, cy), -1);      // in the ruler's strip

    // Without exploded a press selects but does not drag.
    m.Press(cx + 30, cy - 30);
    EXPECT_EQ(m.selected, 0);
    EXPECT_FALSE(m.Dragging());
    m.exploded = true;
    m.Press(cx + 30, cy - 30);
    ASSERT_TRUE(m.Dragging());
    m.Move(cx + 50, cy - 50); // outward along the middle angle
    EXPECT_GT(m.explode[0], 0.3);
    EXPECT_LT(m.explode[0], 0.4);
    m.Move(m.width - 1, 1); // past the rim: the whole radius
    EXPECT_EQ(m.explode[0], 1.0);
    m.Release();
    EXPECT_FALSE(m.Dragging());
    m.SetExploded(false);
    EXPECT_EQ(m.explode[0], 0.0);
}

TEST(KindPageModels, SymbolSizesPreviewAndRichText)
{
    SymbolPage page;
    SymbolPageModel m(page);
    const struct {
        int size;
        double factor;
    } factors[] = {{10, 4.0}, {16, 3.0}, {25, 2.0}, {35, 1.5}, {45, 1.0}, {100, 0.7}, {120, 0.5}, {200, 0.3}};
    for (const auto &c : factors)
        EXPECT_EQ(SymbolPageModel::PreviewFactor(c.size), c.factor) << c.size;
    EXPECT_EQ(SymbolPageModel::SizeText(12), "12 points");
    m.MinEdited("1 points");
    EXPECT_EQ(page.sizeMin, 2); // typed 1 becomes 2
    m.SpinMin(false);
    EXPECT_EQ(page.sizeMin, 1); // spinning reaches 1
    m.MinEdited("0");
    EXPECT_EQ(page.sizeMin, 1); // 0 leaves it
    // Fields left as they show the sizes (the focus passing through, or
    // Finish) keep sizes a typed number would not give.
    m.MinEdited(SymbolPageModel::SizeText(1));
    EXPECT_EQ(page.sizeMin, 1);
    page.sizeMax = 300; // as a script may set it
    std::string error;
    EXPECT_TRUE(m.Finish(SymbolPageModel::SizeText(300), SymbolPageModel::SizeText(1), &error)) << error;
    EXPECT_EQ(page.sizeMax, 300);
    EXPECT_EQ(page.sizeMin, 1);
    m.SpinMax(true);
    EXPECT_EQ(page.sizeMax, 300) << "up does not lower it";
    m.SpinMax(false);
    EXPECT_EQ(page.sizeMax, 299);
    m.MaxEdited("300 points ");
    EXPECT_EQ(page.sizeMax, 200) << "typed, it is taken as at most 200";
    page.sizeMax = 32;
    m.MaxEdited("0");
    EXPECT_EQ(page.sizeMax, 32);
    m.MaxEdited("5");
    EXPECT_EQ(page.sizeMax, 5);
    m.MinEdited("40");
    EXPECT_EQ(page.sizeMin, 5); // not above size max
    m.SpinMax(false);
    EXPECT_EQ(page.sizeMax, 5); // not below size min

    EXPECT_TRUE(m.TakeRichText(R"({\rtf1{\fonttbl{\f0\fnil\fcharset2 Wingdings;}}\f0 J\par})"));
    EXPECT_EQ(page.face, "Wingdings");
    EXPECT_EQ(page.symbol, 'J');
    EXPECT_EQ(m.FontLine(), "Font: Wingdings");
    EXPECT_TRUE(m.TakeRichText(R"({\rtf1\f0\'41\par})"));
    EXPECT_EQ(page.face, "Arial"); // no font table
    EXPECT_EQ(page.symbol, 0x41);
    // Rich text naming no symbol leaves both; NULs end the text.
    EXPECT_FALSE(
        m.TakeRichText(std::string_view("{\\rtf1{\\fonttbl{\\f0\\fcharset2 Other;}}\\f0\\'zz}", 42)));
    EXPECT_FALSE(m.TakeRichText(std::string_view("{\0 J}{ K}", 9)));
    EXPECT_EQ(page.face, "Arial");
    EXPECT_EQ(page.symbol, 0x41);
}

// Sizes a script set beyond the spins' range: a typed maximum stays at
// least the minimum, and the spins step at the ends of the integers
// without overflowing (the sanitizer build stops on an overflow).
TEST(KindPageModels, SymbolSizesBeyondTheSpinsRange)
{
    constexpr int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    enum Act { TypeMax, MaxUp, MaxDown, MinUp, MinDown };
    const struct {
        int min, max;
        Act act;
        int wantMin, wantMax;
    } cases[] = {
        {300, 400, TypeMax, 300, 300}, // a typed max (250) not below the min
        {20, 400, TypeMax, 20, 200},   // and at most 200 otherwise
        {lo, lo, MinDown, 1, lo},      // at the lowest int
        {lo, lo, MaxDown, lo, lo},     {lo, lo + 1, MaxDown, lo, lo},
        {hi, hi, MinUp, hi, hi}, // at the highest int
        {hi - 1, hi, MinUp, hi, hi},   {hi, hi, MaxUp, hi, hi},
        {5, 3, MinUp, 3, 3}, // a min above the max: up brings it to the max
        {5, 3, MaxDown, 5, 5},
    };
    for (const auto &c : cases) {
        SymbolPage page;
        page.sizeMin = c.min;
        page.sizeMax = c.max;
        SymbolPageModel m(page);
        const std::string what =
            std::to_string(c.min) + ".." + std::to_string(c.max) + " by " + std::to_string(int(c.act));
        switch (c.act) {
        case TypeMax:
            EXPECT_TRUE(m.MaxEdited("250")) << what;
            break;
        case MaxUp:
        case MaxDown:
            m.SpinMax(c.act == MaxUp);
            break;
        case MinUp:
        case MinDown:
            m.SpinMin(c.act == MinUp);
            break;
        }
        EXPECT_EQ(page.sizeMin, c.wantMin) << what;
        EXPECT_EQ(page.sizeMax, c.wantMax) << what;
    }
}

TEST(KindPageModels, TextPreviewRowsAndFonts)
{
    TextPageModel m;
    m.columns = 11; // eleven columns: ten shown
    m.frameHeight = 200;
    EXPECT_EQ(TextPageModel::Shown(m.columns), 10);
    EXPECT_EQ(m.RowHeight(), 20);
    EXPECT_EQ(m.PreviewHeight(10), 16); // raised to 16
    EXPECT_EQ(m.PreviewHeight(30), 20); // lowered to the row
    m.ClickAt(45);
    EXPECT_EQ(m.selected, 2);
    m.ClickAt(1000);
    EXPECT_EQ(m.selected, 9);
    m.columns = 1;
    EXPECT_EQ(m.PreviewHeight(10), 16);
}

TEST(KindPageModels, DotDensityPageRefusesValuesThatDrawNothing)
{
    DotDensityPageModel m;
    std::string error;
    // Values that draw nothing, and typing slips, which are no number rather
    // than their leading digits.
    for (const char *bad : {"0", "-2", "abc", "", "12x", "2.5.1", "1 5", "5abc", "--1", "1,5x", "1e"}) {
        error.clear();
        EXPECT_FALSE(m.Finish("3", bad, true, false, &error)) << bad;
        EXPECT_EQ(error, "The value per dot must be a number greater than 0.") << bad;
        EXPECT_EQ(m.refused, kDotsValue) << bad;
        EXPECT_EQ(m.valuePerDot, 1.0) << bad;
    }
    EXPECT_TRUE(m.Finish("3", " 2.5 ", true, false, &error));
    EXPECT_EQ(m.valuePerDot, 2.5);
    m = DotDensityPageModel{};
    // A size that is no whole number from 1 to 65535, a slip among them.
    for (const char *bad : {"0", "1O", "5abc", "2.5", "-3", "", " ", "+", "70000"}) {
        error.clear();
        EXPECT_FALSE(m.Finish(bad, "5", true, false, &error)) << bad;
        EXPECT_EQ(error, "The size of the dots must be a whole number from 1 to 65535.") << bad;
        EXPECT_EQ(m.refused, kDotsSize) << bad;
        EXPECT_EQ(m.dotSize, DotDensityPageModel{}.dotSize) << bad;
    }
    EXPECT_TRUE(m.Finish(" +4 ", "5", true, false, &error));
    EXPECT_EQ(m.dotSize, 4);
    EXPECT_TRUE(m.Finish("3", "2.5", false, true, &error));
    EXPECT_EQ(m.dotSize, 3);
    EXPECT_EQ(m.valuePerDot, 2.5);
    EXPECT_EQ(m.flags, DOTS_MAP_UNITS);
    m.valuePerDot = 1234.5;
    EXPECT_EQ(m.ValueText(), "1234.50");
}

// Finish on the value per dot as the field showed it keeps the exact value:
// the field rounds it to two decimals, which would change the dot count
// (0.125) or refuse a value the page itself showed (0.001 as "0.00").
TEST(KindPageModels, DotDensityPageKeepsAnUntouchedValuePerDot)
{
    struct Case {
        double stored;
        char decimal;
        const char *typed; // nullptr: left as shown
        bool finished;
        double expected;
    };
    const Case cases[] = {
        {0.125, '.', nullptr, true, 0.125},     {0.001, '.', nullptr, true, 0.001},
        {2.0 / 3, ',', nullptr, true, 2.0 / 3}, {0.125, '.', "0.5", true, 0.5},
        {0.0, '.', nullptr, false, 0.0},
    };
    for (const Case &c : cases) {
        DotDensityPageModel m;
        m.valuePerDot = c.stored;
        m.decimal = c.decimal;
        const std::string shown = c.typed ? c.typed : m.ValueText();
        std::string error;
        EXPECT_EQ(m.Finish("2", shown, true, false, &error), c.finished) << shown;
        EXPECT_EQ(m.valuePerDot, c.expected) << shown;
    }
}

// ---------------------------------------------------------------------------
// The dialogs, answered through the hook

// The four kinds that have a page of their own, with the page's template.
struct KindPage {
    uint16_t type;
    int templateId;
};
constexpr KindPage kKindPages[] = {{PRES_PIE, kPiePageTemplate},
                                   {PRES_SYMBOLS, kSymbolPageTemplate},
                                   {PRES_TEXT, kTextPageTemplate},
                                   {PRES_DOTS, kDotDensityPageTemplate}};

class KindPagesTest : public AttachedPresentationWindowTest {
protected:
    void SetUp() override
    {
        AttachedPresentationWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        previous = SetModalDialogHook([this](QDialog &dialog, int id) {
            templates.push_back(id);
            return answer ? answer(dialog) : WIZ_CANCEL;
        });
        previousBox = SetMessageBoxHook([this](const MessageBoxRequest &r) {
            said.push_back(r.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetModalDialogHook(previous);
        SetMessageBoxHook(previousBox);
        AttachedPresentationWindowTest::TearDown();
    }
    OBJHANDLE descr(uint16_t type, int columns)
    {
        const OBJHANDLE d = CreatePresDescr(rec.kernel, PRES_NONE, "before");
        for (int i = 0; i < columns; ++i)
            FillPresCol(rec.kernel, CreatePresCol(rec.kernel, d), i + 1, ("col" + std::to_string(i)).c_str(),
                        0, LINK_CLIPBOARD, "Clipboard", 0);
        ReDefPresentation(window, d, type);
        return d;
    }
    // An answer that types the text into the page's name field and presses
    // Enter there; shown gets what the field then shows.
    static std::function<int(QDialog &)> TypeNameAndEnter(const QString &text, QString *shown = nullptr)
    {
        return [text, shown](QDialog &dialog) {
            dialog.show();
            auto *name = DialogItemAs<QLineEdit>(&dialog, kPageName);
            EXPECT_NE(name, nullptr);
            if (!name)
                return WIZ_CANCEL;
            name->setFocus();
            name->setText(text);
            if (shown)
                *shown = name->text();
            QTest::keyClick(name, Qt::Key_Return);
            const int result = dialog.result();
            dialog.hide();
            return result;
        };
    }
    // A view of w x h pixels at a scale where a size in points on the
    // window's page comes out that many pixels high.
    void showPointsAs(int points, int pixels, int w, int h)
    {
        const int32_t mapHeight = PointSizeToMap(window, points);
        ASSERT_GT(mapHeight, pixels);
        PresentationManager *v = rec.displayView;
        v->scale = double(pixels) / mapHeight * (1 + 1e-9);
        v->inverseScale = 1 / v->scale;
        v->worldRect = MAP_COORDRECT{0, 0, int32_t(w / v->scale), int32_t(h / v->scale)};
        v->displayRect = RECT{0, 0, w, h};
        v->clipFlag = 0;
        ASSERT_EQ(TextHeightToWindow(window, points, TEXT_UNITS_POINTS_TO_PIXELS), pixels);
    }
    static int finish(QDialog &dialog)
    {
        DialogItemAs<QPushButton>(&dialog, WIZ_FINISH)->click();
        return dialog.result();
    }
    static void type(QDialog &dialog, int id, const char *text)
    {
        auto *edit = DialogItemAs<QLineEdit>(&dialog, id);
        ASSERT_NE(edit, nullptr) << id;
        edit->setText(QString::fromLatin1(text));
        Q_EMIT edit->editingFinished();
    }

    ModalDialogHook previous;
    MessageBoxHook previousBox;
    std::function<int(QDialog &)> answer;
    std::vector<int> templates;
    std::vector<std::string> said;
};

// The colour button of the dot density page opens the colour dialog on the
// dots' colour; the symbol page's opens it on black whatever the symbols'
// colour. The colour chosen is the one written on Finish.
TEST_F(KindPagesTest, ColourDialogsOpenOnTheirPagesColours)
{
    constexpr COLORREF kStored = 0x00336699, kChosen = 0x00112233;
    struct Case {
        uint16_t type;
        int button;
        COLORREF opensOn;
    };
    const Case cases[] = {{PRES_DOTS, kDotsChange, kStored}, {PRES_SYMBOLS, kPageColour, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const OBJHANDLE d = descr(c.type, 1);
        if (c.type == PRES_DOTS) {
            DotDensityBlock b;
            ASSERT_TRUE(PresBlockRead(rec.kernel, d, PRES_DOTS, &b));
            b.colour = kStored;
            ASSERT_TRUE(PresBlockWrite(rec.kernel, d, PRES_DOTS, b));
        } else {
            SymbolsBlock b;
            ASSERT_TRUE(PresBlockRead(rec.kernel, d, PRES_SYMBOLS, &b));
            b.colour = kStored;
            ASSERT_TRUE(PresBlockWrite(rec.kernel, d, PRES_SYMBOLS, b));
        }
        std::vector<COLORREF> opened;
        const ColourDialogHook before =
            SetColourDialogHook([&](ColourDialogRequest &r) -> std::optional<COLORREF> {
                opened.push_back(r.initial);
                return kChosen;
            });
        answer = [&c](QDialog &dialog) {
            auto *button = DialogItemAs<QPushButton>(&dialog, c.button);
            EXPECT_NE(button, nullptr);
            if (button)
                button->click();
            return finish(dialog);
        };
        EXPECT_EQ(PresKindWizard(window, d), WIZ_FINISH);
        SetColourDialogHook(before);
        EXPECT_EQ(opened, std::vector<COLORREF>{c.opensOn});
        COLORREF written = 0;
        if (c.type == PRES_DOTS) {
            DotDensityBlock b;
            ASSERT_TRUE(PresBlockRead(rec.kernel, d, PRES_DOTS, &b));
            written = b.colour;
        } else {
            SymbolsBlock b;
            ASSERT_TRUE(PresBlockRead(rec.kernel, d, PRES_SYMBOLS, &b));
            written = b.colour;
        }
        EXPECT_EQ(written, kChosen);
    }
}

TEST_F(KindPagesTest, DotDensityPageWritesTheBlockOnFinishOnly)
{
    const OBJHANDLE d = descr(PRES_DOTS, 1);
    answer = [](QDialog &dialog) {
        EXPECT_EQ(DialogItemAs<QLineEdit>(&dialog, kDotsValue)->text(), QStringLiteral("1.00"));
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // Each refused field takes the focus with its text selected.
        for (const auto &[field, text] : {std::pair{kDotsValue, "0"}, std::pair{kDotsSize, "0"}}) {
            DialogItemAs<QLineEdit>(&dialog, kPageName)->setFocus();
            type(dialog, field, text);
            finish(dialog); // refused: the page stays
            EXPECT_EQ(dialog.result(), 0);
            auto *refused = DialogItemAs<QLineEdit>(&dialog, field);
            EXPECT_TRUE(refused->hasFocus()) << field;
            EXPECT_EQ(refused->selectedText(), QString::fromLatin1(text)) << field;
            if (field == kDotsValue)
                type(dialog, kDotsValue, "25");
        }
        type(dialog, kDotsValue, "25");
        type(dialog, kDotsSize, "3");
        DialogItemAs<QRadioButton>(&dialog, kDotsRegular)->setChecked(true);
        DialogItemAs<QLineEdit>(&dialog, kPageName)->setText(QStringLiteral("people"));
        return finish(dialog);
    };
    EXPECT_EQ(PresKindWizard(window, d), WIZ_FINISH);
    EXPECT_EQ(templates, std::vector<int>{kDotDensityPageTemplate});
    EXPECT_EQ(said.size(), 2u);
    DotDensityBlock b;
    ASSERT_TRUE(PresBlockRead(rec.kernel, d, PRES_DOTS, &b));
    EXPECT_EQ(b.valuePerDot, 25.0);
    EXPECT_EQ(b.dotSize, 3);
    EXPECT_EQ(b.flags, 0);
    char name[128];
    P_GetName(rec.kernel, d, name, sizeof name);
    EXPECT_STREQ(name, "people");

    answer = [](QDialog &dialog) {
        type(dialog, kDotsValue, "99");
        return WIZ_BACK;
    };
    EXPECT_EQ(PresKindWizard(window, d), WIZ_BACK);
    ASSERT_TRUE(PresBlockRead(rec.kernel, d, PRES_DOTS, &b));
    EXPECT_EQ(b.valuePerDot, 25.0);
}

// Finish with the value per dot as the page showed it keeps the exact value.
TEST_F(KindPagesTest, DotDensityPageFinishWithoutChangeKeepsTheValuePerDot)
{
    const OBJHANDLE d = descr(PRES_DOTS, 1);
    DotDensityBlock b;
    ASSERT_TRUE(PresBlockRead(rec.kernel, d, PRES_DOTS, &b));
    b.valuePerDot = 0.125;
    ASSERT_TRUE(PresBlockWrite(rec.kernel, d, PRES_DOTS, b));
    answer = [](QDialog &dialog) {
        EXPECT_EQ(DialogItemAs<QLineEdit>(&dialog, kDotsValue)->text(), QStringLiteral("0.12"));
        return finish(dialog);
    };
    EXPECT_EQ(PresKindWizard(window, d), WIZ_FINISH);
    ASSERT_TRUE(PresBlockRead(rec.kernel, d, PRES_DOTS, &b));
    EXPECT_EQ(b.valuePerDot, 0.125);
}

// Each kind's page of an existing presentation finished as it showed, its
// font dialog (where it has one) visited and confirmed as shown or not: the
// name, the descriptor's data and its columns' keep their bytes.
TEST_F(KindPagesTest, APageFinishedAsShownKeepsThePresentation)
{
    // The presentation's name and each of its objects' data, with sizes.
    const auto settings = [this](OBJHANDLE d) {
        char name[128] = {};
        P_GetName(rec.kernel, d, name, sizeof name);
        std::vector<char> bytes(std::begin(name), std::end(name));
        std::vector<OBJHANDLE> objects{d};
        for (OBJHANDLE c : PresReferenced(rec.kernel, d, REF_PRES_COLUMN))
            objects.push_back(c);
        for (OBJHANDLE h : objects) {
            const uint32_t size = DataSpaceSize(rec.kernel, h);
            bytes.insert(bytes.end(), reinterpret_cast<const char *>(&size),
                         reinterpret_cast<const char *>(&size) + sizeof size);
            if (char *fixed = OBJectLock(rec.kernel, h); fixed && size)
                bytes.insert(bytes.end(), DataSpaceBegin(fixed), DataSpaceBegin(fixed) + size);
        }
        return bytes;
    };
    int visited = 0; // font dialogs over all kinds
    for (const KindPage &kind : kKindPages)
        for (const bool visitFont : {false, true}) {
            const OBJHANDLE d = descr(kind.type, 2);
            if (kind.type == PRES_DOTS) {
                // A value the page shows rounded.
                DotDensityBlock b;
                ASSERT_TRUE(PresBlockRead(rec.kernel, d, PRES_DOTS, &b));
                b.valuePerDot = 2.0 / 3;
                ASSERT_TRUE(PresBlockWrite(rec.kernel, d, PRES_DOTS, b));
            }
            if (kind.type == PRES_TEXT && visitFont) {
                // An alignment the page's buttons do not offer (from a file).
                TextsBlock b;
                ASSERT_TRUE(PresBlockRead(rec.kernel, d, PRES_TEXT, &b));
                b.flags = 3 * 2;
                ASSERT_TRUE(PresBlockWrite(rec.kernel, d, PRES_TEXT, b));
            }
            const std::vector<char> before = settings(d);
            int fontDialogs = 0;
            bool hasFont = false;
            answer = [&](QDialog &dialog) {
                auto *font = kind.type == PRES_DOTS ? nullptr : DialogItemAs<QPushButton>(&dialog, 1088);
                hasFont = font && font->isEnabled();
                if (visitFont && font) {
                    const ModalDialogHook page = SetModalDialogHook([&](QDialog &chooser, int) {
                        ++fontDialogs;
                        DialogItemAs<QPushButton>(&chooser, IDOK)->click();
                        return chooser.result();
                    });
                    font->click();
                    SetModalDialogHook(page);
                }
                return finish(dialog);
            };
            const std::string what =
                std::to_string(kind.templateId) + (visitFont ? ", its font confirmed" : "") + ", Finish";
            EXPECT_EQ(PresKindWizard(window, d), WIZ_FINISH) << what;
            EXPECT_EQ(fontDialogs, visitFont && hasFont ? 1 : 0) << what;
            EXPECT_TRUE(settings(d) == before) << what << " changed the presentation";
            EXPECT_EQ(said, std::vector<std::string>{}) << what;
            visited += fontDialogs;
        }
    EXPECT_GE(visited, 1) << "no page's font dialog was visited";
}

TEST_F(KindPagesTest, PiePageSetsFlagsAndDiametersAndRefusesTooManyColumns)
{
    const OBJHANDLE d = descr(PRES_PIE, 3);
    answer = [](QDialog &dialog) {
        DialogItemAs<QCheckBox>(&dialog, kPieValues)->setChecked(true);
        DialogItemAs<QCheckBox>(&dialog, kPageAreaTrue)->setChecked(true);
        EXPECT_FALSE(DialogItem(&dialog, kPageLow)->isEnabled());
        type(dialog, kPageHigh, "3.0");
        return finish(dialog);
    };
    EXPECT_EQ(PresKindWizard(window, d), WIZ_FINISH);
    PieBlock b;
    ASSERT_TRUE(PresBlockRead(rec.kernel, d, PRES_PIE, &b));
    EXPECT_EQ(b.flags, PIE_GRADUATED | PIE_VALUES | PIE_AREA_TRUE);
    EXPECT_EQ(b.rHi, 1.5);

    const OBJHANDLE many = descr(PRES_PIE, 33);
    templates.clear();
    EXPECT_EQ(PresKindWizard(window, many), WIZ_BACK);
    EXPECT_TRUE(templates.empty());
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), kPieTooManyColumns);
}

// Finish with the diameters as the pie page showed them (to a millimetre)
// keeps the stored radii exactly, also radii whose diameters pass the
// largest double (a script sets the radii): those show the largest double
// and are not made infinite.
TEST_F(KindPagesTest, PiePageFinishWithoutChangeKeepsTheRadii)
{
    const std::string largest = PiePageModel::DiameterText(DBL_MAX);
    ASSERT_EQ(largest.substr(0, 4), "1797");
    const struct {
        double rHi, rLo;
        std::string high, low;
    } cases[] = {
        {0.53, 0.13, "1.1   cm", "0.3   cm"},
        {DBL_MAX, 1e308, largest, largest},
        {1e308, 0.13, largest, "0.3   cm"},
        {0.6e308, 0.25e308, PiePageModel::DiameterText(1.2e308), PiePageModel::DiameterText(0.5e308)}};
    for (const auto &c : cases) {
        const OBJHANDLE d = descr(PRES_PIE, 2);
        PieBlock b;
        ASSERT_TRUE(PresBlockRead(rec.kernel, d, PRES_PIE, &b));
        b.rHi = c.rHi;
        b.rLo = c.rLo;
        ASSERT_TRUE(PresBlockWrite(rec.kernel, d, PRES_PIE, b));
        answer = [&](QDialog &dialog) {
            EXPECT_EQ(DialogItemAs<QLineEdit>(&dialog, kPageHigh)->text().toStdString(), c.high) << c.rHi;
            EXPECT_EQ(DialogItemAs<QLineEdit>(&dialog, kPageLow)->text().toStdString(), c.low) << c.rLo;
            return finish(dialog);
        };
        EXPECT_EQ(PresKindWizard(window, d), WIZ_FINISH);
        ASSERT_TRUE(PresBlockRead(rec.kernel, d, PRES_PIE, &b));
        EXPECT_EQ(b.rHi, c.rHi);
        EXPECT_EQ(b.rLo, c.rLo);
    }
    // A diameter typed over the largest one is taken as typed.
    const OBJHANDLE d = descr(PRES_PIE, 2);
    PieBlock b;
    ASSERT_TRUE(PresBlockRead(rec.kernel, d, PRES_PIE, &b));
    b.rHi = DBL_MAX;
    ASSERT_TRUE(PresBlockWrite(rec.kernel, d, PRES_PIE, b));
    answer = [&](QDialog &dialog) {
        type(dialog, kPageHigh, "3.0");
        return finish(dialog);
    };
    EXPECT_EQ(PresKindWizard(window, d), WIZ_FINISH);
    ASSERT_TRUE(PresBlockRead(rec.kernel, d, PRES_PIE, &b));
    EXPECT_EQ(b.rHi, 1.5);
}

// Explode fractions outside 0 to 1 (a script sets a column's offset, or a
// file holds one) are shown and drawn as their nearest end; Finish leaves
// every slice as the page showed it, so the stored fractions stay as they
// were, and a slice dragged takes its new fraction.
TEST_F(KindPagesTest, PiePageFinishKeepsTheExplodeFractionsItDidNotChange)
{
    const double stored[] = {2.5, -0.5, std::numeric_limits<double>::quiet_NaN(), 0.25};
    const auto fractions = [this](OBJHANDLE d) {
        std::vector<double> out;
        for (OBJHANDLE c : PresReferenced(rec.kernel, d, REF_PRES_COLUMN)) {
            PieColumnStyle s{};
            EXPECT_TRUE(PresDataRead(rec.kernel, c, CLASS_PRESDESCRCOL, 0, &s, sizeof s));
            out.push_back(s.explode);
        }
        return out;
    };
    const auto same = [](const std::vector<double> &a, const std::vector<double> &b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
    };
    for (const bool drag : {false, true}) {
        SCOPED_TRACE(drag ? "slice 3 dragged" : "unchanged");
        const OBJHANDLE d = descr(PRES_PIE, 4);
        PieBlock b;
        ASSERT_TRUE(PresBlockRead(rec.kernel, d, PRES_PIE, &b));
        b.flags |= PIE_EXPLODED;
        ASSERT_TRUE(PresBlockWrite(rec.kernel, d, PRES_PIE, b));
        int k = 0;
        for (OBJHANDLE c : PresReferenced(rec.kernel, d, REF_PRES_COLUMN)) {
            PieColumnStyle s{};
            ASSERT_TRUE(PresDataRead(rec.kernel, c, CLASS_PRESDESCRCOL, 0, &s, sizeof s));
            s.explode = stored[k++];
            ASSERT_TRUE(PresDataWrite(rec.kernel, c, CLASS_PRESDESCRCOL, 0, &s, sizeof s));
        }
        const std::vector<double> before = fractions(d);
        answer = [&](QDialog &dialog) {
            if (drag) {
                QWidget *preview = DialogItem(&dialog, kPiePreview);
                PiePageModel geometry;
                geometry.width = preview->width();
                geometry.height = preview->height();
                geometry.diameterHigh = 2 * b.rHi;
                geometry.columns = 4;
                geometry.explode = {1.0, 0.0, 0.0, 0.25};
                // Slice 3 of four, the lower right quarter, dragged outward
                // along its middle by a tenth of the radius.
                const double m = geometry.MiddleAngle(3), r = geometry.Radius() * 0.5;
                const double off = geometry.Radius() * 0.25;
                const QPointF from(geometry.CentreX() + std::cos(m) * (r + off),
                                   geometry.CentreY() - std::sin(m) * (r + off));
                const QPointF to(from.x() + std::cos(m) * geometry.Radius() * 0.1,
                                 from.y() - std::sin(m) * geometry.Radius() * 0.1);
                for (const auto &[type, at] :
                     {std::pair{QEvent::MouseButtonPress, from}, std::pair{QEvent::MouseMove, to},
                      std::pair{QEvent::MouseButtonRelease, to}}) {
                    const Qt::MouseButtons held =
                        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
                    QMouseEvent e(type, at, preview->mapToGlobal(at),
                                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                                  Qt::NoModifier);
                    QApplication::sendEvent(preview, &e);
                }
            }
            return finish(dialog);
        };
        EXPECT_EQ(PresKindWizard(window, d), WIZ_FINISH);
        const std::vector<double> after = fractions(d);
        ASSERT_EQ(after.size(), 4u);
        if (!drag) {
            EXPECT_TRUE(same(after, before)) << after[0] << " " << after[1] << " " << after[2];
        } else {
            EXPECT_TRUE(same({after[0], after[1], after[2]}, {before[0], before[1], before[2]}));
            EXPECT_NEAR(after[3], 0.35, 0.02);
        }
    }
}

// A pie diameter or symbol size slip typed and confirmed with Enter in its
// field is refused: the message names the field, which keeps the slip
// selected, and the block keeps its values until a number is typed.
TEST_F(KindPagesTest, PieAndSymbolPagesRefuseASizeSlipTypedWithEnter)
{
    struct Case {
        uint16_t type;
        int field;
        const char *typed;
        const char *said;
    };
    const Case cases[] = {
        {PRES_PIE, kPageHigh, "2,5", kPieHighRefused},      {PRES_PIE, kPageHigh, "5abc", kPieHighRefused},
        {PRES_PIE, kPageHigh, "", kPieHighRefused},         {PRES_PIE, kPageLow, "1O", kPieLowRefused},
        {PRES_SYMBOLS, kPageHigh, "2O", kSymbolMaxRefused}, {PRES_SYMBOLS, kPageHigh, "", kSymbolMaxRefused},
        {PRES_SYMBOLS, kPageLow, "1O", kSymbolMinRefused}};
    // Before: pie diameters 1.0 and 0.2 cm, symbol sizes 32 and 8 points;
    // after the refusal the field gets "12" (pie: 0.6 cm).
    for (const Case &c : cases) {
        const bool pie = c.type == PRES_PIE;
        const OBJHANDLE d = descr(c.type, 2);
        const auto values = [&] {
            PieBlock p{};
            SymbolsBlock s{};
            EXPECT_TRUE(pie ? PresBlockRead(rec.kernel, d, PRES_PIE, &p)
                            : PresBlockRead(rec.kernel, d, PRES_SYMBOLS, &s));
            return pie ? std::pair{p.rHi * 2, p.rLo * 2} : std::pair{double(s.sizeMax), double(s.sizeMin)};
        };
        if (pie) {
            PieBlock b;
            ASSERT_TRUE(PresBlockRead(rec.kernel, d, PRES_PIE, &b));
            b.rHi = 0.5;
            b.rLo = 0.1;
            ASSERT_TRUE(PresBlockWrite(rec.kernel, d, PRES_PIE, b));
        } else {
            SymbolsBlock b;
            ASSERT_TRUE(PresBlockRead(rec.kernel, d, PRES_SYMBOLS, &b));
            b.sizeMax = 32;
            b.sizeMin = 8;
            ASSERT_TRUE(PresBlockWrite(rec.kernel, d, PRES_SYMBOLS, b));
        }
        const std::pair before = values();
        said.clear();
        answer = [&](QDialog &dialog) {
            dialog.show();
            QApplication::setActiveWindow(&dialog);
            if (pie)
                DialogItemAs<QCheckBox>(&dialog, kPieGraduated)->setChecked(true);
            DialogItemAs<QCheckBox>(&dialog, kPageAreaTrue)->setChecked(false);
            auto *field = DialogItemAs<QLineEdit>(&dialog, c.field);
            field->setFocus();
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, QString::fromLatin1(c.typed));
            QTest::keyClick(field, Qt::Key_Return);
            EXPECT_EQ(dialog.result(), 0) << c.typed; // the page stays
            EXPECT_EQ(said, std::vector<std::string>{c.said}) << c.typed;
            EXPECT_EQ(values(), before) << c.typed;
            EXPECT_TRUE(field->hasFocus()) << c.typed;
            EXPECT_EQ(field->text(), QString::fromLatin1(c.typed));
            EXPECT_EQ(field->selectedText(), QString::fromLatin1(c.typed));
            field->setText(pie ? QStringLiteral("0.6") : QStringLiteral("12"));
            return finish(dialog);
        };
        EXPECT_EQ(PresKindWizard(window, d), WIZ_FINISH) << c.typed;
        const double typed = pie ? 0.6 : 12;
        EXPECT_EQ(values(),
                  (c.field == kPageHigh ? std::pair{typed, before.second} : std::pair{before.first, typed}))
            << c.typed;
    }
}

TEST_F(KindPagesTest, SymbolAndTextPagesFinish)
{
    const OBJHANDLE s = descr(PRES_SYMBOLS, 1);
    answer = [](QDialog &dialog) {
        EXPECT_FALSE(DialogItem(&dialog, kPageNext)->isEnabled());
        type(dialog, kPageHigh, "40");
        type(dialog, kPageLow, "1");
        DialogItemAs<QCheckBox>(&dialog, kPageGeocoding)->setChecked(true);
        EXPECT_TRUE(DialogItem(&dialog, kPageNext)->isEnabled());
        return finish(dialog);
    };
    EXPECT_EQ(PresKindWizard(window, s), WIZ_FINISH);
    SymbolsBlock sb;
    ASSERT_TRUE(PresBlockRead(rec.kernel, s, PRES_SYMBOLS, &sb));
    EXPECT_EQ(sb.sizeMax, 40);
    EXPECT_EQ(sb.sizeMin, 2);
    EXPECT_EQ(sb.flags, SYMBOLS_GEOCODING);

    const OBJHANDLE t = descr(PRES_TEXT, 2);
    answer = [](QDialog &dialog) {
        DialogItemAs<QRadioButton>(&dialog, kTextRight)->setChecked(true);
        return finish(dialog);
    };
    EXPECT_EQ(PresKindWizard(window, t), WIZ_FINISH);
    TextsBlock tb;
    ASSERT_TRUE(PresBlockRead(rec.kernel, t, PRES_TEXT, &tb));
    EXPECT_EQ(TextsAlignment(tb.flags), TEXTS_RIGHT);
    EXPECT_EQ(tb.flags & TEXTS_GEOCODING, 0);

    // A stored alignment the buttons do not offer checks none of them; a
    // click on any is a choice, also on the one nearest to it.
    tb.flags = 3 * 2;
    ASSERT_TRUE(PresBlockWrite(rec.kernel, t, PRES_TEXT, tb));
    answer = [](QDialog &dialog) {
        for (const int id : {kTextLeft, kTextCentre, kTextRight})
            EXPECT_FALSE(DialogItemAs<QRadioButton>(&dialog, id)->isChecked()) << id;
        QTest::mouseClick(DialogItemAs<QRadioButton>(&dialog, kTextRight), Qt::LeftButton, {}, QPoint(6, 6));
        return finish(dialog);
    };
    EXPECT_EQ(PresKindWizard(window, t), WIZ_FINISH);
    ASSERT_TRUE(PresBlockRead(rec.kernel, t, PRES_TEXT, &tb));
    EXPECT_EQ(TextsAlignment(tb.flags), TEXTS_RIGHT);
}

// What a symbol page finished with (face, symbol, colour and sizes) is
// kept in the settings and starts the next symbol presentation.
TEST_F(KindPagesTest, ASymbolPageFinishedGivesTheNextSymbolsTheirStart)
{
    const OBJHANDLE first = descr(PRES_SYMBOLS, 1);
    SymbolsBlock b;
    ASSERT_TRUE(PresBlockRead(rec.kernel, first, PRES_SYMBOLS, &b));
    // The page shows what the block holds and gives it back on Finish.
    std::memset(b.faceName, 0, sizeof b.faceName);
    std::strcpy(b.faceName, "Marlett");
    b.symbol = 'J';
    b.colour = RGB(10, 120, 230);
    ASSERT_TRUE(PresBlockWrite(rec.kernel, first, PRES_SYMBOLS, b));
    answer = [](QDialog &dialog) {
        type(dialog, kPageHigh, "48");
        type(dialog, kPageLow, "12");
        return finish(dialog);
    };
    ASSERT_EQ(PresKindWizard(window, first), WIZ_FINISH);
    char face[40] = {};
    ASSERT_TRUE(m_RegValueGet("Presentations", "Symbols - FaceName", face, sizeof face));
    EXPECT_STREQ(face, "Marlett");

    const OBJHANDLE next = descr(PRES_SYMBOLS, 1);
    SymbolsBlock n;
    ASSERT_TRUE(PresBlockRead(rec.kernel, next, PRES_SYMBOLS, &n));
    EXPECT_STREQ(n.faceName, "Marlett");
    EXPECT_EQ(n.symbol, 'J');
    EXPECT_EQ(n.colour, RGB(10, 120, 230));
    EXPECT_EQ(n.sizeMax, 48);
    EXPECT_EQ(n.sizeMin, 12);
    EXPECT_EQ(n.flags, 0) << "the switches are the presentation's own";
}

// Enter in a field of a page is its Finish, as on every dialog whose OK
// button is Finish: the page ends with the field's value taken, and no
// other button (the page's font or colour button) is pressed.
TEST_F(KindPagesTest, EnterInAFieldFinishesThePage)
{
    for (const KindPage &kind : kKindPages) {
        const OBJHANDLE d = descr(kind.type, 2);
        templates.clear();
        answer = TypeNameAndEnter(QStringLiteral("by enter"));
        EXPECT_EQ(PresKindWizard(window, d), WIZ_FINISH) << kind.templateId;
        EXPECT_EQ(templates, std::vector<int>{kind.templateId}) << "no other dialog opened";
        char name[128] = {};
        P_GetName(rec.kernel, d, name, sizeof name);
        EXPECT_STREQ(name, "by enter") << kind.templateId;
    }
}

// A page's name field takes no more than the presentation keeps (127
// characters and the terminator): a longer name is cut where it is typed,
// and what the field shows is what is stored.
TEST_F(KindPagesTest, TheNameFieldTakesWhatIsKept)
{
    for (const KindPage &kind : kKindPages) {
        SCOPED_TRACE(kind.type);
        const OBJHANDLE d = descr(kind.type, 2);
        QString shown;
        answer = TypeNameAndEnter(QString(140, QLatin1Char('n')), &shown);
        EXPECT_EQ(PresKindWizard(window, d), WIZ_FINISH);
        EXPECT_EQ(shown.size(), 127);
        char name[256] = {};
        P_GetName(rec.kernel, d, name, sizeof name);
        EXPECT_EQ(QString::fromLatin1(name), shown);
    }
}

// Each page asks for its help from its Help button and from F1 in a field.
TEST_F(KindPagesTest, HelpComesFromTheButtonAndFromF1)
{
    for (const KindPage &kind : kKindPages) {
        const OBJHANDLE d = descr(kind.type, 2);
        const std::vector<LPARAM> topics =
            HelpTopicsAsked(window, kPageHelp, kPageName, [&] { PresKindWizard(window, d); });
        EXPECT_EQ(topics, (std::vector<LPARAM>{kind.templateId, kind.templateId}));
    }
}

// The pie page's switches and the text page's alignments stand in their
// captioned groups.
TEST_F(KindPagesTest, SwitchesAndAlignmentsStandInTheirGroups)
{
    const struct {
        uint16_t type;
        int control;
        const char *group;
    } cases[] = {{PRES_PIE, kPieGraduated, "Styles"},
                 {PRES_PIE, kPageAreaTrue, "Styles"},
                 {PRES_TEXT, kTextLeft, "Adjustment"},
                 {PRES_TEXT, kTextRight, "Adjustment"}};
    for (const auto &c : cases) {
        const OBJHANDLE d = descr(c.type, 2);
        answer = [&c](QDialog &dialog) {
            QWidget *control = DialogItem(&dialog, c.control);
            EXPECT_NE(control, nullptr) << c.control;
            auto *group = control ? qobject_cast<QGroupBox *>(control->parentWidget()) : nullptr;
            EXPECT_NE(group, nullptr) << c.control;
            if (group)
                EXPECT_EQ(group->title().toStdString(), c.group);
            return WIZ_CANCEL;
        };
        EXPECT_EQ(PresKindWizard(window, d), WIZ_CANCEL);
    }
}

TEST_F(KindPagesTest, TextPageSelectsRowsInThePreviewAndBeepsElsewhere)
{
    const OBJHANDLE t = descr(PRES_TEXT, 3);
    for (int k = 0; k < 3; ++k) {
        TextsColumnFont f{};
        ASSERT_TRUE(TextsColumnFontRead(rec.kernel, C_GetNth(rec.kernel, t, k), &f));
        f.font.lfHeight = 10 + 2 * k;
        ASSERT_TRUE(TextsColumnFontWrite(rec.kernel, C_GetNth(rec.kernel, t, k), f));
    }
    std::vector<UINT> beeps;
    const BeepSink before = SetBeepSink([&beeps](UINT type) { beeps.push_back(type); });
    answer = [&beeps](QDialog &dialog) {
        QWidget *preview = DialogItem(&dialog, kTextPreview);
        auto *fontLine = DialogItemAs<QLabel>(&dialog, kTextFontLine);
        EXPECT_TRUE(preview && fontLine);
        if (!preview || !fontLine)
            return WIZ_CANCEL;
        const QString first = fontLine->text();
        EXPECT_TRUE(first.endsWith(" 10")) << first.toStdString();
        // A click on the page's caption, outside the preview: a beep and
        // nothing selected.
        QLabel *caption = nullptr;
        for (QLabel *l : dialog.findChildren<QLabel *>())
            if (l->text() == "Name:")
                caption = l;
        EXPECT_NE(caption, nullptr);
        if (caption)
            SendLeftClick(caption, caption->rect().center());
        EXPECT_EQ(beeps, std::vector<UINT>{0});
        EXPECT_EQ(fontLine->text(), first);
        // Another button than the left one selects nothing.
        const int row = preview->height() / 3;
        const QPointF second(preview->width() / 2, row + row / 2);
        QMouseEvent rightPress(QEvent::MouseButtonPress, second, preview->mapToGlobal(second),
                               Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(preview, &rightPress);
        EXPECT_EQ(fontLine->text(), first);
        // A click in the preview's third row selects the third column.
        SendLeftClick(preview, QPoint(preview->width() / 2, 2 * row + row / 2));
        EXPECT_TRUE(fontLine->text().endsWith(" 14")) << fontLine->text().toStdString();
        EXPECT_EQ(beeps.size(), 1u) << "the preview selects without a beep";
        return finish(dialog);
    };
    EXPECT_EQ(PresKindWizard(window, t), WIZ_FINISH);
    SetBeepSink(before);
}

// The pixels of an image that are not its corner's colour, cut to their
// bounding box.
QImage inkOf(const QImage &image)
{
    const QRgb ground = image.pixel(0, 0);
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != ground)
                ink |= QRect(x, y, 1, 1);
    return image.copy(ink);
}

TEST_F(KindPagesTest, TheSymbolPreviewDrawsAsTheMapDrawsTheSymbol)
{
    // Size max 40 previews at 1.5 times: 60 pixels. The map's view is set so
    // that 40 points on its page come out 60 pixels high too.
    constexpr int kPoints = 40, kW = 300, kH = 300;
    const int pixels = int(kPoints * SymbolPageModel::PreviewFactor(kPoints));
    ASSERT_EQ(pixels, 60);
    showPointsAs(kPoints, pixels, kW, kH);
    ASSERT_FALSE(HasFatalFailure());
    const PresentationManager *v = rec.displayView;

    // A symbol presentation whose values are all equal: each symbol at
    // size min.
    const OBJHANDLE d = descr(PRES_SYMBOLS, 1);
    SymbolsBlock b;
    ASSERT_TRUE(PresBlockRead(rec.kernel, d, PRES_SYMBOLS, &b));
    std::memset(b.faceName, 0, sizeof b.faceName);
    std::strcpy(b.faceName, "Wingdings");
    b.symbol = 0x6C;
    b.colour = RGB(200, 0, 40);
    b.sizeMax = b.sizeMin = kPoints;
    b.valueHigh = b.valueLow = 1;
    ASSERT_TRUE(PresBlockWrite(rec.kernel, d, PRES_SYMBOLS, b));
    const MAP_COORDPT anchor{v->worldRect.x2 / 2, v->worldRect.y2 / 2};
    const OBJHANDLE present = PresAnchoredPresent(window, d, 0, anchor, true);
    ASSERT_NE(present, 0u);
    const double value = 1;
    ASSERT_TRUE(PresDataWrite(rec.kernel, present, CLASS_PRESENT, 8, &value, sizeof value));
    QImage map(kW, kH, QImage::Format_RGB32);
    map.fill(QColor(192, 192, 192));
    const HDC dc = CreateImageDC(&map);
    PresSymbolDisplay(window, dc, present, 0);
    DeleteDC(dc);

    SymbolPage page;
    page.face = "Wingdings";
    page.symbol = 0x6C;
    page.colour = b.colour;
    page.sizeMax = page.sizeMin = kPoints;
    page.areaTrue = true; // the upper symbol only
    const QImage preview = SymbolPreviewImage(page, QSize(200, 200));
    const QImage drawn = inkOf(map), shown = inkOf(preview);
    ASSERT_FALSE(drawn.isNull());
    EXPECT_GT(drawn.height(), pixels / 3);
    EXPECT_LE(drawn.height(), pixels);
    EXPECT_EQ(shown, drawn) << "the preview's symbol is the map's";
    EXPECT_LT(inkOf(preview).rect().bottom(), 100) << "in the upper half";

    // Without area true the smaller symbol shows below it.
    page.areaTrue = false;
    page.sizeMin = 16;
    const QImage both = SymbolPreviewImage(page, QSize(200, 200));
    EXPECT_GT(inkOf(both.copy(0, 100, 200, 100)).height(), 0);
    EXPECT_LT(inkOf(both.copy(0, 100, 200, 100)).height(), drawn.height());
}

TEST_F(KindPagesTest, TheTextPreviewDrawsAsTheMapDrawsTheLine)
{
    // A 20-point bold line: the preview (one column) draws it 20 pixels
    // high; the map's view is set so that 20 points on its page come out
    // 20 pixels too.
    constexpr int kPoints = 20, kW = 300, kH = 300;
    TextPageModel model;
    ASSERT_EQ(model.PreviewHeight(kPoints), kPoints);
    showPointsAs(kPoints, kPoints, kW, kH);
    ASSERT_FALSE(HasFatalFailure());
    const PresentationManager *v = rec.displayView;

    const OBJHANDLE d = descr(PRES_TEXT, 1);
    const OBJHANDLE column = C_GetNth(rec.kernel, d, 0);
    TextsColumnFont f{};
    ASSERT_TRUE(TextsColumnFontRead(rec.kernel, column, &f));
    f.font.lfHeight = kPoints;
    f.font.lfWeight = FW_BOLD;
    f.colour = RGB(0, 90, 200);
    ASSERT_TRUE(TextsColumnFontWrite(rec.kernel, column, f));
    const MAP_COORDPT anchor{v->worldRect.x2 / 2, v->worldRect.y2 / 2};
    const OBJHANDLE present = PresAnchoredPresent(window, d, 0, anchor, true);
    ASSERT_NE(present, 0u);
    PresTextAppend(rec.kernel, present, "Wide 42", 0);
    QImage map(kW, kH, QImage::Format_RGB32);
    map.fill(0xFFFFFFFFu);
    const HDC dc = CreateImageDC(&map);
    PresTextDisplay(window, dc, present, 0);
    DeleteDC(dc);

    const QImage preview = TextPreviewImage(model, {f}, {"Wide 42"}, QSize(240, model.frameHeight));
    // The preview's frame less its edge: white like the map's image.
    const QImage drawn = inkOf(map), shown = inkOf(preview.copy(1, 1, 238, model.frameHeight - 2));
    ASSERT_FALSE(drawn.isNull());
    EXPECT_GT(drawn.height(), kPoints / 3);
    EXPECT_EQ(shown, drawn) << "the preview's line is the map's";
}

TEST_F(KindPagesTest, ThePiePreviewDrawsItsSlicesAsTheMapDrawsThem)
{
    // The preview's pie of two slices at 1.0 cm: 80 pixels across its
    // radius. The map's pie of two equal columns, not graduated, its high
    // radius 80 000 map units at a thousand to the pixel.
    PiePageModel model;
    model.columns = 2;
    model.explode = {0.0, 0.25};
    const int r = model.Radius();
    ASSERT_EQ(r, 80);
    const std::vector<COLORREF> colours{RGB(200, 30, 160), RGB(30, 150, 60)};
    const QImage preview = PiePreviewSlices(model, colours);

    constexpr int kW = 300, kH = 300, kPerPixel = 1000;
    PresentationManager *v = rec.displayView;
    v->scale = 1.0 / kPerPixel;
    v->inverseScale = kPerPixel;
    v->worldRect = MAP_COORDRECT{0, 0, kW * kPerPixel, kH * kPerPixel};
    v->displayRect = RECT{0, 0, kW, kH};
    v->clipFlag = 0;
    const OBJHANDLE d = descr(PRES_PIE, 2);
    PieBlock b;
    ASSERT_TRUE(PresBlockRead(rec.kernel, d, PRES_PIE, &b));
    const double k = 100.0 / FindUnitInfo(v->projection.transformedUnit)->factor * PageZoomFactorGet(window);
    ASSERT_GT(k, 0);
    b.flags = PIE_EXPLODED;
    b.rHi = (r * kPerPixel + 0.5) * k;
    ASSERT_TRUE(PresBlockWrite(rec.kernel, d, PRES_PIE, b));
    for (int c = 0; c < 2; ++c) {
        PieColumnStyle style;
        const OBJHANDLE column = C_GetNth(rec.kernel, d, c);
        ASSERT_TRUE(PresDataRead(rec.kernel, column, CLASS_PRESDESCRCOL, 0, &style, sizeof style));
        style.colour = colours[size_t(c)];
        style.explode = model.explode[size_t(c)];
        ASSERT_TRUE(PresDataWrite(rec.kernel, column, CLASS_PRESDESCRCOL, 0, &style, sizeof style));
    }
    const MAP_COORDPT anchor{kW / 2 * kPerPixel, kH / 2 * kPerPixel};
    const OBJHANDLE present = PresAnchoredPresent(window, d, 0, anchor, true);
    ASSERT_NE(present, 0u);
    const double values[2] = {1, 1};
    ASSERT_TRUE(
        PresDataWrite(rec.kernel, present, CLASS_PRESENT, kPiePresentValuesOffset, values, sizeof values));
    QImage map(kW, kH, QImage::Format_RGB32);
    map.fill(QColor(192, 192, 192));
    const HDC dc = CreateImageDC(&map);
    PresPieDisplay(window, dc, present, 0);
    DeleteDC(dc);

    const QImage drawn = inkOf(map), shown = inkOf(preview);
    ASSERT_FALSE(drawn.isNull());
    EXPECT_GE(drawn.width(), 2 * r);
    EXPECT_EQ(shown, drawn) << "the preview's slices are the map's";
}

// With values on, the preview writes the column names in the block's label
// font (its size in points taken as pixels) and colour.
TEST_F(KindPagesTest, ThePiePreviewWritesTheNamesInTheLabelFont)
{
    // One column: one name, on the rim at the left.
    const OBJHANDLE d = descr(PRES_PIE, 1);
    const QRgb ink = qRgb(250, 0, 250);
    auto inkHeight = [&](int32_t size) {
        PieBlock b;
        EXPECT_TRUE(PresBlockRead(rec.kernel, d, PRES_PIE, &b));
        b.flags |= PIE_VALUES;
        b.labelFont.lfHeight = size;
        b.labelColour = RGB(250, 0, 250);
        EXPECT_TRUE(PresBlockWrite(rec.kernel, d, PRES_PIE, b));
        int height = -1;
        answer = [&](QDialog &dialog) {
            QWidget *preview = DialogItem(&dialog, kPiePreview);
            EXPECT_NE(preview, nullptr);
            if (!preview)
                return WIZ_CANCEL;
            const QImage image = preview->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QRect box;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixel(x, y) == ink)
                        box |= QRect(x, y, 1, 1);
            height = box.height();
            return WIZ_CANCEL;
        };
        EXPECT_EQ(PresKindWizard(window, d), WIZ_CANCEL);
        return height;
    };
    const int small = inkHeight(10), large = inkHeight(40);
    EXPECT_GT(small, 0) << "the names are written in the label colour";
    EXPECT_GE(large, 2 * small) << "a label size of 40 writes larger than one of 10";
}

// Only the left button picks a slice; while an exploded pie's slice is
// dragged the preview shows the drag cursor, and letting go puts the arrow
// back.
TEST_F(KindPagesTest, DraggingAPieSliceShowsTheDragCursor)
{
    const OBJHANDLE d = descr(PRES_PIE, 2);
    PieBlock b;
    ASSERT_TRUE(PresBlockRead(rec.kernel, d, PRES_PIE, &b));
    b.flags |= PIE_EXPLODED;
    ASSERT_TRUE(PresBlockWrite(rec.kernel, d, PRES_PIE, b));
    struct Step {
        const char *what;
        QEvent::Type type;
        Qt::MouseButton button;
        bool dragCursor, sliceChosen;
    };
    const Step steps[] = {
        {"right press", QEvent::MouseButtonPress, Qt::RightButton, false, false},
        {"right release", QEvent::MouseButtonRelease, Qt::RightButton, false, false},
        {"left press", QEvent::MouseButtonPress, Qt::LeftButton, true, true},
        {"left release", QEvent::MouseButtonRelease, Qt::LeftButton, false, true},
    };
    int checked = 0;
    answer = [&](QDialog &dialog) {
        QWidget *preview = DialogItem(&dialog, kPiePreview);
        EXPECT_NE(preview, nullptr);
        if (!preview)
            return WIZ_CANCEL;
        PiePageModel geometry;
        geometry.width = preview->width();
        geometry.height = preview->height();
        geometry.diameterHigh = 2 * b.rHi;
        // Slice 0 of two is the upper half: a point above the centre.
        const QPointF at(geometry.CentreX(), geometry.CentreY() - geometry.Radius() / 2);
        for (const Step &step : steps) {
            SCOPED_TRACE(step.what);
            const Qt::MouseButtons held = step.type == QEvent::MouseButtonPress ? step.button : Qt::NoButton;
            QMouseEvent e(step.type, at, preview->mapToGlobal(at), step.button, held, Qt::NoModifier);
            QApplication::sendEvent(preview, &e);
            EXPECT_EQ(preview->cursor().shape(), step.dragCursor ? Qt::SizeAllCursor : Qt::ArrowCursor);
            EXPECT_EQ(DialogItem(&dialog, kPageColour)->isEnabled(), step.sliceChosen);
            ++checked;
        }
        return WIZ_CANCEL;
    };
    EXPECT_EQ(PresKindWizard(window, d), WIZ_CANCEL);
    EXPECT_EQ(checked, int(std::size(steps)));
}

TEST_F(KindPagesTest, APressBesideThePiePreviewSelectsNoSlice)
{
    const OBJHANDLE d = descr(PRES_PIE, 2);
    bool checked = false;
    answer = [&](QDialog &dialog) {
        QWidget *preview = DialogItem(&dialog, kPiePreview);
        QWidget *colour = DialogItem(&dialog, kPageColour);
        QLabel *caption = nullptr;
        for (QLabel *l : dialog.findChildren<QLabel *>())
            if (l->text() == "Name:")
                caption = l;
        EXPECT_TRUE(preview && colour && caption);
        if (!preview || !colour || !caption)
            return WIZ_CANCEL;
        PiePageModel geometry;
        geometry.width = preview->width();
        geometry.height = preview->height();
        PieBlock b;
        EXPECT_TRUE(PresBlockRead(rec.kernel, d, PRES_PIE, &b));
        geometry.diameterHigh = 2 * b.rHi;
        SendLeftClick(preview, QPoint(geometry.CentreX(), geometry.CentreY() - geometry.Radius() / 2));
        EXPECT_TRUE(colour->isEnabled()) << "a slice is chosen";
        SendLeftClick(caption, caption->rect().center());
        EXPECT_FALSE(colour->isEnabled()) << "the press beside the preview hit no slice";
        checked = true;
        return WIZ_CANCEL;
    };
    EXPECT_EQ(PresKindWizard(window, d), WIZ_CANCEL);
    EXPECT_TRUE(checked);
}

TEST_F(KindPagesTest, AMissingSymbolPickerIsSaid)
{
    const std::string before = CharMapProgram();
    SetCharMapProgram("/nonexistent/symbol-picker");
    const OBJHANDLE s = descr(PRES_SYMBOLS, 1);
    answer = [](QDialog &dialog) {
        DialogItemAs<QPushButton>(&dialog, kSymbolButton)->click();
        return WIZ_CANCEL;
    };
    EXPECT_EQ(PresKindWizard(window, s), WIZ_CANCEL);
    SetCharMapProgram(before);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], kCharMapMissing);
}

// Every visit of the pie page, cancelled too, keeps the pie's look as the
// defaults of the next pie: its radii, its label font and colour, and the
// slice colours, including one chosen on the page before it was cancelled.
// The style switches are no defaults.
TEST_F(KindPagesTest, PieDefaultsAreKeptAfterEveryVisitAndTakenByTheNextPie)
{
    constexpr COLORREF kChosen = RGB(10, 20, 30), kLabel = RGB(1, 2, 3);
    const OBJHANDLE d = descr(PRES_PIE, 1);
    PieBlock b;
    ASSERT_TRUE(PresBlockRead(rec.kernel, d, PRES_PIE, &b));
    b.flags = PIE_VALUES;
    b.rHi = 0.7;
    b.rLo = 0.2;
    b.labelColour = kLabel;
    b.labelFont.lfHeight = 9;
    std::strcpy(b.labelFont.lfFaceName, "Courier New");
    ASSERT_TRUE(PresBlockWrite(rec.kernel, d, PRES_PIE, b));
    const ColourDialogHook before =
        SetColourDialogHook([&](ColourDialogRequest &) -> std::optional<COLORREF> { return kChosen; });
    answer = [](QDialog &dialog) {
        // One column: its slice is chosen already.
        DialogItemAs<QPushButton>(&dialog, kPageColour)->click();
        return WIZ_CANCEL;
    };
    EXPECT_EQ(PieWizard(window, d), WIZ_CANCEL);
    SetColourDialogHook(before);

    double radius = 0;
    ASSERT_TRUE(PresSettingDouble(window, "Pie - rHi", &radius));
    EXPECT_EQ(radius, 0.7);
    ASSERT_TRUE(PresSettingDouble(window, "Pie - rLo", &radius));
    EXPECT_EQ(radius, 0.2);
    int32_t number = 0;
    ASSERT_TRUE(PresSettingDword(window, "Pie - TextColor", &number));
    EXPECT_EQ(COLORREF(number), kLabel);
    ASSERT_TRUE(PresSettingDword(window, "Pie - TextSize", &number));
    EXPECT_EQ(number, 9);
    ASSERT_TRUE(PresSettingDword(window, "Pie - Color1", &number));
    EXPECT_EQ(COLORREF(number), kChosen);
    EXPECT_FALSE(PresSettingDword(window, "Pie - Color2", &number));
    std::string face;
    ASSERT_TRUE(PresSettingText(window, "Pie - FaceName", &face));
    EXPECT_EQ(face, "Courier New");

    // The next pie starts from them; a column beyond those kept takes its
    // palette colour.
    const OBJHANDLE next = descr(PRES_PIE, 2);
    PieBlock n;
    ASSERT_TRUE(PresBlockRead(rec.kernel, next, PRES_PIE, &n));
    EXPECT_EQ(n.flags, PIE_GRADUATED);
    EXPECT_EQ(n.rHi, 0.7);
    EXPECT_EQ(n.rLo, 0.2);
    EXPECT_EQ(n.labelColour, kLabel);
    EXPECT_EQ(n.labelFont.lfHeight, 9);
    EXPECT_STREQ(n.labelFont.lfFaceName, "Courier New");
    const COLORREF colours[] = {kChosen, PALETTEINDEX(31)};
    for (int k = 0; k < 2; ++k) {
        PieColumnStyle s{};
        ASSERT_TRUE(
            PresDataRead(rec.kernel, C_GetNth(rec.kernel, next, k), CLASS_PRESDESCRCOL, 0, &s, sizeof s));
        EXPECT_EQ(s.colour, colours[k]) << k;
    }
}

// The text page finished keeps the alignment, the scheme and each column's
// font as the defaults of the next text presentation; cancelled, it keeps
// nothing.
TEST_F(KindPagesTest, TextDefaultsAreKeptOnFinishOnlyAndTakenByTheNextTexts)
{
    const OBJHANDLE d = descr(PRES_TEXT, 2);
    const TextsColumnFont fonts[2] = {
        {0, {16, 0, 0, 0, FW_BOLD, 255, 0, 0, 0, 0, 0, 0, 0, "Times New Roman"}, RGB(9, 8, 7)},
        {0, {11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"}, RGB(0, 0, 200)}};
    for (int k = 0; k < 2; ++k)
        ASSERT_TRUE(TextsColumnFontWrite(rec.kernel, C_GetNth(rec.kernel, d, k), fonts[k]));
    ASSERT_TRUE(TextsSchemeNameSet(rec.kernel, d, "Scheme A"));

    answer = [](QDialog &) { return WIZ_CANCEL; };
    EXPECT_EQ(TextWizard(window, d), WIZ_CANCEL);
    int32_t number = 0;
    std::string text;
    EXPECT_FALSE(PresSettingDword(window, "Text - Flag", &number));
    EXPECT_FALSE(PresSettingText(window, "Text - FaceName1", &text));
    EXPECT_FALSE(PresSettingText(window, "LastProjectionScheme", &text));

    answer = [](QDialog &dialog) {
        DialogItemAs<QRadioButton>(&dialog, kTextRight)->setChecked(true);
        return finish(dialog);
    };
    EXPECT_EQ(TextWizard(window, d), WIZ_FINISH);
    ASSERT_TRUE(PresSettingDword(window, "Text - Flag", &number));
    EXPECT_EQ(TextsAlignment(uint16_t(number)), TEXTS_RIGHT);
    ASSERT_TRUE(PresSettingText(window, "LastProjectionScheme", &text));
    EXPECT_EQ(text, "Scheme A");
    const struct {
        const char *name;
        int32_t value;
    } numbers[] = {
        {"Text - TextSize1", 16}, {"Text - TextColor1", int32_t(RGB(9, 8, 7))},   {"Text - TextStyle1", 6},
        {"Text - TextSize2", 11}, {"Text - TextColor2", int32_t(RGB(0, 0, 200))}, {"Text - TextStyle2", 0}};
    for (const auto &c : numbers) {
        ASSERT_TRUE(PresSettingDword(window, c.name, &number)) << c.name;
        EXPECT_EQ(number, c.value) << c.name;
    }
    ASSERT_TRUE(PresSettingText(window, "Text - FaceName1", &text));
    EXPECT_EQ(text, "Times New Roman");

    // The next one: the first two columns as kept, the third as the second.
    const OBJHANDLE next = descr(PRES_TEXT, 3);
    TextsBlock tb;
    ASSERT_TRUE(PresBlockRead(rec.kernel, next, PRES_TEXT, &tb));
    EXPECT_EQ(TextsAlignment(tb.flags), TEXTS_RIGHT);
    for (int k = 0; k < 3; ++k) {
        const TextsColumnFont &want = fonts[std::min(k, 1)];
        TextsColumnFont f;
        ASSERT_TRUE(TextsColumnFontRead(rec.kernel, C_GetNth(rec.kernel, next, k), &f));
        EXPECT_EQ(f.font.lfHeight, want.font.lfHeight) << k;
        EXPECT_EQ(f.font.lfWeight, want.font.lfWeight) << k;
        EXPECT_EQ(f.font.lfItalic, want.font.lfItalic) << k;
        EXPECT_STREQ(f.font.lfFaceName, want.font.lfFaceName) << k;
        EXPECT_EQ(f.colour, want.colour) << k;
    }
}

} // namespace
