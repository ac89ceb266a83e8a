// The tests' spreadsheet: it registers as a service of the conversation
// service (a socket in MAP_DDE_DIR) and answers requests for ranges of its
// cells in row-column notation with the letters it is given (R and C, Z
// and S, W and K), runs advise loops, and follows commands on its standard
// input, one a line:
//   set ROW COL TEXT          a cell changes; matching advise loops get data
//   stall on|off              requests are not answered
//   malformed on|off          answers end their lines with LF only
//   noisy on|off              each answer is preceded by advise data to
//                             every loop of the asking client
//   copy R1 C1 R2 C2          the range goes on the clipboard with its "Link"
//   exit                      ends at once, loops and all
// It says what happened on its standard output, one line each: "ready",
// "connected TOPIC", "refused TOPIC", "request ITEM", "advise ITEM",
// "advised N", "copied", "closed".
//
//   dde_test_server --service NAME --topic TOPIC [--cells FILE] [--letters RC]
// FILE: rows of tab-separated cells, row 1 first.
#include "platform/clipboard.h"
#include "platform/dde.h"
#include "platform/dde_framing.h"
#include "platform/global_memory.h"
#include "platform/text_codec.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

struct Range {
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0; // rows 0: whole columns
};

struct Loop {
    int client;
    std::string item;
    uint32_t format;
    bool noData;
    Range range;
};

struct Server {
    std::string service, topic;
    char rowLetter = 'R', colLetter = 'C';
    std::map<std::pair<int, int>, std::string> cells;
    bool stall = false, malformed = false, noisy = false;
    std::map<int, std::string> inputs; // client fd -> bytes not yet framed
    std::map<int, std::unique_ptr<QSocketNotifier>> notifiers;
    std::vector<Loop> loops;
    std::string stdinLine;

    int maxRow() const
    {
        int m = 0;
        for (const auto &[k, v] : cells)
            m = std::max(m, k.first);
        return m;
    }

    // "R2C3:R40C3", "C3", "C1:C4" with the server's letters.
    bool parseItem(const std::string &item, Range *out) const
    {
        auto part = [&](const std::string &p, int *row, int *col) {
            size_t i = 0;
            *row = *col = 0;
            auto number = [&](int *v) {
                const size_t start = i;
                while (i < p.size() && p[i] >= '0' && p[i] <= '9')
                    ++i;
                if (i == start || i - start > 6)
                    return false;
                *v = std::stoi(p.substr(start, i - start));
                return *v > 0;
            };
            if (i < p.size() && p[i] == rowLetter) {
                ++i;
                if (!number(row))
                    return false;
            }
            if (i < p.size() && p[i] == colLetter) {
                ++i;
                if (!number(col))
                    return false;
            }
            return i == p.size() && *col > 0;
        };
        const size_t colon = item.find(':');
        int ra, ca, rb, cb;
        if (!part(item.substr(0, colon), &ra, &ca))
            return false;
        if (colon == std::string::npos) {
            rb = ra;
            cb = ca;
        } else if (!part(item.substr(colon + 1), &rb, &cb)) {
            return false;
        }
        if ((ra == 0) != (rb == 0))
            return false;
        *out = {ra, ca, rb, cb};
        return true;
    }

    std::string rangeText(const Range &r) const
    {
        const int r1 = r.r1 ? r.r1 : 1, r2 = r.r1 ? r.r2 : maxRow();
        std::string text;
        for (int row = r1; row <= r2; ++row) {
            for (int col = r.c1; col <= r.c2; ++col) {
                if (col > r.c1)
                    text += '\t';
                const auto it = cells.find({row, col});
                if (it != cells.end())
                    text += it->second;
            }
            text += malformed ? "\n" : "\r\n";
        }
        return text;
    }

    static void say(const std::string &line)
    {
        std::fprintf(stdout, "%s\n", line.c_str());
        std::fflush(stdout);
    }

