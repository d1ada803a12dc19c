#pragma once

#include <cstdint>
#include <functional>

// Milliseconds from any fixed start, by which a job's form paces its refreshes during a
// run. The window reads the steady clock; a test hands in one it moves on by hand, so what
// the form shows during a run does not depend on how fast the machine codes a picture.
using RefreshClock = std::function<int64_t()>;

RefreshClock SteadyRefreshClock();
