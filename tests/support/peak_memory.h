// The process's peak memory so far (its largest resident set), in KiB: a
// test measures what a step costs as the rise of it around the step.
#pragma once

#include <sys/resource.h>

inline long PeakKiB()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
