// Survey templates: the sections and keys read from template files, the
// defaults, the line ends, refused files, titles and folders of templates.
#include "exchange_fixture.h"

#include "editor/exchange/survey_defn.h"

#include <QTemporaryDir>

#include <fstream>

#include <gtest/gtest.h>

namespace {

// Writes small template files into a temporary folder, loads them and compares the result with
// expected text. Most load tests go from WriteText through LoadFromFile to Dump, which flattens a
// template into one line; keys that Dump leaves out are compared field by field. Later tests cover
// reading a title or a line without loading, and lists filled from a folder. WriteText writes in
// binary mode so the line ends under test reach the file unchanged, replaces a file of the same
// name, and has closed it before it returns the path.
std::string WriteText(const QTemporaryDir &dir, const std::string &name, const std::string &text)
{
    const std::string path = dir.path().toStdString() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The template as one line: properties, then each item in file order.
std::string Dump(const TSurveyDefn &d)
{
    std::string s = d.Title() + "|" + std::to_string(d.Capture()) + "|" + std::to_string(d.Symbol()) + "|" +
                    std::to_string(d.LineStyle());
    // Index 0 is left out because the sections start at 1, even when a [Topic] stands before
    // [Survey], as the case "items in file order" shows. An item of another type than the three
    // below adds nothing to the line.
    for (int i = 1; i < d.Count(); ++i) {
        const TSurveyItem *item = d.Item(i);
        if (auto *f = dynamic_cast<const TSurveyFormat *>(item)) {
            s += " F(" + f->Title;
            for (const std::string &l : f->Lines)
                s += ";" + l;
            s += ")";
        } else if (auto *t = dynamic_cast<const TSurveyTable *>(item)) {
            // Each category follows as ";title:" with a comma after every item, so Oak with the
            // items 1 and 2 gives ";Oak:1,2,". An untitled category without items leaves just
            // ";:".
            s += " T(" + t->Title + (t->AddNew ? ",add" : "");
            for (const TSurveyTableCategory &c : t->Categories) {
                s += ";" + c.Title + ":";
                for (const std::string &it : c.Items)
                    s += it + ",";
            }
            s += ")";
        } else if (auto *p = dynamic_cast<const TSurveyTopic *>(item)) {
            // Visibility, start, width and lines are printed for every topic, the mandatory mark
            // and the lookup only when set. The other topic keys do not appear, so a change to
            // them leaves this line as it is.
            s += " P(" + p->Title + "," + std::to_string(p->VarType) + (p->Visible ? ",vis" : ",hid") +
                 (p->Mandatory ? ",must" : "") + ",s" + std::to_string(p->Start) + ",w" +
                 std::to_string(p->Width) + ",l" + std::to_string(p->Lines) +
                 (p->LookUp.empty() ? "" : ",look=" + p->LookUp) + ")";
        }
    }
    return s;
}

struct TemplateCase {
    const char *name;
    std::string text;
    std::string dump;
};

TEST(SurveyDefn, ReadsTheSectionsOfTemplates)
{
    const std::string long120(120, 'x');
    // The bare "[Survey]" section shows the defaults: Untitled, capture 2, symbol 260, line style
    // 17. In the case of the unended section, "[Topic]" does not open a new item while [Survey] is
    // still open, so "Title=open" replaces the title T. Of the Visible values, "T" and "True" show
    // the topic, "t" and an empty value hide it, and a missing key leaves it visible. The remark
    // in a format is kept as a line, which gives the double semicolon in its dump.
    const TemplateCase cases[] = {
        {"only the survey section", "[Survey]\nTitle=Hedges\n[End]\n", "Hedges|2|260|17"},
        {"properties", "[Survey]\nTitle=Walls\nCapture=8\nSymbol=-3\nLineStyle= 33\n[End]\n",
         "Walls|8|-3|33"},
        {"a second survey section reads into the first",
         "[Survey]\nTitle=A\n[End]\n[Survey]\nCapture=1\n[End]\n", "A|1|260|17"},
        {"visible only with an upper-case T",
         "[Survey]\n[End]\n[Topic]\nTitle=a\nVisible=T\n[End]\n[Topic]\nTitle=b\nVisible=t\n[End]\n"
         "[Topic]\nTitle=c\nVisible=True\n[End]\n[Topic]\nTitle=d\nVisible=\n[End]\n[Topic]\nTitle=e\n[End]"
         "\n",
         "Untitled|2|260|17 P(a,1,vis,s-1,w0,l1) P(b,1,hid,s-1,w0,l1) P(c,1,vis,s-1,w0,l1) "
         "P(d,1,hid,s-1,w0,l1) "
         "P(e,1,vis,s-1,w0,l1)"},
        {"topic numbers and texts",
         "[Survey]\n[End]\n[Topic]\nTitle=Height\nVarType=3\nMandatory=T\nStart=-7\nWidth=12\nLines=4\n"
         "LookUp=Kinds\n[End]\n",
         "Untitled|2|260|17 P(Height,3,vis,must,s-7,w12,l4,look=Kinds)"},
        {"items before the first category are dropped",
         "[Survey]\n[End]\n[Table]\nTitle=Kinds\nItem=lost\nCategory=Oak\nItem=1\nItem=2\nCategory=Ash\nItem="
         "3\n"
         "AddNew=T\n[End]\n",
         "Untitled|2|260|17 T(Kinds,add;Oak:1,2,;Ash:3,)"},
        {"a table without categories keeps its untitled one", "[Survey]\n[End]\n[Table]\nItem=x\n[End]\n",
         "Untitled|2|260|17 T(Untitled;:)"},
        {"values are cut to 99 characters", "[Survey]\nTitle=" + long120 + "\n[End]\n",
         std::string(99, 'x') + "|2|260|17"},
        {"format lines are kept, in order",
         "[Survey]\n[End]\n[Format]\nTitle=Site\nIdent=Tree No\n; a remark\nX=East\n[End]\n",
         "Untitled|2|260|17 F(Site;Ident=Tree No;; a remark;X=East)"},
        {"a section without its end runs to the end of the file",
         "[Survey]\nTitle=T\n[End]\n[Topic]\nTitle=open", "T|2|260|17 P(open,1,vis,s-1,w0,l1)"},
        {"an unended section reads the next header's lines as its own",
         "[Survey]\nTitle=T\n[Topic]\nTitle=open", "open|2|260|17"},
        {"keys stand at the start of the trimmed line",
         "[Survey]\n   Title=Indented  \n xTitle=no\nTitle =no\n[End]\n", "Indented|2|260|17"},
        {"items in file order, text between sections ignored",
         "note\n[Topic]\nTitle=p\n[End]\nstray\n[Survey]\n[End]\n[Format]\n[End]\n[Table]\n[End]\n",
         "Untitled|2|260|17 P(p,1,vis,s-1,w0,l1) F(Untitled) T(Untitled;:)"},
    };
    QTemporaryDir dir;
    for (const TemplateCase &c : cases)
        for (const char *end : {"\n", "\r\n", "\r"}) {
            // For "\r" the second character is the terminating zero, which tells it from "\r\n".
            SCOPED_TRACE(std::string(c.name) + (end[0] == '\n' ? " LF" : end[1] ? " CR LF" : " CR"));
            std::string text = c.text;
            // The search resumes behind the inserted line end. With "\r\n", the line feed at 8
            // after "[Survey]" becomes two characters at 8 and 9 and the search goes on at 10;
            // starting at 9 would find the new line feed again and never finish.
            for (size_t p = 0; (p = text.find('\n', p)) != std::string::npos; p += std::string(end).size())
                text.replace(p, 1, end);
            TSurveyDefn d;
            ASSERT_TRUE(d.LoadFromFile(WriteText(dir, "t.txt", text))) << d.LastError();
            EXPECT_EQ(Dump(d), c.dump);
            EXPECT_TRUE(d.LastError().empty());
        }
}

TEST(SurveyDefn, TopicDefaultsAndEveryKey)
{
    QTemporaryDir dir;
    TSurveyDefn d;
    ASSERT_TRUE(d.LoadFromFile(
        WriteText(dir, "t.txt",
                  "[Survey]\n[End]\n[Topic]\n[End]\n[Topic]\nTitle=All\nVarType=5\nVisible=F\n"
                  "ReadOnly=T\nMandatory=T\nRemember=T\nAnnotation=T\nMarkIfTrue=T\nDefault=d\n"
                  "MinValue=1\nMaxValue=9\nAutoset=T\nStart=4\nPrefix=P-\nLookUp=L\n"
                  "Checklist=T\nDependsOn=Other\nWidth=20\nLines=3\n[End]\n")));
    const auto topics = d.ItemsOf<TSurveyTopic>();
    ASSERT_EQ(topics.size(), 2u);
    // The topic without any key: its start is -1 and its line count 1, while the width is 0.
    const TSurveyTopic &n = *topics[0];
    EXPECT_EQ(std::tuple(n.Title, n.VarType, n.Visible, n.ReadOnly, n.Mandatory, n.Remember, n.Annotation,
                         n.MarkIfTrue, n.Autoset, n.Start, n.Checklist, n.Width, n.Lines),
              std::tuple(std::string("Untitled"), 1, true, false, false, false, false, false, false, -1,
                         false, 0, 1));
    EXPECT_TRUE(n.Default.empty() && n.MinValue.empty() && n.MaxValue.empty() && n.Prefix.empty() &&
                n.LookUp.empty() && n.DependsOn.empty());
    // Every value given here differs from the default checked above, so a key that is not read
    // fails the comparison. The six texts also differ from one another, which shows up two keys
    // stored in each other's place.
    const TSurveyTopic &a = *topics[1];
    EXPECT_EQ(std::tuple(a.Title, a.VarType, a.Visible, a.ReadOnly, a.Mandatory, a.Remember, a.Annotation,
                         a.MarkIfTrue, a.Autoset, a.Start, a.Checklist, a.Width, a.Lines),
              std::tuple(std::string("All"), 5, false, true, true, true, true, true, true, 4, true, 20, 3));
    EXPECT_EQ(std::tuple(a.Default, a.MinValue, a.MaxValue, a.Prefix, a.LookUp, a.DependsOn),
              std::tuple(std::string("d"), std::string("1"), std::string("9"), std::string("P-"),
                         std::string("L"), std::string("Other")));
}

// A file that is not a template, or a template with a bad whole number, does
// not load: the result is false, the reason names the file (and the line),
// and the template is left cleared, whatever it held before.
TEST(SurveyDefn, RefusesWhatIsNotATemplate)
{
    struct Bad {
        const char *name;
        std::string text;
        std::string reason;
    };
    // The binary text needs its length of 9, since a plain literal would end at the leading zero
    // byte and repeat the empty case. 99999999999 does not fit a 32-bit integer and is refused
    // instead of being cut. An empty number is refused too, although an empty Visible is accepted.
    const Bad bad[] = {
        {"empty", "", "No [Survey] section"},
        {"no survey section", "[Topic]\nTitle=x\n[End]\n", "No [Survey] section"},
        {"binary", std::string("\0\x01\xff\xfe[Surv", 9), "No [Survey] section"},
        {"letters for a number", "[Survey]\nCapture=two\n[End]\n", "'two' is not a valid integer value"},
        {"too large a number", "[Survey]\n[End]\n[Topic]\nWidth=99999999999\n[End]\n",
         "'99999999999' is not a valid integer value"},
        {"a number with a tail", "[Survey]\n[End]\n[Topic]\nStart=3x\n[End]\n",
         "'3x' is not a valid integer value"},
        {"an empty number", "[Survey]\nSymbol=\n[End]\n", "'' is not a valid integer value"},
    };
    QTemporaryDir dir;
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.name);
        const std::string file = WriteText(dir, "bad.txt", b.text);
        TSurveyDefn d;
        // A good template is loaded into the same object first, so that the dump after the failure
        // shows whether its title Old and its topic are gone.
        ASSERT_TRUE(
            d.LoadFromFile(WriteText(dir, "good.txt", "[Survey]\nTitle=Old\n[End]\n[Topic]\n[End]\n")));
        EXPECT_FALSE(d.LoadFromFile(file));
        EXPECT_NE(d.LastError().find(b.reason), std::string::npos) << d.LastError();
        EXPECT_NE(d.LastError().find(file), std::string::npos) << d.LastError();
        EXPECT_EQ(Dump(d), "Untitled|2|260|17");
    }
    TSurveyDefn d;
    // Lines count from 1 and blank lines are included: "Capture=q" is the fourth.
    ASSERT_FALSE(d.LoadFromFile(WriteText(dir, "line.txt", "[Survey]\nTitle=x\n\nCapture=q\n[End]\n")));
    EXPECT_NE(d.LastError().find(", line 4"), std::string::npos) << d.LastError();
    EXPECT_FALSE(d.LoadFromFile(dir.path().toStdString() + "/missing.txt"));
    EXPECT_NE(d.LastError().find("missing.txt"), std::string::npos);
}

