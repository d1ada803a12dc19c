/*
 * Lets the user choose between adaptive GOPs and up to ten forced patterns, and moves those
 * choices between the controls and the profile. The constructor builds the controls, connects them
 * and then calls Open, which fills them from the profile. A click on a mode button only enables or
 * disables the pattern fields; Apply is the one place that writes to the profile. A pattern's edit
 * field and length list share an index in two arrays, and its profile keys use that index plus
 * one.
 */
#include "codecdialogs/CXvidAdvGopStruct.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>

#include "settings/ProfileStore.h"
#include "workbench/NumberedKey.h"
#include "workbench/ProfileKeys.h"

namespace keys = profile_keys;

namespace {

using Page = CXvidAdvGopStruct;

constexpr int kModeGroup = 1;
// The modes, numbered as their buttons stand in the group.
enum Mode { kAdaptiveMode, kForcedMode };
// The order must match Mode, because a button's place in the group is the value that Open and
// Apply exchange with the profile: 0 for adaptive, 1 for forced. Swapping the rows would change
// the meaning of profiles already stored.
constexpr ColumnEntry kModes[] = {
    {Page::kAdaptiveButton, "Adaptive GOP Structure"},
    {Page::kNonAdaptiveButton, "NON-Adaptive GOP Structure"},
};

constexpr std::string_view kHeaderIntervals = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\nGOP";
// An entry's place is also its length: place 0 is the whole sequence and place 12 is "12". So the
// place can be stored as it is, and new entries may only go at the end.
constexpr std::string_view kLengths =
    "whole sequence\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16";

constexpr ColumnEntry kDisabledOptions[] = {
    {Page::kForcePictureTypesCheck, "Force picture type setting"},
    {Page::kSceneChangeCheck, "Detect Scene change"},
    {Page::kClosedGopCheck, "Output bitstream for edit(Closed GOP)"},
};

// The patterns stand in two columns of five rows: a row's number, its pattern, its length.
constexpr int kRowsPerColumn = 5;
constexpr int kFirstRowY = 118;
// Five rows start at 118, 133, 148, 163 and 178. The last drop-down is 13 high and ends at 191,
// inside the box that ends at 196.
constexpr int kRowPitch = 15;
constexpr int kColumnX[] = {15, 197};

void AddPatternRows(PageLayout& layout) {
    for (const int x : kColumnX) {
        layout.Add({ControlKind::Label, 0, "Pattern", x + 14, kFirstRowY - 12, 80, 8})
            .Add({ControlKind::Label, 0, "GoP Length", x + 98, kFirstRowY - 12, 70, 8});
    }
    // Index 7 gives the row "8:" in column 7 / 5 = 1 and row 7 % 5 = 2, so x is 197 and y is 118 +
    // 2 * 15 = 148. The two entries of kColumnX allow for ten patterns; more would need another
    // column or more rows in each.
    for (size_t i = 0; i < Page::kPatternEdits.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        const int x = kColumnX[i / kRowsPerColumn];
        const int y = kFirstRowY + static_cast<int>(i % kRowsPerColumn) * kRowPitch;
        const int pattern = Page::kPatternEdits[i];
        // Rows only point at their texts, so the strings made here go through Keep; a temporary
        // would be gone before the controls are built. The number label names the edit field,
        // while the length list has no label of its own and carries its name as text.
        layout
            .Add(ControlItem{ControlKind::Label, 0, layout.Keep(std::to_string(number) + ":"), x,
                             y + 2, 12, 8}
                     .Naming(pattern))
            .Add({ControlKind::Edit, pattern, "", x + 14, y, 80, 12})
            .Add(ControlItem{ControlKind::DropDownList, Page::kLengthLists[i],
                             layout.Keep("GoP Length " + std::to_string(number)), x + 98, y, 70, 13}
                     .WithEntries(kLengths)
                     .Disabled());
    }
}

PageLayout Layout() {
    PageLayout layout;
    layout.Add({ControlKind::GroupBox, 0, "GOP structure mode", 7, 6, 176, 78})
        .Column(ControlItem{ControlKind::RadioButton, 0, "", 15, 22, 160, 10}.InGroup(kModeGroup),
                kModes)
        .Labelled(
            ControlItem{ControlKind::DropDown, Page::kAmountList, "", 103, 58, 40, 13}.WithEntries(
                kCampaignSizes),
            15, "Amount of GOP Testing:")
        .Add({ControlKind::GroupBox, 0, "Options", 189, 6, 188, 78})
        .Column(ControlItem{ControlKind::CheckBox, 0, "", 197, 22, 172, 10}.Disabled(),
                kDisabledOptions)
        .Labelled(
            ControlItem{ControlKind::DropDownList, Page::kHeaderIntervalList, "", 319, 64, 50, 13}
                .WithEntries(kHeaderIntervals)
                .Disabled(),
            197, "Output interval of sequence header:")
        .Add({ControlKind::GroupBox, 0, "GOP patterns", 7, 90, 370, 106});
    AddPatternRows(layout);
    layout.ApplyButton(Page::kApplyButton);
    return layout;
}

}  // namespace

