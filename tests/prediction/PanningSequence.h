/*
 * Makes test pictures of a pan whose true motion is known, so that a predicted picture can be
 * scored against the one that really follows. The constructor builds one texture from a seed,
 * Picture cuts a window from it that shifts with the picture number, and Psnr compares two sets of
 * samples. Equal seeds and sizes give equal pictures.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "EngineFixture.h"

// A smooth random texture, larger than the pictures cut from it: white noise blurred
// twice with a box filter, so it has structure at several scales like a natural picture.
class PannedTexture {
public:
    PannedTexture(int32_t width, int32_t height, uint32_t seed)
        : width_(width), height_(height), samples_(static_cast<size_t>(width * height)) {
        std::mt19937 random(seed);
        std::vector<double> noise(samples_.size());
        for (double& n : noise) {
            // Uses the generator's raw output, which the C++ standard fixes, whereas the results
            // of the standard distributions may differ between libraries.
            n = static_cast<double>(random() % 256);
        }
        for (int pass = 0; pass < 2; ++pass) {
            noise = Blur(noise, 3);
        }
        double low = 255.0;
        double high = 0.0;
        for (double n : noise) {
            low = std::min(low, n);
            high = std::max(high, n);
        }
        for (size_t i = 0; i < noise.size(); ++i) {
            // Stretches the blurred values, which lie close together, to 16 through 235. The lower
            // bound of 1.0 on the divisor keeps a flat texture from dividing by zero.
            samples_[i] = static_cast<uint8_t>(
                std::lround(16.0 + 219.0 * (noise[i] - low) / std::max(high - low, 1.0)));
        }
    }

    // Picture t of a pan whose content moves by (dx, dy) luma samples per picture.
    I420Picture Picture(int32_t width, int32_t height, int32_t t, int32_t dx, int32_t dy) const {
        // The window moves against the content: with dx = 3 and t = 2 it starts at column 58, so
        // what stood at x = 0 in picture 0 now stands at x = 6. With a texture 128 larger than the
        // picture each way, dx * t and dy * t must stay within -64 to 64, since At checks no
        // bounds.
        const int32_t originX = 64 - dx * t;
        const int32_t originY = 64 - dy * t;
        return I420Picture(width, height, [&](int32_t plane, int32_t x, int32_t y) {
            if (plane == 0) {
                return At(originX + x, originY + y);
            }
            // Chroma: the texture sampled at every second luma position, offset per plane.
            return static_cast<uint8_t>((At(originX + 2 * x, originY + 2 * y) + 40 * plane) % 256);
        });
    }

private:
    uint8_t At(int32_t x, int32_t y) const { return samples_[static_cast<size_t>(y * width_ + x)]; }

    std::vector<double> Blur(const std::vector<double>& in, int32_t radius) const {
        std::vector<double> out(in.size());
        for (int32_t y = 0; y < height_; ++y) {
            for (int32_t x = 0; x < width_; ++x) {
                double sum = 0.0;
                int32_t n = 0;
                for (int32_t dy = -radius; dy <= radius; ++dy) {
                    for (int32_t dx = -radius; dx <= radius; ++dx) {
                        const int32_t sx = x + dx;
                        const int32_t sy = y + dy;
                        if (sx >= 0 && sx < width_ && sy >= 0 && sy < height_) {
                            sum += in[static_cast<size_t>(sy * width_ + sx)];
                            ++n;
                        }
                    }
                }
                // Only samples inside the texture are averaged: 49 in the middle, 16 in a corner.
                // The centre is always inside, so n is never 0.
                out[static_cast<size_t>(y * width_ + x)] = sum / n;
            }
        }
        return out;
    }

    int32_t width_;
    int32_t height_;
    std::vector<uint8_t> samples_;
};

// Expects a to be non-empty and b to be at least as long. Samples that are all off by 1 give an
// error of 1 and about 48.1 dB; equal inputs, whose ratio would be infinite, give 99.
inline double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double squares = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        squares += d * d;
    }
    const double mse = squares / static_cast<double>(a.size());
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}
