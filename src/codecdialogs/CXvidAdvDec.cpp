/*
 * Builds the decoder options dialog from a constant layout table and moves its values between the
 * controls and one section of the profile. The constructor connects the mode buttons and then
 * loads the stored values through Opening; nothing is written until OnOK. One table of group and
 * key pairs drives both loading and storing of the option groups, so the two directions cannot
 * drift apart. Mode 0 is plain decoding, and any other value counts as prediction throughout.
 */
#include "codecdialogs/CXvidAdvDec.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <array>
#include <string_view>
#include <utility>

#include "settings/ProfileStore.h"
#include "workbench/ProfileKeys.h"

namespace keys = profile_keys;

namespace {

using K = ControlKind;
using A = CXvidAdvDec;

// The size keeps a margin of 7 units: Cancel ends at 300 + 54 = 354 of 361, and the check box at
// 203 + 10 = 213 of 220. A row added further down has to raise kHeight too.
constexpr int kWidth = 361;
constexpr int kHeight = 220;

// Within a radio group the order of the rows sets the stored value, not the control number: in the
// motion vector group 1030 is value 0, 1029 is 1 and 1032 is 4. Reordering buttons would change
// what existing profiles mean.
constexpr ControlItem kLayout[] = {
    ControlItem{K::GroupBox, 0, "", 7, 7, 180, 42}.Named("Decoder mode"),
    ControlItem{K::RadioButton, A::kOriginalDecoder, "Original Decoder", 14, 18, 166, 10}.InGroup(
        A::kModeGroup),
    ControlItem{K::RadioButton, A::kFuturePrediction, "Future Frame Prediction Mode", 14, 31, 166,
                10}
        .InGroup(A::kModeGroup),

    {K::GroupBox, 0, "Options for frame prediction", 7, 54, 180, 46},
    ControlItem{K::Label, A::kFramesAheadLabel, "The frames to predict in advance:", 14, 69, 124, 8}
        .Naming(A::kFramesAhead),
    ControlItem{K::DropDownList, A::kFramesAhead, "", 142, 67, 38, 13}.WithEntries(
        "0\n1\n2\n3\n4\n5\n6"),
    ControlItem{K::Label, 0, "The frame number of MV tracing:", 14, 85, 124, 8}.Naming(
        A::kMvTracing),
    ControlItem{K::DropDownList, A::kMvTracing, "", 142, 83, 38, 13}
        .WithEntries("1\n2\n3\n4\n5")
        .Disabled(),

    {K::GroupBox, 0, "Motion Vector Prediction", 7, 105, 180, 72},
    ControlItem{K::RadioButton, 1030, " VMF on the entire space", 14, 118, 166, 10}.InGroup(
        A::kMvPredictionGroup),
    ControlItem{K::RadioButton, 1029, " Pyramidal Segmentation", 14, 130, 166, 10}.InGroup(
        A::kMvPredictionGroup),
    ControlItem{K::RadioButton, 1007, " VMF + Centroid MV", 14, 142, 166, 10}.InGroup(
        A::kMvPredictionGroup),
    ControlItem{K::RadioButton, 1031, " Variable Size MV Pred", 14, 154, 166, 10}.InGroup(
        A::kMvPredictionGroup),
    ControlItem{K::RadioButton, 1032, " Pure MV reversal", 14, 166, 166, 10}.InGroup(
        A::kMvPredictionGroup),

    {K::GroupBox, 0, "Overlapped Algo in temporal prediction", 194, 7, 160, 42},
    ControlItem{K::RadioButton, 1004, "Linear Interpolation", 201, 20, 146, 10}.InGroup(
        A::kTemporalGroup),
    ControlItem{K::RadioButton, 1005, "Revised Boundary Matching Algorithms", 201, 33, 146, 10}
        .InGroup(A::kTemporalGroup),

    {K::GroupBox, 0, "Spatial Prediction", 194, 54, 160, 42},
    ControlItem{K::RadioButton, 1006, "Bi-Linear Interpolation", 201, 67, 146, 10}.InGroup(
        A::kSpatialGroup),
    ControlItem{K::RadioButton, 1027, "Temporal Replacement", 201, 80, 146, 10}.InGroup(
        A::kSpatialGroup),

    {K::GroupBox, 0, "Texture Prediction", 194, 101, 160, 35},
    ControlItem{K::RadioButton, 1008, "None", 201, 117, 146, 10}.InGroup(A::kTextureGroup),

    {K::GroupBox, 0, "Coding Mode Prediction Mode", 194, 141, 160, 36},
    ControlItem{K::RadioButton, 1009, "Duplicate from previous frame", 201, 157, 146, 10}.InGroup(
        A::kCodingModeGroup),

    ControlItem{K::Label, A::kSequenceFolderLabel, "Sequence folder:", 7, 187, 56, 8}.Naming(
        A::kSequenceFolder),
    {K::Edit, A::kSequenceFolder, "", 64, 185, 170, 12},

    // Below the buttons' row, which the folder shares, so the dialog grows by one row.
    {K::CheckBox, A::kOptimization, "Use processor-specific code", 14, 203, 180, 10},
    {K::Button, 1, "OK", 242, 184, 54, 14},
    {K::Button, 2, "Cancel", 300, 184, 54, 14},
};

struct GroupKey {
    int group;
    std::string_view key;
};

// The groups that OK stores only in prediction mode, in the order it stores them.
constexpr GroupKey kOptionGroups[] = {
    {A::kMvPredictionGroup, keys::kMvPredictionMode},
    {A::kTemporalGroup, keys::kTemporalMode},
    {A::kSpatialGroup, keys::kSpatialMode},
    {A::kTextureGroup, keys::kTextureMode},
    {A::kCodingModeGroup, keys::kCodingModePrediction},
};

// A key missing from the profile reads as 0, which selects the first button of a group or the
// first entry of a list.
int32_t ReadInt(const ProfileStore& profile, std::string_view key) {
    return profile.GetProfileInt(keys::kAdvanceSection, key, 0);
}

void StoreInt(ProfileStore& profile, std::string_view key, int32_t value) {
    profile.WriteProfileInt(keys::kAdvanceSection, key, value);
}

// A value with no button leaves the group without a checked one, and OK then stores -1.
void CheckStored(QButtonGroup* group, const ProfileStore& profile, std::string_view key) {
    // The stored value is looked up as a button's id in the group, so a number outside the group
    // finds null and is skipped.
    if (QAbstractButton* button = group->button(ReadInt(profile, key))) {
        button->setChecked(true);
    }
}

}  // namespace

