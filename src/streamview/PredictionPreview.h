#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/FrameGeometry.h"
#include "prediction/MotionHistory.h"
#include "prediction/PredictionEngine.h"
#include "streamview/PictureMotion.h"
#include "streamview/StreamPictureDecoder.h"
#include "streamview/StreamPictureIndex.h"

// The motion preparations a preview offers: every one that needs nothing but the decoded
// picture and its coded motion (region mode needs side files, 5 and 6 prepare nothing).
inline constexpr std::array<int32_t, 5> kPreviewPreparations = {0, 1, 2, 3, 7};

// The display position of the picture that a P-VOP's prediction ahead pictures ahead is
// measured against: display(P) + ahead x M, where M is the display distance from the P-VOP
// to the reference its motion points to (3 in I B B P, 1 without B-VOPs), both placed by the
// VOPs' time stamps as the decoder's prediction mode places them. None for VOPs other than
// P-VOPs, for a P-VOP without reference, and when the stream has no picture there (past its
// last picture, or one the encoder dropped).
std::optional<int32_t> PredictedDisplayPosition(const StreamPictureIndex& index, int32_t vop,
                                                int32_t ahead);

// The luma PSNR in dB of a picture against another of the same size; none when they are
// equal (an infinite PSNR) or either is smaller than its luma.
std::optional<double> LumaPsnr(const std::vector<uint8_t>& picture,
                               const std::vector<uint8_t>& reference, FrameGeometry size);

// Runs the prediction engine of the decoder's prediction mode on the decoded P-VOPs of a
// stream, as the decoder does after decoding each: with its coded motion, or, when that
// could not be read, as if every macroblock were intra (which repeats the picture).
//
// The engine keeps what earlier pictures left in its planes' margins, and hole filling
// reads them, so a prediction depends on every P-VOP predicted before it. The preview
// therefore feeds one engine every P-VOP in decoding order, as the decoder does: going on
// costs one prediction a P-VOP, going back starts again from the stream's first P-VOP.
class PredictionPreview {
public:
    // The decoded picture and the coded motion of a P-VOP.
    struct Input {
        StreamPicture picture;
        PictureMotion motion;
    };
    using InputSource = std::function<Input(int32_t vop)>;

    // The picture predicted ahead pictures ahead of the P-VOP with the preparation (planar
    // Y, U, V of size), or empty with the reason in failure().
    std::vector<uint8_t> Predict(const StreamPictureIndex& index, int32_t vop, FrameGeometry size,
                                 int32_t ahead, int32_t preparation, const InputSource& source);
    const std::string& failure() const { return failure_; }
    // Whether the P-VOP's own motion was read (else it was predicted as all intra).
    bool motionRead() const { return motionRead_; }
    // P-VOPs predicted so far: what the previews cost.
    int64_t predictions() const { return predictions_; }

private:
    bool Prepare(FrameGeometry size, int32_t ahead, int32_t preparation);
    bool Run(const Input& input, FrameGeometry size);

    std::unique_ptr<MotionHistory> history_;
    std::unique_ptr<PredictionEngine> engine_;
    FrameGeometry size_;
    int32_t ahead_ = 0;
    int32_t preparation_ = -1;
    int32_t lastVop_ = -1;
    // The picture predicted from lastVop_, when it was.
    std::vector<uint8_t> lastPredicted_;
    std::vector<MacroblockMotion> intra_;
    std::string failure_;
    bool motionRead_ = false;
    int64_t predictions_ = 0;
};
