#pragma once

#include <span>

#include "widgets/ControlTable.h"

// The job form's controls: their numbers, and the layout in dialog units in keyboard order.
namespace form_controls {

inline constexpr int kFrameLabel = 1001;
inline constexpr int kSetting = 1003;
inline constexpr int kDestinationButton = 1012;
inline constexpr int kProgress = 1029;
inline constexpr int kSourcePath = 1031;
inline constexpr int kDestinationPath = 1032;
inline constexpr int kAudioAlgorithm = 1037;
inline constexpr int kVideoAlgorithm = 1038;
inline constexpr int kStart = 1039;
inline constexpr int kStop = 1040;
inline constexpr int kWorkMode = 1041;
inline constexpr int kLog = 1042;
inline constexpr int kSourceTypeTag = 1043;
inline constexpr int kDestinationTypeTag = 1044;

// The form's size in dialog units.
inline constexpr int kWidthUnits = 275;
inline constexpr int kHeightUnits = 385;
// The log's height in the layout, which the form gives up first when the window is short.
inline constexpr int kLogHeightUnits = 189;

std::span<const ControlItem> Layout();

}  // namespace form_controls