CXvidAdvDec::CXvidAdvDec(DialogServices services, QWidget* parent)
    : TableDialog(parent, "Advanced Option for Decoder", kWidth, kHeight, kLayout),
      services_(std::move(services)) {
    controls().OnClicked(kOriginalDecoder, [this] { EnableFramesAhead(false); });
    controls().OnClicked(kFuturePrediction, [this] { EnableFramesAhead(true); });
    // Runs last, since it needs the controls built by the base class and services_ already filled;
    // the `services` parameter has been moved from by now.
    Opening();
}

void CXvidAdvDec::Opening() {
    const ProfileStore& profile = services_.profile;
    CheckStored(controls().RadioGroup(kModeGroup), profile, keys::kPredictionMode);
    for (const GroupKey& option : kOptionGroups) {
        CheckStored(controls().RadioGroup(option.group), profile, option.key);
    }
    // Both lists store the entry's index, not its text. Here the two agree, as the entries start
    // at 0; in the next list they start at 1, so a stored 2 shows "3".
    Control<QComboBox>(kFramesAhead)->setCurrentIndex(ReadInt(profile, keys::kFramesAhead));
    Control<QComboBox>(kMvTracing)->setCurrentIndex(ReadInt(profile, keys::kMvTracingBuffer));
    Control<QLineEdit>(kSequenceFolder)
        ->setText(QString::fromStdString(profile.GetProfileString(
            keys::kAdvanceSection, keys::kSequenceFolder, keys::kDefaultSequenceFolder)));
    // Setting a button checked in code emits no clicked signal, so the handlers above do not set
    // the opening state; it is derived from the stored mode here.
    EnableFramesAhead(ReadInt(profile, keys::kPredictionMode) != 0);
    Control<QAbstractButton>(kOptimization)
        ->setChecked(ReadInt(profile, keys::kDecoderOptimization) != 0);
}

// Covers just these two fields and their labels. The option groups stay as they are in either
// mode, though OK stores their choices only when predicting.
void CXvidAdvDec::EnableFramesAhead(bool predicting) {
    controls().SetEnabled({kFramesAhead, kFramesAheadLabel, kSequenceFolder, kSequenceFolderLabel},
                          predicting);
}

void CXvidAdvDec::OnOK() {
    ProfileStore& profile = services_.profile;
    const int mode = controls().RadioGroup(kModeGroup)->checkedId();
    StoreInt(profile, keys::kPredictionMode, mode);
    StoreInt(profile, keys::kDecoderOptimization,
             Control<QAbstractButton>(kOptimization)->isChecked() ? 1 : 0);
    // With mode 0 the keys below are left untouched, so earlier options survive. A checkedId of
    // -1, when no button is checked, is not 0 and takes this branch as well, in line with Opening.
    if (mode != 0) {
        // The list is disabled, so this writes back the index that Opening loaded into it.
        StoreInt(profile, keys::kMvTracingBuffer, Control<QComboBox>(kMvTracing)->currentIndex());
        StoreInt(profile, keys::kFramesAhead, Control<QComboBox>(kFramesAhead)->currentIndex());
        for (const GroupKey& option : kOptionGroups) {
            StoreInt(profile, option.key, controls().RadioGroup(option.group)->checkedId());
        }
        profile.WriteProfileString(keys::kAdvanceSection, keys::kSequenceFolder,
                                   Control<QLineEdit>(kSequenceFolder)->text().toStdString());
    }
    // Set before accept, so the answer is ready once the dialog reports its end; after Cancel it
    // keeps its initial false.
    storedPredictionOptions_ = mode != 0;
    accept();
}
