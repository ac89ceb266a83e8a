// Dot density, pie, scaled symbol and text presentations made in the editor
// on an X display of the test's own (Xvfb with openbox): the main window
// over the real map control opens a map of three identified squares,
// xclip copies identifiers and two columns of values, the control's
// presentation command runs the wizard, and xdotool answers its pages with
// the mouse and the keyboard as a user does. The screen, taken from outside
// with import, shows each kind at its squares as the engine paints it:
// larger values, more dots and larger pies and symbols. Undo takes the
// presentation away, redo brings it back, and a saved, closed and reopened
// map shows the same picture.
//
// Each test runs itself again as a child on the display it starts (the
// child's platform is the X server's, the clipboard and the input shared
// with xclip and xdotool).
#include "tests/support/editor_screen.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using namespace editor_screen;

// The squares' values: identifiers, "Value" and "Share".
constexpr char kRows[] = "ID\tValue\tShare\r\nA\t10\t5\r\nB\t70\t20\r\nC\t150\t30\r\n";
// The squares: metres on a map whose page prints at 1:2500 (a new map's),
// so that sizes given on the printed page (points, centimetres) show.
constexpr int32_t kSide = 300, kStep = 400;
// The colours the pages are given.
const QColor kFirst(200, 30, 160);
const QColor kSecond(30, 150, 60);

// The colour dialog of the kinds' pages.
void chooseColour(DialogSteps &steps, const QColor &colour) { ExpectColour(steps, "Select Color", colour); }

// --- The screen ---

bool near(QRgb p, const QColor &c)
{
    return std::abs(qRed(p) - c.red()) <= 6 && std::abs(qGreen(p) - c.green()) <= 6 &&
           std::abs(qBlue(p) - c.blue()) <= 6;
}

// The pixels of a colour (or, with dark, of near-black) inside each of the
// three squares' screen rectangles.
using Counts = std::array<int, 3>;

class PresentationKindsScreen : public EditorScreen {
protected:
    void SetUp() override
    {
        EditorScreen::SetUp();
        if (Ready())
            document = MakeSquares("squares.mpd", kSide, kStep);
    }

    // The squares' rectangles on the screen.
    std::array<QRect, 3> Squares() const { return SquaresOnScreen(kSide, kStep); }

    Counts CountsOf(const QImage &shot, const std::function<bool(QRgb, QPoint)> &of) const
    {
        Counts c{};
        const std::array<QRect, 3> squares = Squares();
        for (int k = 0; k < 3; ++k) {
            const QRect s = squares[size_t(k)] & shot.rect();
            for (int y = s.top(); y <= s.bottom(); ++y)
                for (int x = s.left(); x <= s.right(); ++x)
                    c[size_t(k)] += of(shot.pixel(x, y), QPoint(x, y));
        }
        return c;
    }

    // The topics page: the clipboard topic's columns chosen, Next; then the
    // kind's picture button and Next.
    static void ChooseColumnsAndKind(DialogSteps &steps, const QStringList &columns, const QString &kind)
    {
        ExpectTopics(steps, "Clipboard", columns);
        ExpectKind(steps, kind);
    }

