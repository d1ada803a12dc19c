// Cleaning up and carrying forward the motion field before it is projected: centroid
// smoothing, forward tracing, and vector medians over gathered candidates.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "prediction/PredictionEngine.h"
#include "prediction/VectorMedian.h"

namespace {

struct Offset {
    int32_t dr;
    int32_t dc;
};

constexpr Offset kBelow{1, 0};
constexpr Offset kBelowLeft{1, -1};
constexpr Offset kBelowRight{1, 1};
constexpr Offset kRight{0, 1};
constexpr Offset kLeft{0, -1};
constexpr Offset kAboveRight{-1, 1};
constexpr Offset kAboveLeft{-1, -1};
constexpr Offset kAbove{-1, 0};

constexpr Offset kInteriorOrder[8] = {kBelow, kBelowLeft,  kBelowRight, kRight,
                                      kLeft,  kAboveRight, kAboveLeft,  kAbove};

struct NeighbourOrder {
    Offset offsets[8];
    int32_t count;
};

// Neighbour orders by position, indexed [vertical][horizontal] with 0 the first row or
// column, 1 the inside and 2 the last.
constexpr NeighbourOrder kEdgeOrders[3][3] = {
    {
        {{kRight, kBelow, kBelowRight}, 3},
        {{kBelow, kLeft, kBelowLeft, kRight, kBelowRight}, 5},
        {{kBelow, kLeft, kBelowLeft}, 3},
    },
    {
        {{kRight, kBelow, kBelowRight, kAbove, kAboveRight}, 5},
        {{kBelow, kBelowLeft, kBelowRight, kRight, kLeft, kAboveRight, kAboveLeft, kAbove}, 8},
        {{kLeft, kAboveLeft, kAbove, kBelowLeft, kBelow}, 5},
    },
    {
        {{kRight, kAbove, kAboveRight}, 3},
        {{kRight, kLeft, kAboveRight, kAboveLeft, kAbove}, 5},
        {{kLeft, kAboveLeft, kAbove}, 3},
    },
};

int32_t EdgeClass(int32_t position, int32_t size) {
    if (position == 0) {
        return 0;
    }
    return position == size - 1 ? 2 : 1;
}

// The block of a neighbouring macroblock that lies nearest to the macroblock at block
// position (2r, 2c), for each entry of kInteriorOrder.
constexpr Offset kNearestBlock[8] = {
    {2, 0}, {2, -1}, {2, 2}, {0, 2}, {0, -1}, {-1, 2}, {-1, -1}, {-1, 0},
};

MotionVector Enlarged(MotionVector v) {
    const auto away = [](int32_t x) { return x > 0 ? x + 1 : (x < 0 ? x - 1 : x); };
    return {away(v.x), away(v.y)};
}

// The members of a block's square in the order they are weighed: the row above, then the
// centre before its left and right neighbours, then the row below.
constexpr Offset kSquare[9] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 0}, {0, -1},
                               {0, 1},   {1, -1}, {1, 0},  {1, 1}};

// What one column of a block's square brings to its vote.
struct ColumnVotes {
    // Nine components sum exactly in double, so integer sums give the same means.
    int64_t sumX = 0;
    int64_t sumY = 0;
    int32_t members = 0;
    // The column's middle vector, and whether the other two equal it, labelled or not.
    MotionVector vector{};
    bool uniform = false;
};

ColumnVotes VotesOfColumn(const int32_t* const labels[3], const MotionVector* const vectors[3],
                          int32_t c) {
    ColumnVotes votes;
    votes.vector = vectors[1][c];
    votes.uniform = vectors[0][c] == votes.vector && vectors[2][c] == votes.vector;
    for (int32_t k = 0; k < 3; ++k) {
        const bool member = labels[k][c] != -1;
        votes.sumX += member ? vectors[k][c].x : 0;
        votes.sumY += member ? vectors[k][c].y : 0;
        votes.members += member ? 1 : 0;
    }
    return votes;
}

