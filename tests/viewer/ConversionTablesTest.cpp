/*
 * Checks the table-driven conversion of planar YUV pictures to 16-bit RGB565 pixels. The tests
 * fill the planes of a Picture, run Convert, and compare the stored pixels with ReferencePixel,
 * called with the luma and chroma that belong to each position. ConvertOne narrows this to a
 * single colour, while At hides the bottom-up storage from tests that walk a picture from its top
 * row.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ViewerTestSupport.h"
#include "viewer/ConversionTables.h"

namespace {

// Width and height have to be even: u and v hold w * h / 4 samples each, one for a 2 x 2 block of
// luma.
struct Picture {
    int width;
    int height;
    std::vector<uint8_t> y, u, v;

    Picture(int w, int h)
        : width(w),
          height(h),
          y(static_cast<size_t>(w * h)),
          u(static_cast<size_t>(w * h / 4)),
          v(static_cast<size_t>(w * h / 4)) {}

    std::vector<uint16_t> Convert() const {
        std::vector<uint16_t> display(y.size());
        ConvertToRgb565(BuildConversionTables(), y.data(), u.data(), v.data(), width, height,
                        display.data());
        return display;
    }
    // The stored pixel of picture row r, column c (stored rows run bottom-up).
    static uint16_t At(const std::vector<uint16_t>& display, int width, int height, int row,
                       int column) {
        // In a 4 x 4 picture, row 0, column 0 is at (4 - 1 - 0) * 4 + 0 = 12.
        return display[static_cast<size_t>((height - 1 - row) * width + column)];
    }
};

uint16_t ConvertOne(int luma, int cb, int cr) {
    // The four pixels share one chroma pair and one luma value, so they must come out equal and
    // display[0] can stand for them.
    Picture picture(2, 2);
    std::fill(picture.y.begin(), picture.y.end(), static_cast<uint8_t>(luma));
    picture.u[0] = static_cast<uint8_t>(cb);
    picture.v[0] = static_cast<uint8_t>(cr);
    const std::vector<uint16_t> display = picture.Convert();
    for (uint16_t pixel : display) {
        EXPECT_EQ(pixel, display[0]);
    }
    return display[0];
}

struct PixelCase {
    int luma, cb, cr;
    uint16_t pixel;
};

TEST(ConversionTables, KnownPixels) {
    // A pixel packs five bits of red, six of green and five of blue: 130 gives 130 >> 3 = 16 and
    // 130 >> 2 = 32, packed as 0x8410. 254 already reaches the full 31 and 63.
    const PixelCase cases[] = {
        {16, 128, 128, 0x0000},   // black
        {235, 128, 128, 0xFFFF},  // components 254, 254, 254
        {255, 128, 128, 0xFFFF},  // components 255
        {128, 128, 128, 0x8410},  // components 130, 130, 130
        {81, 90, 240, 0xF800},    // components 254, 0, 0
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.luma << "," << c.cb << "," << c.cr);
        EXPECT_EQ(ConvertOne(c.luma, c.cb, c.cr), c.pixel);
        EXPECT_EQ(ReferencePixel(c.luma, c.cb, c.cr), c.pixel);
    }
}

TEST(ConversionTables, TablesHoldTheFixedPointTermsAndClamp) {
    const ConversionTables tables = BuildConversionTables();
    // An entry is a factor times the sample's distance from its zero level, 16 for luma and 128
    // for chroma: 255 - 16 = 239, 0 - 128 = -128.
    EXPECT_EQ(tables.luma[16], 0);
    EXPECT_EQ(tables.luma[255], 76309 * 239);
    EXPECT_EQ(tables.crToRed[0], -104597 * 128);
    EXPECT_EQ(tables.cbToBlue[255], 132201 * 127);
    EXPECT_EQ(tables.cbToGreen[128], 0);
    EXPECT_EQ(tables.crToGreen[1], -53279 * 127);
    // Component 0 sits at index 384, which leaves room for negative sums: 383 is component -1 and
    // gives 0, 1023 is component 639 and gives 255.
    EXPECT_EQ(tables.clamp[383], 0);
    EXPECT_EQ(tables.clamp[384], 0);
    EXPECT_EQ(tables.clamp[384 + 200], 200);
    EXPECT_EQ(tables.clamp[639], 255);
    EXPECT_EQ(tables.clamp[1023], 255);
}

TEST(ConversionTables, TopRowIsStoredLastAndChromaServesTwoRows) {
    // Four luma rows of different greys and two chroma rows: neutral, then strongly red.
    Picture picture(4, 4);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            picture.y[static_cast<size_t>(row * 4 + column)] = static_cast<uint8_t>(40 + 50 * row);
        }
    }
    picture.u = {128, 128, 128, 128};
    picture.v = {128, 128, 240, 240};
    const std::vector<uint16_t> display = picture.Convert();
    // The top-left luma sample is the first pixel of the last stored row.
    EXPECT_EQ(display[12], ReferencePixel(40, 128, 128));
    for (int row = 0; row < 4; ++row) {
        const int cr = row < 2 ? 128 : 240;
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(Picture::At(display, 4, 4, row, column),
                      ReferencePixel(40 + 50 * row, 128, cr))
                << "row " << row << " column " << column;
        }
    }
}

TEST(ConversionTables, RandomPicturesMatchFloatingPointReference) {
    // The constant seed repeats the same samples on each run, so a failure can be reproduced.
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> sample(0, 255);
    for (const auto& [width, height] : {std::pair{16, 12}, std::pair{2, 2}, std::pair{34, 6}}) {
        Picture picture(width, height);
        for (auto* plane : {&picture.y, &picture.u, &picture.v}) {
            for (uint8_t& value : *plane) {
                value = static_cast<uint8_t>(sample(random));
            }
        }
        const std::vector<uint16_t> display = picture.Convert();
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                // For 34 x 6, the last pixel (row 5, column 33) uses chroma 2 * 17 + 16 = 50, the
                // last of 51 samples.
                const size_t chroma = static_cast<size_t>((row / 2) * (width / 2) + column / 2);
                const int luma = picture.y[static_cast<size_t>(row * width + column)];
                ASSERT_EQ(Picture::At(display, width, height, row, column),
                          ReferencePixel(luma, picture.u[chroma], picture.v[chroma]))
                    << width << "x" << height << " at " << row << "," << column;
            }
        }
    }
}

TEST(ConversionTables, EveryInputCombinationStaysInsideTheClampTable) {
    // Extremes of the sums: the conversion must agree with the reference at the corners.
    for (int luma : {0, 255}) {
        for (int cb : {0, 255}) {
            for (int cr : {0, 255}) {
                EXPECT_EQ(ConvertOne(luma, cb, cr), ReferencePixel(luma, cb, cr));
            }
        }
    }
}

}  // namespace
