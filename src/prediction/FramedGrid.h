#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// A rows x columns grid with a one-entry frame around it: entries (-1, c), (rows, c),
// (r, -1) and (r, columns) exist, so neighbour look-ups at the picture edge need no
// special case.
template <typename T>
class FramedGrid {
public:
    FramedGrid() = default;
    FramedGrid(int32_t rows, int32_t columns, const T& initial = T{})
        : rows_(rows),
          columns_(columns),
          entries_(static_cast<size_t>(rows + 2) * static_cast<size_t>(columns + 2), initial) {}

    int32_t rows() const { return rows_; }
    int32_t columns() const { return columns_; }
    bool Inside(int32_t r, int32_t c) const {
        return r >= 0 && r < rows_ && c >= 0 && c < columns_;
    }
    bool InsideFrame(int32_t r, int32_t c) const {
        return r >= -1 && r <= rows_ && c >= -1 && c <= columns_;
    }

    T& operator()(int32_t r, int32_t c) { return entries_[Index(r, c)]; }
    const T& operator()(int32_t r, int32_t c) const { return entries_[Index(r, c)]; }

    void FillAll(const T& value) { std::fill(entries_.begin(), entries_.end(), value); }
    // Copies the inner entries only; both grids have the same shape.
    void CopyInsideFrom(const FramedGrid& other) {
        for (int32_t r = 0; r < rows_; ++r) {
            std::copy_n(&other(r, 0), columns_, &(*this)(r, 0));
        }
    }

private:
    size_t Index(int32_t r, int32_t c) const {
        return static_cast<size_t>(r + 1) * static_cast<size_t>(columns_ + 2) +
               static_cast<size_t>(c + 1);
    }

    int32_t rows_ = 0;
    int32_t columns_ = 0;
    std::vector<T> entries_;
};