TEST(SurveyDefn, TitlesAndLinesOfFiles)
{
    QTemporaryDir dir;
    // The first Title in the file wins, even one that belongs to a topic above [Survey], so
    // ReadTitle gives "First" here and not the survey's own "Second". Without a [Survey] line the
    // title is empty.
    const std::string withTitle =
        WriteText(dir, "a.txt", "[Topic]\nTitle=First\n[End]\n[Survey]\nTitle=Second\n");
    const std::string noSurvey = WriteText(dir, "b.txt", "Title=Nope\n");
    const std::string noTitle = WriteText(dir, "c.txt", "[Survey]\r\n[End]\r\n");
    const std::string longTitle = WriteText(dir, "d.txt", "[Survey]\rTitle=" + std::string(150, 'y') + "\r");
    const struct {
        std::string file;
        std::string title;
    } titles[] = {{withTitle, "First"},
                  {noSurvey, ""},
                  {noTitle, ""},
                  {longTitle, std::string(99, 'y')},
                  {dir.path().toStdString() + "/none.txt", ""}};
    for (const auto &t : titles) {
        SCOPED_TRACE(t.file);
        // A value that must not survive: ReadTitle has to empty the string when there is no title
        // or no file.
        std::string title = "stale";
        TSurveyDefn::ReadTitle(t.file, title);
        EXPECT_EQ(title, t.title);
    }
    EXPECT_TRUE(TSurveyDefn::HasLine(withTitle, "[Survey]"));
    EXPECT_TRUE(TSurveyDefn::HasLine(noTitle, "[End]"));
    EXPECT_FALSE(TSurveyDefn::HasLine(noSurvey, "[Survey]"));
    // The whole line has to match, so "Nope" is not found in "Title=Nope".
    EXPECT_FALSE(TSurveyDefn::HasLine(noSurvey, "Nope"));
    // A missing file has no lines, not even an empty one.
    EXPECT_FALSE(TSurveyDefn::HasLine(dir.path().toStdString() + "/none.txt", ""));
}

