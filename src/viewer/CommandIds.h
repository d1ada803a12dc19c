#pragma once

// Command numbers shared by menus, toolbar and the windows that handle them. The numbers
// are those of the original resource script, so profiles and documentation agree.
namespace Command {
inline constexpr int kOpenImageMenu = 32772;
inline constexpr int kOpenSequence = 32773;
inline constexpr int kOpenMpeg4Stream = 32774;
inline constexpr int kOpenH264Stream = 32775;
inline constexpr int kOptions = 32776;
inline constexpr int kJogForward = 32777;
inline constexpr int kJogBackward = 32778;
inline constexpr int kPlay = 32779;
inline constexpr int kPause = 32780;
inline constexpr int kRewind = 32781;
inline constexpr int kGotoFrame = 32782;
inline constexpr int kZoomIn = 32783;
inline constexpr int kZoomOut = 32784;
inline constexpr int kLuminanceOnly = 32785;
inline constexpr int kChangeSize = 32786;
inline constexpr int kSequenceStatusBar = 32787;
inline constexpr int kSynchronizePlayback = 32788;
inline constexpr int kProperty = 32789;
inline constexpr int kSubtract = 32790;
inline constexpr int kOpenImage = 32802;
inline constexpr int kMultiMediaProcessing = 32812;
// The first number after the original script's.
inline constexpr int kDecodedView = 32813;
inline constexpr int kFileNew = 57600;
inline constexpr int kFileOpen = 57601;
inline constexpr int kFileClose = 57602;
// No other constant here lies in the 32 numbers from 57616 to 57647.
inline constexpr int kFirstRecentFile = 57616;
inline constexpr int kNewWindow = 57648;
inline constexpr int kArrangeIcons = 57649;
inline constexpr int kCascade = 57650;
inline constexpr int kTile = 57651;
inline constexpr int kAppAbout = 57664;
inline constexpr int kAppExit = 57665;
inline constexpr int kViewToolbar = 59392;
inline constexpr int kViewStatusBar = 59393;
}  // namespace Command
