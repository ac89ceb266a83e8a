/*
 * Puts a map into a known state, runs the installation checks on it and reads the outcome back
 * through the control. One plain test covers the number table without a map; the others run on a
 * map from the shared fixture, once for each kind of control. Questions and file dialogs are
 * answered by hooks, so what the user would see can be compared as text. Where the steps of a
 * check matter, the trace log is the evidence, and it has to be started before the check runs.
 * Stored settings outlive a single map, so the fixture deletes the two that would steer a check.
 */
#include "editor/main/install_checks.h"
#include "editor/shell/map/tpmap.h"
#include "editor/shell/support/global.h"
#include "editor/shell/support/reg_link.h"
#include "editor/shell/support/tracer_form.h"
#include "tests/editor/shell/map/map_fixture.h"
#include "tests/editor/shell/support/message_hook.h"

#include "platform/file_dialog.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>

// Needs no map: the decision depends on the layer number alone.
TEST(InstallChecks, TheNumberingTable)
{
    using A = TSpecialLayerAction;
    // Builds a number from a high and a low part above 65536: n(8, 1) is 65536 + 2048 + 1 = 67585.
    auto n = [](int h, int l) { return 65536 + h * 256 + l; };
    // Many rows stand in pairs on both sides of a limit: n(18, 24) is accepted and n(18, 25)
    // renumbered, n(20, 2) accepted and n(20, 3) renumbered. The plain numbers fit the same
    // scheme: 65791 is n(0, 255), 130560 + 61 is n(254, 61) and 130816 is n(255, 0). The last
    // accepted one, 2147483647, is the page layer's.
    const struct {
        int32_t number;
        A action;
    } cases[] = {
        {n(0, 0), A::Accept},       {n(0, 3 * 16 + 2), A::Accept}, {65791, A::Accept}, // sector layers
        {n(1, 0), A::Remove},       {n(1, 5), A::Renumber},        {n(2, 0), A::Remove},
        {n(3, 0), A::Renumber},     {n(4, 9), A::Accept},          {n(5, 1), A::Renumber},
        {n(6, 0), A::Accept},       {n(7, 200), A::Accept},        {n(8, 0), A::Remove},
        {n(8, 1), A::RenameRaster}, {n(8, 2), A::Renumber},        {n(9, 0), A::Renumber},
        {n(13, 1), A::Accept},      {n(14, 1), A::Accept},         {n(16, 0), A::Accept},
        {n(16, 1), A::Renumber},    {n(17, 0), A::Renumber},       {n(18, 24), A::Accept},
        {n(18, 25), A::Renumber},   {n(20, 2), A::Accept},         {n(20, 3), A::Renumber},
        {n(32, 7), A::Accept},      {n(33, 0), A::Renumber},       {n(253, 0), A::Renumber},
        {130560 + 61, A::Accept},   {130816, A::Accept},           {n(255, 1), A::Renumber},
        {2147483647, A::Accept},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecideSpecialLayer(c.number), c.action) << c.number;
}

