// Grouping the block field into segments of coherent motion by seeded region growing,
// and numbering the segments by how fast they move.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <span>

#include "prediction/PredictionEngine.h"

namespace {

constexpr double kJoinBound = 9999.0;
constexpr double kMergeBound = 9999.9;
constexpr double kMergeThresholdCap = 2.0;
// How far a segment's mean may move within a pass before its frontier is looked at again.
constexpr double kAnchorSlack = 0.5;
// How far a segment's mean may move before the far part of its frontier is looked at
// again, and how fast the thresholds the far parts are sorted for grow.
constexpr double kRegroupSlack = 0.125;
constexpr int64_t kCoverGrowth = 2;

// Up, left, right, down.
constexpr int32_t kNeighbourRow[4] = {-1, 0, 0, 1};
constexpr int32_t kNeighbourColumn[4] = {0, -1, 1, 0};

double SquaredDistance(double ax, double ay, double bx, double by) {
    return (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
}

// The ceiling of a distance from 0 up to the join bound.
int32_t DistanceClass(double distance) {
    const auto whole = static_cast<int32_t>(distance);
    return whole < distance ? whole + 1 : whole;
}

// Where blocks lie in the storage of a framed grid, counted from its corner (-1, -1).
// The label grid and the motion field have the same shape, so one position names a
// block in both and a neighbour lies a fixed step away: the frontiers hold blocks by
// position, which spares the growth a division at every look at a frontier block. The
// due and class tables go by raster number.
class FramedPositions {
public:
    template <typename T>
    explicit FramedPositions(const FramedGrid<T>& grid)
        : columns_(grid.columns()),
          stride_(static_cast<int32_t>(&grid(0, -1) - &grid(-1, -1))),
          steps_{-stride_, -1, 1, stride_},
          rasterSteps_{-columns_, -1, 1, columns_} {}

    int32_t At(int32_t r, int32_t c) const { return (r + 1) * stride_ + c + 1; }
    int32_t Of(int32_t block) const { return At(block / columns_, block % columns_); }
    int32_t BlockAt(int32_t position) const {
        return (position / stride_ - 1) * columns_ + position % stride_ - 1;
    }
    // The steps to the neighbour k (up, left, right, down), in positions and in raster
    // numbers.
    int32_t Step(size_t k) const { return steps_[k]; }
    int32_t RasterStep(size_t k) const { return rasterSteps_[k]; }

private:
    int32_t columns_;
    int32_t stride_;
    int32_t steps_[4];
    int32_t rasterSteps_[4];
};

}  // namespace

int32_t PredictionEngine::SpreadAt(int32_t position) const {
    const FramedPositions at(blockMotion_);
    const MotionVector* motion = &blockMotion_(-1, -1);
    const MotionVector& centre = motion[position];
    // Sums of whole numbers this small are exact in floating point too, in any order.
    int64_t sumX = centre.x;
    int64_t sumY = centre.y;
    for (size_t k = 0; k < 4; ++k) {
        sumX += motion[position + at.Step(k)].x;
        sumY += motion[position + at.Step(k)].y;
    }
    const double meanX = static_cast<double>(sumX) / 5.0;
    const double meanY = static_cast<double>(sumY) / 5.0;
    double sum = SquaredDistance(meanX, meanY, centre.x, centre.y);
    for (size_t k = 0; k < 4; ++k) {
        const MotionVector& v = motion[position + at.Step(k)];
        sum += SquaredDistance(meanX, meanY, v.x, v.y);
    }
    // Rounded to the nearest whole number; being positive, it is rounded down by
    // truncation.
    const double spread = sum / 5.0 + 0.5;
    return spread < kSpreadBound ? static_cast<int32_t>(spread) : kSpreadBound;
}

bool PredictionEngine::Seedable(int32_t position) const {
    const FramedPositions at(segmentLabels_);
    const int32_t* labels = &segmentLabels_(-1, -1);
    if (labels[position] != 1) {
        return false;
    }
    for (size_t k = 0; k < 4; ++k) {
        if (labels[position + at.Step(k)] != 1) {
            return false;
        }
    }
    return true;
}

// Labels only ever leave 1 while seeding and the spreads stay as they are, so the
// blocks that can seed only become fewer: the seed a scan of the grid would find is the
// first one still able to seed in the order of spread, then raster order.
void PredictionEngine::QueueSeeds() {
    const int32_t rows = segmentLabels_.rows();
    const int32_t columns = segmentLabels_.columns();
    const int32_t blocks = rows * columns;
    // A counting sort by spread: one pass counts and keeps each block's spread (the bound
    // for a block unable to seed), the other places, both in raster order. The counts
    // reach only as far as the largest spread, which is mostly small.
    const FramedPositions at(segmentLabels_);
    spreadStart_.assign(1, 0);
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            const int32_t block = r * columns + c;
            const int32_t position = at.At(r, c);
            const int32_t spread = Seedable(position) ? SpreadAt(position) : kSpreadBound;
            BlockSpreads()[static_cast<size_t>(block)] = spread;
            if (spread < kSpreadBound) {
                const auto index = static_cast<size_t>(spread);
                if (spreadStart_.size() <= index + 1) {
                    spreadStart_.resize(index + 2, 0);
                }
                ++spreadStart_[index + 1];
            }
        }
    }
    for (size_t spread = 1; spread < spreadStart_.size(); ++spread) {
        spreadStart_[spread] += spreadStart_[spread - 1];
    }
    seedCount_ = static_cast<size_t>(spreadStart_.back());
    for (int32_t block = 0; block < blocks; ++block) {
        const int32_t spread = BlockSpreads()[static_cast<size_t>(block)];
        if (spread < kSpreadBound) {
            segmentOrder_[static_cast<size_t>(spreadStart_[static_cast<size_t>(spread)]++)] = block;
        }
    }
    seedCursor_ = 0;
}

