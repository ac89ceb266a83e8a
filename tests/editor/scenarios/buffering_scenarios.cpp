// Buffering from the Office menu: the Buffering dialog over a selected
// polygon. Escape makes nothing and leaves the document unasked with its
// bytes; Enter takes the shown values (10 units, sharp corners) and makes
// one new polygon, the square grown by 10, in one undo step "Buffering",
// which marks the document changed (the editor's Edit menu calls that
// step "Parallel Line").
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/krt_control.h"
#include "editor/shell/map/tpmap.h"
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

class Buffering : public VelkastScenario {
protected:
    // Two squares at the corners set the view; the one in the middle is
    // the one buffered.
    static constexpr QRect kMiddle{110000, 100000, 20000, 20000};
    // The editor's Edit menu names the buffer's undo step (216) by its own
    // list of operations.
    static constexpr const char *kStep = "Parallel Line";

    // A polygon on the rectangle, shifted by dx.
    static void AddRectangle(TPMap &map, const IKrtObject &layer, const QRect &r, int dx = 0)
    {
        const int left = r.left() + dx;
        AddFigure(map, layer,
                  {{left, r.top()},
                   {left + r.width(), r.top()},
                   {left + r.width(), r.top() + r.height()},
                   {left, r.top() + r.height()}},
                  true);
    }

    // The roads layer with the two squares at the corners, shifted by dx.
    static IKrtObject CornerSquares(TPMap &map, int dx = 0)
    {
        const IKrtObject layer = AddRoadsLayer(map);
        AddRectangle(map, layer, QRect(40000, 60000, 20000, 10000), dx);
        AddRectangle(map, layer, QRect(190000, 150000, 20000, 10000), dx);
        return layer;
    }

    // The corner squares and the middle one, shifted by dx.
    QString SquaresDocument(const QString &name = "squares.mpd", int dx = 0)
    {
        return MakeDocument(name,
                            [dx](TPMap &map) { AddRectangle(map, CornerSquares(map, dx), kMiddle, dx); });
    }

