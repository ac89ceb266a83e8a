// The internet map server client against map servers of the tests on
// loopback addresses: requests, replies and their faults, fail-over from
// server to server, the retry interval and the registry reads.
#include "control/automation/krt_asp_utils.h"
#include "control/automation/object_ids.h"
#include "platform/automation_bstr.h"
#include "platform/automation_creation.h"
#include "platform/automation_variant.h"
#include "platform/registry.h"
#include "platform/socket.h"
#include "tests/support/map_test_server.h"
#include "tests/support/temp_settings.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

extern "C" {
// Declared here with C linkage so that the registration test can call the two entry points
// directly.
HRESULT DllRegisterServer();
HRESULT DllUnregisterServer();
}

namespace {

using Manner = MapTestServer::Manner;

// A map server on a loopback address at the protocol's port.
class TestServer : public MapTestServer {
public:
    // An address that cannot be listened on is reported here, at its cause, and not later as a
    // puzzling reply. The pieces may be left out for manners that send nothing.
    TestServer(const char *address, Manner manner, std::vector<std::string> pieces = {})
        : MapTestServer(address, KrtASPUtils::kPort, manner, std::move(pieces))
    {
        EXPECT_TRUE(Listening()) << "cannot listen on " << address;
    }
};

// Writes the list of servers to the registry. The tests call it before they make the Client that
// is to use the list. A failed assertion leaves only this helper, not the test that called it.
void SetServerList(const std::string &list)
{
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, KrtASPUtils::kServerKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size counts the closing zero byte as the registry expects for text: "a;b" is written as
    // 4 bytes.
    RegSetValueExA(key, KrtASPUtils::kServerValue, 0, REG_SZ, reinterpret_cast<const BYTE *>(list.c_str()),
                   DWORD(list.size() + 1));
    RegCloseKey(key);
}

// Holds one reference to the object and releases it at the end of the scope. Helpers take a Client
// by reference, because a copy would release the same reference a second time.
struct Client {
    Client() : object(new KrtASPUtils) {}
    ~Client() { object->Release(); }
    KrtASPUtils *operator->() const { return object; }
    // A call by name through dispatch, giving the text result.
    std::string Call(std::string_view name, std::vector<std::string> args)
    {
        std::vector<Variant> values;
        for (const std::string &a : args)
            values.push_back(VariantFromString(a));
        HRESULT hr = S_OK;
        Variant result = CallByName(object, name, DISPATCH_METHOD, values, &hr, nullptr);
        // The ASSERT macros return without a value and so cannot stand in a function that returns
        // text. The checks here go on instead, and the last line reads the text only if the result
        // holds one.
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(result.vt, VT_BSTR);
        return result.vt == VT_BSTR ? BstrToWindows1252(result.bstrVal) : std::string("<none>");
    }
    KrtASPUtils *object;
};

// Calls the method directly, without dispatch. A missing result becomes "<null>", which keeps it
// apart from an empty text; the test of total failure relies on that.
std::string Feature(Client &client) { return client->GetMapFeature("svc", "feat", "p=1").value_or("<null>"); }

// Makes the header line only, "SendData 5\r\n" for five bytes; the caller adds the payload and the
// trailer "#End".
std::string Reply(std::string_view payload) { return "SendData " + std::to_string(payload.size()) + "\r\n"; }

// The servers listen at the protocol's fixed port, which another run of
// these tests on the machine (another build's, another clone's) would hold
// at the same time: each test holds a lock of the whole machine on the port
// while it runs, given back by the system also when the process dies.
class PortLock {
public:
    // O_CLOEXEC keeps the descriptor out of programs started from the tests, which could otherwise
    // hold the lock after the test has ended.
    PortLock()
        : fd_(::open(("/tmp/map-tests-port-" + std::to_string(KrtASPUtils::kPort) + ".lock").c_str(),
                     O_RDWR | O_CREAT | O_CLOEXEC, 0666))
    {
        EXPECT_GE(fd_, 0) << "cannot make the port's lock file";
        // flock waits until the other holder is done. A signal can end that wait early with EINTR,
        // and then it is started again.
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~PortLock()
    {
        // Closing the descriptor gives the lock back. The file itself stays, so that all runs go
        // on locking the same one.
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor twice, and the first close would give up the lock too
    // early.
    PortLock(const PortLock &) = delete;
    PortLock &operator=(const PortLock &) = delete;

private:
    int fd_;
};

class AspUtils : public ::testing::Test {
protected:
    // The socket fault is global to the process. Resetting it here also covers a test that an
    // assertion ended early, so the fault cannot reach the next test.
    ~AspUtils() override { SetSocketFaultForTesting(SocketFault::None); }
    // Declared first, so the lock is taken before the folders are made and given back after they
    // are gone. The servers are locals of the test body and have closed by then.
    PortLock port;
    TempSettingsFolders folders;
};

// A server's reply in pieces and the text a feature request gives for it.
struct ReplyCase {
    const char *what;
    std::vector<std::string> pieces;
    std::string expected;
};

// Each case against a server of its own that is the only one in the list;
// each request reaches it once.
void ExpectReplies(const std::vector<ReplyCase> &cases)
{
    SetServerList("127.0.0.5");
    for (const ReplyCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Server and client are made anew for each case. The server gives up the address at the
        // end of the round, before the next one listens there, and a new client has no server
        // marked as failed by the case before.
        TestServer server("127.0.0.5", Manner::Reply, c.pieces);
        Client client;
        EXPECT_EQ(Feature(client), c.expected);
        // A faulty reply is not asked for again: one request, one attempt.
        EXPECT_EQ(server.requests().size(), 1u);
    }
}

TEST_F(AspUtils, WithoutTheRegistryValueAsksTheLocalMachine)
{
    TestServer server("127.0.0.1", Manner::Reply, {"SendData 5\r\nhello#End"});
    Client client;
    EXPECT_EQ(client.Call("GetMapFeature", {"svc", "feat", "p=1"}), "hello");
    ASSERT_EQ(client->servers().size(), 1u);
    EXPECT_EQ(client->servers()[0].host, "127.0.0.1");
    // This pins the request as it goes over the wire: the service, the feature and the parameters,
    // parted by semicolons and closed by a line end.
    EXPECT_EQ(server.requests(), std::vector<std::string>{"GetJpeg #svc;feat;p=1\r\n"});
}

TEST_F(AspUtils, GetMapPropertyWithAnEmptyThirdArgumentEndsWithASemicolon)
{
    TestServer server("127.0.0.1", Manner::Reply, {"SendData 2\r\nok#End"});
    Client client;
    EXPECT_EQ(client.Call("GetMapProperty", {"s", "m", ""}), "ok");
    // A null third argument leaves out the semicolon that an empty one keeps, as the two requests
    // below show.
    EXPECT_EQ(client->GetMapProperty("s", "m", nullptr).value_or("<null>"), "ok");
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"GetJpeg #s;Map=m;\r\n", "GetJpeg #s;Map=m\r\n"}));
}