class InstallChecksTest : public MapTest {
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this test the lines
        // below would still run for a skipped test.
        if (IsSkipped())
            return;
        // A default grid or a raster folder left by an earlier test would change what the grid and
        // raster checks find.
        Global().SettingsKey().DeleteValue("Default Grid ID");
        Global().AppKey().DeleteValue("RasterLib");
    }
    void TearDown() override
    {
        // Only a test that called StartTrace needs its log stopped, and that happens before the
        // base class takes the map down.
        if (Global().Tracer())
            Global().StopLog();
        MapTest::TearDown();
    }
    // Logs into the fixture's temporary folder. The tracer's model is reached only after StartLog,
    // and its message pump is replaced by an empty one.
    void StartTrace()
    {
        Global().StartLog((logs.path() + "/").toStdString());
        Global().Tracer()->Model().SetMessagePump({});
    }
    // Returns the matching trace lines from the match onwards, so tests can compare whole notes
    // without whatever stands before them. A search text that begins with a dot takes one
    // character more in front: ". Trying - " yields "1. Trying - ...". That fits step numbers of
    // one digit only.
    std::vector<std::string> TraceNotes(const std::string &containing)
    {
        std::vector<std::string> out;
        for (const std::string &line : Global().Tracer()->Model().Lines()) {
            const size_t at = line.find(containing);
            // A note that starts with a step number keeps it.
            const size_t from = at != std::string::npos && at > 0 && containing[0] == '.' ? at - 1 : at;
            if (at != std::string::npos)
                out.push_back(line.substr(from));
        }
        return out;
    }
    IKrtObject LayerNumbered(int32_t number) { return map->GetLayerByNumber(number); }
    // Reads the layer's data, lets f change it and hands it back with PutLayer, so a caller names
    // only the properties it wants changed.
    void SetLayer(const IKrtObject &o, const std::function<void(const IKrtLayer &)> &f)
    {
        const IKrtLayer l = o.Layer();
        f(l);
        o.PutLayer(l);
    }
    // A small PNG at a path.
    static void Picture(const QString &path)
    {
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::red);
        // A failure here leaves only this helper; the calling test goes on and fails later, at the
        // raster it wanted to place.
        ASSERT_TRUE(img.save(path, "PNG"));
    }
    // Collected in the order the control enumerates objects, which replacing a raster may change;
    // a test that expects several rasters sorts their names first.
    std::vector<IKrtObject> Rasters()
    {
        std::vector<IKrtObject> out;
        TMapEnumerator e(map->Control().MapObjects());
        for (IKrtObject o = e.Next(); o; o = e.Next())
            if (o.ObjectType() == otRaster)
                out.push_back(o);
        return out;
    }
    QTemporaryDir logs;
};

// Three situations follow one another on the same map, each starting from what the one before
// left, so their order matters.
TEST_P(InstallChecksTest, PenParkingCases)
{
    TInstallChecks checks(*map);
    // The map as made has its pen-parking layer.
    IKrtObject pen = LayerNumbered(kPenParkingLayer);
    ASSERT_TRUE(pen);
    // With its identifier emptied, the layer must stay number 99 and be given "_Unknown" by the
    // check.
    pen.PutPrimaryID("");
    EXPECT_TRUE(checks.CheckPenParking());
    EXPECT_EQ(LayerNumbered(kPenParkingLayer).PrimaryID(), "_Unknown");
    EXPECT_EQ(LayerNumbered(kPenParkingLayer).Layer().Order(), 0);

    // Layer 99 with an ordinary blank is a user layer; layer 0 becomes the pen.
    SetLayer(pen, [](const IKrtLayer &l) { l.PutName("Pen Parking"); });
    // The map may have a layer 0 already. If not, one is made, and should NewLayer give it another
    // number, the number is then set directly.
    IKrtObject zero = LayerNumbered(0);
    if (!zero)
        zero = map->NewLayer("Zero", 0);
    if (LayerNumbered(0).IsNone()) {
        SetLayer(zero, [](const IKrtLayer &l) { l.PutNumber(0); });
    }
    ASSERT_TRUE(LayerNumbered(0)) << "the control refuses layer number 0";
    // The check is about to change this layer's number and name, so only the handle can prove
    // later that the same layer became the pen layer.
    const int32_t zeroHandle = LayerNumbered(0).hObject();
    EXPECT_TRUE(checks.CheckPenParking());
    const IKrtObject now = LayerNumbered(kPenParkingLayer);
    ASSERT_TRUE(now);
    EXPECT_EQ(now.hObject(), zeroHandle);
    EXPECT_EQ(now.Layer().Name(), kPenParkingName);
    EXPECT_EQ(now.PrimaryID(), "_KRT GORM");
    // The former layer 99 is not deleted: it moves out of the way to a number of 100 or more and
    // keeps the name the user gave it.
    EXPECT_GE(pen.Layer().Number(), 100);
    EXPECT_EQ(pen.Layer().Name(), "Pen Parking");

    // Neither 99 nor 0: a new one is made.
    SetLayer(now, [](const IKrtLayer &l) { l.PutName("Old"); });
    EXPECT_TRUE(checks.CheckPenParking());
    const IKrtObject made = LayerNumbered(kPenParkingLayer);
    ASSERT_TRUE(made);
    // A handle other than zeroHandle shows that the renamed layer was not taken again but a new
    // one made.
    EXPECT_NE(made.hObject(), zeroHandle);
    EXPECT_EQ(made.Layer().Name(), kPenParkingName);
}