    // The kind made through the wizard from the copied rows; the screen
    // before and with it. The picture's counts per square must satisfy
    // shows (and the screen without it must not), through undo, redo,
    // saving, closing and opening again.
    void MakeAndFollow(const std::function<void(DialogSteps &)> &pages,
                       const std::function<Counts(const QImage &)> &counts,
                       const std::function<bool(const Counts &)> &shows)
    {
        StartEditor();
        ASSERT_FALSE(HasFatalFailure());
        auto without = [&](const QImage &shot) { return !shows(counts(shot)); };
        // The squares drawn, their outlines where the counts look: what a
        // count of pixels that were not there before leaves out.
        auto bare = [&](const QImage &shot) { return without(shot) && SquaresOutlined(shot, kSide, kStep); };
        baseline = ScreenWhere("before", bare);
        ASSERT_TRUE(bare(baseline)) << "the squares drawn without the presentation";

        CopyToClipboard(kRows);
        ASSERT_FALSE(HasFatalFailure());

        DialogSteps steps;
        pages(steps);
        ASSERT_TRUE(RunWizard(steps)) << "every page was answered";
        EXPECT_TRUE(boxes.empty()) << boxes.front();

        auto with = [&](const QImage &shot) { return shows(counts(shot)); };
        const QImage made = ScreenWhere("made", with);
        ASSERT_TRUE(with(made)) << "the presentation on the screen";
        const Counts first = counts(made);

        EXPECT_EQ(main->FormKeyDown('Z', Qt::ControlModifier), 0);
        EXPECT_TRUE(bare(ScreenWhere("undone", bare))) << "undo took it away, the squares stay";
        EXPECT_EQ(main->FormKeyDown('Y', Qt::ControlModifier), 0);
        const QImage redone =
            ScreenWhere("redone", [&](const QImage &shot) { return with(shot) && counts(shot) == first; });
        EXPECT_TRUE(with(redone)) << "redo brought it back";
        EXPECT_EQ(counts(redone), first);

        SaveCloseAndReopen();
        ASSERT_FALSE(HasFatalFailure());
        const auto asBefore = [&](const Counts &c) {
            for (size_t k = 0; k < 3; ++k)
                if (std::abs(c[k] - first[k]) > 2 + first[k] / 20)
                    return false;
            return true;
        };
        const QImage reopened =
            ScreenWhere("reopened", [&](const QImage &shot) { return with(shot) && asBefore(counts(shot)); });
        ASSERT_TRUE(with(reopened)) << "the reopened map shows it";
        const Counts again = counts(reopened);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(again[k], first[k], 2 + first[k] / 20) << "square " << k << " as before";
        EXPECT_TRUE(boxes.empty()) << boxes.front();
    }

    static bool Increasing(const Counts &c) { return c[0] > 0 && c[0] < c[1] && c[1] < c[2]; }

    // The screen before the presentation was made.
    QImage baseline;
};

// The file's bytes after the editor's Save, the time of day the save
// writes before its version line set aside.
QByteArray savedBytes(TfrmMain &main, const std::string &document)
{
    main.InvokeTool(12);
    EXPECT_TRUE(HandleEventsUntil([&main] { return !main.CurrentMap()->IsModified(); }));
    QFile f(QString::fromStdString(document));
    QByteArray b = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    const qsizetype version = b.indexOf(" : Version ");
    if (version >= 8)
        b.replace(version - 8, 8, "hh:mm:ss");
    return b;
}

// The topics page with the map's one presentation chosen, Next.
void ExpectExisting(DialogSteps &steps)
{
    steps.Expect("Presentation Wizard - Which Topics ?", [](QDialog &d) {
        ChooseTheOnePresentation(d);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_TRUE(XClickClosing(d, "Next"));
    });
}

// The pie page's diameter field of that id.
QLineEdit *diameterField(QDialog &d, const char *id)
{
    for (QLineEdit *e : d.findChildren<QLineEdit *>())
        if (e->objectName() == id)
            return e;
    return nullptr;
}

