/*
 * Collects the pictures and results of a job for its plots. RunBegins only keeps the settings;
 * PictureMeasured opens a series at the first picture of a run and attaches them if the number
 * matches. Series are added and cleared in place, so a pointer from LatestRun does not outlast the
 * next call that changes them.
 */
#include "workbench/RunPlotModel.h"

#include <cmath>

#include "workbench/FormatText.h"

std::string RunTitle(const RunSeries& run) {
    std::string title = FormatText("run %d", run.run + 1);
    if (!run.settings) {
        return title;
    }
    const RdRow& s = *run.settings;
    title += FormatText(": GoP %d %s", s.gop,
                        s.pattern.empty() ? "(codec's choice)" : s.pattern.c_str());
    if (s.targetKbps) {
        title += FormatText(", %g kbps", *s.targetKbps);
    }
    return title;
}

void RunPlotModel::JobStarted() {
    runs_.clear();
    rdRows_.clear();
    // Settings left over here could otherwise be attached to a run of the next job with the same
    // number.
    beginning_.reset();
}

void RunPlotModel::RunBegins(int32_t run, const RdRow& settings) {
    beginning_.emplace(run, settings);
}

void RunPlotModel::PictureMeasured(PictureCsv::Kind kind, const PictureCsv::Row& row) {
    // A decoding run's rows all carry run 0; a new run shows as a picture count restarting.
    const bool newRun = runs_.empty() || runs_.back().run != row.run || runs_.back().kind != kind ||
                        (!runs_.back().points.empty() && row.picture == 0);
    if (newRun) {
        runs_.push_back({row.run, kind, {}, {}});
        if (kind == PictureCsv::Kind::Encoding && beginning_ && beginning_->first == row.run) {
            runs_.back().settings = beginning_->second;
        }
    }
    PicturePoint point;
    point.picture = row.picture;
    point.bytes = row.bytes;
    if (row.psnrY) {
        point.psnrY = static_cast<double>(*row.psnrY);
    }
    point.repeatPsnrY = row.repeatPsnrY;
    // A nan SSIM is left out, so the point has no value there.
    if (row.ssim && !std::isnan(row.ssim->y)) {
        point.ssimY = row.ssim->y;
    }
    if (row.repeatSsim && !std::isnan(row.repeatSsim->y)) {
        point.repeatSsimY = row.repeatSsim->y;
    }
    runs_.back().points.push_back(point);
}

void RunPlotModel::CampaignEnded(const std::vector<RdRow>& rows) {
    rdRows_ = rows;
}
