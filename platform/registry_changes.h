#pragma once

#include <cstdint>

// A number that changes whenever a key or value of the registry is created,
// written or deleted, or the registry's folder changes. A reader may keep
// what it read for as long as the number stays the same.
uint64_t RegChangeCount();
