// Print Page and Print View: the frame's matte and outline, the page fitted
// to the view and put back, and a print that leaves the document, its undo
// history and its modified state as they were, also when it fails.
#include "editing_fixture.h"

#include "editor/shell/support/global.h"
#include "editor/tools/print_tools.h"

#include "platform/modal_dialog.h"
#include "platform/print_dialog.h"
#include "platform/printers.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <iterator>
#include <string>
#include <vector>

namespace {

// Runs the page and view print tools against each kind of map control and checks what they leave
// behind. Some tests call a tool's Setup and Reset directly to look at the frame in between.
// Others click the tool through the manager and watch the print from a listener on the map's event
// 11, then compare the map with values taken before the click. The fixture sets a known page,
// reads frame polygons back by layer number, and resets the option it shares with other tests.
// Tests that swap the map, hooks, printers or profile put them back themselves.
class PrintTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        // A skip in the base only returns from the base's SetUp, so it has to be asked for here
        // before the tools are reached through the manager.
        if (IsSkipped())
            return;
        for (uint8_t id : {kPrintPageToolId, kPrintViewToolId}) {
            // Set on the manager's own tool objects, so a later ToolClick with the same id runs
            // with these values.
            Tool(id).SettleInterval = 0;
            Tool(id).PrintCommand = 0; // the tests' print is no command
        }
    }
    void TearDown() override
    {
        // The option is global and outlives the fixture; left on, it would take the outline away
        // from whichever test runs next.
        if (!IsSkipped())
            Global().SetOption(kOptionOmitMarginsOutline, false);
        EditingTest::TearDown();
    }
    // The view tool is reached through the page tool's type as well. An id of another kind of tool
    // throws std::bad_cast instead of yielding a wrong object.
    TPrintPageTool &Tool(uint8_t id) { return dynamic_cast<TPrintPageTool &>(*mgr->FindTool(id)); }
    // A page at a known place: origin, extent, margins (hundredths of a
    // millimetre) and scale.
    void SetPage(int32_t x, int32_t y, int32_t margin, double scale)
    {
        // The scale goes first and the page is read afterwards, so the page written back below
        // cannot carry the scale from before.
        map->SetPageScale(scale);
        const IKrtPage page = map->GetPage();
        page.PutOriginX(x);
        page.PutOriginY(y);
        // One margin serves the four sides, which is why the tests can work out the inner
        // rectangle from a single distance.
        for (auto put : {&IKrtPage::PutMarginLeft, &IKrtPage::PutMarginRight, &IKrtPage::PutMarginTop,
                         &IKrtPage::PutMarginBottom})
            (page.*put)(margin);
        map->SetPage(page);
    }
    // Gives the vertices of the first polygon on the layer. A missing layer and a layer without a
    // polygon both give an empty list, so a comparison with expected corners fails without
    // touching a null object.
    std::vector<TPoint> LayerPoly(int32_t number)
    {
        const IKrtObject layer = map->GetLayerByNumber(number);
        if (!layer)
            return {};
        for (const IKrtObject &o : ObjectsOf(*map))
            if (o.hLayer() == layer.hObject() && o.ObjectType() == otPolygon)
                return Vertices(o);
        return {};
    }
};

