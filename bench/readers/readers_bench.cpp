// The editor's buffered readers against plain reads of the same 256 MB
// file: TASCReader.ReadLine against lines cut out of the whole file read in
// one fread call, TBinReader.ReadDouble against the doubles of the whole
// file read in one call. The references read into a buffer allocated
// before the clocks start. The file is made in a temporary folder and
// deleted at the end. Wall time: the runs read a file (from the page cache
// after the warm-up). Checked: the same lines with the same text (the text
// hashed in a run of each side outside the clock), the same doubles with
// the same bits of their sum.
// Run: build/<config>/bench/readers/readers [--rounds=N] [--filter=TEXT]
#include "bench/readers/readers_checks.h"
#include "bench/support/bench_harness.h"
#include "editor/shell/support/asc_reader.h"
#include "editor/shell/support/bin_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using readers_bench::Seen;

constexpr int64_t kReadersFileSize = int64_t(256) << 20;

// Lines of 1-120 characters, like the delimited and markup files the
// readers serve.
bool MakeReadersFile(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> length(1, 120);
    std::string line;
    int64_t written = 0;
    while (written < kReadersFileSize) {
        line.assign(size_t(length(rng)), 'x');
        for (size_t i = 0; i < line.size(); i += 7)
            line[i] = char('0' + i % 10);
        line += '\n';
        written += int64_t(std::fwrite(line.data(), 1, line.size(), f));
    }
    return std::fclose(f) == 0;
}

// The whole file in one call into buffer (sized beforehand); its length.
size_t ReadWhole(const std::string &path, std::vector<char> &buffer)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    const size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
    std::fclose(f);
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    bench::Harness harness("readers: our time / the plain read's", argc, argv);
    if (harness.BadArguments())
        return 1;
    std::string folder = (std::filesystem::temp_directory_path() / "readers_bench.XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        std::perror("readers bench: temporary folder");
        return 1;
    }
    const std::string file = folder + "/lines.txt";
    if (!MakeReadersFile(file)) {
        std::perror("readers bench: test file");
        std::filesystem::remove_all(folder);
        return 1;
    }
    std::vector<char> buffer(size_t(std::filesystem::file_size(file)) + 1);

    // Each side's lines: counted in the timed runs (hash left out), counted
    // and hashed in a run outside the clock for the check.
    const auto oursLines = [&file](Seen &seen, bool hash) {
        seen = {};
        TASCReader reader;
        if (!reader.Open(file))
            return;
        std::string line;
        while (!reader.Eof()) {
            reader.ReadLine(line);
            hash ? seen.AddLine(line) : seen.CountLine(line);
        }
    };
    const auto plainLines = [&file, &buffer](Seen &seen, bool hash) {
        seen = {};
        const size_t n = ReadWhole(file, buffer);
        std::string line;
        const char *p = buffer.data(), *end = p + n;
        while (p < end) {
            const char *q = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            if (!q)
                q = end;
            line.assign(p, size_t(q - p));
            hash ? seen.AddLine(line) : seen.CountLine(line);
            p = q + 1;
        }
    };
    Seen oursCounted, plainCounted;
    harness.Run({"TASCReader.ReadLine / lines of one fread", [&] { oursLines(oursCounted, false); },
                 [&] { plainLines(plainCounted, false); },
                 [&] {
                     bench::Verdict counted = readers_bench::CheckLines(oursCounted, plainCounted);
                     if (!counted.passed)
                         return counted;
                     Seen oursHashed, plainHashed;
                     oursLines(oursHashed, true);
                     plainLines(plainHashed, true);
                     return readers_bench::CheckLines(oursHashed, plainHashed);
                 },
                 1.5, bench::Clock::Wall});

    // Both sides sum in locals and store the figures once at the end: a
    // field of the captured record updated in a loop that may call out (the
    // reader's refill) stays in memory, and its store and reload each time
    // would cost more than the reading timed here.
    Seen oursDoubles, plainDoubles;
    harness.Run({"TBinReader.ReadDouble / doubles of one fread",
                 [&] {
                     oursDoubles = {};
                     TBinReader reader;
                     if (!reader.Open(file))
                         return;
                     double value = 0, sum = 0;
                     int64_t items = 0;
                     while (reader.ReadDouble(value)) {
                         sum += value;
                         ++items;
                     }
                     oursDoubles.sum = sum;
                     oursDoubles.items = items;
                 },
                 [&] {
                     plainDoubles = {};
                     const size_t n = ReadWhole(file, buffer) / sizeof(double);
                     double sum = 0;
                     for (size_t i = 0; i < n; ++i) {
                         double value = 0;
                         std::memcpy(&value, buffer.data() + i * sizeof value, sizeof value);
                         sum += value;
                     }
                     plainDoubles.sum = sum;
                     plainDoubles.items = int64_t(n);
                 },
                 [&] { return readers_bench::CheckDoubles(oursDoubles, plainDoubles); }, 1.5,
                 bench::Clock::Wall});

    std::filesystem::remove_all(folder);
    return harness.Finish();
}
