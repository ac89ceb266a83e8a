// The shapefile import on a map of the real control: layers, identifiers,
// holes, groups, markers and descriptions as one undo step, and bad files
// that leave the map, its layers and its undo history as they were.
#include "exchange_fixture.h"

#include "exchange_map_test.h"
#include "tests/editor/shell/support/message_hook.h"

#include "editor/exchange/shp_file.h"
#include "editor/exchange/shp_forms.h"
#include "editor/exchange/shp_import.h"
#include "editor/shell/map/geometry_exchange.h"
#include "editor/shell/map/krt_list.h"
#include "editor/shell/dialogs/marker_picker.h"
#include "platform/text_codec.h"

#include <QFile>
#include <QLineEdit>
#include <QTableWidget>

#include <algorithm>
#include <map>
#include <set>

namespace {

TEST(ShpImportRules, AutomaticIdentifiers)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(TShpImportModel::AutoIdentifiers("P9", 3), (V{"P9", "P10", "P11"}));
    EXPECT_EQ(TShpImportModel::AutoIdentifiers("A", 3), (V{"A", "B", "C"}));
    EXPECT_EQ(TShpImportModel::AutoIdentifiers("ID 009", 2), (V{"ID 009", "ID 010"}));
    EXPECT_EQ(TShpImportModel::AutoIdentifiers("ID 000", 2), (V{"ID 000", "ID 000"}));
    EXPECT_EQ(TShpImportModel::AutoIdentifiers("", 2), V{});
    // At the end of the codes no control code comes next: DEL after "~"
    // and the unassigned 0x81 are passed over, and after the last code, where
    // NUL came, the sequence goes on as a number.
    EXPECT_EQ(TShpImportModel::AutoIdentifiers("A~", 3), (V{"A~", "A\x80", "A\x82"}));
    EXPECT_EQ(TShpImportModel::AutoIdentifiers("A\xFF", 4), (V{"A\xFF",
                                                               "A\xFF"
                                                               "1",
                                                               "A\xFF"
                                                               "2",
                                                               "A\xFF"
                                                               "3"}));
}

TEST(ShpImportRules, ExponentValuesAndLayerNamesAndMarkerSizes)
{
    EXPECT_EQ(TShpImportModel::FixExponent("2.5e+00"), "2.50");
    EXPECT_EQ(TShpImportModel::FixExponent("1.25e+002"), "125.00");
    EXPECT_EQ(TShpImportModel::FixExponent("3e+12"), "3e+12");
    // An exact half goes to the even neighbour; a value just below a half
    // stays below.
    EXPECT_EQ(TShpImportModel::FixExponent("1.125e+00"), "1.12");
    EXPECT_EQ(TShpImportModel::FixExponent("1.375e+00"), "1.38");
    EXPECT_EQ(TShpImportModel::FixExponent("2.675e+00"), "2.67");
    EXPECT_EQ(TShpImportModel::FixExponent("-2.5e-001"), "-0.25");
    EXPECT_EQ(TShpImportModel::FixExponent("plain"), "plain");
    EXPECT_EQ(TShpImportModel::LayerBaseName("/data/roads.main.shp"), "roads");
    // A name with nothing but blanks before its point gives no empty or
    // blank layer name.
    EXPECT_EQ(TShpImportModel::LayerBaseName("/data/.roads.shp"), ".roads.shp");
    EXPECT_EQ(TShpImportModel::LayerBaseName("/data/ .shp"), " .shp");
    EXPECT_EQ(TShpImportModel::LayerBaseName("/data/ roads.shp"), " roads");
    // A name beyond ASCII in the document's Windows-1252, not as UTF-8 bytes.
    EXPECT_EQ(TShpImportModel::LayerBaseName("/data/Caf\u00e9 \u2013 roads.shp"), "Caf\xE9 \x96 roads");
    EXPECT_EQ(TShpImportModel::MarkerTextSize(3, false, 1250), 8); // 7.56
    EXPECT_EQ(TShpImportModel::MarkerTextSize(3, true, 2500), 5);  // 5.352
    EXPECT_EQ(TShpImportModel::MarkerTextSize(5, false, 3150), 5);
}

