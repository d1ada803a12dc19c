#pragma once

#include <array>

#include "codecdialogs/CXvidAdvPage.h"

class ProfileStore;

// "GOP structure": adaptive picture types, or up to ten forced patterns of picture types
// for an encoder campaign, each used whole or cut to its first pictures. Nothing is stored
// before "Apply"; in the adaptive mode "Apply" stores the mode alone and the patterns stay.
class CXvidAdvGopStruct : public CXvidAdvPage {
    Q_OBJECT

public:
    static constexpr int kAdaptiveButton = 1005;
    static constexpr int kNonAdaptiveButton = 1006;
    static constexpr int kAmountList = 1063;
    // The pattern fields of the rows "1:" to "10:", and their lists under "GoP Length".
    static constexpr std::array<int, 10> kPatternEdits = {1085, 1086, 1087, 1088, 1089,
                                                          1015, 1019, 1020, 1021, 1022};
    static constexpr std::array<int, 10> kLengthLists = {1065, 1066, 1067, 1068, 1069,
                                                         1070, 1071, 1072, 1073, 1074};
    static constexpr int kApplyButton = 1090;
    // Offered by the layout but never enabled: the codec takes no such options from here.
    static constexpr int kHeaderIntervalList = 1064;
    static constexpr int kForcePictureTypesCheck = 1016;
    static constexpr int kSceneChangeCheck = 1017;
    static constexpr int kClosedGopCheck = 1018;

    CXvidAdvGopStruct(ProfileStore& profile, QWidget* parent);

private:
    void Open();
    // The amount, the patterns and their lengths count only for forced patterns.
    void EnablePatterns(bool enabled);
    void Apply();

    ProfileStore& profile_;
};
