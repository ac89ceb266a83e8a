// The wait cursor shown while a long operation runs on the GUI thread: an
// object that shows it for its lifetime, so that every road out of the
// operation puts the cursor back. Nothing happens without an application
// object (a program that has no windows).
#pragma once

class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

    // Whether a wait cursor of this kind is showing at the moment.
    static bool Showing();
    // How many times one was shown in this process, so that a test can see
    // that an operation run to its end showed one.
    static int TimesShown();

private:
    bool shown_ = false;
};

// The arrow shown over a running wait cursor while a box or dialog waits for
// a person, for its lifetime: the wait cursor is the application's, and
// would otherwise stand over the box too. Nothing happens when no wait
// cursor shows.
class ArrowWhileAsking {
public:
    ArrowWhileAsking();
    ~ArrowWhileAsking();
    ArrowWhileAsking(const ArrowWhileAsking &) = delete;
    ArrowWhileAsking &operator=(const ArrowWhileAsking &) = delete;

private:
    bool shown_ = false;
};
