// The About box and the debug tools as a user meets them. Help, About ...
// lists the program's version and, for each data file of the common data
// folder, the version its first line names ("Not present" for a file that
// is missing or whose first line names none). With debug access, Ctrl+D
// turns debug mode on and Ctrl+Shift+D shows "Debug Tools", whose trial
// refuses a count that is no whole number in range (the map unchanged) and
// adds the squares asked for. Results are read from outside: the dialogs
// through the read-out, the map from its saved file.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/catalogue/tool_catalogue.h"
#include "editor/shell/map/krt_control.h"
#include "editor/shell/support/data_folders.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

class SmallWindows : public VelkastScenario {
protected:
    static std::optional<ReadOut::Dialog> Shown(const ReadOut &r, const QString &title)
    {
        for (const ReadOut::Dialog &d : r.Dialogs())
            if (d.title == title && d.exposed)
                return d;
        return std::nullopt;
    }
    static void Write(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
};

TEST_F(SmallWindows, AboutListsTheProgramAndEachDataFilesVersion)
{
    const QString common = Dir() + "/folders/common/" + QString::fromUtf8(kEditorFolderTail);
    ASSERT_TRUE(QDir().mkpath(common));
    // The DXF rules are missing; the MasterMap rules name a version below
    // their first line only.
    Write(common + "/Config.ini", "; Orvane settings  Version 2.14 (March)\r\n[Settings]\r\n");
    Write(common + "/MasterMap.ini", "[LAYERS]\r\n; Version 7\r\n");
    Write(common + "/VectorMap.ini", "Version 3.0\r\n[LAYERS]\r\n");
    Start({BlankDocument()});

    ChooseMenu("Help", "About ...");
    DialogsExpected = true;
    const ReadOut about = WaitFor("the About box shown", [](const ReadOut &r) {
        return Shown(r, "About Orvane Standard") && r.DialogButton("OK") &&
               !r.DialogTreeRows("lstVersions").empty();
    });
    Screenshot("about");
    EXPECT_TRUE(Shown(about, "About Orvane Standard")->text.contains("Orvane Digital Map Editor"));
    const std::vector<QStringList> expected = {{"Orvane Standard :", "Version 5.61"},
                                               {"Configuration File :", "Version 2.14 (March)"},
                                               {"OS DXF File :", "Not present"},
                                               {"OS MasterMap File :", "Not present"},
                                               {"OS VectorMap File :", "Version 3.0"}};
    EXPECT_EQ(about.DialogTreeRows("lstVersions"), expected);
    EXPECT_EQ(about.Cuts(), "") << "every name and version shows whole";

    // The versions are read again at every showing.
    AnswerDialog("OK");
    WaitFor("the About box closed", [](const ReadOut &r) { return !Shown(r, "About Orvane Standard"); });
    Write(common + "/OS DXF.ini",
          "; OS DXF layer rules Version 1.2\r\nG8010000;2001;Buildings;255;0;0;0\r\n");
    ChooseMenu("Help", "About ...");
    const ReadOut again = WaitFor("the About box shown again", [](const ReadOut &r) {
        return Shown(r, "About Orvane Standard") && r.DialogTreeRows("lstVersions").size() == 5;
    });
    EXPECT_EQ(again.DialogTreeRows("lstVersions").at(2), (QStringList{"OS DXF File :", "Version 1.2"}));
    AnswerDialog("OK");
    WaitFor("the About box closed", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;
}

TEST_F(SmallWindows, DebugTrialRefusesABadCountAndAddsTheSquaresAsked)
{
    // Ctrl+S saves the map: the tool window, which stays on top, may cover
    // the File menu.
    StoreShortcuts({{"K253", uint32_t(TfrmButtons::IndexOfTool(12))}});
    OpenDebugAccess();
    const QString file = BlankDocument();
    Start({file});
    Key("ctrl+d");
    DialogsExpected = true;
    Key("ctrl+shift+d");
    WaitFor("the Debug Tools shown", [](const ReadOut &r) { return Shown(r, "Debug Tools").has_value(); });
    // The count lies on the second page, "Trials".
    KeyboardTo(Shown(Current(), "Debug Tools")->className);
    Key("ctrl+Tab");
    const ReadOut trials = WaitFor("the Trials page shown", [](const ReadOut &r) {
        return r.DialogEdit("txtPoints") && r.DialogButton("Test Points Tree");
    });
    EXPECT_EQ(trials.DialogEdit("txtPoints")->text, "10");

    // A count that is no whole number is pointed out and adds nothing.
    TypeInto(trials.DialogEdit("txtPoints")->rect.center(), "12x");
    Click(trials.DialogButton("Test Points Tree")->rect.center());
    WaitForDialog("Number of Points must be a whole number from 1 to 10000.");
    AnswerDialog("OK");
    const ReadOut refused = WaitFor("the refused count has the keyboard", [](const ReadOut &r) {
        return r.FocusText() == "12x" && !r.DialogButton("OK");
    });

    TypeInto(refused.DialogEdit("txtPoints")->rect.center(), "5");
    Click(refused.DialogButton("Test Points Tree")->rect.center());
    const QByteArray unsaved = FileBytes(file);
    Click(MapPoint(400, 300));
    WaitFor("the keyboard back with the map", [](const ReadOut &r) { return r.Active() == "QMainWindow"; });
    Key("ctrl+s");
    WaitUntil("the map saved", [&] { return FileBytes(file) != unsaved; });
    const Document saved = ReadDocument(file);
    ASSERT_TRUE(saved.opened);
    // Five squares, none from the refused count.
    ASSERT_EQ(saved.objects.size(), 5u);
    for (const DocumentObject &o : saved.objects) {
        EXPECT_EQ(o.type, otPolygon);
        EXPECT_EQ(o.layer, "Roads") << "drawn on the active layer";
        ASSERT_GE(o.points.size(), 4u);
        const auto [left, right] = std::minmax_element(o.points.begin(), o.points.end(),
                                                       [](QPoint a, QPoint b) { return a.x() < b.x(); });
        const auto [low, high] = std::minmax_element(o.points.begin(), o.points.end(),
                                                     [](QPoint a, QPoint b) { return a.y() < b.y(); });
        EXPECT_EQ(right->x() - left->x(), 2000);
        EXPECT_EQ(high->y() - low->y(), 2000);
        const QPoint centre((left->x() + right->x()) / 2, (low->y() + high->y()) / 2);
        EXPECT_GE(std::min(centre.x(), centre.y()), 4000000);
        EXPECT_LE(std::max(centre.x(), centre.y()), 4999999);
    }
    DialogsExpected = false;
}

} // namespace
