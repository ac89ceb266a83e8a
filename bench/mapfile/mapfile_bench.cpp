// Saving and reading a map document of a million polylines of ten points,
// against a plain sequential write and read of a file of the same size on
// the same disk, in alternating rounds. The results are checked outside the
// clock: the saved file reads back as the document's polylines with the
// same points, every read gives them back, and the plain write and reads
// move exactly as many bytes. Ratios are our time over the plain file's;
// the target of save and cold read is at most 2 (at least half the plain
// file's rate).
//
// Reads are measured twice. "first read": the document opened as a user
// meets it, in a new process (this program started again with
// --first-read=FILE: the engine's libraries loaded, a window made, the
// document read into a new kernel) with the file synced and its pages
// dropped from the page cache before each run, so the bytes come from the
// disk and the heap from the system; against a process of its own
// (mapfile_plain_read, no engine libraries) reading the plain file, also
// dropped from the cache. Each side's time runs from the spawn to the
// child's word that the read is done; the child then sends what it read for
// the check. "warm": the file is in the page cache and the process has read
// it before, so the plain read is a memory copy and the ratio shows how
// close the reader comes to copying memory. The plain reads open their file
// with the same read hint (sequential) as the document's reader.
#include "bench/mapfile/mapfile_checks.h"
#include "bench/support/bench_harness.h"
#include "engine/kernel/graph_classes.h"
#include "engine/kernel/graph_object.h"
#include "engine/kernel/graph_window.h"
#include "engine/kernel/layers.h"
#include "engine/kernel/map_file.h"
#include "engine/kernel/object_store.h"
#include "engine/kernel/references.h"
#include "engine/kernel/window_record.h"
#include "platform/window.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;

int objectCount()
{
    const char *n = std::getenv("MAPFILE_BENCH_OBJECTS");
    return n ? std::atoi(n) : 1000000;
}

using mapfile_bench::Fingerprint;

Fingerprint FingerprintOf(OBJectKernel *k)
{
    Fingerprint f;
    std::vector<int32_t> xy;
    for (OBJHANDLE h = k ? KernelGetNextHandle(k, 0) : 0; h; h = KernelGetNextHandle(k, h)) {
        if (GetOBJectClassID(k, h) != CLASS_POLYLINE)
            continue;
        char *fixed = OBJectLock(k, h);
        const uint32_t n = LoadField<uint32_t>(fixed, PS_COUNT);
        const char *data = DataSpaceBegin(fixed);
        xy.resize(2 * size_t(n));
        for (uint32_t p = 0; p < n; ++p) {
            xy[2 * p] = LoadField<int32_t>(data, p * 8);
            xy[2 * p + 1] = LoadField<int32_t>(data, p * 8 + 4);
        }
        f.Add(xy.data(), n);
    }
    return f;
}

struct Document {
    HWND window = 0;
    _WNDRES record;
    fs::path dir;
    fs::path mapPath, plainPath;
    uint64_t bytes = 0;
    Fingerprint saved; // of the document as built

    void build()
    {
        InitGraphClasses(0);
        dir = fs::temp_directory_path() / ("mapfile_bench_" + std::to_string(getpid()));
        fs::create_directories(dir);
        mapPath = dir / "doc.mpd";
        plainPath = dir / "plain.bin";
        window = CreateHeadlessWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        record.kernel = KernelNew();
        AttachWndRes(window, &record);
        OBJHANDLE layers = 0;
        const OBJHANDLE all =
            CreateRootOBJects(record.kernel, window, &layers, nullptr, nullptr, nullptr, nullptr);
        SetRootOBJect(window, all);
        OBJectKernel *k = record.kernel;
        const OBJHANDLE layer = CreateLayerOBJect(k, layers, 1, "Lines");
        for (int i = 0, n = objectCount(); i < n; ++i) {
            const OBJHANDLE h = CreateOBJect(k, CLASS_POLYLINE);
            ReSizeOBJectData(k, h, 10 * 8);
            char *fixed = OBJectLock(k, h);
            StoreField<uint32_t>(fixed, PS_COUNT, 10);
            char *data = DataSpaceBegin(fixed);
            for (int p = 0; p < 10; ++p) {
                StoreField<int32_t>(data, p * 8, i + p);
                StoreField<int32_t>(data, p * 8 + 4, i - p);
            }
            InsertRefInPos(k, layer, REF_LAYER_MEMBER, h, -1, -1);
        }
        saved = FingerprintOf(k);
        MapSave(window, mapPath.c_str());
        bytes = fs::file_size(mapPath);
    }

    ~Document() { fs::remove_all(dir); }
};

Document &doc()
{
    static Document d;
    return d;
}

