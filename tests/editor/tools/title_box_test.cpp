// The Title Box tab: private layer numbers, the template library (load
// order, breaks, rotation, damaged files), the scale bar, and boxes built,
// moved, removed and extracted on a map, each one undo step that Undo takes
// back byte for byte.
#include "tab_fixture.h"

#include "editor/shell/map/krt_move.h"
#include "editor/tools/title_box_tool.h"
#include "tests/editor/tools/texts_beyond_ascii.h"

#include "editor/shell/support/paths.h"
#include "test_paths.h"

#include "platform/input_box.h"
#include "platform/short_date.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QRadioButton>
#include <filesystem>
#include <functional>
#include <fstream>

namespace {

std::string ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ShippedLibrary() { return std::string(MAP_SOURCE_DIR) + "/resources/titles/Titles.txt"; }

// A tool of a group code, for the numbering alone.
class ProbeTool : public TLayerTool {
public:
    ProbeTool(TToolMgr &mgr, uint8_t code) : TLayerTool(mgr, 250) { GroupCode = code; }
};

TEST(TitleTemplates, LinesAreReadIntoElementsOrRefusedNamingTheLine)
{
    struct Case {
        const char *line;
        const char *error; // empty: read
    };
    const Case cases[] = {
        {"Title = Site plan", ""},
        {"Size = 1400|600|1|120", ""},
        {"Size = 1400|600|0|0", ""},
        {"Size = 14a0|600|0|0", "the width and height must be numbers."},
        {"Size = 1400|600|1|x", "the footer height must be a number."},
        {"Size = 1400,5|600|0|0", "the width and height must be numbers."},
        {"Line=0|300|1400|300", ""},
        {"Line=0|300|1400", "a line needs four numbers."},
        {"Font=Arial|12|1", ""},
        {"Font=Arial", "a font needs a whole size in points."},
        {"Font=Arial|12.5", "a font needs a whole size in points."},
        {"Text=Site plan|700|450|4|$000000", ""},
        {"Text=Site plan|700|450", "a text needs its alignment."},
        {"Text=Site plan|700|450|4|blue", "the colour must be a whole number."},
        {"Text=Site plan|7,5|450|4", "a text needs its position as two numbers."},
        {"Logo=20|320|220|580|C:\\Logos\\badge.bmp", ""},
        {"Logo=20|320|220|580|", "a logo needs a file."},
        {"Colour=red", "\"COLOUR\" is no template keyword."},
        {"a comment without the sign", ""},
    };
    for (const Case &c : cases) {
        const TTitleParse p = ParseTemplate("T", {"Title = T", c.line, "Line=0|0|1|1"});
        if (*c.error == 0) {
            EXPECT_TRUE(p.Error.empty()) << c.line << ": " << p.Error;
            continue;
        }
        EXPECT_EQ(p.ErrorLine, 2) << c.line;
        EXPECT_NE(p.Error.find("Title box template \"T\", line 2"), std::string::npos) << p.Error;
        EXPECT_NE(p.Error.find(c.error), std::string::npos) << p.Error;
        EXPECT_EQ(p.Elements.size(), 1u) << "the template stops at the line: " << c.line;
    }
    // The long line and a NUL inside one.
    const std::string longLine = "Text=" + std::string(1 << 20, 'x') + "|1|1|4";
    EXPECT_NE(ParseTemplate("T", {"Title = T", longLine}).Error.find("longer than"), std::string::npos);
    EXPECT_NE(ParseTemplate("T", {"Title = T", std::string("Text=a\0b|1|1|4", 14)}).Error.find("NUL"),
              std::string::npos);
}

TEST(TitleTemplates, AlignmentsColoursAndBreaksAreRead)
{
    struct Case {
        const char *align;
        int horizontal, vertical;
    };
    const Case cases[] = {{"0", 0, 4},  {"4", 1, 1},  {"8", 2, 3},  {"5", 2, 1},  {"R", 2, -1},
                          {"r", 2, -1}, {"c", 1, -1}, {"L", 0, -1}, {"x", -1, -1}};
    for (const Case &c : cases) {
        const TTitleParse p = ParseTemplate("T", {std::string("Text=a|1|2|") + c.align + "|$0000FF"});
        ASSERT_EQ(p.Elements.size(), 1u) << p.Error;
        EXPECT_EQ(p.Elements[0].Horizontal, c.horizontal) << c.align;
        EXPECT_EQ(p.Elements[0].Vertical, c.vertical) << c.align;
        EXPECT_EQ(p.Elements[0].Colour, 0xFF0000 >> 16) << c.align;
    }
    const TTitleParse p = ParseTemplate("T", {"Text= two\x07lines |1.5|2|4|255", " TEXT =x|0|0|4"});
    ASSERT_EQ(p.Elements.size(), 2u) << p.Error;
    EXPECT_EQ(p.Elements[0].Name, "two\nlines");
    EXPECT_DOUBLE_EQ(p.Elements[0].X1, 1.5);
    EXPECT_EQ(p.Elements[0].Colour, 255);
    EXPECT_EQ(EncodeBreaks("a\nb\nc"), "a\x07"
                                       "b\x07"
                                       "c");
    EXPECT_EQ(DecodeBreaks(EncodeBreaks("a\nb")), "a\nb");
}

TEST(TitleTemplates, TheLibraryLoadsSortedSkipsLeadingLinesAndWritesItBack)
{
    TTitleLibrary lib;
    // The names are heard as they are read (the tool traces them so), before
    // the sort.
    std::vector<std::string> heard;
    lib.ReadBytes("; comment line\r\nno sign here\r\nTitle = B\r\nSize = 10|10|0|0\r\n \r\n"
                  "title= a\r\nText=x\x07y|1|1|4|$000000\r\n\r\n TITLE =A\r\nLine=0|0|1|1\r\n",
                  [&](const std::string &name) { heard.push_back(name); });
    EXPECT_EQ(heard, (std::vector<std::string>{"B", "a", "A"}));
    ASSERT_EQ(lib.Items.size(), 3u);
    EXPECT_EQ(lib.Items[0].Name, "A");
    EXPECT_EQ(lib.Items[1].Name, "B");
    EXPECT_EQ(lib.Items[2].Name, "a");
    EXPECT_EQ(lib.Items[1].Lines, (std::vector<std::string>{"Title = B", "Size = 10|10|0|0"}));
    EXPECT_EQ(lib.Find("b"), 1) << "names compare without case";
    // Letters beyond ASCII compare without case too; other letters differ.
    ASSERT_TRUE(lib.Add("\xC9tude \xC5", {"Title = \xC9tude \xC5"}));
    const struct {
        const char *name;
        int found;
    } names[] = {{"\xE9tude \xE5", 3}, {"\xC9TUDE \xC5", 3}, {"etude \xE5", -1}, {"\xE9tude a", -1}};
    for (const auto &c : names)
        EXPECT_EQ(lib.Find(c.name), c.found) << c.name;
    EXPECT_FALSE(lib.Add("\xE9TUDE \xE5", {"Title = \xE9TUDE \xE5"}));
    lib.Remove(3);
    EXPECT_FALSE(lib.Add("b", {"Title = b"}));
    EXPECT_FALSE(lib.Add("", {"Title = "}));
    // A two-line text is one file line and two lines when drawn.
    const TTitleParse parsed = ParseTemplate("a", lib.Items[2].Lines);
    ASSERT_EQ(parsed.Elements.size(), 2u);
    EXPECT_EQ(parsed.Elements[1].Name, "x\ny");
    TTitleLibrary again;
    again.ReadBytes(lib.Bytes());
    ASSERT_EQ(again.Items.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(again.Items[i].Lines, lib.Items[i].Lines);
    EXPECT_NE(lib.Bytes().find("Text=x\x07y|1|1|4|$000000\r\n"), std::string::npos);
    EXPECT_NE(lib.Bytes().find("\r\n \r\n"), std::string::npos);

    // Damaged bytes: no TITLE gives nothing, a missing file an empty list.
    TTitleLibrary damaged;
    damaged.ReadBytes(std::string("Size = 1|1|0|0\0\r\nLine=1|2|3|4\r\n", 30));
    EXPECT_TRUE(damaged.Items.empty());
    damaged.Read("/nonexistent/folder/Titles.txt");
    EXPECT_TRUE(damaged.Items.empty());
}

TEST(TitleTemplates, WritingKeepsThePreviousLibraryAsOldAndAFailureLosesNothing)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/Titles.txt";
    const std::string old = dir.path().toStdString() + "/Titles.old";
    TTitleLibrary lib;
    lib.Items = {{"One", {"Title = One", "Size = 1|1|0|0"}}};
    std::string error;
    ASSERT_TRUE(lib.Write(path, error)) << error;
    EXPECT_FALSE(std::filesystem::exists(old));
    const std::string first = ReadAll(path);
    lib.Items.push_back({"Two", {"Title = Two"}});
    ASSERT_TRUE(lib.Write(path, error)) << error;
    EXPECT_EQ(ReadAll(old), first);
    const std::string second = ReadAll(path);
    lib.Items.push_back({"Three", {"Title = Three"}});
    ASSERT_TRUE(lib.Write(path, error)) << error;
    EXPECT_EQ(ReadAll(old), second) << "an older Titles.old is replaced";

    // The old name taken by a folder that cannot go: the library stays.
    const std::string third = ReadAll(path);
    std::filesystem::remove(old);
    std::filesystem::create_directories(old + "/inside");
    lib.Items.clear();
    EXPECT_FALSE(lib.Write(path, error));
    EXPECT_NE(error.find("Titles.txt"), std::string::npos) << error;
    EXPECT_EQ(ReadAll(path), third);
    for (const auto &entry : std::filesystem::directory_iterator(dir.path().toStdString()))
        EXPECT_TRUE(entry.path().filename() == "Titles.txt" || entry.path().filename() == "Titles.old")
            << "left behind: " << entry.path();
    // A folder that is not there: a message, nothing written.
    EXPECT_FALSE(lib.Write(dir.path().toStdString() + "/missing/Titles.txt", error));
}

TEST(TitleTemplates, ScaleBarsPickARoundLengthAndItsDivisions)
{
    struct Case {
        double width;
        double metres;
        int divisions;
        int32_t offset; // of the bar's start from the box origin
    };
    const Case cases[] = {{20000, 150, 3, 2500},
                          {5000, 40, 4, 500},
                          {103000, 800, 8, 11500},
                          {1000, 8, 8, 100},
                          {2575, 25, 5, 38}};
    for (const Case &c : cases) {
        const std::optional<TScaleBar> bar = ComputeScaleBar(c.width, 1000, 100, 200);
        ASSERT_TRUE(bar) << c.width;
        EXPECT_DOUBLE_EQ(bar->Metres, c.metres) << c.width;
        EXPECT_EQ(bar->Divisions, c.divisions) << c.width;
        EXPECT_EQ(bar->X1 - 100, c.offset) << c.width;
        EXPECT_EQ(bar->X2 - bar->X1, int32_t(c.metres * 100)) << c.width;
        EXPECT_EQ(bar->Ya, 400);
        EXPECT_EQ(bar->Yb, 500);
        EXPECT_EQ(bar->Yc, 600);
        EXPECT_EQ(bar->YText, 1000);
    }
    for (double w : {0.0, -5.0, std::nan("")})
        EXPECT_FALSE(ComputeScaleBar(w, 100, 0, 0)) << w;
}

TEST(TitleTemplates, ShortDatesFollowTheLocale)
{
    const QDate d(2026, 12, 31);
    EXPECT_EQ(ShortDateString(d, QLocale(QLocale::English, QLocale::UnitedKingdom)), "31/12/2026");
    EXPECT_EQ(ShortDateString(d, QLocale(QLocale::German, QLocale::Germany)), "31.12.26");
}

class TitleBoxTest : public TabTest<TTitleBoxTool, kTitleBoxToolId> {
protected:
    void SetUp() override
    {
        TabTest::SetUp();
        if (IsSkipped())
            return;
        library = dir.path().toStdString() + "/Titles.txt";
        TheTool().SetLibraryFile(library);
        map->FileName = dir.path().toStdString() + "/doc.mpd";
        SetPage(0, 0, 1250);
    }
    void SetPage(int32_t x, int32_t y, double scale)
    {
        map->SetPageScale(scale);
        const IKrtPage page = map->GetPage();
        page.PutOriginX(x);
        page.PutOriginY(y);
        page.PutIsPortrait(false);
        for (auto put : {&IKrtPage::PutMarginLeft, &IKrtPage::PutMarginRight, &IKrtPage::PutMarginTop,
                         &IKrtPage::PutMarginBottom})
            (page.*put)(100);
        map->SetPage(page);
    }
    void Load(const std::string &bytes)
    {
        WriteAll(library, bytes);
        TheTool().Read();
    }
    struct TBox {
        int32_t minX, minY, maxX, maxY;
    };
    TBox Box() const
    {
        const IKrtObject box = map->FindObject("_TBoxBox");
        EXPECT_TRUE(box);
        if (!box)
            return {};
        const IKrtRect r = box.BoundingRectangle();
        return {std::min(r.left(), r.right()), std::min(r.top(), r.bottom()), std::max(r.left(), r.right()),
                std::max(r.top(), r.bottom())};
    }
    std::vector<IKrtObject> OnLayer(int n)
    {
        std::vector<IKrtObject> found;
        const IKrtObject layer = TheTool().GetLayer(n);
        for (const IKrtObject &o : ObjectsOf(*map))
            if (layer && o.hLayer() == layer.hObject() && o.ObjectType() != otLayer)
                found.push_back(o);
        return found;
    }
    void Click(uint8_t id) { mgr->ToolClick(nullptr, id); }
    // The saved document and the page as the control gives it (the fake
    // control's file holds no page; the real one's holds the sheet too).
    std::string Document()
    {
        const IKrtPage p = map->GetPage();
        std::string page = p.IsPortrait() ? "\nportrait" : "\nlandscape";
        for (int32_t v : {p.OriginX(), p.OriginY(), p.Width(), p.Height(), p.MarginLeft(), p.MarginTop(),
                          p.MarginRight(), p.MarginBottom()})
            page += " " + std::to_string(v);
        return SavedBytes() + page + " " + std::to_string(p.Scale());
    }