TEST_P(PrintTest, TheFrameIsAMatteAroundThePrintableAreaAndAnOutlineOnIt)
{
    struct Case {
        double scale;
        bool omitOutline;
        // Compared only where an outline is drawn; the 0 of the omitted case is never looked at.
        int32_t outlineWidth;
    };
    // The width is 7.5 * scale * 0.01, rounded: 93.75 gives 94 at 1250, 187.5 gives 188 at 2500,
    // and 75 is exact at 1000. The omitted case directly follows one that drew the outline, so a
    // layer left over from that one would show.
    const Case cases[] = {{1250, false, 94}, {1250, true, 0}, {2500, false, 188}, {1000, false, 75}};
    for (const Case &c : cases) {
        Global().SetOption(kOptionOmitMarginsOutline, c.omitOutline);
        SetPage(100000, 200000, 1000, c.scale);
        TPrintPageTool &tool = Tool(kPrintPageToolId);
        {
            // The frame is drawn within the set-up.
            TraceLog trace;
            ASSERT_TRUE(tool.Setup());
            // MakeFrame's entry and exit must lie between those of Setup: a frame made before
            // Setup begins or after it ends gives another order.
            const char *const order[] = {
                "Entry : TTPrintPageTool.Setup()", "Entry : TPrintPageTool.MakeFrame()",
                "Exit  : TPrintPageTool.MakeFrame()", "Exit  : TPrintPageTool.Setup()"};
            std::vector<std::string> steps;
            // Trace lines that match none of the four names are passed over. A step that is
            // missing, repeated or out of turn still makes the lists differ.
            for (const std::string &line : trace.Lines())
                for (const char *name : order)
                    if (line.find(name) != std::string::npos)
                        steps.push_back(name);
            EXPECT_EQ(steps, std::vector<std::string>(std::begin(order), std::end(order)));
        }
        const IKrtPage page = map->GetPage();
        const TMapRect p = tool.PageRect(), i = tool.InnerRect();
        // The rectangle's order is left, bottom, right, top, with y growing upwards: the page's
        // origin is its lower left corner.
        EXPECT_EQ(p, (TMapRect{100000, 200000, 100000 + page.Width(), 200000 + page.Height()}));
        // The margin in map units. At scale 1250 it is 1000 * 1250 * 0.01 = 12500, so the inner
        // rectangle starts at 112500, 212500.
        const int32_t m = int32_t(std::lround(1000 * c.scale * 0.01));
        EXPECT_EQ(i, (TMapRect{p.Left + m, p.Bottom + m, p.Right - m, p.Top - m})) << c.scale;
        // One polygon with a hole. It runs round the page from the lower left, comes down the left
        // edge to the height of the inner bottom, crosses to the inner rectangle and goes round
        // that the other way. The last edge returns along the inner bottom to the page's left
        // edge, so the way in is covered twice and has no width.
        const std::vector<TPoint> matte = {{p.Left, p.Bottom}, {p.Right, p.Bottom}, {p.Right, p.Top},
                                           {p.Left, p.Top},    {p.Left, i.Bottom},  {i.Left, i.Bottom},
                                           {i.Left, i.Top},    {i.Right, i.Top},    {i.Right, i.Bottom},
                                           {p.Left, i.Bottom}};
        EXPECT_EQ(LayerPoly(kMatteLayerNumber), matte);
        const IKrtObject matteLayer = map->GetLayerByNumber(kMatteLayerNumber);
        ASSERT_TRUE(matteLayer);
        EXPECT_EQ(matteLayer.Layer().Name(), "_Matte1");
        EXPECT_EQ(matteLayer.Layer().FillColor(), 0xFFFFFF);
        EXPECT_FALSE(matteLayer.Layer().NoFillColor());
        const IKrtObject outline = map->GetLayerByNumber(kOutlineLayerNumber);
        EXPECT_EQ(bool(outline), !c.omitOutline);
        if (outline) {
            EXPECT_EQ(outline.Layer().Name(), "_Matte0");
            EXPECT_EQ(outline.Layer().LineStyle().Width(), c.outlineWidth) << c.scale;
            EXPECT_EQ(outline.Layer().LineStyle().Color(), 0x404040);
            EXPECT_EQ(LayerPoly(kOutlineLayerNumber),
                      (std::vector<TPoint>{
                          {i.Left, i.Bottom}, {i.Right, i.Bottom}, {i.Right, i.Top}, {i.Left, i.Top}}));
        }
        // Reset has to take both layers away before the next case, which checks whether the
        // outline exists at all.
        tool.Reset();
        EXPECT_FALSE(map->GetLayerByNumber(kMatteLayerNumber));
        EXPECT_FALSE(map->GetLayerByNumber(kOutlineLayerNumber));
    }
}

// Plain numbers copied out of a page, so they stay as they were while the map's page changes.
// Margins and scale are not among them and are not compared.
struct PageValues {
    int32_t x, y, width, height;
    bool portrait;
    bool operator==(const PageValues &) const = default;
};
PageValues ValuesOf(const IKrtPage &p)
{
    return {p.OriginX(), p.OriginY(), p.Width(), p.Height(), p.IsPortrait()};
}