CXvidAdvGopStruct::CXvidAdvGopStruct(ProfileStore& profile, QWidget* parent)
    : CXvidAdvPage(parent, Layout().Table()), profile_(profile) {
    // idClicked comes from clicks and not from setChecked, so Open has to call EnablePatterns
    // itself.
    connect(controls().RadioGroup(kModeGroup), &QButtonGroup::idClicked, this,
            [this](int mode) { EnablePatterns(mode == kForcedMode); });
    controls().OnClicked(kApplyButton, [this] { Apply(); });
    Open();
}

void CXvidAdvGopStruct::Open() {
    const auto stored = [this](std::string_view key) {
        return profile_.GetProfileInt(keys::kAdvanceSection, key, 0);
    };
    controls().Get<QComboBox>(kAmountList)->setCurrentIndex(stored(keys::kGopTestingAmount));
    for (size_t i = 0; i < kLengthLists.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        // The stored length is the place in the list, so it selects the entry directly; a missing
        // key falls back to 0, the whole sequence.
        controls().Get<QComboBox>(kLengthLists[i])->setCurrentIndex(stored(GopLengthKey(number)));
        controls()
            .Get<QLineEdit>(kPatternEdits[i])
            ->setText(QString::fromStdString(profile_.GetProfileString(
                keys::kAdvanceSection, GopFormatKey(number), keys::kDefaultGopFormat)));
    }
    const int mode = stored(keys::kGopStructMode);
    // For a stored mode without a button, button() returns null and no radio button is checked.
    // EnablePatterns then gets false, since the mode is not kForcedMode.
    if (QAbstractButton* button = controls().RadioGroup(kModeGroup)->button(mode)) {
        button->setChecked(true);
    }
    EnablePatterns(mode == kForcedMode);
}

// Changes only whether the fields can be used, never their contents, so switching to adaptive and
// back keeps what was typed. The layout leaves the edits and the amount enabled but the lists
// disabled; Open's call brings them all into line.
void CXvidAdvGopStruct::EnablePatterns(bool enabled) {
    controls()[kAmountList]->setEnabled(enabled);
    for (size_t i = 0; i < kPatternEdits.size(); ++i) {
        controls()[kPatternEdits[i]]->setEnabled(enabled);
        controls()[kLengthLists[i]]->setEnabled(enabled);
    }
}

void CXvidAdvGopStruct::Apply() {
    const int mode = controls().RadioGroup(kModeGroup)->checkedId();
    profile_.WriteProfileInt(keys::kAdvanceSection, keys::kGopStructMode, mode);
    // The disabled fields may still hold text typed before the mode was changed, and returning
    // here keeps it out of the profile.
    if (mode == kAdaptiveMode) {
        return;
    }
    // Stores the place, not the size: a chosen "3" is written as 2, which Open hands back to
    // setCurrentIndex.
    profile_.WriteProfileInt(keys::kAdvanceSection, keys::kGopTestingAmount,
                             ShownEntry(*controls().Get<QComboBox>(kAmountList)));
    // All ten rows are written, whatever amount is chosen. The control numbers are not consecutive
    // (1089 is followed by 1015), so fields are found through the arrays and not by counting up
    // from the first.
    for (size_t i = 0; i < kPatternEdits.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        profile_.WriteProfileInt(keys::kAdvanceSection, GopLengthKey(number),
                                 ShownEntry(*controls().Get<QComboBox>(kLengthLists[i])));
        profile_.WriteProfileString(
            keys::kAdvanceSection, GopFormatKey(number),
            controls().Get<QLineEdit>(kPatternEdits[i])->text().toStdString());
    }
}
