// The conversation service's client against the tests' spreadsheet
// service: connections, requests, advise loops with their callbacks on
// the event loop, a server that goes, stale ids, the private folder, and
// the frames themselves.
#include "platform/dde.h"
#include "platform/dde_framing.h"
#include "tests/support/dde_test_server.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// One callback call as it was recorded. The data is copied out during the call, so a test can read
// it after the callback has returned.
struct Seen {
    UINT type;
    HCONV conversation;
    std::string data;
    std::thread::id thread;
};
// Global because the callback is a plain function without access to the fixture; SetUp empties it
// so each test counts from zero.
std::vector<Seen> g_seen;

HDDEDATA recordingCallback(UINT type, UINT, HCONV conversation, HSZ, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR)
{
    Seen s{type, conversation, {}, std::this_thread::get_id()};
    DWORD size = 0;
    // A zero handle leaves the text empty, as advise loops without data and disconnects do.
    if (data)
        if (const BYTE *p = DdeAccessData(data, &size))
            s.data.assign(reinterpret_cast<const char *>(p), size);
    g_seen.push_back(s);
    // Only advise data is acknowledged; other types, such as XTYP_DISCONNECT, get 0.
    return type == XTYP_ADVDATA ? DDE_FACK : 0;
}

// Runs the event loop until enough callbacks are recorded or a minute has passed. It returns as
// soon as the count is reached, so more calls may still follow; a test that wants an exact number
// checks the size itself.
bool waitSeen(size_t count)
{
    QDeadlineTimer guard(60000);
    while (g_seen.size() < count && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return g_seen.size() >= count;
}

class DdeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_seen.clear();
        ASSERT_TRUE(cells_.open());
        cells_.write("Name\tValue\tMore\r\nalpha\t10\t1.5\r\nbeta\t20\t2.5\r\n");
        // Closing flushes the cells for the server to read; the file itself stays until cells_ is
        // destroyed.
        cells_.close();
        DdeTestServer::Options o;
        o.cells = cells_.fileName().toStdString();
        server_ = std::make_unique<DdeTestServer>(o);
        ASSERT_TRUE(server_->Ready());
        ASSERT_EQ(DdeInitializeA(&instance_, recordingCallback, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
    }
    void TearDown() override
    {
        // The instance lives on; its conversations end here.
        for (HCONV c : conversations_)
            DdeDisconnect(c);
        server_.reset();
        unsetenv("MAP_DDE_DIR");
    }

    // Returns 0 when no conversation comes about. Successful ones are kept for TearDown, which may
    // disconnect one a second time; that only returns FALSE.
    HCONV connect(const char *topic, const char *service = "Excel")
    {
        const HSZ s = DdeCreateStringHandleA(instance_, service, CP_WINANSI);
        const HSZ t = DdeCreateStringHandleA(instance_, topic, CP_WINANSI);
        const HCONV c = DdeConnect(instance_, s, t, nullptr);
        DdeFreeStringHandle(instance_, s);
        DdeFreeStringHandle(instance_, t);
        if (c)
            conversations_.push_back(c);
        return c;
    }

    // The answer's text; "<none>" when there is none.
    std::string request(HCONV c, const char *item, DWORD timeout = 10000)
    {
        const HSZ i = DdeCreateStringHandleA(instance_, item, CP_WINANSI);
        const HDDEDATA d = DdeClientTransaction(nullptr, 0, c, i, 1, XTYP_REQUEST, timeout, nullptr);
        DdeFreeStringHandle(instance_, i);
        if (!d)
            return "<none>";
        DWORD size = 0;
        const BYTE *p = DdeAccessData(d, &size);
        // Copied before the handle is released, since p points into memory the handle owns.
        std::string text(reinterpret_cast<const char *>(p), size);
        DdeUnaccessData(d);
        DdeFreeDataHandle(d);
        return text;
    }

    // An asynchronous start returns without waiting for the server, so its result alone doesn't
    // show that the loop exists. Waiting for the server's "advise " line makes sure the loop is in
    // place before a test changes cells.
    bool adviseStart(HCONV c, const char *item, bool noData)
    {
        const HSZ i = DdeCreateStringHandleA(instance_, item, CP_WINANSI);
        const HDDEDATA r = DdeClientTransaction(
            nullptr, 0, c, i, 1, XTYP_ADVSTART | (noData ? XTYPF_NODATA : 0), TIMEOUT_ASYNC, nullptr);
        DdeFreeStringHandle(instance_, i);
        return r != 0 && server_->WaitLine("advise ");
    }

    QTemporaryFile cells_;
    // TearDown resets server_ first and this one goes with the fixture, so the shared folder
    // outlasts the server still using it.
    std::unique_ptr<DdeTestServer> retired_; // a server replaced in a test; its folder stays
    std::unique_ptr<DdeTestServer> server_;
    DWORD instance_ = 0;
    std::vector<HCONV> conversations_;
};

TEST_F(DdeTest, ConnectsToItsTopicAndAnswersRequests)
{
    EXPECT_EQ(connect("[Other]Sheet9"), 0u);
    EXPECT_EQ(connect("[Book1]Sheet1", "NoSuchService"), 0u);
    // A service name with a path in it must fail, although a server for Excel is running.
    EXPECT_EQ(connect("[Book1]Sheet1", "../Excel"), 0u);
    const HCONV c = connect("[Book1]Sheet1");
    ASSERT_NE(c, 0u);
    std::string topic;
    ASSERT_TRUE(DdeConversationTopic(c, &topic));
    EXPECT_EQ(topic, "[Book1]Sheet1");
    struct Case {
        const char *item;
        const char *answer;
    };
    // Cells in a row are joined by tabs and each row ends in CR LF: R2C1:R3C2 takes rows 2 to 3 of
    // columns 1 to 2, and C2 alone takes the whole column. X9 and the half-written range R3C1:R2
    // get no answer.
    const Case cases[] = {
        {"R2C1:R3C2", "alpha\t10\r\nbeta\t20\r\n"},
        {"C2", "Value\r\n10\r\n20\r\n"},
        {"R1C3", "More\r\n"},
        {"X9", "<none>"},
        {"R3C1:R2", "<none>"},
    };
    for (const Case &k : cases)
        EXPECT_EQ(request(c, k.item), k.answer) << k.item;
    EXPECT_EQ(DdeDisconnect(c), TRUE);
    EXPECT_EQ(request(c, "C1"), "<none>");
    EXPECT_EQ(DdeDisconnect(c), FALSE);
}

TEST_F(DdeTest, StaleIdsFindNothing)
{
    // The same unknown number is tried as a conversation and as a data handle; each call must
    // report failure in its own way.
    EXPECT_EQ(request(987654, "C1"), "<none>");
    EXPECT_FALSE(DdeConversationTopic(987654, nullptr));
    EXPECT_EQ(DdeDisconnect(987654), FALSE);
    EXPECT_EQ(DdeAccessData(987654, nullptr), nullptr);
    EXPECT_EQ(DdeFreeDataHandle(987654), FALSE);
}

TEST_F(DdeTest, AdviseDataReachesTheCallbackOnTheEventLoop)
{
    const HCONV c = connect("[Book1]Sheet1");
    ASSERT_NE(c, 0u);
    ASSERT_TRUE(adviseStart(c, "C1:C2", true));
    // Row 2, column 2 lies inside C1:C2, so one loop is advised; column 3, set further down, lies
    // outside it.
    server_->Command("set 2 2 11");
    ASSERT_TRUE(server_->WaitLine("advised 1"));
    // The server's line only tells that it sent the advice; the callback still needs the event
    // loop to run.
    ASSERT_TRUE(waitSeen(1));
    EXPECT_EQ(g_seen[0].type, XTYP_ADVDATA);
    EXPECT_EQ(g_seen[0].conversation, c);
    // Empty because the loop was started with XTYPF_NODATA: it tells of the change without the
    // cells.
    EXPECT_EQ(g_seen[0].data, "");
    EXPECT_EQ(g_seen[0].thread, std::this_thread::get_id());
    // A change outside the loop's columns advises nothing.
    server_->Command("set 2 3 9");
    EXPECT_TRUE(server_->WaitLine("advised 0"));
}

TEST_F(DdeTest, AdviseDataDuringARequestIsKeptInOrder)
{
    const HCONV c = connect("[Book1]Sheet1");
    ASSERT_NE(c, 0u);
    ASSERT_TRUE(adviseStart(c, "C1:C2", false));
    server_->Command("noisy on");
    ASSERT_TRUE(server_->WaitLine("noisy on"));
    // In noisy mode advise data follows each answer, so two requests bring two messages. The wait
    // inside a request must not run the callback, or a caller would be re-entered halfway through.
    EXPECT_EQ(request(c, "R2C2"), "10\r\n");
    EXPECT_EQ(request(c, "R3C2"), "20\r\n");
    // Nothing was handed on inside the requests; both come afterwards.
    EXPECT_TRUE(g_seen.empty());
    ASSERT_TRUE(waitSeen(2));
    EXPECT_EQ(g_seen.size(), 2u);
    for (const Seen &s : g_seen) {
        EXPECT_EQ(s.type, XTYP_ADVDATA);
        EXPECT_EQ(s.data, "Name\tValue\r\nalpha\t10\r\nbeta\t20\r\n");
    }
}

TEST_F(DdeTest, AServerThatGoesEndsTheConversation)
{
    const HCONV c = connect("[Book1]Sheet1");
    ASSERT_NE(c, 0u);
    ASSERT_TRUE(adviseStart(c, "C1:C2", true));
    server_->Command("exit");
    ASSERT_TRUE(server_->WaitEnd());
    ASSERT_TRUE(waitSeen(1));
    EXPECT_EQ(g_seen.back().type, XTYP_DISCONNECT);
    EXPECT_EQ(g_seen.back().conversation, c);
    EXPECT_FALSE(DdeConversationTopic(c, nullptr));
    EXPECT_EQ(request(c, "C1"), "<none>");
    // A new server under the same name is reached by a new conversation.
    DdeTestServer::Options o;
    o.cells = cells_.fileName().toStdString();
    // Takes over the first server's folder, so the same service name leads to it.
    DdeTestServer again(o, server_->Folder());
    ASSERT_TRUE(again.Ready());
    const HCONV d = connect("[Book1]Sheet1");
    ASSERT_NE(d, 0u);
    // The new id must differ, or a caller still holding the old one would reach the new server.
    EXPECT_NE(d, c);
    EXPECT_EQ(request(d, "R2C1"), "alpha\r\n");
}

// Answers larger than a read: each handle keeps its own bytes while
// others come and go, also with advise data arriving behind an answer.
TEST_F(DdeTest, LargeAnswersKeepTheirOwnBytes)
{
    QTemporaryFile big;
    ASSERT_TRUE(big.open());
    std::string first, second;
    // The second column comes to 224125 bytes: 164125 digits and 30000 line ends of two bytes,
    // well above the 131072 checked below.
    for (int row = 0; row < 30000; ++row) {
        const std::string a = "row" + std::to_string(row), b = std::to_string(row * 7);
        big.write((a + "\t" + b + "\r\n").c_str());
        first += a + "\r\n";
        second += b + "\r\n";
    }
    big.close();
    ASSERT_GT(second.size(), 128u * 1024);
    server_->Command("exit");
    ASSERT_TRUE(server_->WaitEnd());
    DdeTestServer::Options o;
    o.cells = big.fileName().toStdString();
    // Assigning straight over server_ would destroy the old server object while the new one works
    // in its folder.
    retired_ = std::move(server_);
    server_ = std::make_unique<DdeTestServer>(o, retired_->Folder());
    ASSERT_TRUE(server_->Ready());
    const HCONV c = connect("[Book1]Sheet1");
    ASSERT_NE(c, 0u);
    // Unlike request(), this leaves the handle alive, so two answers can be held at once; the
    // caller frees it.
    auto take = [&](const char *item) {
        const HSZ i = DdeCreateStringHandleA(instance_, item, CP_WINANSI);
        const HDDEDATA d = DdeClientTransaction(nullptr, 0, c, i, 1, XTYP_REQUEST, 10000, nullptr);
        DdeFreeStringHandle(instance_, i);
        return d;
    };
    auto text = [](HDDEDATA d) {
        DWORD size = 0;
        const BYTE *p = DdeAccessData(d, &size);
        return p ? std::string(reinterpret_cast<const char *>(p), size) : std::string("<none>");
    };
    const HDDEDATA a = take("C1"), b = take("C2");
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    // Read only after the second answer has arrived, so a buffer shared between the two would show
    // here.
    EXPECT_EQ(text(a), first);
    EXPECT_EQ(text(b), second);
    // The freed buffer serves the next answer; the live one is untouched.
    EXPECT_EQ(DdeFreeDataHandle(a), TRUE);
    EXPECT_EQ(request(c, "C2"), second);
    EXPECT_EQ(text(b), second);
    // With advise data sent behind each answer.
    ASSERT_TRUE(adviseStart(c, "R1C1", false));
    server_->Command("noisy on");
    ASSERT_TRUE(server_->WaitLine("noisy on"));
    EXPECT_EQ(request(c, "C1"), first);
    EXPECT_EQ(request(c, "C2"), second);
    EXPECT_EQ(text(b), second);
    EXPECT_EQ(DdeFreeDataHandle(b), TRUE);
    // One small advice for each of the two noisy requests; its bytes must not end up in the large
    // answer before it.
    ASSERT_TRUE(waitSeen(2));
    for (const Seen &s : g_seen)
        EXPECT_EQ(s.data, "row0\r\n");
}

TEST_F(DdeTest, AStalledServerTimesOut)
{
    const HCONV c = connect("[Book1]Sheet1");
    ASSERT_NE(c, 0u);
    server_->Command("stall on");
    ASSERT_TRUE(server_->WaitLine("stall on"));
    // Gives up after 200 ms. The answer still owed is the column of names, easily told from the
    // "10" requested afterwards.
    EXPECT_EQ(request(c, "C1", 200), "<none>");
    server_->Command("stall off");
    ASSERT_TRUE(server_->WaitLine("stall off"));
    // The late answer is not taken for the next one.
    EXPECT_EQ(request(c, "R2C2"), "10\r\n");
}

TEST_F(DdeTest, AFolderOthersCanEnterIsRefused)
{
    const QByteArray folder = server_->Folder().toLocal8Bit();
    // Mode 0755 lets group and others in. The server keeps running throughout, so the mode alone
    // decides between refusal and connection.
    ASSERT_EQ(chmod(folder.constData(), 0755), 0);
    EXPECT_EQ(connect("[Book1]Sheet1"), 0u);
    ASSERT_EQ(chmod(folder.constData(), 0700), 0);
    EXPECT_NE(connect("[Book1]Sheet1"), 0u);
}

TEST(DdeFrameTest, FramesRoundTripAndDamageIsSeen)
{
    dde_frame::Frame f;
    f.kind = dde_frame::Data;
    f.id = 7;
    f.format = 1;
    f.flags = 1;
    f.item = "R1C1";
    // The length is given because the text holds a zero byte, which must survive the round trip.
    f.data = std::string("a\0b", 3);
    const std::string bytes = dde_frame::Encode(f);
    dde_frame::Frame g;
    size_t used = 0;
    // Decode gives 1 for a whole frame, 0 when more bytes are needed and -1 for damage; used
    // counts the frame's bytes and leaves "tail" alone.
    ASSERT_EQ(dde_frame::Decode(bytes + "tail", &g, &used), 1);
    EXPECT_EQ(used, bytes.size());
    EXPECT_EQ(g.item, f.item);
    EXPECT_EQ(g.data, f.data);
    EXPECT_EQ(g.id, 7u);
    // Cuts at nothing, inside the four length bytes, right after them, and one byte before the
    // end.
    for (size_t cut : {size_t(0), size_t(3), size_t(4), bytes.size() - 1})
        EXPECT_EQ(dde_frame::Decode(bytes.substr(0, cut), &g, &used), 0) << cut;
    std::string badItem = bytes;
    // The item now claims at least 127 bytes, far more than this small frame holds.
    badItem[4 + 13] = char(0x7F); // item length beyond the frame
    EXPECT_EQ(dde_frame::Decode(badItem, &g, &used), -1);
    std::string tooShort = bytes;
    // The length, low byte first, becomes 3, too small for the fixed fields. More input couldn't
    // mend that, so the result is -1 and not 0.
    tooShort[0] = 3;
    tooShort[1] = tooShort[2] = tooShort[3] = 0;
    EXPECT_EQ(dde_frame::Decode(tooShort, &g, &used), -1);
}

} // namespace
