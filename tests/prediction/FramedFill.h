#pragma once

#include <cstdint>

#include "prediction/FramedGrid.h"

// Sets every entry of the grid, its frame included, to next(r, c), row by row.
template <typename T, typename Next>
void FillFramed(FramedGrid<T>& grid, const Next& next) {
    for (int32_t r = -1; r <= grid.rows(); ++r) {
        for (int32_t c = -1; c <= grid.columns(); ++c) {
            grid(r, c) = next(r, c);
        }
    }
}
