// A column of 10^5 rows of 10 cells: read from clipboard text by
// ReadClipboardColumn against splitting the same text with
// std::string_view (target at most 2 times), and read over the conversation service by
// ReadDdeColumn from an in-process server against the same answer's bytes
// over a plain socket pair, split the same way (by the wall clock: both
// sides wait on the other end; target at most 1.5 times). On the shared harness, ours and the
// reference in alternating rounds; our rows and the reference's must equal
// the column the text was made from, row by row, before a ratio counts.
#include "bench/presentation_links/presentation_links_checks.h"
#include "bench/support/bench_harness.h"
#include "bench/support/bench_maps.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/references.h"
#include "engine/presentation/data_links.h"
#include "engine/presentation/pres_records.h"
#include "engine/presentation/spreadsheet_link.h"
#include "platform/clipboard.h"
#include "platform/dde.h"
#include "platform/dde_framing.h"
#include "platform/global_memory.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstring>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kCells = 10;
constexpr int kColumn = 3;

// The sheet as clipboard text, and one column's answer as a spreadsheet
// gives it (CR LF after each row).
struct Texts {
    std::string table, column;
    std::vector<std::string> rows;
    Texts()
    {
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kCells; ++c) {
                const std::string cell = "r" + std::to_string(r) + "c" + std::to_string(c);
                table += cell;
                table += c + 1 < kCells ? "\t" : "\r\n";
                if (c == kColumn) {
                    rows.push_back(cell);
                    column += cell + "\r\n";
                }
            }
        }
    }
};

const Texts &texts()
{
    static const Texts *t = new Texts;
    return *t;
}

// Folders of the process's own: registry, profiles, services.
const QTemporaryDir &folders()
{
    static QTemporaryDir *d = [] {
        auto *dir = new QTemporaryDir;
        setenv("MAP_REGISTRY_DIR", (dir->path() + "/registry").toLocal8Bit().constData(), 1);
        setenv("MAP_PROFILE_DIR", (dir->path() + "/profiles").toLocal8Bit().constData(), 1);
        const QByteArray dde = (dir->path() + "/dde").toLocal8Bit();
        ::mkdir(dde.constData(), 0700);
        setenv("MAP_DDE_DIR", dde.constData(), 1);
        return dir;
    }();
    return *d;
}

bool sendAll(int fd, const std::string &bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

// A spreadsheet service in a thread of this process: every request gets
// the column's answer.
void serve(int listener)
{
    // The answer's frame is made once; each request only puts its id in
    // (after the length and the kind), as the socket pair's side sends
    // bytes made beforehand.
    dde_frame::Frame made;
    made.kind = dde_frame::Data;
    made.format = CF_TEXT;
    made.flags = 1;
    made.data = texts().column;
    std::string answer = dde_frame::Encode(made);
    const int fd = ::accept(listener, nullptr, nullptr);
    std::string input;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        input.append(buffer, size_t(n));
        dde_frame::Frame f;
        size_t used = 0;
        while (dde_frame::Decode(input, &f, &used) == 1) {
            input.erase(0, used);
            if (f.kind == dde_frame::Request) {
                for (int i = 0; i < 4; ++i)
                    answer[size_t(5 + i)] = char((f.id >> (8 * i)) & 0xFF);
                sendAll(fd, answer);
                continue;
            }
            dde_frame::Frame out;
            out.id = f.id;
            out.flags = 1;
            out.kind = f.kind == dde_frame::Connect ? dde_frame::ConnectAck : dde_frame::AdviseAck;
            sendAll(fd, dde_frame::Encode(out));
        }
    }
    ::close(fd);
}

// The rows of a CR LF answer as views.
std::vector<std::string_view> splitAnswer(std::string_view text)
{
    std::vector<std::string_view> rows;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find("\r\n", start);
        if (end == text.npos)
            return rows;
        rows.push_back(text.substr(start, end - start));
        start = end + 2;
    }
}

// A row buffer of ours, freed when the next read replaces it.
struct Rows {
    char *rows = nullptr;
    int32_t count = 0;
    ~Rows() { PresRowsFree(rows); }
    void Free()
    {
        PresRowsFree(rows);
        rows = nullptr;
        count = 0;
    }
    std::vector<std::string_view> Split() const
    {
        return rows ? PresRowsSplit(rows, count) : std::vector<std::string_view>();
    }
};