// The margins and the outline are lengths on paper: in map units they are
// the page's extent over the paper's side, whatever unit the map is kept
// in. A map in angles took them as centimetres and found no room to print.
// Print View puts a small page on such a map back as it was, too.
TEST_P(PrintTest, TheFrameFollowsThePaperInEveryMapUnit)
{
    struct Case {
        const char *what;
        int32_t unit;
    };
    const Case cases[] = {{"centimetres", kUnitCentimetre},
                          {"millimetres", 2},
                          {"hundredths of a second of arc", 6},
                          {"thousandths of a second of arc", 7}};
    for (const Case &c : cases)
        for (int32_t width : {400000, 9000}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(width);
            map->Control().UnitsSet(1, c.unit);
            map->Control().UnitsSet(2, c.unit);
            SetPage(-50000, 30000, 1000, 1250);
            // The page is this wide on the map, in any unit.
            {
                const IKrtPage page = map->GetPage();
                page.PutWidth(width);
                map->SetPage(page);
            }
            // Read back from the map, so the expectations rest on the width and orientation it
            // holds and not on what was asked for.
            const IKrtPage page = map->GetPage();
            const IKrtPaper paper = page.Paper();
            ASSERT_TRUE(paper);
            // The page's width lies along the paper's X side when upright and along its Y side
            // when turned.
            const double across = page.IsPortrait() ? paper.SizeX() : paper.SizeY();
            ASSERT_GT(across, 0);
            // Map units for one unit of paper length. Margin and outline width are both multiplied
            // by it, with no reference to the scale or the map's unit.
            const double k = page.Width() / across;
            ASSERT_GT(page.Width() - 2 * 1000 * k, 0) << "the paper has room";
            // Records message boxes; an empty list after Setup shows that the tool did not
            // complain about the margins.
            MessageRecorder boxes;
            TPrintPageTool &tool = Tool(kPrintPageToolId);
            ASSERT_TRUE(tool.Setup());
            EXPECT_TRUE(boxes.texts.empty());
            const TMapRect p = tool.PageRect(), i = tool.InnerRect();
            const int32_t m = int32_t(std::lround(1000 * k));
            EXPECT_EQ(i, (TMapRect{p.Left + m, p.Bottom + m, p.Right - m, p.Top - m}));
            // In centimetres the ratio of page to paper must agree with the scale, which gives a
            // second, independent way to the margin. The tolerance of 1 covers rounding.
            if (c.unit == kUnitCentimetre)
                EXPECT_NEAR(m, 1000 * page.Scale() * 0.01, 1.0) << "the scale read as centimetres";
            const IKrtObject outline = map->GetLayerByNumber(kOutlineLayerNumber);
            ASSERT_TRUE(outline);
            EXPECT_EQ(outline.Layer().LineStyle().Width(), int32_t(std::lround(7.5 * k))) << "0.75 mm";
            tool.Reset();

            // Print View fits the page to the view in that unit too.
            auto &view = dynamic_cast<TPrintViewTool &>(Tool(kPrintViewToolId));
            // Taken after the first tool's Reset and before the view tool moves the page, so it is
            // the state the second Reset must return to.
            const PageValues before = ValuesOf(map->GetPage());
            ASSERT_TRUE(view.Setup());
            EXPECT_TRUE(boxes.texts.empty());
            EXPECT_TRUE(map->GetLayerByNumber(kMatteLayerNumber));
            view.Reset();
            EXPECT_TRUE(ValuesOf(map->GetPage()) == before);
        }
    // The loop ends with both settings on the last unit in the table, so they are returned to
    // centimetres here.
    map->Control().UnitsSet(1, kUnitCentimetre);
    map->Control().UnitsSet(2, kUnitCentimetre);
}

