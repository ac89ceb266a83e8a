// A ranges presentation made in the editor through the presentation wizard
// on an X display of the test's own: the main window over the real map
// control opens a map of three identified squares, another program puts
// identifiers and values on the X clipboard (or the tests' spreadsheet
// copies a range with its link), the call the macro line ocx(41) makes
// opens the wizard, and its pages are worked as a user works them. The
// screen, taken from outside with import, shows the squares in the class
// colours; undo clears them, a saved, closed and reopened map keeps them,
// and a changed cell of the spreadsheet recolours its square. Pie charts
// are made the same way; their slices are judged by the quarters about
// the squares' middles that they fill.
//
// Each test runs itself again as a child on an Xvfb display that it starts
// (the child's platform is the X server's, the clipboard shared with the
// other programs).
#include "tests/support/dde_test_server.h"
#include "tests/support/editor_screen.h"

#include "engine/presentation/ranges_dialogs.h"
#include "platform/modal_dialog.h"
#include "platform/registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryFile>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>

namespace {

using namespace editor_screen;

// The control's legend command: the next click on the map places a legend.
// The class colours the test gives its two intervals (0 to 50, 50 to 100).
const QColor kLowClass(200, 30, 160);
const QColor kHighClass(30, 150, 60);

// --- Working the dialogs from outside ---

// Types into the field that the label names (its mnemonic's field), over
// what it held.
bool typeInto(const QWidget &dialog, const QString &label, const QString &text)
{
    const QLabel *l = Shown<QLabel>(dialog, label);
    auto *field = l ? qobject_cast<QLineEdit *>(l->buddy()) : nullptr;
    EXPECT_TRUE(field) << label.toStdString();
    return XTypeInto(field, text);
}

// A click on the item of the tree; true once it is the current one.
bool clickTreeItem(QTreeWidget *tree, QTreeWidgetItem *item)
{
    if (!tree || !item)
        return false;
    tree->scrollToItem(item);
    return XClick(tree->viewport(), tree->visualItemRect(item).center()) &&
           HandleEventsUntil([&] { return tree->currentItem() == item; });
}

// A click on the row of the list; true once it is the current one.
bool clickListRow(QListWidget *list, int row)
{
    if (!list || row < 0 || row >= list->count())
        return false;
    list->scrollToItem(list->item(row));
    return XClick(list->viewport(), list->visualItemRect(list->item(row)).center()) &&
           HandleEventsUntil([&] { return list->currentRow() == row; });
}

// --- The screen ---

bool near(QRgb pixel, const QColor &colour)
{
    return std::abs(qRed(pixel) - colour.red()) <= 8 && std::abs(qGreen(pixel) - colour.green()) <= 8 &&
           std::abs(qBlue(pixel) - colour.blue()) <= 8;
}

// Where a colour shows on the screen: how many pixels, and their mean x.
struct Patch {
    int pixels = 0;
    double meanX = 0;
};

Patch patchOf(const QImage &shot, const QColor &colour)
{
    Patch p;
    double sumX = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (near(shot.pixel(x, y), colour)) {
                ++p.pixels;
                sumX += x;
            }
    p.meanX = p.pixels ? sumX / p.pixels : 0;
    return p;
}

// The squares MakeSquares makes for these tests.
constexpr int32_t kSquareSide = 30000, kSquareStep = 40000;

class PresentationScreen : public EditorScreen {
protected:
    void SetUp() override
    {
        EditorScreen::SetUp();
        if (Ready())
            document = MakeSquares("squares.mpd", kSquareSide, kSquareStep);
    }

    // Two area polygons side by side with a gap of 2000 units between
    // them, on an unfilled layer: the grid's cells show on them only.
    std::string MakeGridFixture()
    {
        const std::string file = Path("areas.mpd");
        QWidget tab;
        TPMap map(&tab);
        const IKrtObject layer = map.NewLayer("Areas", 100);
        for (int32_t x : {0, 16000}) {
            const IKrtPoly poly = IKrtPoly::New();
            for (auto [px, py] : {std::pair{x, 0}, {x + 14000, 0}, {x + 14000, 24000}, {x, 24000}})
                poly.Points().AddXY(px, py);
            poly.PutIsPolyline(false);
            map.AddPoly(poly, layer);
        }
        EXPECT_TRUE(map.Save(file));
        return file;
    }
    // The editor over the two polygons, and samples of a 6 x 5 lattice
    // across them put on the X clipboard by another program.
    // The wizard walked from the copied samples to the grid kind: the value
    // column on the Clipboard topic, then the Grid kind.
    static void ExpectClipboardGrid(DialogSteps &steps)
    {
        steps.Tolerate("Processing. Please wait ...");
        ExpectTopics(steps, "Clipboard", {"value"});
        ExpectKind(steps, "Grid");
    }
    // The projection page finished as it stands.
    static void ExpectProjectionFinished(DialogSteps &steps)
    {
        steps.Expect("Projection Wizard - Which projection?",
                     [](QDialog &d) { ASSERT_TRUE(XClickClosing(d, "Finish")); });
    }
    // The topics page: the map's one grid chosen from its current
    // presentations, and Next.
    static void ExpectCurrentGridChosen(DialogSteps &steps)
    {
        steps.Expect("Presentation Wizard - Which Topics ?", [](QDialog &d) {
            auto *tree = d.findChild<QTreeWidget *>();
            ASSERT_NE(tree, nullptr);
            const QList<QTreeWidgetItem *> roots =
                tree->findItems("Current Presentations", Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_EQ(roots.size(), 1);
            ASSERT_EQ(roots[0]->childCount(), 1) << "the grid";
            QTreeWidgetItem *item = roots[0]->child(0);
            tree->scrollToItem(item);
            ASSERT_TRUE(XClick(tree->viewport(), tree->visualItemRect(item).center()));
            ASSERT_TRUE(HandleEventsUntil([item] { return item->data(0, kTreeSelectedMark).toBool(); }));
            ASSERT_TRUE(XClickClosing(d, "Next"));
        });
    }
    // The grid page: a spacing of 1000 across and up, Finish.
    static void ExpectGridFinished(DialogSteps &steps)
    {
        steps.Expect("Presentation wizard - Grid", [](QDialog &d) {
            auto *size = d.findChild<QGroupBox *>();
            ASSERT_NE(size, nullptr);
            for (QLineEdit *field : size->findChildren<QLineEdit *>())
                EXPECT_TRUE(XTypeInto(field, "1000"));
            ASSERT_TRUE(XClickClosing(d, "&Finish"));
        });
    }

    // The grid made from the copied samples, the wizard's pages finished as
    // they stand. Its steps watch the dialogs only while it runs, so that a
    // later wizard gets steps of its own.
    void MakeCopiedGrid()
    {
        DialogSteps make;
        ExpectClipboardGrid(make);
        ExpectProjectionFinished(make);
        ExpectGridFinished(make);
        ASSERT_TRUE(RunWizard(make));
    }

    // The set-up done and the editor started on the document; false after a
    // fatal failure in either.
    bool EditorStarted()
    {
        if (HasFatalFailure())
            return false;
        StartEditor();
        return !HasFatalFailure();
    }

    // As EditorStarted, over the two polygons, with the samples copied; with
    // stray, one more sample between the lattice's places: the samples form
    // no lattice.
    bool GridEditorStarted(bool stray = false)
    {
        if (HasFatalFailure())
            return false;
        document = MakeGridFixture();
        StartEditor();
        if (HasFatalFailure())
            return false;
        std::string samples = "x\ty\tvalue\r\n";
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 5; ++j)
                samples += std::to_string(2500 + i * 5000) + "\t" + std::to_string(2400 + j * 4800) + "\t" +
                           std::to_string((i * 7 + j * 3) % 10 + 1) + "\r\n";
        if (stray)
            samples += "15000\t12000\t5\r\n";
        CopyToClipboard(samples);
        return !HasFatalFailure();
    }