    // The engine's settings of the Buffering dialog, as the registry's
    // files hold them (the trailing blank of one name is its own).
    static constexpr const char *kEngineSettings = "Software\\KRT\\Gorm 8.0\\Settings";
    static void StoreSetting(const char *name, DWORD value)
    {
        HKEY key = 0;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kEngineSettings, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value);
        RegCloseKey(key);
    }
    // The value as the program left it in the registry's files; -1 when
    // there is none.
    static int64_t StoredSetting(const char *name)
    {
        RereadRegistry();
        HKEY key = 0;
        DWORD value = 0, size = sizeof value, type = 0;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kEngineSettings, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return -1;
        const LONG read =
            RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(&value), &size);
        RegCloseKey(key);
        return read == ERROR_SUCCESS && type == REG_DWORD ? int64_t(int32_t(value)) : -1;
    }

    // How many polygons of the saved document stand exactly on the middle
    // square grown by `by` units on every side (shrunk for a negative by).
    static int PolygonsOnTheMiddleGrownBy(const Document &saved, int by)
    {
        const QRect m = kMiddle;
        int found = 0;
        for (const DocumentObject &o : saved.objects) {
            const QRect b = o.bounds;
            const int left = std::min(b.left(), b.right()), right = std::max(b.left(), b.right());
            const int low = std::min(b.top(), b.bottom()), high = std::max(b.top(), b.bottom());
            if (o.type == otPolygon && left == m.left() - by && right == m.left() + m.width() + by &&
                low == m.top() - by && high == m.top() + m.height() + by)
                ++found;
        }
        return found;
    }

    // The middle square selected by a box around the middle of the view,
    // then the Buffering dialog opened from the Office menu.
    ReadOut OpenBuffering()
    {
        const QRect map = Current().Map();
        Drag(QPoint(map.left() + map.width() / 4, map.top() + map.height() / 4),
             QPoint(map.right() - map.width() / 4, map.bottom() - map.height() / 4));
        WaitFor("the middle square selected", [](const ReadOut &r) { return r.Status(1).endsWith("(1)"); });
        // Pause shows the Office menu, and hides it again when it is shown.
        const ReadOut now = WaitFor("a read-out", [](const ReadOut &r) { return r.Valid(); });
        if (!now.Menu("Office").has_value())
            Key("Pause");
        WaitFor("the Office menu", [](const ReadOut &r) { return r.Menu("Office").has_value(); });
        DialogsExpected = true;
        ChooseMenu("Office", "Buffering ...");
        const ReadOut shown = WaitForDialog("Buffering");
        bool titled = false;
        for (const ReadOut::Dialog &d : shown.Dialogs())
            titled = titled || d.title == "Buffering";
        EXPECT_TRUE(titled) << shown.Text().toStdString();
        EXPECT_TRUE(shown.DialogButton("Help").has_value());
        EXPECT_EQ(shown.Cuts(), "") << "a text of the dialog cut short";
        return shown;
    }

    // The size field reached from OK (the focus when the dialog opens)
    // past Cancel, Help and the two groups of radio buttons, its text
    // selected for typing over.
    void GoToTheSize()
    {
        for (int i = 0; i < 5; ++i)
            Key("Tab");
        WaitFor("the size in focus", [](const ReadOut &r) { return r.FocusText() == "10"; });
        Key("ctrl+a");
    }

    void WaitClosed()
    {
        WaitFor("the dialog closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
        DialogsExpected = false;
    }

    // The text typed over the field in focus, the dialog's values taken by
    // Enter: one undo step, and the document saved and read back.
    Document TypeAndBuffer(const QString &text, const QString &file)
    {
        Type(text);
        WaitFor(text.toStdString() + " typed over the field",
                [&text](const ReadOut &r) { return r.FocusText() == text; });
        Key("Return");
        WaitClosed();
        ExpectUndo(kStep);
        SaveDocument(file);
        return ReadDocument(file);
    }

    // The document opened, its line in the middle buffered at the typed
    // size with the dialog's other values, and saved: the lowest x of each
    // new zone (the polygons narrower than the corner squares' spread). The
    // corner squares stay, and the buffer is one undo step.
    std::vector<int> ZoneLeftsAfterBuffering(const QString &file, const QString &size)
    {
        Start({file});
        OpenBuffering();
        GoToTheSize();
        const Document buffered = TypeAndBuffer(size, file);
        EXPECT_EQ(buffered.Count(otPolygon), 3);
        std::vector<int> lefts;
        for (const DocumentObject &o : buffered.objects)
            if (o.type == otPolygon && std::abs(o.bounds.width()) < 15000)
                lefts.push_back(std::min(o.bounds.left(), o.bounds.right()));
        return lefts;
    }
};

TEST_F(Buffering, EscapeMakesNothingAndLeavesTheDocumentAsSaved)
{
    const QString file = SquaresDocument();
    const QByteArray saved = FileBytes(file);
    Start({file});
    OpenBuffering();
    Screenshot("dialog");
    Key("Escape");
    WaitClosed();
    EXPECT_FALSE(Quit()) << "closing asked to save after the dialog was left by Escape";
    EXPECT_EQ(FileBytes(file), saved);
}

TEST_F(Buffering, EnterGrowsTheSquareInOneStep)
{
    const QString file = SquaresDocument();
    Start({file});
    OpenBuffering();
    Key("Return");
    WaitClosed();
    ExpectUndo(kStep);
    Screenshot("buffered");
    SaveDocument(file);
    const Document buffered = ReadDocument(file);
    ASSERT_EQ(buffered.Count(otPolygon), 4);
    // The new polygon: the middle square grown by the 10 units shown, with
    // sharp corners.
    EXPECT_EQ(PolygonsOnTheMiddleGrownBy(buffered, 10), 1) << "no polygon on the grown square";
    // The step taken back: the document's three squares again.
    ChooseMenu("Edit", QStringLiteral("Undo ") + kStep);
    SaveDocument(file);
    EXPECT_EQ(ReadDocument(file).Count(otPolygon), 3);
}

