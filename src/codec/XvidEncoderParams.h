#pragma once

#include <xvid.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "codec/CodecStats.h"
#include "codec/GopPattern.h"

inline constexpr int32_t kEncoderZoneCapacity = 64;
inline constexpr int32_t kCampaignBitRates = 10;
inline constexpr int32_t kQuantMatrixEntries = 64;

using QuantMatrix = std::array<uint8_t, kQuantMatrixEntries>;

// The MPEG-4 default matrices in raster order, as the library takes them: custom matrices
// switched on without being filled code like plain MPEG quantization.
inline constexpr QuantMatrix kDefaultIntraMatrix = {
    8,  17, 18, 19, 21, 23, 25, 27, 17, 18, 19, 21, 23, 25, 27, 28, 20, 21, 22, 23, 24, 26,
    28, 30, 21, 22, 23, 24, 26, 28, 30, 32, 22, 23, 24, 26, 28, 30, 32, 35, 23, 24, 26, 28,
    30, 32, 35, 38, 25, 26, 28, 30, 32, 35, 38, 41, 27, 28, 30, 32, 35, 38, 41, 45};
inline constexpr QuantMatrix kDefaultInterMatrix = {
    16, 17, 18, 19, 20, 21, 22, 23, 17, 18, 19, 20, 21, 22, 23, 24, 18, 19, 20, 21, 22, 23,
    24, 25, 19, 20, 21, 22, 23, 24, 26, 27, 20, 21, 22, 23, 25, 26, 27, 28, 21, 22, 23, 24,
    26, 27, 28, 30, 22, 23, 24, 26, 27, 28, 30, 31, 23, 24, 25, 27, 28, 30, 31, 33};

// Everything an MPEG-4 encoder instance is opened and driven with. Flags are nonzero for
// on. The defaults are the effective encoder configuration wherever the job sets nothing.
struct XvidEncoderParams {
    std::array<xvid_enc_zone_t, kEncoderZoneCapacity> zones{};
    int32_t zoneCount = 0;
    int32_t extraStats = 0;
    int32_t dumpPlugin = 0;
    int32_t lumiMasking = 0;
    // Entry 0 is the rate in force; entries 1 to 10 are the campaign rates.
    std::array<int32_t, kCampaignBitRates + 1> bitRates = DefaultBitRates();
    int32_t gopMode = 0;
    GopPattern gopPattern = EmptyGopPattern();
    // Entries of gopPattern in use; 0 means up to the first empty entry.
    int32_t gopLength = 0;
    int32_t gopPosition = 0;
    std::array<GopPattern, kGopStoredPatterns> gopPatterns = DefaultStoredPatterns();
    std::array<int32_t, kGopStoredPatterns> gopLengths{};
    // 0 no rate control, 1 single pass at bitRates[0], 2 bit-rate campaign.
    int32_t singlePassMode = 0;
    std::optional<std::string> firstPassStats;
    std::optional<std::string> secondPassStats;
    int32_t quality = 6;
    float frameRate = 25.0F;
    int32_t maxFrames = 9999;
    int32_t maxKeyInterval = 0;
    // 2: the input's chroma planes come in V, U order.
    int32_t inputType = 0;
    int32_t bQuantRatio = 150;
    int32_t bQuantOffset = 100;
    int32_t maxBFrames = 10;
    int32_t packed = 0;
    int32_t debugLevel = 0;
    int32_t vopDebug = 0;
    int32_t gmc = 0;
    int32_t qpel = 0;
    int32_t turbo = 0;
    int32_t mpegQuant = 0;
    int32_t greyscale = 0;
    int32_t interlacing = 0;
    int32_t closedGop = 0;
    int32_t vhqMode = 0;
    int32_t customMatrices = 0;
    void* encoderHandle = nullptr;
    QuantMatrix intraMatrix = kDefaultIntraMatrix;
    QuantMatrix interMatrix = kDefaultInterMatrix;
    CodecStats psnr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t useAssembly = 0;
    // 1 names the "Vision Processor 8" target; only reported in the log.
    int32_t cpuType = 0;

private:
    static constexpr std::array<int32_t, kCampaignBitRates + 1> DefaultBitRates() {
        std::array<int32_t, kCampaignBitRates + 1> rates{};
        rates.fill(900000);
        return rates;
    }
    static std::array<GopPattern, kGopStoredPatterns> DefaultStoredPatterns() {
        std::array<GopPattern, kGopStoredPatterns> patterns{};
        patterns.fill(EmptyGopPattern());
        return patterns;
    }
};