    void send(int fd, const dde_frame::Frame &f)
    {
        const std::string bytes = dde_frame::Encode(f);
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            sent += size_t(n);
        }
    }

    void frame(int fd, const dde_frame::Frame &in)
    {
        dde_frame::Frame out;
        out.id = in.id;
        switch (in.kind) {
        case dde_frame::Connect:
            out.kind = dde_frame::ConnectAck;
            out.flags = in.item == topic ? 1 : 0;
            say((out.flags ? "connected " : "refused ") + in.item);
            send(fd, out);
            break;
        case dde_frame::Request: {
            say("request " + in.item);
            if (stall)
                break;
            if (noisy)
                for (const Loop &l : loops)
                    if (l.client == fd)
                        send(fd, adviseFrame(l));
            Range r;
            out.kind = dde_frame::Data;
            out.format = in.format;
            out.flags = parseItem(in.item, &r) && in.format == CF_TEXT ? 1 : 0;
            if (out.flags)
                out.data = rangeText(r);
            send(fd, out);
            break;
        }
        case dde_frame::AdviseStart: {
            Range r;
            out.kind = dde_frame::AdviseAck;
            out.flags = parseItem(in.item, &r) ? 1 : 0;
            if (out.flags)
                loops.push_back({fd, in.item, in.format, (in.flags & 1) != 0, r});
            send(fd, out);
            say("advise " + in.item);
            break;
        }
        default:
            break;
        }
    }

    void closeClient(int fd)
    {
        std::erase_if(loops, [fd](const Loop &l) { return l.client == fd; });
        inputs.erase(fd);
        if (auto it = notifiers.find(fd); it != notifiers.end()) {
            it->second->setEnabled(false);
            it->second.release()->deleteLater();
            notifiers.erase(it);
        }
        ::close(fd);
        say("closed");
    }

    void readClient(int fd)
    {
        char buffer[65536];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (n <= 0) {
            closeClient(fd);
            return;
        }
        std::string &input = inputs[fd];
        input.append(buffer, size_t(n));
        for (;;) {
            dde_frame::Frame f;
            size_t used = 0;
            const int r = dde_frame::Decode(input, &f, &used);
            if (r == 0)
                return;
            if (r < 0) {
                closeClient(fd);
                return;
            }
            input.erase(0, used);
            frame(fd, f);
        }
    }

    void accepted(int listener)
    {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        auto notifier = std::make_unique<QSocketNotifier>(qintptr(fd), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this, fd] { readClient(fd); });
        notifiers[fd] = std::move(notifier);
    }

    dde_frame::Frame adviseFrame(const Loop &l) const
    {
        dde_frame::Frame f;
        f.kind = dde_frame::AdviseData;
        f.format = l.format;
        f.item = l.item;
        if (!l.noData)
            f.data = rangeText(l.range);
        return f;
    }

    void changed(int row, int col, const std::string &text)
    {
        cells[{row, col}] = text;
        int n = 0;
        for (const Loop &l : std::vector<Loop>(loops)) {
            const bool rows = l.range.r1 == 0 || (row >= l.range.r1 && row <= l.range.r2);
            if (!rows || col < l.range.c1 || col > l.range.c2)
                continue;
            send(l.client, adviseFrame(l));
            ++n;
        }
        say("advised " + std::to_string(n));
    }

    void copy(const Range &r)
    {
        const std::string text = rangeText(r);
        const std::string item = std::string(1, rowLetter) + std::to_string(r.r1) + colLetter +
                                 std::to_string(r.c1) + ':' + rowLetter + std::to_string(r.r2) + colLetter +
                                 std::to_string(r.c2);
        std::string link = "Excel";
        link += '\0';
        link += topic;
        link += '\0';
        link += item;
        link += '\0';
        auto block = [](const std::string &bytes, bool terminate) {
            const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + (terminate ? 1 : 0));
            char *p = static_cast<char *>(GlobalLock(h));
            std::memcpy(p, bytes.data(), bytes.size());
            if (terminate)
                p[bytes.size()] = 0;
            GlobalUnlock(h);
            return h;
        };
        if (OpenClipboard(0)) {
            EmptyClipboard();
            SetClipboardData(CF_TEXT, block(text, true));
            SetClipboardData(RegisterClipboardFormatA("Link"), block(link, false));
            CloseClipboard();
        }
        say("copied");
    }

    void command(const std::string &line)
    {
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        if (verb == "set") {
            int row = 0, col = 0;
            in >> row >> col;
            std::string text;
            std::getline(in, text);
            if (!text.empty() && text[0] == ' ')
                text.erase(0, 1);
            changed(row, col, text);
        } else if (verb == "stall" || verb == "malformed" || verb == "noisy") {
            std::string on;
            in >> on;
            (verb == "stall" ? stall : verb == "malformed" ? malformed : noisy) = on == "on";
            say(verb + " " + on);
        } else if (verb == "copy") {
            Range r;
            in >> r.r1 >> r.c1 >> r.r2 >> r.c2;
            copy(r);
        } else if (verb == "exit") {
            std::fflush(stdout);
            ::_exit(0);
        }
    }

    void readStdin()
    {
        char buffer[4096];
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n <= 0) {
            QApplication::quit();
            return;
        }
        stdinLine.append(buffer, size_t(n));
        size_t end;
        while ((end = stdinLine.find('\n')) != std::string::npos) {
            const std::string line = stdinLine.substr(0, end);
            stdinLine.erase(0, end + 1);
            command(line);
        }
    }
};

bool loadCells(const std::string &file, Server *s)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    int row = 0;
    while (std::getline(in, line)) {
        ++row;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        int col = 1;
        size_t start = 0;
        for (;;) {
            const size_t tab = line.find('\t', start);
            const std::string cell =
                line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
            if (!cell.empty())
                s->cells[{row, col}] = cell;
            if (tab == std::string::npos)
                break;
            start = tab + 1;
            ++col;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Server server;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--service")
            server.service = value;
        else if (key == "--topic")
            server.topic = value;
        else if (key == "--cells" && !loadCells(value, &server)) {
            std::fprintf(stderr, "cannot read %s\n", value.c_str());
            return 2;
        } else if (key == "--letters" && value.size() == 2) {
            server.rowLetter = value[0];
            server.colLetter = value[1];
        }
    }
    const std::string folder = DdeServiceFolder();
    const std::string path = DdeServicePath(server.service);
    if (path.empty()) {
        std::fprintf(stderr, "no service name\n");
        return 2;
    }
    ::mkdir(folder.c_str(), 0700);
    ::unlink(path.c_str());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0) {
        std::fprintf(stderr, "cannot listen at %s: %s\n", path.c_str(), std::strerror(errno));
        return 2;
    }
    QSocketNotifier listening(qintptr(listener), QSocketNotifier::Read);
    QObject::connect(&listening, &QSocketNotifier::activated, [&] { server.accepted(listener); });
    QSocketNotifier input(qintptr(0), QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] { server.readStdin(); });
    Server::say("ready");
    const int code = app.exec();
    ::unlink(path.c_str());
    return code;
}