    // Whether a screen shows the grid's cells on the polygons, judged across
    // the map control against the screen `name` taken now, once the left
    // polygon's outline is drawn.
    std::function<bool(const QImage &)> GridShownJudge(const std::string &name);

    static bool Coloured(const QImage &shot)
    {
        const Patch low = patchOf(shot, kLowClass), high = patchOf(shot, kHighClass);
        return low.pixels > 400 && high.pixels > 400;
    }
    // A and B in their classes' colours, A left of B, the two squares of
    // one size: both squares wholly coloured.
    static bool ColouredSquares(const QImage &shot)
    {
        if (!Coloured(shot))
            return false;
        const Patch low = patchOf(shot, kLowClass), high = patchOf(shot, kHighClass);
        return low.meanX < high.meanX && std::abs(double(low.pixels) / high.pixels - 1.0) <= 0.2;
    }
    static bool Plain(const QImage &shot)
    {
        return patchOf(shot, kLowClass).pixels < 20 && patchOf(shot, kHighClass).pixels < 20;
    }
    // The squares drawn in the layer's own look, without class colours.
    bool PlainSquares(const QImage &shot) const
    {
        return Plain(shot) && SquaresOutlined(shot, kSquareSide, kSquareStep);
    }

    // The wizard's pages as a user works them: the column of values of the
    // topic, Ranges, a new attribute set of two intervals coloured low and
    // high and made the default, Finish. With lowHatched both intervals take
    // the high colour and the lower one a cross hatch.
    static void ExpectWizardWalk(DialogSteps &steps, const QString &topic, bool byKeyboard = false,
                                 bool lowHatched = false)
    {
        if (byKeyboard)
            ExpectTopicByKeyboard(steps, topic, "ID", "Value");
        else
            ExpectTopics(steps, topic, {"Value"});
        ExpectKind(steps, "Ranges");
        // New... opens the attribute-set dialog, whose Colour... opens the
        // colour dialog: the steps of dialogs opened from a step come while
        // it runs.
        steps.Expect("Presentation Wizard - Ranges", [&steps](QDialog &d) {
            ASSERT_TRUE(XClickOpening(steps, d, "&New..."));
            auto *sets = d.findChild<QListWidget *>();
            ASSERT_NE(sets, nullptr);
            const QList<QListWidgetItem *> made = sets->findItems("two classes", Qt::MatchEndsWith);
            ASSERT_EQ(made.size(), 1);
            const int row = sets->row(made[0]);
            EXPECT_TRUE(clickListRow(sets, row));
            // The list is drawn again with the new default's mark.
            EXPECT_TRUE(XClickButton(d, "&Use as default", [sets, row] {
                return sets->item(row) && sets->item(row)->text() == "*  two classes";
            }));
            ASSERT_NE(sets->item(row), nullptr);
            EXPECT_EQ(sets->item(row)->text(), "*  two classes");
            ASSERT_TRUE(XClickClosing(d, "Finish"));
        });
        steps.Expect("Attribute Set", [&steps, lowHatched](QDialog &d) {
            EXPECT_TRUE(typeInto(d, "&Attribute:", "two classes"));
            EXPECT_TRUE(typeInto(d, "Number of inter&vals:", "2"));
            EXPECT_TRUE(typeInto(d, "&from:", "0"));
            EXPECT_TRUE(typeInto(d, "&to:", "100"));
            auto *list = d.findChild<QListWidget *>();
            ASSERT_NE(list, nullptr);
            EXPECT_TRUE(XClickButton(d, "Suggest Int&ervals", [list] { return list->count() == 2; }));
            ASSERT_EQ(list->count(), 2);
            for (int row : {0, 1}) {
                EXPECT_TRUE(clickListRow(list, row));
                ASSERT_TRUE(XClickOpening(steps, d, "&Colour..."));
                if (row == 0 && lowHatched)
                    ASSERT_TRUE(XClickOpening(steps, d, "&Hatching..."));
            }
            ASSERT_TRUE(XClickClosing(d, "OK"));
        });
        ExpectColour(steps, "Color", lowHatched ? kHighClass : kLowClass);
        if (lowHatched)
            steps.Expect("Hatch Brush", [](QDialog &d) {
                auto *cross = DialogItemAs<QPushButton>(&d, kHatchFirstButton + 4);
                ASSERT_NE(cross, nullptr);
                ASSERT_TRUE(XClick(cross));
                ASSERT_TRUE(HandleEventsUntil([cross] { return cross->isChecked(); }));
                ASSERT_TRUE(XClickClosing(d, "OK"));
            });
        ExpectColour(steps, "Color", kHighClass);
    }

