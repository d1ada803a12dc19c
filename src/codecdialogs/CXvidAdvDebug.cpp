/*
 * Loads a page of optimization settings from the profile and writes them back when the page is
 * left. The constructor wires the clicks and then calls Open, which fills the controls and applies
 * the two enabling rules. From then on the controls themselves hold the state: Browse,
 * RomCodeOpens and TakeLeave read the path edit or the tick afresh. TakeLeave tests the file
 * before it writes anything, so a refused leave changes no stored setting.
 */
#include "codecdialogs/CXvidAdvDebug.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <utility>

#include "media/SourceFile.h"
#include "settings/ProfileStore.h"
#include "workbench/ProfileKeys.h"
#include "workbench/UserMessages.h"

namespace keys = profile_keys;

namespace {

using Page = CXvidAdvDebug;

constexpr int kOptimizationGroup = 1;
// This is the button's id within its radio group, the number that checkedId() returns and the
// profile stores, not the control id 1046.
constexpr int kForcedOptimization = 1;

// The codec detects the processor's features itself; these only show which it may use.
constexpr ColumnEntry kFeatures[] = {{0, "MMX"},  {0, "Integer SSE"}, {0, "SSE"},
                                     {0, "SSE2"}, {0, "3DNow!"},      {0, "3DNow! 2"}};
constexpr ColumnEntry kEncodingFields[] = {{0, "Number of thread:"}, {0, "Frame drop ratio:"}};
constexpr ColumnEntry kOptimizations[] = {
    {Page::kNoOptimizationButton, "No any optimizations"},
    {Page::kForceOptimizationButton, "Force optimizations"},
};
constexpr ColumnEntry kCbrFields[] = {
    {0, "Reaction Delay Factor:"}, {0, "Averaging period:"}, {0, "Smoother:"}};

PageLayout Layout() {
    PageLayout layout;
    layout.Add({ControlKind::GroupBox, 0, "Optimization", 7, 6, 186, 84})
        .Column(ControlItem{ControlKind::RadioButton, 0, "", 15, 22, 160, 10}.InGroup(
                    kOptimizationGroup),
                kOptimizations)
        .Add({ControlKind::CheckBox, Page::kVisionProcessorCheck, "Vision Processor 8", 27, 50, 150,
              10})
        .Add(ControlItem{ControlKind::Edit, Page::kRomCodeEdit, "", 27, 66, 130, 12}.Named(
            "ROM code file"))
        .Add(ControlItem{ControlKind::Button, Page::kBrowseButton, "...", 161, 65, 24, 14}.Named(
            "Choose the ROM code file"))
        .Add({ControlKind::GroupBox, 0, "Processor features", 7, 96, 186, 60})
        .Column(ControlItem{ControlKind::CheckBox, 0, "", 15, 112, 76, 10}.Disabled(), kFeatures,
                {3, 84})
        .Add({ControlKind::GroupBox, 0, "Encoding", 199, 6, 178, 52})
        .LabelledColumn(ControlItem{ControlKind::Edit, 0, "", 299, 22, 70, 12}.Disabled(), 207,
                        kEncodingFields)
        .Add({ControlKind::GroupBox, 0, "CBR Options", 199, 64, 178, 68})
        .LabelledColumn({ControlKind::Edit, 0, "", 299, 80, 70, 12}, 207, kCbrFields);
    return layout;
}

}  // namespace

CXvidAdvDebug::CXvidAdvDebug(DialogServices services, QWidget* parent)
    : CXvidAdvPage(parent, Layout().Table()), services_(std::move(services)) {
    // idClicked reports clicks but not setChecked, so loading a stored choice does not run this
    // handler; Open calls EnableVisionProcessor itself.
    connect(controls().RadioGroup(kOptimizationGroup), &QButtonGroup::idClicked, this,
            [this] { EnableVisionProcessor(); });
    controls().OnClicked(kVisionProcessorCheck, [this] { EnableRomCode(); });
    controls().OnClicked(kBrowseButton, [this] { Browse(); });
    Open();
}

