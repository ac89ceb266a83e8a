/*
 * Keeps one process-wide hook and runs a copy of it at each hold point, outside the slot's lock.
 */
#include "platform/hold_point.h"

#include "platform/hook_slot.h"

namespace {

HookSlot<HoldHook> &Hook()
{
    static HookSlot<HoldHook> hook;
    return hook;
}

} // namespace

HoldHook SetHoldHookForTesting(HoldHook hook) { return Hook().Exchange(std::move(hook)); }

void HoldPoint(const char *point, HANDLE stop)
{
    const HoldHook hook = Hook().Get();
    if (hook)
        hook(point, stop);
}
