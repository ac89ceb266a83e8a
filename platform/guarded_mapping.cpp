#include "platform/guarded_mapping.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace {

// The guarded ranges, read by the signal handler without a lock: a slot is
// claimed by its end going from 0 to the range's end after its start is set.
struct Guard {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> damaged{false};
};
constexpr int kGuards = 32;
Guard guards[kGuards];

struct sigaction previousAction;
std::once_flag installed;

void ForwardToPrevious(int signal, siginfo_t *info, void *context)
{
    if (previousAction.sa_flags & SA_SIGINFO) {
        if (previousAction.sa_sigaction) {
            previousAction.sa_sigaction(signal, info, context);
            return;
        }
    } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
        return;
    }
    // The default action: the fault comes again with it in place and ends
    // the process as it would have without the guard.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGBUS, &fallback, nullptr);
}

void OnBusError(int signal, siginfo_t *info, void *context)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr);
    for (Guard &guard : guards) {
        const std::uintptr_t end = guard.end.load(std::memory_order_acquire);
        const std::uintptr_t begin = guard.begin.load(std::memory_order_relaxed);
        if (end == 0 || address < begin || address >= end)
            continue;
        const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
        const std::uintptr_t from = address & ~(page - 1);
        // Zero pages over the rest of the mapping: the read that faulted
        // runs again and finds a zero, and so does every later one.
        if (mmap(reinterpret_cast<void *>(from), end - from, PROT_READ,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            guard.damaged.store(true, std::memory_order_relaxed);
            return;
        }
        break;
    }
    ForwardToPrevious(signal, info, context);
}

void InstallHandler()
{
    struct sigaction action = {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &previousAction);
}

} // namespace

GuardedMapping::GuardedMapping(int fd, std::size_t size)
{
    if (fd < 0 || size == 0)
        return;
    std::call_once(installed, InstallHandler);
    void *mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
    for (int i = 0; i < kGuards; ++i) {
        Guard &guard = guards[i];
        std::uintptr_t expected = 0;
        // Claimed by setting its end to a value no range ends at first.
        if (!guard.end.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
            continue;
        guard.damaged.store(false, std::memory_order_relaxed);
        guard.begin.store(begin, std::memory_order_relaxed);
        guard.end.store(begin + size, std::memory_order_release);
        data_ = static_cast<const char *>(mapped);
        size_ = size;
        slot_ = i;
        return;
    }
    // No guard is free: an unguarded mapping could end the process.
    munmap(mapped, size);
}

GuardedMapping::~GuardedMapping()
{
    if (!data_)
        return;
    // The guard goes first: the range may be given to another mapping as
    // soon as it is unmapped, whose faults are not this reader's.
    guards[slot_].end.store(0, std::memory_order_release);
    munmap(const_cast<char *>(data_), size_);
}

bool GuardedMapping::Damaged() const
{
    return slot_ >= 0 && guards[slot_].damaged.load(std::memory_order_relaxed);
}