// The labelled member of the square around block c of the middle row that lies nearest to
// the members' mean, the first of equally near ones; the block's own vector when no member
// is labelled. left, middle and right are the votes of the square's columns.
MotionVector CentroidMember(const ColumnVotes& left, const ColumnVotes& middle,
                            const ColumnVotes& right, const int32_t* const labels[3],
                            const MotionVector* const vectors[3], int32_t c) {
    const MotionVector centre = middle.vector;
    // Whichever members vote, a square of one vector elects it.
    if (left.uniform && middle.uniform && right.uniform && left.vector == centre &&
        right.vector == centre) {
        return centre;
    }
    const int32_t n = left.members + middle.members + right.members;
    if (n == 0) {
        return centre;
    }
    const double meanX = static_cast<double>(left.sumX + middle.sumX + right.sumX) / n;
    const double meanY = static_cast<double>(left.sumY + middle.sumY + right.sumY) / n;
    // Every distance is finite, so the first member always beats the infinite start.
    double best = std::numeric_limits<double>::infinity();
    MotionVector nearest = centre;
    for (const Offset& o : kSquare) {
        if (labels[o.dr + 1][c + o.dc] == -1) {
            continue;
        }
        const MotionVector& v = vectors[o.dr + 1][c + o.dc];
        const double distance = (v.x - meanX) * (v.x - meanX) + (v.y - meanY) * (v.y - meanY);
        if (distance < best) {
            best = distance;
            nearest = v;
        }
    }
    return nearest;
}

// The four blocks of macroblock (r, c) in the order the gatherers visit them.
constexpr Offset kMacroblockBlocks[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

}  // namespace

void PredictionEngine::centroidSmooth() {
    // Each block's vote is taken alone, so the blocks go row by row, through row pointers
    // that reach into the frame.
    for (int32_t r = 0; r < blockMotion_.rows(); ++r) {
        const int32_t* const labelRows[3] = {&segmentLabels_(r - 1, 0), &segmentLabels_(r, 0),
                                             &segmentLabels_(r + 1, 0)};
        const MotionVector* const vectorRows[3] = {&blockMotion_(r - 1, 0), &blockMotion_(r, 0),
                                                   &blockMotion_(r + 1, 0)};
        MotionVector* const smoothedRow = &blockScratch_(r, 0);
        // Neighbouring squares share two columns, whose votes move along.
        ColumnVotes left = VotesOfColumn(labelRows, vectorRows, -1);
        ColumnVotes middle = VotesOfColumn(labelRows, vectorRows, 0);
        for (int32_t c = 0; c < blockMotion_.columns(); ++c) {
            const ColumnVotes right = VotesOfColumn(labelRows, vectorRows, c + 1);
            smoothedRow[c] = CentroidMember(left, middle, right, labelRows, vectorRows, c);
            left = middle;
            middle = right;
        }
    }
    blockMotion_.CopyInsideFrom(blockScratch_);
}

void PredictionEngine::traceMotionForward() {
    SetPictureLabels(1);
    blockScratch_.CopyInsideFrom(blockMotion_);
    chromaScratch_.CopyInsideFrom(chromaMotion_);
    // Every label is now 1, so of the labels from segmentCount - 1 down to 0 only 1 finds
    // blocks, and only when it lies in that range.
    if (segmentCount_ > 1) {
        const auto landing = [](int32_t position, int32_t component, int32_t limit) {
            return std::clamp(8 * position - (component >> 1) + 4, 0, limit - 1) >> 3;
        };
        for (int32_t r = 0; r < blockMotion_.rows(); ++r) {
            for (int32_t c = 0; c < blockMotion_.columns(); ++c) {
                const MotionVector v = blockMotion_(r, c);
                blockScratch_(landing(r, v.y, 16 * mbh_), landing(c, v.x, 16 * mbw_)) = v;
            }
        }
        for (int32_t r = 0; r < mbh_; ++r) {
            for (int32_t c = 0; c < mbw_; ++c) {
                const MotionVector v = chromaMotion_(r, c);
                chromaScratch_(landing(r, v.y, 8 * mbh_), landing(c, v.x, 8 * mbw_)) = v;
            }
        }
    }
    blockMotion_.CopyInsideFrom(blockScratch_);
    chromaMotion_.CopyInsideFrom(chromaScratch_);
}

