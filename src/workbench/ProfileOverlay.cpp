/*
 * Answers profile reads from a map of laid-over values first and passes to the store only the keys
 * the map lacks. Reads and writes both ask Find, which looks up the address that Address builds
 * from section and key; OverlayInt and OverlayString file their values under the same address. A
 * write therefore reaches the store as long as its key has not been overlaid before.
 */
#include "workbench/ProfileOverlay.h"

#include <cctype>

// Without a separator, section "ab" with key "c" and section "a" with key "bc" would share one
// address.
std::string ProfileOverlay::Address(std::string_view section, std::string_view key) {
    // Sections and keys are case-insensitive; the separator cannot occur in either.
    std::string address;
    address.reserve(section.size() + key.size() + 1);
    for (const char c : section) {
        // std::tolower is undefined for negative values, which a plain char may hold, hence the
        // cast to unsigned char first.
        address.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    address.push_back('\n');
    for (const char c : key) {
        address.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return address;
}

const ProfileOverlay::Value* ProfileOverlay::Find(std::string_view section,
                                                  std::string_view key) const {
    // With nothing overlaid, the lookup ends before an address string is built.
    if (overlay_.empty()) {
        return nullptr;
    }
    const auto found = overlay_.find(Address(section, key));
    return found == overlay_.end() ? nullptr : &found->second;
}

void ProfileOverlay::OverlayInt(std::string_view section, std::string_view key, int32_t value) {
    overlay_[Address(section, key)] = value;
}

void ProfileOverlay::OverlayString(std::string_view section, std::string_view key,
                                   std::string_view value) {
    overlay_[Address(section, key)] = std::string(value);
}

int32_t ProfileOverlay::GetProfileInt(std::string_view section, std::string_view key,
                                      int32_t defaultValue) const {
    if (const Value* value = Find(section, key)) {
        // A laid-over string hides the stored number too: the caller gets its default and the
        // store is not asked.
        const auto* number = std::get_if<int32_t>(value);
        return number ? *number : defaultValue;
    }
    return store_.GetProfileInt(section, key, defaultValue);
}

std::string ProfileOverlay::GetProfileString(std::string_view section, std::string_view key,
                                             std::string_view defaultValue) const {
    if (const Value* value = Find(section, key)) {
        const auto* text = std::get_if<std::string>(value);
        return text ? *text : std::string(defaultValue);
    }
    return store_.GetProfileString(section, key, defaultValue);
}

bool ProfileOverlay::WriteProfileInt(std::string_view section, std::string_view key,
                                     int32_t value) {
    // The entry takes the kind being written, so an overlaid string becomes a number here and
    // GetProfileString then answers with its default.
    if (Find(section, key) != nullptr) {
        OverlayInt(section, key, value);
        return true;
    }
    return store_.WriteProfileInt(section, key, value);
}

bool ProfileOverlay::WriteProfileString(std::string_view section, std::string_view key,
                                        std::string_view value) {
    if (Find(section, key) != nullptr) {
        OverlayString(section, key, value);
        return true;
    }
    return store_.WriteProfileString(section, key, value);
}