// A folder of templates: "*.txt" in any case, files that do not load
// skipped, the rest in name order with their files kept beside them.
TEST(SurveyDefns, LoadsTheTemplatesOfAFolder)
{
    QTemporaryDir dir;
    WriteText(dir, "b.txt", "[Survey]\nTitle=Bee\n[End]\n");
    WriteText(dir, "A.TXT", "[Survey]\nTitle=Ay\n[End]\n");
    // This file has a [Survey] section but a bad number, while d.txt lacks the section; both are
    // passed over without failing the folder.
    WriteText(dir, "c.Txt", "[Survey]\nCapture=many\n[End]\n");
    WriteText(dir, "d.txt", "no template\n");
    WriteText(dir, "e.csv", "[Survey]\nTitle=Csv\n[End]\n");
    TSurveyDefns list;
    // The entry added by hand stays at index 0. LoadFolder appends behind it and returns only the
    // number it loaded, hence 2 against a count of 3.
    list.Add();
    EXPECT_EQ(list.LoadFolder(dir.path().toStdString()), 2);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Item(1)->Title(), "Ay");
    EXPECT_EQ(list.Item(2)->Title(), "Bee");
    EXPECT_EQ(list.FileName(2), dir.path().toStdString() + "/b.txt");
    EXPECT_EQ(list.LoadFolder(dir.path().toStdString() + "/none"), 0);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// The template shipped to new users loads and holds the column layout of
