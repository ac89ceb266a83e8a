#include "platform/diagnostics.h"

#include "platform/hook_slot.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

HookSlot<InternalErrorSink> &currentSink()
{
    static HookSlot<InternalErrorSink> sink;
    return sink;
}

} // namespace

void ReportInternalError(std::string_view text)
{
    const InternalErrorSink sink = currentSink().Get();
    if (sink) {
        sink(text);
        return;
    }
    static const bool toStderr = std::getenv("MAP_INTERNAL_ERRORS") != nullptr;
    if (toStderr)
        std::fprintf(stderr, "internal error: %.*s\n", int(text.size()), text.data());
}

InternalErrorSink SetInternalErrorSink(InternalErrorSink sink)
{
    return currentSink().Exchange(std::move(sink));
}