    // The topics page worked with the keyboard: a click on the column from,
    // then Down to the column to, which takes the mark from it (as in any
    // tree), then Next.
    static void ExpectTopicByKeyboard(DialogSteps &steps, const QString &topic, const QString &from,
                                      const QString &to)
    {
        steps.Expect("Presentation Wizard - Which Topics ?", [topic, from, to](QDialog &d) {
            auto *tree = d.findChild<QTreeWidget *>();
            ASSERT_NE(tree, nullptr);
            const QList<QTreeWidgetItem *> topics =
                tree->findItems(topic, Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_EQ(topics.size(), 1) << topic.toStdString();
            QTreeWidgetItem *first = nullptr, *second = nullptr;
            for (int k = 0; k < topics[0]->childCount(); ++k) {
                if (topics[0]->child(k)->text(0) == from)
                    first = topics[0]->child(k);
                if (topics[0]->child(k)->text(0) == to)
                    second = topics[0]->child(k);
            }
            ASSERT_NE(first, nullptr);
            ASSERT_NE(second, nullptr);
            ASSERT_EQ(tree->itemBelow(first), second) << "the two columns follow each other";
            tree->scrollToItem(first);
            ASSERT_TRUE(XClick(tree->viewport(), tree->visualItemRect(first).center()));
            ASSERT_TRUE(HandleEventsUntil([first] { return first->data(0, kTreeSelectedMark).toBool(); }));
            ASSERT_TRUE(XKey("Down"));
            ASSERT_TRUE(HandleEventsUntil([first, second] {
                return second->data(0, kTreeSelectedMark).toBool() &&
                       !first->data(0, kTreeSelectedMark).toBool();
            })) << "the mark follows the caret";
            ASSERT_TRUE(XClickClosing(d, "Next"));
        });
    }

    // Identifiers and values copied (tab separated, CR LF lines): A in the
    // low class, B in the high one, C in none; the wizard makes the ranges
    // presentation of them. The screen once it shows both squares in
    // their classes.
    QImage MakeRangesFromClipboard()
    {
        CopyToClipboard("ID\tValue\r\nA\t10\r\nB\t70\r\nC\t150\r\n");
        if (HasFatalFailure())
            return {};
        DialogSteps steps;
        ExpectWizardWalk(steps, "Clipboard");
        EXPECT_TRUE(RunWizard(steps));
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        return ScreenWhere("coloured", ColouredSquares);
    }

    // --- Pie charts ---

    // The user's slice colours kept in the settings: the first column's the
    // low class colour, the second's the high one.
    static void StorePieColours()
    {
        HKEY k{};
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\KRT\\Gorm 8.0\\Presentations", 0, nullptr, 0,
                                  KEY_WRITE, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        for (const auto &[name, colour] :
             {std::pair{"Pie - Color1", kLowClass}, {"Pie - Color2", kHighClass}}) {
            const DWORD ref = DWORD(colour.red()) | DWORD(colour.green()) << 8 | DWORD(colour.blue()) << 16;
            ASSERT_EQ(RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&ref), sizeof ref),
                      ERROR_SUCCESS);
        }
        RegCloseKey(k);
    }
    // The pies' radii are centimetres on the printed page: the page is set
    // over the squares at 1 : 1 000 000, where the high radius of 0.5 cm is
    // 5 km, a third of a square's half.
    void PiePage()
    {
        main->CurrentMap()->SetPageScale(1000000.0);
        main->CurrentMap()->CentrePage(55000, 15000);
        main->CurrentMap()->SetCommand(mCmdViewAllObjects);
    }
    // The wizard's pages: the two value columns of the topic, Pie Chart,
    // "Graduated" turned off (every pie of the high radius), Finish.
    static void ExpectPieWalk(DialogSteps &steps, const QString &topic)
    {
        ExpectTopics(steps, topic, {"First", "Second"});
        ExpectKind(steps, "Pie Chart");
        steps.Expect("Presentation Wizard - Pie", [](QDialog &d) {
            auto *graduated = Shown<QCheckBox>(d, "&Graduated");
            ASSERT_NE(graduated, nullptr);
            ASSERT_TRUE(graduated->isChecked()) << "graduated by default";
            // A click on its box, at its left.
            ASSERT_TRUE(XClick(graduated, QPoint(6, graduated->height() / 2)));
            ASSERT_TRUE(HandleEventsUntil([graduated] { return !graduated->isChecked(); }));
            ASSERT_TRUE(XClickClosing(d, "Finish"));
        });
    }

    // The pixels of the two slice colours about the middle of a square (to
    // half the step from it every way), and how many of them lie in the
    // quarter about the middle that is asked for.
    struct Slices {
        int first = 0, second = 0, firstIn = 0, secondIn = 0;
        int Pixels() const { return first + second; }
    };
    enum Quarter { UpperRight, LowerRight };
    Slices SlicesAt(const QImage &shot, int square, Quarter quarter) const
    {
        const double middle = square * kSquareStep + kSquareSide / 2.0, half = kSquareStep / 2.0;
        const QPoint centre = ScreenOf(middle, kSquareSide / 2.0, middle, kSquareSide / 2.0).center();
        const QRect around =
            ScreenOf(middle - half, kSquareSide / 2.0 - half, middle + half, kSquareSide / 2.0 + half) &
            shot.rect();
        Slices s;
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x) {
                const QRgb p = shot.pixel(x, y);
                const bool in =
                    x >= centre.x() && (quarter == UpperRight ? y <= centre.y() : y >= centre.y());
                if (near(p, kLowClass)) {
                    ++s.first;
                    s.firstIn += in;
                } else if (near(p, kHighClass)) {
                    ++s.second;
                    s.secondIn += in;
                }
            }
        return s;
    }
    // Whether the square's pie is split 1 : 3 with the first column's slice
    // in the upper right quarter (values such as 1 and 3), or 3 : 1 with
    // the second column's slice in the lower right quarter (6 and 2): the
    // first slice runs from three o'clock counter-clockwise.
    bool QuarterFirst(const QImage &shot, int square) const
    {
        const Slices s = SlicesAt(shot, square, UpperRight);
        return s.second > 100 && std::abs(double(s.first) / s.second - 1.0 / 3) <= 0.08 &&
               s.firstIn >= s.first * 95 / 100 && s.secondIn <= s.second * 5 / 100;
    }
    bool QuarterSecond(const QImage &shot, int square) const
    {
        const Slices s = SlicesAt(shot, square, LowerRight);
        return s.first > 100 && std::abs(double(s.second) / s.first - 1.0 / 3) <= 0.08 &&
               s.secondIn >= s.second * 95 / 100 && s.firstIn <= s.first * 5 / 100;
    }
};

TEST_F(PresentationScreen, ClipboardColumnsMakeAPresentationThatUndoesAndIsSaved)
{
    if (!InChild())
        return;
    ASSERT_TRUE(EditorStarted());
    const QImage before = ScreenWhere("before", [this](const QImage &shot) { return PlainSquares(shot); });
    ASSERT_TRUE(PlainSquares(before)) << "the squares drawn without class colours";

    const QImage coloured = MakeRangesFromClipboard();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Coloured(coloured)) << "the squares A and B in their classes' colours";
    const Patch low = patchOf(coloured, kLowClass), high = patchOf(coloured, kHighClass);
    EXPECT_LT(low.meanX, high.meanX) << "A, the low class, lies left of B";
    EXPECT_NEAR(double(low.pixels) / high.pixels, 1.0, 0.2) << "two squares of one size";

    // Undo takes the presentation back as one step.
    EXPECT_EQ(main->FormKeyDown('Z', Qt::ControlModifier), 0);
    const auto plainSquares = [this](const QImage &shot) { return PlainSquares(shot); };
    EXPECT_TRUE(PlainSquares(ScreenWhere("undone", plainSquares))) << "no class colours after undo";
    EXPECT_EQ(main->FormKeyDown('Y', Qt::ControlModifier), 0);
    EXPECT_TRUE(Coloured(ScreenWhere("redone", Coloured)));

    // Saved, closed and opened again: the classes are still shown.
    SaveCloseAndReopen();
    ASSERT_FALSE(HasFatalFailure());
    const QImage reopened = ScreenWhere("reopened", Coloured);
    EXPECT_TRUE(Coloured(reopened)) << "the reopened map shows the classes";
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The value column chosen with the keyboard on the topics page: the
// squares take their classes by the values, not by the identifiers the
// click chose first (read as numbers, they would all fall in one class).
TEST_F(PresentationScreen, AColumnChosenWithTheKeyboardMakesThePresentation)
{
    if (!InChild())
        return;
    ASSERT_TRUE(EditorStarted());
    ASSERT_TRUE(
        PlainSquares(ScreenWhere("before", [this](const QImage &shot) { return PlainSquares(shot); })));
    CopyToClipboard("ID\tValue\r\nA\t10\r\nB\t70\r\nC\t150\r\n");
    ASSERT_FALSE(HasFatalFailure());
    DialogSteps steps;
    ExpectWizardWalk(steps, "Clipboard", true);
    EXPECT_TRUE(RunWizard(steps));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(ColouredSquares(ScreenWhere("coloured", ColouredSquares)))
        << "A and B in the classes of their values";
}