TEST_F(AspUtils, ServerBehavioursGiveTheirErrorNumbers)
{
    // The numbers follow the stages of reading a reply: 4 when nothing arrives, 5 to 8 for the
    // header line, 9 for its length, 11 for a payload cut short, 12 and 13 for the trailer. A
    // payload longer than announced counts as a wrong trailer: after the 5 bytes "hello" the next
    // four are " wor", not "#End".
    const std::vector<ReplyCase> cases = {
        {"no reply at all", {}, "Error nr 4"},
        {"header over 255 bytes", {std::string(300, 'S')}, "Error nr 5"},
        {"close mid-header", {"SendData 5"}, "Error nr 6"},
        {"header line too short", {"Send\r\n"}, "Error nr 7"},
        {"wrong keyword", {"SendDatX 5\r\nhello#End"}, "Error nr 8"},
        {"N of 0", {"SendData 0\r\n#End"}, "Error nr 9"},
        {"N over the limit", {"SendData 3000000\r\n"}, "Error nr 9"},
        {"N of 2097153", {"SendData 2097153\r\n"}, "Error nr 9"},
        {"negative N", {"SendData -1\r\nx#End"}, "Error nr 9"},
        {"N without digits", {"SendData x\r\nx#End"}, "Error nr 9"},
        {"close mid-payload", {"SendData 10\r\nhel", "lo"}, "Error nr 11"},
        {"close before the trailer", {"SendData 5\r\nhello"}, "Error nr 12"},
        {"close within the trailer", {"SendData 5\r\nhello#En"}, "Error nr 12"},
        {"wrong trailer", {"SendData 5\r\nhello#Enx"}, "Error nr 13"},
        {"longer than announced", {"SendData 5\r\nhello world#End"}, "Error nr 13"},
        {"longer, in pieces", {"SendData 5\r\n", "hello", " world", "#End"}, "Error nr 13"},
    };
    ExpectReplies(cases);
}