// Runs the check over layers of several number ranges at once and makes sure that a sector value
// stored beforehand comes through unharmed.
TEST_P(InstallChecksTest, SpecialLayersKeepSectorValues)
{
    map->SetSectorValue(3, 2, "kept value");
    // The first five rows are decided by their number above 65536, as in the number table. The
    // last two have ordinary numbers: a layer called just "_" is removed, while "_x" stays as it
    // is. "Old raster" is both renamed and given an ordinary number.
    const struct {
        const char *name;
        int32_t number;
        const char *wantName; // null: removed
        bool renumbered;
    } cases[] = {
        {"_Tool", 65536 + 4 * 256 + 3, "_Tool", false},
        {"_Gone", 65536 + 8 * 256, nullptr, false},
        {"Old raster", 65536 + 8 * 256 + 1, "Raster Layer", true},
        {"_Trees", 65536 + 18 * 256 + 24, "_Trees", false},
        {"_Many", 65536 + 18 * 256 + 25, "_Many", true},
        {"_", 100000 - 1, nullptr, false},
        {"_x", 12345, "_x", false},
    };
    std::vector<int32_t> handles;
    for (const auto &c : cases) {
        const IKrtObject o = map->NewLayer(c.name, c.number);
        ASSERT_TRUE(o);
        // If the control had chosen another number, the row would test the wrong case, so the test
        // stops here.
        ASSERT_EQ(o.Layer().Number(), c.number) << c.name;
        // Numbers and names may change and layers may vanish, so each layer is looked up
        // afterwards by its handle.
        handles.push_back(o.hObject());
    }
    StartTrace();
    TInstallChecks(*map).CheckSpecialLayers();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        const IKrtObject o = map->Control().MapLayers().Item(handles[i]);
        if (!c.wantName) {
            // Asking for the handle of a removed layer yields an object of type 0.
            EXPECT_EQ(o.ObjectType(), 0) << c.name;
            continue;
        }
        ASSERT_EQ(o.ObjectType(), otLayer) << c.name;
        EXPECT_EQ(o.Layer().Name(), c.wantName);
        if (c.renumbered) {
            // New numbers have to lie from 100 to 65535, below the special range that starts at
            // 65536; otherwise the next run would judge the layer by the table again.
            EXPECT_GE(o.Layer().Number(), 100) << c.name;
            EXPECT_LT(o.Layer().Number(), 65536) << c.name;
        } else {
            EXPECT_EQ(o.Layer().Number(), c.number) << c.name;
        }
    }
    EXPECT_EQ(map->GetSectorValue(3, 2), "kept value");
    // None of the rows adds this layer, yet it must be there with its fixed name after the check.
    EXPECT_TRUE(LayerNumbered(130816));
    EXPECT_EQ(LayerNumbered(130816).Layer().Name(), "_Do_Not_Remove");
    // The trace writes layer numbers as eight hexadecimal digits: "_Many" has 65536 + 18 * 256 +
    // 25 = 70169, which is 00011219.
    const auto notes = TraceNotes("00011219 _Many");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "00011219 _Many : Renumbered");
    EXPECT_EQ(TraceNotes("00010800 _Gone : Removed").size(), 1u);
    EXPECT_EQ(TraceNotes("00010403 _Tool : Accepted").size(), 1u);
}

