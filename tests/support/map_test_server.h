// A map server of the tests and benchmarks on a loopback address: it
// answers every connection the same way until it is destroyed, reading the
// request line first and keeping it.
#pragma once

#include <arpa/inet.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class MapTestServer {
public:
    // How a connection is answered.
    enum class Manner {
        Reply,       // reads the request, sends the pieces, closes
        Silent,      // reads the request and waits for the client to give up
        CloseAtOnce, // closes before reading anything
    };

    MapTestServer(const char *address, uint16_t port, Manner manner, std::vector<std::string> pieces = {})
        : manner_(manner), pieces_(std::move(pieces))
    {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        inet_pton(AF_INET, address, &a.sin_addr);
        listening_ =
            bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && listen(listen_, 8) == 0;
        if (listening_)
            thread_ = std::thread([this] { Run(); });
    }
    ~MapTestServer()
    {
        shutdown(listen_, SHUT_RDWR); // wakes the accept
        if (thread_.joinable())
            thread_.join();
        close(listen_);
    }
    MapTestServer(const MapTestServer &) = delete;
    MapTestServer &operator=(const MapTestServer &) = delete;

    bool Listening() const { return listening_; }
    std::vector<std::string> requests()
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void Run()
    {
        for (;;) {
            const int c = accept(listen_, nullptr, nullptr);
            if (c < 0)
                return;
            Answer(c);
            close(c);
        }
    }
    void Answer(int c)
    {
        if (manner_ == Manner::CloseAtOnce)
            return;
        std::string request;
        char buffer[512];
        while (request.find("\r\n") == std::string::npos) {
            const ssize_t n = recv(c, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, size_t(n));
        }
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        if (manner_ == Manner::Silent) {
            while (recv(c, buffer, sizeof buffer, 0) > 0) {
            }
            return;
        }
        const int on = 1;
        setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        for (const std::string &piece : pieces_) {
            size_t sent = 0;
            while (sent < piece.size()) {
                const ssize_t n = send(c, piece.data() + sent, piece.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
            if (sent != piece.size())
                break;
        }
        shutdown(c, SHUT_WR);
        // Closing only once the client has finished, so that no reset cuts
        // what was sent.
        while (recv(c, buffer, sizeof buffer, 0) > 0) {
        }
    }

    int listen_ = -1;
    bool listening_ = false;
    Manner manner_;
    std::vector<std::string> pieces_;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
};