void PredictionEngine::NeighbourCandidates(CandidateList& list,
                                           const FramedGrid<MotionVector>& field, int32_t r,
                                           int32_t c) {
    list.Empty();
    list.Add(field(r, c));
    if (r > 0 && r < field.rows() - 1 && c > 0 && c < field.columns() - 1) {
        // Every neighbour is inside, and nine vectors cannot fill the list.
        for (const Offset& o : kInteriorOrder) {
            list.AddWhen(true, field(r + o.dr, c + o.dc));
        }
        return;
    }
    const NeighbourOrder& order =
        kEdgeOrders[EdgeClass(r, field.rows())][EdgeClass(c, field.columns())];
    for (int32_t k = 0; k < order.count; ++k) {
        const Offset& o = order.offsets[k];
        if (field.Inside(r + o.dr, c + o.dc)) {
            list.Add(field(r + o.dr, c + o.dc));
        }
    }
}

void PredictionEngine::selectNeighbourMedians() {
    // Every median is taken over the vectors as they were, so the medians go to the
    // scratch grids until all are chosen. A list is voted on two blocks after it is
    // gathered: read back at once, its vectors would still sit in the store queue.
    constexpr int32_t kLag = 2;
    std::array<CandidateList, kLag + 1> lists;
    const auto select = [&lists](FramedGrid<MotionVector>& field,
                                 FramedGrid<MotionVector>& medians) {
        const int32_t columns = field.columns();
        for (int32_t r = 0; r < field.rows(); ++r) {
            MotionVector* const medianRow = &medians(r, 0);
            size_t gathered = 0;
            size_t voted = lists.size() - kLag;
            for (int32_t c = 0; c < columns + kLag; ++c) {
                if (c < columns) {
                    NeighbourCandidates(lists[gathered], field, r, c);
                }
                if (c >= kLag) {
                    SelectMedian(lists[voted], medianRow[c - kLag]);
                }
                gathered = gathered + 1 == lists.size() ? 0 : gathered + 1;
                voted = voted + 1 == lists.size() ? 0 : voted + 1;
            }
        }
        field.CopyInsideFrom(medians);
    };
    select(blockMotion_, blockScratch_);
    select(chromaMotion_, chromaScratch_);
}

void PredictionEngine::gatherSegmentCandidates() {
    // Each list is gathered alone, so the blocks go row by row, through row pointers that
    // reach into the frame.
    for (int32_t r = 0; r < blockMotion_.rows(); ++r) {
        const int32_t* const labelRows[3] = {&segmentLabels_(r - 1, 0), &segmentLabels_(r, 0),
                                             &segmentLabels_(r + 1, 0)};
        const MotionVector* const vectorRows[3] = {&blockMotion_(r - 1, 0), &blockMotion_(r, 0),
                                                   &blockMotion_(r + 1, 0)};
        CandidateList* const listRow = &blockCandidates_(r, 0);
        for (int32_t c = 0; c < blockMotion_.columns(); ++c) {
            CandidateList& list = listRow[c];
            const int32_t label = labelRows[1][c];
            list.Empty();
            list.Add(vectorRows[1][c]);
            for (const Offset& o : kInteriorOrder) {
                list.AddWhen(labelRows[o.dr + 1][c + o.dc] == label,
                             vectorRows[o.dr + 1][c + o.dc]);
            }
        }
    }
    for (int32_t r = 0; r < mbh_; ++r) {
        for (int32_t c = 0; c < mbw_; ++c) {
            CandidateList& list = macroblockCandidates_(r, c);
            list.Empty();
            list.Add(chromaMotion_(r, c));
            const int32_t label = segmentLabels_(2 * r, 2 * c);
            if (label == 0) {
                continue;
            }
            for (size_t k = 0; k < 8; ++k) {
                const Offset& o = kInteriorOrder[k];
                const Offset& nearest = kNearestBlock[k];
                list.AddWhen(segmentLabels_(2 * r + nearest.dr, 2 * c + nearest.dc) == label,
                             chromaMotion_(r + o.dr, c + o.dc));
            }
        }
    }
}

