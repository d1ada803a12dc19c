// The engine's centroid smoothing, forward tracing and block copying take short cuts where
// the outcome is known (a square of equal vectors, rows read through pointers, blocks
// copied by rows); the plain references take none. Both must give the same fields and the
// same planes, ties and picture edges included.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "EngineFixture.h"
#include "FramedFill.h"
#include "ReferenceBlockPreparation.h"

namespace {

// Vector kinds: areas of one motion broken by a few others, as coded fields have (many
// squares of equal vectors, many ties around a mean); independent small vectors; vectors
// far out, where extrapolated ones saturate; and vectors that carry blocks beyond the
// planes' margins.
enum class Field { Patches, Noise, FarOut, Wide };

class FieldSource {
public:
    FieldSource(uint32_t seed, Field field) : random_(seed), field_(field) {}

    MotionVector Next() {
        switch (field_) {
            case Field::Patches:
                if (Uniform(0, 5) != 0) {
                    return patch_;
                }
                patch_ = Uniform(0, 2) == 0 ? MotionVector{Uniform(-4, 4), Uniform(-4, 4)} : patch_;
                return {patch_.x + Uniform(-1, 1), patch_.y + Uniform(-1, 1)};
            case Field::Noise:
                return {Uniform(-6, 6), Uniform(-6, 6)};
            case Field::FarOut: {
                const auto far = [&] {
                    return Uniform(0, 1) == 0 ? (1 << 30) - Uniform(0, 2)
                                              : -(1 << 30) + Uniform(0, 2);
                };
                return {far(), Uniform(0, 1) == 0 ? far() : Uniform(-3, 3)};
            }
            case Field::Wide:
                break;
        }
        return {Uniform(-200, 200), Uniform(-200, 200)};
    }

    // Mostly labelled, some unlabelled (-1) blocks and some whole unlabelled squares.
    int32_t NextLabel(int32_t count) {
        const int32_t kind = Uniform(0, 9);
        if (kind == 0) {
            return -1;
        }
        if (kind == 1) {
            return count + Uniform(0, 2);
        }
        return Uniform(0, count);
    }

