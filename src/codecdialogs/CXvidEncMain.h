#pragma once

#include <array>
#include <cstdint>

#include "codecdialogs/DialogServices.h"
#include "widgets/TableDialog.h"

// "XVID Encoder Configuration": the picture size preset, what the statistics log prints
// and the frame limit of an encoder job. Run it modally; OK stores the choices in the
// profile, Escape leaves the profile as it was. "Advance options..." runs the advanced
// dialog, whose pages store on their own.
class CXvidEncMain : public TableDialog {
    Q_OBJECT

public:
    static constexpr int kPresetList = 1048;
    static constexpr int kFormatList = 1049;
    static constexpr int kWidthEdit = 1064;
    static constexpr int kHeightEdit = 1065;
    // The display switches, from "Input source Info." to "Output information to file".
    static constexpr std::array<int, 9> kSwitchChecks = {1071, 1072, 1073, 1074, 1075,
                                                         1082, 1083, 1091, 1092};
    static constexpr int kMaxFramesEdit = 1093;
    static constexpr int kAdvanceButton = 3;

    explicit CXvidEncMain(DialogServices services, QWidget* parent = nullptr);

private:
    void Open();
    // Shows the width and height of the chosen preset, or the kept ones to edit for "Others".
    void ApplyPreset();
    void OnOK() override;

    DialogServices services_;
    // The size kept for "Others": as stored when the dialog opened, then as confirmed.
    int32_t width_ = 0;
    int32_t height_ = 0;
};
