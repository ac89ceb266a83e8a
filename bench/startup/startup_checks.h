// What the start-up benchmark checks: every start of the editor printed its
// start-up pause and exited cleanly, every bare window painted and exited,
// and a start watched through the test read-out painted its first map, the
// fixture's.
#pragma once

#include "bench/support/bench_harness.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace startup_bench {

// The starts of each side so far and those that failed (no exit code 0
// within the time allowed; for the editor also no "startup-pause-ms").
struct Starts {
    int64_t editor = 0, editorFailed = 0, bare = 0, bareFailed = 0;
};

// Whether the read-out (the editor's test read-out file, as written when
// the first map was painted) shows the first map painted, in a main window
// whose caption names document (the fixture's name), and is complete.
inline bench::Verdict CheckReadout(const std::string &readout, const std::string &document)
{
    bool painted = false, titled = false, ended = false;
    std::istringstream lines(readout);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "painted") {
            int value = 0;
            painted = bool(fields >> value) && value == 1;
        } else if (key == "title") {
            titled = line.find(document) != std::string::npos;
        } else if (key == "end") {
            ended = true;
        }
    }
    bench::Checker c;
    c.True("the read-out is not complete (no \"end\")", ended);
    c.True("the read-out does not show the first map painted", painted);
    c.True("the main window's caption does not name " + document, titled);
    return c.Result();
}

inline bench::Verdict CheckStarts(const Starts &starts)
{
    bench::Checker c;
    c.True("the editor was not started", starts.editor > 0)
        .True("the bare window was not started", starts.bare > 0);
    c.Equal("editor starts that failed or printed no start-up pause", starts.editorFailed, 0);
    c.Equal("bare window starts that failed", starts.bareFailed, 0);
    return c.Result();
}

} // namespace startup_bench
