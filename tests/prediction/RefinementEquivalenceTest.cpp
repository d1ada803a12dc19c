// The engine's gatherers skip the edge and capacity tests where they cannot fail, and its
// vector medians expand the sum of squared distances; the plain references do neither.
// Both must give the same lists and the same vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "EngineFixture.h"
#include "FramedFill.h"
#include "ReferenceRefinement.h"
#include "prediction/VectorMedian.h"

namespace {

// Vector kinds: a few nearby motions with repeats, as coded fields have; spreads whose
// sums straddle the median bound; close vectors far from zero, out to where extrapolated
// vectors saturate; and vectors far apart. The plain sums over all pairs overflow 64 bits
// for sixteen vectors spread over +-(1 << 30), so the far-apart ones keep to +-(1 << 27).
enum class Spread { Clustered, NearTheBound, FarOut, Anything };

class VectorSource {
public:
    VectorSource(uint32_t seed, Spread spread) : random_(seed), spread_(spread) {
        const auto far = [&] {
            const int32_t kind = Uniform(0, 2);
            const int32_t sign = Uniform(0, 1) == 0 ? 1 : -1;
            return kind == 0 ? sign * ((1 << 30) - 3) : Uniform(-(1 << 20), 1 << 20);
        };
        base_ = {far(), far()};
    }

    MotionVector Next() {
        switch (spread_) {
            case Spread::Clustered:
                return {4 * Uniform(-1, 1) + Uniform(0, 1), 4 * Uniform(-1, 1) + Uniform(0, 1)};
            case Spread::NearTheBound:
                return {Uniform(-70, 70), Uniform(-70, 70)};
            case Spread::FarOut:
                return {base_.x + Uniform(-3, 3), base_.y + Uniform(-3, 3)};
            case Spread::Anything:
                break;
        }
        const auto component = [&] {
            const int32_t kind = Uniform(0, 3);
            if (kind == 0) {
                return (Uniform(0, 1) == 0 ? 1 : -1) * ((1 << 27) - Uniform(0, 2));
            }
            return kind == 1 ? (1 << 24) + Uniform(-1, 1) : Uniform(-(1 << 20), 1 << 20);
        };
        return {component(), component()};
    }

    int32_t Uniform(int32_t low, int32_t high) {
        return low + static_cast<int32_t>(random_() % static_cast<uint32_t>(high - low + 1));
    }

private:
    std::mt19937 random_;
    Spread spread_;
    MotionVector base_;
};

constexpr Spread kSpreads[] = {Spread::Clustered, Spread::NearTheBound, Spread::FarOut,
                               Spread::Anything};

struct Copies {
    explicit Copies(PredictionEngine& engine)
        : blockMotion(engine.blockMotion()),
          chromaMotion(engine.chromaMotion()),
          segmentLabels(engine.segmentLabels()),
          blockCandidates(engine.blockCandidates()),
          macroblockCandidates(engine.macroblockCandidates()) {}

    RefinementGrids Grids() {
        return {blockMotion, chromaMotion, segmentLabels, blockCandidates, macroblockCandidates};
    }