TEST_P(PrintTest, APrintLeavesTheDocumentItsHistoryAndItsStateAsTheyWere)
{
    Poly({{0, 0}, {5000, 5000}}, true);
    // This polygon gets an undo step of its own, the one that Undo further down must take back.
    map->BeginUndoStep();
    Poly({{0, 5000}, {5000, 0}, {2500, 9000}}, false);
    map->EndUndoStep(2);
    SetPage(-1000, -2000, 1000, 1250);
    for (uint8_t id : {kPrintPageToolId, kPrintViewToolId}) {
        const std::string before = SavedSelecting({});
        const int32_t undoCode = map->NextUndoCode;
        const std::multiset<std::string> summary = Summary(*map);
        const PageValues page = ValuesOf(map->GetPage());
        // Cleared after the document has been saved and read for the comparison, and asked for
        // again before the next save, so what lies between is the print.
        map->SetModified(false);
        int prints = 0;
        bool framed = false, refused = false;
        // Runs in the middle of the print, the one moment when the matte can be seen: by the time
        // ToolClick returns it is gone again. The click made from inside would enter the print
        // once more if it were accepted, and the count would pass 1.
        Listener printing{[&](TPMap &m) {
            ++prints;
            framed = bool(m.GetLayerByNumber(kMatteLayerNumber));
            // A second click while the map settles is refused.
            refused = !mgr->GetState(id);
            mgr->ToolClick(nullptr, id);
        }};
        map->Subscribe<&Listener::On>(11, &printing);
        EXPECT_TRUE(mgr->ToolClick(nullptr, id));
        // The registry was given a pointer to a local whose lambda refers to other locals of this
        // pass, so it must be dropped before the pass ends.
        map->Registry.Unsubscribe(&printing);
        EXPECT_EQ(prints, 1) << int(id);
        EXPECT_TRUE(framed);
        EXPECT_TRUE(refused);
        EXPECT_FALSE(map->GetLayerByNumber(kOutlineLayerNumber));
        EXPECT_FALSE(map->GetLayerByNumber(kMatteLayerNumber));
        EXPECT_TRUE(ValuesOf(map->GetPage()) == page) << int(id);
        EXPECT_FALSE(map->IsModified());
        EXPECT_EQ(Summary(*map), summary);
        EXPECT_TRUE(SameBytes(SavedSelecting({}), before)) << int(id);
        if (IsFake())
            continue; // the fake control keeps no layers or page in its history
        // An undo code that moved on would mean the print had left steps of its own in the
        // history.
        EXPECT_EQ(map->NextUndoCode, undoCode) << int(id);
        EXPECT_FALSE(mgr->GetState(51)) << "nothing to redo";
        // Undo takes back the user's last step, not the matte.
        Undo();
        // Exactly one object fewer: the polygon of the user's step. Had the matte's step stayed on
        // top, Undo would take that back and the count would not drop.
        EXPECT_EQ(Summary(*map).size(), summary.size() - 1) << int(id);
        // Redo restores the polygon, so the second tool starts from the same document as the
        // first.
        mgr->ToolClick(nullptr, 51);
        EXPECT_EQ(Summary(*map), summary);
    }
}

// A print after an Undo: the matte's step is taken back with the print, so
// no Redo can bring the matte layers into the document afterwards.
TEST_P(PrintTest, NoRedoBringsBackThePrintsMatte)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control keeps no undo history";
    SetPage(-1000, -2000, 1000, 1250);
    for (uint8_t id : {kPrintPageToolId, kPrintViewToolId}) {
        SCOPED_TRACE(int(id));
        map->BeginUndoStep();
        Poly({{0, 5000}, {5000, 0}, {2500, 9000}}, false);
        map->EndUndoStep(2);
        // Leaves a step waiting to be redone, so the print starts with history on both sides of
        // the current state.
        Undo();
        const std::string before = SavedSelecting({});
        const PageValues page = ValuesOf(map->GetPage());
        ASSERT_TRUE(mgr->ToolClick(nullptr, id));
        EXPECT_TRUE(SameBytes(SavedSelecting({}), before));
        // Redo may or may not be on offer after a print. Either is accepted; what it brings back
        // must not be the frame or a moved page.
        if (mgr->GetState(51))
            mgr->ToolClick(nullptr, 51);
        EXPECT_FALSE(map->GetLayerByNumber(kMatteLayerNumber));
        EXPECT_FALSE(map->GetLayerByNumber(kOutlineLayerNumber));
        EXPECT_TRUE(ValuesOf(map->GetPage()) == page);
    }
}