TEST_F(AspUtils, RepliesAreReassembledWhateverTheirPieces)
{
    // The length is given because the text would otherwise end at its first zero byte.
    const std::string zeros("a\0b\0c", 5);
    // Exactly the largest length allowed, which must still be accepted.
    const std::string large(KrtASPUtils::kMaxPayload, 'x');
    // The cuts fall within the keyword, between the two characters of the line end, within the
    // payload and within the trailer, so no stage may count on getting its bytes in one read.
    const std::vector<ReplyCase> cases = {
        {"one piece", {"SendData 5\r\nhello#End"}, "hello"},
        {"header alone first", {"SendData 5\r\n", "hello#End"}, "hello"},
        {"header split", {"Send", "Data 5", "\r", "\nhe", "llo", "#E", "nd"}, "hello"},
        {"trailer split after the header block", {"SendData 5\r\nhello#", "End"}, "hello"},
        {"trailer in the header block's end", {"SendData 5\r\nhel", "lo#End"}, "hello"},
        {"zero bytes", {Reply(zeros) + zeros + "#End"}, zeros},
        {"largest payload", {Reply(large), large, "#End"}, large},
    };
    ExpectReplies(cases);
}

TEST_F(AspUtils, AZeroByteComesBackThroughDispatch)
{
    const std::string payload("\0map\0", 5);
    TestServer server("127.0.0.1", Manner::Reply, {Reply(payload) + payload + "#End"});
    Client client;
    std::vector<Variant> args = {VariantFromString("s"), VariantFromString("f"), VariantFromString("")};
    HRESULT hr = S_OK;
    Variant result = CallByName(client.object, "GetMapFeature", DISPATCH_METHOD, args, &hr, nullptr);
    ASSERT_EQ(result.vt, VT_BSTR);
    // SysStringLen gives the stored length and does not stop at a zero byte, so 5 shows that the
    // zeros at both ends came through.
    EXPECT_EQ(SysStringLen(result.bstrVal), 5u);
    EXPECT_EQ(BstrToWindows1252(result.bstrVal), payload);
}

TEST_F(AspUtils, FailsOverFromServerToServer)
{
    SetServerList("127.0.0.2;127.0.0.3;127.0.0.4");
    // 127.0.0.2 refuses: nothing listens there.
    TestServer b("127.0.0.3", Manner::Reply, {"SendDatX"});
    // Only the third server gives a good reply. The client must pass over a refused connection and
    // a broken header without returning either error.
    TestServer c("127.0.0.4", Manner::Reply, {"SendData 4\r\nmap!#End"});
    Client client;
    EXPECT_EQ(Feature(client), "map!");
    EXPECT_EQ(b.requests().size(), 1u);
    EXPECT_EQ(c.requests().size(), 1u);
    ASSERT_EQ(client->servers().size(), 3u);
    // Both kinds of failure, no connection and a bad reply, mark the server as unavailable.
    EXPECT_FALSE(client->servers()[0].available);
    EXPECT_FALSE(client->servers()[1].available);
    EXPECT_TRUE(client->servers()[2].available);
}

TEST_F(AspUtils, TotalFailureNamesTheLastFailureThenNoServerIsLeft)
{
    SetServerList("127.0.0.2;127.0.0.3");
    Client client;
    // Both servers refuse, and the text names the second, the last one tried.
    EXPECT_EQ(Feature(client), "ConnectSocket to : [127.0.0.3] error!");
    // Every server is marked failed: the next request tries none.
    EXPECT_EQ(Feature(client), "");
}

