/*
 * Refines block and macroblock vectors by collecting candidates into lists and replacing each
 * vector with the median of its list. There are three ways to collect: from adjacent cells, from
 * adjacent cells with the same label, and from the cells a vector's block lands on when projected.
 * The first two leave the motion untouched and need ReferenceSelectVectorMedians afterwards, while
 * the projected one runs it itself. The order in which candidates are added matters throughout,
 * since ties in the median go to the earlier one.
 */
#include "ReferenceRefinement.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace {

// Row and column steps to a neighbour, with positive values pointing down and right.
struct Offset {
    int32_t dr;
    int32_t dc;
};

// Neighbours named by compass points, north being the row above: "SW" is below-left.
std::vector<Offset> Toward(std::initializer_list<std::string_view> points) {
    std::vector<Offset> offsets;
    for (const std::string_view point : points) {
        Offset o{0, 0};
        for (const char p : point) {
            o.dr += p == 'S' ? 1 : (p == 'N' ? -1 : 0);
            o.dc += p == 'E' ? 1 : (p == 'W' ? -1 : 0);
        }
        offsets.push_back(o);
    }
    return offsets;
}

// The nearestBlock table in ReferenceGatherSegmentCandidates is matched to this order by index, so
// the two must change together.
const std::vector<Offset> kInteriorOrder = Toward({"S", "SW", "SE", "E", "W", "NE", "NW", "N"});

// The neighbours a block visits, by its place: first row or column, inside, or last.
std::vector<Offset> EdgeOrder(int32_t r, int32_t c, int32_t rows, int32_t columns) {
    // The first row and column win over the last. In a grid of one row, r = 0 counts as top and
    // the list still names southern neighbours, which GatherInside then drops.
    const bool top = r == 0;
    const bool bottom = !top && r == rows - 1;
    const bool leftmost = c == 0;
    const bool rightmost = !leftmost && c == columns - 1;
    if (top) {
        if (leftmost) {
            return Toward({"E", "S", "SE"});
        }
        if (rightmost) {
            return Toward({"S", "W", "SW"});
        }
        return Toward({"S", "W", "SW", "E", "SE"});
    }
    if (bottom) {
        if (leftmost) {
            return Toward({"E", "N", "NE"});
        }
        if (rightmost) {
            return Toward({"W", "NW", "N"});
        }
        return Toward({"E", "W", "NE", "NW", "N"});
    }
    if (leftmost) {
        return Toward({"E", "S", "SE", "N", "NE"});
    }
    if (rightmost) {
        return Toward({"W", "NW", "N", "SW", "S"});
    }
    return kInteriorOrder;
}

void GatherInside(CandidateList& list, const FramedGrid<MotionVector>& field, int32_t r,
                  int32_t c) {
    list.Empty();
    // The cell's own vector goes in first, which makes it the one ReferenceMedian falls back on.
    list.Add(field(r, c));
    for (const Offset& o : EdgeOrder(r, c, field.rows(), field.columns())) {
        if (field.Inside(r + o.dr, c + o.dc)) {
            list.Add(field(r + o.dr, c + o.dc));
        }
    }
}

void Register(FramedGrid<CandidateList>& lists, MotionVector vector, int32_t x, int32_t y) {
    const int32_t column = x / 8;
    const int32_t row = y / 8;
    // A block landing off the grid lines touches two columns, two rows or both. At x = 20 and y =
    // 16 the vector is offered to columns 2 and 3 of row 2, because 20 % 8 is 4 and 16 % 8 is 0.
    for (int32_t dr = 0; dr <= (y % 8 != 0 ? 1 : 0); ++dr) {
        for (int32_t dc = 0; dc <= (x % 8 != 0 ? 1 : 0); ++dc) {
            if (lists.Inside(row + dr, column + dc)) {
                lists(row + dr, column + dc).Add(vector);
            }
        }
    }
}

