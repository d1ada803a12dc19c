// Region mode's step against decoding the same picture, at CIF and 1080p. The side files
// are those a segmentation program would write for a slow pan with four objects moving
// over it: each object uncovers background that the hole search then fills. Counters
// give milliseconds per picture and the step's ratio to decoding a picture of the same
// size; RegionRead is the reading of the region file's block alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "codec/CXvidDecoder.h"
#include "codec/CodecRoundTrip.h"
#include "codec/DecoderEntry.h"
#include "codec/SyntheticSequence.h"
#include "prediction/PanningSequence.h"
#include "prediction/RegionSideFolder.h"

namespace {

constexpr int32_t kBlocks = 8;

FrameGeometry Size(int64_t index) {
    return index == 0 ? FrameGeometry{352, 288} : FrameGeometry{1920, 1080};
}

struct MovingObject {
    // Centre and half sizes at picture 0, in units of a CIF picture; vector in half
    // samples per picture at CIF.
    double x, y, halfWidth, halfHeight;
    int32_t vx, vy;
};

constexpr MovingObject kObjects[] = {
    {90, 80, 34, 26, 12, -6},
    {250, 70, 28, 40, -10, 4},
    {120, 210, 46, 24, 6, 8},
    {270, 200, 22, 22, -16, -2},
};
constexpr MotionVector kPan{2, 0};

// The side file's blocks for kBlocks pictures: background region 1 (class 2), the objects
// as ellipses, regions 2 to 5, at the places their motion takes them.
std::string RegionFile(FrameGeometry size) {
    const double scale = size.width / 352.0;
    std::string text;
    for (int32_t t = 0; t < kBlocks; ++t) {
        std::vector<uint8_t> labels(static_cast<size_t>(size.width * size.height), 1);
        std::vector<RegionLine> regions{{kPan.x, kPan.y, 2, 0}};
        for (size_t k = 0; k < std::size(kObjects); ++k) {
            const MovingObject& o = kObjects[k];
            const int32_t vx = static_cast<int32_t>(std::lround(o.vx * scale));
            const int32_t vy = static_cast<int32_t>(std::lround(o.vy * scale));
            const double cx = o.x * scale + t * vx / 2.0;
            const double cy = o.y * scale + t * vy / 2.0;
            int32_t area = 0;
            for (int32_t y = 0; y < size.height; ++y) {
                for (int32_t x = 0; x < size.width; ++x) {
                    const double u = (x - cx) / (o.halfWidth * scale);
                    const double v = (y - cy) / (o.halfHeight * scale);
                    if (u * u + v * v <= 1.0) {
                        labels[static_cast<size_t>(y * size.width + x)] =
                            static_cast<uint8_t>(k + 2);
                        ++area;
                    }
                }
            }
            regions.push_back({vx, vy, 1, area});
        }
        regions[0].area = size.width * size.height;
        std::vector<std::string> rows;
        for (int32_t y = 0; y < size.height; ++y) {
            std::vector<std::pair<int32_t, int32_t>> runs;
            for (int32_t x = 0; x < size.width; ++x) {
                const uint8_t label = labels[static_cast<size_t>(y * size.width + x)];
                if (runs.empty() || runs.back().first != label) {
                    runs.emplace_back(label, 0);
                }
                ++runs.back().second;
            }
            rows.push_back(LabelRow(runs));
        }
        text += RegionBlock(regions, rows);
    }
    return text;
}

struct RegionSetup {
    explicit RegionSetup(FrameGeometry size)
        : texture(size.width + 128, size.height + 128, 9),
          picture(texture.Picture(size.width, size.height, 0, 1, 0)),
          engine((size.width + 15) / 16, (size.height + 15) / 16, MvRegionFiles, 1, size.width,
                 size.height) {
        folder.WriteRegionFile(RegionFile(size));
        folder.WriteBackground(
            std::vector<uint8_t>(static_cast<size_t>(size.frameSize()) * kBlocks, 128));
        engine->UseRegionSideFiles(&files, folder.path());
    }

