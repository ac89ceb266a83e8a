// Lets tests stand for a machine out of memory: while a refusal is entered,
// GlobalAlloc asks it first and returns 0 for the sizes it refuses.
#pragma once

#include <cstddef>
#include <functional>

using GlobalAllocRefusal = std::function<bool(size_t bytes)>;
// Enters the refusal (an empty one removes it); returns the one entered
// before.
GlobalAllocRefusal SetGlobalAllocRefusalForTesting(GlobalAllocRefusal refuse);