// the tree survey import.
TEST(SurveyDefns, ShippedTemplatesLoad)
{
    TSurveyDefns list;
    // The count is exact, so a second template that loads from this folder fails the test.
    ASSERT_EQ(list.LoadFolder(std::string(MAP_TEST_DATA_DIR) + "/../../resources/surveys"), 1);
    const auto formats = list.Item(0)->ItemsOf<TSurveyFormat>();
    ASSERT_EQ(formats.size(), 1u);
    std::string keys;
    // Keeps the key in front of "=", so "Ident=Tree No" gives "Ident "; a line without "=" would
    // be kept whole. Names and order both count in the comparison.
    for (const std::string &l : formats[0]->Lines)
        keys += l.substr(0, l.find('=')) + " ";
    EXPECT_EQ(keys, "Ident X Y Radius1 Radius2 Radius3 Radius4 Stems Diameter Retention Height Desc ");
    const auto topics = list.Item(0)->ItemsOf<TSurveyTopic>();
    const auto tables = list.Item(0)->ItemsOf<TSurveyTable>();
    ASSERT_EQ(tables.size(), 1u);
    for (const TSurveyTopic *t : topics) {
        if (!t->LookUp.empty()) {
            // AddSurvey refuses a topic that looks up a table the template does not have, so a
            // shipped lookup must name its one table.
            EXPECT_EQ(t->LookUp, tables[0]->Title) << t->Title;
        }
    }
}

} // namespace