TEST_P(InstallChecksTest, GridByLeftEdgeAndTheClamp)
{
    // A left edge of 50000 or 99999 gives grid 0, even with 62 stored. At 350000 the stored value
    // decides: 30 and 62 are taken as they are, a stored 0 counts as a choice, and 63, 255, 300,
    // -1 or nothing at all lead to 61.
    struct Case {
        int32_t left;
        int32_t stored; // "Default Grid ID", kNoneStored: none stored
        int32_t want;
    };
    // Stands outside the values under test; 0 and -1 could not mark "none stored", because both
    // are stored values in the table.
    constexpr int32_t kNoneStored = INT32_MIN;
    // Stored values that name no grid system (hand-edited) give the default
    // grid, and the map one "_Grid ID" layer.
    const Case cases[] = {
        {50000, kNoneStored, 0}, {350000, kNoneStored, 61}, {350000, 62, 62}, {99999, 62, 0},
        {350000, 0, 0},          {350000, 30, 30},          {350000, 63, 61}, {350000, 255, 61},
        {350000, 300, 61},       {350000, -1, 61}};
    for (const auto &c : cases) {
        // Every case gets a new map, because a grid set by the case before would otherwise still
        // be there. The assertion on 255 below confirms the starting state.
        auto fresh = std::make_unique<TPMap>(tab.get(), ClassOf(GetParam()));
        if (c.stored != kNoneStored)
            Global().SettingsKey().WriteInteger("Default Grid ID", c.stored);
        else
            Global().SettingsKey().DeleteValue("Default Grid ID");
        ASSERT_EQ(fresh->GridSystem(), 255);
        const IKrtPoly p = IKrtPoly::New();
        // Three points whose smallest x is c.left: for 350000 the object reaches from 350000 to
        // 351000, so its left edge is exactly the value of the case.
        for (auto [x, y] : {std::pair{0, 0}, {1000, 0}, {1000, 1000}})
            p.Points().AddXY(c.left + x, 400000 + y);
        p.PutIsPolyline(false);
        ASSERT_TRUE(fresh->AddPoly(p, IKrtObject()));
        // The page must not decide: it sits where the objects are.
        fresh->CentrePage(c.left + 500, 400500);
        TInstallChecks(*fresh).CheckGridSystem();
        EXPECT_EQ(fresh->GridSystem(), c.want) << c.left << " " << c.stored;
        // Opened again, the map keeps its one grid layer.
        TInstallChecks(*fresh).CheckGridSystem();
        int gridLayers = 0;
        ForEachObject(fresh->Control().MapLayers(), [&](const IKrtObject &o) {
            gridLayers += o.Layer().Name() == "_Grid ID" ? 1 : 0;
            return true;
        });
        EXPECT_EQ(gridLayers, 1) << c.stored;
    }
    // The last case leaves -1 in the settings, which are shared beyond this test.
    Global().SettingsKey().DeleteValue("Default Grid ID");

    // Styles above 17 come down to 17, so 20 and 30 both end there; 17 itself and 3 are left
    // alone.
    const struct {
        int32_t style, want;
    } styles[] = {{20, 17}, {17, 17}, {30, 17}, {3, 3}};
    for (const auto &s : styles) {
        const IKrtObject o = map->NewLayer("Styled", 0);
        SetLayer(o, [&](const IKrtLayer &l) {
            const IKrtLineStyle ls = l.LineStyle();
            ls.PutStyle(s.style);
            l.PutLineStyle(ls);
        });
        if (o.Layer().LineStyle().Style() != s.style)
            continue; // a style the control does not keep
        TInstallChecks(*map).ClampLineStyles();
        EXPECT_EQ(o.Layer().LineStyle().Style(), s.want) << s.style;
    }
}

TEST_P(InstallChecksTest, PageOutlineIsStyled)
{
    const IKrtObject page = LayerNumbered(kPageOutlineLayer);
    if (!page)
        GTEST_SKIP() << "the control lists no page-outline layer";
    // Run goes through the other checks too, and any question they ask is answered with no.
    MessageRecorder answers(IDNO);
    // The installation styles it, after the checks of the map's contents.
    TInstallChecks(*map).Run();
    // The control keeps the page layer's own name; the layer list shows it
    // as "Page Outline".
    const IKrtLayer l = page.Layer();
    EXPECT_TRUE(l.NoFillColor());
    EXPECT_EQ(l.LineStyle().Color(), 255);
    EXPECT_EQ(l.LineStyle().Width(), 2);
    EXPECT_EQ(l.LineStyle().Style(), 0);
}

