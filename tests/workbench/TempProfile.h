#pragma once

#include <QTemporaryDir>
#include <string>

#include "settings/ProfileStore.h"
#include "workbench/ProfileKeys.h"
#include "workbench/ProfileOverlay.h"

// A profile of its own in a fresh folder, removed with the object.
struct TempProfile {
    QTemporaryDir dir;
    ProfileStore store{dir.filePath("profile.json").toStdString()};
    ProfileOverlay overlay{store};

    void SetInt(std::string_view key, int32_t value) {
        store.WriteProfileInt(profile_keys::kAdvanceSection, key, value);
    }
    void SetText(std::string_view key, std::string_view value) {
        store.WriteProfileString(profile_keys::kAdvanceSection, key, value);
    }
    std::string Folder() const { return dir.path().toStdString(); }
};
