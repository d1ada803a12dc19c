/*
 * Checks how the advanced dialog as a whole shares the work of storing with its tab pages. OK
 * writes the dialog's own choices, while each page writes its values through its own buttons, so
 * leaving with Cancel or Escape does not undo them. The tests open the dialog on a temporary
 * profile, reach pages through the tabs, and end with button 1 for OK or button 2 for Cancel.
 * Keyboard order is checked separately and needs an active window.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "CXvidAdvPageTestSupport.h"
#include "DialogTestSupport.h"
#include "codecdialogs/CXvidAdvGopStruct.h"
#include "codecdialogs/CXvidAdvSinglePass.h"
#include "codecdialogs/CXvidAdvanceOpt.h"
#include "codecdialogs/CXvidFeatureGroup.h"
#include "workbench/NumberedKey.h"
#include "workbench/ProfileKeys.h"

namespace {

namespace keys = profile_keys;
using Group = CXvidFeatureGroup;

class CXvidAdvanceOptTest : public testing::Test {
protected:
    DialogWorld world;
};

TEST_F(CXvidAdvanceOptTest, OkFromAnEmptyProfileStoresTheDebugChoiceAndNothingElse) {
    CXvidAdvanceOpt dialog(world.Services());
    EXPECT_EQ(dialog.windowTitle(), "XVID Advance setting");
    dialog.show();
    ClickButton(dialog.Control<QPushButton>(1));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(world.StoredInt(keys::kOptimization), 0);
    EXPECT_EQ(world.StoredInt(keys::kVisionProcessor), 0);
    EXPECT_EQ(world.StoredInt(keys::kSinglePassMode), 0) << "stored as the page opened";
    // These values wait for an Apply click on their pages, which does not happen here, so OK must
    // leave the keys unwritten.
    for (const std::string_view key :
         {keys::kSinglePassAmount, keys::kGopStructMode, keys::kGopTestingAmount}) {
        EXPECT_EQ(world.StoredInt(key), kAbsent) << key;
    }
    EXPECT_EQ(StoredText(world, BitRateKey(0)), kAbsentText);
    EXPECT_EQ(StoredText(world, GopFormatKey(1)), kAbsentText);
    EXPECT_EQ(StoredText(world, keys::kRomCodeFile), kAbsentText);
}

TEST_F(CXvidAdvanceOptTest, LeavingUnconfirmedKeepsWhatPageButtonsStored) {
    for (const bool withEscape : {false, true}) {
        SCOPED_TRACE(withEscape);
        // A new profile for each pass keeps values stored in the Cancel pass from satisfying the
        // checks of the Escape pass.
        DialogWorld fresh;
        CXvidAdvanceOpt dialog(fresh.Services());
        dialog.show();
        ClickOn(ClickTab(dialog, Group::kSinglePass), CXvidAdvSinglePass::kMultiRateButton);
        ClickOn(ClickTab(dialog, Group::kGopStructure), CXvidAdvGopStruct::kNonAdaptiveButton);
        ClickOn(*dialog.features()->page(Group::kGopStructure), CXvidAdvGopStruct::kApplyButton);
        if (withEscape) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else {
            ClickButton(dialog.Control<QPushButton>(2));
        }
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(fresh.StoredInt(keys::kSinglePassMode), 2);
        EXPECT_EQ(fresh.StoredInt(keys::kGopStructMode), 1);
        // OK writes this key, as the test above shows, so its absence proves that leaving skipped
        // the confirming step.
        EXPECT_EQ(fresh.StoredInt(keys::kOptimization), kAbsent);
    }
}

TEST_F(CXvidAdvanceOptTest, TheKeyboardGoesFromTheTabsThroughThePageToTheButtons) {
    CXvidAdvanceOpt dialog(world.Services());
    // Keyboard focus needs an active window; otherwise focusWidget() can return null and the key
    // clicks below have no target.
    ASSERT_TRUE(ShowActive(dialog));
    Group* tabs = dialog.features();
    EXPECT_EQ(QApplication::focusWidget(), tabs) << "the dialog opens on the tabs";
    // Sends Tab to the widget holding the focus and returns the one that gets it. Each call starts
    // where the last one ended, so the order of the checks below is the order of the walk.
    const auto tab = [] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget();
    };
    // Everything on "Global" is disabled.
    EXPECT_EQ(tab(), dialog.Control<QPushButton>(1));
    EXPECT_EQ(tab(), dialog.Control<QPushButton>(2));
    EXPECT_EQ(tab(), tabs);
    // Moves to the next tab. With an empty profile standard mode is the chosen one on that page,
    // so Tab lands on its button.
    QTest::keyClick(tabs, Qt::Key_Right);
    EXPECT_EQ(tab(),
              tabs->page(Group::kSinglePass)->controls()[CXvidAdvSinglePass::kStandardButton]);
}

}  // namespace