bool PredictionEngine::FindSeed(Seed& seed) {
    const int32_t columns = segmentLabels_.columns();
    while (seedCursor_ < seedCount_) {
        const int32_t block = segmentOrder_[seedCursor_++];
        const int32_t r = block / columns;
        const int32_t c = block % columns;
        if (Seedable(FramedPositions(segmentLabels_).At(r, c))) {
            seed = {r, c, BlockSpreads()[static_cast<size_t>(block)]};
            return true;
        }
    }
    return false;
}

std::span<int32_t> PredictionEngine::BlockSpreads() {
    return drawOrder_;
}

std::span<double> PredictionEngine::RegroupAnchorX() {
    return labelSumX_;
}

std::span<double> PredictionEngine::RegroupAnchorY() {
    return labelSumY_;
}

GrowthFrontier::LentTables PredictionEngine::SegmentationTables() {
    return {drawStart_, drawEnd_, chromaDrawStart_, chromaDrawEnd_, labelCounts_, &adjacentPairs_};
}

PredictionEngine::NearestSegment PredictionEngine::NearestNeighbourSegment(int32_t position) const {
    const FramedPositions at(segmentLabels_);
    const int32_t* labels = &segmentLabels_(-1, -1);
    const MotionVector& v = (&blockMotion_(-1, -1))[position];
    NearestSegment nearest{0, kJoinBound};
    for (size_t k = 0; k < 4; ++k) {
        const int32_t label = labels[position + at.Step(k)];
        if (label < 2) {
            continue;
        }
        const SegmentStats& stats = segmentStats_[static_cast<size_t>(label)];
        const double distance = SquaredDistance(stats.meanX, stats.meanY, v.x, v.y);
        if (distance < nearest.distance) {
            nearest = {label, distance};
        }
    }
    return nearest;
}

bool PredictionEngine::JoinNearest(int32_t position, const NearestSegment& nearest,
                                   double threshold) {
    if (nearest.segment == 0 || nearest.distance > threshold) {
        return false;
    }
    (&segmentLabels_(-1, -1))[position] = nearest.segment;
    SegmentStats& stats = segmentStats_[static_cast<size_t>(nearest.segment)];
    ++stats.count;
    const MotionVector& v = (&blockMotion_(-1, -1))[position];
    stats.meanX = (stats.meanX * (stats.count - 1) + v.x) / stats.count;
    stats.meanY = (stats.meanY * (stats.count - 1) + v.y) / stats.count;
    return true;
}

