#pragma once

#include <cstdint>
#include <limits>

// Luma PSNR of the predicted pictures of a run, each measured twice against the reference
// picture it stands for: as predicted, and as frame repeat (the decoded P-VOP itself,
// which is what a decoder without prediction would show). Only pictures that differ from
// their reference in both counts are counted, as the PSNR accumulator does.
struct FrameRepeatStats {
    double sumPredictedY = 0.0;
    double sumRepeatY = 0.0;
    int32_t pictures = 0;
    // The same pictures' structural similarity, luma and the planes weighted, over those
    // whose SSIM is defined.
    double sumPredictedSsimY = 0.0;
    double sumRepeatSsimY = 0.0;
    double sumPredictedSsimAll = 0.0;
    double sumRepeatSsimAll = 0.0;
    int32_t ssimPictures = 0;
    // Predicted pictures left unmeasured: the picture they stand for lies beyond the
    // reference's end.
    int32_t beyondReference = 0;

    // The average gain of prediction over frame repeat in dB; NaN without a picture.
    double GainDb() const {
        if (pictures == 0) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        return (sumPredictedY - sumRepeatY) / pictures;
    }
};
