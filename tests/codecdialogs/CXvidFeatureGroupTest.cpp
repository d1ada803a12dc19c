/*
 * Checks how the tab control of the advanced encoder dialog keeps its tabs and pages in step. The
 * tests open the whole dialog, turn pages by mouse, arrow keys and Ctrl+Tab, and after each turn
 * compare the page reported with the pages really visible. Where keyboard focus matters the dialog
 * has to be the active window first, since Qt gives the focus to no widget of an inactive one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "CXvidAdvPageTestSupport.h"
#include "DialogTestSupport.h"
#include "codecdialogs/CXvidAdvPage.h"
#include "codecdialogs/CXvidAdvanceOpt.h"
#include "codecdialogs/CXvidFeatureGroup.h"

namespace {

using Group = CXvidFeatureGroup;

class CXvidFeatureGroupTest : public testing::Test {
protected:
    // Exactly the page of that index is in view.
    static void ExpectShown(const Group* tabs, int index) {
        // The reported index alone would miss a page left visible behind another, so every page is
        // looked at. A page counts as visible only while its dialog is shown, so call this after
        // show().
        EXPECT_EQ(tabs->shownPage(), index);
        for (int i = 0; i < Group::kPageCount; ++i) {
            EXPECT_EQ(tabs->page(i)->isVisible(), i == index) << "page " << i;
        }
    }

    DialogWorld world;
};

TEST_F(CXvidFeatureGroupTest, OpensWithEightTabsAndGlobalShown) {
    struct Tab {
        const char* text;
        const char* pageClass;
    };
    // The row number is the page index, so the order here has to match the page constants of the
    // tab control.
    constexpr Tab kTabs[] = {
        {"Global", "CXvidAdvGlo"},         {"Single Pass", "CXvidAdvSinglePass"},
        {"Two Pass", "CXvidAdvTwoPass"},   {"GOP structure", "CXvidAdvGopStruct"},
        {"Quantization", "CXvidAdvQuant"}, {"Alt. Curve", "CXvidAdvAltCurve"},
        {"Credits", "CXvidAdvCredits"},    {"Debug", "CXvidAdvDebug"},
    };
    CXvidAdvanceOpt dialog(world.Services());
    dialog.show();
    Group* tabs = dialog.features();
    ASSERT_EQ(tabs->count(), Group::kPageCount);
    for (int i = 0; i < Group::kPageCount; ++i) {
        EXPECT_EQ(tabs->tabText(i), kTabs[i].text);
        // Compares the class the object really has, which catches two pages built in swapped order
        // under correct tab texts.
        EXPECT_STREQ(tabs->page(i)->metaObject()->className(), kTabs[i].pageClass);
        EXPECT_EQ(tabs->page(i)->parentWidget(), &dialog)
            << "pages belong to the dialog, where the accessibility bridge finds them";
    }
    ExpectShown(tabs, Group::kGlobal);
}

TEST_F(CXvidFeatureGroupTest, EveryPageFillsTheAreaUnderTheTabs) {
    CXvidAdvanceOpt dialog(world.Services());
    const Group* tabs = dialog.features();
    const QRect first = tabs->tabRect(0);
    // Computed from y and height because QRect::bottom() is one less than their sum.
    const int tabBottom = first.y() + first.height();
    // The page starts one pixel under the tabs and stops one pixel short of the right and lower
    // edges. With a first tab at (2, 2), 20 high, in a 300 by 200 control, it is at (2, 23), 297
    // wide and 176 high.
    const QRect expected(first.x(), tabBottom + 1, tabs->width() - first.x() - 1,
                         tabs->height() - tabBottom - 2);
    for (int i = 0; i < Group::kPageCount; ++i) {
        // Pages are children of the dialog, so their geometry is in its coordinates and the area
        // is moved by the position of the tab control. The loop below compares it with tab
        // rectangles, which need no such move.
        EXPECT_EQ(tabs->page(i)->geometry(), expected.translated(tabs->pos())) << "page " << i;
    }
    for (int i = 0; i < tabs->count(); ++i) {
        EXPECT_FALSE(tabs->tabRect(i).intersects(expected)) << "the page covers tab " << i;
    }
}

TEST_F(CXvidFeatureGroupTest, AClickOnATabShowsItsPageAndGivesItTheFocus) {
    CXvidAdvanceOpt dialog(world.Services());
    ASSERT_TRUE(ShowActive(dialog));
    Group* tabs = dialog.features();
    // Starts away from Global, which is shown at opening, so the first click already has to change
    // the page.
    for (const int index : {Group::kDebug, Group::kCredits, Group::kSinglePass, Group::kGlobal,
                            Group::kGopStructure}) {
        SCOPED_TRACE(index);
        ClickTab(dialog, index);
        ExpectShown(tabs, index);
        // Global and Credits hold nothing that can take the focus.
        if (index != Group::kGlobal && index != Group::kCredits) {
            EXPECT_TRUE(tabs->page(index)->isAncestorOf(QApplication::focusWidget()));
        }
    }
}

TEST_F(CXvidFeatureGroupTest, ArrowKeysStepThroughTheTabsAndThePageFollows) {
    CXvidAdvanceOpt dialog(world.Services());
    ASSERT_TRUE(ShowActive(dialog));
    Group* tabs = dialog.features();
    // Arrow keys go to the tab control itself. Unlike a click on a tab, they leave the focus
    // there.
    tabs->setFocus();
    QTest::keyClick(tabs, Qt::Key_Right);
    ExpectShown(tabs, Group::kSinglePass);
    QTest::keyClick(tabs, Qt::Key_Right);
    ExpectShown(tabs, Group::kTwoPass);
    QTest::keyClick(tabs, Qt::Key_Left);
    ExpectShown(tabs, Group::kSinglePass);
    EXPECT_EQ(QApplication::focusWidget(), tabs) << "the focus stays to step on";
}

TEST_F(CXvidFeatureGroupTest, CtrlTabTurnsThePagesFromAnywhereInTheDialog) {
    CXvidAdvanceOpt dialog(world.Services());
    ASSERT_TRUE(ShowActive(dialog));
    Group* tabs = dialog.features();
    ClickTab(dialog, Group::kSinglePass);
    QWidget* inPage = QApplication::focusWidget();
    ASSERT_TRUE(tabs->page(Group::kSinglePass)->isAncestorOf(inPage));
    struct Turn {
        Qt::KeyboardModifiers modifiers;
        Qt::Key key;
        int shown;
    };
    // From Single Pass the turns run 1, 2, 1, 0, 7, 0, passing both ends of the row. Qt reports
    // Tab with Shift held as Key_Backtab, hence the different key for the backward turns.
    const Turn kTurns[] = {
        {Qt::ControlModifier, Qt::Key_Tab, Group::kTwoPass},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Backtab, Group::kSinglePass},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Backtab, Group::kGlobal},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Backtab, Group::kDebug},
        {Qt::ControlModifier, Qt::Key_Tab, Group::kGlobal},
    };
    for (const Turn& turn : kTurns) {
        // The focus is asked for again at each turn, because the widget that had it may be on a
        // page that is now hidden.
        QTest::keyClick(QApplication::focusWidget(), turn.key, turn.modifiers);
        ExpectShown(tabs, turn.shown);
    }
}

}  // namespace