bool PredictionEngine::Growable(int32_t label, int32_t lowestLabel) {
    return label >= lowestLabel && label <= 1;
}

// A block farther than farReach_ from where its segment's mean was when the frontier was
// last regrouped lies more than coveredThreshold_ from the mean while the mean stays
// within kRegroupSlack of there: it can neither join the segment nor take it as its
// nearest within any threshold up to that one, whatever else changes.
bool PredictionEngine::FarFromSegment(int32_t segment, int32_t position) {
    const MotionVector& v = (&blockMotion_(-1, -1))[position];
    const auto s = static_cast<size_t>(segment);
    return SquaredDistance(RegroupAnchorX()[s], RegroupAnchorY()[s], v.x, v.y) > farReach_;
}

// Sorts the segment's frontier for its mean as it is now. A block that was far may have
// come closer since its distance class was set: it gets the class of its distance now.
void PredictionEngine::RegroupFrontier(int32_t segment, int32_t lowestLabel) {
    const FramedPositions at(segmentLabels_);
    const int32_t* labels = &segmentLabels_(-1, -1);
    const MotionVector* motion = &blockMotion_(-1, -1);
    const SegmentStats& stats = segmentStats_[static_cast<size_t>(segment)];
    RegroupAnchorX()[static_cast<size_t>(segment)] = stats.meanX;
    RegroupAnchorY()[static_cast<size_t>(segment)] = stats.meanY;
    frontier_.Regroup(
        segment, [&](int32_t position) { return Growable(labels[position], 0); },
        [&](int32_t position) {
            const MotionVector& v = motion[position];
            const double distance = SquaredDistance(stats.meanX, stats.meanY, v.x, v.y);
            if (distance < kJoinBound && Growable(labels[position], lowestLabel)) {
                frontier_.LowerDistanceClass(at.BlockAt(position), DistanceClass(distance));
            }
            return distance <= farReach_;
        });
}

// Before a threshold beyond the one the far parts were sorted for is used, they are
// sorted anew for a larger one; from the join bound on they hold only blocks that can
// never join their segment.
void PredictionEngine::CoverThreshold(int64_t threshold, int32_t lowestLabel) {
    if (threshold <= coveredThreshold_) {
        return;
    }
    const int64_t covered = kCoverGrowth * threshold + kCoverGrowth;
    const bool unbounded = static_cast<double>(covered) >= kJoinBound;
    coveredThreshold_ = unbounded ? std::numeric_limits<int64_t>::max() : covered;
    // The margin keeps rounding out of the bound.
    const double reach =
        std::sqrt(unbounded ? kJoinBound : static_cast<double>(covered)) + kRegroupSlack + 1e-6;
    farReach_ = reach * reach;
    frontier_.ForEachSegmentWithFar(
        [&](int32_t segment) { RegroupFrontier(segment, lowestLabel); });
}

// A block that just became a member of segment joins the frontier of each neighbour
// not yet next to that segment, and those neighbours are tried again: in this pass
// when the visit has not reached them yet, else in the next.
void PredictionEngine::ExtendFrontier(int32_t block, int32_t position, int32_t segment,
                                      int32_t lowestLabel) {
    const FramedPositions at(segmentLabels_);
    const int32_t* labels = &segmentLabels_(-1, -1);
    const int32_t columns = segmentLabels_.columns();
    const int32_t r = block / columns;
    const int32_t c = block % columns;
    const bool inside[4] = {r > 0, c > 0, c + 1 < columns, r + 1 < segmentLabels_.rows()};
    for (size_t k = 0; k < 4; ++k) {
        const int32_t neighbour = position + at.Step(k);
        if (!inside[k] || !Growable(labels[neighbour], 0)) {
            continue;
        }
        bool listed = false;
        for (size_t m = 0; m < 4 && !listed; ++m) {
            const int32_t next = neighbour + at.Step(m);
            listed = next != position && labels[next] == segment;
        }
        if (!listed) {
            frontier_.AddToFrontier(segment, neighbour, FarFromSegment(segment, neighbour));
        }
        if (Growable(labels[neighbour], lowestLabel)) {
            const int32_t neighbourBlock = block + at.RasterStep(k);
            if (neighbourBlock > block) {
                frontier_.MakeDue(neighbourBlock);
            } else {
                frontier_.MakeDueNext(neighbourBlock);
            }
        }
    }
}

