#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// What one decoding of a prediction sweep measured, as its summary printed it.
struct SweepFigures {
    int32_t pictures = 0;
    // Over the predicted pictures that had their reference picture (none when there was
    // none): luma PSNR predicted and as frame repeat, and the gain.
    int32_t measuredPictures = 0;
    std::optional<double> predictedPsnrY, repeatPsnrY, gainDb;
    std::optional<double> predictedSsimY, repeatSsimY, ssimGain;
    // One prediction step as a ratio to decoding a picture.
    std::optional<double> stepRatio;
};

// One row of a sweep: a stream decoded with one motion preparation and distance.
struct SweepRow {
    std::string stream;
    std::string reference;
    int32_t mvAlgorithm = 0;
    int32_t ahead = 0;
    // None when the decoding failed; failure then says why.
    std::optional<SweepFigures> figures;
    std::string failure;
};

// The figures a measured prediction decoding with the complexity table printed, from its
// log; none when the log holds no decoder summary.
std::optional<SweepFigures> SweepFiguresFromLog(const std::string& log, int32_t ahead);

// The table of a sweep, one line per row in the given order, then for each stream the
// setting with the highest PSNR gain and the one with the highest SSIM gain.
std::vector<std::string> SweepTableLines(const std::vector<SweepRow>& rows);

// The rows as sweep.csv, written whole or not at all; false when it could not be.
bool WriteSweepCsv(const std::string& path, const std::vector<SweepRow>& rows);
// Its column names; a file that starts with other ones is not read as a sweep table.
inline constexpr const char* kSweepCsvHeader =
    "stream,reference,mv_algo,ahead,pictures,measured_pictures,predicted_psnr_y,repeat_psnr_y,"
    "gain_db,predicted_ssim_y,repeat_ssim_y,ssim_gain,step_ratio,failure";

// A sweep table larger than this is not read: a row takes some 200 bytes.
inline constexpr int64_t kMostSweepCsvBytes = 64 * 1024 * 1024;

// The rows of a sweep.csv, or why it cannot be read, naming the file and, for a damaged row,
// its line.
std::variant<std::vector<SweepRow>, std::string> ReadSweepCsv(const std::string& path);
