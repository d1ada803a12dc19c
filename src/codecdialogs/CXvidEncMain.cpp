/*
 * Loads the encoder's picture size, display switches and frame limit from the profile, and stores
 * them again on OK. The size has two sources: a preset found by the text of the chosen list entry,
 * or the members width_ and height_ when no preset matches. ApplyPreset brings the edits in line
 * with that choice, on opening and on each later change of the list, so the members must be loaded
 * before it first runs. OK settles the size by the same rule before writing it.
 */
#include "codecdialogs/CXvidEncMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <utility>

#include "codecdialogs/CXvidAdvanceOpt.h"
#include "settings/ParseIntegerText.h"
#include "settings/ProfileStore.h"
#include "widgets/ModalDialog.h"
#include "workbench/ProfileKeys.h"

namespace keys = profile_keys;

namespace {

using Dialog = CXvidEncMain;

// Chosen with the table below: OK ends at 223 + 50 = 273 across and 166 + 14 = 180 down, leaving a
// margin of 7 on both sides.
constexpr int kWidth = 280;
constexpr int kHeight = 187;

// The preset list sorts its entries, so they are listed here in that order; the profile
// keeps the place of the chosen one.
constexpr ControlItem kLayout[] = {
    ControlItem{ControlKind::Label, 0, "Resolution Preset:", 7, 9, 68, 8}.Naming(
        Dialog::kPresetList),
    ControlItem{ControlKind::DropDownList, Dialog::kPresetList, "", 77, 7, 96, 13}.WithEntries(
        "CIF(352x288)\nOthers\nQCIF(176x144)"),
    ControlItem{ControlKind::Label, 0, "Image format:", 7, 27, 68, 8}.Naming(Dialog::kFormatList),
    ControlItem{ControlKind::DropDownList, Dialog::kFormatList, "", 77, 25, 96, 13}.WithEntries(
        "YUV 4:2:0 (.YUV)"),
    ControlItem{ControlKind::Label, 0, "&Width:", 183, 9, 32, 8}.Naming(Dialog::kWidthEdit),
    ControlItem{ControlKind::Edit, Dialog::kWidthEdit, "", 217, 7, 56, 12}.Disabled(),
    ControlItem{ControlKind::Label, 0, "&Height:", 183, 27, 32, 8}.Naming(Dialog::kHeightEdit),
    ControlItem{ControlKind::Edit, Dialog::kHeightEdit, "", 217, 25, 56, 12}.Disabled(),
    {ControlKind::GroupBox, 0, "Original Setting Space", 7, 46, 130, 90},
    {ControlKind::CheckBox, Dialog::kSwitchChecks[0], "Input source Info.", 15, 62, 116, 10},
    {ControlKind::CheckBox, Dialog::kSwitchChecks[1], "Output Options", 15, 76, 116, 10},
    {ControlKind::CheckBox, Dialog::kSwitchChecks[2], "B Frame Setting Info.", 15, 90, 116, 10},
    {ControlKind::CheckBox, Dialog::kSwitchChecks[3], "Rate Control Info.", 15, 104, 116, 10},
    {ControlKind::CheckBox, Dialog::kSwitchChecks[4], "Other setting Info.", 15, 118, 116, 10},
    {ControlKind::GroupBox, 0, "Final Output Space", 143, 46, 130, 90},
    {ControlKind::CheckBox, Dialog::kSwitchChecks[5], "Average PSNR Info.", 151, 62, 116, 10},
    {ControlKind::CheckBox, Dialog::kSwitchChecks[6], "Average Bit Rate", 151, 76, 116, 10},
    {ControlKind::CheckBox, Dialog::kSwitchChecks[7], "GoP Info", 151, 90, 116, 10},
    {ControlKind::CheckBox, Dialog::kSwitchChecks[8], "Output information to file", 151, 104, 116,
     10},
    ControlItem{ControlKind::Label, 0, "Max Frames To Process:", 7, 146, 84, 8}.Naming(
        Dialog::kMaxFramesEdit),
    {ControlKind::Edit, Dialog::kMaxFramesEdit, "", 93, 144, 50, 12},
    {ControlKind::Button, Dialog::kAdvanceButton, "Advance options...", 7, 166, 76, 14},
    {ControlKind::Button, 1, "OK", 223, 166, 50, 14},
};

// The keys of the display switches, in the order of kSwitchChecks.
constexpr std::array<std::string_view, Dialog::kSwitchChecks.size()> kSwitchKeys = {
    keys::kShowInput,          keys::kShowOutput,       keys::kShowBFrame,
    keys::kShowRateControl,    keys::kShowOtherSetting, keys::kShowAveragePsnr,
    keys::kShowAverageBitRate, keys::kShowGopTrace,     keys::kShowToFile};

// Shown when the profile has no frame limit yet.
constexpr int32_t kDefaultMaxFrames = 9999;

// A preset is tied to its list entry by text alone, so the text must equal the entry in kLayout to
// the letter. An entry changed in one place only would behave like "Others", with the size open to
// editing.
struct Preset {
    const char* text;
    int32_t width;
    int32_t height;
};

constexpr Preset kPresets[] = {{"QCIF(176x144)", 176, 144}, {"CIF(352x288)", 352, 288}};

// The preset of the entry chosen in the list; none for "Others" and for no entry at all.
const Preset* ChosenPreset(const QComboBox& list) {
    // With nothing selected the index is -1 and Qt returns an empty text, which equals no preset,
    // so that case needs no test of its own.
    const QString text = list.itemText(list.currentIndex());
    for (const Preset& preset : kPresets) {
        if (text == preset.text) {
            return &preset;
        }
    }
    return nullptr;
}

int32_t NumberIn(const QLineEdit& edit) {
    return ParseIntegerText(edit.text().toStdString());
}

}  // namespace

