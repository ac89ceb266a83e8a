// The commands as a person finds them in the menus: those not built are
// greyed, the User Manual opens the manual that ships with the program, the
// menus show no stray captions, an untitled map is asked about by its name,
// the Save dialog starts in the documents folder, the tabs name their files,
// and choosing objects changes nothing to save.
#include "tests/editor/scenarios/scenario.h"

#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/map/tpmap.h"
#include "tests/support/saved_map_difference.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

class CommandFaults : public VelkastScenario {
protected:
    // The items of an open menu (and of its open submenus).
    static std::vector<ReadOut::Control> Items(const ReadOut &r)
    {
        std::vector<ReadOut::Control> items;
        for (const QStringList &line : r.Lines("item")) {
            ReadOut::Control c;
            c.text = line.value(1);
            c.enabled = line.value(6) == "1";
            items.push_back(c);
        }
        return items;
    }

    // File, Import: the read-out with the Import submenu open.
    ReadOut OpenImportMenu()
    {
        OpenMenu("File");
        ClickItem("Import");
        return WaitFor("the Import submenu",
                       [](const ReadOut &r) { return r.Item("Import MPD File").has_value(); });
    }

    // The editor's documents folder when the folders stay in their places.
    QString DocumentsFolder() const { return Dir() + "/home/Documents/Vorn Technology/Orvane"; }
};

TEST_F(CommandFaults, CommandsWithoutAnActionAreGreyAndNoItemIsAStrayDash)
{
    MoveFolders = false;
    const QString file = BlankDocument();
    Start({file});
    struct Item {
        const char *menu, *item;
        bool enabled;
    };
    const Item items[] = {
        {"File", "Page Setup", true},         {"File", "Print Page", true},     {"File", "Print View", true},
        {"Options", "Options", true},         {"Options", "Grid System", true}, {"Help", "About", true},
        {"Help", "Check for Updates", false}, // no update checker is configured
        {"Help", "User Manual", true},        {"File", "Save Map", true},
    };
    for (const QString menu : {"File", "Edit", "View", "Objects", "Draw", "Tools", "Options", "Help"}) {
        const ReadOut r = OpenMenu(menu);
        for (const ReadOut::Control &c : Items(r))
            EXPECT_NE(c.text.trimmed(), "-") << "in the menu " << menu.toStdString();
        for (const Item &i : items) {
            if (menu != i.menu)
                continue;
            const auto found = r.Item(i.item);
            ASSERT_TRUE(found.has_value()) << i.menu << ", " << i.item;
            EXPECT_EQ(found->enabled, i.enabled) << i.menu << ", " << i.item;
        }
        Key("Escape");
        WaitFor("the menu closed", [](const ReadOut &o) { return o.Lines("item").empty(); });
    }
    // The DXF import is built and enabled.
    const ReadOut imports = OpenImportMenu();
    ASSERT_TRUE(imports.Item("Import DXF").has_value());
    EXPECT_TRUE(imports.Item("Import DXF")->enabled);
    Key("Escape");
    Key("Escape");
}

class ImportFaults : public CommandFaults {
protected:
    // Imports the document through File, Import, Import MPD File into the
    // blank map and checks that the view and the page outline stayed; a
    // message expected after the import (its text) is answered.
    void ImportLeavesTheViewAndThePage(const QString &imported, const QString &message = {})
    {
        MoveFolders = false;
        const QString file = BlankDocument();
        Start({file});
        const QRect client = Current().Map().adjusted(0, 0, -14, -14); // less the scroll bars
        // The map's pixels once they are still: the view and the page outline;
        // with a picture to match, once they are still and match it, which is
        // what is judged of them.
        const auto stillPixels = [&](const QString &name, const QImage &match) {
            ChooseMenu("View", "Refresh");
            QImage last;
            return WaitForScreen(name,
                                 match.isNull() ? "the map drawn and still" : "the map as it was, still",
                                 [&](const QImage &shot) {
                                     const QImage area = shot.copy(client);
                                     const bool still = area == last;
                                     last = area;
                                     return still && (match.isNull() || area == match);
                                 })
                .copy(client);
        };
        const QImage before = stillPixels("before", {});

        const ReadOut imports = OpenImportMenu();
        ASSERT_TRUE(imports.Item("Import MPD File")->enabled);
        DialogsExpected = true;
        ClickItem("Import MPD File");
        TypeIntoFileDialog("File &name", imported);
        if (!message.isEmpty()) {
            WaitForDialog(message);
            AnswerDialog("OK");
        }
        WaitFor("the import done", [](const ReadOut &r) { return r.Dialogs().empty(); });
        DialogsExpected = false;

        EXPECT_TRUE(stillPixels("after", before) == before) << "the page outline or the view moved";
        // Nothing changed, so there is nothing to undo.
        const ReadOut edit = OpenMenu("Edit");
        for (const QStringList &item : edit.Lines("item")) {
            if (item.value(1).startsWith("Undo")) {
                EXPECT_EQ(item.value(6), "0") << "offered: " << item.value(1).toStdString();
            }
        }
        Key("Escape");
    }
};

