// A blocking TCP client over the system's sockets: a stream socket to a host
// given by name or dotted address, with time-outs on connecting, sending and
// receiving. Sending never raises SIGPIPE when the peer has gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TcpSocket {
public:
    TcpSocket() = default;
    TcpSocket(const TcpSocket &) = delete;
    TcpSocket &operator=(const TcpSocket &) = delete;
    ~TcpSocket();

    // Makes the stream socket; false when the system refuses it (or the
    // test hook says so).
    bool Create();
    // Connects to host (a name or a dotted IPv4 address) and port, waiting at
    // most timeoutMs; false on failure, the socket staying made.
    bool Connect(const std::string &host, uint16_t port, int timeoutMs);
    // Send and receive time-outs in milliseconds; false on failure.
    bool SetTimeouts(int sendMs, int receiveMs);
    // Sends the bytes in one call: the number sent, or -1 on failure.
    long Send(const void *data, size_t size);
    // Receives at most size bytes: the number received, 0 when the peer
    // closed the connection, -1 on failure or time-out.
    long Receive(void *data, size_t size);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// What the test hook makes fail, for the tests of failure handling.
enum class SocketFault { None, Create, Send };
void SetSocketFaultForTesting(SocketFault fault);