// A fourth square that the user drew on a layer named "Pres_Layer" before
// any presentation: the ranges presentation puts its objects there too.
// The wizard run again chooses the presentation, goes Back from its page
// and deletes it on the topics page: the classes go, the user's square
// stays on its layer (on the screen and in the saved file), and Undo
// brings the presentation back whole, Redo takes it away again.
TEST_F(PresentationScreen, APresentationDeletedAfterBackUndoesAndLeavesTheUsersSquare)
{
    if (!InChild())
        return;
    ASSERT_FALSE(HasFatalFailure());
    constexpr int32_t kOwnX = 3 * kSquareStep;
    {
        QWidget tab;
        TPMap map(&tab);
        ASSERT_TRUE(map.Open(document));
        const IKrtObject layer = map.NewLayer("Pres_Layer", 101);
        const IKrtPoly poly = IKrtPoly::New();
        for (auto [x, y] : {std::pair{kOwnX, 0},
                            {kOwnX + kSquareSide, 0},
                            {kOwnX + kSquareSide, kSquareSide},
                            {kOwnX, kSquareSide}})
            poly.Points().AddXY(x, y);
        poly.PutIsPolyline(false);
        map.AddPoly(poly, layer);
        ASSERT_TRUE(map.Save(document));
    }
    StartEditor();
    ASSERT_FALSE(HasFatalFailure());
    const auto ownShown = [this](const QImage &shot) {
        return OutlineShown(shot, ScreenOf(kOwnX, 0, kOwnX + kSquareSide, kSquareSide));
    };
    ASSERT_TRUE(ownShown(ScreenWhere("own_before", ownShown))) << "the user's square on \"Pres_Layer\"";
    const QImage coloured = MakeRangesFromClipboard();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(ColouredSquares(coloured));

    DialogSteps steps;
    steps.Expect("Presentation Wizard - Which Topics ?", [&](QDialog &d) {
        ChooseTheOnePresentation(d);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_TRUE(XClickClosing(d, "Next"));
    });
    steps.Expect("Presentation Wizard - Ranges", [](QDialog &d) { ASSERT_TRUE(XClickClosing(d, "< Back")); });
    steps.Expect("Presentation Wizard - Which Topics ?", [&](QDialog &d) {
        ChooseTheOnePresentation(d);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_TRUE(XKey("Delete"));
        QPushButton *next = nullptr;
        ASSERT_TRUE(HandleEventsUntil([&] { return (next = Shown<QPushButton>(d, "Finish")) != nullptr; }))
            << "the deletion turns Next into Finish";
        ASSERT_TRUE(XClickClosing(d, "Finish"));
    });
    ASSERT_TRUE(RunWizard(steps));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    const auto plainWithOwn = [&](const QImage &shot) { return PlainSquares(shot) && ownShown(shot); };
    EXPECT_TRUE(plainWithOwn(ScreenWhere("deleted", plainWithOwn)))
        << "no classes, and the user's square still drawn";

    EXPECT_EQ(main->FormKeyDown('Z', Qt::ControlModifier), 0);
    const auto colouredWithOwn = [&](const QImage &shot) { return ColouredSquares(shot) && ownShown(shot); };
    EXPECT_TRUE(colouredWithOwn(ScreenWhere("undone", colouredWithOwn))) << "undo brings the classes back";
    EXPECT_EQ(main->FormKeyDown('Y', Qt::ControlModifier), 0);
    EXPECT_TRUE(plainWithOwn(ScreenWhere("redone", plainWithOwn)));

    SaveCloseAndReopen();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(plainWithOwn(ScreenWhere("reopened", plainWithOwn))) << "the saved map keeps the square";
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(PresentationScreen, AChangedSpreadsheetCellRecoloursItsSquare)
{
    if (!InChild())
        return;
    ASSERT_FALSE(HasFatalFailure());
    QTemporaryFile cells;
    ASSERT_TRUE(cells.open());
    cells.write("ID\tValue\r\nA\t10\r\nB\t70\r\nC\t150\r\n");
    cells.close();
    DdeTestServer::Options o;
    o.cells = cells.fileName().toStdString();
    DdeTestServer server(o);
    ASSERT_TRUE(server.Ready());
    StartEditor();
    ASSERT_FALSE(HasFatalFailure());

    // The spreadsheet copies its range with the link to it.
    server.Command("copy 1 1 4 2");
    ASSERT_TRUE(server.WaitLine("copied"));
    const UINT link = RegisterClipboardFormatA("Link");
    ASSERT_TRUE(HandleEventsUntil([link] { return IsClipboardFormatAvailable(link) != 0; }));

    DialogSteps steps;
    ExpectWizardWalk(steps, "Excel");
    ASSERT_TRUE(RunWizard(steps));
    ASSERT_TRUE(server.WaitLine("advise"));
    const QImage coloured = ScreenWhere("sheet_coloured", ColouredSquares);
    ASSERT_TRUE(ColouredSquares(coloured));
    const Patch high = patchOf(coloured, kHighClass);

    // B's value falls into the low class: its square takes the low colour,
    // and no square keeps the high one.
    server.Command("set 3 2 20");
    ASSERT_TRUE(server.WaitLine("advised"));
    const auto bothLow = [&high](const QImage &shot) {
        return patchOf(shot, kHighClass).pixels < 20 &&
               std::abs(double(patchOf(shot, kLowClass).pixels) / high.pixels - 2.0) <= 0.4;
    };
    const QImage changed = ScreenWhere("sheet_changed", bothLow);
    EXPECT_LT(patchOf(changed, kHighClass).pixels, 20);
    EXPECT_NEAR(double(patchOf(changed, kLowClass).pixels) / high.pixels, 2.0, 0.4) << "A and B low";
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Two classes of one colour, the lower one cross-hatched: a cell of the
// spreadsheet that moves B into the lower class repaints its square
// hatched, though its colour stays the same.
TEST_F(PresentationScreen, AChangedCellThatOnlyHatchesASquareRepaintsIt)
{
    if (!InChild())
        return;
    ASSERT_FALSE(HasFatalFailure());
    QTemporaryFile cells;
    ASSERT_TRUE(cells.open());
    cells.write("ID\tValue\r\nA\t10\r\nB\t70\r\nC\t150\r\n");
    cells.close();
    DdeTestServer::Options o;
    o.cells = cells.fileName().toStdString();
    DdeTestServer server(o);
    ASSERT_TRUE(server.Ready());
    StartEditor();
    ASSERT_FALSE(HasFatalFailure());
    server.Command("copy 1 1 4 2");
    ASSERT_TRUE(server.WaitLine("copied"));
    const UINT link = RegisterClipboardFormatA("Link");
    ASSERT_TRUE(HandleEventsUntil([link] { return IsClipboardFormatAvailable(link) != 0; }));

    DialogSteps steps;
    ExpectWizardWalk(steps, "Excel", false, true);
    ASSERT_TRUE(RunWizard(steps));
    ASSERT_TRUE(server.WaitLine("advise"));
    // A's square shows the colour in the lines of its hatch, B's wholly: the
    // colour's middle lies inside B, with well under half of it to its left
    // (half for two squares drawn alike).
    const auto hatchedAndSolid = [](const QImage &shot) {
        const Patch p = patchOf(shot, kHighClass);
        return p.pixels > 400 &&
               patchOf(shot.copy(0, 0, int(p.meanX), shot.height()), kHighClass).pixels < p.pixels * 0.45;
    };
    const QImage made = ScreenWhere("hatched_and_solid", hatchedAndSolid);
    ASSERT_TRUE(hatchedAndSolid(made));
    const int solid = patchOf(made, kHighClass).pixels;

    server.Command("set 3 2 20");
    ASSERT_TRUE(server.WaitLine("advised"));
    // Both hatched: well under what the solid square alone showed.
    const auto bothHatched = [solid](const QImage &shot) {
        const int now = patchOf(shot, kHighClass).pixels;
        return now > 100 && now < solid * 0.6;
    };
    const QImage changed = ScreenWhere("both_hatched", bothHatched);
    EXPECT_TRUE(bothHatched(changed)) << patchOf(changed, kHighClass).pixels << " of " << solid;
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The control's legend command after a ranges presentation: a click on the
// map places the legend that the legend wizard, worked by its pages, makes;
// the screen shows its class boxes where the click was, and undo takes the
// legend away and leaves the squares coloured.
TEST_F(PresentationScreen, ALegendPlacedByAClickShowsTheClassesAndUndoes)
{
    if (!InChild())
        return;
    ASSERT_TRUE(EditorStarted());
    // A legend belongs to the printed page: its type sizes are points on the
    // page. At the new map's page (A4 at 1 : 2 500 in the map's corner) its
    // letters would be a hundredth of a pixel at a view of these squares,
    // 110 km across; the user sets the page over them first (A4 at
    // 1 : 250 000 over their middle), as for any page furniture.
    main->CurrentMap()->SetPageScale(250000.0);
    main->CurrentMap()->CentrePage(55000, 15000);
    main->CurrentMap()->SetCommand(mCmdViewAllObjects);
    ASSERT_TRUE(Coloured(MakeRangesFromClipboard()));
    ASSERT_FALSE(HasFatalFailure());

    // The squares fill the view's width, so the top of the map is empty:
    // the legend goes there, into the area the screen checks.
    QWidget *control = main->CurrentMap()->Widget();
    const QPoint click(control->width() / 10, control->height() / 12);
    const QPoint global = control->mapToGlobal(click);
    const QRect area(global, QSize(control->width() / 3, control->height() / 6));
    const auto inArea = [&area](const QImage &shot, const QColor &colour) {
        return patchOf(shot.copy(area), colour).pixels;
    };
    const auto legendShown = [&](const QImage &shot) {
        return inArea(shot, kLowClass) > 30 && inArea(shot, kHighClass) > 30;
    };
    const auto legendGone = [&](const QImage &shot) {
        return inArea(shot, kLowClass) < 5 && inArea(shot, kHighClass) < 5 && Coloured(shot);
    };
    ASSERT_TRUE(legendGone(ScreenWhere("before_legend", legendGone))) << "the top of the map is empty";

    DialogSteps steps;
    steps.Expect("Legend Wizard - Which Presentation ?", [](QDialog &d) {
        auto *tree = d.findChild<QTreeWidget *>();
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        QTreeWidgetItem *root = tree->topLevelItem(0);
        ASSERT_EQ(root->childCount(), 1) << "the ranges presentation";
        ASSERT_TRUE(clickTreeItem(tree, root->child(0)));
        ASSERT_TRUE(XClickClosing(d, "Next"));
    });
    steps.Expect("Legend Wizard - Ranges", [](QDialog &d) { ASSERT_TRUE(XClickClosing(d, "Finish")); });
    main->CurrentMap()->RunCommand(mCmdLegend);
    // The click comes from the X server, as a user's does.
    EXPECT_TRUE(XClickAt(global));
    ASSERT_TRUE(HandleEventsUntil([&] { return steps.AllTaken(); }));
    EXPECT_TRUE(steps.unexpected.empty()) << steps.unexpected.front();
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    const QImage placed = ScreenWhere("legend", legendShown);
    EXPECT_TRUE(legendShown(placed)) << "the legend's class boxes where the click was";

    EXPECT_EQ(main->FormKeyDown('Z', Qt::ControlModifier), 0);
    EXPECT_TRUE(legendGone(ScreenWhere("legend_undone", legendGone)))
        << "no legend after undo, the presentation stays";
}

// The middle row of an area of the screen, against the same row before:
// the stretch from the first to the last pixel that turned from white to
// another colour, the longest run inside it that did not, how many did and
// how many shades they took. Lines that were there before (outlines, the
// page) do not count.
struct GridRow {
    int span = 0;
    int gap = 0;
    int inked = 0;
    size_t shades = 0;
};

GridRow gridRowOf(const QImage &before, const QImage &shot, const QRect &area)
{
    GridRow r;
    if (shot.isNull() || before.size() != shot.size() || !shot.rect().contains(area))
        return r;
    const int y = area.center().y();
    const auto white = [y](const QImage &image, int x) {
        const QRgb p = image.pixel(x, y);
        return qRed(p) > 250 && qGreen(p) > 250 && qBlue(p) > 250;
    };
    const auto turned = [&](int x) { return white(before, x) && !white(shot, x); };
    int first = -1, last = -1;
    for (int x = area.left(); x <= area.right(); ++x)
        if (turned(x)) {
            first = first < 0 ? x : first;
            last = x;
        }
    if (first < 0)
        return r;
    r.span = last - first + 1;
    std::set<QRgb> shades;
    int run = 0;
    for (int x = first; x <= last; ++x) {
        if (!turned(x)) {
            r.gap = std::max(r.gap, ++run);
        } else {
            run = 0;
            ++r.inked;
            shades.insert(shot.pixel(x, y));
        }
    }
    r.shades = shades.size();
    return r;
}

// Whether the row shows a grid: cells across a third of the map or more,
// nearly all of them inked (the gap between the polygons aside), in three
// shades or more.
bool gridShownIn(const QImage &before, const QImage &shot, const QRect &area)
{
    const GridRow r = gridRowOf(before, shot, area);
    return r.span > area.width() / 3 && r.inked >= (r.span - r.gap) * 9 / 10 && r.shades >= 3;
}

std::function<bool(const QImage &)> PresentationScreen::GridShownJudge(const std::string &name)
{
    QWidget *control = main->CurrentMap()->Widget();
    const QRect area(control->mapToGlobal(QPoint(0, 0)), control->size());
    const QImage before = ScreenWhere(
        name, [this](const QImage &shot) { return OutlineShown(shot, ScreenOf(0, 0, 14000, 24000)); });
    return [before, area](const QImage &shot) { return gridShownIn(before, shot, area); };
}

// Samples put on the X clipboard by another program, the presentation
// wizard worked to the grid kind by inverse distance with cells of 1000
// units: the screen shows the cells in their classes' shades over both
// polygons and blank between them; undo clears them, and a saved, closed
// and reopened map shows them again.
TEST_F(PresentationScreen, ClipboardSamplesMakeAGridBlankOutsideThePolygons)
{
    if (!InChild())
        return;
    ASSERT_TRUE(GridEditorStarted());

    // The polygons span 30000 units, the gap 2000 of them; the row checked
    // runs through the middle of the map, where both polygons are.
    QWidget *control = main->CurrentMap()->Widget();
    const QRect area(control->mapToGlobal(QPoint(0, 0)), control->size());
    // The row is compared with the screen before the grid: the polygons'
    // outlines, drawn where the grid's cells will show, are on it.
    const auto outlined = [this](const QImage &shot) {
        return OutlineShown(shot, ScreenOf(0, 0, 14000, 24000)) &&
               OutlineShown(shot, ScreenOf(16000, 0, 30000, 24000));
    };
    const QImage before = ScreenWhere("grid_before", outlined);
    ASSERT_TRUE(outlined(before)) << "both polygons drawn";
    const auto gridShown = [&](const QImage &shot) { return gridShownIn(before, shot, area); };
    const auto gapRight = [&](const QImage &shot) {
        const GridRow r = gridRowOf(before, shot, area);
        const double expected = r.span * 2000.0 / 30000.0;
        return r.gap > expected * 0.6 && r.gap < expected * 1.4;
    };
    const auto cleared = [&](const QImage &shot) { return gridRowOf(before, shot, area).inked < 10; };

    DialogSteps steps;
    ExpectClipboardGrid(steps);
    ExpectProjectionFinished(steps);
    steps.Expect("Presentation wizard - Grid", [](QDialog &d) {
        auto *size = d.findChild<QGroupBox *>();
        ASSERT_NE(size, nullptr);
        ASSERT_EQ(size->title(), "Grid Size");
        const QList<QLineEdit *> spacing = size->findChildren<QLineEdit *>();
        ASSERT_EQ(spacing.size(), 2);
        for (QLineEdit *field : spacing)
            EXPECT_TRUE(XTypeInto(field, "1000"));
        // The method chosen by keys: Tab to its box, Home for the first
        // entry.
        const QLabel *label = Shown<QLabel>(d, "Interpolation &Method:");
        QComboBox *method = nullptr;
        for (QComboBox *c : d.findChildren<QComboBox *>())
            if (c->findText("Kriging") >= 0)
                method = c;
        ASSERT_TRUE(label && method);
        for (int tabs = 0; tabs < 20 && !method->hasFocus(); ++tabs) {
            const QWidget *had = QApplication::focusWidget();
            ASSERT_TRUE(XKey("Tab"));
            ASSERT_TRUE(HandleEventsUntil([had] { return QApplication::focusWidget() != had; }));
        }
        ASSERT_TRUE(method->hasFocus());
        ASSERT_TRUE(XKey("Home"));
        EXPECT_TRUE(HandleEventsUntil([method] { return method->currentIndex() == 0; }));
        EXPECT_EQ(method->currentText(), "Inverse Distance");
        // Blank outside the polygons: the cells outside them are shown
        // until the user clears the box (a click on its box, at its left).
        auto *outside = Shown<QCheckBox>(d, "Display &Outside Polygon Boundaries");
        ASSERT_NE(outside, nullptr);
        if (outside->isChecked()) {
            ASSERT_TRUE(XClick(outside, QPoint(6, outside->height() / 2)));
            HandleEventsUntil([outside] { return !outside->isChecked(); });
        }
        EXPECT_FALSE(outside->isChecked());
        ASSERT_TRUE(XClickClosing(d, "&Finish"));
    });
    ASSERT_TRUE(RunWizard(steps));
    EXPECT_GE(steps.toleratedShown, 1) << "the computation's progress window";
    // The page may warn of a fine grid when it opens (the map's own
    // spacing); nothing else is said.
    for (const std::string &box : boxes)
        EXPECT_NE(box.find("high grid resolution"), std::string::npos) << box;
    boxes.clear();

    const QImage grid =
        ScreenWhere("grid", [&](const QImage &shot) { return gridShown(shot) && gapRight(shot); });
    EXPECT_TRUE(gridShown(grid)) << "cells in several shades across the polygons";
    EXPECT_TRUE(gapRight(grid)) << "blank between the polygons, gap " << gridRowOf(before, grid, area).gap
                                << " of " << gridRowOf(before, grid, area).span;

    EXPECT_EQ(main->FormKeyDown('Z', Qt::ControlModifier), 0);
    EXPECT_TRUE(cleared(ScreenWhere("grid_undone", cleared))) << "no cells after undo";
    EXPECT_EQ(main->FormKeyDown('Y', Qt::ControlModifier), 0);
    EXPECT_TRUE(gridShown(ScreenWhere("grid_redone", gridShown)));

    SaveCloseAndReopen();
    ASSERT_FALSE(HasFatalFailure());
    const QImage reopened =
        ScreenWhere("grid_reopened", [&](const QImage &shot) { return gridShown(shot) && gapRight(shot); });
    EXPECT_TRUE(gridShown(reopened) && gapRight(reopened)) << "the reopened map shows the grid";
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// "Selected Objects" with nothing selected leaves the grid page without an
// area: its spacings show 0, and Finish says that dx wants correcting and
// keeps the page. Back on "Entire Map" the typed spacings return, Finish
// makes the grid, and the spacing kept for the next grid is the typed one.
TEST_F(PresentationScreen, AGridPageWithoutAnAreaFinishesWithNoSpacingOfZero)
{
    if (!InChild())
        return;
    ASSERT_TRUE(GridEditorStarted());
    const auto gridShown = GridShownJudge("zero_spacing_before");

    DialogSteps steps;
    ExpectClipboardGrid(steps);
    ExpectProjectionFinished(steps);
    std::vector<std::string> told;
    steps.Expect("Presentation wizard - Grid", [this, &told](QDialog &d) {
        auto *size = d.findChild<QGroupBox *>();
        ASSERT_NE(size, nullptr);
        const QList<QLineEdit *> spacing = size->findChildren<QLineEdit *>();
        ASSERT_EQ(spacing.size(), 2);
        for (QLineEdit *field : spacing)
            EXPECT_TRUE(XTypeInto(field, "1000"));
        QComboBox *applyTo = nullptr;
        for (QComboBox *c : d.findChildren<QComboBox *>())
            if (c->findText("Selected Objects") >= 0)
                applyTo = c;
        ASSERT_NE(applyTo, nullptr);
        // The list chosen by keys: Tab to it, End for its last entry, Home
        // for its first.
        const auto choose = [applyTo](const char *key, int index) {
            for (int tabs = 0; tabs < 20 && !applyTo->hasFocus(); ++tabs) {
                const QWidget *had = QApplication::focusWidget();
                ASSERT_TRUE(XKey("Tab"));
                ASSERT_TRUE(HandleEventsUntil([had] { return QApplication::focusWidget() != had; }));
            }
            ASSERT_TRUE(applyTo->hasFocus());
            ASSERT_TRUE(XKey(key));
            EXPECT_TRUE(HandleEventsUntil([applyTo, index] { return applyTo->currentIndex() == index; }));
        };
        choose("End", 2);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(HandleEventsUntil([&] { return spacing[0]->text() == "0.00"; }));
        EXPECT_EQ(spacing[1]->text(), "0.00");
        const size_t shown = boxes.size();
        ASSERT_TRUE(XClickButton(d, "&Finish", [&] { return boxes.size() > shown; }));
        told.assign(boxes.begin() + std::ptrdiff_t(shown), boxes.end());
        EXPECT_TRUE(d.isVisible()) << "the page ended with a spacing of 0";
        choose("Home", 0);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(HandleEventsUntil([&] { return spacing[0]->text() == "1000.00"; }));
        EXPECT_EQ(spacing[1]->text(), "1000.00");
        ASSERT_TRUE(XClickClosing(d, "&Finish"));
    });
    ASSERT_TRUE(RunWizard(steps));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "Please correct the value in Dx. This value should be greater than zero and large "
                       "enough to generate a reasonable grid");
    // The spacing the next grid starts from.
    HKEY key{};
    double kept = 0;
    DWORD bytes = sizeof kept;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\KRT\\Gorm 8.0\\Presentations", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(key, "m_dDX", nullptr, nullptr, reinterpret_cast<BYTE *>(&kept), &bytes),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(kept, 1000.0);
    EXPECT_TRUE(gridShown(ScreenWhere("zero_spacing_grid", gridShown))) << "the grid made over the whole map";
}

// A projection scheme the user once finished under the name "Default
// Scheme" is a stored scheme like any other: chosen on the grid wizard's
// projection page, "Edit ..." opens its datum shift, and the datum chosen
// there is kept under its name.
TEST_F(PresentationScreen, AStoredSchemeNamedDefaultSchemeIsEdited)
{
    if (!InChild())
        return;
    ASSERT_TRUE(GridEditorStarted());
    // The scheme as the settings keep it: a key of its name under the
    // engine's schemes, its datums in the values "1" and "2".
    const char *key = "Software\\KRT\\Gorm 8.0\\Presentations\\Schemes\\Default Scheme";
    const auto value = [key](const char *name) {
        HKEY k{};
        char data[261] = {};
        DWORD size = sizeof data - 1;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &k) != ERROR_SUCCESS)
            return std::string("(no key)");
        RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<BYTE *>(data), &size);
        RegCloseKey(k);
        return std::string(data);
    };
    {
        HKEY k{};
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        for (const auto &[name, text] : {std::pair{"1", "WGS-84"}, std::pair{"2", "European_1950"}})
            ASSERT_EQ(RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                                     DWORD(std::strlen(text) + 1)),
                      ERROR_SUCCESS);
        RegCloseKey(k);
    }

    std::string chosen;
    DialogSteps steps;
    ExpectClipboardGrid(steps);
    steps.Expect("Projection Wizard - Which projection?", [](QDialog &d) {
        auto *list = DialogItemAs<QListWidget>(&d, 1198);
        ASSERT_NE(list, nullptr);
        const QList<QListWidgetItem *> mine = list->findItems("Default Scheme", Qt::MatchExactly);
        ASSERT_EQ(mine.size(), 1);
        ASSERT_TRUE(clickListRow(list, list->row(mine.first())));
        ASSERT_TRUE(XClickClosing(d, "Edit ..."));
    });
    steps.Expect("Projection Wizard - Datum Shift ( Step 1 of 4 )", [&chosen](QDialog &d) {
        // The last datum of the "To" list, chosen by keys in its open list.
        auto *to = DialogItemAs<QComboBox>(&d, 1204);
        ASSERT_NE(to, nullptr);
        ASSERT_EQ(to->currentText(), "European_1950");
        ASSERT_TRUE(XClick(to));
        ASSERT_TRUE(XKey("End"));
        ASSERT_TRUE(XKey("Return"));
        ASSERT_TRUE(HandleEventsUntil([to] { return to->currentIndex() == to->count() - 1; }));
        chosen = to->currentText().toStdString();
        ASSERT_TRUE(XClickClosing(d, "Finish"));
    });
    ExpectGridFinished(steps);
    ASSERT_TRUE(RunWizard(steps));
    ASSERT_FALSE(chosen.empty());
    EXPECT_NE(chosen, "European_1950");
    EXPECT_EQ(value("2"), chosen) << "the stored scheme edited and kept";
    EXPECT_EQ(value("1"), "WGS-84");
}