// Four pictures cover the outcomes of the search: one still in its place, one moved to the raster
// library, one moved beside the map and one deleted. The places are tried in that order and the
// search ends at the first hit.
TEST_P(InstallChecksTest, RasterSearchOrder)
{
    QTemporaryDir dir;
    const QString original = dir.path() + "/maps/images";
    const QString lib = dir.path() + "/lib";
    const QString mapFolder = dir.path() + "/maps";
    ASSERT_TRUE(QDir().mkpath(original) && QDir().mkpath(lib));
    // This setting names the second place to search; the folder of the map's file name, set next,
    // is the third. No map file needs to exist there.
    Global().AppKey().WriteString("RasterLib", lib.toStdString());
    map->FileName = (mapFolder + "/doc.mpd").toStdString();
    const IKrtObject layer = map->NewLayer("Pictures", 0);

    // The picture is written before its raster is added, so the control finds a real file. The
    // moves and the deletion follow once all four are placed.
    auto placeRaster = [&](const QString &name) {
        const QString path = original + "/" + name;
        Picture(path);
        const IKrtRaster r = IKrtRaster::New();
        r.PutFileName(path.toStdString());
        const IKrtObject o = map->AddRasterOnLayer(r, layer);
        EXPECT_TRUE(o) << name.toStdString();
        return o;
    };
    const IKrtObject stays = placeRaster("stays.png");
    const IKrtObject toLib = placeRaster("tolib.png");
    const IKrtObject toMap = placeRaster("tomap.png");
    const IKrtObject lost = placeRaster("lost.png");
    ASSERT_TRUE(QFile::rename(original + "/tolib.png", lib + "/tolib.png"));
    ASSERT_TRUE(QFile::rename(original + "/tomap.png", mapFolder + "/tomap.png"));
    ASSERT_TRUE(QFile::remove(original + "/lost.png"));
    // Kept to tell a raster left alone from one replaced by a new object under the same file name.
    const int32_t staysHandle = stays.hObject();

    StartTrace();
    std::vector<FileDialogRequest> dialogs;
    // Records what the dialog was asked for and gives back no file, as if it had been cancelled.
    // The lambda refers to a local vector, so the old hook is put back right after the check.
    const auto oldHook = SetFileDialogHook([&](const FileDialogRequest &r) -> std::optional<std::string> {
        dialogs.push_back(r);
        return std::nullopt; // the user gives up
    });
    {
        // The block ends this recorder before another one, which answers no, is made further down.
        MessageRecorder yes(IDYES);
        TInstallChecks checks(*map);
        checks.RasterCheck();
        // Found by the search, or the dialog given up: nothing the user
        // changed.
        EXPECT_FALSE(checks.UserChanged());
        // Only lost.png leads to a question; the two moved files are found without asking.
        ASSERT_EQ(yes.texts.size(), 1u);
        EXPECT_EQ(yes.texts[0],
                  "The raster file \"" + (original + "/lost.png").toStdString() +
                      "\" has been deleted, moved or renamed.\r\r Do you want to search for it?");
    }
    SetFileDialogHook(oldHook);
    ASSERT_EQ(dialogs.size(), 1u);
    // The dialog opens in the folder where the missing file used to be.
    EXPECT_EQ(dialogs[0].initialPath, (original + "/").toStdString());
    ASSERT_EQ(dialogs[0].filters.size(), 2u);
    EXPECT_EQ(dialogs[0].filters[0].second, "*.bmp;*.tif;*.jpg;*.png");

    std::vector<std::string> files;
    for (const IKrtObject &r : Rasters()) {
        files.push_back(r.Raster().FileName());
        EXPECT_EQ(r.hLayer(), layer.hObject()) << "replacements stay on their layer";
    }
    // Both lists are sorted, because a replacement need not stand where the old raster stood in
    // the map.
    std::sort(files.begin(), files.end());
    std::vector<std::string> want = {
        (lib + "/tolib.png").toStdString(), (mapFolder + "/tomap.png").toStdString(),
        (original + "/lost.png").toStdString(), (original + "/stays.png").toStdString()};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(files, want);
    EXPECT_EQ(map->GetObject(staysHandle).ObjectType(), otRaster) << "a found raster is not replaced";

    // One try for stays.png, two for tolib.png and three each for the other two make nine lines.
    // The number in front starts again at 1 for every raster.
    const auto tries = TraceNotes(". Trying - ");
    const std::vector<std::string> wantTries = {
        "1. Trying - " + (original + "/stays.png").toStdString(),
        "1. Trying - " + (original + "/tolib.png").toStdString(),
        "2. Trying - " + (lib + "/tolib.png").toStdString(),
        "1. Trying - " + (original + "/tomap.png").toStdString(),
        "2. Trying - " + (lib + "/tomap.png").toStdString(),
        "3. Trying - " + (mapFolder + "/tomap.png").toStdString(),
        "1. Trying - " + (original + "/lost.png").toStdString(),
        "2. Trying - " + (lib + "/lost.png").toStdString(),
        "3. Trying - " + (mapFolder + "/lost.png").toStdString(),
    };
    EXPECT_EQ(tries, wantTries);
    // stays.png counts as located as well, at its first try.
    EXPECT_EQ(TraceNotes("Raster located").size(), 3u);
    EXPECT_EQ(TraceNotes("Raster not found").size(), 1u);

    // Declined: nothing asked further, the raster stays as it was.
    MessageRecorder no(IDNO);
    // The moved rasters now name their new files, so only lost.png is still missing and a single
    // question comes up.
    TInstallChecks(*map).RasterCheck();
    EXPECT_EQ(no.texts.size(), 1u);
    EXPECT_EQ(TraceNotes("Search declined").size(), 1u);
    EXPECT_EQ(Rasters().size(), 4u);
    (void)toLib;
    (void)toMap;
    (void)lost;
}

