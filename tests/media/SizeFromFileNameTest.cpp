#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "media/SizeFromFileName.h"

namespace {

struct NameCase {
    const char* path;
    std::optional<FrameGeometry> size;
};

constexpr FrameGeometry kQcif{176, 144};
constexpr FrameGeometry kCif{352, 288};
constexpr FrameGeometry kHd{1920, 1080};

const NameCase kCases[] = {
    // Typed sizes, with or without a separator before them.
    {"foreman_352x288.yuv", kCif},
    {"/data/seq/BQTerrace_1920x1080_60.yuv", kHd},
    {"foreman352x288.yuv", kCif},
    {"352X288.yuv", kCif},
    {"Kimono1_1920x1080_24_10frames.yuv", kHd},
    // Size names as whole words, with a picture rate after vga and the scan names.
    {"akiyo_qcif.yuv", kQcif},
    {"FOREMAN_CIF.YUV", kCif},
    {"crew_4cif.yuv", FrameGeometry{704, 576}},
    {"park_joy_1080p50.yuv", kHd},
    {"shields-720p.yuv", FrameGeometry{1280, 720}},
    {"stockholm_1080i25.yuv", kHd},
    {"mobile_sqcif.yuv", FrameGeometry{128, 96}},
    {"walk_vga30.yuv", FrameGeometry{640, 480}},
    {"stefan_cif30.yuv", std::nullopt},
    // Two ways of saying the same size.
    {"foreman_cif_352x288.yuv", kCif},
    // Nothing to go by.
    {"clip.yuv", std::nullopt},
    {"clip.bin", std::nullopt},
    // A size name inside a longer word, or as the extension, is no size.
    {"cifar_batch.yuv", std::nullopt},
    {"specific.yuv", std::nullopt},
    {"clip.cif", std::nullopt},
    {"1080pixels.yuv", std::nullopt},
    // Numbers that only look like sizes: hexadecimal, codec names, versions.
    {"dump_0x1f.yuv", std::nullopt},
    {"out_x264.yuv", std::nullopt},
    {"clip_v2x3.yuv", std::nullopt},
    // Sizes no sequence has: odd, tiny, huge, or more digits than a side.
    {"clip_351x288.yuv", std::nullopt},
    {"clip_8x8.yuv", std::nullopt},
    {"clip_16384x16384.yuv", std::nullopt},
    {"clip_1234567x2.yuv", std::nullopt},
    // Two sizes that disagree: a conversion's name, or a folder's size.
    {"cif_to_qcif.yuv", std::nullopt},
    {"foreman_qcif_352x288.yuv", std::nullopt},
    // Two sizes that share one side and differ in the other.
    {"sif_352x288.yuv", std::nullopt},
    {"qvga_352x240.yuv", std::nullopt},
    {"/seq/cif/clip.yuv", std::nullopt},
    {"/seq/1920x1080/akiyo_qcif.yuv", kQcif},
};

TEST(SizeFromFileName, GuessesOnlyWhatTheNameTellsWithoutDoubt) {
    for (const NameCase& c : kCases) {
        const std::optional<FrameGeometry> guessed = GuessSizeFromFileName(c.path);
        ASSERT_EQ(guessed.has_value(), c.size.has_value()) << c.path;
        if (guessed) {
            EXPECT_EQ(guessed->width, c.size->width) << c.path;
            EXPECT_EQ(guessed->height, c.size->height) << c.path;
        }
    }
}

}  // namespace
