/*
 * Drives the decoder configuration dialog with simulated clicks and keys, then compares its
 * controls with the profile it reads at opening and writes on OK. Each test first fills the
 * profile of its world, because the dialog takes its values when it is built. Message boxes and
 * file questions go to recorders in that world, so a test can say what the user would have been
 * told or asked. The advanced dialog runs modally inside a click, so its answer has to be arranged
 * before the button is pressed.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <climits>

#include "DialogTestSupport.h"
#include "codecdialogs/CXvidAdvDec.h"
#include "codecdialogs/CXvidDecMain.h"
#include "prediction/MotionPreparationNames.h"
#include "workbench/ProfileKeys.h"

namespace {

namespace keys = profile_keys;
using D = CXvidDecMain;

// Tells "no value stored" apart from 0 and -1, both of which the dialog can write.
constexpr int32_t kAbsent = DialogWorld::kAbsent;
// Compared whole with the recorded messages, so a change of wording in the dialog has to be made
// here too.
constexpr const char* kReferenceFailed = "Failed to open the original sequence file!";

class CXvidDecMainTest : public testing::Test {
protected:
    // The fallback is a word rather than an empty text, so a path stored as empty would not pass
    // for one that was not stored.
    std::string StoredPath() const {
        return world.profile.GetProfileString(keys::kAdvanceSection, keys::kOriginalSequence,
                                              "absent");
    }
    void StorePath(const QString& path) {
        world.profile.WriteProfileString(keys::kAdvanceSection, keys::kOriginalSequence,
                                         path.toStdString());
    }
    // Ten bytes are enough for the tests that need a usable reference: the dialog accepts the file
    // once it opens, whatever its size. The file closes when the QFile leaves scope, before a
    // dialog looks at it.
    QString ExistingSequence() {
        const QString path = world.folder.filePath("reference.yuv");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0123456789");
        return path;
    }
    // Clears the edit first, since keys would otherwise be added to the text loaded from the
    // profile. The new text arrives key by key, as from a user, and not through setText.
    static void Type(const CXvidDecMain& dialog, int number, const QString& text) {
        auto* edit = dialog.Control<QLineEdit>(number);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // Answers with the state of the path edit and fails the test if the label or the browse button
    // differs, so a false result means that all three are disabled.
    static bool PathControlsEnabled(const CXvidDecMain& dialog) {
        return EnabledTogether(dialog,
                               {D::kOriginalSequence, D::kOriginalSequenceLabel, D::kBrowse});
    }

    // GoogleTest builds a new fixture for each test, so each starts from an empty profile. The
    // dialogs hold a file chooser that refers back to this object; being locals of the test
    // bodies, they are gone before it is.
    DialogWorld world;
};

TEST_F(CXvidDecMainTest, OpensFromAnEmptyProfileWithTheDialogDefaults) {
    CXvidDecMain dialog(world.Services());
    EXPECT_EQ(dialog.windowTitle(), "XVID Decoder Configuration");
    EXPECT_EQ(dialog.Control<QLineEdit>(D::kMaxFrames)->text(), "9999");
    EXPECT_FALSE(dialog.Control<QCheckBox>(D::kAveragePsnr)->isChecked());
    EXPECT_FALSE(dialog.Control<QCheckBox>(D::kComplexity)->isChecked());
    EXPECT_EQ(dialog.Control<QLineEdit>(D::kOriginalSequence)->text(), "");
    EXPECT_FALSE(PathControlsEnabled(dialog));
    auto* ahead = dialog.Control<QComboBox>(D::kFramesAhead);
    EXPECT_EQ(ahead->currentText(), "0");
    // Seven entries, "0" to "6", so the index of an entry equals the number it shows.
    EXPECT_EQ(ahead->count(), 7);
    EXPECT_EQ(ahead->itemText(6), "6");
    auto* algorithm = dialog.Control<QComboBox>(D::kMvAlgorithm);
    EXPECT_EQ(algorithm->currentText(), "Block-based");
    EXPECT_EQ(algorithm->itemText(1), "Region-based");
    // Each entry stands for the value of its place, as the batch command's help names them.
    ASSERT_EQ(algorithm->count(), 8);
    for (int value = 0; value < algorithm->count(); ++value) {
        EXPECT_EQ(algorithm->itemText(value).toStdString(),
                  kMotionPreparations[static_cast<size_t>(value)].name);
    }
    EXPECT_EQ(dialog.Control<QLabel>(D::kFramesAheadLabel)->text(),
              "The frames to predict in advance:");
    EXPECT_EQ(dialog.Control<QLabel>(D::kMvAlgorithmLabel)->text(),
              "The frames to predict in advance:");
    EXPECT_EQ(dialog.Control<QPushButton>(D::kAdvanced)->text(), "Advanced...");
}

TEST_F(CXvidDecMainTest, OpensFromStoredValues) {
    // A negative count is shown as it was stored, neither clamped nor replaced by the default
    // 9999.
    world.StoreInt(keys::kMaxFramesDecode, -40);
    world.StoreInt(keys::kDecoderStatistics, 1);
    world.StoreInt(keys::kDecoderComplexity, 1);
    StorePath("/sequences/foreman.yuv");
    world.StoreInt(keys::kFramesAhead, 3);
    // 7 is the last of the eight entries, the upper end of what can be selected.
    world.StoreInt(keys::kMvAlgorithm, 7);
    CXvidDecMain dialog(world.Services());
    EXPECT_EQ(dialog.Control<QLineEdit>(D::kMaxFrames)->text(), "-40");
    EXPECT_TRUE(dialog.Control<QCheckBox>(D::kAveragePsnr)->isChecked());
    EXPECT_TRUE(dialog.Control<QCheckBox>(D::kComplexity)->isChecked());
    EXPECT_EQ(dialog.Control<QLineEdit>(D::kOriginalSequence)->text(), "/sequences/foreman.yuv");
    EXPECT_TRUE(PathControlsEnabled(dialog));
    EXPECT_EQ(dialog.Control<QComboBox>(D::kFramesAhead)->currentIndex(), 3);
    EXPECT_EQ(dialog.Control<QComboBox>(D::kMvAlgorithm)->currentIndex(), 7);
    EXPECT_EQ(dialog.Control<QComboBox>(D::kMvAlgorithm)->currentText(),
              "Unordered segment medians");
}

TEST_F(CXvidDecMainTest, StoredValuesWithoutAnEntrySelectNothingAndOkStoresMinusOne) {
    // The list ends at 6 and the other starts at 0, so 9 and -3 fall off either end. OK then
    // writes the combo box's index, -1 for no selection, over both stored values.
    world.StoreInt(keys::kFramesAhead, 9);
    world.StoreInt(keys::kMvAlgorithm, -3);
    CXvidDecMain dialog(world.Services());
    EXPECT_EQ(dialog.Control<QComboBox>(D::kFramesAhead)->currentIndex(), -1);
    EXPECT_EQ(dialog.Control<QComboBox>(D::kMvAlgorithm)->currentIndex(), -1);
    dialog.show();
    ClickControl(dialog, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(world.StoredInt(keys::kFramesAhead), -1);
    EXPECT_EQ(world.StoredInt(keys::kMvAlgorithm), -1);
}

TEST_F(CXvidDecMainTest, TheAveragePsnrTickSwitchesThePathControls) {
    CXvidDecMain dialog(world.Services());
    dialog.show();
    // The box starts unticked and each click toggles it, so the three clicks give on, off, on.
    for (const bool ticked : {true, false, true}) {
        ClickControl(dialog, D::kAveragePsnr);
        EXPECT_EQ(dialog.Control<QCheckBox>(D::kAveragePsnr)->isChecked(), ticked);
        EXPECT_EQ(PathControlsEnabled(dialog), ticked);
    }
    EXPECT_EQ(world.StoredInt(keys::kDecoderStatistics), kAbsent) << "a tick alone stores nothing";
}

TEST_F(CXvidDecMainTest, BrowseAsksForAYuvFileFromThePathAndStoresTheChoiceAtOnce) {
    world.StoreInt(keys::kDecoderStatistics, 1);
    StorePath("/old/reference.yuv");
    CXvidDecMain dialog(world.Services());
    dialog.show();

    // No file has been set for the chooser yet, which the dialog takes as a cancelled question.
    ClickControl(dialog, D::kBrowse);
    // Has to stop the test on failure, because the next lines index the recorded question.
    ASSERT_EQ(world.asked.size(), 1u);
    EXPECT_EQ(world.asked[0].initialPath, "/old/reference.yuv");
    EXPECT_EQ(world.asked[0].filter, "YUV source files (*.yuv)|*.yuv|All files (*.*)|*.*||");
    EXPECT_EQ(world.asked[0].defaultExtension, "*.yuv");
    EXPECT_EQ(dialog.Control<QLineEdit>(D::kOriginalSequence)->text(), "/old/reference.yuv")
        << "a cancelled choice keeps the path";

    // The chooser starts from what the edit shows, typed or not.
    Type(dialog, D::kOriginalSequence, "/typed/seq.yuv");
    world.chosenFile = "/new/akiyo.yuv";
    ClickControl(dialog, D::kBrowse);
    ASSERT_EQ(world.asked.size(), 2u);
    EXPECT_EQ(world.asked[1].initialPath, "/typed/seq.yuv");
    EXPECT_EQ(dialog.Control<QLineEdit>(D::kOriginalSequence)->text(), "/new/akiyo.yuv");
    // Read before any OK: the chosen path is already in the profile, unlike the other options,
    // which wait for confirmation.
    EXPECT_EQ(StoredPath(), "/new/akiyo.yuv");

    ClickControl(dialog, 2);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(StoredPath(), "/new/akiyo.yuv") << "Cancel does not take the choice back";
}

TEST_F(CXvidDecMainTest, OkStoresEveryOptionThenChecksTheReferenceSequence) {
    const QString existing = ExistingSequence();
    const QString missing = world.folder.filePath("missing.yuv");
    struct Case {
        const char* name;
        bool tick;
        QString path;
        bool closes;
    };
    const Case cases[] = {
        {"ticked, the file opens", true, existing, true},
        {"ticked, no such file", true, missing, false},
        {"ticked, a folder", true, world.folder.path(), false},
        {"not ticked, no such file", false, missing, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one world, so messages and profile values left by the row before are
        // reset here.
        world.messages.texts.clear();
        // Stored rather than typed, because the path edit is disabled in the row that leaves the
        // box unticked.
        StorePath(c.path);
        // The dialog must open unticked for the click below to mean "tick". Left at the 1 stored
        // by an earlier row, the same click would untick it.
        world.StoreInt(keys::kDecoderStatistics, 0);
        world.StoreInt(keys::kDecoderComplexity, 0);
        CXvidDecMain dialog(world.Services());
        dialog.show();
        if (c.tick) {
            ClickControl(dialog, D::kAveragePsnr);
        }
        ClickControl(dialog, D::kComplexity);
        Type(dialog, D::kMaxFrames, "250");
        SelectEntry(dialog.Control<QComboBox>(D::kFramesAhead), "4");
        SelectEntry(dialog.Control<QComboBox>(D::kMvAlgorithm), "Region-based");
        ClickControl(dialog, 1);

        // A dialog that is still open also reports Rejected, the initial result of a QDialog, so
        // visibility is what shows that OK was refused.
        EXPECT_EQ(dialog.isVisible(), !c.closes);
        EXPECT_EQ(dialog.result(), c.closes ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(world.messages.texts, c.closes ? std::vector<std::string>{}
                                                 : std::vector<std::string>{kReferenceFailed});
        // Stored whether the check passes or not.
        EXPECT_EQ(world.StoredInt(keys::kMaxFramesDecode), 250);
        EXPECT_EQ(world.StoredInt(keys::kFramesAhead), 4);
        // "Region-based" is the entry at index 1, and the index is what gets stored.
        EXPECT_EQ(world.StoredInt(keys::kMvAlgorithm), 1);
        EXPECT_EQ(world.StoredInt(keys::kDecoderStatistics), c.tick ? 1 : 0);
        EXPECT_EQ(world.StoredInt(keys::kDecoderComplexity), 1);
        EXPECT_EQ(StoredPath(), c.path.toStdString());
    }
}

TEST_F(CXvidDecMainTest, AFailedCheckLetsTheUserCorrectThePathAndConfirm) {
    StorePath(world.folder.filePath("missing.yuv"));
    world.StoreInt(keys::kDecoderStatistics, 1);
    CXvidDecMain dialog(world.Services());
    dialog.show();
    // Fails on the missing file and leaves the dialog open with one message. The second OK below
    // adds none, which keeps the count at 1.
    ClickControl(dialog, 1);
    ASSERT_TRUE(dialog.isVisible());
    world.chosenFile = ExistingSequence();
    ClickControl(dialog, D::kBrowse);
    ClickControl(dialog, 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(world.messages.texts.size(), 1u);
}

TEST_F(CXvidDecMainTest, MaxFramesIsStoredAsTheNumberTheTextHolds) {
    // Leading spaces are skipped and reading stops at the first character that does not fit: "  42
    // frames" gives 42, and "0x1F" is hexadecimal, 16 + 15 = 31. Text without a number gives
    // INT_MIN; "0xZZ" does too, instead of the 0 before its x.
    const std::pair<const char*, int32_t> cases[] = {
        {"120", 120},        {"0x1F", 31},  {"  42 frames", 42}, {"-7", -7},
        {"frames", INT_MIN}, {"", INT_MIN}, {"0xZZ", INT_MIN},
    };
    for (const auto& [text, stored] : cases) {
        SCOPED_TRACE(text);
        CXvidDecMain dialog(world.Services());
        dialog.show();
        Type(dialog, D::kMaxFrames, text);
        ClickControl(dialog, 1);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(world.StoredInt(keys::kMaxFramesDecode), stored);
    }
}

TEST_F(CXvidDecMainTest, CancelAndEscapeStoreNothing) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        CXvidDecMain dialog(world.Services());
        dialog.show();
        // The tick comes first because it enables the path edit, which takes no typing while
        // disabled.
        ClickControl(dialog, D::kAveragePsnr);
        ClickControl(dialog, D::kComplexity);
        Type(dialog, D::kMaxFrames, "5");
        Type(dialog, D::kOriginalSequence, "/typed.yuv");
        SelectEntry(dialog.Control<QComboBox>(D::kFramesAhead), "2");
        Dismiss(dialog, escape);
    }
    // Checked after both ways of leaving, so a value written by either would still be found.
    for (const std::string_view key :
         {keys::kMaxFramesDecode, keys::kDecoderStatistics, keys::kDecoderComplexity,
          keys::kFramesAhead, keys::kMvAlgorithm}) {
        EXPECT_EQ(world.StoredInt(key), kAbsent) << key;
    }
    EXPECT_EQ(StoredPath(), "absent");
}

TEST_F(CXvidDecMainTest, AdvancedRunsTheAdvancedDialogAndShowsOnlyTheFramesItStored) {
    // The list holds an unsaved "2" when "Advanced..." is pressed; the profile holds 4.
    struct Case {
        int modeButton;
        int32_t storedMode;
        const char* listAfter;  // what the list shows after the advanced dialog's OK
    };
    for (const Case& c : {
             // Prediction mode stores the advanced dialog's frames ahead, "5".
             Case{CXvidAdvDec::kFuturePrediction, 1, "5"},
             // Plain decoding stores no frames ahead: the unsaved choice stays.
             Case{CXvidAdvDec::kOriginalDecoder, 0, "2"},
         }) {
        // A world for each row, so the values the first row stores do not reach the second.
        DialogWorld each;
        each.StoreInt(keys::kFramesAhead, 4);
        // Starting from 1 makes the plain decoding row prove that 0 was written, not merely left
        // there.
        each.StoreInt(keys::kPredictionMode, 1);
        CXvidDecMain dialog(each.Services());
        dialog.show();
        SelectEntry(dialog.Control<QComboBox>(D::kFramesAhead), "2");
        bool answered = false;
        // Must be set up before the click on "Advanced...", which does not return until the modal
        // dialog has closed.
        WhenModalAppears([&](QWidget* modal) {
            auto* advanced = qobject_cast<CXvidAdvDec*>(modal);
            ASSERT_NE(advanced, nullptr) << "Advanced... runs the advanced decoder dialog";
            answered = true;
            // Chosen in both rows, so the 4 that plain decoding leaves in the profile shows the
            // choice was dropped, not that none was made.
            SelectEntry(advanced->Control<QComboBox>(CXvidAdvDec::kFramesAhead), "5");
            ClickControl(*advanced, c.modeButton);
            ClickControl(*advanced, 1);
        });
        ClickControl(dialog, D::kAdvanced);
        // A failed assertion inside the callback ends just the callback; this flag carries the
        // failure out to the test.
        ASSERT_TRUE(answered);
        EXPECT_EQ(each.StoredInt(keys::kPredictionMode), c.storedMode);
        EXPECT_EQ(each.StoredInt(keys::kFramesAhead), c.storedMode != 0 ? 5 : 4);
        EXPECT_EQ(each.StoredInt(keys::kTemporalMode), c.storedMode != 0 ? 0 : kAbsent);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.Control<QComboBox>(D::kFramesAhead)->currentText(), c.listAfter)
            << "mode " << c.storedMode;
        // In the plain decoding row this replaces the stored 4 with the 2 that was still waiting
        // in the list.
        ClickControl(dialog, 1);
        EXPECT_EQ(each.StoredInt(keys::kFramesAhead), QString(c.listAfter).toInt())
            << "OK stores what the list shows, mode " << c.storedMode;
    }
}

TEST_F(CXvidDecMainTest, ACancelledAdvancedDialogChangesNothing) {
    CXvidDecMain dialog(world.Services());
    dialog.show();
    // The profile is empty, so a list reloaded from it would go back to "0". Finding "2"
    // afterwards shows that a cancelled dialog triggers no reload.
    SelectEntry(dialog.Control<QComboBox>(D::kFramesAhead), "2");
    bool answered = false;
    WhenModalAppears([&](QWidget* modal) {
        auto* advanced = qobject_cast<CXvidAdvDec*>(modal);
        ASSERT_NE(advanced, nullptr);
        answered = true;
        ClickControl(*advanced, CXvidAdvDec::kFuturePrediction);
        QTest::keyClick(advanced, Qt::Key_Escape);
    });
    ClickControl(dialog, D::kAdvanced);
    ASSERT_TRUE(answered);
    EXPECT_EQ(world.StoredInt(keys::kPredictionMode), kAbsent);
    EXPECT_EQ(dialog.Control<QComboBox>(D::kFramesAhead)->currentText(), "2");
}

}  // namespace
