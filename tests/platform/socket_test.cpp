// The TCP client: connecting by name or address, the exchange of bytes,
// the peer's close, time-outs, a vanished peer and the failure hook.
#include "platform/socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A listening socket on an unused loopback port.
class Listener {
public:
    // The zeroed address leaves the port at 0, which makes bind choose a free one; getsockname
    // then reads back the number chosen. Once listen has returned, the kernel completes
    // connections by itself, so a test can connect first and call Accept afterwards on the same
    // thread.
    Listener()
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        EXPECT_EQ(listen(fd_, 4), 0);
        socklen_t length = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &length);
        port_ = ntohs(a.sin_port);
    }
    ~Listener() { close(fd_); }
    uint16_t port() const { return port_; }
    // The next connection (the client has connected already).
    int Accept() { return accept(fd_, nullptr, nullptr); }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

class Socket : public ::testing::Test {
protected:
    // The fault outlives the socket it was set for. Clearing it here, not at the end of a test
    // body, also covers a test that a failed ASSERT leaves early.
    ~Socket() override { SetSocketFaultForTesting(SocketFault::None); }
};

TEST_F(Socket, ExchangesBytesWithAHostByNameOrAddress)
{
    Listener listener;
    for (const char *host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        TcpSocket client;
        ASSERT_TRUE(client.Create());
        ASSERT_TRUE(client.Connect(host, listener.port(), 5000));
        ASSERT_TRUE(client.SetTimeouts(5000, 5000));
        const int peer = listener.Accept();
        ASSERT_GE(peer, 0);
        // The explicit length keeps the zero byte inside the request; built from the literal
        // alone, the string would end after "ask".
        const std::string request("ask\0me", 6);
        EXPECT_EQ(client.Send(request.data(), request.size()), 6);
        char buffer[16] = {};
        // TCP keeps no message boundaries, so MSG_WAITALL waits for all six bytes instead of
        // returning with the first piece.
        ASSERT_EQ(recv(peer, buffer, 6, MSG_WAITALL), 6);
        EXPECT_EQ(std::string(buffer, 6), request);
        ASSERT_EQ(send(peer, "reply", 5, 0), 5);
        close(peer);
        std::string got;
        // The buffer is offered three bytes at a time, so "reply" takes at least two reads, such
        // as "rep" and "ly". The loop ends on 0 and on -1 alike, which is why the next Receive is
        // checked for exactly 0.
        for (long n; (n = client.Receive(buffer, 3)) > 0;)
            got.append(buffer, size_t(n));
        EXPECT_EQ(got, "reply");
        EXPECT_EQ(client.Receive(buffer, 3), 0) << "the peer's close reads as no bytes";
    }
}

TEST_F(Socket, ConnectingFailsCleanly)
{
    Listener listener;
    // The inner listener is closed when the lambda returns, which leaves a port number with nobody
    // listening on it. The outer listener still holds its own port, so the two differ.
    const uint16_t freePort = [] {
        Listener gone;
        return gone.port();
    }();
    struct Case {
        const char *host;
        uint16_t port;
    };
    // In turn: no host, a name under the reserved domain that never resolves, a port that refuses,
    // and an address whose first part exceeds 255.
    const Case cases[] = {{"", listener.port()},
                          {"no-such-host.invalid", listener.port()},
                          {"127.0.0.1", freePort},
                          {"999.1.1.1", listener.port()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host);
        TcpSocket client;
        ASSERT_TRUE(client.Create());
        EXPECT_FALSE(client.Connect(c.host, c.port, 5000));
        // A failed Connect does not close the socket that Create made.
        EXPECT_TRUE(client.IsOpen());
    }
    TcpSocket unmade;
    EXPECT_FALSE(unmade.Connect("127.0.0.1", listener.port(), 5000));
    char byte = 0;
    EXPECT_EQ(unmade.Send(&byte, 1), -1);
    EXPECT_EQ(unmade.Receive(&byte, 1), -1);
}

TEST_F(Socket, ReceivingFromASilentPeerTimesOut)
{
    Listener listener;
    TcpSocket client;
    ASSERT_TRUE(client.Create());
    ASSERT_TRUE(client.Connect("127.0.0.1", listener.port(), 5000));
    ASSERT_TRUE(client.SetTimeouts(5000, 50));
    const int peer = listener.Accept();
    char byte = 0;
    // The peer stays connected and sends nothing, so only the time-out can end this call. Its -1
    // differs from the 0 that an orderly close gives.
    EXPECT_EQ(client.Receive(&byte, 1), -1);
    close(peer);
}

TEST_F(Socket, SendingToAVanishedPeerFailsWithoutASignal)
{
    Listener listener;
    TcpSocket client;
    ASSERT_TRUE(client.Create());
    ASSERT_TRUE(client.Connect("127.0.0.1", listener.port(), 5000));
    const int peer = listener.Accept();
    char unread = 'x';
    // Data left unread makes the peer's close a reset.
    ASSERT_EQ(client.Send(&unread, 1), 1);
    char one = 0;
    // Peeking waits until the byte has arrived yet leaves it unread. Without it the close could
    // come before the byte did.
    ASSERT_EQ(recv(peer, &one, 1, MSG_PEEK), 1);
    close(peer);
    const std::string block(65536, 'b');
    long last = 0;
    // The first sends may still succeed, since they only fill the local buffer until the reset is
    // noticed; the loop allows up to 64 blocks. Writing to a broken connection raises SIGPIPE by
    // default, which would end the whole test program.
    for (int i = 0; i < 64 && last >= 0; ++i)
        last = client.Send(block.data(), block.size());
    EXPECT_EQ(last, -1);
}

TEST_F(Socket, TheHookMakesCreatingOrSendingFail)
{
    Listener listener;
    SetSocketFaultForTesting(SocketFault::Create);
    TcpSocket client;
    EXPECT_FALSE(client.Create());
    EXPECT_FALSE(client.IsOpen());
    // Setting another fault replaces the first, so the same client object can now be created and
    // connected, and only its sending fails.
    SetSocketFaultForTesting(SocketFault::Send);
    ASSERT_TRUE(client.Create());
    ASSERT_TRUE(client.Connect("127.0.0.1", listener.port(), 5000));
    EXPECT_EQ(client.Send("x", 1), -1);
    SetSocketFaultForTesting(SocketFault::None);
    // The forced failure did not harm the connection: once the fault is cleared the same socket
    // sends.
    EXPECT_EQ(client.Send("x", 1), 1);
    const int peer = listener.Accept();
    char byte = 0;
    EXPECT_EQ(recv(peer, &byte, 1, 0), 1);
    EXPECT_EQ(byte, 'x');
    close(peer);
}

} // namespace
