// Region mode: moving whole regions of the picture by the vectors the side files give.
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "prediction/PredictionEngine.h"

namespace {

// Clamps a 64-bit result into the 32-bit range, so a large vector stays at the limit instead of
// wrapping round to the opposite direction: 3 x 1000000000 becomes 2147483647.
int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Areas times vectors, both 32-bit, summed over every region of a block: three products of
// the largest values already pass 64 bits.
__extension__ typedef __int128 WideSum;

// The area-weighted mean of the background's vectors, truncated toward zero. Kept within a
// range wide enough that a vector minus it still saturates as the exact difference would.
int64_t MeanMotion(WideSum weighted, WideSum areaSum) {
    if (areaSum == 0) {
        return 0;
    }
    constexpr WideSum kReach = WideSum{1} << 33;
    return static_cast<int64_t>(std::clamp<WideSum>(weighted / areaSum, -kReach, kReach));
}

// The end of the run of label that starts at x, at most end. Eight labels are compared at
// a time: a region's runs are long, and every row is searched once per region.
int64_t RunEnd(const uint8_t* labels, int64_t x, int64_t end, uint8_t label) {
    // The product repeats the label in all eight bytes, so the XOR below leaves a zero byte
    // wherever a sample carries it.
    const uint64_t all = 0x0101010101010101ULL * label;
    for (; x + 8 <= end; x += 8) {
        uint64_t chunk = 0;
        std::memcpy(&chunk, labels + x, sizeof chunk);
        if (const uint64_t differs = chunk ^ all; differs != 0) {
            // The differing byte that comes first in memory is the lowest one on a little-endian
            // machine and the highest on a big-endian one, hence the two counts. With 18 zero bits
            // before the first set bit, 18 / 8 = 2 further samples belong to the run.
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(differs)
                                                                       : std::countl_zero(differs);
            return x + bit / 8;
        }
    }
    // Fewer than eight samples remain, so a full load would read past end.
    while (x < end && labels[x] == label) {
        ++x;
    }
    return x;
}

// Copies the samples of plane labelled label, over width x height, to where the shift
// (sx, sy) takes them; destinations beyond the padded plane are dropped.
void DrawLabelled(const PaddedPlane& labels, const PaddedPlane& reference, PaddedPlane& predicted,
                  PaddedPlane& filled, int32_t width, int32_t height, uint8_t label, int64_t sx,
                  int64_t sy) {
    // A sample at column x lands at x - sx, so the columns are cut once for all rows to those
    // landing within the margins. With a margin of 16, an area and width of 64 and sx = -20,
    // columns 0 to 59 are kept, and column 59 lands at 79, the last one of the right margin.
    const int64_t margin = predicted.margin();
    const int64_t firstX = std::max<int64_t>(0, sx - margin);
    const int64_t endX = std::min<int64_t>(width, sx + predicted.areaWidth() + margin);
    if (firstX >= endX) {
        return;
    }
    for (int32_t y = 0; y < height; ++y) {
        const int64_t ty = int64_t{y} - sy;
        if (ty < -margin || ty >= predicted.rows() - margin) {
            continue;
        }
        const uint8_t* l = labels.Row(y);
        const uint8_t* r = reference.Row(y);
        // Both pointers are offset by the shift, so the source column x indexes the labels, the
        // reference and the two targets alike.
        uint8_t* p = predicted.Row(static_cast<int32_t>(ty)) - sx;
        uint8_t* f = filled.Row(static_cast<int32_t>(ty)) - sx;
        for (int64_t x = firstX; x < endX;) {
            const void* found = std::memchr(l + x, label, static_cast<size_t>(endX - x));
            if (found == nullptr) {
                break;
            }
            x = static_cast<const uint8_t*>(found) - l;
            const int64_t end = RunEnd(l, x, endX, label);
            std::memcpy(p + x, r + x, static_cast<size_t>(end - x));
            // Marking the samples as filled keeps hole filling away from them. An earlier region's
            // samples at the same place are simply overwritten.
            std::memset(f + x, 1, static_cast<size_t>(end - x));
            x = end;
        }
    }
}

}  // namespace

