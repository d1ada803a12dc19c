/*
 * Drives an engine in region mode through memory streams, so arbitrary bytes reach the side file
 * readers without a disk. Whether a prediction succeeded is told from the engine's count of
 * unpredicted pictures, and only successes are checked for gaps.
 */
#include "RegionReaderFuzzEntry.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "EngineFixture.h"

namespace {

constexpr int32_t kMostPictures = 8;

// The stream reads the vector's own storage, so the vector must outlive it unchanged. An empty
// vector gives null, as fmemopen may refuse a length of zero.
std::FILE* OpenInMemory(std::vector<uint8_t>& bytes) {
    return bytes.empty() ? nullptr : fmemopen(bytes.data(), bytes.size(), "rb");
}

bool AreaFilled(const PaddedPlane& filled) {
    for (int32_t y = 0; y < filled.areaHeight(); ++y) {
        for (int32_t x = 0; x < filled.areaWidth(); ++x) {
            if (filled.At(x, y) == 0) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

RegionReadSummary PredictFromAnyRegionFile(const uint8_t* data, size_t size) {
    RegionReadSummary summary;
    if (size < 3) {
        return summary;
    }
    // The remainders keep every byte in range: 47 gives 1 + 47 % 40 = 8, so widths run from 1 to
    // 40.
    const int32_t width = 1 + data[0] % 40;
    const int32_t height = 1 + data[1] % 24;
    const int32_t framesAhead = 1 + data[2] % 6;
    std::vector<uint8_t> regionBytes(data + 3, data + size);
    std::vector<uint8_t> backgroundBytes(regionBytes);

    // Macroblock counts round up: a width of 17 gives 32 / 16 = 2.
    EngineFixture engine((width + 15) / 16, (height + 15) / 16, MvRegionFiles, framesAhead, width,
                         height);
    RegionSideFiles files;
    std::FILE* regionFile = OpenInMemory(regionBytes);
    files.Adopt(
        regionFile == nullptr ? nullptr : std::make_unique<RegionTextFile>(regionFile, "regions"),
        OpenInMemory(backgroundBytes), "background");
    engine->UseRegionSideFiles(&files, "");
    const I420Picture picture(width, height, [](int32_t plane, int32_t x, int32_t y) {
        return static_cast<uint8_t>(plane * 40 + 3 * x + 5 * y);
    });
    PredictionTimes times;
    for (int32_t k = 0; k < kMostPictures; ++k) {
        const int32_t unpredictedBefore = engine->unpredictedRegionPictures();
        engine->Predict(picture.View(), {}, &times);
        if (engine->unpredictedRegionPictures() == unpredictedBefore) {
            ++summary.blocksUsed;
            if (!AreaFilled(engine->filled().y) || !AreaFilled(engine->filled().u)) {
                std::abort();
            }
        } else {
            ++summary.picturesUnpredicted;
        }
    }
    return summary;
}
