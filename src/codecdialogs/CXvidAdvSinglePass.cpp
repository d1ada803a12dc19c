/*
 * Lets the user choose a rate-control mode and its bit rates, and keeps them in the profile. The
 * constructor builds and connects the controls, then Open fills them and passes a valid stored
 * mode to ChooseMode. ChooseMode stores the mode and enables just the fields that belong to it,
 * for a click as well as on opening. Apply stores the rates of the checked mode and leaves those
 * of the other modes alone. The single target rate and the campaign rates share one family of
 * keys, with number 0 for the single rate and 1 to 10 for the campaign.
 */
#include "codecdialogs/CXvidAdvSinglePass.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>

#include "settings/ProfileStore.h"
#include "workbench/NumberedKey.h"
#include "workbench/ProfileKeys.h"

namespace keys = profile_keys;

namespace {

using Page = CXvidAdvSinglePass;

constexpr int kModeGroup = 1;
// The modes, numbered as their buttons stand in the group.
enum Mode { kStandardMode, kSinglePassMode, kMultiRateMode };
// The target rate stands beside the second button, so only the last one is wide.
constexpr ColumnEntry kNarrowModes[] = {
    {Page::kStandardButton, "Standard"},
    {Page::kSinglePassButton, "Single Pass Mode"},
};

// The group numbers its buttons in the order they are added, so the wide button must follow the
// two narrow ones to get kMultiRateMode, 2. Its y of 50 continues their column by hand: 22, 36,
// then 50.
PageLayout Layout() {
    PageLayout layout;
    layout.Add({ControlKind::GroupBox, 0, "Rate control mode", 7, 6, 370, 62})
        .Column(ControlItem{ControlKind::RadioButton, 0, "", 15, 22, 150, 10}.InGroup(kModeGroup),
                kNarrowModes)
        .Add(ControlItem{ControlKind::RadioButton, Page::kMultiRateButton,
                         "Multi Bit-Rate Testing(Format: x1, x2, ...,xn,n < 10)", 15, 50, 260, 10}
                 .InGroup(kModeGroup))
        .Labelled(
            ControlItem{ControlKind::Edit, Page::kTargetRateEdit, "", 234, 35, 80, 12}.Disabled(),
            170, "Target bit rate:")
        .Add({ControlKind::Label, 0, "bps", 318, 37, 20, 8})
        .Add({ControlKind::GroupBox, 0, "Bit rates to test", 7, 74, 370, 120})
        .Labelled(ControlItem{ControlKind::DropDown, Page::kAmountList, "", 97, 90, 40, 13}
                      .WithEntries(kCampaignSizes)
                      .Disabled(),
                  15, "Amount of BR testing:")
        .Add({ControlKind::CheckBox, Page::kKeepStreamsCheck, "Keep the stream of every run", 199,
              92, 170, 10});
    // The array may be local because LabelledColumn copies each number and text view into the
    // rows, but the characters must outlive it and so are held by Keep. With the wrap {5, 184},
    // rate 6 starts the second column: its field is at x 271, its label at 199, both beside rate
    // 1.
    std::array<ColumnEntry, Page::kCampaignRateEdits.size()> rates{};
    for (size_t i = 0; i < rates.size(); ++i) {
        rates[i] = {Page::kCampaignRateEdits[i],
                    layout.Keep("Target bit rate " + std::to_string(i + 1) + ":")};
    }
    // Two columns of five.
    layout
        .LabelledColumn(ControlItem{ControlKind::Edit, 0, "", 87, 110, 80, 12}.Disabled(), 15,
                        rates, {5, 184})
        .ApplyButton(Page::kApplyButton);
    return layout;
}

}  // namespace

CXvidAdvSinglePass::CXvidAdvSinglePass(ProfileStore& profile, QWidget* parent)
    : CXvidAdvPage(parent, Layout().Table()), profile_(profile) {
    // A mode button stands for its place in the group.
    connect(controls().RadioGroup(kModeGroup), &QButtonGroup::idClicked, this,
            [this](int mode) { ChooseMode(mode); });
    controls().OnClicked(kApplyButton, [this] { Apply(); });
    // This box stands apart from the modes: it is stored whichever mode is chosen, and Apply does
    // not touch it.
    controls().OnClicked(kKeepStreamsCheck, [this] {
        profile_.WriteProfileInt(
            keys::kAdvanceSection, keys::kKeepStreams,
            controls().Get<QAbstractButton>(kKeepStreamsCheck)->isChecked() ? 1 : 0);
    });
    Open();
}