// A grid computed from samples that form no lattice; its page opened again
// from the wizard's current presentations and "&Acquire grid" pressed: the
// page says why the samples are no lattice, and Finish leaves the grid
// shown in its classes' shades as it was computed.
TEST_F(PresentationScreen, ARefusedAcquireLeavesTheComputedGridInItsShades)
{
    if (!InChild())
        return;
    ASSERT_TRUE(GridEditorStarted(true));
    const auto gridShown = GridShownJudge("refused_before");
    ASSERT_NO_FATAL_FAILURE(MakeCopiedGrid());
    boxes.clear();
    ASSERT_TRUE(gridShown(ScreenWhere("refused_grid", gridShown))) << "the grid drawn";

    std::vector<std::string> told;
    DialogSteps again;
    again.Tolerate("Processing. Please wait ...");
    ExpectCurrentGridChosen(again);
    ExpectProjectionFinished(again);
    again.Expect("Presentation wizard - Grid", [&](QDialog &d) {
        const size_t shown = boxes.size();
        ASSERT_TRUE(XClickButton(d, "&Acquire grid", [&] { return boxes.size() > shown; }));
        told.assign(boxes.begin() + std::ptrdiff_t(shown), boxes.end());
        ASSERT_TRUE(XClickClosing(d, "&Finish"));
    });
    ASSERT_TRUE(RunWizard(again));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("The samples do not form a regular lattice", 0), 0u) << told[0];
    boxes.clear();
    const QImage after = ScreenWhere("refused_after", gridShown);
    EXPECT_TRUE(gridShown(after)) << "the grid still in its shades after the refused lattice";
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The grid made again as in the test above; its page opened again from
// the wizard's current presentations, another area chosen in "A&pply to:"
// ("Selected Objects", with nothing selected) and Cancel pressed: the grid
// still shows as it was, the map is not marked modified, and saved again
// its file holds the same bytes.
TEST_F(PresentationScreen, AGridPageCancelledAfterAnotherAreaLeavesTheGrid)
{
    if (!InChild())
        return;
    ASSERT_TRUE(GridEditorStarted());
    const auto gridShown = GridShownJudge("cancel_before");
    ASSERT_NO_FATAL_FAILURE(MakeCopiedGrid());
    // The page may warn of a fine grid when it opens (the map's own
    // spacing); nothing else is said.
    for (const std::string &box : boxes)
        EXPECT_NE(box.find("high grid resolution"), std::string::npos) << box;
    boxes.clear();
    const QImage grid = ScreenWhere("cancel_grid", gridShown);
    ASSERT_TRUE(gridShown(grid)) << "the grid drawn";
    main->InvokeTool(12);
    ASSERT_TRUE(HandleEventsUntil([this] { return !main->CurrentMap()->IsModified(); }));
    // The file's bytes, the time of day the save writes before its version
    // line set aside.
    const auto bytes = [this] {
        QFile f(QString::fromStdString(document));
        QByteArray b = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        const qsizetype version = b.indexOf(" : Version ");
        if (version >= 8)
            b.replace(version - 8, 8, "hh:mm:ss");
        return b;
    };
    const QByteArray saved = bytes();
    ASSERT_FALSE(saved.isEmpty());

    DialogSteps again;
    ExpectCurrentGridChosen(again);
    ExpectProjectionFinished(again);
    again.Expect("Presentation wizard - Grid", [](QDialog &d) {
        QComboBox *applyTo = nullptr;
        for (QComboBox *c : d.findChildren<QComboBox *>())
            if (c->findText("Selected Objects") >= 0)
                applyTo = c;
        ASSERT_NE(applyTo, nullptr);
        ASSERT_EQ(applyTo->currentText(), "Entire Map");
        // To the list by its mnemonic, then End for its last entry.
        ASSERT_TRUE(XKey("alt+p"));
        ASSERT_TRUE(HandleEventsUntil([applyTo] { return applyTo->hasFocus(); }));
        ASSERT_TRUE(XKey("End"));
        ASSERT_TRUE(HandleEventsUntil([applyTo] { return applyTo->currentIndex() == 2; }));
        ASSERT_TRUE(XClickClosing(d, "&Cancel"));
    });
    ASSERT_TRUE(RunWizard(again));
    const QImage after = ScreenWhere("cancel_after", gridShown);
    EXPECT_TRUE(gridShown(after)) << "the grid still drawn after Cancel";
    EXPECT_FALSE(main->CurrentMap()->IsModified()) << "Cancel marked the map modified";
    main->InvokeTool(12);
    EXPECT_TRUE(bytes() == saved) << "the grid saved again differs";
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The pie chart kind made from two copied columns of values. A pie stands
// on the middle of each named square, of the high radius whatever the
// square's total (4 and 8), split by its two values. C, named by no row,
// has no pie.
TEST_F(PresentationScreen, CopiedColumnsMakePiesOfOneSizeSplitByTheValues)
{
    if (!InChild())
        return;
    ASSERT_TRUE(EditorStarted());
    StorePieColours();
    ASSERT_FALSE(HasFatalFailure());
    PiePage();
    CopyToClipboard("ID\tFirst\tSecond\r\nA\t1\t3\r\nB\t6\t2\r\n");
    ASSERT_FALSE(HasFatalFailure());
    DialogSteps steps;
    ExpectPieWalk(steps, "Clipboard");
    ASSERT_TRUE(RunWizard(steps));
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    const auto piesShown = [this](const QImage &shot) {
        return QuarterFirst(shot, 0) && QuarterSecond(shot, 1);
    };
    const QImage shot = ScreenWhere("pies", piesShown);
    EXPECT_TRUE(QuarterFirst(shot, 0)) << "A: 1 and 3, the first slice from three to twelve o'clock";
    EXPECT_TRUE(QuarterSecond(shot, 1)) << "B: 6 and 2, the second slice from six to three o'clock";
    const Slices a = SlicesAt(shot, 0, UpperRight), b = SlicesAt(shot, 1, UpperRight),
                 c = SlicesAt(shot, 2, UpperRight);
    ASSERT_GT(b.Pixels(), 0);
    EXPECT_NEAR(double(a.Pixels()) / b.Pixels(), 1.0, 0.1) << "not graduated: totals 4 and 8 get one radius";
    // The high radius, 5 km, as the screen shows it: the pie's area less
    // its outline.
    const double radius = ScreenOf(0, 0, 5000, 5000).width();
    EXPECT_NEAR(a.Pixels() / (M_PI * radius * radius), 1.0, 0.25) << radius;
    EXPECT_EQ(c.Pixels(), 0) << "no pie on C";
}

// Pies linked to the tests' spreadsheet: a changed cell splits its square's
// pie anew on the screen. A's two values are exchanged one cell at a time
// (1 and 3, then 3 and 3, then 3 and 1) while C's total stays the lowest
// and B's the highest, so that no change of the extremes repaints the whole
// map: each change repaints A's pie by itself.
TEST_F(PresentationScreen, AChangedSpreadsheetCellSplitsItsPieAnew)
{
    if (!InChild())
        return;
    ASSERT_FALSE(HasFatalFailure());
    QTemporaryFile cells;
    ASSERT_TRUE(cells.open());
    cells.write("ID\tFirst\tSecond\r\nA\t1\t3\r\nB\t6\t2\r\nC\t1\t1\r\n");
    cells.close();
    DdeTestServer::Options o;
    o.cells = cells.fileName().toStdString();
    DdeTestServer server(o);
    ASSERT_TRUE(server.Ready());
    StartEditor();
    ASSERT_FALSE(HasFatalFailure());
    StorePieColours();
    ASSERT_FALSE(HasFatalFailure());
    PiePage();

    server.Command("copy 1 1 4 3");
    ASSERT_TRUE(server.WaitLine("copied"));
    const UINT link = RegisterClipboardFormatA("Link");
    ASSERT_TRUE(HandleEventsUntil([link] { return IsClipboardFormatAvailable(link) != 0; }));
    DialogSteps steps;
    ExpectPieWalk(steps, "Excel");
    ASSERT_TRUE(RunWizard(steps));
    ASSERT_TRUE(server.WaitLine("advise"));
    const auto linked = [this](const QImage &shot) {
        return QuarterFirst(shot, 0) && QuarterSecond(shot, 1);
    };
    ASSERT_TRUE(linked(ScreenWhere("linked", linked))) << "A 1 and 3, B 6 and 2";

    server.Command("set 2 2 3");
    ASSERT_TRUE(server.WaitLine("advised"));
    const auto halves = [this](const QImage &shot) {
        const Slices a = SlicesAt(shot, 0, UpperRight);
        return a.second > 100 && std::abs(double(a.first) / a.second - 1.0) <= 0.1 && QuarterSecond(shot, 1);
    };
    EXPECT_TRUE(halves(ScreenWhere("halves", halves))) << "A 3 and 3: two halves";

    server.Command("set 2 3 1");
    ASSERT_TRUE(server.WaitLine("advised"));
    const auto exchanged = [this](const QImage &shot) {
        return QuarterSecond(shot, 0) && QuarterSecond(shot, 1);
    };
    const QImage shot = ScreenWhere("exchanged", exchanged);
    EXPECT_TRUE(QuarterSecond(shot, 0)) << "A 3 and 1: the second slice from six to three o'clock";
    EXPECT_TRUE(QuarterSecond(shot, 1)) << "B unchanged";
    const Slices a = SlicesAt(shot, 0, UpperRight), b = SlicesAt(shot, 1, UpperRight);
    ASSERT_GT(b.Pixels(), 0);
    EXPECT_NEAR(double(a.Pixels()) / b.Pixels(), 1.0, 0.1) << "A's pie keeps its size";
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

} // namespace
