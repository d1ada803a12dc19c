/*
 * Drives the single pass page with clicks and key presses and checks what reaches the profile, and
 * when. A typical test seeds the profile, builds a page on it, acts, and compares stored keys with
 * kAbsent or kAbsentText, which tell an unwritten key from one holding 0. Two moments of storing
 * are kept apart: the mode buttons and the keep-streams box write at once, while the rates and the
 * amount wait for the page's Apply button. One test goes through the whole dialog to show that its
 * OK button does not stand in for Apply.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "CXvidAdvPageTestSupport.h"
#include "DialogTestSupport.h"
#include "codecdialogs/CXvidAdvSinglePass.h"
#include "codecdialogs/CXvidAdvanceOpt.h"
#include "codecdialogs/CXvidFeatureGroup.h"
#include "workbench/NumberedKey.h"
#include "workbench/ProfileKeys.h"

namespace {

namespace keys = profile_keys;
using Page = CXvidAdvSinglePass;

constexpr int32_t kAbsent = DialogWorld::kAbsent;
// Ordered by the stored mode value, so kModeButtons[c.mode] finds the button for modes 0, 1 and 2.
// Reordering the entries would break that lookup.
constexpr int kModeButtons[] = {Page::kStandardButton, Page::kSinglePassButton,
                                Page::kMultiRateButton};

class CXvidAdvSinglePassTest : public testing::Test {
protected:
    // Number 0 is the single target rate and 1 to 10 are the campaign rates, matching the numbers
    // the tests pass to BitRateKey. The campaign edits are indexed from zero, so number 10 reads
    // element 9.
    static QLineEdit* Rate(const CXvidAdvPage& page, int number) {
        return PageControl<QLineEdit>(
            page, number == 0 ? Page::kTargetRateEdit
                              : Page::kCampaignRateEdits.at(static_cast<size_t>(number - 1)));
    }
    static QComboBox* Amount(const Page& page) {
        return PageControl<QComboBox>(page, Page::kAmountList);
    }
    // Which fields the mode leaves open: the single target rate, the campaign's.
    static void ExpectOpen(const Page& page, bool target, bool campaign) {
        EXPECT_EQ(Rate(page, 0)->isEnabled(), target);
        EXPECT_EQ(Amount(page)->isEnabled(), campaign);
        for (int number = 1; number <= 10; ++number) {
            EXPECT_EQ(Rate(page, number)->isEnabled(), campaign) << "rate " << number;
        }
    }
    // Covers all eleven rate keys and the amount but not the mode, which changes on its own as
    // soon as a page opens from an empty profile or a mode button is clicked.
    void ExpectNoRatesStored() const {
        for (int number = 0; number <= 10; ++number) {
            EXPECT_EQ(StoredText(world, BitRateKey(number)), kAbsentText) << number;
        }
        EXPECT_EQ(world.StoredInt(keys::kSinglePassAmount), kAbsent);
    }

    DialogWorld world;
};

TEST_F(CXvidAdvSinglePassTest, OpensFromAnEmptyProfileInStandardModeAndStoresIt) {
    Page page(world.profile, nullptr);
    EXPECT_TRUE(PageControl<QAbstractButton>(page, Page::kStandardButton)->isChecked());
    EXPECT_EQ(PageControl<QAbstractButton>(page, Page::kMultiRateButton)->text(),
              "Multi Bit-Rate Testing(Format: x1, x2, ...,xn,n < 10)");
    // A rate without stored text shows 900000. That default is for display only until Apply, as
    // the check for absent keys at the end confirms.
    for (int number = 0; number <= 10; ++number) {
        EXPECT_EQ(Rate(page, number)->text(), "900000") << "rate " << number;
    }
    EXPECT_EQ(Amount(page)->currentText(), "1");
    EXPECT_EQ(Amount(page)->count(), 10);
    ExpectOpen(page, false, false);
    EXPECT_EQ(world.StoredInt(keys::kSinglePassMode), 0) << "opening stores the mode";
    ExpectNoRatesStored();
}

TEST_F(CXvidAdvSinglePassTest, OpensWithTheStoredModeAndRates) {
    // Only the first and last rate keys are seeded, so rate 1 must still fall back to 900000 while
    // rates 0 and 10 show their stored text.
    StoreText(world, BitRateKey(0), "64000");
    StoreText(world, BitRateKey(10), "2000000");
    // The amount is stored as the list index, not as the number shown: 4 selects the fifth entry,
    // whose text is "5".
    world.StoreInt(keys::kSinglePassAmount, 4);
    struct Case {
        int32_t mode;
        bool target, campaign;
    };
    for (const Case& c : {Case{1, true, false}, Case{2, false, true}, Case{0, false, false}}) {
        SCOPED_TRACE(c.mode);
        world.StoreInt(keys::kSinglePassMode, c.mode);
        Page page(world.profile, nullptr);
        EXPECT_TRUE(PageControl<QAbstractButton>(page, kModeButtons[c.mode])->isChecked());
        ExpectOpen(page, c.target, c.campaign);
        EXPECT_EQ(Rate(page, 0)->text(), "64000");
        EXPECT_EQ(Rate(page, 1)->text(), "900000");
        EXPECT_EQ(Rate(page, 10)->text(), "2000000");
        EXPECT_EQ(Amount(page)->currentText(), "5");
    }
}

TEST_F(CXvidAdvSinglePassTest, AStoredModeNoButtonStandsForChoosesNone) {
    // 5 lies outside kModeButtons, so this test loops over the buttons instead of indexing them by
    // the mode.
    world.StoreInt(keys::kSinglePassMode, 5);
    Page page(world.profile, nullptr);
    page.show();
    for (const int button : kModeButtons) {
        EXPECT_FALSE(PageControl<QAbstractButton>(page, button)->isChecked()) << button;
    }
    ExpectOpen(page, false, false);
    ClickOn(page, Page::kApplyButton);
    EXPECT_EQ(world.StoredInt(keys::kSinglePassMode), 5) << "Apply without a mode stores nothing";
    ExpectNoRatesStored();
}

TEST_F(CXvidAdvSinglePassTest, AModeButtonStoresItsModeAtOnce) {
    Page page(world.profile, nullptr);
    page.show();
    struct Case {
        int button;
        int32_t mode;
        bool target, campaign;
    };
    // The multi-rate button comes twice in a row to show that clicking the chosen mode again
    // neither clears it nor changes what is stored. The mode is also entered both from single pass
    // and from standard mode.
    for (const Case& c : {Case{Page::kSinglePassButton, 1, true, false},
                          Case{Page::kMultiRateButton, 2, false, true},
                          Case{Page::kMultiRateButton, 2, false, true},
                          Case{Page::kStandardButton, 0, false, false},
                          Case{Page::kMultiRateButton, 2, false, true}}) {
        SCOPED_TRACE(c.button);
        ClickOn(page, c.button);
        EXPECT_EQ(world.StoredInt(keys::kSinglePassMode), c.mode);
        ExpectOpen(page, c.target, c.campaign);
    }
    ExpectNoRatesStored();
}

TEST_F(CXvidAdvSinglePassTest, ApplyInStandardModeStoresTheModeAlone) {
    world.StoreInt(keys::kSinglePassMode, 1);
    Page page(world.profile, nullptr);
    page.show();
    // The target rate is open only in single pass mode, so the typing has to come before the
    // switch to standard mode. Apply must then leave this text unstored.
    TypeOver(Rate(page, 0), "64000");
    ClickOn(page, Page::kStandardButton);
    // The click has already stored 0. Putting 1 back makes a write by Apply itself visible;
    // without this line the check for 0 would pass even if Apply stored nothing.
    world.StoreInt(keys::kSinglePassMode, 1);
    ClickOn(page, Page::kApplyButton);
    EXPECT_EQ(world.StoredInt(keys::kSinglePassMode), 0);
    ExpectNoRatesStored();
}

TEST_F(CXvidAdvSinglePassTest, ApplyInSinglePassModeStoresTheTargetRateAsTyped) {
    Page page(world.profile, nullptr);
    page.show();
    ClickOn(page, Page::kSinglePassButton);
    TypeOver(Rate(page, 0), "64 kbit");
    // Replaces the 1 stored by the click, so the 1 found afterwards can only come from Apply.
    world.StoreInt(keys::kSinglePassMode, 0);
    ClickOn(page, Page::kApplyButton);
    EXPECT_EQ(world.StoredInt(keys::kSinglePassMode), 1);
    EXPECT_EQ(StoredText(world, BitRateKey(0)), "64 kbit");
    for (int number = 1; number <= 10; ++number) {
        EXPECT_EQ(StoredText(world, BitRateKey(number)), kAbsentText) << number;
    }
    EXPECT_EQ(world.StoredInt(keys::kSinglePassAmount), kAbsent);
}

TEST_F(CXvidAdvSinglePassTest, ApplyInCampaignModeStoresTheAmountAndAllTenRates) {
    struct Case {
        QString amount;  // chosen from the list, or typed
        bool typed;
        // Index of the matching list entry, one below the number shown, or -1 when the text
        // matches no entry.
        int32_t stored;
    };
    for (const Case& c : {Case{"3", false, 2}, Case{"10", false, 9}, Case{"7", true, 6},
                          Case{"12", true, -1}, Case{"", true, -1}}) {
        SCOPED_TRACE(c.amount.toStdString());
        // Each case gets its own profile, because values stored by one case would otherwise
        // satisfy the checks of the next and hide a missing write.
        DialogWorld fresh;
        Page page(fresh.profile, nullptr);
        page.show();
        ClickOn(page, Page::kMultiRateButton);
        if (c.typed) {
            // The list is editable, so typed text goes in through its line edit. "7" matches an
            // entry and is stored as 6, while "12" and the empty text match none and give -1.
            TypeOver(Amount(page)->lineEdit(), c.amount);
        } else {
            SelectEntry(Amount(page), c.amount);
        }
        TypeOver(Rate(page, 1), "100000");
        TypeOver(Rate(page, 10), "1000000");
        ClickOn(page, Page::kApplyButton);
        EXPECT_EQ(fresh.StoredInt(keys::kSinglePassAmount), c.stored);
        EXPECT_EQ(fresh.StoredInt(keys::kSinglePassMode), 2);
        EXPECT_EQ(StoredText(fresh, BitRateKey(1)), "100000");
        // Rates that were not typed over are stored as well, with the default text they show, so
        // the campaign keys have no gaps.
        for (int number = 2; number <= 9; ++number) {
            EXPECT_EQ(StoredText(fresh, BitRateKey(number)), "900000") << number;
        }
        EXPECT_EQ(StoredText(fresh, BitRateKey(10)), "1000000");
        EXPECT_EQ(StoredText(fresh, BitRateKey(0)), kAbsentText);
    }
}

TEST_F(CXvidAdvSinglePassTest, ConfirmingTheDialogWithoutApplyKeepsTheOldRates) {
    StoreText(world, BitRateKey(1), "300000");
    CXvidAdvanceOpt dialog(world.Services());
    dialog.show();
    const CXvidAdvPage& page = ClickTab(dialog, CXvidFeatureGroup::kSinglePass);
    ClickOn(page, Page::kMultiRateButton);
    TypeOver(Rate(page, 1), "450000");
    // Button 1 confirms the dialog. The page's own Apply was not clicked, so the typed 450000 is
    // dropped and 300000 stays.
    ClickButton(dialog.Control<QPushButton>(1));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(StoredText(world, BitRateKey(1)), "300000");
    EXPECT_EQ(StoredText(world, BitRateKey(2)), kAbsentText);
    EXPECT_EQ(world.StoredInt(keys::kSinglePassMode), 2) << "the click stored the mode";
}

}  // namespace

namespace {

TEST_F(CXvidAdvSinglePassTest, KeepingEveryRunsStreamShowsWhatIsStoredAndIsStoredAtOnce) {
    // kAbsent has to come first, because the passes share one profile and nothing here removes a
    // key once it is written.
    for (const int32_t stored : {kAbsent, 0, 1}) {
        SCOPED_TRACE(stored);
        if (stored != kAbsent) {
            world.StoreInt(keys::kKeepStreams, stored);
        }
        Page page(world.profile, nullptr);
        page.show();
        auto* keep = PageControl<QAbstractButton>(page, Page::kKeepStreamsCheck);
        EXPECT_EQ(keep->isChecked(), stored == 1);
        EXPECT_EQ(keep->accessibleName(), "Keep the stream of every run");
        ClickOn(page, Page::kKeepStreamsCheck);
        // An absent or 0 value opens unticked, so the first click stores 1 and the second 0. A
        // stored 1 opens ticked, so the clicks store 0 and then 1.
        EXPECT_EQ(world.StoredInt(keys::kKeepStreams), stored == 1 ? 0 : 1);
        // Whatever the mode, and without "Apply".
        ClickOn(page, Page::kMultiRateButton);
        ClickOn(page, Page::kKeepStreamsCheck);
        EXPECT_EQ(world.StoredInt(keys::kKeepStreams), stored == 1 ? 1 : 0);
    }
}

}  // namespace