// Writes the file's dirty pages and drops all its pages from the page cache
// (Linux drops clean pages on POSIX_FADV_DONTNEED); returns the share of the
// file still cached afterwards, so that the output shows whether it worked.
double evict(const fs::path &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return 1;
    fsync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    double share = 1;
    const off_t size = lseek(fd, 0, SEEK_END);
    if (size > 0) {
        void *map = mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) {
            const size_t page = size_t(sysconf(_SC_PAGESIZE));
            std::vector<unsigned char> in((size_t(size) + page - 1) / page);
            if (mincore(map, size_t(size), in.data()) == 0)
                share = double(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; })) /
                        double(in.size());
            munmap(map, size_t(size));
        }
    }
    ::close(fd);
    return share;
}

// Reads the whole file once so that it is in the page cache.
void warm(const fs::path &path)
{
    std::vector<char> block(1 << 20);
    const int fd = ::open(path.c_str(), O_RDONLY);
    while (fd >= 0 && ::read(fd, block.data(), block.size()) > 0) {
    }
    if (fd >= 0)
        ::close(fd);
}

// Writes `bytes` in 1 MiB blocks and syncs, as the save does; the bytes
// written.
int64_t PlainWrite(const fs::path &path, uint64_t bytes)
{
    static const std::vector<char> block(1 << 20, 'x');
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return -1;
    int64_t written = 0;
    for (uint64_t left = bytes; left;) {
        const size_t n = size_t(std::min<uint64_t>(left, block.size()));
        const ssize_t w = ::write(fd, block.data(), n);
        if (w <= 0)
            break;
        written += w;
        left -= uint64_t(w);
    }
    fsync(fd);
    ::close(fd);
    return written;
}

// Reads the file in 1 MiB blocks with the reader's hint; the bytes read.
int64_t PlainRead(const fs::path &path)
{
    static std::vector<char> block(1 << 20);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    int64_t bytes = 0;
    for (ssize_t n; (n = ::read(fd, block.data(), block.size())) > 0;)
        bytes += n;
    ::close(fd);
    return bytes;
}

// The child of the first read: reads the document as the editor's first
// open does, says "read" once it is in, then sends the tally of its
// polylines ("tally shapes points xs ys hash").
int FirstReadChild(const char *path)
{
    InitGraphClasses(0);
    const HWND window = CreateHeadlessWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    _WNDRES record;
    AttachWndRes(window, &record);
    OBJectKernel *k = nullptr;
    OBJHANDLE root = 0;
    std::string refused;
    if (ReadMapFileReporting(window, path, &root, &k, 1, &refused) != 1) {
        std::printf("failed %s\n", refused.c_str());
        return 1;
    }
    std::printf("read\n");
    std::fflush(stdout);
    const Fingerprint f = FingerprintOf(k);
    std::printf("tally %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRIu64 "\n", f.shapes, f.points,
                f.xs, f.ys, f.hash);
    std::fflush(stdout);
    // The kernel goes with the process, as the editor's would at its exit.
    std::_Exit(0);
}

// A child's run: the seconds from its spawn to its first line, and all it
// wrote. Negative seconds: it could not be started or did not exit cleanly.
struct ChildRun {
    double seconds = -1;
    std::string firstLine, rest;
};

ChildRun RunChild(const std::vector<std::string> &arguments)
{
    ChildRun run;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    std::vector<char *> argv;
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    auto firstLineAt = start;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string out;
    bool haveLine = false;
    char block[4096];
    for (ssize_t n; spawned == 0 && (n = ::read(pipeEnds[0], block, sizeof block)) > 0;) {
        out.append(block, size_t(n));
        if (!haveLine && out.find('\n') != std::string::npos) {
            firstLineAt = std::chrono::steady_clock::now();
            haveLine = true;
        }
    }
    ::close(pipeEnds[0]);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0 || !haveLine)
        return run;
    const size_t end = out.find('\n');
    run.firstLine = out.substr(0, end);
    run.rest = out.substr(end + 1);
    run.seconds = std::chrono::duration<double>(firstLineAt - start).count();
    return run;
}