// One pass of the growth, as a visit of every growable block in raster order would make
// it: a block is only visited when something around it changed since its last try, or
// when the threshold reaches the distance it failed by. The others would fail again.
int32_t PredictionEngine::GrowPass(int32_t threshold, int32_t nextThreshold, int32_t lowestLabel) {
    const FramedPositions at(segmentLabels_);
    const int32_t* labels = &segmentLabels_(-1, -1);
    const MotionVector* motion = &blockMotion_(-1, -1);
    const auto inFrontier = [&](int32_t position) { return Growable(labels[position], 0); };
    int32_t assigned = 0;
    int32_t block = 0;
    while (frontier_.TakeDue(block)) {
        const int32_t position = at.Of(block);
        if (!Growable(labels[position], lowestLabel)) {
            continue;
        }
        const NearestSegment nearest = NearestNeighbourSegment(position);
        if (!JoinNearest(position, nearest, threshold)) {
            if (nearest.segment == 0) {
                frontier_.ClearDistanceClass(block);
            } else {
                frontier_.SetDistanceClass(block, DistanceClass(nearest.distance));
            }
            continue;
        }
        ++assigned;
        frontier_.ClearDistanceClass(block);
        ExtendFrontier(block, position, nearest.segment, lowestLabel);
        // The segment's mean moved, and its frontier after this block meets the moved
        // mean in this pass. While the mean stays within kAnchorSlack of where it was
        // when that frontier was last looked at, a block farther than the threshold
        // plus that slack from there cannot come within the threshold.
        const SegmentStats& stats = segmentStats_[static_cast<size_t>(nearest.segment)];
        GrowthFrontier::Anchor& anchor = frontier_.MarkChanged(nearest.segment);
        const auto s = static_cast<size_t>(nearest.segment);
        if (SquaredDistance(RegroupAnchorX()[s], RegroupAnchorY()[s], stats.meanX, stats.meanY) >
            kRegroupSlack * kRegroupSlack) {
            RegroupFrontier(nearest.segment, lowestLabel);
            // Blocks after this one that came into the near part are looked at below.
            anchor.fresh = true;
        }
        if (anchor.fresh || SquaredDistance(anchor.x, anchor.y, stats.meanX, stats.meanY) >
                                kAnchorSlack * kAnchorSlack) {
            anchor = {stats.meanX, stats.meanY, false};
            const double reach = std::sqrt(static_cast<double>(threshold)) + kAnchorSlack + 1e-6;
            frontier_.VisitFrontier(nearest.segment, inFrontier, [&](int32_t member) {
                if (member <= position || !Growable(labels[member], lowestLabel)) {
                    return;
                }
                const MotionVector& v = motion[member];
                if (SquaredDistance(anchor.x, anchor.y, v.x, v.y) <= reach * reach) {
                    frontier_.MakeDue(at.BlockAt(member));
                }
            });
        }
    }
    // With the means as this pass leaves them, a block next to a changed segment needs
    // a new try only if that segment now lies within the next pass's threshold; for
    // later thresholds its distance class must not exceed that distance.
    for (const int32_t segment : frontier_.ChangedSegments()) {
        const SegmentStats& stats = segmentStats_[static_cast<size_t>(segment)];
        frontier_.VisitFrontier(segment, inFrontier, [&](int32_t member) {
            if (!Growable(labels[member], lowestLabel)) {
                return;
            }
            const MotionVector& v = motion[member];
            const double distance = SquaredDistance(stats.meanX, stats.meanY, v.x, v.y);
            if (distance <= nextThreshold) {
                frontier_.MakeDueNext(at.BlockAt(member));
            } else if (distance < kJoinBound) {
                frontier_.LowerDistanceClass(at.BlockAt(member), DistanceClass(distance));
            }
        });
    }
    return assigned;
}

