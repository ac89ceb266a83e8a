// A ranges presentation made in the editor through the presentation wizard
// on an X display of the test's own: the main window over the real map
// control opens a map of three identified squares, another program puts
// identifiers and values on the X clipboard (or the tests' spreadsheet
// copies a range with its link), the call the macro line ocx(41) makes
// opens the wizard, and its pages are worked as a user works them. The
// screen, taken from outside with import, shows the squares in the class
// colours; undo clears them, a saved, closed and reopened map keeps them,
// and a changed cell of the spreadsheet recolours its square.
//
// Each test runs itself again as a child on an Xvfb display that it starts
// (the child's platform is the X server's, the clipboard shared with the
// other programs).
#include "editor/shell/documents/map_documents.h"
#include "editor/shell/main/main_form.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/data_folders.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/save_dialog.h"
#include "editor/shell/support/shell_routines.h"
#include "tests/editor/shell/map/map_fixture.h"
#include "tests/support/dde_test_server.h"
#include "tests/support/x_display.h"

#include "platform/clipboard.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char kChild[] = "MAP_PRESENTATION_SCREEN_CHILD";
// The call of the macro line ocx(41): the control's presentation command.
constexpr int32_t kPresentationCommand = 441;
constexpr int32_t kViewAllObjects = 432;
// The class colours the test gives its two intervals (0 to 50, 50 to 100).
const QColor kLowClass(200, 30, 160);
const QColor kHighClass(30, 150, 60);

// --- Working widgets as a user does: clicks and keys delivered to them ---

