// The editor's main window over the real map control on an X display of
// the test's own (Xvfb with openbox), worked from outside as a user works
// it: xdotool clicks and types into the dialogs as they show, xclip puts
// text on the clipboard, and import takes the screen.
//
// A test runs itself again as a child on the display it starts (InChild);
// the child's platform is the X server's, its clipboard and input shared
// with xclip and xdotool.
#pragma once

#include "editor/shell/documents/map_documents.h"
#include "editor/main/main_form.h"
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
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPointF>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace editor_screen {

// Set in the child's environment.
inline constexpr char kChild[] = "MAP_EDITOR_SCREEN_CHILD";
// Where the topics page's tree marks a selected item (its selection is its
// own, not the tree widget's).
inline constexpr int kTreeSelectedMark = Qt::UserRole + 0x51;

// Handles this program's events until done, or until the guard expires;
// done's answer.
inline bool HandleEventsUntil(const std::function<bool()> &done, int guardMs = 120000)
{
    QDeadlineTimer guard(guardMs);
    while (!done() && !guard.hasExpired())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

// --- Input from outside: xdotool, run while this program goes on handling
// its events (the dialogs it works are this program's own) ---

inline bool XDoTool(const QStringList &args)
{
    QProcess p;
    p.start("xdotool", args);
    if (!p.waitForStarted(30000))
        return false;
    HandleEventsUntil([&p] { return p.state() == QProcess::NotRunning; });
    return p.state() == QProcess::NotRunning && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A left click at a point of the screen, modifier keys held around it.
inline bool XClickAt(QPoint global, const QStringList &modifiers = {})
{
    QStringList args{"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())};
    for (const QString &m : modifiers)
        args << "keydown" << m;
    args << "click"
         << "1";
    for (const QString &m : modifiers)
        args << "keyup" << m;
    return XDoTool(args);
}

// A left click at a point of a shown widget (its centre by default).
inline bool XClick(QWidget *w, QPoint at = QPoint(-1, -1), const QStringList &modifiers = {})
{
    EXPECT_TRUE(w && w->isVisible());
    if (!w || !w->isVisible())
        return false;
    return XClickAt(w->mapToGlobal(at.x() < 0 ? w->rect().center() : at), modifiers);
}

// Keys typed into the widget that has the focus.
inline bool XType(const QString &text) { return XDoTool({"type", "--delay", "30", text}); }
inline bool XKey(const QString &key) { return XDoTool({"key", key}); }

// A field given the focus by a click, emptied and typed into; true once it
// shows the text.
inline bool XTypeInto(QLineEdit *field, const QString &text)
{
    EXPECT_NE(field, nullptr);
    if (!field || !XClick(field) || !XKey("ctrl+a") || !XType(text))
        return false;
    return HandleEventsUntil([&] { return field->text() == text; });
}

// The shown widget of the dialog with that text.
template <class W>
W *Shown(const QWidget &dialog, const QString &text)
{
    for (W *w : dialog.findChildren<W *>())
        if (w->text() == text && w->isVisible())
            return w;
    return nullptr;
}

// Clicks the button of that text and waits until what it does is done.
inline bool XClickButton(const QWidget &dialog, const QString &text, const std::function<bool()> &done = {})
{
    QAbstractButton *b = Shown<QAbstractButton>(dialog, text);
    EXPECT_TRUE(b && b->isEnabled()) << text.toStdString();
    if (!b || !b->isEnabled() || !XClick(b))
        return false;
    return !done || HandleEventsUntil(done);
}

// Clicks the button of that text, which closes the dialog.
inline bool XClickClosing(const QWidget &dialog, const QString &text)
{
    return XClickButton(dialog, text, [&dialog] { return !dialog.isVisible(); });
}

// --- The dialogs as they show, each handed to the step that expects its
// caption once the window manager made it active; one nobody expects is
// cancelled and noted ---

class DialogSteps : public QObject {
public:
    DialogSteps() { qApp->installEventFilter(this); }
    ~DialogSteps() override { qApp->removeEventFilter(this); }

    void Expect(const QString &caption, std::function<void(QDialog &)> step)
    {
        steps_.push_back({caption, std::move(step)});
    }
    // Dialogs of this caption (a progress window) are left alone and only
    // counted when they show.
    void Tolerate(const QString &caption) { tolerated_.push_back(caption); }
    size_t Left() const { return steps_.size(); }
    bool AllTaken() const { return steps_.empty(); }
    std::vector<std::string> unexpected;
    int toleratedShown = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (event->type() == QEvent::Show && dialog && dialog->isWindow()) {
            const QPointer<QDialog> d(dialog);
            QMetaObject::invokeMethod(
                this, [this, d] { take(d); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void take(const QPointer<QDialog> &d)
    {
        if (!d || !d->isVisible())
            return;
        if (tolerated_.contains(d->windowTitle())) {
            ++toleratedShown;
            return;
        }
        // Input goes to the dialog once the window manager made it active.
        if (!HandleEventsUntil([&d] { return !d || d->isActiveWindow(); }) || !d)
            return;
        if (steps_.empty() || steps_.front().first != d->windowTitle()) {
            unexpected.push_back(d->windowTitle().toStdString());
            d->reject();
            return;
        }
        const std::function<void(QDialog &)> step = std::move(steps_.front().second);
        steps_.pop_front();
        step(*d);
        // A step that failed before it closed its dialog must not leave the
        // wizard waiting.
        if (d && d->isVisible()) {
            ADD_FAILURE() << "the step left \"" << d->windowTitle().toStdString() << "\" open";
            d->reject();
        }
    }

    std::deque<std::pair<QString, std::function<void(QDialog &)>>> steps_;
    QStringList tolerated_;
};

// The step of a colour dialog of that caption (a colour dialog itself or
// one that holds a colour chooser): the colour typed as "#rrggbb", OK.
inline void ExpectColour(DialogSteps &steps, const QString &caption, const QColor &colour)
{
    steps.Expect(caption, [colour](QDialog &d) {
        auto *chooser = qobject_cast<QColorDialog *>(&d);
        if (!chooser)
            chooser = d.findChild<QColorDialog *>();
        QPushButton *ok = nullptr;
        for (QDialogButtonBox *box : d.findChildren<QDialogButtonBox *>())
            if (box->isVisible() && box->button(QDialogButtonBox::Ok))
                ok = box->button(QDialogButtonBox::Ok);
        QLineEdit *html = nullptr;
        for (QLineEdit *e : d.findChildren<QLineEdit *>())
            if (e->text().startsWith('#') && e->isVisible())
                html = e;
        ASSERT_TRUE(chooser && ok && html);
        ASSERT_TRUE(XTypeInto(html, colour.name()));
        ASSERT_TRUE(XKey("Tab"));
        ASSERT_TRUE(HandleEventsUntil([&] { return chooser->currentColor() == colour; }));
        ASSERT_TRUE(XClick(ok));
        ASSERT_TRUE(HandleEventsUntil([&d] { return !d.isVisible(); }));
    });
}

// Clicks the button that opens a dialog whose step was expected, and waits
// until that step was taken.
inline bool XClickOpening(DialogSteps &steps, const QWidget &dialog, const QString &text)
{
    const size_t left = steps.Left();
    return XClickButton(dialog, text, [&steps, left] { return steps.Left() < left; });
}

// --- The presentation wizard's first pages ---

// The topics page: the topic's columns chosen (the first by a click, the
// others with Ctrl held), Next.
inline void ExpectTopics(DialogSteps &steps, const QString &topic, const QStringList &columns)
{
    steps.Expect("Presentation Wizard - Which Topics ?", [topic, columns](QDialog &d) {
        auto *tree = d.findChild<QTreeWidget *>();
        ASSERT_NE(tree, nullptr);
        QPushButton *next = Shown<QPushButton>(d, "Next");
        ASSERT_NE(next, nullptr);
        EXPECT_FALSE(next->isEnabled()) << "nothing chosen yet";
        const QList<QTreeWidgetItem *> topics = tree->findItems(topic, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(topics.size(), 1) << topic.toStdString();
        for (int i = 0; i < columns.size(); ++i) {
            QTreeWidgetItem *item = nullptr;
            for (int k = 0; k < topics[0]->childCount(); ++k)
                if (topics[0]->child(k)->text(0) == columns[i])
                    item = topics[0]->child(k);
            ASSERT_NE(item, nullptr) << columns[i].toStdString();
            tree->scrollToItem(item);
            ASSERT_TRUE(XClick(tree->viewport(), tree->visualItemRect(item).center(),
                               i == 0 ? QStringList{} : QStringList{"ctrl"}));
            ASSERT_TRUE(HandleEventsUntil([item] { return item->data(0, kTreeSelectedMark).toBool(); }))
                << columns[i].toStdString();
        }
        ASSERT_TRUE(XClickClosing(d, "Next"));
    });
}

// On the topics page, a click on the map's one presentation.
inline void ChooseTheOnePresentation(QDialog &d)
{
    auto *tree = d.findChild<QTreeWidget *>();
    ASSERT_NE(tree, nullptr);
    const QList<QTreeWidgetItem *> roots =
        tree->findItems("Current Presentations", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(roots.size(), 1);
    ASSERT_EQ(roots[0]->childCount(), 1);
    QTreeWidgetItem *item = roots[0]->child(0);
    tree->scrollToItem(item);
    ASSERT_TRUE(XClick(tree->viewport(), tree->visualItemRect(item).center()));
    ASSERT_TRUE(HandleEventsUntil([item] { return item->data(0, kTreeSelectedMark).toBool(); }));
}

// The kind page: the kind's picture button (named by its tip), Next.
inline void ExpectKind(DialogSteps &steps, const QString &kind)
{
    steps.Expect("Presentation Wizard - Which Presentation ?", [kind](QDialog &d) {
        QAbstractButton *picture = nullptr;
        for (QAbstractButton *b : d.findChildren<QAbstractButton *>())
            if (b->toolTip() == kind)
                picture = b;
        ASSERT_NE(picture, nullptr) << kind.toStdString();
        EXPECT_FALSE(picture->icon().isNull()) << "the kind's picture";
        ASSERT_TRUE(XClick(picture));
        ASSERT_TRUE(HandleEventsUntil([picture] { return picture->isChecked(); }));
        ASSERT_TRUE(XClickClosing(d, "Next >"));
    });
}

// --- The editor ---

class EditorScreen : public ::testing::Test {
protected:
    // Runs this test again in a child on a display of its own; true in the
    // child, which then does the work.
    bool InChild() { return RunTestOnOwnDisplay(kChild, {"xclip", "xdotool"}); }
    // In the child, with the set-up done.
    bool Ready() const { return std::getenv(kChild) && !IsSkipped() && !HasFatalFailure(); }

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
        // The page template of new maps.
        std::filesystem::create_directories(Path("folders/common/") + kEditorFolderTail);
        QWidget tab;
        TPMap blank(&tab);
        ASSERT_TRUE(blank.Save(Path("folders/common/") + kEditorFolderTail + "P.mpd"));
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

    // Three squares of the side, step apart, with the identifiers A, B and
    // C, on an unfilled layer of a map saved as name.
    std::string MakeSquares(const std::string &name, int32_t side, int32_t step)
    {
        const std::string file = Path(name);
        QWidget tab;
        TPMap map(&tab);
        const IKrtObject layer = map.NewLayer("Land", 100);
        for (int k = 0; k < 3; ++k) {
            const IKrtPoly poly = IKrtPoly::New();
            for (auto [dx, dy] : {std::pair{0, 0}, {side, 0}, {side, side}, {0, side}})
                poly.Points().AddXY(k * step + dx, dy);
            poly.PutIsPolyline(false);
            EXPECT_TRUE(map.Idents.SetID(map.AddPoly(poly, layer), std::string(1, char('A' + k)), false))
                << k;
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
        main->CurrentMap()->SetCommand(mCmdViewAllObjects);
    }

    // Saves the map (tool 12), closes its tab and opens the document again
    // through the open dialog (tool 11); the view shows all objects.
    void SaveCloseAndReopen()
    {
        main->InvokeTool(12);
        main->MapPages().Bar().OnCloseGlyph();
        ASSERT_TRUE(HandleEventsUntil([&] {
            return main->MapPages().TabCount() == 0 ||
                   main->MapPages().ActiveTab()->Info().FullName != document;
        }));
        openAnswer = document;
        main->InvokeTool(11);
        ASSERT_TRUE(HandleEventsUntil([&] {
            TMapTab *tab = main->MapPages().ActiveTab();
            return tab && tab->Info().FullName == document && main->CurrentMap();
        }));
        main->CurrentMap()->SetCommand(mCmdViewAllObjects);
    }

    // The screen as import takes it from the X server, kept for review in
    // the build's folder presentation_screens.
    QImage Screenshot(const std::string &name) const
    {
        const QString folder = QCoreApplication::applicationDirPath() + "/../presentation_screens/" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        QDir().mkpath(folder);
        // Taken into a file of this process and then renamed to the shot's
        // name: copies of one test run side by side (scripts/stress_test.sh)
        // would otherwise read each other's half-written files.
        const QString kept = folder + "/" + QString::fromStdString(name) + ".png";
        const QString file = kept + "." + QString::number(QCoreApplication::applicationPid());
        QProcess import;
        import.start("import", {"-window", "root", "png:" + file});
        if (!import.waitForFinished(60000) || import.exitCode() != 0)
            return {};
        const QImage shot = QImage(file, "png").convertToFormat(QImage::Format_RGB32);
        std::rename(QFile::encodeName(file).constData(), QFile::encodeName(kept).constData());
        return shot;
    }

    // Screens are taken, each once the map's picture is complete and on
    // the screen, until one satisfies the condition; the last one taken.
    // The condition is the whole of what the caller then judges: a screen
    // that shows only part of it may be one painted before the last paint.
    QImage ScreenWhere(const std::string &name, const std::function<bool(const QImage &)> &condition)
    {
        QImage shot;
        HandleEventsUntil([&] {
            if (!PictureComplete())
                return false;
            // A complete picture may still wait for its widget's queued
            // update before it reaches the X server, and import, which this
            // program waits for without handling its events, would take the
            // screen before it: the windows are painted now, which hands
            // their pictures to the X server before import starts.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    w->repaint();
            if (!PictureComplete())
                return false;
            const QImage taken = Screenshot(name);
            // A picture that changed while import took the screen is not
            // the one the shot shows.
            if (taken.isNull() || !PictureComplete())
                return false;
            shot = taken;
            return condition(shot);
        });
        return shot;
    }

    bool PictureComplete() const
    {
        TPMap *map = main->CurrentMap();
        return map && map->PictureComplete();
    }

    // Where a rectangle of map units (x0, y0 to x1, y1) shows on the
    // screen, from where the current map's window shows map points.
    QRect ScreenOf(double x0, double y0, double x1, double y1) const
    {
        TPMap *map = main->CurrentMap();
        if (!map)
            return {};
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
        return QRect(screen(x0, y0), screen(x1, y1)).normalized();
    }

    // A near-black pixel: the lines of a layer in its default pen.
    static bool Dark(QRgb p) { return qRed(p) < 90 && qGreen(p) < 90 && qBlue(p) < 90; }

    // Whether dark lines run along the four sides of the screen rectangle:
    // all but a few of the sides' pixels have a dark one within 3 pixels
    // across the side.
    static bool OutlineShown(const QImage &shot, const QRect &r)
    {
        constexpr int kAcross = 3;
        if (r.width() <= 2 * kAcross || r.height() <= 2 * kAcross)
            return false;
        const auto darkAcross = [&shot](QPoint at, QPoint step) {
            for (int d = -kAcross; d <= kAcross; ++d) {
                const QPoint p = at + step * d;
                if (shot.rect().contains(p) && Dark(shot.pixel(p)))
                    return true;
            }
            return false;
        };
        int positions = 0, missing = 0;
        for (int x = r.left(); x <= r.right(); ++x) {
            positions += 2;
            missing += !darkAcross({x, r.top()}, {0, 1}) + !darkAcross({x, r.bottom()}, {0, 1});
        }
        for (int y = r.top(); y <= r.bottom(); ++y) {
            positions += 2;
            missing += !darkAcross({r.left(), y}, {1, 0}) + !darkAcross({r.right(), y}, {1, 0});
        }
        return missing * 20 <= positions;
    }

    // The squares MakeSquares made, of the side, step apart, on the screen.
    std::array<QRect, 3> SquaresOnScreen(int32_t side, int32_t step) const
    {
        std::array<QRect, 3> out;
        for (int k = 0; k < 3; ++k)
            out[size_t(k)] = ScreenOf(k * step, 0, k * step + side, side);
        return out;
    }

    // Whether the three squares show their outlines.
    bool SquaresOutlined(const QImage &shot, int32_t side, int32_t step) const
    {
        for (const QRect &square : SquaresOnScreen(side, step))
            if (!OutlineShown(shot, square))
                return false;
        return true;
    }

    // Another program puts the text on the X clipboard.
    static void CopyToClipboard(const std::string &text)
    {
        QProcess xclip;
        xclip.start("xclip", {"-selection", "clipboard", "-i"});
        ASSERT_TRUE(xclip.waitForStarted(30000));
        xclip.write(text.c_str());
        xclip.closeWriteChannel();
        ASSERT_TRUE(xclip.waitForFinished(30000));
        ASSERT_EQ(xclip.exitCode(), 0);
        ASSERT_TRUE(HandleEventsUntil([] { return IsClipboardFormatAvailable(CF_TEXT) != 0; }));
    }

    // Runs the presentation command as the macro line does, the wizard
    // worked by the steps; true when every step was taken.
    bool RunWizard(DialogSteps &steps)
    {
        main->CurrentMap()->RunCommand(mCmdPresentation);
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

} // namespace editor_screen