class ShpImport : public ExchangeMapTest {
protected:
    // The map's state that a failed import must leave alone.
    struct State {
        int32_t objects;
        int32_t layers;
        int32_t undo;
        bool operator==(const State &) const = default;
    };
    State Now() const
    {
        return {map->Control().MapObjects().Count(), map->Control().MapLayers().Count(), map->NextUndoCode};
    }
    bool Import(const std::string &file, const TShpImportOptions &options)
    {
        model.Activate(ShapeFixture(file));
        return model.Import(*map, options);
    }

    TShpImportModel model;
};

TEST_P(ShpImport, RoadsMainBringsItsLayersIdentifiersHolesGroupsAndDescriptions)
{
    MessageRecorder answers(IDNO);
    const State before = Now();
    std::set<int32_t> handles;
    TMapEnumerator existing(map->Control().MapObjects());
    while (const IKrtObject o = existing.Next())
        handles.insert(o.hObject());
    TShpImportOptions options;
    options.FirstAutoID = "P9";
    options.DescrColumn = 1;
    ASSERT_TRUE(Import("roads.main.shp", options)) << (answers.texts.empty() ? "" : answers.texts[0]);
    ASSERT_EQ(model.Sample().size(), 4u);
    EXPECT_EQ(model.Sample()[1][0], "Descr");
    const std::vector<std::string> names = LayerNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "roads"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "roads Idents"), names.end());
    EXPECT_EQ(map->Control().MapLayers().Count(), before.layers + 2);

    auto objects = ById();
    ASSERT_EQ(objects.count("P9"), 1u);
    ASSERT_EQ(objects.count("P10"), 1u);
    ASSERT_EQ(objects.count("P11"), 1u);
    // The ring with two holes is one polygon holding them.
    const IKrtObject holed = objects["P9"];
    EXPECT_EQ(holed.ObjectType(), otPolygon);
    EXPECT_NEAR(holed.Area(), 0.98, 1e-9); // hectares: 100 m square less two 10 m squares
    // Two separate rings are a group of two.
    EXPECT_EQ(objects["P10"].ObjectType(), otGroup);
    EXPECT_EQ(objects["P10"].Group().Objects().Count(), 2);
    EXPECT_EQ(objects["P11"].ObjectType(), otPolygon);
    // Descriptions with the exponent rule.
    EXPECT_EQ(objects["P9"].SecondaryID(), "2.50");
    EXPECT_EQ(objects["P10"].SecondaryID(), "125.00");
    EXPECT_EQ(objects["P11"].SecondaryID(), "3e+12");
    // Coordinates in map units of the metres in the file.
    const TBounds box = FromKrtRect(objects["P11"].BoundingRectangle());
    EXPECT_EQ(box.Min.x, 45040000);
    EXPECT_EQ(box.Max.x, 45043000);
    EXPECT_EQ(box.Min.y, 20000000);
    EXPECT_EQ(box.Max.y, 20003000);

    // One step, "Shapefile Import", and one Undo gives back objects and
    // layers.
    EXPECT_EQ(map->NextUndoCode, TShpImportModel::kUndoCode);
    map->SetCommand(459);
    // Everything the step made goes: shapes, identifier labels and layers.
    EXPECT_EQ(map->Control().MapObjects().Count(), before.objects);
    TMapEnumerator all(map->Control().MapObjects());
    while (const IKrtObject o = all.Next())
        if (!handles.count(o.hObject()))
            ADD_FAILURE() << "left after Undo: object of type " << o.ObjectType();
    EXPECT_EQ(map->Control().MapLayers().Count(), before.layers);
}

// Shapes go to the file's layer and identifier labels to theirs, with or
// without identifiers, and the layer that was active before stays active.
TEST_P(ShpImport, ShapesAndLabelsLandInTheirLayersAndTheActiveLayerStays)
{
    for (const bool idents : {true, false}) {
        SCOPED_TRACE(idents ? "with identifiers" : "without");
        MessageRecorder answers(IDNO);
        const int32_t activeBefore = map->GetActiveLayer().hObject();
        std::set<int32_t> handles;
        TMapEnumerator existing(map->Control().MapObjects());
        while (const IKrtObject o = existing.Next())
            handles.insert(o.hObject());
        TShpImportOptions options;
        options.FirstAutoID = idents ? "Q1" : "";
        ASSERT_TRUE(Import("roads.main.shp", options));
        EXPECT_EQ(map->GetActiveLayer().hObject(), activeBefore);
        std::map<int32_t, std::string> layerNames;
        TMapEnumerator layers(map->Control().MapLayers());
        while (const IKrtObject l = layers.Next())
            layerNames[l.hObject()] = l.Layer().Name();
        std::map<std::string, int> byLayer; // "type in layer" counts
        TMapEnumerator all(map->Control().MapObjects());
        while (const IKrtObject o = all.Next())
            if (!handles.count(o.hObject()) && (o.ObjectType() == otPolygon || o.ObjectType() == otText))
                ++byLayer[(o.ObjectType() == otText ? "text in " : "polygon in ") + layerNames[o.hLayer()]];
        std::map<std::string, int> expected = {{"polygon in roads", 4}};
        if (idents)
            expected["text in roads Idents"] = 3;
        EXPECT_EQ(byLayer, expected);
        map->SetCommand(459); // Undo
    }
}

