/*
 * Checks the page on which ten picture patterns, each with a length, are edited beside a testing
 * amount. The adaptive button closes those fields and the other mode button opens them, and
 * neither touches the profile. Only Apply writes: the mode alone when adaptive, otherwise the
 * mode, the amount and all ten rows. Rows count from 1 both in the helpers here and in the
 * numbered profile keys, so row 6 on the page is compared with the keys made for 6.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "CXvidAdvPageTestSupport.h"
#include "DialogTestSupport.h"
#include "codecdialogs/CXvidAdvGopStruct.h"
#include "workbench/NumberedKey.h"
#include "workbench/ProfileKeys.h"

namespace {

namespace keys = profile_keys;
using Page = CXvidAdvGopStruct;

class CXvidAdvGopStructTest : public testing::Test {
protected:
    // Row 1 to 10 of the patterns.
    static QLineEdit* Pattern(const Page& page, int row) {
        // The table counts from 0, so row 6 is found at index 5. Row 0 would wrap round to a huge
        // index, which the range check of at() refuses.
        return PageControl<QLineEdit>(page, Page::kPatternEdits.at(static_cast<size_t>(row - 1)));
    }
    static QComboBox* Length(const Page& page, int row) {
        return PageControl<QComboBox>(page, Page::kLengthLists.at(static_cast<size_t>(row - 1)));
    }
    static QComboBox* Amount(const Page& page) {
        return PageControl<QComboBox>(page, Page::kAmountList);
    }
    // The amount, the ten patterns and the ten lengths open together or not at all.
    static void ExpectPatternsOpen(const Page& page, bool open) {
        EXPECT_EQ(Amount(page)->isEnabled(), open);
        for (int row = 1; row <= 10; ++row) {
            EXPECT_EQ(Pattern(page, row)->isEnabled(), open) << "row " << row;
            EXPECT_EQ(Length(page, row)->isEnabled(), open) << "row " << row;
        }
        // These four stay disabled whichever mode is chosen, so they are checked against false and
        // not against the expected state of the patterns.
        for (const int inert : {Page::kHeaderIntervalList, Page::kForcePictureTypesCheck,
                                Page::kSceneChangeCheck, Page::kClosedGopCheck}) {
            EXPECT_FALSE(page.controls()[inert]->isEnabled()) << inert;
        }
    }

    DialogWorld world;
};

TEST_F(CXvidAdvGopStructTest, OpensFromAnEmptyProfileAdaptiveAndStoresNothing) {
    Page page(world.profile, nullptr);
    EXPECT_TRUE(PageControl<QAbstractButton>(page, Page::kAdaptiveButton)->isChecked());
    EXPECT_FALSE(PageControl<QAbstractButton>(page, Page::kNonAdaptiveButton)->isChecked());
    EXPECT_EQ(Amount(page)->currentText(), "1");
    for (int row = 1; row <= 10; ++row) {
        EXPECT_EQ(Pattern(page, row)->text(), "IBBPBBPBBPBB") << "row " << row;
        EXPECT_EQ(Length(page, row)->currentText(), "whole sequence") << "row " << row;
        // "whole sequence" is entry 0 and the lengths 1 to 16 follow, so for a length the entry
        // number equals the number shown.
        EXPECT_EQ(Length(page, row)->count(), 17);
    }
    EXPECT_EQ(PageControl<QComboBox>(page, Page::kHeaderIntervalList)->itemText(10), "GOP");
    ExpectPatternsOpen(page, false);
    // Opening the page must not write its defaults back to the profile.
    EXPECT_EQ(world.StoredInt(keys::kGopStructMode), kAbsent);
}

TEST_F(CXvidAdvGopStructTest, OpensWithTheStoredPatterns) {
    world.StoreInt(keys::kGopStructMode, 1);
    world.StoreInt(keys::kGopTestingAmount, 3);
    world.StoreInt(GopLengthKey(6), 16);
    StoreText(world, GopFormatKey(6), "IPPP");
    Page page(world.profile, nullptr);
    EXPECT_TRUE(PageControl<QAbstractButton>(page, Page::kNonAdaptiveButton)->isChecked());
    ExpectPatternsOpen(page, true);
    // The amount is stored as a list position: entry 0 shows "1", so a stored 3 shows "4".
    EXPECT_EQ(Amount(page)->currentText(), "4");
    EXPECT_EQ(Pattern(page, 6)->text(), "IPPP");
    // Pattern looks fields up in the page's own table and would follow any reordering of it, so
    // one row is also pinned to its control number.
    EXPECT_EQ(PageControl<QLineEdit>(page, 1015), Pattern(page, 6)) << "row 6 is field 1015";
    EXPECT_EQ(Length(page, 6)->currentText(), "16");
    // The neighbouring row still shows the default, which rules out keys that are off by one row.
    EXPECT_EQ(Pattern(page, 5)->text(), "IBBPBBPBBPBB");
}

TEST_F(CXvidAdvGopStructTest, ModeButtonsOpenThePatternsWithoutStoring) {
    Page page(world.profile, nullptr);
    page.show();
    // The page opens adaptive, so each click changes the state, and the third shows that the
    // patterns open again after being closed.
    for (const auto& [button, open] :
         {std::pair{Page::kNonAdaptiveButton, true}, std::pair{Page::kAdaptiveButton, false},
          std::pair{Page::kNonAdaptiveButton, true}}) {
        ClickOn(page, button);
        ExpectPatternsOpen(page, open);
    }
    EXPECT_EQ(world.StoredInt(keys::kGopStructMode), kAbsent);
}

TEST_F(CXvidAdvGopStructTest, ApplyInAdaptiveModeStoresOnlyTheMode) {
    // The page has to open with forced patterns, or the fields could not be typed in before the
    // switch to adaptive. Row 1 then has a stored text that must survive the edit, and row 2 has
    // no keys and must not gain any.
    world.StoreInt(keys::kGopStructMode, 1);
    StoreText(world, GopFormatKey(1), "IPPP");
    Page page(world.profile, nullptr);
    page.show();
    TypeOver(Pattern(page, 1), "IBBB");
    SelectEntry(Length(page, 2), "8");
    ClickOn(page, Page::kAdaptiveButton);
    ClickOn(page, Page::kApplyButton);
    EXPECT_EQ(world.StoredInt(keys::kGopStructMode), 0);
    EXPECT_EQ(StoredText(world, GopFormatKey(1)), "IPPP");
    EXPECT_EQ(StoredText(world, GopFormatKey(2)), kAbsentText);
    EXPECT_EQ(world.StoredInt(GopLengthKey(2)), kAbsent);
    EXPECT_EQ(world.StoredInt(keys::kGopTestingAmount), kAbsent);
}

TEST_F(CXvidAdvGopStructTest, ApplyWithForcedPatternsStoresAmountLengthsAndPatterns) {
    Page page(world.profile, nullptr);
    page.show();
    ClickOn(page, Page::kNonAdaptiveButton);
    SelectEntry(Amount(page), "4");
    TypeOver(Pattern(page, 6), "IPBS");
    SelectEntry(Length(page, 6), "16");
    SelectEntry(Length(page, 10), "1");
    ClickOn(page, Page::kApplyButton);
    EXPECT_EQ(world.StoredInt(keys::kGopStructMode), 1);
    EXPECT_EQ(world.StoredInt(keys::kGopTestingAmount), 3);
    for (int row = 1; row <= 10; ++row) {
        // Rows left alone are stored as well, with length 0 for the whole sequence. Only row 6,
        // set to "16", and row 10, set to "1", differ.
        const int32_t length = row == 6 ? 16 : row == 10 ? 1 : 0;
        EXPECT_EQ(world.StoredInt(GopLengthKey(row)), length) << "row " << row;
        EXPECT_EQ(StoredText(world, GopFormatKey(row)), row == 6 ? "IPBS" : "IBBPBBPBBPBB")
            << "row " << row;
    }
    // The amount list is editable, so a user can type a text that matches no entry. Applying a
    // second time from the same page then replaces the 3 stored above with -1.
    TypeOver(Amount(page)->lineEdit(), "eleven");
    ClickOn(page, Page::kApplyButton);
    EXPECT_EQ(world.StoredInt(keys::kGopTestingAmount), -1) << "a typed amount that is no entry";
}

}  // namespace
