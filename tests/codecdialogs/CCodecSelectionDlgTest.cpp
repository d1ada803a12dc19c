/*
 * Checks the common codec selection dialog through CountingSelection, a subclass with made-up
 * texts that counts how often Config is run. Controls are looked up by number: 31 and 32 are the
 * two lists named in kTexts, 1 confirms and 2 cancels. Choosing a row drives the details and the
 * Config button, while the AlgorithmSelection handed to the dialog shows what OK wrote.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "codecdialogs/CCodecSelectionDlg.h"
#include "widgets/CHScrollListBox.h"
#include "workbench/AlgorithmSelection.h"

namespace {

// Stands in kTexts as the action that OK runs for the first codec. The tests look at the flag it
// sets, not at the index.
void SelectSecondDecoderForTest(AlgorithmSelection& selection) {
    selection.videoDecoderSelected = true;
    selection.videoDecoderIndex = 7;
}

// The numbers of the codec list and the detail list come first, then their lines. The three
// details belong to the first codec.
constexpr CodecSelectionTexts kTexts{31,
                                     32,
                                     {"First", "Second", "Third", "Fourth"},
                                     {"One", "Two", "Three"},
                                     SelectSecondDecoderForTest};

class CountingSelection : public CCodecSelectionDlg {
public:
    explicit CountingSelection(AlgorithmSelection& selection)
        : CCodecSelectionDlg(kTexts, selection, nullptr) {}
    int configured = 0;

private:
    // Counts instead of opening a dialog, so a click on Config returns at once.
    void Configure() override { ++configured; }
};

QStringList Lines(const CHScrollListBox* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) {
        lines << list->item(i)->text();
    }
    return lines;
}

TEST(CCodecSelectionDlg, OpensWithTheCodecsAndNothingChosen) {
    AlgorithmSelection selection;
    CountingSelection dialog(selection);
    EXPECT_EQ(dialog.windowTitle(), "Select video compression");
    EXPECT_EQ(Lines(dialog.Control<CHScrollListBox>(31)),
              QStringList({"First", "Second", "Third", "Fourth"}));
    EXPECT_EQ(dialog.Control<CHScrollListBox>(32)->count(), 0);
    EXPECT_FALSE(dialog.Control<QPushButton>(CCodecSelectionDlg::kConfigButton)->isEnabled());
    // -1 stands for no row chosen.
    EXPECT_EQ(dialog.chosenIndex(), -1);
}

TEST(CCodecSelectionDlg, TheChosenEntryDecidesDetailsAndConfig) {
    AlgorithmSelection selection;
    CountingSelection dialog(selection);
    auto* codecs = dialog.Control<CHScrollListBox>(31);
    auto* details = dialog.Control<CHScrollListBox>(32);
    auto* config = dialog.Control<QPushButton>(CCodecSelectionDlg::kConfigButton);
    struct Case {
        int row;
        QStringList details;
        bool configEnabled;
    };
    // Row 0 comes a second time to show that Config opens again after being closed. Row 1 comes
    // last so that Config is disabled for the click below.
    for (const Case& c : {Case{0, {"One", "Two", "Three"}, true}, Case{2, {"Coming soon"}, false},
                          Case{3, {"Coming soon"}, false}, Case{0, {"One", "Two", "Three"}, true},
                          Case{1, {"Coming soon"}, false}}) {
        codecs->setCurrentRow(c.row);
        EXPECT_EQ(dialog.chosenIndex(), c.row);
        EXPECT_EQ(Lines(details), c.details) << "row " << c.row;
        EXPECT_EQ(config->isEnabled(), c.configEnabled) << "row " << c.row;
    }
    QTest::mouseClick(config, Qt::LeftButton);
    EXPECT_EQ(dialog.configured, 0) << "a disabled Config does nothing";
    codecs->setCurrentRow(0);
    QTest::mouseClick(config, Qt::LeftButton);
    EXPECT_EQ(dialog.configured, 1);
}

TEST(CCodecSelectionDlg, OkSelectsOnlyTheFirstCodecAndAlwaysConfirms) {
    // Here -1 means that no row is set before OK. The dialog is accepted in each case, but only
    // row 0 may change the selection.
    for (const int row : {-1, 0, 1, 3}) {
        AlgorithmSelection selection;
        CountingSelection dialog(selection);
        if (row >= 0) {
            dialog.Control<CHScrollListBox>(31)->setCurrentRow(row);
        }
        dialog.show();
        QTest::mouseClick(dialog.Control<QPushButton>(1), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << "row " << row;
        EXPECT_EQ(selection.videoDecoderSelected, row == 0) << "row " << row;
    }
}

TEST(CCodecSelectionDlg, CancelAndEscapeLeaveTheSelection) {
    for (const bool escape : {false, true}) {
        AlgorithmSelection selection;
        CountingSelection dialog(selection);
        // Row 0 is the one that OK would select, so a flag still false shows that leaving this way
        // skipped the action.
        dialog.Control<CHScrollListBox>(31)->setCurrentRow(0);
        dialog.show();
        if (escape) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else {
            QTest::mouseClick(dialog.Control<QPushButton>(2), Qt::LeftButton);
        }
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(selection.videoDecoderSelected);
    }
}

}  // namespace