// A layer keeps 47 bytes of its name: the labels' layer of a long file name
// keeps its " Idents", and the two new layers never read alike.
TEST_P(ShpImport, TheLabelsLayerOfALongNameKeepsItsSuffix)
{
    const std::string fits(40, 'a');               // base + " Idents" is 47 bytes
    const std::string over = std::string(44, 'b'); // the shapes' name fits, the suffix would not
    const std::string past = std::string(60, 'c'); // the shapes' name itself is cut
    for (const std::string &base : {fits, over, past}) {
        SCOPED_TRACE(base.size());
        for (const char *ext : {".shp", ".shx", ".dbf", ".cpg"})
            ASSERT_TRUE(QFile::copy(QString::fromStdString(ShapeFixture(std::string("roads.main") + ext)),
                                    QString::fromStdString(Path(base + ext))));
        MessageRecorder answers(IDNO);
        TShpImportOptions options;
        options.FirstAutoID = "Q1";
        model.Activate(Path(base + ".shp"));
        ASSERT_TRUE(model.Import(*map, options));
        const std::vector<std::string> names = LayerNames();
        const std::string idents = base.substr(0, 40) + " Idents";
        EXPECT_EQ(std::count(names.begin(), names.end(), idents), 1);
        EXPECT_EQ(std::count(names.begin(), names.end(), base.substr(0, 47)), 1);
        EXPECT_EQ(TShpImportModel::IdentsLayerName(base), idents);
        map->SetCommand(459); // Undo
    }
}

TEST_P(ShpImport, PointsBecomeMarkersOfThePickersCodeAndSize)
{
    MessageRecorder answers(IDNO);
    TShpImportOptions options;
    options.NewLayer = false;
    options.MarkerCode = 0xAB;
    options.MarkerSize = 6;
    ASSERT_TRUE(Import("points.shp", options));
    const IKrtPage page = map->GetPage();
    const int32_t size = TShpImportModel::MarkerTextSize(6, page.IsPortrait(), page.Scale());
    int markers = 0;
    TMapEnumerator all(map->Control().MapObjects());
    while (const IKrtObject o = all.Next()) {
        if (o.ObjectType() != otText)
            continue;
        const IKrtText t = o.Text();
        EXPECT_EQ(t.Text(), "\xAB");
        EXPECT_EQ(t.FontName(), "Wingdings");
        EXPECT_EQ(t.Size(), size);
        ++markers;
    }
    EXPECT_EQ(markers, 2);
    // The points' table is found whatever the case of its extension.
    EXPECT_EQ(model.Sample().size(), 2u);
}

TEST_P(ShpImport, IdentifierColumnsAndDeletedRows)
{
    MessageRecorder answers(IDNO);
    TShpImportOptions options;
    options.IdentColumn = 0;
    ASSERT_TRUE(Import("dbfdeleted.shp", options));
    auto objects = ById();
    // The second row is deleted: its shape has no identifier, the third
    // keeps its own.
    EXPECT_EQ(objects.count("P1"), 1u);
    EXPECT_EQ(objects.count("P2"), 0u);
    EXPECT_EQ(objects.count("P3"), 1u);
}

