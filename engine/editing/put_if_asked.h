// The window-level entry points hand their answers back through pointers
// that the caller may leave null when it does not want that answer.
#pragma once

#include <type_traits>

template <class T>
void PutIfAsked(T *out, std::type_identity_t<T> value)
{
    if (out)
        *out = value;
}
