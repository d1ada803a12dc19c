/*
 * Checks how a constant table of control descriptions becomes live Qt widgets, along with the
 * font-based units that place them and the conversion of stored file filters. The ControlTable
 * tests each build the same table under a fresh parent and then look controls up by number in the
 * returned map. Between them they cover geometry, names, radio groups, Tab order and click
 * handlers. The parent owns the widgets, so it has to outlive the use of the map.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "widgets/CHScrollListBox.h"
#include "widgets/ControlTable.h"
#include "widgets/DialogUnits.h"
#include "widgets/FileDialogs.h"

namespace {

using K = ControlKind;
// Each row holds the kind, the number used for lookup, the text and then x, y, width and height in
// dialog units; chained calls add the extra rules. The row order matters, because the Tab order
// and the button ids within a radio group follow it.
constexpr ControlItem kTable[] = {
    ControlItem{K::Label, 0, "&Width:", 4, 4, 30, 8}.Naming(11),
    ControlItem{K::Edit, 11, "", 40, 4, 50, 14}.Disabled(),
    ControlItem{K::RadioButton, 21, "First", 4, 20, 40, 10}.InGroup(1),
    ControlItem{K::RadioButton, 22, "Second", 4, 32, 40, 10}.InGroup(1),
    ControlItem{K::RadioButton, 23, "Other group", 4, 44, 40, 10}.InGroup(2),
    ControlItem{K::DropDownList, 31, "", 50, 20, 40, 60}.WithEntries("0\n1\n2"),
    ControlItem{K::DropDown, 32, "", 50, 34, 40, 60}.WithEntries("a\nb").Named("Typed amount"),
    {K::CheckBox, 41, "Tick &me", 4, 60, 60, 10},
    {K::ListBox, 51, "", 4, 74, 90, 40},
    {K::Button, 1, "OK", 4, 120, 40, 14},
};

TEST(DialogUnits, FollowTheFontAndRoundToPixels) {
    QFont small = DialogUnits::DialogFont();
    QFont large = small;
    large.setPointSizeF(small.pointSizeF() * 2);
    const DialogUnits a(small);
    const DialogUnits b(large);
    EXPECT_GT(a.X(275), 100);
    // Doubling the point size should about double the units; the factor 1.5 leaves room for font
    // metrics that do not scale exactly.
    EXPECT_GT(b.X(275), a.X(275) * 3 / 2);
    EXPECT_GT(b.Y(385), a.Y(385) * 3 / 2);
    EXPECT_EQ(a.X(0), 0);
    EXPECT_EQ(a.Rect(4, 8, 40, 16), QRect(a.X(4), a.Y(8), a.X(40), a.Y(16)));
    // Four units across make one average character: the alphabet's advance over 52.
    const double perCharacter = QFontMetricsF(small).horizontalAdvance(
                                    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") /
                                52.0;
    // 400 units are 100 average characters, so an error in the base width shows up a hundredfold
    // while rounding to pixels stays within the tolerance.
    EXPECT_NEAR(a.X(400), perCharacter * 100, 1.0);
}

TEST(ControlTable, BuildsEachControlAtItsPlaceWithItsRules) {
    QWidget parent;
    parent.setFont(DialogUnits::DialogFont());
    const DialogUnits units(parent.font());
    const ControlMap controls = BuildControls(&parent, kTable, units);

    ASSERT_NE(controls.Get<QLineEdit>(11), nullptr);
    EXPECT_EQ(controls[11]->geometry(), units.Rect(40, 4, 50, 14));
    EXPECT_FALSE(controls[11]->isEnabled());
    // The name comes from the label "&Width:" that points at control 11, without its mnemonic mark
    // and colon. The check box below is named by its own text, and control 32 by the name given in
    // its row.
    EXPECT_EQ(controls[11]->accessibleName(), "Width");
    EXPECT_EQ(controls.Get<QCheckBox>(41)->accessibleName(), "Tick me");
    EXPECT_EQ(controls[32]->accessibleName(), "Typed amount");
    EXPECT_EQ(controls.Get<QLineEdit>(21), nullptr) << "a radio button is not an edit";
    // An unknown number gives a null pointer, as does asking for the wrong widget type.
    EXPECT_EQ(controls[99], nullptr);

    auto* list = controls.Get<QComboBox>(31);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 3);
    EXPECT_FALSE(list->isEditable());
    auto* typed = controls.Get<QComboBox>(32);
    EXPECT_TRUE(typed->isEditable());
    EXPECT_EQ(typed->insertPolicy(), QComboBox::NoInsert);
    EXPECT_NE(controls.Get<CHScrollListBox>(51), nullptr);
    EXPECT_TRUE(controls.Get<QPushButton>(1)->isDefault());
}

TEST(ControlTable, RadioGroupsExcludeWithinThemselvesAndNumberTheirButtons) {
    QWidget parent;
    const ControlMap controls = BuildControls(&parent, kTable, DialogUnits(parent.font()));
    QButtonGroup* first = controls.RadioGroup(1);
    ASSERT_NE(first, nullptr);
    // Ids count from 0 within the group in table order, so the second button of group 1 has id 1
    // whatever its control number.
    EXPECT_EQ(first->id(controls.Get<QRadioButton>(22)), 1);
    controls.Get<QRadioButton>(21)->setChecked(true);
    // Checking a button of group 2 between the two of group 1 shows that the groups are
    // independent: radio buttons of one parent would otherwise exclude each other by default.
    controls.Get<QRadioButton>(23)->setChecked(true);
    controls.Get<QRadioButton>(22)->setChecked(true);
    EXPECT_FALSE(controls.Get<QRadioButton>(21)->isChecked());
    EXPECT_TRUE(controls.Get<QRadioButton>(23)->isChecked());
    EXPECT_EQ(first->checkedId(), 1);
}

TEST(ControlTable, KeyboardOrderFollowsTheTableAndSkipsStaticTexts) {
    QWidget parent;
    const ControlMap controls = BuildControls(&parent, kTable, DialogUnits(parent.font()));
    // The table disables this edit, and a disabled widget cannot take the focus the walk starts
    // from.
    controls.SetEnabled({11}, true);
    parent.show();
    parent.activateWindow();
    // Qt reports a focus widget only for an active window, and the key clicks below are sent to
    // that widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
    controls[11]->setFocus();
    std::vector<QWidget*> visited;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
    }
    // Tab enters an exclusive radio group once, at its checked or first button.
    EXPECT_EQ(visited[0], controls[21]);
    EXPECT_EQ(visited[1], controls[23]);
    EXPECT_EQ(visited[2], controls[31]);
    EXPECT_EQ(visited[3], controls[32]);
}

TEST(ControlTable, ClickHandlersAreFoundByNumber) {
    QWidget parent;
    const ControlMap controls = BuildControls(&parent, kTable, DialogUnits(parent.font()));
    int clicks = 0;
    controls.OnClicked(41, [&clicks] { ++clicks; });
    QTest::mouseClick(controls[41], Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST(FileDialogs, FiltersOfTheStoredFormBecomeNameFilters) {
    // Descriptions and patterns alternate between bars. The brackets in a description are replaced
    // rather than doubled, and "*.*" turns into "*", because a Qt wildcard with a dot would miss
    // names that have none.
    EXPECT_EQ(NameFilters("YUV source files (*.yuv)|*.yuv|All files (*.*)|*.*||"),
              QStringList({"YUV source files (*.yuv)", "All files (*)"}));
    EXPECT_EQ(NameFilters("ROMCODE files (*.*)|*.*||"), QStringList({"ROMCODE files (*)"}));
    // Semicolons between patterns become the spaces that Qt expects.
    EXPECT_EQ(NameFilters("Pictures|*.yuv;*.y4m||"), QStringList({"Pictures (*.yuv *.y4m)"}));
    EXPECT_TRUE(NameFilters("").isEmpty());
}

}  // namespace