// A size of -25 makes an inner buffer: the square shrunk by 25. Typed with
// 1001 circle segments, OK is refused with the range message and the
// segments field has the focus again with its text selected, so typing
// replaces it.
TEST_F(Buffering, ANegativeSizeShrinksAndTooManySegmentsAreRefused)
{
    const QString file = SquaresDocument();
    Start({file});
    OpenBuffering();
    GoToTheSize();
    // (A text typed by the harness may not begin with a minus sign.)
    Key("minus");
    Type("25");
    WaitFor("-25 typed", [](const ReadOut &r) { return r.FocusText() == "-25"; });
    Key("Tab");
    WaitFor("the segments in focus", [](const ReadOut &r) { return r.FocusText() == "10"; });
    Key("ctrl+a");
    Type("1001");
    WaitFor("1001 typed", [](const ReadOut &r) { return r.FocusText() == "1001"; });
    Key("Return");
    WaitForDialog("Please enter an integer between 1 and 1000.");
    // The box's own OK has the focus (the dialog's OK stands behind it).
    Key("Return");
    WaitFor("the box answered", [](const ReadOut &r) {
        for (const ReadOut::Dialog &d : r.Dialogs())
            if (d.className == "QMessageBox")
                return false;
        return true;
    });
    WaitFor("the segments in focus again", [](const ReadOut &r) { return r.FocusText() == "1001"; });
    const Document buffered = TypeAndBuffer("12", file);
    ASSERT_EQ(buffered.Count(otPolygon), 4);
    EXPECT_EQ(PolygonsOnTheMiddleGrownBy(buffered, -25), 1) << "no polygon on the square shrunk by 25";
}

// A line in the middle that runs out, folds back nearly along itself (a few
// hundredths of a degree off straight back) past its middle, and out again:
// buffered at 100 with sharp corners, the fold's backward turn puts its tip
// 15 x 100 units back along the line, far beyond the line's start. The
// whole fold lies within a unit of the line from start to end, which the
// thinning of the points before the buffer must not take for a straight
// line.
TEST_F(Buffering, ANearlyStraightFoldKeepsItsTip)
{
    const QRect m = kMiddle;
    const QString file = MakeDocument("fold.mpd", [&m](TPMap &map) {
        const IKrtObject layer = CornerSquares(map);
        std::vector<QPoint> fold;
        for (const QPoint &p : {QPoint(0, 0), QPoint(293, 154), QPoint(378, 199), QPoint(517, 272),
                                QPoint(276, 145), QPoint(510, 268), QPoint(632, 332)})
            fold.push_back(QPoint(m.left() + 10000 + p.x(), m.top() + 10000 + p.y()));
        AddFigure(map, layer, fold, false);
    });
    const std::vector<int> lefts = ZoneLeftsAfterBuffering(file, "100");
    ASSERT_EQ(lefts.size(), 1u);
    // The tip reaches 1500 units back from the fold's turn at (276, 145),
    // along the line's direction (0.885, 0.465): its leftmost x is about
    // 276 - 1328 = -1052 from the line's start, where the line's own
    // rectangle ends at -47.
    const int left = lefts[0] - (m.left() + 10000);
    EXPECT_LT(left, -1000) << "the tip of the backward turn is missing";
    EXPECT_GT(left, -1100);
}

// A line in the middle: 700 units along x, then turning left by 60
// degrees for another 700. Buffered at 1000 with sharp corners, the second
// segment's rectangle reaches back past the first segment's start (its
// corner at the turn lies 866 units back from it), although the inner
// edges cross within both segments: the zone keeps that rectangle whole.
TEST_F(Buffering, AnInnerCornerBesideAShortSegmentKeepsBothRectangles)
{
    const QRect m = kMiddle;
    const QPoint start(m.left() + 10000, m.top() + 10000);
    const QString file = MakeDocument("corner.mpd", [&](TPMap &map) {
        const IKrtObject layer = CornerSquares(map);
        AddFigure(map, layer, {start, start + QPoint(700, 0), start + QPoint(1050, 606)}, false);
    });
    const std::vector<int> lefts = ZoneLeftsAfterBuffering(file, "1000");
    ASSERT_EQ(lefts.size(), 1u);
    // The second rectangle's corner at the turn: 700 - 1000 x sin 60 = -166
    // from the line's start along x, where the first rectangle ends at 0.
    EXPECT_EQ(lefts[0] - start.x(), -166) << "the second segment's rectangle is cut at the first one's start";
}