// Nothing is opened here: the folder is used by the next readRegionInfo that finds an opening
// requested.
void PredictionEngine::UseRegionSideFiles(RegionSideFiles* files, std::string sequenceFolder) {
    regionFiles_ = files;
    sequenceFolder_ = std::move(sequenceFolder);
}

// Only the first text of each kind is kept, even if later pictures fail with a different one, so
// the list does not grow with the number of failing pictures.
void PredictionEngine::ReportRegionProblem(RegionProblem kind, const std::string& problem) {
    bool& seen = regionProblemSeen_[static_cast<size_t>(kind)];
    if (!seen) {
        seen = true;
        regionProblems_.push_back(problem);
    }
}

void PredictionEngine::readRegionInfo() {
    // Cleared first, so that each early return below leaves predictFromRegions to put out the
    // decoded picture.
    regionBlockRead_ = false;
    if (regionFiles_ == nullptr) {
        ReportRegionProblem(RegionProblem::kRegionBlock, "no region side files were given");
        return;
    }
    if (openRegionFilesNext_) {
        openRegionFilesNext_ = false;
        // A stream opens the files once, so each file's failure is told once.
        for (const std::string& problem : regionFiles_->Open(sequenceFolder_)) {
            regionProblems_.push_back(problem);
        }
    }
    const std::optional<std::string> problem =
        regionFiles_->ReadBlock(width_, height_, regionTable_, labelPlane_.y);
    if (problem) {
        ReportRegionProblem(RegionProblem::kRegionBlock, *problem);
        return;
    }
    // The chroma labels derive from the luma labels just read, so this must follow a successful
    // read and precede the drawing.
    SubsampleRegionLabels();
    regionBlockRead_ = true;
}

void PredictionEngine::SubsampleRegionLabels() {
    for (int32_t r = 0; r < height_ / 2; ++r) {
        const uint8_t* y = labelPlane_.y.Row(2 * r);
        uint8_t* u = labelPlane_.u.Row(r);
        // Labels taken in pairs, the first of each kept: a loop the compiler vectorises.
        for (int32_t i = 0; i < width_ / 2; ++i) {
            uint16_t pair = 0;
            std::memcpy(&pair, y + 2 * i, sizeof pair);
            // Labels 3 and 7 side by side load as 0x0703 on a little-endian machine, where the low
            // byte gives 3, and as 0x0307 on a big-endian one, where the shift brings the 3 down.
            u[i] =
                static_cast<uint8_t>(std::endian::native == std::endian::little ? pair : pair >> 8);
        }
        std::memcpy(labelPlane_.v.Row(r), u, static_cast<size_t>(width_ / 2));
    }
}

void PredictionEngine::predictFromRegions() {
    if (regionBlockRead_) {
        ++predictedRegionPictures_;
        RankRegions();
        for (int32_t rank = regionTable_.RegionEnd() - 1; rank >= 1; --rank) {
            if (const int32_t region = regionOfRank_[static_cast<size_t>(rank)]; region != 0) {
                DrawRegion(region);
            }
        }
    }
    if (regionFiles_ != nullptr && regionFiles_->BackgroundOpen()) {
        // Read even for a picture that is not predicted, so that both files stay in step.
        if (const std::optional<std::string> problem =
                regionFiles_->ReadBackground(width_, height_, background_)) {
            ReportRegionProblem(RegionProblem::kBackground,
                                *problem + "; the background is not used, so nothing changes");
        } else {
            background_.y.ExtendEdges(16 * mbw_, 16 * mbh_);
            background_.u.ExtendEdges(8 * mbw_, 8 * mbh_);
            background_.v.ExtendEdges(8 * mbw_, 8 * mbh_);
        }
    }
    if (!regionBlockRead_) {
        // Like a P-VOP whose motion cannot be read: the decoded picture goes out.
        ++unpredictedRegionPictures_;
        for (int32_t plane = 0; plane < 3; ++plane) {
            const int32_t w = plane == 0 ? width_ : width_ / 2;
            const int32_t h = plane == 0 ? height_ : height_ / 2;
            for (int32_t y = 0; y < h; ++y) {
                std::memcpy(predicted_.plane(plane).Row(y), reference_.plane(plane).Row(y),
                            static_cast<size_t>(w));
            }
        }
        return;
    }
    FillRegionHoles();
}

