#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "prediction/RegionSideFiles.h"

// A sequence folder of its own, removed afterwards, holding region mode's two side files:
// c2f_seg/RegMVInfo.txt and colorSeg/img_background.yuv.
class RegionSideFolder {
public:
    RegionSideFolder() {
        // Tests run in processes of their own at the same time: the process names it.
        path_ = std::filesystem::temp_directory_path() /
                ("tavelin-regions-" + std::to_string(getpid()) + "-" + std::to_string(++Count()));
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        std::filesystem::create_directories(path_ / "c2f_seg");
        std::filesystem::create_directories(path_ / "colorSeg");
    }
    RegionSideFolder(const RegionSideFolder&) = delete;
    RegionSideFolder& operator=(const RegionSideFolder&) = delete;
    ~RegionSideFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    std::string path() const { return path_.string(); }

    void WriteRegionFile(const std::string& text) const {
        std::ofstream(RegionSideFiles::RegionPath(path()), std::ios::binary) << text;
    }
    void WriteBackground(const std::vector<uint8_t>& pictures) const {
        std::ofstream(RegionSideFiles::BackgroundPath(path()), std::ios::binary)
            .write(reinterpret_cast<const char*>(pictures.data()),
                   static_cast<std::streamsize>(pictures.size()));
    }

private:
    static int& Count() {
        static int count = 0;
        return count;
    }

    std::filesystem::path path_;
};

// One region line of a block: the vector in half samples, the class (2 for background)
// and the area in samples.
struct RegionLine {
    int32_t x = 0;
    int32_t y = 0;
    int32_t regionClass = 0;
    int32_t area = 0;
};

// One label row from its runs of (label, length), as "idx: 1, num: 16, idx: 2, num: 8,".
inline std::string LabelRow(const std::vector<std::pair<int32_t, int32_t>>& runs) {
    std::string row;
    for (const auto& [label, length] : runs) {
        if (!row.empty()) {
            row.push_back(' ');
        }
        row.append("idx: ").append(std::to_string(label));
        row.append(", num: ").append(std::to_string(length)).push_back(',');
    }
    row.push_back('\n');
    return row;
}

// A whole block: the count line, the region lines of regions 1, 2, ... and the rows.
inline std::string RegionBlock(const std::vector<RegionLine>& regions,
                               const std::vector<std::string>& rows) {
    std::string text = std::to_string(regions.size() + 1);
    text.append(",\n");
    for (const RegionLine& r : regions) {
        for (const int32_t number : {r.x, r.y, r.regionClass, r.area}) {
            text.append(std::to_string(number)).append(", ");
        }
        text.back() = '\n';
    }
    for (const std::string& row : rows) {
        text += row;
    }
    return text;
}

// The rows of a width x height picture labelled 1, with the rectangle of columns
// [left, left + size) and rows [top, top + size) labelled 2.
inline std::vector<std::string> SquareRows(int32_t width, int32_t height, int32_t left, int32_t top,
                                           int32_t size) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < height; ++y) {
        if (y < top || y >= top + size) {
            rows.push_back(LabelRow({{1, width}}));
        } else {
            rows.push_back(LabelRow({{1, left}, {2, size}, {1, width - left - size}}));
        }
    }
    return rows;
}

// Side files for every one of `pictures` QCIF pictures: a still background (class 2) and a
// 32 x 32 square at (64, 48) moving by (-4, 3) samples a picture, over a mid-grey background
// picture.
inline void WriteMovingSquareSideFiles(const RegionSideFolder& folder, int32_t pictures) {
    constexpr int32_t kWidth = 176;
    constexpr int32_t kHeight = 144;
    std::string blocks;
    for (int32_t k = 0; k < pictures; ++k) {
        blocks += RegionBlock({{0, 0, 2, kWidth * kHeight - 1024}, {-8, 6, 1, 1024}},
                              SquareRows(kWidth, kHeight, 64, 48, 32));
    }
    folder.WriteRegionFile(blocks);
    folder.WriteBackground(
        std::vector<uint8_t>(static_cast<size_t>(pictures) * kWidth * kHeight * 3 / 2, 128));
}