    std::string library;
};

TEST_P(TitleBoxTest, LayerNumbersBelongToTheirToolByGroupCode)
{
    ProbeTool title(*mgr, 4), legend(*mgr, 6), pitch(*mgr, 20);
    title.SetMap(map.get());
    EXPECT_EQ(title.LayerCode(0), 66560);
    EXPECT_EQ(title.LayerCode(4), 66564);
    EXPECT_EQ(pitch.LayerCode(2), 70658);
    const struct {
        int64_t number;
        bool title, legend;
    } cases[] = {
        {66560 + 255, true, false}, {1024, false, false},    {131072 + 65536 + 4 * 256, true, false},
        {67072, false, true},       {4 * 256, false, false}, {66560, true, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(title.OwnsLayer(c.number) != 0, c.title) << c.number;
        EXPECT_EQ(legend.OwnsLayer(c.number) != 0, c.legend) << c.number;
    }
    EXPECT_EQ(title.OwnsLayer(66560), 4 * 256 + 1);
    EXPECT_EQ(TheTool().GroupCode, 4);
    ProbeTool mapless(*mgr, 4);
    mapless.SetMap(nullptr);
    EXPECT_FALSE(mapless.GetLayer(0));
    EXPECT_FALSE(mapless.MakeLayer(0, "x"));
    const IKrtObject made = title.MakeLayer(7, "_Probe");
    ASSERT_TRUE(made);
    EXPECT_EQ(made.Layer().Number(), 66567);
    EXPECT_FALSE(made.Layer().Selectable());
    EXPECT_FALSE(made.Layer().Active());
    EXPECT_TRUE(made.Layer().NoFillColor());
    EXPECT_EQ(made.Layer().FillHatch(), 0);
    EXPECT_EQ(title.GetLayer(7).hObject(), made.hObject());
}

TEST_P(TitleBoxTest, ShippedTemplatesBuildAndExtractToTheirOwnLines)
{
    ASSERT_TRUE(QFile::copy(QString::fromStdString(ShippedLibrary()), QString::fromStdString(library)));
    // The shipped logo beside the document.
    ASSERT_TRUE(QFile::copy(QString(MAP_SOURCE_DIR) + "/resources/titles/Velkast Badge.png",
                            dir.path() + "/Velkast Badge.png"));
    TheTool().Read();
    ASSERT_GE(TheTool().Library().Items.size(), 2u);
    bool footer = false, logo = false;
    for (int i = 0; i < int(TheTool().Library().Items.size()); ++i) {
        const TTitleLibrary::TTemplate t = TheTool().Library().Items[size_t(i)];
        TheTool().Remove();
        TheTool().Select(i);
        ASSERT_TRUE(TheTool().DrawTitleBox()) << t.Name;
        map->FindObject("_TBoxBox").PutSecondaryID(t.Name);
        std::vector<std::string> lines;
        ASSERT_TRUE(TheTool().Extract(lines));
        std::vector<std::string> expected = t.Lines;
        for (std::vector<std::string> *side : {&lines, &expected})
            for (std::string &line : *side)
                if (TemplateKeyword(line) == "LOGO") {
                    line = line.substr(0, line.rfind('|') + 1) +
                           ExtractFileName(NativePath(line.substr(line.rfind('|') + 1)));
                    logo = true;
                }
        EXPECT_EQ(lines, expected) << t.Name;
        footer = footer || map->FindObject("_TBoxFoot");
        if (const IKrtObject date = map->FindObject("_TBoxDate")) {
            EXPECT_EQ(date.Text().Text(), ShortDateToday());
        }
    }
    EXPECT_TRUE(footer && logo) << "the shipped library has a footer and a logo";
    EXPECT_EQ(map->FindObject("_TBoxScale") ? 1 : 0, 0) << "the last template shows no scale";
}

TEST_P(TitleBoxTest, TheBoxSitsInItsCornerMovesWithThePageAndUndoes)
{
    Load(
        "Title = Bar\r\nSize = 1600|400|1|100\r\nFont=Arial|8|0\r\nText=<Scale>|1590|300|2|$000000\r\n \r\n");
    TheTool().Select(0);
    const IKrtPage page = map->GetPage();
    const int32_t right = page.OriginX() + page.Width() - 1250, top = page.OriginY() + page.Height() - 1250;
    const std::string before = SavedBytes();
    Click(kTitleBoxSEId);
    EXPECT_EQ(map->NextUndoCode, 19);
    TBox b = Box();
    EXPECT_EQ(b.maxX, right);
    EXPECT_EQ(b.minY, 1250);
    EXPECT_EQ(b.maxX - b.minX, 20000);
    EXPECT_EQ(b.maxY - b.minY, 5000);
    EXPECT_EQ(map->FindObject("_TBoxScale").Text().Text(), "1 : 1250");
    // The scale bar of a 20000-unit box: 150 m from 2500 right of the origin.
    bool bar = false;
    for (const IKrtObject &o : OnLayer(4))
        if (o.ObjectType() == otText && o.Text().Text() == "150m") {
            bar = true;
            EXPECT_EQ(o.Text().Position().x(), b.minX + 2500 + 15000);
        }
    EXPECT_TRUE(bar);
    Undo();
    EXPECT_TRUE(SameBytes(SavedBytes(), before));
    // Remove with no box on the map (a macro skips the greyed command):
    // nothing changes and the Redo stands.
    TheTool().Remove();
    EXPECT_TRUE(SameBytes(SavedBytes(), before));
    mgr->ToolClick(nullptr, 51);
    EXPECT_TRUE(map->FindObject("_TBoxBox")) << "redone";
    const std::string drawn = SavedBytes();

    // A corner button moves the box that is there: one step, no second box.
    const size_t objects = ObjectsOf(*map).size();
    const std::multiset<std::string> drawnObjects = Summary(*map);
    Click(kTitleBoxNWId);
    EXPECT_EQ(map->NextUndoCode, 19);
    b = Box();
    EXPECT_EQ(b.minX, 1250);
    EXPECT_EQ(b.maxY, top);
    EXPECT_EQ(ObjectsOf(*map).size(), objects);
    const std::string cornered = SavedBytes();
    Undo();
    EXPECT_TRUE(SameBytes(SavedBytes(), drawn));
    EXPECT_EQ(Summary(*map), drawnObjects);
    mgr->ToolClick(nullptr, 51);
    EXPECT_TRUE(SameBytes(SavedBytes(), cornered)) << "redone in its corner";
    Undo();

    // A page scale change keeps the box's size and its corner, and rewrites
    // the scale text.
    Click(kTitleBoxSEId);
    TheTool().Refresh(); // the tab shows the page as it is
    ASSERT_TRUE(TheTool().Landscape()->isChecked());
    const std::string atFirstScale = SavedBytes();
    const double firstScale = map->GetPageScale();
    TheTool().ScaleCombo()->setEditText("2500");
    TheTool().PageSettingsChanged(true);
    EXPECT_EQ(map->NextUndoCode, 19);
    EXPECT_EQ(map->GetPageScale(), 2500);
    b = Box();
    const IKrtPage moved = map->GetPage();
    EXPECT_EQ(b.maxX - b.minX, 20000);
    EXPECT_EQ(b.maxX, moved.OriginX() + moved.Width() - 2500);
    EXPECT_EQ(b.minY, moved.OriginY() + 2500);
    EXPECT_EQ(map->FindObject("_TBoxScale").Text().Text(), "1 : 2500");
    // The page, its centring and the box's move are one step: one Undo
    // takes them all back, Redo brings them all again.
    const std::string rescaled = SavedBytes();
    Undo();
    EXPECT_EQ(map->GetPageScale(), firstScale);
    EXPECT_TRUE(SameBytes(SavedBytes(), atFirstScale));
    mgr->ToolClick(nullptr, 51);
    EXPECT_EQ(map->GetPageScale(), 2500);
    EXPECT_TRUE(SameBytes(SavedBytes(), rescaled)) << "redone";
    Undo();

    // Removing leaves the five layers, empty; Undo brings the box back.
    const std::string full = SavedBytes();
    Click(kTitleBoxRemoveId);
    EXPECT_EQ(map->NextUndoCode, 20);
    EXPECT_FALSE(map->FindObject("_TBoxBox"));
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(TheTool().GetLayer(i)) << i;
        EXPECT_TRUE(OnLayer(i).empty()) << i;
    }
    Undo();
    EXPECT_TRUE(SameBytes(SavedBytes(), full));
}

// A box left near one end of the coordinates goes back to its corner of a
// page at the other: the shift is wider than 32 bits.
TEST_P(TitleBoxTest, TheBoxComesBackToItsCornerAcrossTheWholeRange)
{
    Load(
        "Title = Bar\r\nSize = 1600|400|1|100\r\nFont=Arial|8|0\r\nText=<Scale>|1590|300|2|$000000\r\n \r\n");
    TheTool().Select(0);
    Click(kTitleBoxSEId);
    const TBox placed = Box();
    ASSERT_GT(placed.minX, 1000);
    const int64_t shift = int64_t(INT32_MIN) + 1000 - placed.minX;
    for (int i = 0; i < 5; ++i)
        for (const IKrtObject &o : OnLayer(i))
            ASSERT_TRUE(MoveKrtObjectBy(o, shift, 0));
    ASSERT_EQ(Box().minX, INT32_MIN + 1000);
    Click(kTitleBoxSEId);
    EXPECT_EQ(Box().minX, placed.minX);
    EXPECT_EQ(Box().maxX, placed.maxX);
    EXPECT_EQ(Box().minY, placed.minY);
}

// The library's buttons (a deletion answered No, then Yes; a save under a
// name in use) leave the corner the corner button chose: a page change
// afterwards keeps the box in the lower left, not in the upper right.
TEST_P(TitleBoxTest, TheLibrarysButtonsLeaveTheBoxInItsCorner)
{
    Load("Title = Keep\r\nSize = 800|300|0|0\r\n \r\nTitle = Spare\r\nSize = 400|200|0|0\r\n \r\n");
    TheTool().Select(0);
    Click(kTitleBoxSWId);
    ASSERT_TRUE(map->FindObject("_TBoxBox"));
    std::string answer = "Keep";
    const InputBoxHook old =
        SetInputBoxHook([&](const InputBoxRequest &) -> std::optional<std::string> { return answer; });
    const struct {
        const char *what;
        std::function<void()> click;
        double scale;
    } steps[] = {{"a deletion answered No",
                  [&] {
                      TheTool().Select(1);
                      MessageRecorder no(IDNO);
                      Click(kTitleBoxDeleteId);
                      EXPECT_EQ(no.texts.size(), 1u);
                  },
                  2500},
                 {"a deletion answered Yes",
                  [&] {
                      TheTool().Select(1);
                      MessageRecorder yes(IDYES);
                      Click(kTitleBoxDeleteId);
                      EXPECT_EQ(TheTool().Templates()->count(), 1);
                  },
                  1250},
                 {"a save under a name in use",
                  [&] {
                      MessageRecorder told;
                      Click(kTitleBoxSaveId);
                      EXPECT_EQ(told.texts.size(), 1u);
                  },
                  2500}};
    for (const auto &step : steps) {
        step.click();
        TheTool().Refresh();
        TheTool().ScaleCombo()->setEditText(QString::number(step.scale));
        TheTool().PageSettingsChanged(true);
        ASSERT_EQ(map->GetPageScale(), step.scale) << step.what;
        const IKrtPage page = map->GetPage();
        const TBox b = Box();
        EXPECT_EQ(b.minX, page.OriginX() + int32_t(step.scale)) << step.what;
        EXPECT_EQ(b.minY, page.OriginY() + int32_t(step.scale)) << step.what;
        EXPECT_EQ(b.maxX - b.minX, 10000) << step.what << ": the box keeps its size";
    }
    SetInputBoxHook(old);
}

// The date and scale texts are kept current before a print, a save and
// after a page scale change: a text that changes makes the document
// modified; one that already reads right is left alone.
TEST_P(TitleBoxTest, DateAndScaleTextsChangeTheDocumentOnlyWhenTheyChange)
{
    Load("Title = Dated\r\nSize = 1600|400|0|0\r\nFont=Arial|8|0\r\nText=<Date>|10|300|0|$000000\r\n"
         "Text=<Scale>|10|100|0|$000000\r\n \r\n");
    TheTool().Select(0);
    Click(kTitleBoxSWId);
    const IKrtObject date = map->FindObject("_TBoxDate");
    const IKrtObject scale = map->FindObject("_TBoxScale");
    ASSERT_TRUE(date && scale);
    const bool option = Global().GetOption(kOptionUpdateTitleBoxDate);
    Global().SetOption(kOptionUpdateTitleBoxDate, true);
    const struct {
        const char *what;
        IKrtObject text;
        const char *stale;
        int32_t event;
    } cases[] = {{"date before a print", date, "01/01/2000", mePrinting},
                 {"date before a save", date, "01/01/2000", meSaving},
                 {"scale after a scale change", scale, "1 : 99", mePageScaleChanged}};
    for (const auto &c : cases) {
        const std::string current = c.text.Text().Text();
        const IKrtText t = c.text.Text();
        t.PutText(c.stale);
        c.text.PutText(t);
        map->SetModified(false);
        map->FireEvent(c.event);
        EXPECT_EQ(c.text.Text().Text(), current) << c.what;
        EXPECT_TRUE(map->IsModified()) << c.what << ": brought up to date";
        map->SetModified(false);
        map->FireEvent(c.event);
        EXPECT_EQ(c.text.Text().Text(), current) << c.what;
        EXPECT_FALSE(map->IsModified()) << c.what << ": already current";
    }
    Global().SetOption(kOptionUpdateTitleBoxDate, option);
}

// The Page Scale box shows the page's scale rounded, halves to even; the
// shown text confirmed again leaves a scale between whole numbers as it is.
TEST_P(TitleBoxTest, TheShownPageScaleConfirmedUntouchedChangesNothing)
{
    const struct {
        double scale;
        const char *shown;
    } cases[] = {{1250.5, "1250"}, {1251.5, "1252"}, {2500.25, "2500"}, {1000, "1000"}};
    for (const auto &c : cases) {
        SetPage(0, 0, c.scale);
        // The real control keeps the scale its page extent gives, which may
        // differ from the one set in the last digits.
        const double scale = map->GetPageScale();
        TheTool().Refresh();
        if (scale == c.scale)
            EXPECT_EQ(TheTool().ScaleCombo()->currentText().toStdString(), c.shown) << c.scale;
        const std::string before = Document();
        map->SetModified(false);
        map->NextUndoCode = 0;
        TheTool().PageSettingsChanged(true);
        EXPECT_EQ(map->GetPageScale(), scale);
        EXPECT_TRUE(SameBytes(Document(), before)) << c.scale;
        EXPECT_FALSE(map->IsModified()) << c.scale;
        EXPECT_EQ(map->NextUndoCode, 0) << c.scale;
    }
    // A scale typed is applied.
    TheTool().ScaleCombo()->setEditText("2500");
    TheTool().PageSettingsChanged(true);
    EXPECT_EQ(map->GetPageScale(), 2500);
}

TEST_P(TitleBoxTest, TurningThePageMovesTheBoxInOneStepThatUndoesTheTurn)
{
    // Margins of four sizes: a sheet turned with its margins on the wrong
    // edges shows in the box's place and in the saved document.
    const IKrtPage start = map->GetPage();
    start.PutMarginLeft(100);
    start.PutMarginRight(150);
    start.PutMarginTop(200);
    start.PutMarginBottom(250);
    map->SetPage(start);
    Load("Title = Bar\r\nSize = 1600|400|0|0\r\nLine=0|200|1600|200\r\n");
    TheTool().Select(0);
    Click(kTitleBoxSEId);
    TheTool().Refresh();
    ASSERT_TRUE(TheTool().Landscape()->isChecked());
    const std::string landscape = Document();

    TheTool().Portrait()->click();
    EXPECT_EQ(map->NextUndoCode, 19);
    const IKrtPage turned = map->GetPage();
    ASSERT_TRUE(turned.IsPortrait());
    ASSERT_LT(turned.Width(), turned.Height());
    // At 1:1250 a tenth of a millimetre of paper is 12.5 map units.
    const TBox b = Box();
    EXPECT_EQ(b.maxX, turned.OriginX() + turned.Width() - turned.MarginRight() * 25 / 2);
    EXPECT_EQ(b.minY, turned.OriginY() + turned.MarginBottom() * 25 / 2);
    EXPECT_EQ(b.maxX - b.minX, 20000);
    const std::string portrait = Document();

    // One Undo turns the page back with the box, sheet and all.
    Undo();
    EXPECT_TRUE(SameBytes(Document(), landscape));
    TheTool().Refresh();
    EXPECT_TRUE(TheTool().Landscape()->isChecked());
    mgr->ToolClick(nullptr, 51);
    EXPECT_TRUE(SameBytes(Document(), portrait)) << "redone";
    Undo();
    EXPECT_TRUE(SameBytes(Document(), landscape));

    // Without a box the turn is the page's alone, as the Page Setup's.
    Click(kTitleBoxRemoveId);
    const int32_t removal = map->NextUndoCode;
    TheTool().Refresh();
    TheTool().Portrait()->click();
    EXPECT_TRUE(map->GetPage().IsPortrait());
    EXPECT_EQ(map->NextUndoCode, removal) << "no step of its own";
}

TEST_P(TitleBoxTest, SizesFollowTheDocumentsMapUnits)
{
    // A box 160 mm wide at 1:1250 is 200 m on the ground, whatever unit the
    // document keeps its coordinates in; so are its margins and its bar.
    Load("Title = Bar\r\nSize = 1600|400|1|100\r\n");
    const struct {
        int32_t unit;
        double perCentimetre;
    } cases[] = {{3, 1}, {4, 0.01}, {2, 10}};
    for (const auto &c : cases) {
        TheTool().Remove();
        map->Control().UnitsSet(1, c.unit);
        map->Control().UnitsSet(2, c.unit);
        SetPage(0, 0, 1250);
        EXPECT_EQ(TheTool().UnitsPerCentimetre(), c.perCentimetre) << c.unit;
        TheTool().Select(0);
        Click(kTitleBoxSEId);
        const TBox b = Box();
        const auto units = [&c](double centimetres) { return std::nearbyint(centimetres * c.perCentimetre); };
        EXPECT_EQ(b.maxX - b.minX, units(20000)) << c.unit;
        EXPECT_EQ(b.maxY - b.minY, units(5000)) << c.unit;
        const IKrtPage page = map->GetPage();
        EXPECT_EQ(b.maxX, page.OriginX() + page.Width() - units(1250)) << c.unit;
        EXPECT_EQ(b.minY, page.OriginY() + units(1250)) << c.unit;
        // The bar is 150 m long wherever the units are.
        int bars = 0;
        for (const IKrtObject &o : OnLayer(4))
            if (o.ObjectType() == otText && o.Text().Text() == "150m") {
                ++bars;
                EXPECT_EQ(o.Text().Position().x(), b.minX + units(2500) + units(15000)) << c.unit;
            }
        EXPECT_EQ(bars, 1) << c.unit;
    }
    EXPECT_EQ(TLayerTool::UnitsPerCentimetre(6), 0) << "degrees are no length";
}

// A scale that reads as a number but that the page does not take (its page
// would reach past the map's coordinates, or have next to no extent) is
// told as one that is no number, and the page, the document and the undo
// history stay as they were.
TEST_P(TitleBoxTest, ScalesThePageRefusesAreTold)
{
    if (IsFake())
        GTEST_SKIP() << "the fake control's page takes every positive scale";
    Load("Title = Plain\r\nSize = 800|300|0|0\r\nLine=0|150|800|150\r\n \r\n");
    TheTool().Select(0);
    Click(kTitleBoxSWId);
    ASSERT_TRUE(map->FindObject("_TBoxBox"));
    const auto steps = [&] { return map->Control().UndoRedo().GetLong("UndoItemsCount"); };
    for (const char *typed : {"1000000000", "0.000001"}) {
        const std::string before = Document();
        const int32_t count = steps();
        map->SetModified(false);
        MessageRecorder messages;
        TheTool().ScaleCombo()->setEditText(typed);
        TheTool().PageSettingsChanged(true);
        ASSERT_EQ(messages.texts.size(), 1u) << typed;
        EXPECT_EQ(messages.texts[0], "Page Scale value is not a valid number.") << typed;
        EXPECT_EQ(Document(), before) << typed;
        EXPECT_EQ(steps(), count) << typed;
        EXPECT_FALSE(map->IsModified()) << typed;
    }
}

TEST_P(TitleBoxTest, BadScalesLogosAndTemplatesAreToldAndChangeNothing)
{
    // Page scales that are no number leave the page.
    const double scale = map->GetPageScale();
    for (const char *typed : {"0", "-1250", "abc", "1,250", ""}) {
        MessageRecorder messages;
        TheTool().ScaleCombo()->setEditText(typed);
        TheTool().PageSettingsChanged(true);
        ASSERT_EQ(messages.texts.size(), 1u) << typed;
        EXPECT_EQ(messages.texts[0], "Page Scale value is not a valid number.");
        EXPECT_EQ(map->GetPageScale(), scale) << typed;
    }
    // Typed and applied by Enter: a refused text is told once and does not
    // join the list, nor does an applied one; the list keeps its scales.
    QComboBox *combo = TheTool().ScaleCombo();
    const int listed = combo->count();
    const struct {
        const char *typed;
        size_t messages;
        double scale;
    } entered[] = {{"abc", 1, scale}, {"-5", 1, scale}, {"3000", 0, 3000}, {"2500", 0, 2500}};
    for (const auto &c : entered) {
        MessageRecorder messages;
        combo->setEditText(c.typed);
        TheTool().Portrait()->setFocus();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(combo->lineEdit(), &enter);
        EXPECT_EQ(messages.texts.size(), c.messages) << c.typed;
        // A refused scale gives the focus back to the scale box.
        QWidget *const focused = tab->focusWidget();
        EXPECT_EQ(focused == combo || focused == combo->lineEdit(), c.messages > 0) << c.typed;
        EXPECT_EQ(map->GetPageScale(), c.scale) << c.typed;
        EXPECT_EQ(combo->count(), listed) << c.typed;
    }
    SetPage(0, 0, scale);
    // A logo of another machine's path is found by its name in RasterLib,
    // else in the document's folder.
    QTemporaryDir rasters;
    const QString bmp = QString(MAP_SOURCE_DIR) + "/resources/titles/Velkast Badge.png";
    ASSERT_TRUE(QFile::copy(bmp, rasters.path() + "/badge.bmp"));
    Global().AppKey().WriteString("RasterLib", rasters.path().toStdString());
    Load("Title = L\r\nSize = 400|400|0|0\r\nLogo=20|20|220|220|C:\\Logos\\badge.bmp\r\n \r\n");
    TheTool().Select(0);
    EXPECT_TRUE(TheTool().DrawTitleBox());
    ASSERT_EQ(OnLayer(3).size(), 1u);
    EXPECT_EQ(OnLayer(3)[0].Raster().FileName(), rasters.path().toStdString() + "/badge.bmp");
    // Saved: the logo is copied beside the document; a copy already there
    // is not truncated.
    map->FireEvent(meSaved);
    const std::string copied = dir.path().toStdString() + "/badge.bmp";
    EXPECT_EQ(ReadAll(copied), ReadAll(bmp.toStdString()));
    Global().AppKey().WriteString("RasterLib", "");
    TheTool().Remove();
    EXPECT_TRUE(TheTool().DrawTitleBox());
    ASSERT_EQ(OnLayer(3).size(), 1u);
    EXPECT_EQ(OnLayer(3)[0].Raster().FileName(), copied);
    map->FireEvent(meSaved);
    EXPECT_EQ(ReadAll(copied), ReadAll(bmp.toStdString()));

    // A damaged template: a message naming template and line; what came
    // before the line stays, drawn in one step.
    TheTool().Remove();
    Load("Title = Broken\r\nSize = 400|400|0|0\r\nLine=0|0|400|400\r\nText=no alignment|1|1\r\n"
         "Line=0|400|400|0\r\n \r\n");
    TheTool().Select(0);
    MessageRecorder messages;
    EXPECT_FALSE(TheTool().DrawTitleBox());
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("\"Broken\", line 4"), std::string::npos) << messages.texts[0];
    EXPECT_EQ(OnLayer(2).size(), 1u);
    EXPECT_EQ(map->NextUndoCode, 19);
    // No size: nothing drawn, and said. The five layers stand already:
    // no step is left to undo and the document is as it was.
    TheTool().Remove();
    EXPECT_EQ(map->NextUndoCode, 20);
    map->SetModified(false);
    Load("Title = NoSize\r\nLine=0|0|400|400\r\n \r\n");
    TheTool().Select(0);
    EXPECT_FALSE(TheTool().DrawTitleBox());
    EXPECT_TRUE(OnLayer(2).empty());
    EXPECT_EQ(map->NextUndoCode, 20) << "an empty \"Title Box\" step";
    EXPECT_FALSE(map->IsModified());
    // A logo not found is named by its letters, as the message box shows
    // them: the library holds its path in the file system's bytes, as an
    // extracted template writes it.
    Load("Title = Gone\r\nSize = 400|400|0|0\r\nLogo=20|20|220|220|/nowhere/Caf\xC3\xA9.png\r\n \r\n");
    TheTool().Select(0);
    MessageRecorder gone;
    EXPECT_FALSE(TheTool().DrawTitleBox());
    ASSERT_EQ(gone.texts.size(), 1u);
    EXPECT_NE(gone.texts[0].find("the logo \"/nowhere/Caf\xE9.png\" was not found."), std::string::npos)
        << gone.texts[0];
}

