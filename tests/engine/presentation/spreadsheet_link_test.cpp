// The spreadsheet link: the letters of its cell notation, the topic read
// from a copied range with its "Link" data, and the conversations and
// advise loops of spreadsheet columns against the tests' spreadsheet.
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/references.h"
#include "engine/kernel/settings.h"
#include "engine/presentation/data_links.h"
#include "engine/presentation/grid/grid_engine.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/sheet_change.h"
#include "engine/presentation/spreadsheet_link.h"
#include "tests/engine/presentation/clipboard_fixture.h"
#include "tests/engine/presentation/presentation_window_fixture.h"
#include "tests/support/comma_locale.h"
#include "tests/support/dde_test_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryFile>

#include <string>
#include <thread>
#include <vector>

namespace {

using Rows = std::vector<std::string_view>;

// A value that is not there leaves its 0 and adds no character, so an empty string means that no
// letters are kept, and "RC" that the row letter is R and the column letter C.
std::string registryLetters()
{
    int row = 0, col = 0;
    m_RegValueGet("Presentations", "Excel Row", &row);
    m_RegValueGet("Presentations", "Excel Col", &col);
    return std::string(row ? 1 : 0, char(row)) + std::string(col ? 1 : 0, char(col));
}

class LettersTest : public ::testing::Test {
protected:
    TempSettingsFolders folders;
};

// Runs each item against a settings key that is empty or holds an earlier pair, and checks both
// the letters handed out and the pair kept afterwards.
TEST_F(LettersTest, LearnedFromItemsAndKept)
{
    struct Case {
        const char *item;
        const char *registryBefore; // "" none
        int result;
        const char *letters; // learned
        const char *registryAfter;
    };
    // A column letter alone is enough: "K7" with nothing kept gives W and K, so the row letter
    // follows from the column's. Small letters are not recognised, and an item that fails leaves
    // the kept pair as it was: "Q1" after "RC" keeps "RC".
    const Case cases[] = {
        {"R3C2:R10C4", "", 1, "RC", "RC"}, {"Z1S1:Z5S2", "RC", 1, "ZS", "ZS"}, {"W2K1", "", 1, "WK", "WK"},
        {"C5", "RC", 1, "RC", "RC"},       {"S5", "ZS", 1, "ZS", "ZS"},        {"R1C1", "ZS", 1, "RC", "RC"},
        {"K7", "", 1, "WK", "WK"},         {"r1c1:r2c2", "", 0, "", ""},       {"Q1", "RC", 0, "", "RC"},
        {"", "RC", 0, "", "RC"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        // The key is removed first, so no case sees the letters learned in the one before.
        RegKeyDel("", "Presentations");
        if (*c.registryBefore) {
            m_RegValueSet("Presentations", "Excel Row", int(c.registryBefore[0]));
            m_RegValueSet("Presentations", "Excel Col", int(c.registryBefore[1]));
        }
        char row = '?', col = '?';
        EXPECT_EQ(LearnDdeLetters(c.item, &row, &col), c.result);
        // The letters are compared only on success; what the call leaves in them after a failure
        // is not laid down here.
        if (c.result) {
            EXPECT_EQ(std::string({row, col}), c.letters);
        }
        EXPECT_EQ(registryLetters(), c.registryAfter);
    }
    char row, col;
    EXPECT_EQ(LearnDdeLetters(nullptr, &row, &col), 0);
}

// The clipboard outlasts a single test, so each test empties it when it ends; otherwise its text
// or link would be found by the next one.
class LinkTopicTest : public ::testing::Test {
protected:
    void TearDown() override { ClipboardContent::Clear(); }
    TempSettingsFolders folders;
};

std::string linkData(const std::string &item)
{
    // The length is given because the text holds zero bytes, at which a plain C string would end:
    // "Excel" and its zero take 6 bytes, "[Book1]Sheet1" and its zero 14, together 20.
    return std::string("Excel\0[Book1]Sheet1\0", 20) + item + '\0';
}

TEST_F(LinkTopicTest, TopicsOfCopiedRanges)
{
    // The expected topic is compared only where one is added; the refused cases leave it empty.
    struct Case {
        const char *what;
        std::string text;
        bool withLink;
        std::string link;
        int added;
        PresTopic want;
    };
    // Only "Name" holds letters. The numbers 12 and 7.5 are no names, so their columns are called
    // after their place in the sheet: for a range from the second column they are C and D.
    const std::string firstLine = "Name\t12\t7.5\r\nalpha\t1\t2\r\n";
    // Columns count from 0 and rows from 1: R3C2:R10C4 gives first column 1 and rows 3 to 10. A
    // row range that is upside down, too long or beyond 16 bits becomes 0 and 0, but the link is
    // kept. A link that cannot be read at all gives way to the clipboard's text, whose columns are
    // counted from A.
    const Case cases[] = {
        {"a range from the second column",
         firstLine,
         true,
         linkData("R3C2:R10C4"),
         1,
         {"Excel", "[Book1]Sheet1", "Name\nColumn C\nColumn D\n", 1, 3, 10, 1}},
        {"a range from the first column",
         firstLine,
         true,
         linkData("R1C1:R2C3"),
         1,
         {"Excel", "[Book1]Sheet1", "Name\nColumn B\nColumn C\n", 0, 1, 2, 0}},
        {"rows upside down",
         firstLine,
         true,
         linkData("R10C2:R3C4"),
         1,
         {"Excel", "[Book1]Sheet1", "Name\nColumn C\nColumn D\n", 1, 0, 0, 1}},
        {"rows beyond 16 bits",
         firstLine,
         true,
         linkData("R70000C1:R70010C3"),
         1,
         {"Excel", "[Book1]Sheet1", "Name\nColumn B\nColumn C\n", 0, 0, 0, 0}},
        {"more than 32000 rows",
         firstLine,
         true,
         linkData("R1C1:R32002C3"),
         1,
         {"Excel", "[Book1]Sheet1", "Name\nColumn B\nColumn C\n", 0, 0, 0, 0}},
        {"the other notation",
         firstLine,
         true,
         linkData("Z2S1:Z4S3"),
         1,
         {"Excel", "[Book1]Sheet1", "Name\nColumn B\nColumn C\n", 0, 2, 4, 0}},
        {"two-letter column names",
         "1\t2\r\n",
         true,
         linkData("R1C27:R1C28"),
         1,
         {"Excel", "[Book1]Sheet1", "Column AA\nColumn AB\n", 26, 1, 1, 26}},
        // Past ZZ the names take three letters, as the spreadsheet's own do.
        {"the last two-letter column and the first three-letter ones",
         "1\t2\t3\r\n",
         true,
         linkData("R1C702:R1C704"),
         1,
         {"Excel", "[Book1]Sheet1", "Column ZZ\nColumn AAA\nColumn AAB\n", 701, 1, 1, 701}},
        {"the spreadsheet's last columns",
         "1\t2\r\n",
         true,
         linkData("R1C16383:R1C16384"),
         1,
         {"Excel", "[Book1]Sheet1", "Column XFC\nColumn XFD\n", 16382, 1, 1, 16382}},
        {"text alone",
         "Town\tPeople\r\nA\t1\r\n",
         false,
         "",
         1,
         {"Clipboard", "", "Town\nPeople\n", 0, 0, 0, 0}},
        {"LF-only lines",
         "Town\tPeople\nA\t1\n",
         false,
         "",
         1,
         {"Clipboard", "", "Town\nPeople\n", 0, 0, 0, 0}},
        {"a damaged link without its NULs",
         firstLine,
         true,
         "Excel[Book1]Sheet1R1C1:R2C3",
         1,
         {"Clipboard", "", "Name\nColumn B\nColumn C\n", 0, 0, 0, 0}},
        {"a link whose letters are unknown",
         firstLine,
         true,
         linkData("q1x1:q2x2"),
         1,
         {"Clipboard", "", "Name\nColumn B\nColumn C\n", 0, 0, 0, 0}},
        {"one cell at the first column", "Name\r\n", false, "", 0, {}},
        {"a cell longer than 128 characters", "Name\t" + std::string(129, 'x') + "\r\n", false, "", 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ClipboardContent::Put(&c.text, c.withLink ? &c.link : nullptr));
        PresTopicList list;
        EXPECT_EQ(ReadLinkTopic(&list), c.added);
        // Has to stop the test on a mismatch, because the first topic is used right below.
        ASSERT_EQ(list.topics.size(), size_t(c.added));
        if (!c.added)
            continue;
        const PresTopic &t = list.topics[0];
        EXPECT_EQ(t.name, c.want.name);
        EXPECT_EQ(t.detail, c.want.detail);
        EXPECT_EQ(t.columnNames, c.want.columnNames);
        EXPECT_EQ(t.firstColumn, c.want.firstColumn);
        EXPECT_EQ(t.firstRow, c.want.firstRow);
        EXPECT_EQ(t.lastRow, c.want.lastRow);
        EXPECT_EQ(t.idColumn, c.want.idColumn);
    }
    // Nothing on the clipboard: nothing added.
    ClipboardContent::Clear();
    PresTopicList list;
    EXPECT_EQ(ReadLinkTopic(&list), 0);
    EXPECT_TRUE(list.topics.empty());
}

// A first-line cell names its column when it holds a letter of the code
// page, an accented one too; a number with an ordinal indicator or a micro
// sign is no name, whatever letters the process's locale knows.
TEST_F(LinkTopicTest, NameCellsAreToldByTheirLettersInEveryLocale)
{
    // 0x9A is a letter in the Windows Latin code page but a control character in ISO-8859-1, while
    // 0xBA, 0xB5 and 0xAA may pass for letters there. A test by the process's locale would thus go
    // wrong in both directions.
    const std::string text = "\xC9tat\t12\xBA\t\x9Aum\t\xB5\t3\xAA\r\n1\t2\t3\t4\t5\r\n";
    const std::string names = "\xC9tat\nColumn B\n\x9Aum\nColumn D\nColumn E\n";
    const auto check = [&](const char *locale) {
        ASSERT_TRUE(ClipboardContent::Put(&text, nullptr));
        PresTopicList list;
        ASSERT_EQ(ReadLinkTopic(&list), 1) << locale;
        EXPECT_EQ(list.topics[0].columnNames, names) << locale;
    };
    // The C locale is checked first, so this half has run even where the test is skipped because
    // the Latin-1 locale is not installed.
    check("C");
    const ScopedLocale latin1({LC_CTYPE}, "de_DE", "ISO-8859-1");
    if (!latin1.active())
        GTEST_SKIP() << kNoLatin1Locale;
    check("de_DE.ISO-8859-1");
}

TEST_F(LinkTopicTest, LinkAvailability)
{
    SetDdeLinkFmt(0);
    const std::string table = "a\tb\r\n1\t2\r\n", plain = "hello", link = linkData("R1C1:R2C2");
    // A stored format of 0 never matches; the text alone can still hold a
    // table.
    ASSERT_TRUE(ClipboardContent::Put(&plain, &link));
    // The clipboard stays the same up to the next positive answer; what changes in between is the
    // stored format alone.
    EXPECT_EQ(IsLinkAvailable(), 0);
    // Asking for the format while 0 is stored gives a usable one. It still has to be stored before
    // the link data is recognised.
    const uint16_t format = GetDdeLinkFmt();
    EXPECT_NE(format, 0);
    EXPECT_EQ(SetDdeLinkFmt(format), format);
    EXPECT_EQ(IsLinkAvailable(), 1);
    ASSERT_TRUE(ClipboardContent::PutText(table));
    EXPECT_EQ(IsLinkAvailable(), 1);
    ASSERT_TRUE(ClipboardContent::PutText(plain));
    EXPECT_EQ(IsLinkAvailable(), 0);
    EXPECT_EQ(GetDdeId(), 0);
    EXPECT_EQ(GetDdeContextAddress()->cb, 36u);
}

// A map window with a listed presentation over the tests' spreadsheet.
class SpreadsheetColumnsTest : public AttachedPresentationWindowTest {
protected:
    void SetUp() override
    {
        // The base comes first, as the presentation below needs its window and kernel.
        AttachedPresentationWindowTest::SetUp();
        PresSheetChangeCallsClear();
        ASSERT_TRUE(cells_.open());
        cells_.write("Name\tValue\tMore\r\nalpha\t10\t1.5\r\nbeta\t20\t2.5\r\n");
        // Closed before the server starts, so the cells are on disk when it reads the file.
        cells_.close();
        server_ = start();
        ASSERT_TRUE(server_->Ready());
        descr_ = CreatePresDescr(rec.kernel, 1029, "Sales");
        InsertRefInPos(rec.kernel, GetRootOBJect(window, CLASS_PRESLIST), REF_PRES_DESCR, descr_, -1, -1);
    }
    void TearDown() override
    {
        // The conversations end while both the server and the kernel are still there. The
        // environment variable is removed so that a later test does not look in this server's
        // folder.
        DisconnectPresColumns(rec.kernel, descr_);
        ClipboardContent::Clear();
        server_.reset();
        unsetenv("MAP_DDE_DIR");
        AttachedPresentationWindowTest::TearDown();
    }
    // A test that replaces the server passes on the old one's folder, so the new server is found
    // in the same place.
    std::unique_ptr<DdeTestServer> start(const QString &folder = QString())
    {
        DdeTestServer::Options o;
        o.cells = cells_.fileName().toStdString();
        return std::make_unique<DdeTestServer>(o, folder);
    }
    // The rows are packed with the first in the low word and the last in the high word; 0 takes
    // the whole column.
    OBJHANDLE column(int32_t value, uint32_t rows = 0, const char *topic = "[Book1]Sheet1")
    {
        const OBJHANDLE c = CreatePresCol(rec.kernel, descr_);
        FillPresCol(rec.kernel, c, value, "v", int32_t(rows), LINK_DDE, topic, 0);
        return c;
    }
    HCONV conversationOf(OBJHANDLE c)
    {
        PresColumnRecord r;
        EXPECT_TRUE(PresColumnRead(rec.kernel, c, &r));
        return r.conversation;
    }
    // The rows handed back are views into the two buffers. The fixture therefore keeps the buffers
    // until its destructor, and a test can compare rows of several reads without freeing anything.
    std::pair<Rows, Rows> read(OBJHANDLE c)
    {
        char *keys = nullptr, *values = nullptr;
        const int32_t n = ReadColKeysValues(window, c, &keys, &values);
        keysText_.assign(keys ? keys : "", 0);
        std::pair<Rows, Rows> out;
        held_.push_back(keys);
        held_.push_back(values);
        out.first = PresRowsSplit(keys, n);
        out.second = PresRowsSplit(values, n);
        return out;
    }
    ~SpreadsheetColumnsTest() override
    {
        for (char *p : held_)
            PresRowsFree(p);
    }
    // The calls arrive through this thread's event loop, so waiting has to process events; a plain
    // sleep would never see them. The number is looked at once more after the loop, so a call that
    // came in with the deadline still counts.
    bool waitCalls(size_t n)
    {
        QDeadlineTimer guard(60000);
        while (PresSheetChangeCalls().size() < n && !guard.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return PresSheetChangeCalls().size() >= n;
    }

    // Members are destroyed in reverse order, so the cell file outlives the server that reads it.
    QTemporaryFile cells_;
    std::unique_ptr<DdeTestServer> server_;
    OBJHANDLE descr_ = 0;
    std::vector<char *> held_;
    std::string keysText_;
};

TEST_F(SpreadsheetColumnsTest, ColumnsOfATopicShareAConversationAndRead)
{
    const OBJHANDLE whole = column(1);
    const OBJHANDLE part = column(2, 0x00030002); // rows 2 to 3
    EXPECT_EQ(PresDdeConnect(window, descr_), 1);
    const HCONV c = conversationOf(whole);
    EXPECT_NE(c, 0u);
    EXPECT_EQ(conversationOf(part), c);
    // One advise loop covers the whole topic, from the key column to the highest value column:
    // value column 2 counts from 0 and is C3 in the sheet.
    EXPECT_TRUE(server_->WaitLine("advise C1:C3"));
    auto [keys, values] = read(whole);
    EXPECT_EQ(keys, (Rows{"Name", "alpha", "beta"}));
    EXPECT_EQ(values, (Rows{"Value", "10", "20"}));
    // Rows count from 1 and include the heading, so rows 2 to 3 leave out "More" and give the two
    // data lines.
    auto [k2, v2] = read(part);
    EXPECT_EQ(k2, (Rows{"alpha", "beta"}));
    EXPECT_EQ(v2, (Rows{"1.5", "2.5"}));
}

TEST_F(SpreadsheetColumnsTest, AChangedCellReachesTheMapWindowOnItsThread)
{
    const OBJHANDLE a = column(1);
    column(2);
    ASSERT_EQ(PresDdeConnect(window, descr_), 1);
    ASSERT_TRUE(server_->WaitLine("advise C1:C3"));
    // Row 2, column 2 is the value of alpha, which changes from 10 to 99.
    server_->Command("set 2 2 99");
    // The server has one loop to advise, yet the map window gets two calls, as the conversation
    // serves two columns.
    ASSERT_TRUE(server_->WaitLine("advised 1"));
    // Once for each column on that conversation.
    ASSERT_TRUE(waitCalls(2));
    for (const SheetChangeCall &call : PresSheetChangeCalls()) {
        EXPECT_EQ(call.window, window);
        EXPECT_EQ(call.wParam, 0u);
        EXPECT_EQ(HCONV(call.lParam), conversationOf(a));
        EXPECT_EQ(call.thread, std::this_thread::get_id());
    }
    EXPECT_EQ(read(a).second, (Rows{"Value", "99", "20"}));
}

TEST_F(SpreadsheetColumnsTest, OnlyTheFirstValueColumnStartsNoAdvise)
{
    // Value column 0 is the key column itself. The connection is still made, but a range of that
    // one column gets no advise loop.
    column(0);
    ASSERT_EQ(PresDdeConnect(window, descr_), 1);
    server_->Command("set 2 1 z");
    // No loop: the change advises nobody.
    EXPECT_TRUE(server_->WaitLine("advised 0"));
}

// The largest value column a document can store: the advise item counts
// past it instead of wrapping round.
TEST_F(SpreadsheetColumnsTest, TheLastStorableValueColumnIsAdvisedWithoutWrapping)
{
    // Value columns count from 0 and the sheet's from 1, so INT32_MAX becomes C2147483648, one
    // more than a signed 32-bit number can hold.
    column(INT32_MAX);
    ASSERT_EQ(PresDdeConnect(window, descr_), 1);
    EXPECT_TRUE(server_->WaitLine("advise C1:C2147483648"));
}

TEST_F(SpreadsheetColumnsTest, FailingSpreadsheetsFallBackToTheClipboard)
{
    ClipboardContent clip;
    ASSERT_TRUE(clip.PutText("c0\tc1\r\nd0\td1\r\n"));
    const OBJHANDLE c = column(1);
    const OBJHANDLE otherTopic = column(1, 0, "[Book2]Sheet1");
    // The call still reports success: one topic is connected although the other was refused.
    ASSERT_EQ(PresDdeConnect(window, descr_), 1);
    EXPECT_EQ(conversationOf(otherTopic), 0u); // refused: no conversation
    EXPECT_EQ(read(otherTopic).second, (Rows{"c1", "d1"}));

    // A stalled server: the request gives up after its time and the
    // clipboard answers.
    server_->Command("stall on");
    // The server's answer is awaited, so the read that follows is sure to meet it in the stalled
    // state.
    ASSERT_TRUE(server_->WaitLine("stall on"));
    EXPECT_EQ(read(c).second, (Rows{"c1", "d1"}));
    server_->Command("stall off");
    ASSERT_TRUE(server_->WaitLine("stall off"));

    // Answers without CR LF have no rows.
    server_->Command("malformed on");
    ASSERT_TRUE(server_->WaitLine("malformed on"));
    // Here the clipboard does not step in: the conversation did answer, only without rows, so keys
    // and values are both empty despite the table on the clipboard.
    auto [keys, values] = read(c);
    EXPECT_TRUE(values.empty());
    EXPECT_TRUE(keys.empty());
    server_->Command("malformed off");
    ASSERT_TRUE(server_->WaitLine("malformed off"));

    // A conversation whose topic is not the column's is not used.
    PresColumnRecord r;
    // The column for Book2 is given the live conversation of Book1. The id alone would work, so
    // the topic has to be compared before the request, or the column would show another sheet's
    // values.
    ASSERT_TRUE(PresColumnRead(rec.kernel, otherTopic, &r));
    r.conversation = conversationOf(c);
    PresColumnWrite(rec.kernel, otherTopic, r);
    EXPECT_EQ(read(otherTopic).second, (Rows{"c1", "d1"}));

    // The server goes mid-advise: the column falls back; a later connect
    // to a new server works.
    server_->Command("exit");
    ASSERT_TRUE(server_->WaitEnd());
    EXPECT_EQ(read(c).second, (Rows{"c1", "d1"}));
    auto again = start(server_->Folder());
    ASSERT_TRUE(again->Ready());
    // The column still holds the id of the conversation that ended with the old server; connecting
    // again must replace it.
    ASSERT_EQ(PresDdeConnect(window, descr_), 1);
    EXPECT_EQ(read(c).second, (Rows{"Value", "10", "20"}));
}

// An answer's rows end at CR LF only: a lone CR stays in its cell, and a
// NUL, which would end the row for every reader, becomes a space.
TEST_F(SpreadsheetColumnsTest, RowsKeepALoneCrAndLoseTheirNuls)
{
    // The fixture's server is stopped first, so that one with this test's own cells can take over
    // its folder.
    server_->Command("exit");
    ASSERT_TRUE(server_->WaitEnd());
    QTemporaryFile cells;
    ASSERT_TRUE(cells.open());
    // An octal escape has at most three digits, so \0002 is a zero byte followed by the digit 2.
    // The size is given to the write so that it goes past that zero byte, less one for the
    // terminating zero of the literal.
    const char text[] = "k\tVa\rlue\r\nk\t1\0002\r\nk\t\r\n";
    cells.write(text, sizeof text - 1);
    cells.close();
    DdeTestServer::Options o;
    o.cells = cells.fileName().toStdString();
    DdeTestServer again(o, server_->Folder());
    ASSERT_TRUE(again.Ready());
    const OBJHANDLE c = column(1);
    ASSERT_EQ(PresDdeConnect(window, descr_), 1);
    EXPECT_EQ(read(c).second, (Rows{"Va\rlue", "1 2", ""}));
}

TEST_F(SpreadsheetColumnsTest, TheOtherNotationIsUsedOnceLearned)
{
    server_.reset();
    DdeTestServer::Options o;
    o.cells = cells_.fileName().toStdString();
    o.letters = "ZS";
    server_ = std::make_unique<DdeTestServer>(o);
    ASSERT_TRUE(server_->Ready());
    char row, col;
    // Learning stores the pair Z and S, and the items sent afterwards are written with it: the
    // advise names S1:S2 and the request for rows 2 to 3 of the second column Z2S2:Z3S2.
    ASSERT_EQ(LearnDdeLetters("Z1S1:Z5S2", &row, &col), 1);
    const OBJHANDLE c = column(1, 0x00030002);
    ASSERT_EQ(PresDdeConnect(window, descr_), 1);
    EXPECT_TRUE(server_->WaitLine("advise S1:S2"));
    EXPECT_EQ(read(c).second, (Rows{"10", "20"}));
    EXPECT_TRUE(server_->WaitLine("request Z2S2:Z3S2"));
}

TEST_F(SpreadsheetColumnsTest, DeletingThePresentationEndsItsConversation)
{
    const OBJHANDLE c = column(1);
    ASSERT_EQ(PresDdeConnect(window, descr_), 1);
    // The id is kept aside before the deletion, as the checks below ask about a conversation that
    // its column no longer serves.
    const HCONV conversation = conversationOf(c);
    ASSERT_TRUE(PresConversationServes(conversation, rec.kernel, descr_));
    DeletePresentation(rec.kernel, descr_);
    EXPECT_FALSE(PresConversationServes(conversation, rec.kernel, descr_));
    EXPECT_FALSE(DdeConversationTopic(conversation, nullptr));
    // The server's own report shows that the conversation was closed at the other end too, and not
    // just forgotten here.
    EXPECT_TRUE(server_->WaitLine("closed"));
}

TEST_F(SpreadsheetColumnsTest, AGridsDefaultsReadItsSamplesFromTheSpreadsheet)
{
    // The defaults read the samples: a spreadsheet column is connected
    // before, so they come from the sheet and not from the clipboard.
    ClipboardContent::Clear();
    // This descriptor is a second one beside the fixture's, and TearDown disconnects only the
    // fixture's. The test therefore has to disconnect its columns and release the grid engine
    // itself.
    const OBJHANDLE grid = CreatePresDescr(rec.kernel, PRES_GRID, "grid");
    const OBJHANDLE c = CreatePresCol(rec.kernel, grid);
    FillPresCol(rec.kernel, c, 1, "v", 0, LINK_DDE, "[Book1]Sheet1", 0);
    GridDefaults(window, grid);
    // The test makes no connect call of its own, so a conversation in the column shows that
    // setting the defaults opened it.
    ASSERT_NE(conversationOf(c), 0u);
    EXPECT_TRUE(PresConversationServes(conversationOf(c), rec.kernel, grid));
    EXPECT_TRUE(server_->WaitLine("request "));
    DisconnectPresColumns(rec.kernel, grid);
    GridEngineRelease(rec.kernel, grid);
}

} // namespace

namespace {

class SheetChangeLogTest : public AttachedPresentationWindowTest {};

TEST_F(SheetChangeLogTest, KeepsOnlyTheLatestCalls)
{
    PresSheetChangeCallsClear();
    EXPECT_EQ(PresOnSheetChange(0x7FFFFFF0, 0, 1), 0); // no map window
    // The calls are numbered from 0 to ten past the limit, less one. The first ten must drop out,
    // which leaves number 10 at the front and the last one made at the back.
    for (size_t i = 0; i < kSheetChangeCallsKept + 10; ++i)
        EXPECT_EQ(PresOnSheetChange(window, 0, LPARAM(i)), 1);
    const std::vector<SheetChangeCall> calls = PresSheetChangeCalls();
    ASSERT_EQ(calls.size(), kSheetChangeCallsKept);
    EXPECT_EQ(calls.front().lParam, 10);
    EXPECT_EQ(calls.back().lParam, LPARAM(kSheetChangeCallsKept + 9));
    // The log is not tied to the fixture, so it is emptied for the tests that follow.
    PresSheetChangeCallsClear();
}

} // namespace