// A polygon in the middle whose second edge runs back along the first past
// its start: out 3000 units east, back 4000 west, then north, east and
// south to close. Buffered at 400 with sharp corners and the mitre factor
// stored as 1, the corner where the edge that turned back ends (a right
// angle, its outer side to the south-west) is cut at 400 units from it,
// one point on the bisector between the two offsets. Nothing round lies
// there: the cap of the turn goes beyond the turning point only.
TEST_F(Buffering, ACornerWhereAnEdgeTurnedBackKeepsItsMitreCut)
{
    const QRect m = kMiddle;
    const QPoint start(m.left() + 10000, m.top() + 10000);
    const QPoint corner = start + QPoint(-1000, 0);
    const QString file = MakeDocument("turned.mpd", [&](TPMap &map) {
        const IKrtObject layer = CornerSquares(map);
        AddFigure(map, layer,
                  {start, start + QPoint(3000, 0), corner, corner + QPoint(0, 2000), start + QPoint(0, 2000)},
                  true);
    });
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\KRT\\Gorm 8.0\\Settings", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD times = 1;
    RegSetValueExA(key, "Buffering - Times buffer when lines nearly pararell ", 0, REG_DWORD,
                   reinterpret_cast<const BYTE *>(&times), sizeof times);
    RegCloseKey(key);
    Start({file});
    OpenBuffering();
    GoToTheSize();
    const Document buffered = TypeAndBuffer("400", file);
    ASSERT_EQ(buffered.Count(otPolygon), 4);
    const DocumentObject *zone = nullptr;
    for (const DocumentObject &o : buffered.objects)
        if (o.type == otPolygon && std::min(o.bounds.left(), o.bounds.right()) == corner.x() - 400)
            zone = &o;
    ASSERT_NE(zone, nullptr) << "no zone reaching 400 units west of the corner";
    std::vector<QPoint> beyond;
    for (const QPoint &p : zone->points)
        if (p.x() < corner.x() && p.y() < corner.y())
            beyond.push_back(p - corner);
    // The mitre cut: 400 / sqrt(2) = 282.8 units west and south.
    ASSERT_EQ(beyond.size(), 1u) << "a round piece over the cut corner";
    EXPECT_EQ(beyond[0], QPoint(-283, -283));
}

TEST_F(Buffering, ABufferMadeIsAChangeCloseAsksAbout)
{
    const QString file = SquaresDocument();
    const QByteArray saved = FileBytes(file);
    Start({file});
    OpenBuffering();
    Key("Return");
    WaitClosed();
    ExpectUndo(kStep);
    EXPECT_TRUE(Quit()) << "closing did not ask to save the new buffer";
    EXPECT_EQ(FileBytes(file), saved) << "answered No: the file stays";
}

// The three squares near the end of the plane of map coordinates: buffered
// at 10,000,000 units, the middle square's zone would reach beyond it. The
// run says so in a box instead of making nothing without a word, and the
// document keeps its three squares.
TEST_F(Buffering, AZoneBeyondTheCoordinateRangeIsTold)
{
    const QString file = SquaresDocument("far.mpd", 2147000000);
    Start({file});
    OpenBuffering();
    GoToTheSize();
    Type("10000000");
    WaitFor("10000000 typed", [](const ReadOut &r) { return r.FocusText() == "10000000"; });
    Key("Return");
    const ReadOut told = WaitForDialog("The buffer zone of 1 object was not made: it would reach beyond the "
                                       "range of map coordinates.");
    Screenshot("told");
    AnswerDialog("OK");
    WaitClosed();
    SaveDocument(file);
    EXPECT_EQ(ReadDocument(file).Count(otPolygon), 3);
}