TEST_F(AspUtils, AFailedServerIsOfferedAgainAfterTheRetryInterval)
{
    SetServerList("127.0.0.2;127.0.0.3");
    // 2 to the power of 33 does not fit in 32 bits, so a time cut to that width would spoil the
    // sums below.
    int64_t now = int64_t(1) << 33; // past 2038: times are 64-bit
    Client client;
    // The clock is set before the first request, so the failure is stamped with the test's time.
    // It reads now by reference, and moving now on moves the client's time without waiting.
    client->SetClock([&now] { return now; });
    TestServer b("127.0.0.3", Manner::Reply, {"SendData 1\r\nb#End"});
    EXPECT_EQ(Feature(client), "b");
    TestServer a("127.0.0.2", Manner::Reply, {"SendData 1\r\na#End"});
    // Exactly kRetrySeconds after the failure the server is still left out; it takes one second
    // more. Then it is asked first again, because it stands first in the list.
    now += KrtASPUtils::kRetrySeconds;
    EXPECT_EQ(Feature(client), "b") << "still within the retry interval";
    now += 1;
    EXPECT_EQ(Feature(client), "a");
    EXPECT_EQ(a.requests().size(), 1u);
    EXPECT_EQ(b.requests().size(), 2u);
}

TEST_F(AspUtils, TheTestHookMakesCreatingOrSendingFail)
{
    TestServer server("127.0.0.1", Manner::Reply, {"SendData 1\r\nx#End"});
    const std::pair<SocketFault, const char *> cases[] = {{SocketFault::Create, "CreateSocket error!"},
                                                          {SocketFault::Send, "SendSocket error!"}};
    for (const auto &[fault, expected] : cases) {
        SetSocketFaultForTesting(fault);
        // A new client for each fault, as the failure marks the only server and a further request
        // would try none.
        Client client;
        EXPECT_EQ(Feature(client), expected);
    }
    // With the fault lifted, the same server must answer a normal request.
    SetSocketFaultForTesting(SocketFault::None);
    Client client;
    EXPECT_EQ(Feature(client), "x");
    // The failed send connected but sent nothing; the failed creation never
    // connected.
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"", "GetJpeg #svc;feat;p=1\r\n"}));
}