// The identifier report names the file by its letters in Windows-1252, the
// encoding of the identifiers it lists.
TEST_P(ShpImport, TheIdentifierReportNamesTheFileInTheSystemsEncoding)
{
    for (const char *ext : {".shp", ".shx", ".dbf", ".cpg"})
        ASSERT_TRUE(QFile::copy(QString::fromStdString(ShapeFixture(std::string("dbfdeleted") + ext)),
                                QString::fromStdString(Path(std::string("Caf\u00e9 \u2013 roads") + ext))));
    MessageRecorder answers(IDNO);
    TShpImportOptions options;
    options.IdentColumn = 0;
    const std::string file = Path("Caf\u00e9 \u2013 roads.shp");
    model.Activate(file);
    ASSERT_TRUE(model.Import(*map, options));
    const std::vector<std::string> lines = map->Idents.Logger.ReportLines("today");
    ASSERT_GT(lines.size(), 1u);
    EXPECT_EQ(lines[1], PathToWindows1252(file));
    EXPECT_NE(lines[1].find("Caf\xE9 \x96 roads.shp"), std::string::npos) << lines[1];
}

struct BadFile {
    const char *file;
    const char *message;
};

TEST_P(ShpImport, BadFilesLeaveTheMapAsItWas)
{
    const BadFile cases[] = {
        {"notshape.shp", "This is not a shapefile"},
        {"type31.shp", "Shapecode unrecognised or not supported"},
        {"countpast.shp", "damaged or cut short"},
        {"startsorder.shp", "damaged or cut short"},
        {"cutz.shp", "damaged or cut short"},
        {"badshx.shp", "index file (.shx) does not match"},
        {"nan.shp", "not numbers"},
        {"huge.shp", "outside the range of the map"},
        {"multipoint.shp", "File contains currently unsupported shapes."},
        {"seq124.shp", ""}, // repaired: it imports
        {"missing.shp", "File could not be processed."},
    };
    for (const BadFile &c : cases) {
        MessageRecorder answers(IDNO);
        const State before = Now();
        TShpImportOptions options;
        options.FirstAutoID = "X1";
        const bool imported = Import(c.file, options);
        if (std::string(c.message).empty()) {
            EXPECT_TRUE(imported) << c.file;
            continue;
        }
        EXPECT_FALSE(imported) << c.file;
        EXPECT_EQ(Now(), before) << c.file;
        ASSERT_EQ(answers.texts.size(), 1u) << c.file;
        EXPECT_NE(answers.texts[0].find(c.message), std::string::npos) << c.file << ": " << answers.texts[0];
    }
}

// Numbers that do not look like the map's grid are asked about: No ends the
// import as a failure, with the box and the trace line, and draws nothing;
// Yes imports them.
TEST_P(ShpImport, NumbersDeclinedForTheGridFailTheImport)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = dir.filePath("small.shp").toStdString();
    {
        TShpFile shp;
        for (const TShpCoord at : {TShpCoord{5, 6}, TShpCoord{15, 16}}) {
            TShpCoords part;
            part.Items.push_back(at);
            ASSERT_TRUE(shp.AddRecord(1, part));
        }
        ASSERT_TRUE(shp.SaveToFile(file));
        ASSERT_TRUE(shp.WriteIndex());
    }
    struct Case {
        const char *what;
        int answer;
        bool imported;
    };
    for (const Case &c : {Case{"declined", IDNO, false}, Case{"accepted", IDYES, true}}) {
        SCOPED_TRACE(c.what);
        MessageRecorder answers(c.answer);
        const State before = Now();
        model.Activate(file);
        bool imported = false;
        const std::vector<std::string> trace =
            TraceLinesOf([&] { imported = model.Import(*map, TShpImportOptions{}); });
        EXPECT_EQ(imported, c.imported);
        ASSERT_GE(answers.texts.size(), 1u);
        EXPECT_NE(answers.texts[0].find("Do you want to import it anyway?"), std::string::npos);
        EXPECT_TRUE(HasLineEnding(trace, c.imported ? "Data accepted" : "Data declined"));
        if (c.imported) {
            EXPECT_EQ(answers.texts.size(), 1u);
            EXPECT_EQ(Now().layers, before.layers + 1);
            EXPECT_GE(Now().objects, before.objects + 2);
            continue;
        }
        ASSERT_EQ(answers.texts.size(), 2u);
        EXPECT_EQ(answers.texts[1],
                  "File import failed with the following error message :\r\rFile could not be processed..");
        EXPECT_TRUE(HasLineEnding(trace, "SHP import failed : File could not be processed."));
        EXPECT_EQ(Now(), before);
    }
}

