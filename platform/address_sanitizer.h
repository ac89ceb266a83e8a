// Whether this translation unit is compiled with AddressSanitizer: GCC says
// so by a macro, clang by a feature test. Code that recycles memory itself
// (pools, free lists) hands it to the heap instead, so that a stale pointer
// is reported; long tests run fewer rounds.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define MAP_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MAP_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef MAP_ADDRESS_SANITIZER
#define MAP_ADDRESS_SANITIZER 0
#endif