CXvidEncMain::CXvidEncMain(DialogServices services, QWidget* parent)
    : TableDialog(parent, "XVID Encoder Configuration", kWidth, kHeight, kLayout),
      services_(std::move(services)) {
    // Comes before the connection to the list, so that selecting the stored entry does not run
    // ApplyPreset while width_ and height_ are still 0; Open calls it once they are loaded.
    Open();
    connect(Control<QComboBox>(kPresetList), &QComboBox::currentIndexChanged, this,
            [this] { ApplyPreset(); });
    controls().OnClicked(kAdvanceButton, [this] {
        // The result is not used, since nothing shown in this dialog is reloaded from what the
        // advanced pages store.
        CXvidAdvanceOpt dialog(services_, this);
        RunModal(dialog);
    });
}

void CXvidEncMain::Open() {
    const ProfileStore& profile = services_.profile;
    const auto stored = [&profile](std::string_view key, int32_t defaultValue) {
        return profile.GetProfileInt(keys::kAdvanceSection, key, defaultValue);
    };
    // The number is a place in the sorted list: 0 is CIF, 1 is "Others", 2 is QCIF. An empty
    // profile therefore opens on CIF and shows 352 by 288, while the size kept for "Others" is 0
    // by 0.
    Control<QComboBox>(kPresetList)->setCurrentIndex(stored(keys::kImageResolution, 0));
    Control<QComboBox>(kFormatList)->setCurrentIndex(stored(keys::kImageFormat, 0));
    width_ = stored(keys::kWidth, 0);
    height_ = stored(keys::kHeight, 0);
    ApplyPreset();
    // Box and key are paired by index alone, so both arrays must change together: index 8 joins
    // the box "Output information to file" with kShowToFile.
    for (size_t i = 0; i < kSwitchChecks.size(); ++i) {
        Control<QCheckBox>(kSwitchChecks[i])->setChecked(stored(kSwitchKeys[i], 0) != 0);
    }
    Control<QLineEdit>(kMaxFramesEdit)
        ->setText(QString::number(stored(keys::kMaxFramesEncode, kDefaultMaxFrames)));
}

// Rewrites both edits from the preset or the members and never reads them. With 640 kept, typing
// 720 under "Others", turning to QCIF and back shows 176 and then 640, as typed numbers reach the
// members only in OnOK.
void CXvidEncMain::ApplyPreset() {
    const Preset* preset = ChosenPreset(*Control<QComboBox>(kPresetList));
    Control<QLineEdit>(kWidthEdit)->setText(QString::number(preset ? preset->width : width_));
    Control<QLineEdit>(kHeightEdit)->setText(QString::number(preset ? preset->height : height_));
    controls().SetEnabled({kWidthEdit, kHeightEdit}, preset == nullptr);
}

void CXvidEncMain::OnOK() {
    ProfileStore& profile = services_.profile;
    const auto store = [&profile](std::string_view key, int32_t value) {
        profile.WriteProfileInt(keys::kAdvanceSection, key, value);
    };
    const auto* presets = Control<QComboBox>(kPresetList);
    store(keys::kImageResolution, presets->currentIndex());
    const Preset* preset = ChosenPreset(*presets);
    // A preset's size comes from the table, and the edits are parsed only without one. The result
    // is stored in both cases, so after confirming CIF the next opening keeps 352 by 288 as the
    // starting size for "Others".
    width_ = preset ? preset->width : NumberIn(*Control<QLineEdit>(kWidthEdit));
    height_ = preset ? preset->height : NumberIn(*Control<QLineEdit>(kHeightEdit));
    store(keys::kWidth, width_);
    store(keys::kHeight, height_);
    for (size_t i = 0; i < kSwitchChecks.size(); ++i) {
        store(kSwitchKeys[i], Control<QCheckBox>(kSwitchChecks[i])->isChecked() ? 1 : 0);
    }
    // Parsed from the edit's text, as the size is for "Others"; the dialog closes after this last
    // write.
    store(keys::kMaxFramesEncode, NumberIn(*Control<QLineEdit>(kMaxFramesEdit)));
    accept();
}
