// An automation object made for a test, released when the test ends.
#pragma once

template <class T>
struct Made {
    Made() : object(new T) {}
    ~Made() { object->Release(); }
    Made(const Made &) = delete;
    Made &operator=(const Made &) = delete;
    T *operator->() const { return object; }
    T *object;
};
