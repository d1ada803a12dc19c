/*
 * Holds the job form as one constant table, a row for each control with its kind, number, caption,
 * place and size in dialog units. FormJobPorts later finds the controls it fills by the same
 * numbers.
 */
#include "jobform/FormControls.h"

namespace form_controls {

namespace {

using K = ControlKind;

// The fixed captions and the group box share number 0, so a new control that code must find needs
// a number of its own. A row's kind has to fit the widget type asked for under its number, as
// FormJobPorts asks for a QLabel at kFrameLabel. The log ends at 189 + 189 = 378 of the form's 385
// units, which leaves 7 below it.
constexpr ControlItem kLayout[] = {
    ControlItem{K::Label, kFrameLabel, "Frame 0", 7, 151, 133, 15}.Named("Frame"),
    ControlItem{K::Button, kDestinationButton, "Dst...", 211, 45, 50, 14}.Named(
        "Choose the destination file"),
    ControlItem{K::Edit, kSourcePath, "", 7, 27, 258, 14}.Disabled().Named("Source file"),
    ControlItem{K::Edit, kDestinationPath, "", 7, 63, 259, 14}.Named("Destination file"),
    ControlItem{K::ProgressBar, kProgress, "", 9, 172, 253, 14}.Named("Progress"),
    {K::GroupBox, 0, "Multi-Media Processing", 7, 79, 261, 68},
    {K::Label, 0, "Video Algorithms:", 16, 113, 69, 8},
    {K::Label, 0, "Audio Algorithms:", 16, 128, 69, 8},
    ControlItem{K::Label, kAudioAlgorithm, "N/A", 97, 127, 92, 14}.Named("Audio algorithm"),
    ControlItem{K::Label, kVideoAlgorithm, "N/A", 97, 111, 92, 14}.Named("Video algorithm"),
    {K::Button, kStart, "Start", 189, 151, 37, 14},
    {K::Button, kStop, "Stop", 228, 151, 37, 14},
    {K::Label, 0, "Work Mode:", 15, 95, 41, 8},
    ControlItem{K::Label, kWorkMode, "N/A", 97, 92, 92, 14}.Named("Work mode"),
    ControlItem{K::ListBox, kLog, "", 7, 189, 258, kLogHeightUnits}.Named("Log"),
    {K::Button, kSetting, "Setting...", 190, 127, 76, 14},
    {K::Label, 0, "Source File Type:", 11, 10, 69, 8},
    ControlItem{K::Label, kSourceTypeTag, "N/A", 105, 10, 92, 14}.Named("Source file type"),
    {K::Label, 0, "Dst File Type:", 11, 46, 57, 8},
    ControlItem{K::Label, kDestinationTypeTag, "N/A", 105, 46, 92, 14}.Named(
        "Destination file type"),
};

}  // namespace

// The span views a table with static storage, so callers may keep it.
std::span<const ControlItem> Layout() {
    return kLayout;
}

}  // namespace form_controls