TEST_P(ShpImport, ATableThatCannotBeReadLeavesTheGridEmptyButTheShapesImport)
{
    for (const char *file : {"nodbf.shp", "dbfversion.shp", "dbfwidths.shp"}) {
        MessageRecorder answers(IDNO);
        TfrmImportSHP form;
        form.Map = map.get();
        form.FileName = ShapeFixture(file);
        form.FormActivate();
        EXPECT_EQ(form.Grid->columnCount(), 2) << file;
        EXPECT_EQ(form.Grid->item(0, 0), nullptr) << file;
        EXPECT_FALSE(form.Model.TableReason().empty()) << file;
        const int32_t before = map->Control().MapObjects().Count();
        form.AutoIdBox->setText("Q1");
        form.ImportClick();
        EXPECT_TRUE(form.RunCleaner) << file;
        EXPECT_GT(map->Control().MapObjects().Count(), before) << file;
    }
}

TEST_P(ShpImport, TheDialogTakesColumnsDroppedFromTheGrid)
{
    MessageRecorder answers(IDNO);
    TfrmImportSHP form;
    form.Map = map.get();
    form.FileName = ShapeFixture("polygons.shp");
    form.FormActivate();
    ASSERT_EQ(form.Grid->columnCount(), 4);
    EXPECT_EQ(form.Grid->item(1, 2)->text().toStdString(), "\xC2\xA3 caf\xC3\xA9");
    form.AutoIdBox->setText("Z1");
    form.DropColumn(form.IdentBox, 0);
    EXPECT_TRUE(form.AutoIdBox->text().isEmpty());
    form.DropColumn(form.DescrBox, 2);
    form.ImportClick();
    auto objects = ById();
    ASSERT_EQ(objects.count("P2"), 1u);
    EXPECT_EQ(objects["P2"].SecondaryID(), "Cr\xE8me");
}

// A line of one point, a polygon of two corners or a hole of two corners is
// left out and counted in the report; the file's other shapes, and the
// other parts of the same record, come in.
TEST_P(ShpImport, PartsOfTooFewPointsAreLeftOutAndTheRestImports)
{
    const struct {
        const char *file;
        int32_t objects;
    } cases[] = {{"fewpoints.shp", 2}, {"fewcorners.shp", 2}};
    for (const auto &c : cases) {
        MessageRecorder answers(IDNO);
        const State before = Now();
        TShpImportOptions options;
        options.FirstAutoID = "X1";
        ASSERT_TRUE(Import(c.file, options)) << c.file;
        EXPECT_NE(model.LastReport.find(": " + std::to_string(c.objects) + " objects."), std::string::npos)
            << model.LastReport;
        EXPECT_NE(model.LastReport.find("  2 lines or polygons of too few points: a line needs two points, a "
                                        "polygon three."),
                  std::string::npos)
            << model.LastReport;
        EXPECT_GT(Now().objects, before.objects) << c.file;
        // One undo step takes it all back.
        map->SetCommand(mCmdUndo);
        EXPECT_EQ(Now().objects, before.objects) << c.file;
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, ShpImport, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace

namespace {

// Both dialogs and the picker they hold show and close on a screen of their
// own (offscreen under the tests).
TEST(ShapefileForms, OpenAndCloseWithoutAMap)
{
    TfrmImportSHP import;
    import.FileName = ShapeFixture("roads.main.shp");
    import.FormActivate();
    import.show();
    QApplication::processEvents();
    EXPECT_TRUE(import.isVisible());
    EXPECT_TRUE(import.Picker->isVisible());
    EXPECT_EQ(import.windowTitle().toStdString().rfind("Import ", 0), 0u);
    EXPECT_EQ(import.Grid->columnCount(), 4);
    import.close();
    EXPECT_FALSE(import.isVisible());

    // The title's 40 characters are characters, not UTF-8 bytes: 39 of them
    // in 43 bytes show whole.
    const std::string shown = "/Vermessung/Pl\u00e4ne/\u00dcbersicht/Stra\u00dfen.shp";
    import.FileName = shown;
    import.FormActivate();
    EXPECT_EQ(import.windowTitle().toStdString(), "Import " + shown);

    TfrmExportSHP exporter;
    exporter.FormActivate();
    exporter.show();
    QApplication::processEvents();
    EXPECT_TRUE(exporter.isVisible());
    EXPECT_EQ(exporter.windowTitle(), "Export Shapefile");
    exporter.close();
    EXPECT_FALSE(exporter.isVisible());
    // Without a screen to show on and without a hook, a run is cancelled.
    EXPECT_EQ(exporter.Execute(), QDialog::Rejected);
}

} // namespace