    FramedGrid<MotionVector> blockMotion;
    FramedGrid<MotionVector> chromaMotion;
    FramedGrid<int32_t> segmentLabels;
    FramedGrid<CandidateList> blockCandidates;
    FramedGrid<CandidateList> macroblockCandidates;
};

template <typename T, typename Equal>
void ExpectSameFramed(const FramedGrid<T>& engine, const FramedGrid<T>& reference,
                      const Equal& equal, const std::string& what) {
    for (int32_t r = -1; r <= engine.rows(); ++r) {
        for (int32_t c = -1; c <= engine.columns(); ++c) {
            ASSERT_TRUE(equal(engine(r, c), reference(r, c)))
                << what << " at (" << r << ", " << c << ")";
        }
    }
}

bool SameList(const CandidateList& a, const CandidateList& b) {
    return a.count == b.count &&
           std::equal(a.vectors.begin(), a.vectors.begin() + a.count, b.vectors.begin());
}

void ExpectSameVectors(PredictionEngine& engine, Copies& reference, const std::string& what) {
    ExpectSameFramed(engine.blockMotion(), reference.blockMotion, std::equal_to<>(),
                     what + ": block vector");
    ExpectSameFramed(engine.chromaMotion(), reference.chromaMotion, std::equal_to<>(),
                     what + ": macroblock vector");
    ExpectSameFramed(engine.segmentLabels(), reference.segmentLabels, std::equal_to<>(),
                     what + ": label");
}

void ExpectSameGrids(PredictionEngine& engine, Copies& reference, const std::string& what) {
    ExpectSameVectors(engine, reference, what);
    ExpectSameFramed(engine.blockCandidates(), reference.blockCandidates, SameList,
                     what + ": block list");
    ExpectSameFramed(engine.macroblockCandidates(), reference.macroblockCandidates, SameList,
                     what + ": macroblock list");
}

// Frames included, as a gatherer may read them; labels from a few segments and intra.
void FillFields(PredictionEngine& engine, VectorSource& source) {
    for (FramedGrid<MotionVector>* field : {&engine.blockMotion(), &engine.chromaMotion()}) {
        FillFramed(*field, [&](int32_t, int32_t) { return source.Next(); });
    }
    FillFramed(engine.segmentLabels(), [&](int32_t, int32_t) {
        return source.Uniform(0, 9) == 0 ? -1 : source.Uniform(0, 3);
    });
}

// From one row or column of macroblocks, where every block is an edge block, to grids
// with inside blocks and macroblocks.
constexpr struct { int32_t mbw, mbh; } kGrids[] = {{1, 1}, {1, 3}, {4, 1}, {2, 2}, {3, 3}, {6, 4}};

TEST(RefinementEquivalence, NeighbourAndSegmentGatheringWithMedians) {
    uint32_t seed = 1;
    for (const auto& g : kGrids) {
        for (const Spread spread : kSpreads) {
            for (int32_t round = 0; round < 4; ++round, ++seed) {
                const std::string what = std::to_string(g.mbw) + "x" + std::to_string(g.mbh) +
                                         " seed " + std::to_string(seed);
                EngineFixture f(g.mbw, g.mbh, MvSegmentMedian);
                VectorSource source(seed, spread);
                FillFields(*f, source);
                Copies reference(*f);
                // The engine votes on each list as it gathers it and keeps none.
                f->selectNeighbourMedians();
                ReferenceGatherNeighbourCandidates(reference.Grids());
                ReferenceSelectVectorMedians(reference.Grids());
                ExpectSameVectors(*f, reference, what + " neighbour medians");

                FillFields(*f, source);
                reference = Copies(*f);
                f->gatherSegmentCandidates();
                ReferenceGatherSegmentCandidates(reference.Grids());
                ExpectSameGrids(*f, reference, what + " segments");
                f->selectVectorMedians();
                ReferenceSelectVectorMedians(reference.Grids());
                ExpectSameGrids(*f, reference, what + " segment medians");
            }
        }
    }
}

// Vectors that carry whole neighbourhoods onto a few blocks fill lists beyond their
// capacity, others land beyond the picture.
TEST(RefinementEquivalence, ProjectedGatheringWithMedians) {
    uint32_t seed = 100;
    for (const auto& g : kGrids) {
        for (const bool converging : {false, true}) {
            for (int32_t round = 0; round < 6; ++round, ++seed) {
                EngineFixture f(g.mbw, g.mbh, MvSegmentMedian);
                VectorSource source(seed,
                                    round % 2 == 0 ? Spread::Clustered : Spread::NearTheBound);
                FillFields(*f, source);
                const int32_t targetX = source.Uniform(-8, 16 * g.mbw + 8);
                const int32_t targetY = source.Uniform(-8, 16 * g.mbh + 8);
                const auto toward = [&](int32_t r, int32_t c, int32_t size, MotionVector jitter) {
                    return MotionVector{2 * (size * c - targetX) + jitter.x,
                                        2 * (size * r - targetY) + jitter.y};
                };
                if (converging) {
                    for (int32_t r = 0; r < 2 * g.mbh; ++r) {
                        for (int32_t c = 0; c < 2 * g.mbw; ++c) {
                            f->blockMotion()(r, c) = toward(r, c, 8, source.Next());
                        }
                    }
                    for (int32_t r = 0; r < g.mbh; ++r) {
                        for (int32_t c = 0; c < g.mbw; ++c) {
                            f->chromaMotion()(r, c) = toward(r, c, 8, source.Next());
                        }
                    }
                }
                Copies reference(*f);
                f->gatherProjectedCandidates();
                ReferenceGatherProjectedCandidates(reference.Grids());
                ExpectSameGrids(*f, reference,
                                std::to_string(g.mbw) + "x" + std::to_string(g.mbh) + " seed " +
                                    std::to_string(seed));
            }
        }
    }
}

// Lists of every length, including full ones, of every kind of vector, for the engine's
// median and its form for machines without SIMD.
TEST(RefinementEquivalence, MediansOfListsOfEveryLength) {
    uint32_t seed = 1000;
    for (const Spread spread : kSpreads) {
        for (int32_t round = 0; round < 50; ++round, ++seed) {
            EngineFixture f(4, 4, MvSegmentMedian);
            VectorSource source(seed, spread);
            FillFields(*f, source);
            for (FramedGrid<CandidateList>* lists :
                 {&f->blockCandidates(), &f->macroblockCandidates()}) {
                for (int32_t r = 0; r < lists->rows(); ++r) {
                    for (int32_t c = 0; c < lists->columns(); ++c) {
                        CandidateList& list = (*lists)(r, c);
                        // Stale members beyond the count must not take part.
                        for (MotionVector& v : list.vectors) {
                            v = source.Next();
                        }
                        list.count = source.Uniform(0, CandidateList::kCapacity);
                    }
                }
            }
            Copies reference(*f);
            for (int32_t r = 0; r < 8; ++r) {
                for (int32_t c = 0; c < 8; ++c) {
                    const CandidateList& list = f->blockCandidates()(r, c);
                    ASSERT_EQ(list.vectors[static_cast<size_t>(PortableMedianIndex(list))],
                              ReferenceMedian(list, list.vectors[0]))
                        << "the build without SIMD, seed " << seed;
                }
            }
            f->selectVectorMedians();
            ReferenceSelectVectorMedians(reference.Grids());
            ExpectSameGrids(*f, reference, "seed " + std::to_string(seed));
        }
    }
}

}  // namespace
