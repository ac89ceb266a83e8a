// Writes an operation's entry and exit lines to the trace log while the
// operation runs ("Entry : TPMap.DeleteLayer()", "Exit  : ..."); without an
// open log, or inside a TTraceQuiet, it costs one test.
#pragma once

#include "editor/shell/support/global.h"

// While one lives, the map operations' entry and exit lines are left out:
// a bulk operation (an import of many objects) writes its own lines, one
// entry and exit for the whole, not one pair per object it adds, and lets
// pending messages run in batches of its own instead of at every line.
class TTraceQuiet {
public:
    TTraceQuiet() { ++depth_; }
    ~TTraceQuiet() { --depth_; }
    TTraceQuiet(const TTraceQuiet &) = delete;
    TTraceQuiet &operator=(const TTraceQuiet &) = delete;
    static bool Active() { return depth_ > 0; }

private:
    static inline int depth_ = 0;
};

class TTraceScope {
public:
    explicit TTraceScope(const char *name)
        : name_(Global().Tracer() && !TTraceQuiet::Active() ? name : nullptr)
    {
        if (name_)
            Global().TraceEntry(name_);
    }
    ~TTraceScope()
    {
        if (name_)
            Global().TraceExit(name_);
    }
    TTraceScope(const TTraceScope &) = delete;
    TTraceScope &operator=(const TTraceScope &) = delete;

private:
    const char *name_;
};
