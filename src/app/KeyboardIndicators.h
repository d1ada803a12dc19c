#pragma once

#include <optional>

// The lock keys' states as the windowing system reports them.
struct LockKeyStates {
    bool capsLock = false;
    bool numLock = false;
    bool scrollLock = false;
};

// Empty where the platform does not tell (for instance without an X11 display).
std::optional<LockKeyStates> QueryLockKeyStates();
