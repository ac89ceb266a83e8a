// A process-wide replaceable callback: a test's stand-in for a dialog, or a
// sink that takes reports. It is swapped and read under a lock; a caller runs
// the copy it read outside the lock, so that the callback may itself swap
// callbacks or call back in.
#pragma once

#include <mutex>
#include <utility>

template <class Hook>
class HookSlot {
public:
    // Installs hook (an empty one removes it); returns the previous one.
    Hook Exchange(Hook hook)
    {
        std::lock_guard lock(mutex_);
        return std::exchange(hook_, std::move(hook));
    }

    Hook Get() const
    {
        std::lock_guard lock(mutex_);
        return hook_;
    }

private:
    mutable std::mutex mutex_;
    Hook hook_;
};