TEST_P(TitleBoxTest, SavingATemplateTakesANewNameAndWritesTheLibrary)
{
    Load("Title = Used\r\nSize = 800|300|0|0\r\nLine=0|150|800|150\r\n \r\n");
    TheTool().Select(0);
    Click(kTitleBoxSWId);
    const std::string written = ReadAll(library);
    std::string answer = "used";
    const InputBoxHook old = SetInputBoxHook([&](const InputBoxRequest &r) -> std::optional<std::string> {
        EXPECT_EQ(r.caption, "Save Title Box Template ...");
        EXPECT_EQ(r.prompt, "Template Name :");
        EXPECT_EQ(r.text, "Untitled");
        return answer;
    });
    {
        MessageRecorder messages;
        Click(kTitleBoxSaveId);
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_EQ(messages.texts[0], "The Template name \"used\" has already been used.");
        EXPECT_EQ(ReadAll(library), written) << "the library is left as it was";
    }
    // A name reads back from its title line trimmed and up to its first
    // "|": blanks around it go, and a "|" in it is refused, the library and
    // the box left as they were; a name of blanks is no name.
    const struct {
        const char *typed;
        const char *told;
    } refused[] = {{"Site|A4", "The Template name \"Site|A4\" cannot hold \"|\"."},
                   {"   ", "The Template name \"\" has already been used."}};
    for (const auto &r : refused) {
        answer = r.typed;
        map->SetModified(false);
        MessageRecorder messages;
        Click(kTitleBoxSaveId);
        ASSERT_EQ(messages.texts.size(), 1u) << r.typed;
        EXPECT_EQ(messages.texts[0], r.told);
        EXPECT_EQ(ReadAll(library), written) << r.typed;
        EXPECT_FALSE(map->IsModified()) << r.typed;
        EXPECT_EQ(TheTool().Templates()->count(), 1) << r.typed;
    }
    answer = "  Copy ";
    const std::string named = map->FindObject("_TBoxBox").SecondaryID();
    const std::string document = SavedBytes();
    map->SetModified(false);
    Click(kTitleBoxSaveId);
    SetInputBoxHook(old);
    // The box on the map now names its template: a change to save, one
    // "Title Box" step that Undo takes back.
    EXPECT_EQ(map->FindObject("_TBoxBox").SecondaryID(), "Copy");
    EXPECT_TRUE(map->IsModified());
    if (!IsFake()) {
        EXPECT_EQ(map->NextUndoCode, 19);
        Undo();
        EXPECT_EQ(map->FindObject("_TBoxBox").SecondaryID(), named);
        EXPECT_TRUE(SameBytes(SavedBytes(), document));
        mgr->ToolClick(nullptr, 51); // Redo
        EXPECT_EQ(map->FindObject("_TBoxBox").SecondaryID(), "Copy");
    }
    EXPECT_EQ(ReadAll(dir.path().toStdString() + "/Titles.old"), written);
    TTitleLibrary reread;
    reread.Read(library);
    ASSERT_EQ(reread.Items.size(), 2u);
    EXPECT_EQ(reread.Items[0].Name, "Copy");
    EXPECT_EQ(reread.Items[0].Lines,
              (std::vector<std::string>{"Title = Copy", "Size = 800|300|0|0", "Line=0|150|800|150"}));
    // Deleting asks, then writes.
    TheTool().Select(1);
    MessageRecorder yes(IDYES);
    Click(kTitleBoxDeleteId);
    ASSERT_EQ(yes.texts.size(), 1u);
    reread.Read(library);
    ASSERT_EQ(reread.Items.size(), 1u);
}