// A file the import refuses brings nothing and moves nothing.
TEST_F(ImportFaults, ARefusedFileLeavesTheViewAndThePage)
{
    const QString refused = Dir() + "/documents/not-a-map.mpd";
    QFile text(refused);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("0\nSECTION\n2\nENTITIES\n0\nLINE\n0\nENDSEC\n0\nEOF\n");
    text.close();
    ImportLeavesTheViewAndThePage(refused, "Nothing was imported.");
}

// A map document without objects brings nothing and says so.
TEST_F(ImportFaults, AnEmptyMapLeavesTheViewAndThePage)
{
    ImportLeavesTheViewAndThePage(MakeDocument("nothing.mpd", [](TPMap &) {}), "holds no objects");
}

// An import through the engine's converters is one undo step that the Edit
// menu names: what it brought, into the map's own layer and into layers it
// makes, goes with one Undo, which gives back the document as it was saved
// byte for byte; Redo brings it back.
class ImportUndo : public CommandFaults {
protected:
    // Imports the file through the Import submenu's item into a blank map;
    // polygons is what the file brings.
    void ImportIsOneUndoStep(const QString &item, const QString &imported, const QString &caption,
                             int polygons)
    {
        MoveFolders = false;
        const QString file = BlankDocument();
        Start({file});
        SaveDocument(file);
        const QByteArray before = FileBytes(file);
        ASSERT_EQ(ReadDocument(file).Count(otPolygon), 0);

        OpenImportMenu();
        DialogsExpected = true;
        ClickItem(item);
        TypeIntoFileDialog("File &name", imported);
        WaitFor("the import done", [](const ReadOut &r) { return r.Dialogs().empty(); });
        DialogsExpected = false;
        ExpectUndo(caption);
        SaveDocument(file);
        const QByteArray withImport = FileBytes(file);
        EXPECT_EQ(ReadDocument(file).Count(otPolygon), polygons);

        ChooseMenu("Edit", "Undo " + caption);
        ExpectRedo(caption);
        SaveDocument(file);
        EXPECT_EQ(SavedMapDifference(before, FileBytes(file)), "")
            << "one Undo gives back the document as it was";

        ChooseMenu("Edit", "Redo " + caption);
        ExpectUndo(caption);
        SaveDocument(file);
        EXPECT_EQ(SavedMapDifference(withImport, FileBytes(file)), "") << "Redo gives back the import";
    }
};

TEST_F(ImportUndo, AnImportedMapDocumentIsOneUndoStep)
{
    const QString imported = MakeDocument("imported.mpd", [](TPMap &map) {
        const IKrtObject roads = AddRoadsLayer(map);
        const IKrtObject rivers = map.NewLayer("Rivers", 7);
        for (const auto &[layer, x] : {std::pair{roads, 1000}, std::pair{rivers, 5000}}) {
            TPoly poly(true);
            for (TPoint p : {TPoint{x, 1000}, {x + 3000, 1000}, {x + 1500, 3000}})
                poly.AddPoint(p);
            map.AddPolyGeometry(poly, layer);
        }
    });
    ImportIsOneUndoStep("Import MPD File", imported, "MPD Import", 2);
}

// An interchange file of two areas, in metres, with its attribute file
// beside it; returns the interchange file's name.
QString TwoAreasInterchangeFile(const QString &folder)
{
    EXPECT_TRUE(QDir().mkpath(folder));
    const auto write = [](const QString &path, const QByteArray &text) {
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly)) << path.toStdString();
        EXPECT_EQ(out.write(text), text.size()) << path.toStdString();
    };
    const QString mif = folder + "/two areas.mif";
    write(mif, "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n"
               "CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
               "Columns 2\n  Code Char(12)\n  Name Char(32)\nData\n"
               "Region 1\n  4\n10 10\n40 10\n40 40\n10 40\n"
               "Region 1\n  3\n60 60\n90 60\n75 90\n");
    write(folder + "/two areas.mid", "A1,\"Field\"\nA2,\"Wood\"\n");
    return mif;
}

// The interchange import reads the file beside its attribute file: two
// areas come into the map as two polygons in one undo step.
TEST_F(ImportUndo, AnImportedInterchangeFileIsOneUndoStep)
{
    ImportIsOneUndoStep("Import MIF/MID file ...", TwoAreasInterchangeFile(Dir() + "/documents"),
                        "MIF Import", 2);
}