void PredictionEngine::RankRegions() {
    const int32_t end = regionTable_.RegionEnd();
    auto& regions = regionTable_.regions;
    WideSum areaSum = 0;
    WideSum xSum = 0;
    WideSum ySum = 0;
    for (int32_t j = 1; j < end; ++j) {
        const RegionRecord& region = regions[static_cast<size_t>(j)];
        if (region.regionClass == kBackgroundRegionClass) {
            areaSum += region.area;
            xSum += WideSum{region.area} * region.motion.x;
            ySum += WideSum{region.area} * region.motion.y;
        }
    }
    // Without a background region (or with background areas that cancel out) the
    // background stands still.
    const int64_t bx = MeanMotion(xSum, areaSum);
    const int64_t by = MeanMotion(ySum, areaSum);
    for (int32_t j = 1; j < end; ++j) {
        RegionRecord& region = regions[static_cast<size_t>(j)];
        if (region.area != 0) {
            region.relativeMotion = {Saturate(region.motion.x - bx),
                                     Saturate(region.motion.y - by)};
        }
        region.rank = 0;
    }
    regionOfRank_.fill(0);
    for (int32_t i = 1; i < end; ++i) {
        int32_t chosen = 0;
        uint64_t largest = 0;
        for (int32_t j = 1; j < end; ++j) {
            const RegionRecord& region = regions[static_cast<size_t>(j)];
            if (region.rank != 0 || region.area == 0) {
                continue;
            }
            const int64_t rx = region.relativeMotion.x;
            const int64_t ry = region.relativeMotion.y;
            const uint64_t magnitude =
                static_cast<uint64_t>(rx * rx) + static_cast<uint64_t>(ry * ry);
            if (chosen == 0 || magnitude > largest) {
                chosen = j;
                largest = magnitude;
            }
        }
        if (chosen == 0) {
            break;
        }
        regions[static_cast<size_t>(chosen)].rank = i;
        regionOfRank_[static_cast<size_t>(i)] = chosen;
    }
    for (int32_t j = 1; j < end; ++j) {
        RegionRecord& region = regions[static_cast<size_t>(j)];
        region.scaledMotion = {Saturate(int64_t{settings_.framesAhead} * region.motion.x),
                               Saturate(int64_t{settings_.framesAhead} * region.motion.y)};
    }
}

void PredictionEngine::DrawRegion(int32_t region) {
    const MotionVector scaled = regionTable_.regions[static_cast<size_t>(region)].scaledMotion;
    // Vectors are in half samples; the shift gives whole samples rounded down, so 5 becomes 2 and
    // -5 becomes -3. Chroma halves the result again, giving 1 and -2.
    const int32_t sx = scaled.x >> 1;
    const int32_t sy = scaled.y >> 1;
    const auto label = static_cast<uint8_t>(region);
    DrawLabelled(labelPlane_.y, reference_.y, predicted_.y, filled_.y, width_, height_, label, sx,
                 sy);
    for (int32_t plane = 1; plane < 3; ++plane) {
        DrawLabelled(labelPlane_.plane(plane), reference_.plane(plane), predicted_.plane(plane),
                     filled_.plane(plane), width_ / 2, height_ / 2, label, sx >> 1, sy >> 1);
    }
}
