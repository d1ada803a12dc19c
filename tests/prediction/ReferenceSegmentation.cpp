/*
 * Splits a grid of motion vectors into segments of similar motion, writing ids over the labels in
 * place. Label 1 marks a block awaiting a segment, ids count up from 2, and negative labels are
 * left alone. Run picks the calmest unassigned cross of five blocks, lets existing segments grow
 * at its spread, then founds a segment there if the cross is still free. With no seed left,
 * FinalGrowth hands out the stragglers and Merge joins close neighbours. The means in stats_ steer
 * these steps and shift with each joining block, so the visiting order affects the result.
 */
#include "ReferenceSegmentation.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Up, left, right, down.
constexpr int32_t kRow[4] = {-1, 0, 0, 1};
// The order settles ties in Nearest, where the first of two equally near segments wins.
constexpr int32_t kColumn[4] = {0, -1, 1, 0};

// Indexed by segment id. A count of 0 keeps an entry out of merging.
struct Stats {
    double meanX = 0.0;
    double meanY = 0.0;
    int32_t count = 0;
};

double SquaredDistance(double ax, double ay, double bx, double by) {
    return (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
}

class Segmentation {
public:
    // Ids start at 2 and each round of Run uses up at least one waiting block, so the ids stay
    // below blocks + 2 and the table needs no growing. Both grids are held by reference and must
    // outlive the object.
    Segmentation(FramedGrid<int32_t>& labels, const FramedGrid<MotionVector>& motion)
        : labels_(labels),
          motion_(motion),
          stats_(static_cast<size_t>(labels.rows() * labels.columns() + 3)) {}

    int32_t Run(int32_t validBlockCount) {
        int32_t remaining = validBlockCount;
        int32_t next = 2;
        if (validBlockCount == 0) {
            return 2;
        }
        int64_t squares = 0;
        int64_t valid = 0;
        ForEachBlock([&](int32_t r, int32_t c) {
            if (labels_(r, c) == 1) {
                squares += int64_t{motion_(r, c).x} * motion_(r, c).x +
                           int64_t{motion_(r, c).y} * motion_(r, c).y;
                ++valid;
            }
        });
        if (valid == 0) {
            return 2;
        }
        // Integer division: a mean squared length below 1 gives 1, anything longer gives 2. Added
        // to a seed's spread, it lets a new segment accept a little more than its own scatter.
        const auto t0 = static_cast<int32_t>(std::min<int64_t>(2, squares / valid + 1));
        int32_t t = 0;
        bool seeded = false;
        int32_t seedRow = 0;
        int32_t seedColumn = 0;
        int32_t spread = 0;
        while (FindSeed(seedRow, seedColumn, spread)) {
            seeded = true;
            // Existing segments get the first claim at the seed's own spread, and may take part of
            // the seed's cross.
            t = spread;
            remaining -= Grow(t);
            // This return skips FinalGrowth and Merge, so blocks labelled 0 stay 0 when the
            // seeding rounds place the last waiting block.
            if (remaining == 0) {
                return next;
            }
            const int32_t founded = NewSegment(seedRow, seedColumn, next);
            // The id is spent even when nothing was founded, so the returned value, one past the
            // last id, can cover empty ids.
            ++next;
            if (founded != 0) {
                t = t0 + spread;
                remaining -= Grow(t) + founded;
                if (remaining == 0) {
                    return next;
                }
            }
        }
        if (!seeded) {
            return 2;
        }
        FinalGrowth(t);
        Merge(next);
        return next;
    }

private:
    template <typename Visit>
    void ForEachBlock(const Visit& visit) const {
        for (int32_t r = 0; r < labels_.rows(); ++r) {
            for (int32_t c = 0; c < labels_.columns(); ++c) {
                visit(r, c);
            }
        }
    }

    // Mean squared distance of five vectors from their common mean, rounded half up. Four vectors
    // (0, 0) and one (5, 0) have the mean (1, 0), the sum 4 * 1 + 16 = 20 and the spread 4. The
    // cap comes before the cast so that a huge value still fits.
    int32_t Spread(int32_t r, int32_t c) const {
        double sumX = motion_(r, c).x;
        double sumY = motion_(r, c).y;
        for (int k = 0; k < 4; ++k) {
            sumX += motion_(r + kRow[k], c + kColumn[k]).x;
            sumY += motion_(r + kRow[k], c + kColumn[k]).y;
        }
        const double meanX = sumX / 5.0;
        const double meanY = sumY / 5.0;
        double sum = SquaredDistance(meanX, meanY, motion_(r, c).x, motion_(r, c).y);
        for (int k = 0; k < 4; ++k) {
            const MotionVector& v = motion_(r + kRow[k], c + kColumn[k]);
            sum += SquaredDistance(meanX, meanY, v.x, v.y);
        }
        return static_cast<int32_t>(std::min(std::floor(sum / 5.0 + 0.5), 32767.0));
    }

    bool FindSeed(int32_t& row, int32_t& column, int32_t& spread) const {
        // The strict comparison keeps a cross with the capped spread from being a seed, and gives
        // equal spreads to the first in row order. That is why a spread of 0 can end the scan.
        int32_t best = 32767;
        bool found = false;
        for (int32_t r = 0; r < labels_.rows(); ++r) {
            for (int32_t c = 0; c < labels_.columns(); ++c) {
                bool surrounded = labels_(r, c) == 1;
                for (int k = 0; k < 4 && surrounded; ++k) {
                    // Edge blocks read their outer neighbours from the frame, so its labels must
                    // be set before Run.
                    surrounded = labels_(r + kRow[k], c + kColumn[k]) == 1;
                }
                if (!surrounded) {
                    continue;
                }
                const int32_t s = Spread(r, c);
                if (s < best) {
                    best = s;
                    row = r;
                    column = c;
                    spread = s;
                    found = true;
                    if (s == 0) {
                        return true;
                    }
                }
            }
        }
        return found;
    }

    // The nearest neighbouring segment (0 when none is nearer than 9999) and its distance.
    std::pair<int32_t, double> Nearest(int32_t r, int32_t c) const {
        std::pair<int32_t, double> nearest{0, 9999.0};
        for (int k = 0; k < 4; ++k) {
            const int32_t label = labels_(r + kRow[k], c + kColumn[k]);
            if (label >= 2) {
                const Stats& s = stats_[static_cast<size_t>(label)];
                const double d =
                    SquaredDistance(s.meanX, s.meanY, motion_(r, c).x, motion_(r, c).y);
                if (d < nearest.second) {
                    nearest = {label, d};
                }
            }
        }
        return nearest;
    }

    // Distance and threshold are both squared, and a distance equal to the threshold still joins.
    bool Join(int32_t r, int32_t c, double threshold) {
        const auto [segment, distance] = Nearest(r, c);
        if (segment == 0 || distance > threshold) {
            return false;
        }
        labels_(r, c) = segment;
        Stats& s = stats_[static_cast<size_t>(segment)];
        // The count goes up first, so count - 1 weighs the old mean: mean 2 over 5 blocks and a
        // new 8 give (2 * 5 + 8) / 6 = 3. Later blocks of the same pass already compare with the
        // new mean.
        ++s.count;
        s.meanX = (s.meanX * (s.count - 1) + motion_(r, c).x) / s.count;
        s.meanY = (s.meanY * (s.count - 1) + motion_(r, c).y) / s.count;
        return true;
    }

    // Repeats whole passes because a joining block can bring its segment next to blocks visited
    // earlier, and can move the mean towards them.
    int32_t Grow(int32_t t) {
        int32_t total = 0;
        for (;;) {
            int32_t assigned = 0;
            ForEachBlock([&](int32_t r, int32_t c) {
                if (labels_(r, c) == 1 && Join(r, c, t)) {
                    ++assigned;
                }
            });
            if (assigned == 0) {
                return total;
            }
            total += assigned;
        }
    }

    int32_t NewSegment(int32_t row, int32_t column, int32_t id) {
        const int32_t rows[5] = {row, row - 1, row, row, row + 1};
        const int32_t columns[5] = {column, column, column - 1, column + 1, column};
        // Grow may have taken some of the cross since FindSeed. Testing all five before writing
        // leaves the grid untouched on failure.
        for (int k = 0; k < 5; ++k) {
            if (labels_(rows[k], columns[k]) != 1) {
                return 0;
            }
        }
        double sumX = 0.0;
        double sumY = 0.0;
        for (int k = 0; k < 5; ++k) {
            labels_(rows[k], columns[k]) = id;
            sumX += motion_(rows[k], columns[k]).x;
            sumY += motion_(rows[k], columns[k]).y;
        }
        stats_[static_cast<size_t>(id)] = {sumX / 5.0, sumY / 5.0, 5};
        return 5;
    }

    // Raises the threshold one by one until a visit leaves no block behind, or until a
    // visit that assigns nothing shows that nothing ever will.
    void FinalGrowth(int32_t t) {
        for (;;) {
            ++t;
            bool anyFailed = false;
            bool anyAssigned = false;
            bool anyReachable = false;
            ForEachBlock([&](int32_t r, int32_t c) {
                // Unlike Grow, this also takes blocks labelled 0, which had no part in seeding.
                if (labels_(r, c) != 0 && labels_(r, c) != 1) {
                    return;
                }
                // A reachable block lies nearer than 9999, so it is worth raising the threshold
                // further even after a visit that assigned nothing.
                anyReachable = anyReachable || Nearest(r, c).first != 0;
                if (Join(r, c, t)) {
                    anyAssigned = true;
                } else {
                    anyFailed = true;
                }
            });
            if (!anyFailed || (!anyAssigned && !anyReachable)) {
                return;
            }
        }
    }

    void Merge(int32_t count) {
        if (count - 2 <= 3) {
            return;
        }
        const auto adjacent = [&](int32_t a, int32_t b) {
            bool found = false;
            ForEachBlock([&](int32_t r, int32_t c) {
                for (int k = 0; k < 4 && !found; ++k) {
                    const int32_t own = labels_(r, c);
                    const int32_t other = labels_(r + kRow[k], c + kColumn[k]);
                    found = (own == a && other == b) || (own == b && other == a);
                }
            });
            return found;
        };
        const auto distance = [&](int32_t a, int32_t b) {
            const Stats& sa = stats_[static_cast<size_t>(a)];
            const Stats& sb = stats_[static_cast<size_t>(b)];
            return SquaredDistance(sa.meanX, sa.meanY, sb.meanX, sb.meanY);
        };
        double sum = 0.0;
        int32_t pairs = 0;
        // Starting at 0 lets leftover blocks labelled 0 or 1 form pairs too, with the zero means
        // of their unused entries. Ids without blocks are adjacent to nothing.
        for (int32_t a = 0; a < count; ++a) {
            for (int32_t b = a + 1; b < count; ++b) {
                if (adjacent(a, b)) {
                    sum += distance(a, b);
                    ++pairs;
                }
            }
        }
        if (pairs == 0) {
            return;
        }
        const double threshold = std::min(sum / pairs, 2.0);
        // A count of 7 means five ids, so n runs over 5 and 4: at most two merges, down to three.
        for (int32_t n = count - 2; n > 3; --n) {
            double best = 9999.9;
            int32_t first = -1;
            int32_t second = -1;
            for (int32_t a = 0; a < count; ++a) {
                for (int32_t b = a + 1; b < count; ++b) {
                    // A founded segment has at least 5 blocks, so the count test drops entries 0
                    // and 1, empty ids and absorbed segments. Equal distances go to the first pair
                    // in id order.
                    if (stats_[static_cast<size_t>(a)].count > 4 &&
                        stats_[static_cast<size_t>(b)].count > 4 && distance(a, b) < best &&
                        adjacent(a, b)) {
                        best = distance(a, b);
                        first = a;
                        second = b;
                    }
                }
            }
            if (first < 0 || !(threshold > best)) {
                return;
            }
            Stats& a = stats_[static_cast<size_t>(first)];
            Stats& b = stats_[static_cast<size_t>(second)];
            // The larger segment survives, and on equal counts the higher id. Its mean stays as it
            // was while the counts add up.
            const int32_t survivor = b.count < a.count ? first : second;
            const int32_t absorbed = survivor == first ? second : first;
            ForEachBlock([&](int32_t r, int32_t c) {
                if (labels_(r, c) == absorbed) {
                    labels_(r, c) = survivor;
                }
            });
            stats_[static_cast<size_t>(survivor)].count +=
                stats_[static_cast<size_t>(absorbed)].count;
            stats_[static_cast<size_t>(absorbed)].count = 0;
        }
    }

    FramedGrid<int32_t>& labels_;
    const FramedGrid<MotionVector>& motion_;
    std::vector<Stats> stats_;
};

}  // namespace

int32_t ReferenceSegmentMotion(FramedGrid<int32_t>& labels, const FramedGrid<MotionVector>& motion,
                               int32_t validBlockCount) {
    return Segmentation(labels, motion).Run(validBlockCount);
}
