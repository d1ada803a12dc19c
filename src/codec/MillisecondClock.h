#pragma once

#include <chrono>

// Monotonic elapsed time in milliseconds, finer than the runtime's clock(), which on this
// platform counts processor time instead of elapsed time. Only differences are meaningful.
inline double MillisecondClock() {
    using Milliseconds = std::chrono::duration<double, std::milli>;
    return Milliseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
}