// A pie made and undone leaves no pie in the file; the page of the pie,
// left by Cancel after a refused slip, by Back, or confirmed unchanged,
// leaves its saved bytes and the map unmarked; a diameter near the largest
// double is taken, shown whole and kept through a Finish unchanged.
TEST_F(PresentationKindsScreen, APiesPageLeftOrConfirmedUnchangedKeepsTheFile)
{
    if (!InChild())
        return;
    ASSERT_FALSE(HasFatalFailure());
    StartEditor();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(savedBytes(*main, document).contains("Share"));
    CopyToClipboard(kRows);
    ASSERT_FALSE(HasFatalFailure());
    {
        DialogSteps make;
        ChooseColumnsAndKind(make, {"Value", "Share"}, "Pie Chart");
        make.Expect("Presentation Wizard - Pie", [](QDialog &d) { ASSERT_TRUE(XClickClosing(d, "Finish")); });
        ASSERT_TRUE(RunWizard(make));
    }
    EXPECT_TRUE(main->CurrentMap()->IsModified()) << "the pie made";
    EXPECT_EQ(main->FormKeyDown('Z', Qt::ControlModifier), 0);
    // Undone, the file holds no presentation of the columns (the layer of
    // presentations made for it stays).
    const QByteArray undone = savedBytes(*main, document);
    EXPECT_FALSE(undone.contains("Share")) << "undo left the pie in the file";
    EXPECT_EQ(main->FormKeyDown('Y', Qt::ControlModifier), 0);
    main->CurrentMap()->SetModified(true);
    const QByteArray pie = savedBytes(*main, document);
    EXPECT_TRUE(pie.contains("Share")) << "redo brought the pie back";

    // Each visit of the pie's page: what it does there.
    const struct {
        const char *what;
        std::function<void(QDialog &)> page;
        bool back;
    } visits[] = {
        {"a slip refused, Cancel",
         [this](QDialog &d) {
             QLineEdit *high = diameterField(d, "1082");
             ASSERT_NE(high, nullptr);
             ASSERT_TRUE(XTypeInto(high, "2,5"));
             const size_t said = boxes.size();
             ASSERT_TRUE(XClickButton(d, "Finish", [&] { return boxes.size() > said; }));
             EXPECT_TRUE(HandleEventsUntil([&] { return high->hasFocus(); }))
                 << "the focus back on the field";
             EXPECT_TRUE(d.isVisible()) << "the page stays";
             boxes.resize(said);
             ASSERT_TRUE(XClickClosing(d, "Cancel"));
         },
         false},
        {"Back, Cancel", [](QDialog &d) { ASSERT_TRUE(XClickClosing(d, "< Back")); }, true},
        {"Finish unchanged", [](QDialog &d) { ASSERT_TRUE(XClickClosing(d, "Finish")); }, false},
    };
    for (const auto &visit : visits) {
        DialogSteps again;
        ExpectExisting(again);
        again.Expect("Presentation Wizard - Pie", visit.page);
        if (visit.back)
            again.Expect("Presentation Wizard - Which Topics ?",
                         [](QDialog &d) { ASSERT_TRUE(XClickClosing(d, "Cancel")); });
        ASSERT_TRUE(RunWizard(again)) << visit.what;
        EXPECT_FALSE(main->CurrentMap()->IsModified()) << visit.what << " marked the map";
        EXPECT_TRUE(savedBytes(*main, document) == pie) << visit.what << " changed the file";
        EXPECT_TRUE(boxes.empty()) << visit.what << ": " << boxes.front();
    }

    // A diameter near the largest double, typed and then left as shown.
    {
        DialogSteps large;
        ExpectExisting(large);
        large.Expect("Presentation Wizard - Pie", [](QDialog &d) {
            ASSERT_TRUE(XTypeInto(diameterField(d, "1082"), "1e307"));
            ASSERT_TRUE(XClickClosing(d, "Finish"));
        });
        ASSERT_TRUE(RunWizard(large));
    }
    EXPECT_TRUE(main->CurrentMap()->IsModified()) << "the diameter changed";
    const QByteArray large = savedBytes(*main, document);
    EXPECT_FALSE(large == pie);
    {
        DialogSteps shown;
        ExpectExisting(shown);
        shown.Expect("Presentation Wizard - Pie", [](QDialog &d) {
            QLineEdit *high = diameterField(d, "1082");
            ASSERT_NE(high, nullptr);
            // The digits of the double nearest 1e307, to a millimetre.
            EXPECT_TRUE(high->text().startsWith("99999999999999998") && high->text().endsWith(".0   cm") &&
                        high->text().size() == 309 + 5)
                << "shown whole: " << high->text().toStdString();
            ASSERT_TRUE(XClickClosing(d, "Finish"));
        });
        ASSERT_TRUE(RunWizard(shown));
    }
    EXPECT_FALSE(main->CurrentMap()->IsModified());
    EXPECT_TRUE(savedBytes(*main, document) == large) << "Finish unchanged changed the large diameter";
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(PresentationKindsScreen, DotDensityScattersOneDotPerValue)
{
    if (!InChild())
        return;
    ASSERT_FALSE(HasFatalFailure());
    MakeAndFollow(
        [](DialogSteps &steps) {
            ChooseColumnsAndKind(steps, {"Value"}, "Dot Density");
            steps.Expect("Presentation Wizard - DotDens", [&steps](QDialog &d) {
                chooseColour(steps, kFirst);
                ASSERT_TRUE(XClickOpening(steps, d, "Change"));
                QLineEdit *value = nullptr;
                for (QLineEdit *e : d.findChildren<QLineEdit *>())
                    if (e->text() == "1.00")
                        value = e;
                ASSERT_NE(value, nullptr) << "the value per dot";
                ASSERT_TRUE(XTypeInto(value, "2"));
                ASSERT_TRUE(XClickClosing(d, "Finish"));
            });
        },
        [this](const QImage &shot) { return CountsOf(shot, [](QRgb p, QPoint) { return near(p, kFirst); }); },
        [](const Counts &c) {
            // 5, 35 and 75 dots of a pixel each; random dots may share one.
            return c[0] >= 4 && c[0] <= 5 && c[1] >= 32 && c[1] <= 35 && c[2] >= 70 && c[2] <= 75;
        });
}

TEST_F(PresentationKindsScreen, PiesGrowWithTheirTotals)
{
    if (!InChild())
        return;
    ASSERT_FALSE(HasFatalFailure());
    MakeAndFollow(
        [](DialogSteps &steps) {
            ChooseColumnsAndKind(steps, {"Value", "Share"}, "Pie Chart");
            steps.Expect("Presentation Wizard - Pie", [&steps](QDialog &d) {
                QWidget *preview = nullptr;
                for (QWidget *w : d.findChildren<QWidget *>())
                    if (w->objectName() == "1099")
                        preview = w;
                ASSERT_NE(preview, nullptr);
                // Two equal slices in the preview: the upper half is the
                // first column's, the lower half the second's.
                const int cx = (preview->width() - 20) / 2 + 20, cy = preview->height() / 2;
                const struct {
                    QPoint at;
                    QColor colour;
                } slices[] = {{{cx, cy - 30}, kFirst}, {{cx, cy + 30}, kSecond}};
                for (const auto &slice : slices) {
                    ASSERT_TRUE(XClick(preview, slice.at));
                    QAbstractButton *colour = Shown<QAbstractButton>(d, "&Colour");
                    ASSERT_TRUE(HandleEventsUntil([colour] { return colour && colour->isEnabled(); }))
                        << "a slice is selected";
                    chooseColour(steps, slice.colour);
                    ASSERT_TRUE(XClickOpening(steps, d, "&Colour"));
                }
                // The low diameter, so that the smallest total still gets a pie.
                QLineEdit *low = nullptr;
                for (QLineEdit *e : d.findChildren<QLineEdit *>())
                    if (e->objectName() == "1083")
                        low = e;
                ASSERT_TRUE(low && low->isEnabled());
                ASSERT_TRUE(XTypeInto(low, "0.4"));
                // Enter in the field finishes the page, the typed diameter
                // taken.
                ASSERT_TRUE(XKey("Return"));
                ASSERT_TRUE(HandleEventsUntil([&d] { return !d.isVisible(); })) << "Enter finished the page";
            });
        },
        [this](const QImage &shot) {
            return CountsOf(shot, [](QRgb p, QPoint) { return near(p, kFirst) || near(p, kSecond); });
        },
        Increasing);
}

TEST_F(PresentationKindsScreen, SymbolsGrowWithTheirValues)
{
    if (!InChild())
        return;
    ASSERT_FALSE(HasFatalFailure());
    MakeAndFollow(
        [](DialogSteps &steps) {
            ChooseColumnsAndKind(steps, {"Value"}, "Scaled Symbols");
            steps.Expect("Presentation Wizard - Scaled Symbols", [&steps](QDialog &d) {
                chooseColour(steps, kSecond);
                ASSERT_TRUE(XClickOpening(steps, d, "Colour"));
                ASSERT_TRUE(XClickClosing(d, "Finish"));
            });
        },
        [this](const QImage &shot) {
            return CountsOf(shot, [](QRgb p, QPoint) { return near(p, kSecond); });
        },
        Increasing);
}

TEST_F(PresentationKindsScreen, TextsWriteBothColumnsAtEachSquare)
{
    if (!InChild())
        return;
    ASSERT_FALSE(HasFatalFailure());
    MakeAndFollow(
        [](DialogSteps &steps) {
            ChooseColumnsAndKind(steps, {"Value", "Share"}, "Text");
            steps.Expect("Presentation Wizard - Text", [](QDialog &d) {
                QAbstractButton *centre = Shown<QAbstractButton>(d, "Center");
                ASSERT_NE(centre, nullptr);
                ASSERT_TRUE(XClick(centre, QPoint(6, centre->height() / 2)));
                ASSERT_TRUE(HandleEventsUntil([centre] { return centre->isChecked(); }));
                ASSERT_TRUE(XClickClosing(d, "Finish"));
            });
        },
        [this](const QImage &shot) {
            // Dark pixels inside the squares that were not dark before (the
            // squares' outlines and the page's frame are).
            if (baseline.size() != shot.size())
                return Counts{};
            return CountsOf(shot, [&](QRgb p, QPoint at) { return Dark(p) && !Dark(baseline.pixel(at)); });
        },
        [](const Counts &c) { return c[0] > 10 && c[1] > 10 && c[2] > 10; });
}

} // namespace