TEST_F(AspUtils, ASilentServerHitsTheTimeOutOnce)
{
    TestServer server("127.0.0.1", Manner::Silent);
    Client client;
    // Silence until the time-out gives the same number as a connection closed without a reply. The
    // count below shows that the request is not sent a second time.
    EXPECT_EQ(Feature(client), "Error nr 4");
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(AspUtils, AServerClosingBeforeReadingLeavesTheHostAlive)
{
    {
        // The inner scope ends this server before the next one listens at the same address.
        TestServer server("127.0.0.1", Manner::CloseAtOnce);
        for (int i = 0; i < 3; ++i) {
            Client fresh;
            const std::string text = Feature(fresh);
            // Which error comes depends on timing: the close may be noticed while sending or only
            // while waiting for the reply. Writing to a closed connection can also raise SIGPIPE,
            // which by default ends the process, so getting past this loop is part of the test.
            EXPECT_TRUE(text == "SendSocket error!" || text == "Error nr 4") << text;
        }
    }
    TestServer server("127.0.0.1", Manner::Reply, {"SendData 5\r\nalive#End"});
    Client client;
    EXPECT_EQ(Feature(client), "alive");
}

TEST_F(AspUtils, ServerListsAreCutToTheirSlots)
{
    // Builds "h1;h2;...;h40", eight more than the 32 hosts expected to be kept.
    std::string forty;
    for (int i = 1; i <= 40; ++i)
        forty += (i > 1 ? ";h" : "h") + std::to_string(i);
    const std::string longHost(70, 'n');
    struct Case {
        std::string list;
        std::vector<std::string> hosts;
    };
    std::vector<std::string> first32;
    for (int i = 1; i <= 32; ++i)
        first32.push_back("h" + std::to_string(i));
    // Empty pieces keep their slots: "a;;b;" gives four, the second and the last empty, and an
    // empty list gives one empty slot. A host that is too long is shortened, not dropped.
    const std::vector<Case> cases = {
        {"a", {"a"}}, {"a;b;c", {"a", "b", "c"}}, {"a;;b;", {"a", "", "b", ""}},
        {"", {""}},   {forty, first32},           {longHost, {longHost.substr(0, KrtASPUtils::kMaxHost)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        Client client;
        // Parsing is called on its own, so none of these made-up hosts is ever contacted.
        client->ParseServerList(c.list);
        std::vector<std::string> hosts;
        for (const auto &slot : client->servers()) {
            hosts.push_back(slot.host);
            EXPECT_TRUE(slot.available);
        }
        EXPECT_EQ(hosts, c.hosts);
    }
}

TEST_F(AspUtils, EmptyPiecesFailAndTheRequestGoesOn)
{
    // Gives three slots: empty, the server, empty. The first fails and is marked, the second
    // answers, and so the third is not needed.
    SetServerList(";127.0.0.3;");
    TestServer server("127.0.0.3", Manner::Reply, {"SendData 2\r\nok#End"});
    Client client;
    EXPECT_EQ(Feature(client), "ok");
    ASSERT_EQ(client->servers().size(), 3u);
    EXPECT_FALSE(client->servers()[0].available);
}

TEST_F(AspUtils, TheListIsReadOnlyToTheRegistrysLimit)
{
    // 255 characters are read: the last host is cut to its first four.
    std::string list(250, 'x');
    // 250 characters and the semicolon make 251, which leaves 4 of the 255 for the second host:
    // "127.".
    list += ";127.0.0.9";
    SetServerList(list);
    Client client;
    // Without the fault the client would look up the host of x's and try to connect. The fixture's
    // destructor lifts it again.
    SetSocketFaultForTesting(SocketFault::Create); // nothing leaves the machine
    EXPECT_EQ(Feature(client), "CreateSocket error!");
    ASSERT_EQ(client->servers().size(), 2u);
    EXPECT_EQ(client->servers()[0].host, std::string(KrtASPUtils::kMaxHost, 'x'));
    EXPECT_EQ(client->servers()[1].host, "127.");
}

TEST_F(AspUtils, RegGetStringLMGivesTheTextOrNull)
{
    SetServerList("a;b");
    Client client;
    EXPECT_EQ(client.Call("RegGetStringLM", {KrtASPUtils::kServerKey, KrtASPUtils::kServerValue}), "a;b");
    // A missing value and a missing key give the same four-letter text, not an empty one.
    EXPECT_EQ(client.Call("RegGetStringLM", {KrtASPUtils::kServerKey, "Missing"}), "NULL");
    EXPECT_EQ(client.Call("RegGetStringLM", {"Software\\Nowhere", KrtASPUtils::kServerValue}), "NULL");
}

TEST_F(AspUtils, RegistrationWritesAndRemovesTheProgIds)
{
    // Reads the class id registered for a ProgID, which is the unnamed value of its CLSID key. A
    // key that cannot be opened gives "<missing>", the state expected after unregistering.
    auto progIdClass = [](const std::string &progId) {
        HKEY key = 0;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, (progId + "\\CLSID").c_str(), 0, KEY_READ, &key) !=
            ERROR_SUCCESS)
            return std::string("<missing>");
        char buffer[128] = {};
        // One byte less than the buffer, which starts as zeros, so the text ends in a zero even if
        // the stored value has none.
        DWORD size = sizeof buffer - 1;
        RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE *>(buffer), &size);
        RegCloseKey(key);
        return std::string(buffer);
    };
    const std::pair<std::string, GUID> classes[] = {
        {"KrtLib.KrtASPUtils", kKrtASPUtilsClsid}, {"KrtLib.KrtAttribute", kKrtAttributeClsid},
        {"KrtLib.KrtInterval", kKrtIntervalClsid}, {"KrtLib.KrtPresentation", kKrtPresentationClsid},
        {"KrtLib.KrtColumns", kKrtColumnsClsid},   {"KrtLib.KrtColumn", kKrtColumnClsid},
        {"KrtLib.KrtDataSet", kKrtDataSetClsid}};
    ASSERT_EQ(DllRegisterServer(), S_OK);
    for (const auto &[progId, clsid] : classes) {
        std::string upper = progId;
        // The cast matters because toupper is undefined for negative values, which a plain char
        // can hold.
        for (char &ch : upper)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(progIdClass(progId), GuidToString(clsid));
        // Registry key names ignore case, so "KRTLIB.KRTCOLUMN" must lead to the same class.
        EXPECT_EQ(progIdClass(upper), GuidToString(clsid)) << "any case";
    }
    ASSERT_EQ(DllUnregisterServer(), S_OK);
    // Each ProgID was found above, so its absence here is the work of unregistering.
    for (const auto &[progId, clsid] : classes)
        EXPECT_EQ(progIdClass(progId), "<missing>");
}

} // namespace
