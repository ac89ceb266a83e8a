// A range copied in the tests' spreadsheet reaches a map window through the
// real X clipboard: the link is seen, its topic read, the columns made from
// it connect and read, and a changed cell reaches the map window on its
// thread. The test runs itself again as a child on an X display of its own
// (Xvfb), where the clipboard is the X server's, shared with the
// spreadsheet's process.
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/references.h"
#include "engine/presentation/data_links.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/sheet_change.h"
#include "engine/presentation/spreadsheet_link.h"
#include "tests/engine/presentation/clipboard_fixture.h"
#include "tests/engine/presentation/presentation_window_fixture.h"
#include "tests/support/dde_test_server.h"
#include "tests/support/x_display.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryFile>

#include <cstdlib>
#include <thread>

namespace {

constexpr char kChild[] = "MAP_X_LINK_CHILD";

template <typename Condition>
bool waitFor(Condition condition)
{
    QDeadlineTimer guard(60000);
    while (!condition() && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

class XLinkTest : public AttachedPresentationWindowTest {};

void childBody(HWND window, _WNDRES &rec)
{
    QTemporaryFile cells;
    ASSERT_TRUE(cells.open());
    cells.write("Town\tPeople\tArea\r\nAsh\t120\t3.5\r\nBay\t340\t7.25\r\nCove\t56\t1.5\r\n");
    cells.close();
    DdeTestServer::Options o;
    o.cells = cells.fileName().toStdString();
    DdeTestServer server(o);
    ASSERT_TRUE(server.Ready());
    PresSheetChangeCallsClear();

    // The range Ash..Cove of the three columns, with its link.
    server.Command("copy 2 1 4 3");
    ASSERT_TRUE(server.WaitLine("copied"));
    GetDdeLinkFmt();
    ASSERT_TRUE(waitFor([] { return IsLinkAvailable() == 1; }));
    PresTopicList topics;
    ASSERT_EQ(ReadLinkTopic(&topics), 1);
    const PresTopic &t = topics.topics.at(0);
    EXPECT_EQ(t.name, "Excel");
    EXPECT_EQ(t.detail, "[Book1]Sheet1");
    EXPECT_EQ(t.firstColumn, 0);
    EXPECT_EQ(t.firstRow, 2);
    EXPECT_EQ(t.lastRow, 4);
    EXPECT_EQ(t.columnNames, "Ash\nColumn B\nColumn C\n");

    // Columns made from the topic, as the wizard makes them.
    OBJectKernel *k = rec.kernel;
    const OBJHANDLE d = CreatePresDescr(k, 1029, "People");
    InsertRefInPos(k, GetRootOBJect(window, CLASS_PRESLIST), REF_PRES_DESCR, d, -1, -1);
    const uint32_t rows = uint32_t(t.firstRow) | uint32_t(t.lastRow) << 16;
    const OBJHANDLE people = CreatePresCol(k, d);
    FillPresCol(k, people, t.firstColumn + 1, "People", int32_t(rows), LINK_DDE, t.detail.c_str(),
                t.idColumn);
    const OBJHANDLE area = CreatePresCol(k, d);
    FillPresCol(k, area, t.firstColumn + 2, "Area", int32_t(rows), LINK_DDE, t.detail.c_str(), t.idColumn);
    ASSERT_EQ(PresDdeConnect(window, d), 1);
    ASSERT_TRUE(server.WaitLine("advise C1:C3"));
    char *keys = nullptr, *values = nullptr;
    ASSERT_EQ(ReadColKeysValues(window, people, &keys, &values), 3);
    EXPECT_EQ(PresRowsSplit(keys, 3), (std::vector<std::string_view>{"Ash", "Bay", "Cove"}));
    EXPECT_EQ(PresRowsSplit(values, 3), (std::vector<std::string_view>{"120", "340", "56"}));
    PresRowsFree(keys);
    PresRowsFree(values);

    server.Command("set 3 2 999");
    ASSERT_TRUE(server.WaitLine("advised 1"));
    ASSERT_TRUE(waitFor([] { return PresSheetChangeCalls().size() >= 2; }));
    for (const SheetChangeCall &call : PresSheetChangeCalls()) {
        EXPECT_EQ(call.window, window);
        EXPECT_EQ(call.thread, std::this_thread::get_id());
    }
    DisconnectPresColumns(k, d);
    ClipboardContent::Clear();
}

TEST_F(XLinkTest, ACopiedRangeConnectsAndFollowsChanges)
{
    if (std::getenv(kChild)) {
        childBody(window, rec);
        return;
    }
    const QStringList missing = TestXDisplay::MissingTools();
    ASSERT_TRUE(missing.isEmpty()) << missing.join(' ').toStdString() << " missing (scripts/setup.sh)";
    TestXDisplay display;
    const std::string error = display.Start(QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(error, "");
    QProcessEnvironment env = display.Environment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert(kChild, "1");
    // The X platform plug-in's libraries keep memory to their exit.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(DdeTestServer::ServerPath().replace("dde_test_server", "test_engine_presentation"),
                {"--gtest_filter=XLinkTest.ACopiedRangeConnectsAndFollowsChanges"});
    ASSERT_TRUE(child.waitForFinished(300000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test.")) << out.toStdString();
}

} // namespace
