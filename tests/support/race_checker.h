// Test programs that the race checker (ThreadSanitizer) runs.
#pragma once

#include <QThreadPool>

namespace test_support {

// Whether this build runs under the race checker.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kRaceChecked = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kRaceChecked = true;
#else
inline constexpr bool kRaceChecked = false;
#endif
#else
inline constexpr bool kRaceChecked = false;
#endif

// Qt splits its own large fills and image conversions (the widget's, the
// scroll bars', the copies the tests make) into pieces that its shared
// thread pool runs. The pool's threads keep their own lists under Qt's
// mutex, which the race checker cannot see, and as Qt's internals have no
// symbols, its reports about them name nothing a suppression could name:
// under the checker the pool keeps a single thread, never retired, so that
// no two of its threads meet. Elsewhere this does nothing.
inline void KeepQtPoolToOneThreadWhenRaceChecked()
{
    if (kRaceChecked) {
        QThreadPool::globalInstance()->setExpiryTimeout(-1);
        QThreadPool::globalInstance()->setMaxThreadCount(1);
    }
}

} // namespace test_support