// A template saved again under the name the box already carries (the
// library's copy deleted before) leaves no step and the document unmarked,
// whichever way the sheet stands: the extraction's turn of a portrait sheet
// to landscape and back is no change to keep.
TEST_P(TitleBoxTest, SavingUnderTheBoxsOwnNameLeavesTheDocumentAsItWas)
{
    for (const bool portrait : {false, true}) {
        if (portrait) {
            Click(kTitleBoxRemoveId);
            const IKrtPage page = map->GetPage();
            page.PutIsPortrait(true);
            map->SetPage(page);
        }
        Load("Title = Used\r\nSize = 800|300|0|0\r\nLine=0|150|800|150\r\n \r\n");
        TheTool().Select(0);
        Click(kTitleBoxSWId);
        map->FindObject("_TBoxBox").PutSecondaryID("Kept");
        const InputBoxHook old =
            SetInputBoxHook([](const InputBoxRequest &) -> std::optional<std::string> { return "Kept"; });
        const std::string document = Document();
        map->SetModified(false);
        MessageRecorder messages;
        Click(kTitleBoxSaveId);
        SetInputBoxHook(old);
        EXPECT_TRUE(messages.texts.empty()) << portrait;
        EXPECT_EQ(TheTool().Templates()->count(), 2) << portrait;
        EXPECT_FALSE(map->IsModified()) << portrait;
        // A landscape sheet is not touched; a portrait one is turned and
        // turned back, which the real control stores in another order.
        if (!portrait)
            EXPECT_TRUE(SameBytes(Document(), document));
        EXPECT_EQ(map->GetPage().IsPortrait(), portrait);
        if (!IsFake()) {
            // The next Undo is the drawing's: no empty step stands before it.
            Undo();
            EXPECT_FALSE(map->FindObject("_TBoxBox")) << portrait;
        }
    }
}