// Moves each component one step away from zero and leaves zero alone: (3, -2) becomes (4, -3).
MotionVector Enlarged(MotionVector v) {
    const auto away = [](int32_t x) { return x > 0 ? x + 1 : (x < 0 ? x - 1 : x); };
    return {away(v.x), away(v.y)};
}

}  // namespace

// Blocks and macroblocks are gathered separately, each from its own field. No vector is changed
// here, so all lists are built from the same unrefined motion.
void ReferenceGatherNeighbourCandidates(RefinementGrids grids) {
    for (int32_t r = 0; r < grids.blockMotion.rows(); ++r) {
        for (int32_t c = 0; c < grids.blockMotion.columns(); ++c) {
            GatherInside(grids.blockCandidates(r, c), grids.blockMotion, r, c);
        }
    }
    for (int32_t r = 0; r < grids.chromaMotion.rows(); ++r) {
        for (int32_t c = 0; c < grids.chromaMotion.columns(); ++c) {
            GatherInside(grids.macroblockCandidates(r, c), grids.chromaMotion, r, c);
        }
    }
}

void ReferenceGatherSegmentCandidates(RefinementGrids grids) {
    const FramedGrid<int32_t>& labels = grids.segmentLabels;
    for (int32_t r = 0; r < grids.blockMotion.rows(); ++r) {
        for (int32_t c = 0; c < grids.blockMotion.columns(); ++c) {
            CandidateList& list = grids.blockCandidates(r, c);
            list.Empty();
            list.Add(grids.blockMotion(r, c));
            for (const Offset& o : kInteriorOrder) {
                // There is no Inside test: at the edges the offsets reach into the grid's frame,
                // and the label found there decides whether the frame's vector is added.
                if (labels(r + o.dr, c + o.dc) == labels(r, c)) {
                    list.Add(grids.blockMotion(r + o.dr, c + o.dc));
                }
            }
        }
    }
    // A macroblock compares, for each neighbour, that neighbour's block nearest to it
    // with its own top-left block.
    const Offset nearestBlock[8] = {{2, 0},  {2, -1}, {2, 2},   {0, 2},
                                    {0, -1}, {-1, 2}, {-1, -1}, {-1, 0}};
    for (int32_t r = 0; r < grids.chromaMotion.rows(); ++r) {
        for (int32_t c = 0; c < grids.chromaMotion.columns(); ++c) {
            CandidateList& list = grids.macroblockCandidates(r, c);
            list.Empty();
            list.Add(grids.chromaMotion(r, c));
            const int32_t label = labels(2 * r, 2 * c);
            // A macroblock with label 0 takes no neighbours and keeps its own vector as sole
            // candidate. The block loop above makes no such exception.
            for (size_t k = 0; k < 8 && label != 0; ++k) {
                if (labels(2 * r + nearestBlock[k].dr, 2 * c + nearestBlock[k].dc) == label) {
                    list.Add(
                        grids.chromaMotion(r + kInteriorOrder[k].dr, c + kInteriorOrder[k].dc));
                }
            }
        }
    }
}

