// A value worked out from the store and kept for the rest of a display pass
// on the calling thread: the painters ask the same question for every
// object they draw, and nothing changes the map while a pass runs.
#pragma once

#include "engine/editing/display_pass.h"

#include <cstdint>

// The value for a key: worked out (work()) outside a pass, and in a pass
// when the key or the pass differs from those it was kept for. Hold one
// per thread (thread_local): passes on other threads keep their own.
template <typename Key, typename Value>
class PresPassKept {
public:
    template <typename Work>
    Value Get(const Key &key, Work work)
    {
        const uint64_t pass = DisplayPassSerial();
        if (pass && pass == pass_ && key == key_)
            return value_;
        const Value value = work();
        if (pass) {
            pass_ = pass;
            key_ = key;
            value_ = value;
        }
        return value;
    }

private:
    uint64_t pass_ = 0;
    Key key_{};
    Value value_{};
};