TEST_P(PrintTest, ThePrintViewFitsThePageToAWiderViewCentredVerticallyAndPutsItBack)
{
    // At 8 to 3 the view is much wider than it is high, so its width decides the fit and spare
    // room is left above and below.
    tab->resize(800, 300);
    map->Widget()->resize(800, 300);
    SetPage(0, 0, 1000, 1250);
    const PageValues before = ValuesOf(map->GetPage());
    auto &tool = dynamic_cast<TPrintViewTool &>(Tool(kPrintViewToolId));
    ASSERT_TRUE(tool.Setup());
    const TMapRect view = tool.InnerRect();
    const TBounds shown = map->ViewBounds();
    // The smaller and larger of the two corners are taken because the test does not rely on which
    // way up the bounds are given.
    EXPECT_EQ(view.Left, std::min(shown.Min.x, shown.Max.x));
    EXPECT_EQ(view.Top, std::max(shown.Min.y, shown.Max.y));
    const IKrtPage page = map->GetPage();
    const TMapRect p = tool.PageRect();
    EXPECT_EQ(p.Left, page.OriginX());
    EXPECT_EQ(p.Bottom, page.OriginY());
    // The view spans the printable width; the space above and below it is
    // shared out evenly.
    const double k = (double(p.Right) - p.Left) / (map->GetPage().Paper().SizeX() * 0.01);
    EXPECT_NEAR(view.Left - p.Left, k * 10, 1.0);
    EXPECT_NEAR(p.Right - view.Right, k * 10, 1.0);
    // The gap between the view and the margin on each side. Both must be the same within rounding,
    // and the check that one is above zero rules out a view that merely fills the height.
    const double below = double(view.Bottom) - p.Bottom - k * 10, above = double(p.Top) - view.Top - k * 10;
    EXPECT_GT(below, 0);
    EXPECT_NEAR(below, above, 2.0);
    EXPECT_TRUE(map->GetLayerByNumber(kMatteLayerNumber));
    tool.Reset();
    EXPECT_TRUE(ValuesOf(map->GetPage()) == before);
    EXPECT_FALSE(tool.PageStored());
}

TEST_P(PrintTest, MarginsAsWideAsThePaperAreToldAndNothingIsPrinted)
{
    for (uint8_t id : {kPrintPageToolId, kPrintViewToolId}) {
        // Left and right together take 40000 of the paper's width, which leaves nothing to print
        // on.
        SetPage(0, 0, 20000, 1250);
        // A control that limits the margins cannot be brought into this state, so there is nothing
        // to test on it.
        if (map->GetPage().MarginLeft() != 20000)
            GTEST_SKIP() << "the control keeps the margins within the paper";
        const PageValues before = ValuesOf(map->GetPage());
        const std::multiset<std::string> summary = Summary(*map);
        int prints = 0;
        Listener printing{[&](TPMap &) { ++prints; }};
        map->Subscribe<&Listener::On>(11, &printing);
        MessageRecorder boxes;
        TraceLog trace;
        // True although nothing is printed: the result says that the click was taken, while the
        // count and the message tell how it ended.
        EXPECT_TRUE(mgr->ToolClick(nullptr, id));
        map->Registry.Unsubscribe(&printing);
        EXPECT_EQ(prints, 0) << int(id);
        // Every step the refused print entered it also left.
        size_t entries = 0, exits = 0;
        for (const std::string &line : trace.Lines()) {
            entries += line.find("Entry : ") != std::string::npos;
            exits += line.find("Exit  : ") != std::string::npos;
        }
        // Without this an empty trace would pass the next check with 0 equal to 0.
        EXPECT_GT(entries, 0u) << int(id);
        EXPECT_EQ(entries, exits) << int(id);
        // Stops the test unless there is exactly one message, since the next line reads the first.
        ASSERT_EQ(boxes.texts.size(), 1u) << int(id);
        EXPECT_NE(boxes.texts[0].find("margins"), std::string::npos) << boxes.texts[0];
        EXPECT_TRUE(ValuesOf(map->GetPage()) == before);
        EXPECT_EQ(Summary(*map), summary);
    }
}