// The dialog opens with the values stored by the last OK: a stored size of
// 40 is shown, a stored count of 0 circle segments shows 10. OK stores all
// seven values, the three the dialog never shows as well (the mitre factor
// under its name with the trailing blank, kept as stored); values typed and
// then left by Escape are not stored.
TEST_F(Buffering, TheDialogShowsTheStoredValuesAndOnlyOkStoresThem)
{
    const QString file = SquaresDocument();
    StoreSetting("Buffering - Buffer size", 40);
    StoreSetting("Buffering - Circle segments", 0);
    StoreSetting("Buffering - Times buffer when lines nearly pararell ", 7);
    Start({file});
    // Left by Escape with other values typed: nothing stored.
    OpenBuffering();
    for (int i = 0; i < 5; ++i)
        Key("Tab");
    WaitFor("the stored size shown", [](const ReadOut &r) { return r.FocusText() == "40"; });
    Key("ctrl+a");
    Type("55");
    Key("Tab");
    WaitFor("the segments shown as 10", [](const ReadOut &r) { return r.FocusText() == "10"; });
    Key("ctrl+a");
    Type("9");
    WaitFor("9 typed", [](const ReadOut &r) { return r.FocusText() == "9"; });
    Key("Escape");
    WaitClosed();
    EXPECT_EQ(StoredSetting("Buffering - Buffer size"), 40) << "Escape stored the size typed";
    EXPECT_EQ(StoredSetting("Buffering - Circle segments"), 0) << "Escape stored the segments typed";
    EXPECT_EQ(StoredSetting("Buffering - Calculation type"), -1) << "Escape stored a value";

    // Taken by OK: the middle square grown by the stored 40, all seven stored.
    OpenBuffering();
    for (int i = 0; i < 6; ++i)
        Key("Tab");
    WaitFor("the segments shown as 10 again", [](const ReadOut &r) { return r.FocusText() == "10"; });
    Key("ctrl+a");
    const Document buffered = TypeAndBuffer("8", file);
    EXPECT_EQ(PolygonsOnTheMiddleGrownBy(buffered, 40), 1) << "no polygon on the square grown by 40";
    WaitUntil("the values stored", [] { return StoredSetting("Buffering - Circle segments") == 8; });
    const struct {
        const char *name;
        int64_t value;
    } stored[] = {
        {"Buffering - Buffer size", 40},
        {"Buffering - Circle segments", 8},
        {"Buffering - Endings type", 0},
        {"Buffering - Corners type", 0},
        {"Buffering - Calculation type", 0},
        {"Buffering - Times buffer when lines nearly pararell ", 7},
        {"Buffering - Calculate both side of polygon", 0},
    };
    for (const auto &s : stored)
        EXPECT_EQ(StoredSetting(s.name), s.value) << s.name;
    EXPECT_EQ(StoredSetting("Buffering - Times buffer when lines nearly pararell"), -1)
        << "the mitre factor stored without its trailing blank";
}

// A registry whose file cannot be written (a folder stands in its place):
// OK says that the values were not stored, and the run still takes them.
TEST_F(Buffering, ValuesTheRegistryCannotStoreAreTold)
{
    const QString file = SquaresDocument();
    Start({file});
    const QString registryFile = Dir() + "/registry/HKEY_CURRENT_USER.reg";
    ASSERT_TRUE(QFileInfo(registryFile).isFile());
    ASSERT_TRUE(QFile::remove(registryFile));
    ASSERT_TRUE(QDir().mkpath(registryFile));
    OpenBuffering();
    Key("Return");
    WaitForDialog("The Buffering values could not be stored: the next Buffering dialog will show the values "
                  "stored before.");
    Screenshot("told");
    // The box's own OK has the focus (the dialog's OK stands behind it).
    Key("Return");
    WaitClosed();
    ASSERT_TRUE(QDir(registryFile).removeRecursively());
    ExpectUndo(kStep);
    SaveDocument(file);
    const Document buffered = ReadDocument(file);
    EXPECT_EQ(PolygonsOnTheMiddleGrownBy(buffered, 10), 1) << "no polygon on the grown square";
}

// A map in hundredths of a second of arc: the size's unit beside the field
// names that angle, not the template's "in meters.".
TEST_F(Buffering, TheSizeOfAMapInAnglesIsInItsAngle)
{
    const QString file = MakeDocument("angles.mpd", [](TPMap &map) {
        map.Control().UnitsSet(1, 7);
        map.Control().UnitsSet(2, 7);
        AddRectangle(map, CornerSquares(map), kMiddle);
    });
    Start({file});
    const ReadOut shown = OpenBuffering();
    Screenshot("angles");
    EXPECT_TRUE(shown.Text().contains("1/100 Second.")) << shown.Text().toStdString();
    EXPECT_FALSE(shown.Text().contains("in meters.")) << shown.Text().toStdString();
    Key("Escape");
    WaitClosed();
}

} // namespace
