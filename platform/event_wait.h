// A wait that lets the program live: pending and arriving events (timers,
// paints, input) are processed in a nested event loop until a one-shot
// timer of the interval has fired.
#pragma once

// Returns once the timer fired; an interval of 0 or less processes what is
// pending and returns. Needs an application object; without one it returns
// at once.
void ProcessEventsFor(int milliseconds);