std::string ProgramFolder() { return fs::read_symlink("/proc/self/exe").parent_path().string(); }

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strncmp(argv[1], "--first-read=", 13) == 0)
        return FirstReadChild(argv[1] + 13);
    bench::Harness harness("mapfile: our time / the plain file's", argc, argv);
    if (harness.BadArguments())
        return 1;
    Document &d = doc();
    d.build();
    const int64_t documentBytes = int64_t(d.bytes);
    // The reads find the plain file whichever cases run.
    if (PlainWrite(d.plainPath, d.bytes) != documentBytes) {
        std::fprintf(stderr, "mapfile: the plain file could not be written\n");
        return 1;
    }
    std::printf("document %.1f MB\n", double(d.bytes) / 1e6);

    int saveStatus = 1;
    int64_t plainWritten = 0;
    harness.Run({"save / plain write+sync", [&] { saveStatus = MapSave(d.window, d.mapPath.c_str()); },
                 [&] { plainWritten = PlainWrite(d.plainPath, d.bytes); },
                 [&] {
                     bench::Checker c;
                     c.True("the save failed", saveStatus == 1);
                     const bench::Verdict bytes = mapfile_bench::CheckBytes(int64_t(fs::file_size(d.mapPath)),
                                                                            plainWritten, documentBytes);
                     c.True(bytes.why, bytes.passed);
                     // What was saved reads back as the document.
                     OBJectKernel *k = nullptr;
                     OBJHANDLE root = 0;
                     _WNDRES &rec = d.record;
                     OBJectKernel *old = rec.kernel;
                     rec.kernel = nullptr;
                     std::string refused;
                     const int ok = ReadMapFileReporting(d.window, d.mapPath.c_str(), &root, &k, 1, &refused);
                     const Fingerprint read = FingerprintOf(k);
                     KernelDelete(k);
                     rec.kernel = old;
                     c.True("the saved document does not read: " + refused, ok == 1);
                     const bench::Verdict same = mapfile_bench::CheckDocument(read, d.saved);
                     c.True(same.why, same.passed);
                     return c.Result();
                 },
                 2.0, bench::Clock::Wall});

    // The reads: each of ours reads into a new kernel, deleted before the
    // next run (untimed); the last one is checked.
    OBJectKernel *readKernel = nullptr;
    int readStatus = 1;
    std::string readRefused;
    int64_t plainBytes = 0;
    double oursCached = 0, plainCached = 0;
    int coldRuns = 0, plainColdRuns = 0;
    const auto dropRead = [&] {
        KernelDelete(readKernel);
        readKernel = nullptr;
    };
    const auto readOurs = [&] {
        _WNDRES &rec = d.record;
        OBJectKernel *old = rec.kernel;
        rec.kernel = nullptr;
        OBJHANDLE root = 0;
        readStatus = ReadMapFileReporting(d.window, d.mapPath.c_str(), &root, &readKernel, 1, &readRefused);
        rec.kernel = old;
    };
    const auto checkRead = [&] {
        bench::Checker c;
        c.True("the read failed: " + readRefused, readStatus == 1);
        const bench::Verdict same = mapfile_bench::CheckDocument(FingerprintOf(readKernel), d.saved);
        c.True(same.why, same.passed);
        const bench::Verdict bytes = mapfile_bench::CheckBytes(documentBytes, plainBytes, documentBytes);
        c.True(bytes.why, bytes.passed);
        return c.Result();
    };
    // The first read: each side a new process on a file dropped from the
    // page cache; the check reads what the children sent.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string plainProgram = ProgramFolder() + "/mapfile_plain_read";
    ChildRun oursChild, plainChild;
    bench::Case first(
        "first read in a new process, cold / plain process, cold", nullptr, nullptr,
        [&] {
            bench::Checker c;
            c.True("our reading process failed or did not say so", oursChild.seconds > 0);
            c.True("our reading process did not read: " + oursChild.firstLine, oursChild.firstLine == "read");
            Fingerprint got;
            const bool tallied = bench::ReadLabelledNumbers(oursChild.rest, "tally", got.shapes, got.points,
                                                            got.xs, got.ys, got.hash);
            c.True("our reading process sent no tally", tallied);
            const bench::Verdict same = mapfile_bench::CheckDocument(got, d.saved);
            c.True(same.why, same.passed);
            long long plainRead = -1;
            c.True("the plain reading process failed: " + plainChild.firstLine,
                   plainChild.seconds > 0 &&
                       bench::ReadLabelledNumbers(plainChild.firstLine, "read", plainRead));
            const bench::Verdict bytes = mapfile_bench::CheckBytes(documentBytes, plainRead, documentBytes);
            c.True(bytes.why, bytes.passed);
            return c.Result();
        },
        2.0, bench::Clock::Wall);
    first.prepareOurs = [&] {
        dropRead();
        oursCached += evict(d.mapPath);
        ++coldRuns;
    };
    first.prepareReference = [&] {
        plainCached += evict(d.plainPath);
        ++plainColdRuns;
    };
    first.oursMeasured = [&] {
        oursChild = RunChild({self, "--first-read=" + d.mapPath.string()});
        return oursChild.seconds;
    };
    first.referenceMeasured = [&] {
        plainChild = RunChild({plainProgram, d.plainPath.string()});
        return plainChild.seconds;
    };
    first.minRunSeconds = 0; // every run starts from the disk
    harness.Run(first);
    bench::Case warmRead(
        "read warm / plain read warm", readOurs, [&] { plainBytes = PlainRead(d.plainPath); }, checkRead, 0,
        bench::Clock::Wall);
    warmRead.prepareOurs = [&] {
        dropRead();
        warm(d.mapPath);
    };
    warmRead.prepareReference = [&] { warm(d.plainPath); };
    harness.Run(warmRead);
    dropRead();
    std::printf(
        "first read: file synced and dropped from the page cache before each read (share still cached: "
        "document %.2f, plain %.2f); warm: file in the page cache, the plain read is a memory copy\n",
        coldRuns ? oursCached / coldRuns : 0.0, plainColdRuns ? plainCached / plainColdRuns : 0.0);
    return harness.Finish();
}
