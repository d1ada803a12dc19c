#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "workbench/RunObserver.h"

// One picture as the plots show it.
struct PicturePoint {
    int32_t picture = 0;
    // Coded bytes: of the picture when encoding, of the stream read for it when decoding.
    int64_t bytes = 0;
    std::optional<double> psnrY;
    // Prediction runs: the PSNR the decoded picture itself would have had.
    std::optional<double> repeatPsnrY;
    // Decoding runs: the luma SSIM against the reference picture, and for prediction runs
    // that of frame repeat.
    std::optional<double> ssimY;
    std::optional<double> repeatSsimY;
};

// The pictures of one run.
struct RunSeries {
    int32_t run = 0;
    PictureCsv::Kind kind = PictureCsv::Kind::Decoding;
    std::vector<PicturePoint> points;
    // An encoding run's GOP structure and target rate, when the job told them.
    std::optional<RdRow> settings;
};

// What a run is, as a plot's title says it: "run 6: GoP 2 IBBP:12, 500 kbps" (counted from 1,
// as the log counts runs); "run 6" when its settings are unknown.
std::string RunTitle(const RunSeries& run);

// What the plots of a job show, collected from its runs: the pictures of every run of the
// latest Start, and after a campaign its rate-distortion rows. The window and the batch
// command draw from this one model, so both show the same figures.
class RunPlotModel : public IRunObserver {
public:
    void JobStarted() override;
    void RunBegins(int32_t run, const RdRow& settings) override;
    void PictureMeasured(PictureCsv::Kind kind, const PictureCsv::Row& row) override;
    void RunEnded() override {}
    void CampaignEnded(const std::vector<RdRow>& rows) override;

    const std::vector<RunSeries>& runs() const { return runs_; }
    // The run the picture plots show: the latest; null before the first picture.
    const RunSeries* LatestRun() const { return runs_.empty() ? nullptr : &runs_.back(); }
    const std::vector<RdRow>& rdRows() const { return rdRows_; }
    std::vector<RdCurve> Curves() const { return CurvesOf(rdRows_); }
    std::vector<BdRow> BdRows() const { return BdAgainstFirst(Curves()); }

private:
    std::vector<RunSeries> runs_;
    std::vector<RdRow> rdRows_;
    std::optional<std::pair<int32_t, RdRow>> beginning_;
};