// Template names are document texts, Windows-1252 in the library file: the
// list shows them as their characters, and a name typed for a new template
// is stored in the same bytes.
TEST_P(TitleBoxTest, TemplateNamesKeepTheDocumentsWindowsCharacters)
{
    for (const TextBeyondAscii &c : kTextsBeyondAscii) {
        SCOPED_TRACE(c.shown);
        Load(std::string("Title = ") + c.stored + "\r\nSize = 800|300|0|0\r\n \r\n");
        ASSERT_EQ(TheTool().Templates()->count(), 1);
        EXPECT_EQ(TheTool().Templates()->item(0)->text(), QString::fromUtf8(c.shown));
        TheTool().Select(0);
        ASSERT_TRUE(TheTool().DrawTitleBox());
        const InputBoxHook old = SetInputBoxHook([&](const InputBoxRequest &) -> std::optional<std::string> {
            return std::string(c.shown) + " 2";
        });
        Click(kTitleBoxSaveId);
        SetInputBoxHook(old);
        TTitleLibrary reread;
        reread.Read(library);
        ASSERT_EQ(reread.Items.size(), 2u);
        EXPECT_EQ(reread.Items[1].Name, std::string(c.stored) + " 2");
        EXPECT_EQ(
            TheTool().Templates()->findItems(QString::fromUtf8(c.shown) + " 2", Qt::MatchExactly).size(), 1);
        TheTool().Remove();
    }
}