int32_t PredictionEngine::Grow(int32_t threshold) {
    int32_t total = 0;
    frontier_.StartPass();
    CoverThreshold(threshold, 1);
    frontier_.MakeDueUpTo(threshold);
    for (;;) {
        const int32_t assigned = GrowPass(threshold, threshold, 1);
        if (assigned == 0) {
            return total;
        }
        total += assigned;
        frontier_.StartPass();
    }
}

int32_t PredictionEngine::NewSegment(const Seed& seed, int32_t id) {
    if (!Seedable(FramedPositions(segmentLabels_).At(seed.row, seed.column))) {
        return 0;
    }
    // The seed first, then its neighbours up, left, right and down.
    int32_t rows[5] = {seed.row};
    int32_t columns[5] = {seed.column};
    for (size_t k = 0; k < 4; ++k) {
        rows[k + 1] = seed.row + kNeighbourRow[k];
        columns[k + 1] = seed.column + kNeighbourColumn[k];
    }
    double sumX = 0.0;
    double sumY = 0.0;
    for (size_t k = 0; k < 5; ++k) {
        segmentLabels_(rows[k], columns[k]) = id;
        sumX += blockMotion_(rows[k], columns[k]).x;
        sumY += blockMotion_(rows[k], columns[k]).y;
        if (segmentLabels_.Inside(rows[k], columns[k])) {
            frontier_.ClearDistanceClass(rows[k] * segmentLabels_.columns() + columns[k]);
        }
    }
    segmentStats_[static_cast<size_t>(id)] = {sumX / 5.0, sumY / 5.0, 5};
    RegroupAnchorX()[static_cast<size_t>(id)] = sumX / 5.0;
    RegroupAnchorY()[static_cast<size_t>(id)] = sumY / 5.0;
    frontier_.StartSegment(id);
    // A block next to several of the five joins the new frontier once.
    for (size_t k = 0; k < 5; ++k) {
        for (size_t n = 0; n < 4; ++n) {
            const int32_t nr = rows[k] + kNeighbourRow[n];
            const int32_t nc = columns[k] + kNeighbourColumn[n];
            if (!segmentLabels_.Inside(nr, nc) || !Growable(segmentLabels_(nr, nc), 0)) {
                continue;
            }
            bool seen = false;
            for (size_t e = 0; e < k && !seen; ++e) {
                seen = std::abs(nr - rows[e]) + std::abs(nc - columns[e]) == 1;
            }
            if (seen) {
                continue;
            }
            const int32_t position = FramedPositions(segmentLabels_).At(nr, nc);
            frontier_.AddToFrontier(id, position, FarFromSegment(id, position));
            if (segmentLabels_(nr, nc) == 1) {
                frontier_.MakeDueNext(nr * segmentLabels_.columns() + nc);
            }
        }
    }
    return 5;
}

int32_t PredictionEngine::segmentMotion() {
    int32_t remaining = validBlockCount_;
    int32_t next = 2;
    std::fill(segmentStats_.begin(), segmentStats_.end(), SegmentStats{});
    if (validBlockCount_ == 0) {
        return 2;
    }
    int64_t squares = 0;
    int64_t valid = 0;
    for (int32_t r = 0; r < blockMotion_.rows(); ++r) {
        for (int32_t c = 0; c < blockMotion_.columns(); ++c) {
            if (segmentLabels_(r, c) == 1) {
                const MotionVector& v = blockMotion_(r, c);
                squares += int64_t{v.x} * v.x + int64_t{v.y} * v.y;
                ++valid;
            }
        }
    }
    if (valid == 0) {
        return 2;  // no block can seed a segment
    }
    const auto t0 = static_cast<int32_t>(std::min<int64_t>(2, squares / valid + 1));
    frontier_.Reset(SegmentationTables());
    coveredThreshold_ = -1;
    QueueSeeds();
    int32_t t = 0;
    bool seeded = false;
    Seed seed;
    while (FindSeed(seed)) {
        seeded = true;
        t = seed.spread;
        remaining -= Grow(t);
        if (remaining == 0) {
            return next;
        }
        const int32_t founded = NewSegment(seed, next);
        ++next;
        if (founded != 0) {
            t = t0 + seed.spread;
            remaining -= Grow(t) + founded;
            if (remaining == 0) {
                return next;
            }
        }
    }
    if (!seeded) {
        // No segment exists that the remaining blocks could join.
        return 2;
    }
    GrowUntilAssigned(t);
    MergeSegments(next);
    return next;
}

