#pragma once

#include <cstdint>

// Number of C++ allocations made by this process so far; the benchmark replaces the global
// operator new to count them.
uint64_t AllocationCount();
