/*
 * Keeps, per window, a nesting depth and a queue of handlers that came while it was busy. When the
 * outermost handler ends, a zero timer is posted to run the next one, whose end posts the one
 * after. All functions share one map, and a window's entry goes when the window is destroyed.
 */
#include "platform/input_turns.h"

#include <QObject>
#include <QTimer>

#include <deque>
#include <map>

namespace {

struct WindowInput {
    int depth = 0;
    // Set from posting the timer until it fires, so that a window has at most one outstanding.
    bool runPosted = false;
    std::deque<std::function<void()>> waiting;
};

// Only the GUI thread handles input.
std::map<const QObject *, WindowInput> &Windows()
{
    static std::map<const QObject *, WindowInput> windows;
    return windows;
}

void RunNextWaiting(QObject *window);

// The next waiting input runs from the event loop once the one under way has
// returned, never from inside it.
void PostNextWaiting(QObject *window, WindowInput &input)
{
    if (input.runPosted || input.waiting.empty())
        return;
    input.runPosted = true;
    QTimer::singleShot(0, window, [window] { RunNextWaiting(window); });
}

void Run(QObject *window, const std::function<void()> &handle)
{
    ++Windows()[window].depth;
    // A destructor does this so that the depth also falls when handle throws.
    struct End {
        QObject *window;
        ~End()
        {
            // The window may have gone while its input was handled.
            const auto it = Windows().find(window);
            if (it != Windows().end() && --it->second.depth == 0)
                PostNextWaiting(window, it->second);
        }
    } end{window};
    handle();
}

void RunNextWaiting(QObject *window)
{
    const auto it = Windows().find(window);
    if (it == Windows().end())
        return;
    WindowInput &input = it->second;
    input.runPosted = false;
    if (input.depth > 0 || input.waiting.empty())
        return;
    // Moved out before the call, since the handler may queue more input or destroy the window and
    // this deque with it.
    const std::function<void()> next = std::move(input.waiting.front());
    input.waiting.pop_front();
    Run(window, next);
}

} // namespace

void HandleInputInTurn(QObject *window, std::function<void()> handle)
{
    if (!window) {
        handle();
        return;
    }
    auto [it, added] = Windows().try_emplace(window);
    if (added)
        QObject::connect(window, &QObject::destroyed, [window] { Windows().erase(window); });
    // A non-empty queue holds new input back even at depth 0, between a handler's end and the
    // timer; otherwise it would overtake what waits.
    if (it->second.depth > 0 || !it->second.waiting.empty()) {
        it->second.waiting.push_back(std::move(handle));
        return;
    }
    Run(window, handle);
}

bool InputPending(const QObject *window)
{
    const auto it = Windows().find(window);
    return it != Windows().end() && (it->second.depth > 0 || !it->second.waiting.empty());
}