void PredictionEngine::GrowUntilAssigned(int32_t t) {
    // The intra blocks take part from now on, and none of them has been tried yet.
    frontier_.StartPass();
    int32_t waiting = 0;
    const int32_t columns = segmentLabels_.columns();
    for (int32_t block = 0; block < segmentLabels_.rows() * columns; ++block) {
        if (Growable(segmentLabels_(block / columns, block % columns), 0)) {
            frontier_.MakeDue(block);
            ++waiting;
        }
    }
    for (bool first = true;; first = false) {
        ++t;
        if (!first) {
            frontier_.StartPass();
        }
        CoverThreshold(t + 1, 0);
        frontier_.MakeDueUpTo(t);
        const int32_t assigned = GrowPass(t, t + 1, 0);
        if (assigned == waiting) {
            return;  // no block failed to join
        }
        waiting -= assigned;
        if (assigned == 0) {
            // Nothing changed, so later visits see the same distances: none can ever
            // join when no block has a segment within the join bound, otherwise the
            // visits before the nearest distance would assign nothing either.
            int32_t nearest = frontier_.LowestClass();
            // A far block's class may be out of date, but its distance lies beyond the
            // threshold the far parts were sorted for.
            if (coveredThreshold_ < std::numeric_limits<int64_t>::max() && frontier_.AnyFar()) {
                const auto beyond = static_cast<int32_t>(coveredThreshold_ + 1);
                nearest = nearest < 0 ? beyond : std::min(nearest, beyond);
            }
            if (nearest < 0) {
                return;
            }
            t = std::max(t, nearest - 1);
        }
    }
}

double PredictionEngine::SquaredMeanDistance(int32_t a, int32_t b) const {
    const SegmentStats& sa = segmentStats_[static_cast<size_t>(a)];
    const SegmentStats& sb = segmentStats_[static_cast<size_t>(b)];
    return SquaredDistance(sa.meanX, sa.meanY, sb.meanX, sb.meanY);
}

void PredictionEngine::CollectAdjacentPairs(int32_t count) {
    adjacentPairs_.clear();
    const auto counted = [count](int32_t label) { return label >= 0 && label < count; };
    // Each pair of picture blocks is met from the upper or left one of the two; the frame
    // above and left of the picture has no block to be met from, so the edge rows and
    // columns look there too. A boundary along a row repeats its pair from block to block,
    // which is not worth sorting.
    const auto add = [&](int32_t own, int32_t other) {
        if (counted(other) && other != own) {
            const std::pair<int32_t, int32_t> pair{std::min(own, other), std::max(own, other)};
            if (adjacentPairs_.empty() || adjacentPairs_.back() != pair) {
                adjacentPairs_.push_back(pair);
            }
        }
    };
    const int32_t columns = segmentLabels_.columns();
    for (int32_t r = 0; r < segmentLabels_.rows(); ++r) {
        const int32_t* row = &segmentLabels_(r, 0);
        const int32_t* below = &segmentLabels_(r + 1, 0);
        for (int32_t c = 0; c < columns; ++c) {
            const int32_t own = row[c];
            if (!counted(own)) {
                continue;
            }
            if (r == 0) {
                add(own, segmentLabels_(-1, c));
            }
            if (c == 0) {
                add(own, row[-1]);
            }
            add(own, row[c + 1]);
            add(own, below[c]);
        }
    }
    std::sort(adjacentPairs_.begin(), adjacentPairs_.end());
    adjacentPairs_.erase(std::unique(adjacentPairs_.begin(), adjacentPairs_.end()),
                         adjacentPairs_.end());
}