// A raster whose file name is a web address has no file to look for, so the check must pass over
// it without a question.
TEST_P(InstallChecksTest, WebMapPicturesAreNotSearched)
{
    if (!IsFake())
        GTEST_SKIP() << "the control fetches a web map's picture when it is added";
    QTemporaryDir dir;
    // The raster is added with a real picture, and its file name is changed to the web address
    // only afterwards.
    Picture(dir.path() + "/a.png");
    const IKrtRaster r = IKrtRaster::New();
    r.PutFileName((dir.path() + "/a.png").toStdString());
    const IKrtObject placed = map->AddRaster(r);
    ASSERT_TRUE(placed);
    const IKrtRaster web = placed.Raster();
    web.PutFileName("https://127.0.0.1:1/map?LAYERS=roads&FORMAT=image/png");
    placed.PutRaster(web);
    // Makes sure the address was really stored; with the old file name the picture would be found
    // and the test would pass for the wrong reason.
    ASSERT_EQ(placed.Raster().FileName(), "https://127.0.0.1:1/map?LAYERS=roads&FORMAT=image/png");
    // Answers yes, so a question asked by mistake would be recorded and the expectation below
    // would fail.
    MessageRecorder box(IDYES);
    TInstallChecks(*map).RasterCheck();
    EXPECT_TRUE(box.texts.empty());
    ASSERT_EQ(Rasters().size(), 1u);
}

