// Entry points hand their answers and failures back through pointers that
// the caller may leave null when it does not want them.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

template <class T>
void PutIfAsked(T *out, std::type_identity_t<T> value)
{
    if (out)
        *out = std::move(value);
}

// Copies at most room characters of the text into out and ends them with a
// zero; the bytes after it stay as they were.
inline void PutCut(char *out, size_t room, const char *text)
{
    const size_t n = strnlen(text, room);
    std::memcpy(out, text, n);
    out[n] = '\0';
}