    // Opens the files anew whenever their blocks are used up.
    void NextPicture() {
        if (picture_++ % kBlocks == 0) {
            engine->OpenRegionSideFilesNext();
        }
    }

    RegionSideFolder folder;
    RegionSideFiles files;
    PannedTexture texture;
    I420Picture picture;
    EngineFixture engine;
    int64_t picture_ = 0;
};

double DecodingMilliseconds(int64_t index);

void RegionStep(benchmark::State& state) {
    RegionSetup setup(Size(state.range(0)));
    double total = 0.0;
    for (auto _ : state) {
        setup.NextPicture();
        PredictionTimes times;
        setup.engine->Predict(setup.picture.View(), {}, &times);
        benchmark::DoNotOptimize(setup.engine->predicted().y.At(0, 0));
        total += times.predTotalMs;
    }
    if (!setup.engine->regionProblems().empty()) {
        state.SkipWithError(setup.engine->regionProblems()[0].c_str());
    }
    const double step = total / static_cast<double>(state.iterations());
    state.counters["step_ms"] = step;
    // Decoding pictures of the same size right after, averaged over a few rounds as the
    // step is over its iterations.
    constexpr int kRounds = 5;
    double decoding = 0.0;
    for (int round = 0; round < kRounds; ++round) {
        decoding += DecodingMilliseconds(state.range(0)) / kRounds;
    }
    state.counters["ratio_to_decoding"] = step / decoding;
}

void RegionRead(benchmark::State& state) {
    const FrameGeometry size = Size(state.range(0));
    RegionSetup setup(size);
    for (auto _ : state) {
        if (setup.picture_++ % kBlocks == 0) {
            setup.files.Open(setup.folder.path());
        }
        benchmark::DoNotOptimize(setup.files.ReadBlock(
            size.width, size.height, setup.engine->regionTable(), setup.engine->labelPlane().y));
    }
}

const std::vector<uint8_t>& Stream(int64_t index) {
    static std::vector<uint8_t> streams[2];
    std::vector<uint8_t>& stream = streams[index];
    if (stream.empty()) {
        const FrameGeometry size = Size(index);
        XvidEncoderParams params = ParamsFor(size);
        params.singlePassMode = 1;
        params.bitRates[0] = index == 0 ? 1000000 : 8000000;
        params.maxBFrames = 0;
        stream = EncodeSequence(params, MakeMovingSequence(size, 20, 12), size.frameSize()).bytes;
    }
    return stream;
}

// Milliseconds per picture of one decoding of the stream by the library (one I-picture,
// the rest P).
double DecodingMilliseconds(int64_t index) {
    const FrameGeometry size = Size(index);
    const std::vector<uint8_t>& stream = Stream(index);
    const int32_t outputBytes = size.frameSize();
    std::vector<uint8_t> input(stream);
    input.resize(input.size() + kDecoderInputPadding);
    std::vector<uint8_t> output(static_cast<size_t>(outputBytes));
    const auto start = std::chrono::steady_clock::now();
    CXvidDecoder decoder;
    decoder.SetOutputCapacity(outputBytes);
    decoder.Start(0);
    MediaSample in{0, input.data(), static_cast<int32_t>(stream.size())};
    MediaSample out{0, output.data(), outputBytes};
    MediaSample none;
    int64_t pictures = 0;
    while (in.length > 0) {
        decoder.Process(&in, &out, &none);
        pictures += decoder.LastPictureType() > 0 ? 1 : 0;
    }
    const double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return milliseconds / static_cast<double>(std::max<int64_t>(pictures, 1));
}

void DecodePicture(benchmark::State& state) {
    double milliseconds = 0.0;
    for (auto _ : state) {
        milliseconds += DecodingMilliseconds(state.range(0));
    }
    state.counters["picture_ms"] = milliseconds / static_cast<double>(state.iterations());
}

BENCHMARK(RegionStep)->ArgName("1080p")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(RegionRead)->ArgName("1080p")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodePicture)->ArgName("1080p")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace
