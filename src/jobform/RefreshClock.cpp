/*
 * Reads a monotonic clock in whole milliseconds, so a change of the system time cannot disturb
 * intervals between readings.
 */
#include "jobform/RefreshClock.h"

#include <chrono>

RefreshClock SteadyRefreshClock() {
    return [] {
        using std::chrono::duration_cast;
        using std::chrono::milliseconds;
        using std::chrono::steady_clock;
        return static_cast<int64_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    };
}