void PredictionEngine::RegisterLanding(FramedGrid<CandidateList>& lists, MotionVector vector,
                                       int32_t x, int32_t y) {
    // Truncating division: the remainders keep the sign of the corner, so a corner just
    // left of or above the picture still reaches its first blocks.
    const int32_t column = x / 8;
    const int32_t row = y / 8;
    const bool across = x % 8 != 0;
    const bool down = y % 8 != 0;
    const auto add = [&](int32_t r, int32_t c) {
        if (lists.Inside(r, c)) {
            lists(r, c).Add(vector);
        }
    };
    add(row, column);
    if (across) {
        add(row, column + 1);
    }
    if (down) {
        add(row + 1, column);
    }
    if (across && down) {
        add(row + 1, column + 1);
    }
}

void PredictionEngine::gatherProjectedCandidates() {
    segmentLabels_.FillAll(1);
    for (int32_t r = 0; r < blockCandidates_.rows(); ++r) {
        for (int32_t c = 0; c < blockCandidates_.columns(); ++c) {
            blockCandidates_(r, c).Empty();
        }
    }
    for (int32_t r = 0; r < mbh_; ++r) {
        for (int32_t c = 0; c < mbw_; ++c) {
            macroblockCandidates_(r, c).Empty();
        }
    }
    for (int32_t r = 0; r < mbh_; ++r) {
        for (int32_t c = 0; c < mbw_; ++c) {
            for (const Offset& b : kMacroblockBlocks) {
                const int32_t br = 2 * r + b.dr;
                const int32_t bc = 2 * c + b.dc;
                const MotionVector v = blockMotion_(br, bc);
                blockCandidates_(br, bc).Add(v);
                RegisterLanding(blockCandidates_, v, 8 * bc - (v.x >> 1), 8 * br - (v.y >> 1));
            }
            const MotionVector v = chromaMotion_(r, c);
            const MotionVector enlarged = Enlarged(v);
            chromaMotion_(r, c) = enlarged;
            macroblockCandidates_(r, c).Add(enlarged);
            RegisterLanding(macroblockCandidates_, enlarged,
                            std::clamp(8 * c - (v.x >> 1), 0, 8 * mbw_ - 8),
                            std::clamp(8 * r - (v.y >> 1), 0, 8 * mbh_ - 8));
        }
    }
    selectVectorMedians();
}

void PredictionEngine::SelectMedian(const CandidateList& list, MotionVector& vector) {
    if (list.count > 0) {
        vector = list.vectors[static_cast<size_t>(MedianIndex(list))];
    }
}

void PredictionEngine::selectVectorMedians() {
    // Each list decides its own vector alone, so the grids go row by row.
    const auto select = [](const FramedGrid<CandidateList>& lists,
                           FramedGrid<MotionVector>& field) {
        for (int32_t r = 0; r < field.rows(); ++r) {
            const CandidateList* const listRow = &lists(r, 0);
            MotionVector* const vectorRow = &field(r, 0);
            for (int32_t c = 0; c < field.columns(); ++c) {
                SelectMedian(listRow[c], vectorRow[c]);
            }
        }
    };
    select(blockCandidates_, blockMotion_);
    select(macroblockCandidates_, chromaMotion_);
}