void CXvidAdvDebug::Open() {
    ProfileStore& profile = services_.profile;
    const int optimization = profile.GetProfileInt(keys::kAdvanceSection, keys::kOptimization, 0);
    // A stored number that has no button gives null here, and the group is then left as the layout
    // made it.
    if (QAbstractButton* button = controls().RadioGroup(kOptimizationGroup)->button(optimization)) {
        button->setChecked(true);
    }
    controls()
        .Get<QAbstractButton>(kVisionProcessorCheck)
        ->setChecked(profile.GetProfileInt(keys::kAdvanceSection, keys::kVisionProcessor, 0) != 0);
    controls()
        .Get<QLineEdit>(kRomCodeEdit)
        ->setText(QString::fromStdString(
            profile.GetProfileString(keys::kAdvanceSection, keys::kRomCodeFile, "")));
    // Both calls read the controls just filled, so they must come after the loading above.
    EnableVisionProcessor();
    EnableRomCode();
}

void CXvidAdvDebug::EnableVisionProcessor() {
    controls()[kVisionProcessorCheck]->setEnabled(
        controls().RadioGroup(kOptimizationGroup)->checkedId() == kForcedOptimization);
}

// Only the tick is looked at, not whether its box is enabled. With a stored optimization of 0 and
// a stored tick of 1, the box is greyed out but the edit and the browse button stay usable, and
// TakeLeave still asks for a file that opens.
void CXvidAdvDebug::EnableRomCode() {
    controls().SetEnabled({kRomCodeEdit, kBrowseButton},
                          controls().Get<QAbstractButton>(kVisionProcessorCheck)->isChecked());
}

void CXvidAdvDebug::Browse() {
    auto* path = controls().Get<QLineEdit>(kRomCodeEdit);
    const QString chosen =
        services_.chooseFile(this, {path->text(), "ROMCODE files (*.*)|*.*||", "*.*"});
    // An empty answer leaves both the edit and the stored path as they were.
    if (chosen.isEmpty()) {
        return;
    }
    // The chosen file is not tried here; whether it opens is first tested in TakeLeave.
    path->setText(chosen);
    services_.profile.WriteProfileString(keys::kAdvanceSection, keys::kRomCodeFile,
                                         chosen.toStdString());
}

// Opens and closes the file just to learn whether that works; its contents are not read. An empty
// edit counts as a failure without an attempt.
bool CXvidAdvDebug::RomCodeOpens() const {
    const std::string path = controls().Get<QLineEdit>(kRomCodeEdit)->text().toStdString();
    if (path.empty()) {
        return false;
    }
    SourceFile file;
    if (file.Open(path) != FileOk) {
        return false;
    }
    file.Close();
    return true;
}

CXvidAdvPage::LeaveAnswer CXvidAdvDebug::TakeLeave() {
    ProfileStore& profile = services_.profile;
    const bool visionProcessor =
        controls().Get<QAbstractButton>(kVisionProcessorCheck)->isChecked();
    // Without the tick the path is neither tested nor stored, so a path typed before unticking is
    // dropped and the one stored earlier stays.
    if (visionProcessor) {
        if (!RomCodeOpens()) {
            services_.messages.ShowMessage(kRomCodeFailure);
            return LeaveAnswer::StayOpen;
        }
        // Browse stores only picked files, so a path typed by hand reaches the profile here.
        profile.WriteProfileString(keys::kAdvanceSection, keys::kRomCodeFile,
                                   controls().Get<QLineEdit>(kRomCodeEdit)->text().toStdString());
    }
    profile.WriteProfileInt(keys::kAdvanceSection, keys::kOptimization,
                            controls().RadioGroup(kOptimizationGroup)->checkedId());
    profile.WriteProfileInt(keys::kAdvanceSection, keys::kVisionProcessor, visionProcessor ? 1 : 0);
    return LeaveAnswer::Leave;
}
