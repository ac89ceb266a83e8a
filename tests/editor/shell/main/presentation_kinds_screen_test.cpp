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
#include "editor/shell/documents/map_documents.h"
#include "editor/shell/main/main_form.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/data_folders.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/save_dialog.h"
#include "editor/shell/support/shell_routines.h"
#include "tests/editor/shell/map/map_fixture.h"
#include "tests/support/x_display_child.h"

#include "platform/clipboard.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char kChild[] = "MAP_PRESENTATION_KINDS_CHILD";
// The control's presentation command, as the macro line ocx(41) calls it,
// and its command that shows every object.
constexpr int32_t kPresentationCommand = 441;
constexpr int32_t kViewAllObjects = 432;
// The squares' values: identifiers, "Value" and "Share".
constexpr char kRows[] = "ID\tValue\tShare\r\nA\t10\t5\r\nB\t70\t20\r\nC\t150\t30\r\n";
// The squares: metres on a map whose page prints at 1:2500 (a new map's),
// so that sizes given on the printed page (points, centimetres) show.
constexpr int32_t kSide = 300, kStep = 400;
// Where the topics page's tree marks a selected item (its selection is its
// own, not the tree widget's).
constexpr int kTreeSelectedMark = Qt::UserRole + 0x51;
// The colours the pages are given.
const QColor kFirst(200, 30, 160);
const QColor kSecond(30, 150, 60);