void ClipboardCase(bench::Harness &harness)
{
    const std::string name = "clipboard column / string_view split";
    if (!harness.Wanted(name))
        return;
    folders();
    const std::string &table = texts().table;
    if (!OpenClipboard(0)) {
        harness.Fail(name, "the clipboard cannot be opened");
        return;
    }
    EmptyClipboard();
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, table.size() + 1);
    std::memcpy(GlobalLock(h), table.c_str(), table.size() + 1);
    GlobalUnlock(h);
    SetClipboardData(CF_TEXT, h);
    CloseClipboard();
    Rows ours;
    std::vector<std::string_view> split;
    bench::Case c(
        name, [&] { ours.rows = ReadClipboardColumn(0, kColumn, &ours.count); },
        [&] {
            std::string_view rest(table);
            while (!rest.empty()) {
                const size_t end = rest.find("\r\n");
                const std::string_view line = rest.substr(0, end);
                std::string_view cell = line;
                for (int i = 0; i < kColumn && !cell.empty(); ++i) {
                    const size_t tab = cell.find('\t');
                    cell = tab == cell.npos ? std::string_view() : cell.substr(tab + 1);
                }
                split.push_back(cell.substr(0, cell.find('\t')));
                rest = end == rest.npos ? std::string_view() : rest.substr(end + 2);
            }
        },
        [&] { return presentation_links_bench::CheckColumn(ours.Split(), split, texts().rows); });
    c.prepareOurs = [&] { ours.Free(); };
    // A fresh list each run, as each read of ours makes its buffer anew.
    c.prepareReference = [&] { split = std::vector<std::string_view>(); };
    c.target = 2;
    harness.Run(c);
}

void ConversationCase(bench::Harness &harness)
{
    const std::string name = "conversation column / plain socket pair";
    if (!harness.Wanted(name))
        return;
    folders();
    const std::string path = DdeServicePath(kSpreadsheetService);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listener, 4) != 0) {
        harness.Fail(name, "no service socket at " + path);
        return;
    }
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
        harness.Fail(name, "no socket pair");
        ::close(listener);
        ::unlink(path.c_str());
        return;
    }
    std::thread server(serve, listener);
    // The other end of the pair answers every request byte with the
    // column's bytes.
    std::thread answerer([fd = pair[1]] {
        char request;
        while (::recv(fd, &request, 1, 0) == 1)
            sendAll(fd, texts().column);
        ::close(fd);
    });
    _WNDRES &rec = KeptForTheProcess<_WNDRES>();
    const HWND window = OpenBenchMapWindow(&rec, 100, 100, 0);
    const OBJHANDLE descr = CreatePresDescr(rec.kernel, 1029, "bench");
    InsertRefInPos(rec.kernel, GetRootOBJect(window, CLASS_PRESLIST), REF_PRES_DESCR, descr, -1, -1);
    const OBJHANDLE column = CreatePresCol(rec.kernel, descr);
    FillPresCol(rec.kernel, column, kColumn, "v", 0, LINK_DDE, "[Book1]Sheet1", 0);
    PresDdeConnect(window, descr);
    PresColumnRecord r{};
    PresColumnRead(rec.kernel, column, &r);
    const size_t size = texts().column.size();
    Rows ours;
    std::string answer;
    std::vector<std::string_view> split;
    bench::Case c(
        name, [&] { ours.rows = ReadDdeColumn(r.conversation, kColumn, 0, 0, &ours.count); },
        [&] {
            sendAll(pair[0], "?");
            answer.reserve(size);
            char buffer[65536];
            while (answer.size() < size) {
                const ssize_t n = ::recv(pair[0], buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                answer.append(buffer, size_t(n));
            }
            split = splitAnswer(answer);
        },
        [&] { return presentation_links_bench::CheckColumn(ours.Split(), split, texts().rows); }, 1.5,
        bench::Clock::Wall);
    c.prepareOurs = [&] { ours.Free(); };
    // A fresh answer each run, as each read of ours makes its buffer anew.
    c.prepareReference = [&] {
        split.clear();
        answer = std::string();
    };
    harness.Run(c);
    ours.Free();
    DisconnectPresColumns(rec.kernel, descr);
    server.join();
    ::shutdown(pair[0], SHUT_RDWR);
    ::close(pair[0]);
    answerer.join();
    ::close(listener);
    ::unlink(path.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    bench::Harness harness("presentation links: our column readers / plain splits", argc, argv);
    if (harness.BadArguments())
        return 1;
    ClipboardCase(harness);
    ConversationCase(harness);
    const int status = harness.Finish();
    // The folders outlive every static user of them; they go at the end.
    QDir(folders().path()).removeRecursively();
    return status;
}
