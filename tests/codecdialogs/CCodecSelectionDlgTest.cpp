/*
 * Checks how a codec selection dialog ties the chosen row to its detail list, its Config button
 * and the job's AlgorithmSelection. The first tests drive the shared base class through a small
 * subclass with made-up texts and a counter in place of the Config action. The last one runs the
 * real encoder and decoder dialogs modally, with key presses sent from a callback while exec
 * blocks. Each round builds a new selection and dialog, so no choice carries over to the next.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <vector>

#include "DialogTestSupport.h"
#include "codecdialogs/CCodecSelectionDlg.h"
#include "codecdialogs/CVideoDecoderMain.h"
#include "codecdialogs/CVideoEncoderMain.h"
#include "widgets/CHScrollListBox.h"
#include "workbench/AlgorithmSelection.h"

namespace {

// The hook handed over in kTexts for confirming the first codec. The OK and Cancel tests read
// videoDecoderSelected to tell whether it ran.
void SelectSecondDecoderForTest(AlgorithmSelection& selection) {
    selection.videoDecoderSelected = true;
    selection.videoDecoderIndex = 7;
}

// 31 and 32 are the control ids by which the tests fetch the codec list and the detail list. The
// four names fill the first list at once; the three lines show up in the second when row 0 is
// chosen.
constexpr CodecSelectionTexts kTexts{31,
                                     32,
                                     {"First", "Second", "Third", "Fourth"},
                                     {"One", "Two", "Three"},
                                     SelectSecondDecoderForTest};

// Counts calls of Configure, so a click on Config can be checked without opening another dialog.
class CountingSelection : public CCodecSelectionDlg {
public:
    explicit CountingSelection(AlgorithmSelection& selection)
        : CCodecSelectionDlg(kTexts, selection, nullptr) {}
    int configured = 0;

private:
    void Configure() override { ++configured; }
};

// Copies the item texts in row order, so that one comparison covers both the content and the
// number of entries.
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
    // Row 0 comes up again after two rows without details, which shows that the list is refilled
    // rather than appended to and that Config is enabled again.
    for (const Case& c : {Case{0, {"One", "Two", "Three"}, true}, Case{2, {"Coming soon"}, false},
                          Case{3, {"Coming soon"}, false}, Case{0, {"One", "Two", "Three"}, true},
                          Case{1, {"Coming soon"}, false}}) {
        codecs->setCurrentRow(c.row);
        EXPECT_EQ(dialog.chosenIndex(), c.row);
        EXPECT_EQ(Lines(details), c.details) << "row " << c.row;
        EXPECT_EQ(config->isEnabled(), c.configEnabled) << "row " << c.row;
    }
    // The loop ended on row 1, so Config is disabled for this click. A count of 0 also shows that
    // choosing rows never configures anything by itself.
    QTest::mouseClick(config, Qt::LeftButton);
    EXPECT_EQ(dialog.configured, 0) << "a disabled Config does nothing";
    codecs->setCurrentRow(0);
    QTest::mouseClick(config, Qt::LeftButton);
    EXPECT_EQ(dialog.configured, 1);
}

TEST(CCodecSelectionDlg, OkSelectsOnlyTheFirstCodecAndAlwaysConfirms) {
    for (const int row : {-1, 0, 1, 3}) {
        AlgorithmSelection selection;
        CountingSelection dialog(selection);
        // -1 leaves the dialog as it opened, to cover OK without a choice.
        if (row >= 0) {
            dialog.Control<CHScrollListBox>(31)->setCurrentRow(row);
        }
        dialog.show();
        QTest::mouseClick(dialog.Control<QPushButton>(1), Qt::LeftButton);
        // A new QDialog has the result Rejected, so Accepted can only come from the click on OK,
        // control 1.
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << "row " << row;
        EXPECT_EQ(selection.videoDecoderSelected, row == 0) << "row " << row;
    }
}

TEST(CCodecSelectionDlg, CancelAndEscapeLeaveTheSelection) {
    for (const bool escape : {false, true}) {
        AlgorithmSelection selection;
        CountingSelection dialog(selection);
        // Row 0 is the one that OK would store, so a flag that is still false shows that the
        // choice was dropped.
        dialog.Control<CHScrollListBox>(31)->setCurrentRow(0);
        dialog.show();
        if (escape) {
            // The key goes to the dialog itself, where QDialog turns Escape into a reject.
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else {
            QTest::mouseClick(dialog.Control<QPushButton>(2), Qt::LeftButton);
        }
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(selection.videoDecoderSelected);
    }
}

// The real selection dialogs as "Setting..." runs them: shown modally, the list with the
// focus. Nothing is chosen until the user picks an entry; Enter is then OK.
TEST(CodecSelectionDialogs, OpenFocusedOnTheListWithNothingChosenUntilTheUserPicks) {
    struct Case {
        bool decoder;
        std::vector<Qt::Key> keys;  // pressed in the list before Enter
        QString typed;              // typed into the list before Enter
        int chosen;
        bool firstCodecSelected;  // the job's selection after the dialog
    };
    // Down with no current row goes to row 0, and End goes on to row 3. The typed H reaches row 1
    // of the decoder's list through the keyboard search of Qt's item views. In the first two cases
    // Enter comes at once and confirms without a choice.
    const Case cases[] = {
        {false, {}, "", -1, false},
        {true, {}, "", -1, false},
        {false, {Qt::Key_Down}, "", 0, true},
        {true, {Qt::Key_Down}, "", 0, true},
        {false, {Qt::Key_Down, Qt::Key_End}, "", 3, false},
        {true, {}, "H", 1, false},
    };
    const QStringList firstDetails[] = {{"MPEG4 XVID codec", "Video Encoder", "Version 1.1.0"},
                                        {"MPEG4 XVID codec", "Video Decoder", "Version 1.1.0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.decoder ? "decoder" : "encoder") << " dialog, " << c.keys.size()
                     << " keys, typed \"" << c.typed.toStdString() << "\"");
        DialogWorld world;
        AlgorithmSelection selection;
        std::unique_ptr<CCodecSelectionDlg> dialog;
        if (c.decoder) {
            dialog = std::make_unique<CVideoDecoderMain>(selection, world.Services());
        } else {
            dialog = std::make_unique<CVideoEncoderMain>(selection, world.Services());
        }
        auto* codecs = dialog->Control<CHScrollListBox>(c.decoder ? CVideoDecoderMain::kCodecList
                                                                  : CVideoEncoderMain::kCodecList);
        auto* details = dialog->Control<CHScrollListBox>(
            c.decoder ? CVideoDecoderMain::kDetailList : CVideoEncoderMain::kDetailList);
        auto* config = dialog->Control<QPushButton>(CCodecSelectionDlg::kConfigButton);
        // Set by the callback and asserted after exec; otherwise a callback that never ran would
        // let its checks be skipped unnoticed.
        bool looked = false;
        // Has to be set up before exec, which does not return until the dialog closes. The lambda
        // refers to locals of this round, which all outlive that call.
        WhenModalAppears([&](QWidget* modal) {
            looked = true;
            EXPECT_EQ(modal, dialog.get());
            // The activation the dialog asked for when it was shown is delivered here.
            QCoreApplication::processEvents();
            EXPECT_EQ(QApplication::activeWindow(), modal);
            EXPECT_EQ(QApplication::focusWidget(), codecs);
            // Qt's item views normally make their first entry current when they gain the focus by
            // themselves, so the list must hold on to -1 although it has the focus.
            EXPECT_EQ(codecs->currentRow(), -1);
            EXPECT_TRUE(codecs->selectedItems().isEmpty());
            EXPECT_EQ(dialog->chosenIndex(), -1);
            EXPECT_EQ(Lines(details), QStringList());
            EXPECT_FALSE(config->isEnabled());
            for (const Qt::Key key : c.keys) {
                QTest::keyClick(codecs, key);
            }
            if (!c.typed.isEmpty()) {
                QTest::keyClicks(codecs, c.typed);
            }
            EXPECT_EQ(dialog->chosenIndex(), c.chosen);
            EXPECT_EQ(codecs->currentRow(), c.chosen);
            // Row 0 shows the details of its own dialog, a later row the placeholder line, and no
            // row an empty list.
            const QStringList expectedDetails = c.chosen == 0  ? firstDetails[c.decoder ? 1 : 0]
                                                : c.chosen > 0 ? QStringList{"Coming soon"}
                                                               : QStringList();
            EXPECT_EQ(Lines(details), expectedDetails);
            EXPECT_EQ(config->isEnabled(), c.chosen == 0);
            // Sent to the list, where the user's focus is, so Enter has to find its way from there
            // to OK.
            QTest::keyClick(codecs, Qt::Key_Return);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "Enter did not close the dialog";
                // Ends exec when Enter did not, so that the test fails instead of hanging.
                dialog->reject();
            }
        });
        EXPECT_EQ(dialog->exec(), QDialog::Accepted);
        ASSERT_TRUE(looked);
        EXPECT_EQ(c.decoder ? selection.videoDecoderSelected : selection.videoEncoderSelected,
                  c.firstCodecSelected);
        // After the first codec is confirmed, workMode is 0 for the decoder and 1 for the encoder;
        // in the other cases it is -1.
        EXPECT_EQ(selection.workMode, c.firstCodecSelected ? (c.decoder ? 0 : 1) : -1);
    }
}

}  // namespace
