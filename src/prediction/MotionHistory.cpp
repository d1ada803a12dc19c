/*
 * Sizes and clears the two stored motion fields, with four block entries for each chroma entry;
 * room is only ever added, so a smaller picture leaves both untouched.
 */
#include "prediction/MotionHistory.h"

#include <algorithm>
#include <utility>

namespace {

void Grow(FramedGrid<MotionVector>& grid, int32_t rows, int32_t columns) {
    if (rows <= grid.rows() && columns <= grid.columns()) {
        return;
    }
    // Taking each maximum keeps either dimension from shrinking: a 10x20 grid asked for 12x16
    // becomes 12x20.
    FramedGrid<MotionVector> larger(std::max(rows, grid.rows()), std::max(columns, grid.columns()));
    for (int32_t r = 0; r < grid.rows(); ++r) {
        for (int32_t c = 0; c < grid.columns(); ++c) {
            larger(r, c) = grid(r, c);
        }
    }
    grid = std::move(larger);
}

}  // namespace

void MotionHistory::Accommodate(int32_t macroblockColumns, int32_t macroblockRows) {
    Grow(blockMotion_, 2 * macroblockRows, 2 * macroblockColumns);
    Grow(chromaMotion_, macroblockRows, macroblockColumns);
}

void MotionHistory::Reset() {
    blockMotion_.FillAll({});
    chromaMotion_.FillAll({});
}
