#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "codec/FrameRepeatStats.h"
#include "codec/Ssim.h"
#include "media/FrameGeometry.h"
#include "prediction/PredictionTimes.h"
#include "prediction/RegionModeReport.h"
#include "workbench/JobPorts.h"
#include "workbench/ProfileOverlay.h"

// The lines a job adds to its log: the heading of a confirmed algorithm, the header of
// each encoding run, and the summaries after a run. Display switches are read from the
// profile at the moment a line is written.

// The encoder values the option listing shows.
struct EncoderListing {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitRate = 0;  // bits per second, as stored
    int32_t useAssembly = 0;
    int32_t cpuType = 0;
    std::string romCodePath;
};

struct EncoderRunFigures {
    int32_t pictures = 0;
    int64_t bytesOut = 0;
    float frameRate = 0.0F;
    float psnrY = 0.0F;
    float psnrU = 0.0F;
    float psnrV = 0.0F;
};

struct DecoderRunFigures {
    int32_t pictures = 0;
    float psnrY = 0.0F;
    float psnrU = 0.0F;
    float psnrV = 0.0F;
    PredictionTimes times;
};

// Receives report text; the job decides whether it reaches "Stat.txt".
using ReportWriter = std::function<void(const std::string& text)>;

void AddG729EncoderHeading(IJobLog& log);
void AddG729DecoderHeading(IJobLog& log);
void AddDecoderHeading(IJobLog& log);
void AddEncoderOptionListing(IJobLog& log, const ProfileOverlay& profile,
                             const EncoderListing& listing);

// Adds the header of run `run` of `lastRun` (both counted from 0).
void AddEncoderRunHeader(IJobLog& log, int32_t run, int32_t lastRun);

// The letter the trace shows for a coded picture type, or 0 when it shows none.
char GopTraceLetter(int32_t pictureType);

// kbps = single(single((bytes / pictures) x 8 x fps) / 1000), in double where not single.
float AverageKbps(int64_t bytesOut, int32_t pictures, float frameRate);

void AddEncoderSummary(IJobLog& log, const ProfileOverlay& profile, const std::string& gopTrace,
                       int32_t gopIndex, const EncoderRunFigures& figures,
                       const ReportWriter& writeReport);
void AddDecoderSummary(IJobLog& log, const ProfileOverlay& profile,
                       const DecoderRunFigures& figures);
// The line after the decoder summary of a measured prediction run: how much better (in dB of
// luma PSNR) the predicted pictures are than showing the decoded P-VOP again, followed by "".
void AddFrameRepeatGain(IJobLog& log, const FrameRepeatStats& stats);
// The line after that: what the predicted pictures were measured against (the picture they
// stand for in display order, framesAhead steps of their motion later), by step, and how
// many were left out because that picture lies beyond the reference's end.
void AddPredictionAlignment(IJobLog& log, int32_t framesAhead,
                            const std::map<int64_t, int32_t>& measuredSteps,
                            int32_t beyondReference);
// The last lines of a measured decoding run: the average structural similarity of its
// pictures, and for a prediction run that of the predicted pictures against frame repeat.
void AddSsimSummary(IJobLog& log, const SsimSums& ssim,
                    const std::optional<FrameRepeatStats>& frameRepeat);
// The line after the complexity table: the figures a researcher compares, which the table's
// rows (all divided by the predicted pictures, the stages of the last step only) are not:
// decoding per picture, the whole prediction per predicted picture, and their ratio.
std::string PlainComplexityLine(int32_t pictures, const PredictionTimes& times);
// A reference sequence whose length is no whole number of the stream's pictures is most
// likely of another size, and its PSNR then means nothing: one line says so. Nothing is
// added for a reference of whole pictures or when the picture size is unknown.
void AddReferenceSizeWarning(IJobLog& log, const std::string& path, int64_t bytes,
                             FrameGeometry geometry);

// The decoder library skips the partitions it does not read, so such a stream comes out
// with pictures missing or damaged: one line says so.
void AddDataPartitioningWarning(IJobLog& log);
// One line per problem region mode met with its side files.
void AddRegionModeWarnings(IJobLog& log, const std::vector<std::string>& problems);
// The message of a run in region mode that predicted no P-VOP, naming the folder and the
// side files it looked for there.
std::string RegionModeFailureText(const RegionModeReport& report);
