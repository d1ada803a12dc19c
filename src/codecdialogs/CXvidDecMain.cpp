/*
 * Shows the stored decoder options in a table-built dialog and writes them back to the same
 * profile section on OK. The constructor connects the buttons and then fills the controls from the
 * profile, which stays the only link to the advanced dialog: what that one stores is read back
 * from there. The edits and lists hold unconfirmed choices until OK, except a browsed reference
 * path, which is written at once. OK writes everything first and tests the reference sequence
 * afterwards, so a failed test leaves the dialog open over options already stored.
 */
#include "codecdialogs/CXvidDecMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <array>
#include <string>
#include <utility>

#include "codecdialogs/CXvidAdvDec.h"
#include "media/SourceFile.h"
#include "prediction/MotionPreparationNames.h"
#include "settings/ParseIntegerText.h"
#include "settings/ProfileStore.h"
#include "widgets/ModalDialog.h"
#include "workbench/ProfileKeys.h"
#include "workbench/UserMessages.h"

namespace keys = profile_keys;

namespace {

using K = ControlKind;
using D = CXvidDecMain;

// The size goes with the table below: Cancel ends at 209 + 54 = 263 across and 166 + 14 = 180
// down, which leaves margins of 7 and 6. Moving the lowest or rightmost controls means changing
// these too.
constexpr int kWidth = 270;
constexpr int kHeight = 186;
constexpr int32_t kDefaultMaxFrames = 9999;
constexpr const char* kReferenceFailed = "Failed to open the original sequence file!";

// The entries of the motion preparation list, one per value.
const std::string& MotionPreparationEntries() {
    // Joined on the first call and kept until the program ends, so the returned reference stays
    // valid for as long as the table's items are in use.
    static const std::string entries = [] {
        std::string joined;
        for (const MotionPreparationName& preparation : kMotionPreparations) {
            // The separator goes before each name but the first, so names A and B give "A\nB" with
            // no empty entry at the end. The place in the list is the value stored, so the order
            // of kMotionPreparations decides what a stored number selects.
            joined.append(joined.empty() ? "" : "\n").append(preparation.name);
        }
        return joined;
    }();
    return entries;
}

// Counted by the compiler: a count written out too high once left an empty label at the
// dialog's corner, in a screen reader's way.
auto Layout() {
    return std::to_array<ControlItem>({
        {K::GroupBox, 0, "General Decoder Information Space", 7, 7, 256, 30},
        ControlItem{K::Label, 0, "Max Frames To Process:", 14, 20, 90, 8}.Naming(D::kMaxFrames),
        {K::Edit, D::kMaxFrames, "", 108, 18, 60, 12},

        {K::GroupBox, 0, "Options for frame prediction", 7, 42, 256, 50},
        ControlItem{K::Label, D::kFramesAheadLabel, "The frames to predict in advance:", 14, 57,
                    120, 8}
            .Naming(D::kFramesAhead),
        ControlItem{K::DropDownList, D::kFramesAhead, "", 138, 54, 118, 13}.WithEntries(
            "0\n1\n2\n3\n4\n5\n6"),
        ControlItem{K::Label, D::kMvAlgorithmLabel, "The frames to predict in advance:", 14, 74,
                    120, 8}
            .Naming(D::kMvAlgorithm),
        ControlItem{K::DropDownList, D::kMvAlgorithm, "", 138, 71, 118, 13}.WithEntries(
            MotionPreparationEntries()),

        {K::GroupBox, 0, "Final Output Space", 7, 97, 256, 63},
        {K::CheckBox, D::kAveragePsnr, "Average PSNR Info.", 14, 110, 110, 10},
        {K::CheckBox, D::kComplexity, "Complexity Analysis", 138, 110, 110, 10},
        ControlItem{K::Label, D::kOriginalSequenceLabel, "Original sequence:", 14, 126, 110, 8}
            .Naming(D::kOriginalSequence),
        {K::Edit, D::kOriginalSequence, "", 14, 137, 220, 12},
        ControlItem{K::Button, D::kBrowse, "...", 238, 136, 18, 14}.Named(
            "Choose the original sequence"),

        {K::Button, D::kAdvanced, "Advanced...", 7, 166, 60, 14},
        {K::Button, 1, "OK", 151, 166, 54, 14},
        {K::Button, 2, "Cancel", 209, 166, 54, 14},
    });
}

int32_t ReadInt(const ProfileStore& profile, std::string_view key, int32_t defaultValue) {
    return profile.GetProfileInt(keys::kAdvanceSection, key, defaultValue);
}

void StoreInt(ProfileStore& profile, std::string_view key, int32_t value) {
    profile.WriteProfileInt(keys::kAdvanceSection, key, value);
}

// Written as 1 or 0, while Opening takes any value other than 0 as ticked.
void StoreTick(ProfileStore& profile, std::string_view key, const QCheckBox* box) {
    StoreInt(profile, key, box->isChecked() ? 1 : 0);
}

// The entry of a stored value; a value with no entry leaves the list without a selection,
// and OK then stores -1.
void SelectStored(QComboBox* list, const ProfileStore& profile, std::string_view key) {
    list->setCurrentIndex(ReadInt(profile, key, 0));
}

}  // namespace