void clickAt(QWidget *widget, QPoint at)
{
    const QPointF local(at), global(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

template <class W>
W *withText(const QWidget &dialog, const QString &text)
{
    for (W *w : dialog.findChildren<W *>())
        if (w->text() == text && w->isVisible())
            return w;
    return nullptr;
}

bool press(const QWidget &dialog, const QString &text)
{
    QAbstractButton *button = withText<QAbstractButton>(dialog, text);
    EXPECT_TRUE(button && button->isEnabled()) << text.toStdString();
    if (!button || !button->isEnabled())
        return false;
    // A check box takes clicks on its box, at its left.
    clickAt(button,
            qobject_cast<QCheckBox *>(button) ? QPoint(6, button->height() / 2) : button->rect().center());
    return true;
}

// Types into the field that the label names (its mnemonic's field), over
// what it held.
bool typeInto(const QWidget &dialog, const QString &label, const QString &text)
{
    const QLabel *l = withText<QLabel>(dialog, label);
    auto *field = l ? qobject_cast<QLineEdit *>(l->buddy()) : nullptr;
    EXPECT_TRUE(field) << label.toStdString();
    if (!field)
        return false;
    field->setFocus();
    field->selectAll();
    for (const QChar c : text) {
        const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : c.toUpper().unicode();
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &down);
        QApplication::sendEvent(field, &up);
    }
    return field->text() == text;
}

bool clickTreeItem(QTreeWidget *tree, QTreeWidgetItem *item)
{
    if (!tree || !item)
        return false;
    tree->scrollToItem(item);
    clickAt(tree->viewport(), tree->visualItemRect(item).center());
    return true;
}

bool clickListRow(QListWidget *list, int row)
{
    if (!list || row < 0 || row >= list->count())
        return false;
    list->scrollToItem(list->item(row));
    clickAt(list->viewport(), list->visualItemRect(list->item(row)).center());
    return list->currentRow() == row;
}

// The dialogs that show, each handed to the step that expects it by its
// caption once it is shown; a dialog nobody expects is cancelled and noted.
class DialogSteps : public QObject {
public:
    DialogSteps() { qApp->installEventFilter(this); }
    ~DialogSteps() override { qApp->removeEventFilter(this); }

    void Expect(const QString &caption, std::function<void(QDialog &)> step)
    {
        steps_.push_back({caption, std::move(step)});
    }
    bool AllTaken() const { return steps_.empty(); }
    std::vector<std::string> unexpected;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (event->type() == QEvent::Show && dialog && dialog->isWindow()) {
            QPointer<QDialog> shown(dialog);
            QMetaObject::invokeMethod(
                this,
                [this, shown] {
                    if (shown && shown->isVisible())
                        take(*shown);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    void take(QDialog &dialog)
    {
        if (steps_.empty() || steps_.front().first != dialog.windowTitle()) {
            unexpected.push_back(dialog.windowTitle().toStdString());
            dialog.reject();
            return;
        }
        const std::function<void(QDialog &)> step = std::move(steps_.front().second);
        steps_.pop_front();
        QPointer<QDialog> open(&dialog);
        step(dialog);
        // A step that failed before it closed its dialog must not leave the
        // wizard waiting.
        if (open && open->isVisible()) {
            ADD_FAILURE() << "the step left \"" << open->windowTitle().toStdString() << "\" open";
            open->reject();
        }
    }

    std::deque<std::pair<QString, std::function<void(QDialog &)>>> steps_;
};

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

class PresentationScreen : public ::testing::Test {
protected:
    // Runs this test again in a child on a display of its own; true in the
    // child, which then does the work.
    bool InChild()
    {
        if (std::getenv(kChild))
            return true;
        const QStringList missing = TestXDisplay::MissingTools({"xclip"});
        if (!missing.isEmpty()) {
            ADD_FAILURE() << missing.join(' ').toStdString() << " missing (scripts/setup.sh installs it)";
            return false;
        }
        TestXDisplay display;
        const std::string error = display.Start(QProcessEnvironment::systemEnvironment());
        if (!error.empty()) {
            ADD_FAILURE() << error;
            return false;
        }
        QProcessEnvironment env = display.Environment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert(kChild, "1");
        // The X platform plug-in's libraries keep memory to their exit.
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        const ::testing::TestInfo *me = ::testing::UnitTest::GetInstance()->current_test_info();
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QFile::symLinkTarget("/proc/self/exe"),
                    {QString("--gtest_filter=%1.%2").arg(me->test_suite_name(), me->name())});
        EXPECT_TRUE(child.waitForFinished(600000));
        const std::string out = QString::fromLocal8Bit(child.readAll()).toStdString();
        EXPECT_EQ(child.exitCode(), 0) << out;
        EXPECT_NE(out.find("[  PASSED  ] 1 test."), std::string::npos) << out;
        return false;
    }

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
        const std::string why = RegisterControl(ControlKind::Real);
        ASSERT_EQ(why, "");
        previousBox = SetMessageBoxHook([this](const MessageBoxRequest &r) {
            boxes.push_back(r.text);
            return IDOK;
        });
        previousFile = SetFileDialogHook([this](const FileDialogRequest &) { return openAnswer; });
        previousSave =
            SetSaveDialogHook([](const SaveDialogRequest &) -> std::optional<std::string> { return {}; });
        previousLaunch = SetShellLaunchHook([](const ShellLaunch &) { return true; });
        // The page template of new maps.
        std::filesystem::create_directories(Path("folders/common/") + kEditorFolderTail);
        {
            QWidget tab;
            TPMap blank(&tab);
            ASSERT_TRUE(blank.Save(Path("folders/common/") + kEditorFolderTail + "P.mpd"));
        }
        document = MakeFixture();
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

    // Three squares side by side with the identifiers A, B and C, on an
    // unfilled layer.
    std::string MakeFixture()
    {
        const std::string file = Path("squares.mpd");
        QWidget tab;
        TPMap map(&tab);
        const IKrtObject layer = map.NewLayer("Land", 100);
        int32_t x = 0;
        for (const char *id : {"A", "B", "C"}) {
            const IKrtPoly poly = IKrtPoly::New();
            for (auto [dx, dy] : {std::pair{0, 0}, {30000, 0}, {30000, 30000}, {0, 30000}})
                poly.Points().AddXY(x + dx, dy);
            poly.PutIsPolyline(false);
            const IKrtObject square = map.AddPoly(poly, layer);
            EXPECT_TRUE(map.Idents.SetID(square, id, false)) << id;
            x += 40000;
        }
        EXPECT_TRUE(map.Save(file));
        return file;
    }

    // The main window, maximised, with the document, once its first map is
    // painted; the view shows all objects.
    void StartEditor()
    {
        main = std::make_unique<TfrmMain>(std::vector<std::string>{document});
        main->CreateForms();
        bool painted = false;
        main->WhenFirstMapPainted([&] { painted = true; });
        main->showMaximized();
        main->DelayedInit();
        ASSERT_TRUE(HandleEventsUntil([&] { return painted; })) << "the first map was painted";
        ASSERT_NE(main->CurrentMap(), nullptr);
        main->CurrentMap()->SetCommand(kViewAllObjects);
    }

    static bool HandleEventsUntil(const std::function<bool()> &done, int guardMs = 120000)
    {
        QDeadlineTimer guard(guardMs);
        while (!done() && !guard.hasExpired())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return done();
    }

    // The screen as import takes it from the X server, kept for review in
    // the build's folder presentation_screens.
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

    // Screens are taken, each once the map's picture is complete, until
    // one satisfies the condition; the last one taken.
    QImage ScreenWhere(const std::string &name, const std::function<bool(const QImage &)> &condition)
    {
        QImage shot;
        HandleEventsUntil([&] {
            TPMap *map = main->CurrentMap();
            if (!map || !map->PictureComplete())
                return false;
            shot = Screenshot(name);
            return !shot.isNull() && condition(shot);
        });
        return shot;
    }

    static bool Coloured(const QImage &shot)
    {
        const Patch low = patchOf(shot, kLowClass), high = patchOf(shot, kHighClass);
        return low.pixels > 400 && high.pixels > 400;
    }
    static bool Plain(const QImage &shot)
    {
        return patchOf(shot, kLowClass).pixels < 20 && patchOf(shot, kHighClass).pixels < 20;
    }

    // The wizard's pages as a user works them: the column of values of the
    // topic, Ranges, a new attribute set of two intervals coloured low and
    // high and made the default, Finish.
    void ExpectWizardWalk(DialogSteps &steps, const QString &topic)
    {
        steps.Expect("Presentation Wizard - Which Topics ?", [topic](QDialog &d) {
            auto *tree = d.findChild<QTreeWidget *>();
            ASSERT_NE(tree, nullptr);
            QPushButton *next = withText<QPushButton>(d, "Next");
            ASSERT_NE(next, nullptr);
            EXPECT_FALSE(next->isEnabled()) << "nothing chosen yet";
            const QList<QTreeWidgetItem *> topics =
                tree->findItems(topic, Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_EQ(topics.size(), 1) << topic.toStdString();
            QTreeWidgetItem *values = nullptr;
            for (int k = 0; k < topics[0]->childCount(); ++k)
                if (topics[0]->child(k)->text(0) == "Value")
                    values = topics[0]->child(k);
            ASSERT_TRUE(clickTreeItem(tree, values));
            press(d, "Next");
        });
        steps.Expect("Presentation Wizard - Which Presentation ?", [](QDialog &d) {
            QAbstractButton *ranges = nullptr;
            for (QAbstractButton *b : d.findChildren<QAbstractButton *>())
                if (b->toolTip() == "Ranges")
                    ranges = b;
            ASSERT_NE(ranges, nullptr);
            EXPECT_FALSE(ranges->icon().isNull()) << "the kind's picture";
            clickAt(ranges, ranges->rect().center());
            EXPECT_TRUE(ranges->isChecked());
            press(d, "Next >");
        });
        // New... opens the attribute-set dialog, whose Colour... opens the
        // colour dialog: the steps of dialogs opened from a step come while
        // it runs.
        steps.Expect("Presentation Wizard - Ranges", [](QDialog &d) {
            press(d, "&New...");
            auto *sets = d.findChild<QListWidget *>();
            ASSERT_NE(sets, nullptr);
            const QList<QListWidgetItem *> made = sets->findItems("two classes", Qt::MatchEndsWith);
            ASSERT_EQ(made.size(), 1);
            const int row = sets->row(made[0]);
            EXPECT_TRUE(clickListRow(sets, row));
            press(d, "&Use as default");
            // The list is drawn again with the new default's mark.
            ASSERT_NE(sets->item(row), nullptr);
            EXPECT_EQ(sets->item(row)->text(), "*  two classes");
            press(d, "Finish");
        });
        steps.Expect("Attribute Set", [](QDialog &d) {
            EXPECT_TRUE(typeInto(d, "&Attribute:", "two classes"));
            EXPECT_TRUE(typeInto(d, "Number of inter&vals:", "2"));
            EXPECT_TRUE(typeInto(d, "&from:", "0"));
            EXPECT_TRUE(typeInto(d, "&to:", "100"));
            press(d, "Suggest Int&ervals");
            auto *list = d.findChild<QListWidget *>();
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->count(), 2);
            for (int row : {0, 1}) {
                EXPECT_TRUE(clickListRow(list, row));
                press(d, "&Colour...");
            }
            press(d, "OK");
        });
        auto chooseColour = [](const QColor &colour) {
            return [colour](QDialog &d) {
                auto *chooser = d.findChild<QColorDialog *>();
                auto *buttons = d.findChild<QDialogButtonBox *>();
                ASSERT_TRUE(chooser && buttons);
                chooser->setCurrentColor(colour);
                QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
                clickAt(ok, ok->rect().center());
            };
        };
        steps.Expect("Color", chooseColour(kLowClass));
        steps.Expect("Color", chooseColour(kHighClass));
    }

    // Runs the presentation command as the macro line does, the wizard
    // worked by the steps; true when every step was taken.
    bool RunWizard(DialogSteps &steps)
    {
        main->CurrentMap()->RunCommand(kPresentationCommand);
        EXPECT_TRUE(steps.unexpected.empty()) << steps.unexpected.front();
        return steps.AllTaken();
    }

    QTemporaryDir dir;
    std::string document;
    std::unique_ptr<TfrmMain> main;
    std::vector<std::string> boxes;
    std::optional<std::string> openAnswer;
    MessageBoxHook previousBox;
    FileDialogHook previousFile;
    SaveDialogHook previousSave;
    ShellLaunchHook previousLaunch;
};

TEST_F(PresentationScreen, ClipboardColumnsMakeAPresentationThatUndoesAndIsSaved)
{
    if (!InChild())
        return;
    ASSERT_FALSE(HasFatalFailure());
    StartEditor();
    ASSERT_FALSE(HasFatalFailure());
    const QImage before = ScreenWhere("before", Plain);
    ASSERT_FALSE(before.isNull());

    // Another program copies identifiers and values (tab separated, CR LF
    // lines): A in the low class, B in the high one, C in none.
    QProcess xclip;
    xclip.start("xclip", {"-selection", "clipboard", "-i"});
    ASSERT_TRUE(xclip.waitForStarted(30000));
    xclip.write("ID\tValue\r\nA\t10\r\nB\t70\r\nC\t150\r\n");
    xclip.closeWriteChannel();
    ASSERT_TRUE(xclip.waitForFinished(30000));
    ASSERT_TRUE(HandleEventsUntil([] { return IsClipboardFormatAvailable(CF_TEXT) != 0; }));

    DialogSteps steps;
    ExpectWizardWalk(steps, "Clipboard");
    ASSERT_TRUE(RunWizard(steps));
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    const QImage coloured = ScreenWhere("coloured", Coloured);
    ASSERT_TRUE(Coloured(coloured)) << "the squares A and B in their classes' colours";
    const Patch low = patchOf(coloured, kLowClass), high = patchOf(coloured, kHighClass);
    EXPECT_LT(low.meanX, high.meanX) << "A, the low class, lies left of B";
    EXPECT_NEAR(double(low.pixels) / high.pixels, 1.0, 0.2) << "two squares of one size";

    // Undo takes the presentation back as one step.
    EXPECT_EQ(main->FormKeyDown('Z', Qt::ControlModifier), 0);
    EXPECT_TRUE(Plain(ScreenWhere("undone", Plain))) << "no class colours after undo";
    EXPECT_EQ(main->FormKeyDown('Y', Qt::ControlModifier), 0);
    EXPECT_TRUE(Coloured(ScreenWhere("redone", Coloured)));

    // Saved, closed and opened again: the classes are still shown.
    main->InvokeTool(12);
    main->MapPages().Bar().OnCloseGlyph();
    ASSERT_TRUE(HandleEventsUntil([&] {
        return main->MapPages().TabCount() == 0 || main->MapPages().ActiveTab()->Info().FullName != document;
    }));
    openAnswer = document;
    main->InvokeTool(11);
    ASSERT_TRUE(HandleEventsUntil([&] {
        TMapTab *tab = main->MapPages().ActiveTab();
        return tab && tab->Info().FullName == document && main->CurrentMap();
    }));
    main->CurrentMap()->SetCommand(kViewAllObjects);
    const QImage reopened = ScreenWhere("reopened", Coloured);
    EXPECT_TRUE(Coloured(reopened)) << "the reopened map shows the classes";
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
    const QImage coloured = ScreenWhere("sheet_coloured", Coloured);
    ASSERT_TRUE(Coloured(coloured));
    const Patch high = patchOf(coloured, kHighClass);

    // B's value falls into the low class: its square takes the low colour,
    // and no square keeps the high one.
    server.Command("set 3 2 20");
    ASSERT_TRUE(server.WaitLine("advised"));
    const QImage changed = ScreenWhere(
        "sheet_changed", [](const QImage &shot) { return patchOf(shot, kHighClass).pixels < 20; });
    EXPECT_LT(patchOf(changed, kHighClass).pixels, 20);
    EXPECT_NEAR(double(patchOf(changed, kLowClass).pixels) / high.pixels, 2.0, 0.4) << "A and B low";
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

} // namespace