// A box's texts are kept in the template as the library reads them back:
// a text of lines ended as the text editor ends them (CR LF) is one
// template line with a code 7 for each break, and draws as those lines
// again; a text holding "|", which the template's fields cannot hold, is
// refused and the library left as it was.
TEST_P(TitleBoxTest, TextsOfTheBoxAreKeptInTheTemplateAsTheyReadBack)
{
    Load("Title = Used\r\nSize = 800|300|0|0\r\nFont=Arial|8|0\r\nText=One|100|100|0|$000000\r\n \r\n");
    TheTool().Select(0);
    Click(kTitleBoxSWId);
    const std::vector<IKrtObject> texts = OnLayer(1);
    ASSERT_EQ(texts.size(), 1u);
    const auto retype = [&](const std::string &text) {
        const IKrtText t = texts[0].Text();
        t.PutText(text);
        texts[0].PutText(t);
        ASSERT_EQ(texts[0].Text().Text(), text);
    };
    std::string answer;
    const InputBoxHook old =
        SetInputBoxHook([&](const InputBoxRequest &) -> std::optional<std::string> { return answer; });
    const struct {
        const char *text;
        const char *name;
        const char *drawn; // empty: refused
    } cases[] = {{"One\r\nTwo", "Lines", "One\nTwo"},
                 {"One\rTwo\nThree", "Ends", "One\nTwo\nThree"},
                 {"Drawn | Checked", "Bar", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        retype(c.text);
        answer = c.name;
        const std::string before = ReadAll(library);
        MessageRecorder messages;
        Click(kTitleBoxSaveId);
        TTitleLibrary reread;
        reread.Read(library);
        const int found = reread.Find(c.name);
        if (!*c.drawn) {
            ASSERT_EQ(messages.texts.size(), 1u);
            EXPECT_EQ(messages.texts[0],
                      std::string("The Title Box text \"") + c.text +
                          "\" cannot be kept in a template: a template text cannot hold \"|\".");
            EXPECT_EQ(ReadAll(library), before);
            EXPECT_EQ(found, -1);
            continue;
        }
        EXPECT_TRUE(messages.texts.empty());
        ASSERT_GE(found, 0);
        const TTitleParse parsed = ParseTemplate(c.name, reread.Items[size_t(found)].Lines);
        EXPECT_EQ(parsed.Error, "");
        std::vector<std::string> drawn;
        for (const TTitleElement &e : parsed.Elements)
            if (e.Kind == TTitleKind::Text)
                drawn.push_back(e.Name);
        EXPECT_EQ(drawn, std::vector<std::string>{c.drawn});
    }
    SetInputBoxHook(old);
}

INSTANTIATE_TEST_SUITE_P(Controls, TitleBoxTest, ::testing::ValuesIn(ControlKinds()), KindName);

} // namespace
