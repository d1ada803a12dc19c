/*
 * Drives the decoder options dialog through its controls and compares what it shows and writes
 * with the profile behind it. A test first stores values in the fixture's world, then builds the
 * dialog from that world's services, clicks, and reads the profile back once the dialog is
 * accepted or dismissed. One table ties button numbers to captions, keys and values, so the tests
 * of opening and of storing work from the same facts. The main rule under test is that the options
 * reach the profile in prediction mode alone, while the mode itself and the processor setting are
 * stored in either mode.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "DialogTestSupport.h"
#include "codecdialogs/CXvidAdvDec.h"
#include "workbench/ProfileKeys.h"

namespace {

namespace keys = profile_keys;
using A = CXvidAdvDec;

// The answer StoredInt gives for a key that holds nothing, which tells "never written" apart from
// a stored 0.
constexpr int32_t kAbsent = DialogWorld::kAbsent;

// Every button of the option groups, with the key it sets and the value it stands for.
struct OptionButton {
    int number;
    const char* text;
    std::string_view key;
    int32_t value;
};
// Rows with the same key form one radio group, whose values count up from 0. The last two keys
// have a single button each, so 0 is their only value with a button. The leading spaces in some
// captions matter, since the captions are compared exactly.
const OptionButton kOptionButtons[] = {
    {1030, " VMF on the entire space", keys::kMvPredictionMode, 0},
    {1029, " Pyramidal Segmentation", keys::kMvPredictionMode, 1},
    {1007, " VMF + Centroid MV", keys::kMvPredictionMode, 2},
    {1031, " Variable Size MV Pred", keys::kMvPredictionMode, 3},
    {1032, " Pure MV reversal", keys::kMvPredictionMode, 4},
    {1004, "Linear Interpolation", keys::kTemporalMode, 0},
    {1005, "Revised Boundary Matching Algorithms", keys::kTemporalMode, 1},
    {1006, "Bi-Linear Interpolation", keys::kSpatialMode, 0},
    {1027, "Temporal Replacement", keys::kSpatialMode, 1},
    {1008, "None", keys::kTextureMode, 0},
    {1009, "Duplicate from previous frame", keys::kCodingModePrediction, 0},
};

// The keys OK stores in prediction mode besides the mode itself.
constexpr std::string_view kOptionKeys[] = {
    keys::kMvTracingBuffer, keys::kFramesAhead, keys::kMvPredictionMode,     keys::kTemporalMode,
    keys::kSpatialMode,     keys::kTextureMode, keys::kCodingModePrediction,
};

class CXvidAdvDecTest : public testing::Test {
protected:
    static QRadioButton* Radio(const CXvidAdvDec& dialog, int number) {
        return dialog.Control<QRadioButton>(number);
    }
    // Asks about the list and its label in one call, so a label left out of step with its list
    // does not go unnoticed.
    static bool FramesAheadEnabled(const CXvidAdvDec& dialog) {
        return EnabledTogether(dialog, {A::kFramesAhead, A::kFramesAheadLabel});
    }

    // The test framework builds a new fixture for each test, so stored values never pass from one
    // test to the next. Within a test the world outlives the dialogs, and what one dialog stores
    // is there for the next one built.
    DialogWorld world;
};

TEST_F(CXvidAdvDecTest, OpensFromAnEmptyProfileAsThePlainDecoder) {
    CXvidAdvDec dialog(world.Services());
    EXPECT_EQ(dialog.windowTitle(), "Advanced Option for Decoder");
    EXPECT_TRUE(Radio(dialog, A::kOriginalDecoder)->isChecked());
    EXPECT_FALSE(Radio(dialog, A::kFuturePrediction)->isChecked());
    for (const OptionButton& button : kOptionButtons) {
        EXPECT_EQ(Radio(dialog, button.number)->text(), button.text);
        // With nothing stored each group starts at its value 0: of the five vector prediction
        // buttons, 1030 is checked and 1029, 1007, 1031 and 1032 are not.
        EXPECT_EQ(Radio(dialog, button.number)->isChecked(), button.value == 0) << button.text;
    }
    EXPECT_EQ(dialog.Control<QComboBox>(A::kFramesAhead)->currentText(), "0");
    EXPECT_EQ(dialog.Control<QComboBox>(A::kFramesAhead)->count(), 7);
    EXPECT_FALSE(FramesAheadEnabled(dialog));
    auto* tracing = dialog.Control<QComboBox>(A::kMvTracing);
    EXPECT_EQ(tracing->currentText(), "1");
    EXPECT_EQ(tracing->count(), 5);
    EXPECT_FALSE(tracing->isEnabled());
}

TEST_F(CXvidAdvDecTest, EachStoredValueChecksItsButton) {
    for (const OptionButton& button : kOptionButtons) {
        SCOPED_TRACE(button.text);
        // The value has to be in the profile before the dialog is built, as the dialog is expected
        // to show it without any further call. Buttons of one group follow each other in the
        // table, so each round replaces the value of the round before.
        world.StoreInt(button.key, button.value);
        CXvidAdvDec dialog(world.Services());
        EXPECT_TRUE(Radio(dialog, button.number)->isChecked());
    }
}

TEST_F(CXvidAdvDecTest, OpensInPredictionModeWithTheStoredLists) {
    world.StoreInt(keys::kPredictionMode, 1);
    world.StoreInt(keys::kFramesAhead, 4);
    world.StoreInt(keys::kMvTracingBuffer, 2);
    CXvidAdvDec dialog(world.Services());
    EXPECT_TRUE(Radio(dialog, A::kFuturePrediction)->isChecked());
    EXPECT_TRUE(FramesAheadEnabled(dialog));
    EXPECT_EQ(dialog.Control<QComboBox>(A::kFramesAhead)->currentText(), "4");
    // The profile holds the position in the list, not the text. This list begins at "1", so a
    // stored 2 shows "3". The list of frames begins at "0", so there a stored 4 shows "4".
    EXPECT_EQ(dialog.Control<QComboBox>(A::kMvTracing)->currentText(), "3");
    EXPECT_FALSE(dialog.Control<QComboBox>(A::kMvTracing)->isEnabled());
}

TEST_F(CXvidAdvDecTest, TheModeButtonsSwitchTheFramesToPredict) {
    CXvidAdvDec dialog(world.Services());
    dialog.show();
    // The dialog opens as the original decoder, so starting with true makes each of the three
    // clicks a real change. The last round shows that the list opens again after it has been
    // closed.
    for (const bool predicting : {true, false, true}) {
        ClickControl(dialog, predicting ? A::kFuturePrediction : A::kOriginalDecoder);
        EXPECT_EQ(FramesAheadEnabled(dialog), predicting);
        // The tracing list stays closed in both modes, unlike the list of frames.
        EXPECT_FALSE(dialog.Control<QComboBox>(A::kMvTracing)->isEnabled());
    }
}

// Stored options must survive an OK given as the original decoder. The clicks below ask for vector
// prediction 4 and spatial mode 1, yet the first key has to keep its 3 and the second has to stay
// unwritten.
TEST_F(CXvidAdvDecTest, OkAsTheOriginalDecoderStoresOnlyTheMode) {
    world.StoreInt(keys::kPredictionMode, 1);
    world.StoreInt(keys::kFramesAhead, 2);
    world.StoreInt(keys::kMvPredictionMode, 3);
    world.StoreInt(keys::kTemporalMode, 1);
    CXvidAdvDec dialog(world.Services());
    dialog.show();
    ClickControl(dialog, A::kOriginalDecoder);
    ClickControl(dialog, 1027);
    ClickControl(dialog, 1032);
    // Control 1 is the OK button, as the accepted result on the next line confirms.
    ClickControl(dialog, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(world.StoredInt(keys::kPredictionMode), 0);
    EXPECT_EQ(world.StoredInt(keys::kFramesAhead), 2);
    EXPECT_EQ(world.StoredInt(keys::kMvPredictionMode), 3);
    EXPECT_EQ(world.StoredInt(keys::kTemporalMode), 1);
    for (const std::string_view key : {keys::kMvTracingBuffer, keys::kSpatialMode,
                                       keys::kTextureMode, keys::kCodingModePrediction}) {
        EXPECT_EQ(world.StoredInt(key), kAbsent) << key;
    }
}

TEST_F(CXvidAdvDecTest, OkInPredictionModeStoresEveryGroupAndList) {
    CXvidAdvDec dialog(world.Services());
    dialog.show();
    ClickControl(dialog, A::kFuturePrediction);
    // The mode is switched first because the list of frames is closed until prediction is chosen.
    SelectEntry(dialog.Control<QComboBox>(A::kFramesAhead), "6");
    ClickControl(dialog, 1032);
    ClickControl(dialog, 1005);
    ClickControl(dialog, 1027);
    // Another group's button leaves the mode as it was.
    EXPECT_TRUE(Radio(dialog, A::kFuturePrediction)->isChecked());
    ClickControl(dialog, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(world.StoredInt(keys::kPredictionMode), 1);
    EXPECT_EQ(world.StoredInt(keys::kFramesAhead), 6);
    // Groups and lists nobody touched are written too, with the value they opened on. That
    // includes the tracing list, although it is disabled.
    EXPECT_EQ(world.StoredInt(keys::kMvTracingBuffer), 0);
    EXPECT_EQ(world.StoredInt(keys::kMvPredictionMode), 4);
    EXPECT_EQ(world.StoredInt(keys::kTemporalMode), 1);
    EXPECT_EQ(world.StoredInt(keys::kSpatialMode), 1);
    EXPECT_EQ(world.StoredInt(keys::kTextureMode), 0);
    EXPECT_EQ(world.StoredInt(keys::kCodingModePrediction), 0);
}

TEST_F(CXvidAdvDecTest, EachButtonStoresTheValueItStandsFor) {
    // Set once for all rounds: OK stores the mode again as 1, so each dialog opens in prediction
    // mode, without which none of the option keys would be written.
    world.StoreInt(keys::kPredictionMode, 1);
    for (const OptionButton& button : kOptionButtons) {
        SCOPED_TRACE(button.text);
        // Wipes out what an earlier round left under this key, so the comparison below passes only
        // if this round's OK wrote the value.
        world.StoreInt(button.key, kAbsent);
        CXvidAdvDec dialog(world.Services());
        dialog.show();
        ClickControl(dialog, button.number);
        ClickControl(dialog, 1);
        EXPECT_EQ(world.StoredInt(button.key), button.value);
    }
}

// The spatial group has buttons for 0 and 1, and the tracing list has five entries, 0 to 4, so 5
// and 9 match nothing. The dialog then opens with no choice made, and OK replaces the odd number
// with -1 rather than keeping it.
TEST_F(CXvidAdvDecTest, StoredValuesWithoutAButtonOrEntryComeBackAsMinusOne) {
    world.StoreInt(keys::kPredictionMode, 1);
    world.StoreInt(keys::kSpatialMode, 5);
    world.StoreInt(keys::kMvTracingBuffer, 9);
    CXvidAdvDec dialog(world.Services());
    EXPECT_FALSE(Radio(dialog, 1006)->isChecked());
    EXPECT_FALSE(Radio(dialog, 1027)->isChecked());
    dialog.show();
    ClickControl(dialog, 1);
    EXPECT_EQ(world.StoredInt(keys::kSpatialMode), -1);
    EXPECT_EQ(world.StoredInt(keys::kMvTracingBuffer), -1);
}

TEST_F(CXvidAdvDecTest, OkStoresWhetherToUseProcessorSpecificCodeInEitherMode) {
    // The last column is the state of the box when OK is pressed. In the fourth row a stored 1
    // opens the box checked, the click clears it, and 0 is stored.
    const struct {
        int32_t stored;
        int mode;
        bool click;
        int32_t expected;
    } cases[] = {
        {kAbsent, A::kOriginalDecoder, false, 0}, {kAbsent, A::kFuturePrediction, true, 1},
        {1, A::kOriginalDecoder, false, 1},       {1, A::kOriginalDecoder, true, 0},
        {0, A::kFuturePrediction, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " " << c.mode << " " << c.click);
        if (c.stored != kAbsent) {
            world.StoreInt(keys::kDecoderOptimization, c.stored);
        }
        CXvidAdvDec dialog(world.Services());
        dialog.show();
        auto* box = dialog.Control<QAbstractButton>(A::kOptimization);
        EXPECT_EQ(box->isChecked(), c.stored == 1);
        // The accessible name is what a screen reader announces for the box.
        EXPECT_EQ(box->accessibleName(), "Use processor-specific code");
        ClickControl(dialog, c.mode);
        if (c.click) {
            ClickControl(dialog, A::kOptimization);
        }
        ClickControl(dialog, 1);
        EXPECT_EQ(world.StoredInt(keys::kDecoderOptimization), c.expected);
    }
}

// Each round changes the mode, a group, a list and the processor box before leaving, so a write
// from any of them would show. The profile is read after both rounds, since neither way of leaving
// may store anything.
TEST_F(CXvidAdvDecTest, CancelAndEscapeStoreNothing) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        CXvidAdvDec dialog(world.Services());
        dialog.show();
        ClickControl(dialog, A::kFuturePrediction);
        ClickControl(dialog, 1005);
        SelectEntry(dialog.Control<QComboBox>(A::kFramesAhead), "3");
        ClickControl(dialog, A::kOptimization);
        Dismiss(dialog, escape);
    }
    EXPECT_EQ(world.StoredInt(keys::kPredictionMode), kAbsent);
    EXPECT_EQ(world.StoredInt(keys::kDecoderOptimization), kAbsent);
    for (const std::string_view key : kOptionKeys) {
        EXPECT_EQ(world.StoredInt(key), kAbsent) << key;
    }
}

}  // namespace

namespace {

TEST_F(CXvidAdvDecTest, TheSequenceFolderOfRegionModeIsEditedWithThePredictionOptions) {
    const auto stored = [this] {
        // The fallback text tells a folder that was never stored apart from one stored as an empty
        // text.
        return world.profile.GetProfileString(keys::kAdvanceSection, keys::kSequenceFolder,
                                              "(nothing)");
    };
    {
        CXvidAdvDec empty(world.Services());
        auto* folder = empty.Control<QLineEdit>(A::kSequenceFolder);
        // Built before any folder is stored, so this is the default. The field is closed because
        // the dialog opens as the original decoder.
        EXPECT_EQ(folder->text(), ".");
        EXPECT_FALSE(folder->isEnabled());
        EXPECT_EQ(empty.Control<QLabel>(A::kSequenceFolderLabel)->buddy(), folder);
    }
    world.profile.WriteProfileString(keys::kAdvanceSection, keys::kSequenceFolder, "seq/akiyo");
    // The original decoder has to come first: it leaves "seq/akiyo" in place for the second round
    // to open with. The other way round, the second dialog would open with "seq/foreman".
    for (const bool predicting : {false, true}) {
        CXvidAdvDec dialog(world.Services());
        dialog.show();
        auto* folder = dialog.Control<QLineEdit>(A::kSequenceFolder);
        EXPECT_EQ(folder->text(), "seq/akiyo");
        ClickControl(dialog, predicting ? A::kFuturePrediction : A::kOriginalDecoder);
        EXPECT_EQ(folder->isEnabled(), predicting);
        // Setting the text from code works on a disabled field too, so even the original decoder
        // round has a changed text that OK must ignore.
        folder->setText("seq/foreman");
        ClickControl(dialog, 1);
        // Like the other prediction options, the original decoder keeps what was stored.
        EXPECT_EQ(stored(), predicting ? "seq/foreman" : "seq/akiyo");
    }
}

}  // namespace
