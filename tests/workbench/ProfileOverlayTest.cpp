/*
 * Shows that values laid over a profile hide the stored ones without changing them, while other
 * keys pass straight through to the store. The tests read the same key both through the overlay
 * and from the store beneath it, and the difference between the two answers is the proof.
 */
#include <gtest/gtest.h>

#include "workbench/ProfileOverlay.h"
#include "workbench/TempProfile.h"

namespace {

TEST(ProfileOverlay, OverlaidValuesAnswerReadsInAnyLetterCaseAndNeverReachTheStore) {
    TempProfile profile;
    // The stored values differ from those laid over them, so each answer tells which layer it came
    // from.
    profile.SetInt("SINGLE PASS MODE", 0);
    profile.SetText("SINGLE PASS BR0", "90000");
    ProfileOverlay& overlay = profile.overlay;
    overlay.OverlayInt("XVID Advance Opt", "SINGLE PASS MODE", 1);
    overlay.OverlayString("XVID Advance Opt", "SINGLE PASS BR0", "250000");

    EXPECT_EQ(overlay.GetProfileInt("xvid advance opt", "single pass mode", 7), 1);
    EXPECT_EQ(overlay.GetProfileString("XVID ADVANCE OPT", "Single Pass BR0", "x"), "250000");
    // A value of the other kind answers the default, as in the store.
    EXPECT_EQ(overlay.GetProfileInt("XVID Advance Opt", "SINGLE PASS BR0", 7), 7);
    EXPECT_EQ(overlay.GetProfileString("XVID Advance Opt", "SINGLE PASS MODE", "d"), "d");

    // Writing to an overlaid key changes the overlay alone: it now answers 2 while the store still
    // answers 0, not the default 9.
    overlay.WriteProfileInt("XVID Advance Opt", "SINGLE PASS MODE", 2);
    EXPECT_EQ(overlay.GetProfileInt("XVID Advance Opt", "SINGLE PASS MODE", 0), 2);
    EXPECT_EQ(profile.store.GetProfileInt("XVID Advance Opt", "SINGLE PASS MODE", 9), 0);
    EXPECT_EQ(profile.store.GetProfileString("XVID Advance Opt", "SINGLE PASS BR0", ""), "90000");
}

TEST(ProfileOverlay, OtherKeysAreTheStoreItself) {
    TempProfile profile;
    ProfileOverlay& overlay = profile.overlay;
    overlay.OverlayInt("XVID Advance Opt", "SHOW AVGBR", 1);
    EXPECT_EQ(overlay.GetProfileInt("XVID Advance Opt", "SHOW INPUT", 5), 5);
    // This key has no overlay, so the write lands in the store and both layers read it back.
    overlay.WriteProfileString("Kestrova", "Dst File", "/tmp/x.mp4");
    EXPECT_EQ(profile.store.GetProfileString("Kestrova", "Dst File", ""), "/tmp/x.mp4");
    EXPECT_EQ(overlay.GetProfileString("Kestrova", "Dst File", ""), "/tmp/x.mp4");
}

}  // namespace