CXvidDecMain::CXvidDecMain(DialogServices services, QWidget* parent)
    : TableDialog(parent, "XVID Decoder Configuration", kWidth, kHeight, Layout()),
      services_(std::move(services)) {
    // Only the PSNR tick needs a handler, because other controls depend on it; the remaining
    // options are read from their controls when OK is pressed.
    controls().OnClicked(kAveragePsnr, [this] { EnableOriginalSequence(); });
    controls().OnClicked(kBrowse, [this] { Browse(); });
    controls().OnClicked(kAdvanced, [this] { Advanced(); });
    Opening();
}

void CXvidDecMain::Opening() {
    const ProfileStore& profile = services_.profile;
    Control<QLineEdit>(kMaxFrames)
        ->setText(QString::number(ReadInt(profile, keys::kMaxFramesDecode, kDefaultMaxFrames)));
    Control<QCheckBox>(kAveragePsnr)
        ->setChecked(ReadInt(profile, keys::kDecoderStatistics, 0) != 0);
    Control<QCheckBox>(kComplexity)->setChecked(ReadInt(profile, keys::kDecoderComplexity, 0) != 0);
    Control<QLineEdit>(kOriginalSequence)
        ->setText(QString::fromStdString(
            profile.GetProfileString(keys::kAdvanceSection, keys::kOriginalSequence, "")));
    ShowFramesAhead();
    SelectStored(Control<QComboBox>(kMvAlgorithm), profile, keys::kMvAlgorithm);
    // Needed even though the tick has a click handler: setting a check box from code is not a
    // click, so the path controls would otherwise not match the tick just loaded.
    EnableOriginalSequence();
}

// Kept apart from Opening because Advanced needs this one list read again, without touching the
// other controls and their unconfirmed choices. The entries run from 0 to 6, so place and value
// agree: a stored 4 selects "4".
void CXvidDecMain::ShowFramesAhead() {
    SelectStored(Control<QComboBox>(kFramesAhead), services_.profile, keys::kFramesAhead);
}

// Disabling leaves the path in its edit, so OK still stores it when PSNR is off and it is there
// again when the box is next ticked.
void CXvidDecMain::EnableOriginalSequence() {
    controls().SetEnabled({kOriginalSequence, kOriginalSequenceLabel, kBrowse},
                          Control<QCheckBox>(kAveragePsnr)->isChecked());
}

void CXvidDecMain::Browse() {
    auto* path = Control<QLineEdit>(kOriginalSequence);
    const QString chosen = services_.chooseFile(
        this, FileQuestion{path->text(), kYuvFilesFilter, kYuvDefaultExtension});
    // An empty answer means no file was chosen; the path shown and the one stored both stay as
    // they were.
    if (chosen.isEmpty()) {
        return;
    }
    path->setText(chosen);
    // Written without waiting for OK, so closing this dialog with Cancel afterwards does not bring
    // the former path back.
    services_.profile.WriteProfileString(keys::kAdvanceSection, keys::kOriginalSequence,
                                         chosen.toStdString());
}

void CXvidDecMain::Advanced() {
    // It works on the same profile, which does not yet hold what was changed here since opening;
    // those changes are stored only by this dialog's OK.
    CXvidAdvDec dialog(services_, this);
    // In prediction mode the advanced dialog stores the frames to predict as well; show its
    // choice, or this dialog's OK would put the old one back. In plain mode it stores none,
    // and the list keeps what the user set here.
    if (RunModal(dialog) == QDialog::Accepted && dialog.StoredPredictionOptions()) {
        ShowFramesAhead();
    }
}

void CXvidDecMain::OnOK() {
    ProfileStore& profile = services_.profile;
    // The place in the list is stored, not its text, which is what SelectStored expects when the
    // dialog next opens.
    StoreInt(profile, keys::kFramesAhead, Control<QComboBox>(kFramesAhead)->currentIndex());
    StoreInt(profile, keys::kMvAlgorithm, Control<QComboBox>(kMvAlgorithm)->currentIndex());
    StoreInt(profile, keys::kMaxFramesDecode,
             ParseIntegerText(Control<QLineEdit>(kMaxFrames)->text().toStdString()));
    StoreTick(profile, keys::kDecoderStatistics, Control<QCheckBox>(kAveragePsnr));
    StoreTick(profile, keys::kDecoderComplexity, Control<QCheckBox>(kComplexity));
    profile.WriteProfileString(keys::kAdvanceSection, keys::kOriginalSequence,
                               Control<QLineEdit>(kOriginalSequence)->text().toStdString());
    // A failed check keeps what was stored: the user corrects only the path.
    if (Control<QCheckBox>(kAveragePsnr)->isChecked() && !OriginalSequenceOpens()) {
        services_.messages.ShowMessage(kReferenceFailed);
        return;
    }
    accept();
}

// Tests the path by opening the file and closing it again. Only the opening counts: neither the
// content nor the picture size is looked at, so a file of another format passes if it opens.
bool CXvidDecMain::OriginalSequenceOpens() const {
    SourceFile sequence;
    if (sequence.Open(Control<QLineEdit>(kOriginalSequence)->text().toStdString()) != FileOk) {
        return false;
    }
    sequence.Close();
    return true;
}