void PredictionEngine::MergeSegments(int32_t count) {
    if (count - 2 <= 3) {
        return;
    }
    CollectAdjacentPairs(count);
    if (adjacentPairs_.empty()) {
        return;
    }
    double threshold = 0.0;
    for (const auto& [a, b] : adjacentPairs_) {
        threshold += SquaredMeanDistance(a, b);
    }
    threshold =
        std::min(threshold / static_cast<double>(adjacentPairs_.size()), kMergeThresholdCap);
    // Only segments of more than four blocks merge, and a merge only adds to the count of
    // one of two such segments: a pair with a smaller segment never becomes a candidate.
    const auto large = [this](int32_t segment) {
        return segmentStats_[static_cast<size_t>(segment)].count > 4;
    };
    std::erase_if(adjacentPairs_,
                  [&](const auto& p) { return !large(p.first) || !large(p.second); });
    // Only a pair closer than the threshold can merge, and those are few: they are kept
    // first, in [0, close), and the search looks at them alone. The others only follow
    // the merges, which may bring one of them closer.
    const auto closeEnough = [&](const std::pair<int32_t, int32_t>& p) {
        return threshold > SquaredMeanDistance(p.first, p.second);
    };
    auto& pairs = adjacentPairs_;
    size_t close = static_cast<size_t>(std::partition(pairs.begin(), pairs.end(), closeEnough) -
                                       pairs.begin());
    // The merges are applied to the labels once at the end, each absorbed segment naming
    // its survivor here.
    std::span<int32_t> survivorOf(labelCounts_.data(), static_cast<size_t>(count));
    std::iota(survivorOf.begin(), survivorOf.end(), 0);
    int32_t absorbed = -1;
    for (int32_t n = count - 2; n > 3 && close > 0; --n) {
        // The plain search takes the first closest pair of the sorted list; with the
        // list unsorted, a tie goes to the lower pair.
        std::pair<int32_t, int32_t> chosen = pairs[0];
        double best = SquaredMeanDistance(chosen.first, chosen.second);
        for (size_t i = 1; i < close; ++i) {
            const double distance = SquaredMeanDistance(pairs[i].first, pairs[i].second);
            if (distance < best || (distance == best && pairs[i] < chosen)) {
                best = distance;
                chosen = pairs[i];
            }
        }
        SegmentStats& a = segmentStats_[static_cast<size_t>(chosen.first)];
        SegmentStats& b = segmentStats_[static_cast<size_t>(chosen.second)];
        const bool firstSurvives = b.count < a.count;
        const int32_t survivor = firstSurvives ? chosen.first : chosen.second;
        absorbed = firstSurvives ? chosen.second : chosen.first;
        SegmentStats& kept = firstSurvives ? a : b;
        SegmentStats& gone = firstSurvives ? b : a;
        kept.count += gone.count;
        gone.count = 0;
        survivorOf[static_cast<size_t>(absorbed)] = survivor;
        // The absorbed segment's neighbours are now the survivor's. A pair that changes
        // side trades places with the first or last of its side; one left with the
        // survivor twice goes.
        for (size_t i = 0; i < pairs.size();) {
            if (pairs[i].first != absorbed && pairs[i].second != absorbed) {
                ++i;
                continue;
            }
            const int32_t other = pairs[i].first == absorbed ? pairs[i].second : pairs[i].first;
            if (other == survivor) {
                if (i < close) {
                    pairs[i] = pairs[close - 1];
                    pairs[close - 1] = pairs.back();
                    --close;
                } else {
                    pairs[i] = pairs.back();
                }
                pairs.pop_back();
                continue;
            }
            pairs[i] = {std::min(other, survivor), std::max(other, survivor)};
            const bool nowClose = closeEnough(pairs[i]);
            if (i < close && !nowClose) {
                std::swap(pairs[i], pairs[close - 1]);
                --close;
                continue;
            }
            if (i >= close && nowClose) {
                std::swap(pairs[i], pairs[close]);
                ++close;
            }
            ++i;
        }
    }
    if (absorbed < 0) {
        return;
    }
    // A survivor may have been absorbed in turn; lower labels are resolved first, but a
    // chain may lead either way, so each is followed to its end.
    for (size_t label = 2; label < survivorOf.size(); ++label) {
        int32_t last = survivorOf[label];
        while (survivorOf[static_cast<size_t>(last)] != last) {
            last = survivorOf[static_cast<size_t>(last)];
        }
        survivorOf[label] = last;
    }
    for (int32_t r = 0; r < segmentLabels_.rows(); ++r) {
        int32_t* row = &segmentLabels_(r, 0);
        for (int32_t c = 0; c < segmentLabels_.columns(); ++c) {
            if (row[c] >= 2 && row[c] < count) {
                row[c] = survivorOf[static_cast<size_t>(row[c])];
            }
        }
    }
}

