#include "platform/socket.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

std::atomic<SocketFault> g_fault{SocketFault::None};

// Looks up an IPv4 address: a dotted address directly, a name through the
// resolver.
bool Resolve(const std::string &host, in_addr *out)
{
    if (host.empty())
        return false;
    if (inet_pton(AF_INET, host.c_str(), out) == 1)
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    *out = reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

timeval ToTimeval(int ms)
{
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    return tv;
}

} // namespace

void SetSocketFaultForTesting(SocketFault fault) { g_fault = fault; }

TcpSocket::~TcpSocket() { Close(); }

bool TcpSocket::Create()
{
    Close();
    if (g_fault == SocketFault::Create)
        return false;
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return fd_ >= 0;
}

bool TcpSocket::Connect(const std::string &host, uint16_t port, int timeoutMs)
{
    if (fd_ < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (!Resolve(host, &address.sin_addr))
        return false;
    // Connect without blocking and wait for the outcome, so that an address
    // that never answers costs at most the time-out.
    const int flags = fcntl(fd_, F_GETFL);
    if (flags < 0 || fcntl(fd_, F_SETFL, flags | O_NONBLOCK) < 0)
        return false;
    int rc = connect(fd_, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    if (rc < 0 && errno == EINPROGRESS) {
        pollfd p{.fd = fd_, .events = POLLOUT, .revents = 0};
        do
            rc = poll(&p, 1, timeoutMs);
        while (rc < 0 && errno == EINTR);
        int error = 0;
        socklen_t length = sizeof error;
        if (rc == 1 && getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
            rc = 0;
        else
            rc = -1;
    }
    if (fcntl(fd_, F_SETFL, flags) < 0)
        return false;
    return rc == 0;
}

bool TcpSocket::SetTimeouts(int sendMs, int receiveMs)
{
    if (fd_ < 0)
        return false;
    const timeval send = ToTimeval(sendMs);
    const timeval receive = ToTimeval(receiveMs);
    return setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send) == 0 &&
           setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive) == 0;
}

long TcpSocket::Send(const void *data, size_t size)
{
    if (fd_ < 0 || g_fault == SocketFault::Send)
        return -1;
    ssize_t n;
    do
        n = send(fd_, data, size, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return long(n);
}

long TcpSocket::Receive(void *data, size_t size)
{
    if (fd_ < 0)
        return -1;
    ssize_t n;
    do
        n = recv(fd_, data, size, 0);
    while (n < 0 && errno == EINTR);
    return long(n);
}

void TcpSocket::Close()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}
