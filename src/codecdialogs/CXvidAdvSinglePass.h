#pragma once

#include <array>

#include "codecdialogs/CXvidAdvPage.h"

class ProfileStore;

// "Single Pass": the rate-control mode and the target bit rates of the encoder. A click on
// a mode button stores the mode at once; the rates and the campaign size are stored only
// by "Apply", for the mode then chosen. Opening the page stores the mode it shows. Whether
// every run of a campaign keeps its own stream is stored at once when it is ticked.
class CXvidAdvSinglePass : public CXvidAdvPage {
    Q_OBJECT

public:
    static constexpr int kStandardButton = 1066;
    static constexpr int kSinglePassButton = 1067;
    static constexpr int kMultiRateButton = 1070;
    static constexpr int kTargetRateEdit = 1056;
    static constexpr int kAmountList = 1016;
    // The fields of "Target bit rate 1:" to "Target bit rate 10:".
    static constexpr std::array<int, 10> kCampaignRateEdits = {1057, 1058, 1059, 1060, 1061,
                                                               1062, 1063, 1064, 1065, 1068};
    static constexpr int kApplyButton = 1069;
    static constexpr int kKeepStreamsCheck = 1071;

    CXvidAdvSinglePass(ProfileStore& profile, QWidget* parent);

private:
    void Open();
    void ChooseMode(int mode);
    void Apply();

    ProfileStore& profile_;
};