    int32_t Uniform(int32_t low, int32_t high) {
        return low + static_cast<int32_t>(random_() % static_cast<uint32_t>(high - low + 1));
    }

private:
    std::mt19937 random_;
    Field field_;
    MotionVector patch_{};
};

constexpr Field kFields[] = {Field::Patches, Field::Noise, Field::FarOut, Field::Wide};

// From one macroblock, where every block is an edge and a corner block, to grids with
// inside blocks.
constexpr struct { int32_t mbw, mbh; } kGrids[] = {{1, 1}, {1, 3}, {4, 1}, {3, 3}, {7, 5}};

// Frames included, as the smoothing reads them; unlabelled squares leave blocks with no
// member to vote.
void FillFields(PredictionEngine& engine, FieldSource& source, int32_t segmentCount) {
    for (FramedGrid<MotionVector>* field : {&engine.blockMotion(), &engine.chromaMotion()}) {
        FillFramed(*field, [&](int32_t, int32_t) { return source.Next(); });
    }
    FramedGrid<int32_t>& labels = engine.segmentLabels();
    FillFramed(labels, [&](int32_t, int32_t) { return source.NextLabel(segmentCount); });
    if (labels.rows() > 3 && labels.columns() > 3 && source.Uniform(0, 1) == 0) {
        const int32_t top = source.Uniform(0, labels.rows() - 3);
        const int32_t left = source.Uniform(0, labels.columns() - 3);
        for (int32_t r = top - 1; r <= top + 3; ++r) {
            for (int32_t c = left - 1; c <= left + 3; ++c) {
                labels(r, c) = -1;
            }
        }
    }
    engine.setSegmentCount(segmentCount);
}

void ExpectSameFields(PredictionEngine& engine, PredictionEngine& reference,
                      const std::string& what) {
    for (int32_t r = -1; r <= engine.blockMotion().rows(); ++r) {
        for (int32_t c = -1; c <= engine.blockMotion().columns(); ++c) {
            ASSERT_EQ(engine.blockMotion()(r, c), reference.blockMotion()(r, c))
                << what << ": block vector (" << r << ", " << c << ")";
            ASSERT_EQ(engine.segmentLabels()(r, c), reference.segmentLabels()(r, c))
                << what << ": label (" << r << ", " << c << ")";
        }
    }
    for (int32_t r = -1; r <= engine.chromaMotion().rows(); ++r) {
        for (int32_t c = -1; c <= engine.chromaMotion().columns(); ++c) {
            ASSERT_EQ(engine.chromaMotion()(r, c), reference.chromaMotion()(r, c))
                << what << ": macroblock vector (" << r << ", " << c << ")";
        }
    }
}

std::string Describe(int32_t mbw, int32_t mbh, uint32_t seed) {
    return std::to_string(mbw) + "x" + std::to_string(mbh) + " seed " + std::to_string(seed);
}

TEST(BlockPreparationEquivalence, SmoothingAndTracingGiveThePlainFields) {
    uint32_t seed = 1;
    for (const auto& g : kGrids) {
        for (const Field field : kFields) {
            // No segment, only the intra label, and several.
            for (const int32_t segmentCount : {0, 1, 2, 6}) {
                const std::string what = Describe(g.mbw, g.mbh, seed);
                EngineFixture fast(g.mbw, g.mbh, MvCentroidSegments);
                EngineFixture plain(g.mbw, g.mbh, MvCentroidSegments);
                FieldSource fastSource(seed, field);
                FieldSource plainSource(seed, field);
                ++seed;
                FillFields(*fast, fastSource, segmentCount);
                FillFields(*plain, plainSource, segmentCount);
                fast->centroidSmooth();
                ReferenceCentroidSmooth(*plain);
                ExpectSameFields(*fast, *plain, what + " smoothed");
                fast->traceMotionForward();
                ReferenceTraceMotionForward(*plain);
                ExpectSameFields(*fast, *plain, what + " traced");
                // Tracing sets every label, so the next smoothing sees a full square inside.
                fast->centroidSmooth();
                ReferenceCentroidSmooth(*plain);
                ExpectSameFields(*fast, *plain, what + " smoothed after tracing");
            }
        }
    }
}

void ExpectSamePlanes(PaddedPicture& engine, PaddedPicture& reference, const std::string& what) {
    for (int32_t plane = 0; plane < 3; ++plane) {
        const PaddedPlane& a = engine.plane(plane);
        const PaddedPlane& b = reference.plane(plane);
        for (int32_t y = -a.margin(); y < a.rows() - a.margin(); ++y) {
            for (int32_t x = -a.margin(); x < a.areaWidth() + a.margin(); ++x) {
                ASSERT_EQ(a.At(x, y), b.At(x, y))
                    << what << ": plane " << plane << " (" << x << ", " << y << ")";
            }
        }
    }
}

// Blocks reaching into and beyond the margins, blocks drawn over each other in label
// order, and labels beyond the segment count that are not drawn.
TEST(BlockPreparationEquivalence, CopyingGivesThePlainPlanes) {
    uint32_t seed = 500;
    for (const auto& g : kGrids) {
        for (const Field field : kFields) {
            for (const int32_t segmentCount : {0, 2, 5}) {
                const std::string what = Describe(g.mbw, g.mbh, seed);
                EngineFixture fast(g.mbw, g.mbh, MvCentroidSegments);
                EngineFixture plain(g.mbw, g.mbh, MvCentroidSegments);
                for (EngineFixture* f : {&fast, &plain}) {
                    FieldSource source(seed, field);
                    FillFields(**f, source, segmentCount);
                    for (int32_t plane = 0; plane < 3; ++plane) {
                        PaddedPlane& reference = (*f)->reference().plane(plane);
                        for (int32_t y = -reference.margin();
                             y < reference.rows() - reference.margin(); ++y) {
                            for (int32_t x = -reference.margin();
                                 x < reference.areaWidth() + reference.margin(); ++x) {
                                reference.At(x, y) = static_cast<uint8_t>(source.Uniform(0, 255));
                            }
                        }
                        (*f)->predicted().plane(plane).FillAll(plane == 0 ? 0 : 128);
                        (*f)->filled().plane(plane).FillAll(0);
                    }
                }
                ++seed;
                fast->copyBlocks();
                ReferenceCopyBlocks(*plain);
                ExpectSamePlanes(fast->predicted(), plain->predicted(), what + " predicted");
                ExpectSamePlanes(fast->filled(), plain->filled(), what + " filled");
            }
        }
    }
}

}  // namespace
