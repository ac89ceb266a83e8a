/*
 * Turns refused list operations into engine errors and gives a thread's spare list nodes back to
 * the heap. The list templates pass an operation name and a code; the code selects a reason, and
 * prefix, operation and reason become one message for EngineError. Separately, a thread-local
 * object flushes the spare nodes at thread end.
 */
#include "engine/polygon/dl_list.h"

#include <string>

#include "engine/polygon/engine_handlers.h"

namespace {

const char *ReasonText(int code)
{
    switch (code) {
    case NO_LIST:
        return "no list attached";
    case NO_LIST_OTHER:
        return "no list on other iter";
    case AC_ITER_LIST_OTHER:
        return "iter not allowed on other list";
    case SAME_LIST:
        return "same list not allowed";
    case NOT_SAME_LIST:
        return "must be same list";
    case ITER_GT_1:
        return "more then one iter";
    case ITER_GT_0:
        return "more then zero iter";
    case ITER_HITROOT:
        return "iter at root";
    case NO_ITEM:
        return "no item at current";
    case NO_NEXT:
        return "no next after current";
    case NO_PREV:
        return "no prev before current";
    case EMPTY:
        return "list is empty";
    case NOT_ALLOW:
        return "not allowed";
    case ITER_NEG:
        return "to much iters deleted";
    default:
        return "";
    }
}

// Callers go on to use the list or node without a check, so this must not return.
[[noreturn]] void Report(const char *prefix, const char *operation, const char *reason)
{
    std::string message = prefix;
    // No separator is added: removehead() with EMPTY gives "DL_List<Dtype>::removehead()list is
    // empty".
    message += operation;
    message += reason;
    EngineError(message.c_str(), "list error");
}

} // namespace

void ReportIterError(const char *operation, int code)
{
    // The iterator's routine has no text of its own for "more then zero iter".
    Report("DL_Iter<Dtype>::", operation, code == ITER_GT_0 ? "" : ReasonText(code));
}

void ReportListError(const char *operation, int code)
{
    const bool hasText = code == ITER_GT_0 || code == EMPTY;
    Report("DL_List<Dtype>::", operation, hasText ? ReasonText(code) : "");
}

void ReportListDestroyedWithIterators() { EngineError("DL_List::~DL_List()\n_iterlevel > 0 ", "list error"); }

// Stacks differ by node size alone, so this one serves lists of other pointer types too.
void FlushListNodes() { dl_list_detail::FlushNodes<sizeof(DL_Node<void *>)>(); }

void KeepListNodes()
{
    // Made on the first operation of the thread, so that the thread hands the
    // nodes back when it ends.
    thread_local struct Flusher {
        // The stack has no destructor of its own, so it is still usable here.
        ~Flusher() { FlushListNodes(); }
    } flusher;
}
