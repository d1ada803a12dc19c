#include "workbench/RunPlotModel.h"

void RunPlotModel::JobStarted() {
    runs_.clear();
    rdRows_.clear();
}

void RunPlotModel::PictureMeasured(PictureCsv::Kind kind, const PictureCsv::Row& row) {
    // A decoding run's rows all carry run 0; a new run shows as a picture count restarting.
    const bool newRun = runs_.empty() || runs_.back().run != row.run || runs_.back().kind != kind ||
                        (!runs_.back().points.empty() && row.picture == 0);
    if (newRun) {
        runs_.push_back({row.run, kind, {}});
    }
    PicturePoint point;
    point.picture = row.picture;
    point.bytes = row.bytes;
    if (row.psnrY) {
        point.psnrY = static_cast<double>(*row.psnrY);
    }
    point.repeatPsnrY = row.repeatPsnrY;
    runs_.back().points.push_back(point);
}

void RunPlotModel::CampaignEnded(const std::vector<RdRow>& rows) {
    rdRows_ = rows;
}
