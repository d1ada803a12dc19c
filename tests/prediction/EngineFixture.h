/*
 * Supplies small engines and simple inputs for the prediction tests. EngineFixture owns an engine
 * together with the settings and history it is built from, and passes * and -> through to it.
 * I420Picture and UniformMotion build pictures and macroblock motion outside the engine, while
 * SetBlocks writes directly into the engine's block fields.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "prediction/PredictionEngine.h"

// An engine over a small grid with its own motion history, plus helpers to describe
// pictures and motion in tests.
struct EngineFixture {
    // A negative width or height selects the full grid, 16 samples per macroblock; pass a size to
    // get a picture that differs from it.
    EngineFixture(int32_t mbw, int32_t mbh, int32_t algorithm = 0, int32_t framesAhead = 1,
                  int32_t width = -1, int32_t height = -1)
        : settings{1, framesAhead, 0, algorithm, 0, 0, 0, 0},
          engine(std::make_unique<PredictionEngine>(mbw, mbh, width < 0 ? 16 * mbw : width,
                                                    height < 0 ? 16 * mbh : height, settings,
                                                    history)) {}

    PredictionEngine& operator*() { return *engine; }
    PredictionEngine* operator->() { return engine.get(); }

    // The order matters: members are built from top to bottom, and the engine's constructor takes
    // both settings and history, so they have to come before it.
    PredictionSettings settings;
    MotionHistory history;
    std::unique_ptr<PredictionEngine> engine;
};

// A picture in plain I420 layout, every plane filled by a formula of (plane, x, y).
struct I420Picture {
    template <typename Sample>
    I420Picture(int32_t w, int32_t h, const Sample& sample) : width(w), height(h) {
        // Chroma sizes round down. A 16x16 picture takes 256 + 2 * 64 = 384 bytes.
        samples.resize(static_cast<size_t>(w * h + 2 * (w / 2) * (h / 2)));
        size_t i = 0;
        for (int32_t plane = 0; plane < 3; ++plane) {
            const int32_t pw = plane == 0 ? w : w / 2;
            const int32_t ph = plane == 0 ? h : h / 2;
            for (int32_t y = 0; y < ph; ++y) {
                for (int32_t x = 0; x < pw; ++x) {
                    samples[i++] = sample(plane, x, y);
                }
            }
        }
    }

    // The planes point into samples, so the picture has to outlive the view.
    DecodedPicture View() const {
        const uint8_t* y = samples.data();
        const uint8_t* u = y + width * height;
        const uint8_t* v = u + (width / 2) * (height / 2);
        return {{y, width}, {u, width / 2}, {v, width / 2}};
    }

    int32_t width;
    int32_t height;
    std::vector<uint8_t> samples;
};

inline std::vector<MacroblockMotion> UniformMotion(int32_t mbw, int32_t mbh, MotionVector v,
                                                   int32_t mode = kModeInter) {
    MacroblockMotion m;
    m.mode = mode;
    m.blockMv = {v, v, v, v};
    m.chromaMv = v;
    return std::vector<MacroblockMotion>(static_cast<size_t>(mbw * mbh), m);
}

// Sets every picture block's vector and label.
inline void SetBlocks(PredictionEngine& engine, MotionVector v, int32_t label) {
    // The frame entries around the grid, at -1 and at rows() or columns(), keep their values.
    for (int32_t r = 0; r < engine.blockMotion().rows(); ++r) {
        for (int32_t c = 0; c < engine.blockMotion().columns(); ++c) {
            engine.blockMotion()(r, c) = v;
            engine.segmentLabels()(r, c) = label;
        }
    }
}
