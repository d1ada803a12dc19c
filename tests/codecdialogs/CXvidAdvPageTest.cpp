/*
 * Checks the table-driven option pages: how PageLayout turns column descriptions into controls,
 * how ShownEntry reads a combo box and which control takes the first focus. The layout tests build
 * a table, make a TablePage from it and compare the resulting widgets by id, position and label.
 * ExpectTidyLayout adds a general check of the layout, and the last test applies it to the real
 * dialog and each of its pages.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "CXvidAdvPageTestSupport.h"
#include "DialogTestSupport.h"
#include "codecdialogs/CXvidAdvPage.h"
#include "codecdialogs/CXvidAdvanceOpt.h"
#include "codecdialogs/CXvidFeatureGroup.h"

namespace {

// A page made of nothing but a table, as the pages are.
class TablePage : public CXvidAdvPage {
public:
    // The span does not own its items, so the layout or array behind it must still be alive when
    // the page is built.
    explicit TablePage(std::span<const ControlItem> table) : CXvidAdvPage(nullptr, table) {}
};

// Goes by the buddy link, not by position or text; null means that no label on the page names the
// control.
QLabel* LabelNaming(const QWidget& page, const QWidget* control) {
    for (QLabel* label : page.findChildren<QLabel*>()) {
        if (label->buddy() == control) {
            return label;
        }
    }
    return nullptr;
}

TEST(PageLayout, ALabelledColumnStacksItsControlsEachNamedByItsLabel) {
    // The middle entry has id 0 and cannot be looked up by number, so the test finds the fields
    // through findChildren and uses ids just for the first and third.
    constexpr ColumnEntry kFields[] = {{41, "&First rate:"}, {0, "Second rate:"}, {43, "Third:"}};
    PageLayout layout;
    // The item is a pattern for the whole column: its size, left edge and disabled state must come
    // back in all three fields, while the labels start at x = 10.
    layout.LabelledColumn(ControlItem{ControlKind::Edit, 0, "", 80, 10, 40, 12}.Disabled(), 10,
                          kFields);
    const TablePage page(layout.Table());
    const QList<QLineEdit*> fields = page.findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(page.controls().Get<QLineEdit>(41), fields[0]);
    EXPECT_EQ(page.controls().Get<QLineEdit>(43), fields[2]);
    // The accessible name loses the mnemonic sign and the colon: "&First rate:" becomes "First
    // rate". The label itself keeps both.
    const QStringList names = {"First rate", "Second rate", "Third"};
    for (qsizetype i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i]->accessibleName(), names[i]);
        EXPECT_FALSE(fields[i]->isEnabled()) << "each copies the first";
        EXPECT_EQ(fields[i]->x(), fields[0]->x());
        EXPECT_EQ(fields[i]->size(), fields[0]->size());
        if (i > 0) {
            EXPECT_GT(fields[i]->y(), fields[i - 1]->geometry().bottom());
        }
    }
    EXPECT_NE(LabelNaming(page, fields[0]), nullptr) << "a numbered field is its label's buddy";
    EXPECT_EQ(LabelNaming(page, fields[0])->text(), "&First rate:");
    ExpectTidyLayout(page);
}

TEST(PageLayout, AColumnGivesEachControlItsOwnText) {
    constexpr ColumnEntry kChecks[] = {{0, "One"}, {52, "Two"}};
    PageLayout layout;
    layout.Column({ControlKind::CheckBox, 0, "", 10, 10, 60, 10}, kChecks);
    const TablePage page(layout.Table());
    EXPECT_EQ(page.controls().Get<QAbstractButton>(52)->text(), "Two");
    ExpectTidyLayout(page);
}

TEST(PageLayout, AWrappedColumnGoesOnBesideItself) {
    constexpr ColumnEntry kFields[] = {{71, "One:"}, {72, "Two:"}, {73, "Three:"}};
    PageLayout layout;
    // With {2, 100} the third entry opens a second column, so Three stands level with One and to
    // its right.
    layout.LabelledColumn({ControlKind::Edit, 0, "", 50, 10, 30, 12}, 10, kFields, {2, 100});
    const TablePage page(layout.Table());
    const QWidget* one = page.controls()[71];
    const QWidget* three = page.controls()[73];
    EXPECT_GT(page.controls()[72]->y(), one->y());
    EXPECT_EQ(three->y(), one->y());
    EXPECT_GT(three->x(), one->x());
    const QLabel* label = LabelNaming(page, three);
    ASSERT_NE(label, nullptr);
    EXPECT_GT(label->x(), one->geometry().right()) << "the label moves along";
    ExpectTidyLayout(page);
}

TEST(PageLayout, KeptTextsOutliveLaterOnes) {
    PageLayout layout;
    std::vector<std::string_view> kept;
    for (int i = 0; i < 100; ++i) {
        // The argument is a temporary string that is gone after this statement, so the view is
        // valid only if the layout keeps its own copy. A hundred calls also show that growing the
        // store does not move the earlier texts.
        kept.push_back(layout.Keep("Rate " + std::to_string(i)));
    }
    EXPECT_EQ(kept.front(), "Rate 0");
    EXPECT_EQ(kept.back(), "Rate 99");
}

TEST(ShownEntry, IsTheEntryWhoseTextIsShown) {
    QComboBox closed;
    closed.addItems({"1", "2", "3"});
    closed.setCurrentIndex(2);
    EXPECT_EQ(ShownEntry(closed), 2);
    QComboBox typed;
    typed.setEditable(true);
    typed.addItems({"1", "2", "3"});
    typed.setCurrentIndex(0);
    // setEditText leaves the current index at 0, so the entry has to be found by the text: "2"
    // gives 1. The match is exact; " 2" with its space gives -1.
    for (const auto& [text, entry] :
         {std::pair<QString, int>{"2", 1}, {"3", 2}, {"4", -1}, {" 2", -1}, {"", -1}}) {
        typed.setEditText(text);
        EXPECT_EQ(ShownEntry(typed), entry) << text.toStdString();
    }
}

TEST(CXvidAdvPage, TheFirstControlThatCanTakeTheFocusGetsIt) {
    // A label takes no focus and the first field is disabled, which leaves 62 as the first
    // candidate.
    constexpr ControlItem kTable[] = {
        {ControlKind::Label, 0, "Nothing to focus", 10, 10, 80, 8},
        ControlItem{ControlKind::Edit, 61, "", 10, 20, 40, 12}.Named("disabled").Disabled(),
        ControlItem{ControlKind::Edit, 62, "", 10, 40, 40, 12}.Named("open"),
    };
    TablePage page(kTable);
    // Qt reports a focus widget only for the active window, so the test stops here if the page
    // cannot become active.
    ASSERT_TRUE(ShowActive(page));
    page.FocusFirstControl();
    EXPECT_EQ(QApplication::focusWidget(), page.controls()[62]);
}

TEST(CXvidAdvPage, EveryPageIsTidy) {
    DialogWorld world;
    CXvidAdvanceOpt dialog(world.Services());
    ExpectTidyLayout(dialog);
    const CXvidFeatureGroup* tabs = dialog.features();
    for (int i = 0; i < CXvidFeatureGroup::kPageCount; ++i) {
        SCOPED_TRACE(tabs->tabText(i).toStdString());
        EXPECT_TRUE(tabs->geometry().contains(tabs->page(i)->geometry()));
        ExpectTidyLayout(*tabs->page(i));
    }
}

}  // namespace
