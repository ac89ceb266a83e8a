// The user's input to a window is handled one piece at a time, in the order
// it came. Handling a click or a key can let pending events run (a trace
// line, a progress message, the wait for a drawing thread); a second click
// or key that ran inside the first would act on a half-done operation, so it
// waits until the first has been handled.
#pragma once

#include <functional>

class QObject;

// Runs `handle` at once when no input of `window` is being handled and none
// waits; otherwise queues it behind them, to run when the input under way has
// been handled. Input of another window (a dialog opened while a click is
// handled) is not held back. What still waits when `window` goes is dropped.
void HandleInputInTurn(QObject *window, std::function<void()> handle);

// Whether input of `window` is being handled or waits.
bool InputPending(const QObject *window);
