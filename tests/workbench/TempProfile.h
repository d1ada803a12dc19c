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

    // A campaign of six runs: GOP structures "IBBPBBPBBPBB" (whole sequence) and "IPPP"
    // (length 4), each at 20000, 80000 and 640000 bits per second.
    void SetTwoGopsAtThreeRates() {
        SetInt(profile_keys::kSinglePassMode, 2);
        SetInt(profile_keys::kSinglePassAmount, 2);
        SetText("SINGLE PASS BR1", "20000");
        SetText("SINGLE PASS BR2", "80000");
        SetText("SINGLE PASS BR3", "640000");
        SetInt(profile_keys::kGopStructMode, 1);
        SetInt(profile_keys::kGopTestingAmount, 1);
        SetText("GOP STRUCT FORMAT2", "IPPP");
        SetInt("MAX FRAMES IN GOP 2", 4);
    }
};