// Without the interchange converter among the installed modules the import
// says which file was not imported and why, and the map stays as it was
// saved, with nothing to undo.
TEST_F(ImportUndo, AnImportWithoutItsConverterSaysSoAndChangesNothing)
{
    // The installed modules but the interchange converter.
    const QString installed = QFileInfo(QStringLiteral(MAP_REAL_CONTROL)).absolutePath() + "/modules";
    const QString modules = Dir() + "/modules";
    ASSERT_TRUE(QDir().mkpath(modules));
    int linked = 0;
    for (const QFileInfo &module : QDir(installed).entryInfoList(QDir::Files))
        if (module.fileName() != "miff.cnv") {
            ASSERT_TRUE(QFile::link(module.absoluteFilePath(), modules + "/" + module.fileName()));
            ++linked;
        }
    ASSERT_GT(linked, 0) << installed.toStdString();
    ExtraEnvironment.insert("MAP_MODULES_DIR", modules);

    MoveFolders = false;
    const QString mif = TwoAreasInterchangeFile(Dir() + "/documents");
    const QString file = BlankDocument();
    Start({file});
    SaveDocument(file);
    const QByteArray before = FileBytes(file);

    OpenImportMenu();
    DialogsExpected = true;
    ClickItem("Import MIF/MID file ...");
    TypeIntoFileDialog("File &name", mif);
    const ReadOut told = WaitForDialog("is not installed");
    EXPECT_TRUE(told.Text().contains(("\"" + mif + "\" was not imported").toUtf8()))
        << told.Text().toStdString();
    AnswerDialog("OK");
    WaitFor("the import done", [](const ReadOut &r) { return r.Dialogs().empty(); });
    DialogsExpected = false;

    SaveDocument(file);
    EXPECT_EQ(SavedMapDifference(before, FileBytes(file)), "") << "the map is as it was";
    const ReadOut edit = OpenMenu("Edit");
    for (const QStringList &item : edit.Lines("item"))
        if (item.value(1).startsWith("Undo")) {
            EXPECT_EQ(item.value(6), "0") << "offered: " << item.value(1).toStdString();
        }
    Key("Escape");
}

TEST_F(CommandFaults, TheUserManualOpensTheManualThatShipsWithTheProgram)
{
    MoveFolders = false;
    // A stand-in for the desktop's opener: it writes what it was asked to
    // open into a file.
    const QString bin = Dir() + "/bin", opened = Dir() + "/opened.txt";
    ASSERT_TRUE(QDir().mkpath(bin));
    QFile opener(bin + "/xdg-open");
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write(
        QString("#!/bin/sh\nprintf '%s' \"$1\" > '%1.part' && mv '%1.part' '%1'\n").arg(opened).toUtf8());
    opener.close();
    ASSERT_TRUE(opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner));
    ExtraEnvironment.insert("PATH", bin + ":" + qEnvironmentVariable("PATH"));
    const QString file = BlankDocument();
    Start({file});
    ChooseMenu("Help", "User Manual");
    WaitUntil("the opener started", [&] { return QFileInfo::exists(opened); });
    QFile named(opened);
    ASSERT_TRUE(named.open(QIODevice::ReadOnly));
    const QString manual = QString::fromUtf8(named.readAll());
    EXPECT_TRUE(manual.endsWith(".html")) << manual.toStdString();
    QFile page(manual.startsWith("file://") ? manual.mid(7) : manual);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << manual.toStdString() << " is there";
    EXPECT_TRUE(page.readAll().contains("<html")) << "an HTML guide";
}

TEST_F(CommandFaults, AnUntitledMapIsAskedAboutByNameAndSavedInTheDocumentsFolder)
{
    MoveFolders = false;
    Start(); // a new map
    DrawFigure("Draw a polygon", {MapPoint(200, 200), MapPoint(400, 200), MapPoint(400, 400)});
    DialogsExpected = true;
    ChooseMenu("File", "Exit");
    WaitForDialog("The map New Map has been updated.");
    AnswerDialog("Cancel");
    // Saved under a bare name, the map goes to the documents folder; its
    // tab names the file alone.
    ChooseMenu("File", "Save As");
    TypeIntoFileDialog("File &name", "here.mpd");
    const QString expected = DocumentsFolder() + "/here.mpd";
    WaitUntil("the map saved", [&] { return QFileInfo(expected).size() > 0; });
    DialogsExpected = false;
    WaitFor("the tab named by its file, its path in the tooltip", [&](const ReadOut &r) {
        return r.TabCaption(0) == "here.mpd" && QFileInfo(r.TabTip(0)) == QFileInfo(expected);
    });
    EXPECT_FALSE(QFileInfo::exists(Dir() + "/here.mpd")) << "not in the working folder";
}

TEST_F(CommandFaults, ChoosingAnObjectLeavesNothingToSave)
{
    const QString file = BlankDocument();
    Start({file});
    DrawFigure("Draw a polygon", {MapPoint(200, 200), MapPoint(400, 200), MapPoint(400, 400)});
    SaveDocument(file);
    ClickButton("Deselect tool and objects");
    WaitFor("nothing selected", [](const ReadOut &r) { return !r.Status(1).contains('('); });
    Click(MapPoint(350, 250));
    WaitFor("the polygon chosen", [](const ReadOut &r) { return r.Status(1).contains("(1)"); });
    EXPECT_FALSE(Quit()) << "Exit asked about saving a map that only had an object chosen";
}

} // namespace