// The picture is renamed within its folder, so a search by the old name finds nothing and the
// dialog has to supply the file.
TEST_P(InstallChecksTest, AChosenFileReplacesAMissingRaster)
{
    QTemporaryDir dir;
    const IKrtObject layer = map->NewLayer("Pictures", 0);
    Picture(dir.path() + "/a.png");
    const IKrtRaster r = IKrtRaster::New();
    r.PutFileName((dir.path() + "/a.png").toStdString());
    ASSERT_TRUE(map->AddRasterOnLayer(r, layer));
    ASSERT_TRUE(QFile::rename(dir.path() + "/a.png", dir.path() + "/b.png"));
    // Stands for a user who picks the renamed file. It refers to the local dir, so the old hook is
    // restored as soon as the check is done.
    const auto oldHook = SetFileDialogHook([&](const FileDialogRequest &) -> std::optional<std::string> {
        return (dir.path() + "/b.png").toStdString();
    });
    MessageRecorder yes(IDYES);
    TInstallChecks checks(*map);
    checks.RasterCheck();
    SetFileDialogHook(oldHook);
    // The user's choice is a change the document keeps.
    EXPECT_TRUE(checks.UserChanged());
    const auto rasters = Rasters();
    // Still one raster: the chosen file takes the place of the missing one instead of being added
    // beside it.
    ASSERT_EQ(rasters.size(), 1u);
    EXPECT_EQ(rasters[0].Raster().FileName(), (dir.path() + "/b.png").toStdString());
    EXPECT_EQ(rasters[0].hLayer(), layer.hObject());
}

// A raster found moved beside the document is replaced by a new one of the
// moved file: the new one keeps the old one's identifier and description,
// their labels where they stood.
TEST_P(InstallChecksTest, AFoundRasterKeepsItsIdentifiers)
{
    // The picture starts in "images" and later lies in the folder of doc.mpd, where the search can
    // find it by its unchanged name.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/images"));
    const QString first = dir.path() + "/images/a.png", moved = dir.path() + "/a.png";
    map->FileName = (dir.path() + "/doc.mpd").toStdString();
    Picture(first);
    const IKrtObject layer = map->NewLayer("Pictures", 0);
    const IKrtRaster r = IKrtRaster::New();
    r.PutFileName(first.toStdString());
    const IKrtObject raster = map->AddRasterOnLayer(r, layer);
    ASSERT_TRUE(raster);
    // Identifier, description and labels have to exist before the file moves, as they are what the
    // replacement must take over.
    map->Idents.AssignID(raster, "R1", true);
    raster.SetSecondaryIDEx("Site plan", true);
    const IKrtObject label = map->Idents.PrimaryLabel(raster);
    ASSERT_TRUE(label);
    // Read now, because the old raster is replaced by the check and its label may not be there to
    // ask afterwards.
    const std::pair<int32_t, int32_t> labelAt(label.Text().Position().x(), label.Text().Position().y());
    ASSERT_TRUE(QFile::rename(first, moved));

    MessageRecorder box(IDYES);
    TInstallChecks(*map).RasterCheck();
    EXPECT_TRUE(box.texts.empty()) << "found by the search, nothing asked";
    ASSERT_EQ(Rasters().size(), 1u);
    // Looked up by identifier rather than by handle, since the replacement is another object than
    // the one placed above.
    const IKrtObject now = map->FindObject("R1");
    ASSERT_TRUE(now) << "the identifier went with the old raster";
    EXPECT_EQ(now.ObjectType(), otRaster);
    EXPECT_EQ(now.Raster().FileName(), moved.toStdString());
    EXPECT_EQ(now.hLayer(), layer.hObject());
    EXPECT_EQ(now.SecondaryID(), "Site plan");
    const IKrtObject shown = map->Idents.PrimaryLabel(now);
    ASSERT_TRUE(shown) << "the label is shown again";
    EXPECT_EQ(std::make_pair(shown.Text().Position().x(), shown.Text().Position().y()), labelAt);
    EXPECT_TRUE(map->Idents.SecondaryLabel(now));
}

// Runs every TEST_P above once for each kind that ControlKinds returns, with KindName supplying
// the readable part of the test's name.
INSTANTIATE_TEST_SUITE_P(Controls, InstallChecksTest, ::testing::ValuesIn(ControlKinds()), KindName);