TEST_P(PrintTest, AFailingPrintStillRemovesTheMatteAndRestoresThePage)
{
    if (!IsFake())
        GTEST_SKIP() << "needs the fake control's injected failure";
    SetPage(500, 700, 1000, 1250);
    // An interrupted earlier print left its layer: it is cleaned first.
    map->NewLayer("_Matte1", kMatteLayerNumber);
    for (uint8_t id : {kPrintPageToolId, kPrintViewToolId}) {
        const PageValues before = ValuesOf(map->GetPage());
        // The failure is set up from inside the print, when the frame is already on the map and
        // the page may have been moved. Clearing up therefore has to happen on the way out of a
        // failed step.
        Listener printing{[&](TPMap &) { FailNext(1001, "The printer went away"); }};
        map->Subscribe<&Listener::On>(11, &printing);
        MessageRecorder boxes;
        EXPECT_TRUE(mgr->ToolClick(nullptr, id));
        map->Registry.Unsubscribe(&printing);
        ASSERT_EQ(boxes.texts.size(), 1u) << int(id);
        EXPECT_NE(boxes.texts[0].find("The printer went away"), std::string::npos) << boxes.texts[0];
        EXPECT_FALSE(map->GetLayerByNumber(kMatteLayerNumber));
        EXPECT_FALSE(map->GetLayerByNumber(kOutlineLayerNumber));
        EXPECT_TRUE(ValuesOf(map->GetPage()) == before) << int(id);
        EXPECT_FALSE(Tool(id).Printing());
    }
}

TEST_P(PrintTest, ACancelledPrintOrNoPrinterLeavesTheDocumentAsItWas)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control does not print";
    struct Case {
        const char *what;
        bool printers;
    };
    const Case cases[] = {{"print dialog cancelled", true}, {"no printer at all", false}};
    for (const Case &c : cases) {
        // The built-in PDF printer is the profile's default printer, or
        // there is no printer at all; a document made now takes it.
        const QString ini = QString::fromLocal8Bit(getenv("MAP_PROFILE_DIR")) + "/WIN.INI";
        QDir().mkpath(QFileInfo(ini).path());
        QFile profile(ini);
        // The profile is written and closed before the map below is made: the map takes its
        // printer then, and unclosed writes could still sit in the buffer.
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        profile.write(("[windows]\ndevice=PDF,pdf," + dir.path() + "/printed.pdf\n").toLocal8Bit());
        profile.close();
        if (!c.printers)
            SetFakePrinters(std::vector<FakePrinter>{});
        QWidget otherTab;
        otherTab.resize(400, 300);
        // A map of its own for each case, because the fixture's map was made before this profile.
        // It is declared after its widget and so destroyed before it.
        TPMap m(&otherTab, ClassOf(GetParam()));
        m.Control().UnitsSet(1, kUnitCentimetre);
        m.Control().UnitsSet(2, kUnitCentimetre);
        m.BeginUndoStep();
        const IKrtPoly line = IKrtPoly::New();
        line.Points().AddXY(0, 0);
        line.Points().AddXY(5000, 5000);
        line.PutIsPolyline(true);
        m.AddPoly(line, IKrtObject());
        m.EndUndoStep(3);
        mgr->SetMap(&m);
        // SetUp turned the command off with 0; here it has to run, since the dialog and the
        // printer message come from it.
        for (uint8_t id : {kPrintPageToolId, kPrintViewToolId})
            Tool(id).PrintCommand = 444;
        for (uint8_t id : {kPrintPageToolId, kPrintViewToolId}) {
            const PageValues page = ValuesOf(m.GetPage());
            const int32_t undoCode = m.NextUndoCode;
            std::vector<int> dialogs;
            // The hook answers in place of the user and writes to a local list, so the old hook is
            // put back as soon as the click returns.
            const ModalDialogHook old = SetModalDialogHook([&](QDialog &, int templateId) {
                dialogs.push_back(templateId);
                return IDCANCEL;
            });
            MessageRecorder boxes;
            EXPECT_TRUE(mgr->ToolClick(nullptr, id));
            SetModalDialogHook(old);
            if (c.printers) {
                // Cancelling is the user's own choice: one dialog is opened and no message
                // follows.
                EXPECT_EQ(dialogs, std::vector<int>{PRINTDLGORD}) << c.what;
                EXPECT_TRUE(boxes.texts.empty()) << c.what;
            } else {
                // Without a printer the user is told straight away and no dialog is opened.
                EXPECT_TRUE(dialogs.empty()) << c.what;
                ASSERT_EQ(boxes.texts.size(), 1u) << c.what;
                EXPECT_NE(boxes.texts[0].find("PRINTER"), std::string::npos) << boxes.texts[0];
            }
            EXPECT_FALSE(m.GetLayerByNumber(kMatteLayerNumber)) << c.what;
            EXPECT_FALSE(m.GetLayerByNumber(kOutlineLayerNumber)) << c.what;
            EXPECT_TRUE(ValuesOf(m.GetPage()) == page) << c.what << " " << int(id);
            EXPECT_EQ(m.NextUndoCode, undoCode) << c.what;
        }
        // The manager must let go of this map before the pass ends and the map is destroyed.
        mgr->SetMap(map.get());
        SetFakePrinters(std::nullopt);
        QFile::remove(ini);
    }
}

