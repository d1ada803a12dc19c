#pragma once

#include <string_view>

// Sections and keys of the profile that jobs read and write, spelled as stored.
namespace profile_keys {

inline constexpr std::string_view kAdvanceSection = "XVID Advance Opt";
inline constexpr std::string_view kJobSection = "Kestrova";
inline constexpr std::string_view kDestinationFile = "Dst File";

// What the encoder configuration dialog shows again when it opens.
inline constexpr std::string_view kImageResolution = "Image Resolution";
inline constexpr std::string_view kImageFormat = "Image Format";
inline constexpr std::string_view kWidth = "XDIM";
inline constexpr std::string_view kHeight = "YDIM";

inline constexpr std::string_view kShowInput = "SHOW INPUT";
inline constexpr std::string_view kShowOutput = "SHOW OUTPUT";
inline constexpr std::string_view kShowBFrame = "SHOW BFRAME";
inline constexpr std::string_view kShowRateControl = "SHOW RATECTRL";
inline constexpr std::string_view kShowOtherSetting = "SHOW OTHERSETTING";
inline constexpr std::string_view kShowAveragePsnr = "SHOW AVGPSNR";
inline constexpr std::string_view kShowAverageBitRate = "SHOW AVGBR";
inline constexpr std::string_view kShowGopTrace = "SHOW GOP RT";
inline constexpr std::string_view kShowToFile = "SHOW TO FILE";
// Per-picture figures of every run in a CSV file beside the report or the destination.
inline constexpr std::string_view kPictureCsv = "SHOW FRAME CSV";

inline constexpr std::string_view kOptimization = "Ena Optimization";
// Every run of a campaign writes its stream to a file of its own beside the destination.
inline constexpr std::string_view kKeepStreams = "KEEP STREAMS";
inline constexpr std::string_view kVisionProcessor = "Opt with vp8";
inline constexpr std::string_view kRomCodeFile = "ROMCODE File";
inline constexpr std::string_view kSinglePassMode = "SINGLE PASS MODE";
inline constexpr std::string_view kSinglePassAmount = "SINGLE PASS AMOUNT BR";
inline constexpr std::string_view kGopStructMode = "GOP STRUCT MODE";
inline constexpr std::string_view kGopTestingAmount = "GOP STRUCT TESTING AMOUNT";
inline constexpr std::string_view kMaxFramesEncode = "MAX FRAMES ENC";
inline constexpr std::string_view kDefaultGopFormat = "IBBPBBPBBPBB";
inline constexpr std::string_view kDefaultBitRate = "90000";
// The "Single Pass" page offers ten times the rate a job reads when nothing is stored.
inline constexpr std::string_view kPageDefaultBitRate = "900000";

inline constexpr std::string_view kDecoderStatistics = "DEC AVE STAT";
inline constexpr std::string_view kDecoderComplexity = "DEC AVE COMPLEXITY";
inline constexpr std::string_view kOriginalSequence = "ORIGINAL SEQ PATH";
inline constexpr std::string_view kPredictionMode = "FRAME PREDICTION MODE";
inline constexpr std::string_view kFramesAhead = "FRAMES TO PREDICT AHEAD";
inline constexpr std::string_view kMvAlgorithm = "MV PREDICTION ALGO";
// Written by the advanced decoder dialog only; no run reads them.
inline constexpr std::string_view kMvPredictionMode = "MV PREDICTION MODE";
inline constexpr std::string_view kMvTracingBuffer = "MV PRED BUFFER SIZE";
inline constexpr std::string_view kTemporalMode = "TEMPROAL PREDICTION MODE";
inline constexpr std::string_view kSpatialMode = "SPATIAL PREDICTION MODE";
inline constexpr std::string_view kTextureMode = "TEXTURE PREDICTION MODE";
inline constexpr std::string_view kCodingModePrediction = "CODING MODE PREDICTION";
inline constexpr std::string_view kLinearInterp = "FRAME PREDICTION LINEAR INTERP";
inline constexpr std::string_view kMaxFramesDecode = "MAX FRAMES DEC";
// Decoding with processor-specific code; plain code when absent.
inline constexpr std::string_view kDecoderOptimization = "DEC ENA OPTIMIZATION";
// The folder of region mode's side files, c2f_seg/RegMVInfo.txt and
// colorSeg/img_background.yuv; the current folder when nothing is stored.
inline constexpr std::string_view kSequenceFolder = "SEQUENCE FOLDER";
inline constexpr std::string_view kDefaultSequenceFolder = ".";

}  // namespace profile_keys
