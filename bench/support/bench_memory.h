// Peak memory of one step, each side measured in a process of its own: the
// benchmark starts itself again with an argument that names the side, the
// child makes its inputs, notes its resident memory, runs the step once and
// prints how far its peak rose above that ("peak-rise-kib N"); the parent
// reads the figure. A peak is the process's largest resident set, which only
// a new process starts afresh.
#pragma once

#include "bench/support/bench_harness.h"
#include "tests/support/peak_memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace bench {

// The process's resident memory now, in KiB.
inline long ResidentKiB()
{
    long pages = 0, resident = 0;
    if (std::FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// In the child: runs the step and prints its rise; the child's exit status.
template <typename Step>
int PrintPeakRise(Step &&step)
{
    const long before = ResidentKiB();
    const bool ok = step();
    const long peak = PeakKiB();
    std::printf("peak-rise-kib %ld\n", ok ? peak - before : -1L);
    std::fflush(stdout);
    return ok ? 0 : 1;
}

// This program's file, to start it again.
inline std::string SelfProgram()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

// In the parent: runs the program with the arguments and reads the rise it
// printed; -1 when it failed or printed none.
inline long ChildPeakRiseKiB(const std::vector<std::string> &arguments)
{
    std::string command;
    for (const std::string &a : arguments) {
        command += " '";
        for (const char c : a)
            command += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += "'";
    }
    std::FILE *out = popen(command.c_str() + 1, "r");
    if (!out)
        return -1;
    long rise = -1;
    char line[256];
    while (std::fgets(line, sizeof line, out))
        bench::ReadLabelledNumbers(std::string_view(line, std::strcspn(line, "\n")), "peak-rise-kib", rise);
    const int status = pclose(out);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? rise : -1;
}

// "peak memory of the step above its start: ours 12.3 MB, <reference> 4.5 MB
// (2.73 times)", a figure and a ratio for each reference in turn.
inline std::string PeakLine(const std::string &step, long oursKiB,
                            const std::vector<std::pair<std::string, long>> &references)
{
    bool measured = oursKiB >= 0;
    for (const auto &[name, kib] : references)
        measured = measured && kib >= 0;
    if (!measured)
        return "peak memory of " + step + ": not measured (a measuring process failed)";
    char text[400];
    std::snprintf(text, sizeof text, "peak memory of %s above its start: ours %.1f MB", step.c_str(),
                  oursKiB / 1024.0);
    std::string line = text;
    for (const auto &[name, kib] : references) {
        // No ratio against a rise of nothing.
        if (kib > 0)
            std::snprintf(text, sizeof text, ", %s %.1f MB (%.2f times)", name.c_str(), kib / 1024.0,
                          double(oursKiB) / double(kib));
        else
            std::snprintf(text, sizeof text, ", %s %.1f MB", name.c_str(), kib / 1024.0);
        line += text;
    }
    return line;
}

inline std::string PeakLine(const std::string &step, long oursKiB, const std::string &reference,
                            long referenceKiB)
{
    return PeakLine(step, oursKiB, {{reference, referenceKiB}});
}

} // namespace bench