TEST_P(PrintTest, APrintOnThePdfPrinterLeavesTheSavedDocumentByteForByte)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control does not print";
    const QString ini = QString::fromLocal8Bit(getenv("MAP_PROFILE_DIR")) + "/WIN.INI";
    QDir().mkpath(QFileInfo(ini).path());
    QFile profile(ini);
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    const QString pdf = dir.path() + "/printed.pdf";
    profile.write(("[windows]\ndevice=PDF,pdf," + pdf + "\n").toLocal8Bit());
    profile.close();
    // A document made with the PDF printer as its printer, stamped as the
    // program stamps its saves.
    QWidget otherTab;
    otherTab.resize(400, 300);
    TPMap m(&otherTab, ClassOf(GetParam()));
    m.Control().UnitsSet(1, kUnitCentimetre);
    m.Control().UnitsSet(2, kUnitCentimetre);
    const IKrtObject parking = m.NewLayer("Pen Parking", kPenParkingLayer);
    const IKrtPoly line = IKrtPoly::New();
    line.Points().AddXY(0, 0);
    line.Points().AddXY(5000, 5000);
    line.PutIsPolyline(true);
    m.AddPoly(line, IKrtObject());
    // Stamps the document, saves it and returns the file's bytes. The stamp also names the file,
    // so each save has its own. The stamps used are all eight characters long, so a later one
    // takes no more room than an earlier one.
    auto save = [&](const std::string &stamp) {
        parking.PutSecondaryID(stamp + " : Version");
        const std::string path = dir.path().toStdString() + "/" + stamp + ".mpd";
        EXPECT_TRUE(m.Save(path));
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll().toStdString();
    };
    // The first change of a stamp links its identifier anew; later ones keep
    // that order. The document starts as a program's saved one does.
    save("12:00:00");
    const std::string before = save("12:00:01");
    mgr->SetMap(&m);
    for (uint8_t id : {kPrintPageToolId, kPrintViewToolId}) {
        Tool(id).PrintCommand = 444;
        // The file of the previous pass is removed first, so a size above zero shows that this
        // click printed. A missing file counts as size 0.
        QFile::remove(pdf);
        int dialogs = 0;
        const ModalDialogHook old = SetModalDialogHook([&](QDialog &, int) {
            ++dialogs;
            return IDOK;
        });
        EXPECT_TRUE(mgr->ToolClick(nullptr, id));
        SetModalDialogHook(old);
        EXPECT_EQ(dialogs, 1);
        EXPECT_GT(QFileInfo(pdf).size(), 0) << "printed, " << int(id);
        // Both tools are compared with the same bytes from before the first print, so a small
        // change left by either would show, also if it only builds up over the two.
        EXPECT_TRUE(SameBytes(save(id == kPrintPageToolId ? "12:00:02" : "12:00:03"), before)) << int(id);
    }
    // As with the hook, the manager is given the fixture's map again while the local one still
    // exists.
    mgr->SetMap(map.get());
    QFile::remove(ini);
}

// Each test runs once for each kind of control. Those that need a history, a printer or an
// injected failure ask IsFake and skip themselves on the other kind.
INSTANTIATE_TEST_SUITE_P(Controls, PrintTest, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
