#pragma once

#include <ctime>

// The calling thread's processor time in seconds, user and system: every call a benchmark
// times runs on it, and unlike the wall clock it does not grow while other work on a shared
// machine runs.
inline double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