void ReferenceGatherProjectedCandidates(RefinementGrids grids) {
    // Projection leaves the old segments without meaning, so all blocks are put under one label.
    grids.segmentLabels.FillAll(1);
    const int32_t mbh = grids.chromaMotion.rows();
    const int32_t mbw = grids.chromaMotion.columns();
    for (int32_t r = 0; r < 2 * mbh; ++r) {
        for (int32_t c = 0; c < 2 * mbw; ++c) {
            // All lists are emptied before any vector is registered, because a vector can land in
            // the list of a cell visited earlier or later.
            grids.blockCandidates(r, c).Empty();
        }
    }
    for (int32_t r = 0; r < mbh; ++r) {
        for (int32_t c = 0; c < mbw; ++c) {
            grids.macroblockCandidates(r, c).Empty();
        }
    }
    // Macroblock by macroblock, its blocks in the order top-left, bottom-left, top-right,
    // bottom-right, then the macroblock itself: the order decides which arrivals a full
    // list drops.
    for (int32_t r = 0; r < mbh; ++r) {
        for (int32_t c = 0; c < mbw; ++c) {
            for (const Offset& b : {Offset{0, 0}, Offset{1, 0}, Offset{0, 1}, Offset{1, 1}}) {
                const int32_t br = 2 * r + b.dr;
                const int32_t bc = 2 * c + b.dc;
                const MotionVector v = grids.blockMotion(br, bc);
                // A block offers its vector to its own list first and then to the cells it lands
                // on, so its list is not empty even if no other block arrives. A zero vector is
                // offered to its own cell both times.
                grids.blockCandidates(br, bc).Add(v);
                Register(grids.blockCandidates, v, 8 * bc - (v.x >> 1), 8 * br - (v.y >> 1));
            }
            const MotionVector v = grids.chromaMotion(r, c);
            // The enlarged vector is both stored and registered, but the landing place below is
            // worked out from the vector before enlargement.
            grids.chromaMotion(r, c) = Enlarged(v);
            grids.macroblockCandidates(r, c).Add(Enlarged(v));
            // Macroblock landing places are clamped into the grid, so a vector pointing outside
            // still registers at the border. Block vectors above are not clamped, and Register
            // drops the cells that fall outside.
            Register(grids.macroblockCandidates, Enlarged(v),
                     std::clamp(8 * c - (v.x >> 1), 0, 8 * mbw - 8),
                     std::clamp(8 * r - (v.y >> 1), 0, 8 * mbh - 8));
        }
    }
    ReferenceSelectVectorMedians(grids);
}

// Writing the medians in place is harmless to the cells that follow: each result comes from the
// cell's own list, and the grid is read just for that cell's fallback.
void ReferenceSelectVectorMedians(RefinementGrids grids) {
    for (int32_t r = 0; r < grids.blockMotion.rows(); ++r) {
        for (int32_t c = 0; c < grids.blockMotion.columns(); ++c) {
            grids.blockMotion(r, c) =
                ReferenceMedian(grids.blockCandidates(r, c), grids.blockMotion(r, c));
        }
    }
    for (int32_t r = 0; r < grids.chromaMotion.rows(); ++r) {
        for (int32_t c = 0; c < grids.chromaMotion.columns(); ++c) {
            grids.chromaMotion(r, c) =
                ReferenceMedian(grids.macroblockCandidates(r, c), grids.chromaMotion(r, c));
        }
    }
}

// Returns the member with the smallest sum of squared distances to all members, not a median per
// component. For (0, 0), (2, 0) and (10, 0) the sums are 104, 68 and 164, so (2, 0) is chosen. An
// empty list leaves the current vector as it is.
MotionVector ReferenceMedian(const CandidateList& list, MotionVector current) {
    if (list.count == 0) {
        return current;
    }
    // Sums from 32767 up never win; when none is below, member 0 does.
    int64_t best = 32767;
    int32_t chosen = 0;
    for (int32_t i = 0; i < list.count; ++i) {
        int64_t sum = 0;
        for (int32_t j = 0; j < list.count; ++j) {
            const int64_t dx = int64_t{list.vectors[static_cast<size_t>(i)].x} -
                               list.vectors[static_cast<size_t>(j)].x;
            const int64_t dy = int64_t{list.vectors[static_cast<size_t>(i)].y} -
                               list.vectors[static_cast<size_t>(j)].y;
            sum += dx * dx + dy * dy;
        }
        // The strict comparison gives ties to the earlier member. With just (0, 0) and (200, 0)
        // both sums are 40000, over the limit, and member 0 is returned.
        if (sum < best) {
            best = sum;
            chosen = i;
        }
    }
    return list.vectors[static_cast<size_t>(chosen)];
}