bool handleEventsUntil(const std::function<bool()> &done, int guardMs = 60000)
{
    QDeadlineTimer guard(guardMs);
    while (!done() && !guard.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// --- Input from outside: xdotool, run while this program goes on handling
// its events (the dialogs it works are this program's own) ---

bool xdotool(const QStringList &args)
{
    QProcess p;
    p.start("xdotool", args);
    if (!p.waitForStarted(30000))
        return false;
    handleEventsUntil([&p] { return p.state() == QProcess::NotRunning; });
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A left click at a point of a widget (its centre by default).
bool click(QWidget *w, QPoint at = QPoint(-1, -1), const QStringList &modifiers = {})
{
    EXPECT_TRUE(w && w->isVisible());
    if (!w || !w->isVisible())
        return false;
    const QPoint p = w->mapToGlobal(at.x() < 0 ? w->rect().center() : at);
    QStringList args{"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())};
    for (const QString &m : modifiers)
        args << "keydown" << m;
    args << "click"
         << "1";
    for (const QString &m : modifiers)
        args << "keyup" << m;
    return xdotool(args);
}

// Keys typed into the widget that has the focus.
bool typeKeys(const QString &text) { return xdotool({"type", "--delay", "30", text}); }
bool pressKey(const QString &key) { return xdotool({"key", key}); }

// A field given the focus by a click, emptied and typed into; true once it
// shows the text.
bool typeInto(QLineEdit *field, const QString &text)
{
    if (!click(field) || !pressKey("ctrl+a") || !typeKeys(text))
        return false;
    return handleEventsUntil([&] { return field->text() == text; });
}

template <class W>
W *shown(const QWidget &dialog, const QString &text)
{
    for (W *w : dialog.findChildren<W *>())
        if (w->text() == text && w->isVisible())
            return w;
    return nullptr;
}

// Clicks the button of that text and waits until what it does is done.
bool clickButton(const QWidget &dialog, const QString &text, const std::function<bool()> &done = {})
{
    QAbstractButton *b = shown<QAbstractButton>(dialog, text);
    EXPECT_TRUE(b && b->isEnabled()) << text.toStdString();
    if (!b || !b->isEnabled() || !click(b))
        return false;
    return !done || handleEventsUntil(done);
}

// --- The dialogs as they show, each handed to the step that expects its
// caption; one nobody expects is cancelled and noted ---

class PageSteps : public QObject {
public:
    PageSteps() { qApp->installEventFilter(this); }
    ~PageSteps() override { qApp->removeEventFilter(this); }
    void Then(const QString &caption, std::function<void(QDialog &)> step)
    {
        steps_.push_back({caption, std::move(step)});
    }
    size_t Left() const { return steps_.size(); }
    std::vector<std::string> unexpected;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (event->type() == QEvent::Show && dialog && dialog->isWindow()) {
            const QPointer<QDialog> d(dialog);
            QMetaObject::invokeMethod(
                this, [this, d] { work(d); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void work(const QPointer<QDialog> &d)
    {
        // Input goes to the dialog once the window manager made it active.
        if (!d || !handleEventsUntil([&d] { return !d || d->isActiveWindow(); }) || !d)
            return;
        if (steps_.empty() || steps_.front().first != d->windowTitle()) {
            unexpected.push_back(d->windowTitle().toStdString());
            d->reject();
            return;
        }
        auto step = std::move(steps_.front().second);
        steps_.erase(steps_.begin());
        step(*d);
        if (d && d->isVisible()) {
            ADD_FAILURE() << "\"" << d->windowTitle().toStdString() << "\" was left open";
            d->reject();
        }
    }
    std::vector<std::pair<QString, std::function<void(QDialog &)>>> steps_;
};

// The colour dialog of the kinds' pages answered with a colour typed as
// "#rrggbb" and OK.
void chooseColour(PageSteps &steps, const QColor &colour)
{
    steps.Then("Select Color", [colour](QDialog &d) {
        auto *chooser = qobject_cast<QColorDialog *>(&d);
        auto *buttons = d.findChild<QDialogButtonBox *>();
        QLineEdit *html = nullptr;
        for (QLineEdit *e : d.findChildren<QLineEdit *>())
            if (e->text().startsWith('#') && e->isVisible())
                html = e;
        ASSERT_TRUE(chooser && buttons && html);
        ASSERT_TRUE(typeInto(html, colour.name()));
        ASSERT_TRUE(pressKey("Tab"));
        ASSERT_TRUE(handleEventsUntil([&] { return chooser->currentColor() == colour; }));
        ASSERT_TRUE(click(buttons->button(QDialogButtonBox::Ok)));
        ASSERT_TRUE(handleEventsUntil([&d] { return !d.isVisible(); }));
    });
}

// --- The screen ---

bool near(QRgb p, const QColor &c)
{
    return std::abs(qRed(p) - c.red()) <= 6 && std::abs(qGreen(p) - c.green()) <= 6 &&
           std::abs(qBlue(p) - c.blue()) <= 6;
}

// The pixels of a colour (or, with dark, of near-black) inside each of the
// three squares' screen rectangles.
using Counts = std::array<int, 3>;

class PresentationKindsScreen : public ::testing::Test {
protected:
    bool InChild() { return RunTestOnOwnDisplay(kChild, {"xclip", "xdotool"}); }

    void SetUp() override
    {
#ifndef MAP_REAL_CONTROL
        GTEST_SKIP() << "the build has no real control";
#endif
        if (!std::getenv(kChild))
            return;
        ASSERT_TRUE(dir.isValid());
        setenv("MAP_REGISTRY_DIR", Path("registry").c_str(), 1);
        setenv("MAP_PROFILE_DIR", Path("profiles").c_str(), 1);
        setenv("MAP_ATTRIBUTE_DIR", Path("").c_str(), 1);
        setenv(kEditorFoldersVariable, Path("folders").c_str(), 1);
        ASSERT_EQ(RegisterControl(ControlKind::Real), "");
        previousBox = SetMessageBoxHook([this](const MessageBoxRequest &r) {
            boxes.push_back(r.text);
            return IDOK;
        });
        previousFile = SetFileDialogHook([this](const FileDialogRequest &) { return openAnswer; });
        previousSave =
            SetSaveDialogHook([](const SaveDialogRequest &) -> std::optional<std::string> { return {}; });
        previousLaunch = SetShellLaunchHook([](const ShellLaunch &) { return true; });
        std::filesystem::create_directories(Path("folders/common/") + kEditorFolderTail);
        {
            QWidget tab;
            TPMap blank(&tab);
            ASSERT_TRUE(blank.Save(Path("folders/common/") + kEditorFolderTail + "P.mpd"));
        }
        document = Path("squares.mpd");
        QWidget tab;
        TPMap map(&tab);
        const IKrtObject layer = map.NewLayer("Land", 100);
        for (int k = 0; k < 3; ++k) {
            const IKrtPoly poly = IKrtPoly::New();
            for (auto [dx, dy] : {std::pair{0, 0}, {kSide, 0}, {kSide, kSide}, {0, kSide}})
                poly.Points().AddXY(k * kStep + dx, dy);
            poly.PutIsPolyline(false);
            ASSERT_TRUE(map.Idents.SetID(map.AddPoly(poly, layer), std::string(1, char('A' + k)), false));
        }
        ASSERT_TRUE(map.Save(document));
    }
    void TearDown() override
    {
        if (IsSkipped() || !std::getenv(kChild))
            return;
        main.reset();
        SetMessageBoxHook(previousBox);
        SetFileDialogHook(previousFile);
        SetSaveDialogHook(previousSave);
        SetShellLaunchHook(previousLaunch);
        for (const char *v :
             {"MAP_REGISTRY_DIR", "MAP_PROFILE_DIR", "MAP_ATTRIBUTE_DIR", kEditorFoldersVariable})
            unsetenv(v);
    }
    std::string Path(const std::string &name) const { return (dir.path() + "/").toStdString() + name; }

    void StartEditor()
    {
        main = std::make_unique<TfrmMain>(std::vector<std::string>{document});
        main->CreateForms();
        bool painted = false;
        main->WhenFirstMapPainted([&] { painted = true; });
        main->showMaximized();
        main->DelayedInit();
        ASSERT_TRUE(handleEventsUntil([&] { return painted; }, 120000)) << "the first map was painted";
        ASSERT_NE(main->CurrentMap(), nullptr);
        main->CurrentMap()->SetCommand(kViewAllObjects);
    }

    // The screen as import takes it, kept in the build's folder
    // presentation_screens.
    QImage Screenshot(const std::string &name) const
    {
        const QString folder = QCoreApplication::applicationDirPath() + "/../presentation_screens/" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        QDir().mkpath(folder);
        const QString file = folder + "/" + QString::fromStdString(name) + ".png";
        QProcess import;
        import.start("import", {"-window", "root", file});
        if (!import.waitForFinished(60000) || import.exitCode() != 0)
            return {};
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }

    // The squares' rectangles on the screen, from where the map's window
    // shows map points.
    std::array<QRect, 3> Squares() const
    {
        TPMap *map = main->CurrentMap();
        QWidget *widget = map->Widget();
        const IKrtPoint window = IKrtPoint::New(), at = IKrtPoint::New();
        auto mapOf = [&](int x, int y) {
            window.Putx(x);
            window.Puty(y);
            map->Control().WindowToMap(window, at);
            return QPointF(at.x(), at.y());
        };
        const QPointF origin = mapOf(0, 0), far = mapOf(1000, 1000);
        const double sx = 1000.0 / (far.x() - origin.x()), sy = 1000.0 / (far.y() - origin.y());
        auto screen = [&](double x, double y) {
            return widget->mapToGlobal(QPoint(int((x - origin.x()) * sx), int((y - origin.y()) * sy)));
        };
        std::array<QRect, 3> out;
        for (int k = 0; k < 3; ++k)
            out[size_t(k)] = QRect(screen(k * kStep, 0), screen(k * kStep + kSide, kSide)).normalized();
        return out;
    }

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

    // Screens taken once the map's picture is complete, until one satisfies
    // the condition; the last one.
    QImage ScreenWhere(const std::string &name, const std::function<bool(const QImage &)> &condition)
    {
        QImage shot;
        handleEventsUntil(
            [&] {
                TPMap *map = main->CurrentMap();
                if (!map || !map->PictureComplete())
                    return false;
                shot = Screenshot(name);
                return !shot.isNull() && condition(shot);
            },
            120000);
        return shot;
    }

    // The topics page: the clipboard topic's columns chosen (the first by a
    // click, the others with Ctrl held), Next; then the kind's picture
    // button and Next.
    static void ChooseColumnsAndKind(PageSteps &steps, const QStringList &columns, const QString &kind)
    {
        steps.Then("Presentation Wizard - Which Topics ?", [columns](QDialog &d) {
            auto *tree = d.findChild<QTreeWidget *>();
            ASSERT_NE(tree, nullptr);
            const QList<QTreeWidgetItem *> topics =
                tree->findItems("Clipboard", Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_EQ(topics.size(), 1);
            for (int i = 0; i < columns.size(); ++i) {
                QTreeWidgetItem *item = nullptr;
                for (int k = 0; k < topics[0]->childCount(); ++k)
                    if (topics[0]->child(k)->text(0) == columns[i])
                        item = topics[0]->child(k);
                ASSERT_NE(item, nullptr) << columns[i].toStdString();
                tree->scrollToItem(item);
                ASSERT_TRUE(click(tree->viewport(), tree->visualItemRect(item).center(),
                                  i == 0 ? QStringList{} : QStringList{"ctrl"}));
                ASSERT_TRUE(handleEventsUntil([item] { return item->data(0, kTreeSelectedMark).toBool(); }))
                    << columns[i].toStdString();
            }
            ASSERT_TRUE(clickButton(d, "Next", [&d] { return !d.isVisible(); }));
        });
        steps.Then("Presentation Wizard - Which Presentation ?", [kind](QDialog &d) {
            QAbstractButton *picture = nullptr;
            for (QAbstractButton *b : d.findChildren<QAbstractButton *>())
                if (b->toolTip() == kind)
                    picture = b;
            ASSERT_NE(picture, nullptr) << kind.toStdString();
            ASSERT_TRUE(click(picture));
            ASSERT_TRUE(handleEventsUntil([picture] { return picture->isChecked(); }));
            ASSERT_TRUE(clickButton(d, "Next >", [&d] { return !d.isVisible(); }));
        });
    }

    // The kind made through the wizard from the copied rows; the screen
    // before and with it. The picture's counts per square must satisfy
    // shows (and the screen without it must not), through undo, redo,
    // saving, closing and opening again.
    void MakeAndFollow(const std::function<void(PageSteps &)> &pages,
                       const std::function<Counts(const QImage &)> &counts,
                       const std::function<bool(const Counts &)> &shows)
    {
        StartEditor();
        ASSERT_FALSE(HasFatalFailure());
        auto without = [&](const QImage &shot) { return !shows(counts(shot)); };
        baseline = ScreenWhere("before", without);
        ASSERT_FALSE(baseline.isNull());

        QProcess xclip;
        xclip.start("xclip", {"-selection", "clipboard", "-i"});
        ASSERT_TRUE(xclip.waitForStarted(30000));
        xclip.write(kRows);
        xclip.closeWriteChannel();
        ASSERT_TRUE(xclip.waitForFinished(30000));
        ASSERT_TRUE(handleEventsUntil([] { return IsClipboardFormatAvailable(CF_TEXT) != 0; }));

        PageSteps steps;
        pages(steps);
        main->CurrentMap()->RunCommand(kPresentationCommand);
        EXPECT_TRUE(steps.unexpected.empty()) << steps.unexpected.front();
        ASSERT_EQ(steps.Left(), 0u) << "every page was answered";
        EXPECT_TRUE(boxes.empty()) << boxes.front();

        auto with = [&](const QImage &shot) { return shows(counts(shot)); };
        const QImage made = ScreenWhere("made", with);
        ASSERT_TRUE(with(made)) << "the presentation on the screen";
        const Counts first = counts(made);

        EXPECT_EQ(main->FormKeyDown('Z', Qt::ControlModifier), 0);
        EXPECT_TRUE(without(ScreenWhere("undone", without))) << "undo took it away";
        EXPECT_EQ(main->FormKeyDown('Y', Qt::ControlModifier), 0);
        const QImage redone = ScreenWhere("redone", with);
        EXPECT_TRUE(with(redone)) << "redo brought it back";
        EXPECT_EQ(counts(redone), first);

        main->InvokeTool(12); // save
        main->MapPages().Bar().OnCloseGlyph();
        ASSERT_TRUE(handleEventsUntil([&] {
            return main->MapPages().TabCount() == 0 ||
                   main->MapPages().ActiveTab()->Info().FullName != document;
        }));
        openAnswer = document;
        main->InvokeTool(11); // open
        ASSERT_TRUE(handleEventsUntil([&] {
            TMapTab *tab = main->MapPages().ActiveTab();
            return tab && tab->Info().FullName == document && main->CurrentMap();
        }));
        main->CurrentMap()->SetCommand(kViewAllObjects);
        const QImage reopened = ScreenWhere("reopened", with);
        ASSERT_TRUE(with(reopened)) << "the reopened map shows it";
        const Counts again = counts(reopened);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(again[k], first[k], 2 + first[k] / 20) << "square " << k << " as before";
        EXPECT_TRUE(boxes.empty()) << boxes.front();
    }

    static bool Increasing(const Counts &c) { return c[0] > 0 && c[0] < c[1] && c[1] < c[2]; }

    QTemporaryDir dir;
    std::string document;
    // The screen before the presentation was made.
    QImage baseline;
    std::unique_ptr<TfrmMain> main;
    std::vector<std::string> boxes;
    std::optional<std::string> openAnswer;
    MessageBoxHook previousBox;
    FileDialogHook previousFile;
    SaveDialogHook previousSave;
    ShellLaunchHook previousLaunch;
};

TEST_F(PresentationKindsScreen, DotDensityScattersOneDotPerValue)
{
    if (!InChild())
        return;
    ASSERT_FALSE(HasFatalFailure());
    MakeAndFollow(
        [](PageSteps &steps) {
            ChooseColumnsAndKind(steps, {"Value"}, "Dot Density");
            steps.Then("Presentation Wizard - DotDens", [&steps](QDialog &d) {
                chooseColour(steps, kFirst);
                const size_t left = steps.Left();
                ASSERT_TRUE(clickButton(d, "Change", [&] { return steps.Left() < left; }));
                QLineEdit *value = nullptr;
                for (QLineEdit *e : d.findChildren<QLineEdit *>())
                    if (e->text() == "1.00")
                        value = e;
                ASSERT_NE(value, nullptr) << "the value per dot";
                ASSERT_TRUE(typeInto(value, "2"));
                ASSERT_TRUE(clickButton(d, "Finish", [&d] { return !d.isVisible(); }));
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
        [](PageSteps &steps) {
            ChooseColumnsAndKind(steps, {"Value", "Share"}, "Pie Chart");
            steps.Then("Presentation Wizard - Pie", [&steps](QDialog &d) {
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
                    ASSERT_TRUE(click(preview, slice.at));
                    QAbstractButton *colour = shown<QAbstractButton>(d, "&Colour");
                    ASSERT_TRUE(handleEventsUntil([colour] { return colour && colour->isEnabled(); }))
                        << "a slice is selected";
                    chooseColour(steps, slice.colour);
                    const size_t left = steps.Left();
                    ASSERT_TRUE(clickButton(d, "&Colour", [&] { return steps.Left() < left; }));
                }
                // The low diameter, so that the smallest total still gets a pie.
                QLineEdit *low = nullptr;
                for (QLineEdit *e : d.findChildren<QLineEdit *>())
                    if (e->objectName() == "1083")
                        low = e;
                ASSERT_TRUE(low && low->isEnabled());
                ASSERT_TRUE(typeInto(low, "0.4"));
                ASSERT_TRUE(clickButton(d, "Finish", [&d] { return !d.isVisible(); }));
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
        [](PageSteps &steps) {
            ChooseColumnsAndKind(steps, {"Value"}, "Scaled Symbols");
            steps.Then("Presentation Wizard - Scaled Symbols", [&steps](QDialog &d) {
                chooseColour(steps, kSecond);
                const size_t left = steps.Left();
                ASSERT_TRUE(clickButton(d, "Colour", [&] { return steps.Left() < left; }));
                ASSERT_TRUE(clickButton(d, "Finish", [&d] { return !d.isVisible(); }));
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
        [](PageSteps &steps) {
            ChooseColumnsAndKind(steps, {"Value", "Share"}, "Text");
            steps.Then("Presentation Wizard - Text", [](QDialog &d) {
                QAbstractButton *centre = shown<QAbstractButton>(d, "Center");
                ASSERT_NE(centre, nullptr);
                ASSERT_TRUE(click(centre, QPoint(6, centre->height() / 2)));
                ASSERT_TRUE(handleEventsUntil([centre] { return centre->isChecked(); }));
                ASSERT_TRUE(clickButton(d, "Finish", [&d] { return !d.isVisible(); }));
            });
        },
        [this](const QImage &shot) {
            // Dark pixels inside the squares that were not dark before (the
            // squares' outlines and the page's frame are).
            auto dark = [](QRgb p) { return qRed(p) < 90 && qGreen(p) < 90 && qBlue(p) < 90; };
            if (baseline.size() != shot.size())
                return Counts{};
            return CountsOf(shot, [&](QRgb p, QPoint at) { return dark(p) && !dark(baseline.pixel(at)); });
        },
        [](const Counts &c) { return c[0] > 10 && c[1] > 10 && c[2] > 10; });
}

} // namespace
