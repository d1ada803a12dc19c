#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "settings/ProfileStore.h"

// The profile as a job sees it: the store, with values set for one invocation laid over
// it. An overlaid value answers every read of its key in place of the store, and writes to
// an overlaid key change only the overlay, so an invocation never changes the profile
// through a value it was given. Without overlaid values it is the store itself.
class ProfileOverlay {
public:
    explicit ProfileOverlay(ProfileStore& store) : store_(store) {}

    void OverlayInt(std::string_view section, std::string_view key, int32_t value);
    void OverlayString(std::string_view section, std::string_view key, std::string_view value);

    // Same rules as the store: the default when the value is absent or of the other kind.
    int32_t GetProfileInt(std::string_view section, std::string_view key,
                          int32_t defaultValue) const;
    std::string GetProfileString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const;
    bool WriteProfileInt(std::string_view section, std::string_view key, int32_t value);
    bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value);

    ProfileStore& store() { return store_; }

private:
    using Value = std::variant<int32_t, std::string>;
    static std::string Address(std::string_view section, std::string_view key);
    const Value* Find(std::string_view section, std::string_view key) const;

    ProfileStore& store_;
    std::map<std::string, Value> overlay_;
};