void CXvidAdvSinglePass::Open() {
    controls()
        .Get<QComboBox>(kAmountList)
        ->setCurrentIndex(
            profile_.GetProfileInt(keys::kAdvanceSection, keys::kSinglePassAmount, 0));
    const int mode = profile_.GetProfileInt(keys::kAdvanceSection, keys::kSinglePassMode, 0);
    // Number 0 reads the single target rate and 1 to 10 the campaign rates; all share the same
    // default for a missing key.
    const auto rateText = [this](int number) {
        return QString::fromStdString(profile_.GetProfileString(
            keys::kAdvanceSection, BitRateKey(number), keys::kPageDefaultBitRate));
    };
    controls().Get<QLineEdit>(kTargetRateEdit)->setText(rateText(0));
    controls()
        .Get<QAbstractButton>(kKeepStreamsCheck)
        ->setChecked(profile_.GetProfileInt(keys::kAdvanceSection, keys::kKeepStreams, 0) != 0);
    for (size_t i = 0; i < kCampaignRateEdits.size(); ++i) {
        controls()
            .Get<QLineEdit>(kCampaignRateEdits[i])
            ->setText(rateText(static_cast<int>(i) + 1));
    }
    // A stored mode no button stands for leaves every button clear and the fields as laid out.
    if (QAbstractButton* button = controls().RadioGroup(kModeGroup)->button(mode)) {
        // setChecked does not emit idClicked, so ChooseMode must be called here to enable the
        // mode's fields.
        button->setChecked(true);
        ChooseMode(mode);
    }
}

// At most one set of fields is enabled: the target rate for mode 1, the amount and the ten rates
// for mode 2, and neither for mode 0. Disabled fields keep their text.
void CXvidAdvSinglePass::ChooseMode(int mode) {
    profile_.WriteProfileInt(keys::kAdvanceSection, keys::kSinglePassMode, mode);
    controls()[kTargetRateEdit]->setEnabled(mode == kSinglePassMode);
    controls()[kAmountList]->setEnabled(mode == kMultiRateMode);
    for (const int edit : kCampaignRateEdits) {
        controls()[edit]->setEnabled(mode == kMultiRateMode);
    }
}

void CXvidAdvSinglePass::Apply() {
    const int mode = controls().RadioGroup(kModeGroup)->checkedId();
    // The first argument is the number in the profile key, not an array index; campaign callers
    // add one because key 0 belongs to the single rate.
    const auto store = [this](int number, int edit) {
        profile_.WriteProfileString(keys::kAdvanceSection, BitRateKey(number),
                                    controls().Get<QLineEdit>(edit)->text().toStdString());
    };
    // checkedId is -1 when no button is checked, which ends in the default branch and writes
    // nothing.
    switch (mode) {
        case kStandardMode:
            profile_.WriteProfileInt(keys::kAdvanceSection, keys::kSinglePassMode, mode);
            break;
        case kSinglePassMode:
            // Two names look alike here: keys::kSinglePassMode is the profile key that holds any
            // mode, while the plain kSinglePassMode is the mode with the value 1.
            profile_.WriteProfileInt(keys::kAdvanceSection, keys::kSinglePassMode, mode);
            store(0, kTargetRateEdit);
            break;
        case kMultiRateMode:
            profile_.WriteProfileInt(keys::kAdvanceSection, keys::kSinglePassAmount,
                                     ShownEntry(*controls().Get<QComboBox>(kAmountList)));
            profile_.WriteProfileInt(keys::kAdvanceSection, keys::kSinglePassMode, mode);
            // Every rate is written even when the amount is smaller: with "3" chosen, the amount
            // is stored as 2 and rates 4 to 10 are stored as well.
            for (size_t i = 0; i < kCampaignRateEdits.size(); ++i) {
                store(static_cast<int>(i) + 1, kCampaignRateEdits[i]);
            }
            break;
        default:
            // No mode button is chosen: there is no mode to store.
            break;
    }
}