void PredictionEngine::orderSegmentsByMotion() {
    if (segmentCount_ == 2) {
        return;
    }
    const int32_t top = std::min(segmentCount_, static_cast<int32_t>(labelCounts_.size()));
    if (top <= 0) {
        return;
    }
    std::fill_n(labelCounts_.begin(), top, 0);
    std::fill_n(labelSumX_.begin(), top, 0.0);
    std::fill_n(labelSumY_.begin(), top, 0.0);
    const int32_t columns = segmentLabels_.columns();
    for (int32_t r = 0; r < segmentLabels_.rows(); ++r) {
        const int32_t* labels = &segmentLabels_(r, 0);
        const MotionVector* motion = &blockMotion_(r, 0);
        for (int32_t c = 0; c < columns; ++c) {
            const int32_t label = labels[c];
            if (label >= 0 && label < top) {
                const auto i = static_cast<size_t>(label);
                ++labelCounts_[i];
                labelSumX_[i] += motion[c].x;
                labelSumY_[i] += motion[c].y;
            }
        }
    }
    // Rounded mean motion: each mean moved half a unit away from zero, then truncated.
    const auto rounded = [](double sum, int32_t count) {
        const double mean = sum / count;
        return static_cast<int64_t>(mean > 0.0 ? mean + 0.5 : mean - 0.5);
    };
    size_t candidates = 0;
    for (int32_t i = 2; i < top; ++i) {
        const auto index = static_cast<size_t>(i);
        if (labelCounts_[index] != 0) {
            const int64_t x = rounded(labelSumX_[index], labelCounts_[index]);
            const int64_t y = rounded(labelSumY_[index], labelCounts_[index]);
            segmentMagnitude_[index] = x * x + y * y;
            segmentOrder_[candidates++] = i;
        }
    }
    // Fastest first; the lowest number wins a tie.
    std::sort(segmentOrder_.begin(), segmentOrder_.begin() + static_cast<ptrdiff_t>(candidates),
              [this](int32_t a, int32_t b) {
                  const int64_t ma = segmentMagnitude_[static_cast<size_t>(a)];
                  const int64_t mb = segmentMagnitude_[static_cast<size_t>(b)];
                  return ma != mb ? ma > mb : a < b;
              });
    // labelCounts_ now maps an old segment number to its new one (0 for none).
    std::fill_n(labelCounts_.begin(), top, 0);
    for (size_t k = 0; k < candidates; ++k) {
        labelCounts_[static_cast<size_t>(segmentOrder_[k])] = 2 + static_cast<int32_t>(k);
    }
    for (int32_t r = 0; r < segmentLabels_.rows(); ++r) {
        int32_t* labels = &segmentLabels_(r, 0);
        for (int32_t c = 0; c < columns; ++c) {
            const int32_t label = labels[c];
            if (label >= 2 && label < top && labelCounts_[static_cast<size_t>(label)] != 0) {
                labels[c] = labelCounts_[static_cast<size_t>(label)];
            }
        }
    }
    segmentCount_ = 2 + static_cast<int32_t>(candidates);
}
