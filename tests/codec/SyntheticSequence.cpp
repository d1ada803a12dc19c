/*
 * Generates planar 4:2:0 test pictures from formulas alone, without input files.
 * MakeMovingSequence fills each plane through FillPlane, MakeSceneSequence asks SceneAt for one
 * sample at a time, and MakeNoiseSequence works on the flat buffer. Hash supplies the randomness
 * for grain, lattice texture and noise from coordinates and a seed. No state is kept between
 * calls, so a sample's value does not depend on the order in which samples are computed.
 */
#include "codec/SyntheticSequence.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

namespace {

// The waves add at most 60 + 30 to 128, so values stay in 38..218, below the moving square's 230.
// phase shifts the first wave so that planes can differ.
int32_t Texture(double x, double y, double phase) {
    const double value = 128.0 + 60.0 * std::sin(x * 0.11 + phase) * std::cos(y * 0.07) +
                         30.0 * std::sin((x + y) * 0.23);
    return static_cast<int32_t>(std::lround(value));
}

// Mixes three numbers into 32 bits. The products rely on unsigned wrap-around, and changing a
// constant changes the content of sequences built on it.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t z) {
    uint32_t h = x * 0x9E3779B1U ^ y * 0x85EBCA77U ^ z * 0xC2B2AE3DU;
    h ^= h >> 15;
    h *= 0x2C1B3C6DU;
    h ^= h >> 12;
    return h;
}

// Signed grain in -amplitude..amplitude.
int32_t Grain(uint32_t x, uint32_t y, uint32_t z, int32_t amplitude) {
    if (amplitude == 0) {
        return 0;
    }
    // Amplitude 2 gives a span of 5, and the remainders 0..4 become -2..2. The amplitude must not
    // be negative, as the span is unsigned.
    const auto span = static_cast<uint32_t>(2 * amplitude + 1);
    return static_cast<int32_t>(Hash(x, y, z) % span) - amplitude;
}

// Motion of one plane in one picture: the shifts count the plane's own samples, scale is the
// number of luma samples per plane sample (1 or 2), and detail is the grain amplitude.
struct PlaneMotion {
    double shiftX;
    double shiftY;
    double phase;
    int32_t scale;
    int32_t detail;
};

// The plane must be wider and taller than the square of 24 / scale samples, because the remainders
// that place the square divide by the difference.
void FillPlane(uint8_t* plane, int32_t width, int32_t height, const PlaneMotion& motion,
               int32_t picture) {
    const double shiftX = motion.shiftX;
    const double shiftY = motion.shiftY;
    const int32_t scale = motion.scale;
    // Hash needs whole coordinates, so grain pans by the truncated shift: in luma picture 1 the
    // texture has moved 1.5 samples, the grain 1.
    const auto grainX = static_cast<int32_t>(shiftX);
    const auto grainY = static_cast<int32_t>(shiftY);
    const int32_t square = 24 / scale;
    // Picture 5 puts the square at x = 15 in luma and 15 / 2 = 7 in chroma; the remainder returns
    // it to the left edge before it leaves the plane.
    const int32_t squareX = (picture * 3 / scale) % (width - square);
    const int32_t squareY = (height / 3 + picture / scale) % (height - square);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const bool inSquare =
                x >= squareX && x < squareX + square && y >= squareY && y < squareY + square;
            // Scaling after the shift lines chroma up with luma: chroma sample 10 shifted by 0.75
            // reads (10 + 0.75) * 2 = 21.5, the same place as luma sample 20 shifted by 1.5.
            int32_t value =
                inSquare ? 230 : Texture((x + shiftX) * scale, (y + shiftY) * scale, motion.phase);
            // The first grain is hashed at shifted coordinates with a fixed 0, so it travels with
            // the texture. The second is hashed with picture + 1, so it changes from picture to
            // picture and stays apart from that 0; a detail below 4 leaves it out.
            value += Grain(static_cast<uint32_t>(x + grainX), static_cast<uint32_t>(y + grainY), 0,
                           motion.detail) +
                     Grain(static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                           static_cast<uint32_t>(picture) + 1, motion.detail / 4);
            plane[static_cast<ptrdiff_t>(y) * width + x] =
                static_cast<uint8_t>(std::clamp(value, 0, 255));
        }
    }
}

// Smooth texture from hashed lattice values, bilinear between lattice points one unit
// apart, in -64..64.
double ValueNoise(double x, double y, uint32_t seed) {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const double ax = x - fx;
    const double ay = y - fy;
    // The step through int64_t keeps negative coordinates defined: -1 becomes 0xFFFFFFFF, and
    // adding 1 wraps to lattice point 0.
    const auto ix = static_cast<uint32_t>(static_cast<int64_t>(fx));
    const auto iy = static_cast<uint32_t>(static_cast<int64_t>(fy));
    const auto at = [&](uint32_t dx, uint32_t dy) {
        // Remainders 0..128 become -64..64, and blending between such values cannot leave that
        // range.
        return static_cast<double>(Hash(ix + dx, iy + dy, seed) % 129U) - 64.0;
    };
    const double top = at(0, 0) + (at(1, 0) - at(0, 0)) * ax;
    const double bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * ax;
    return top + (bottom - top) * ay;
}

// Scene coordinates are CIF luma samples, whatever the picture size.
constexpr double kSceneWidth = 352.0;

struct SceneObject {
    double x, y;            // top-left corner at picture 0
    double speedX, speedY;  // per picture
    double width, height;
    uint8_t u, v;
};

constexpr SceneObject kSceneObjects[] = {
    {30, 40, 3.5, 0.5, 70, 50, 90, 170},   {250, 180, -2.5, -1.0, 60, 70, 170, 90},
    {150, 20, 0.5, 2.0, 40, 40, 60, 120},  {300, 60, -4.0, 1.5, 50, 30, 140, 150},
    {80, 200, 2.0, -1.5, 90, 40, 110, 60}, {200, 120, -1.0, -2.5, 30, 60, 200, 128},
};

// Luma of the scene at scene position (x, y) of picture t, and its chroma pair.
struct SceneSample {
    double luma;
    uint8_t u, v;
};

SceneSample SceneAt(double x, double y, int32_t t) {
    // The camera pans right and down; the background moves the other way.
    const double bx = x + 1.8 * t;
    const double by = y + 0.6 * t;
    // Luma stays within 73.4 of 120 and chroma within 103..153, so the conversions to bytes cannot
    // overflow.
    SceneSample s{120.0 + 35.0 * std::sin(bx * 0.045) * std::cos(by * 0.031) +
                      0.6 * ValueNoise(bx / 3.0, by / 3.0, 1),
                  static_cast<uint8_t>(128.0 + 25.0 * std::sin(bx * 0.013)),
                  static_cast<uint8_t>(128.0 + 25.0 * std::cos(by * 0.017))};
    // Later objects pass in front of earlier ones.
    for (uint32_t k = 0; k < std::size(kSceneObjects); ++k) {
        const SceneObject& o = kSceneObjects[k];
        // Positions relative to the object's corner make its texture travel with it. At picture 10
        // the first object's corner is at (30 + 35, 40 + 5) = (65, 45).
        const double ox = x - (o.x + o.speedX * t);
        const double oy = y - (o.y + o.speedY * t);
        if (ox >= 0.0 && ox < o.width && oy >= 0.0 && oy < o.height) {
            // Seed 1 belongs to the background, so objects count from 2 and each gets its own
            // texture.
            s = {128.0 + ValueNoise(ox / 4.0, oy / 4.0, k + 2), o.u, o.v};
        }
    }
    return s;
}

}  // namespace

std::vector<uint8_t> MakeSceneSequence(FrameGeometry geometry, int32_t pictures) {
    const auto frameBytes = static_cast<size_t>(geometry.frameSize());
    // A negative count gives an empty sequence instead of a huge size.
    std::vector<uint8_t> sequence(frameBytes * static_cast<size_t>(std::max(pictures, 0)));
    // One factor serves both axes: a step of one sample is 2 scene units at width 176 and 0.5 at
    // width 704.
    const double scale = kSceneWidth / geometry.width;
    const int32_t cw = geometry.chromaWidth();
    for (int32_t picture = 0; picture < pictures; ++picture) {
        uint8_t* frame = sequence.data() + frameBytes * static_cast<size_t>(picture);
        uint8_t* u = frame + geometry.uOffset();
        uint8_t* v = frame + geometry.vOffset();
        for (int32_t y = 0; y < geometry.height; ++y) {
            for (int32_t x = 0; x < geometry.width; ++x) {
                const SceneSample s = SceneAt(x * scale, y * scale, picture);
                const int32_t noise = Grain(static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                            static_cast<uint32_t>(picture) + 1, 2);
                frame[static_cast<ptrdiff_t>(y) * geometry.width + x] =
                    static_cast<uint8_t>(std::clamp(static_cast<int32_t>(s.luma) + noise, 0, 255));
                // Chroma is picked at even luma positions, with neither averaging nor noise.
                if ((x & 1) == 0 && (y & 1) == 0) {
                    const ptrdiff_t at = static_cast<ptrdiff_t>(y / 2) * cw + x / 2;
                    u[at] = s.u;
                    v[at] = s.v;
                }
            }
        }
    }
    return sequence;
}

std::vector<uint8_t> MakeMovingSequence(FrameGeometry geometry, int32_t pictures, int32_t detail) {
    const auto frameBytes = static_cast<size_t>(geometry.frameSize());
    std::vector<uint8_t> sequence(frameBytes * static_cast<size_t>(pictures));
    for (int32_t picture = 0; picture < pictures; ++picture) {
        uint8_t* frame = sequence.data() + frameBytes * static_cast<size_t>(picture);
        // Odd pictures land on half samples, which gives sub-sample motion search something to
        // find.
        const double shift = 1.5 * picture;
        FillPlane(frame, geometry.width, geometry.height, {shift, 0.5 * shift, 0.0, 1, detail},
                  picture);
        // Planes of half the size take half the shift; the phases 1.0 and 2.0 keep U and V
        // different.
        FillPlane(frame + geometry.uOffset(), geometry.chromaWidth(), geometry.chromaHeight(),
                  {shift / 2, shift / 4, 1.0, 2, detail / 2}, picture);
        FillPlane(frame + geometry.vOffset(), geometry.chromaWidth(), geometry.chromaHeight(),
                  {shift / 2, shift / 4, 2.0, 2, detail / 2}, picture);
    }
    return sequence;
}

std::vector<uint8_t> MakeNoiseSequence(FrameGeometry geometry, int32_t pictures, uint32_t seed) {
    std::vector<uint8_t> sequence(static_cast<size_t>(geometry.frameSize()) *
                                  static_cast<size_t>(std::max(pictures, 0)));
    for (size_t at = 0; at < sequence.size(); ++at) {
        // The index runs through the whole sequence, so the pattern does not restart with each
        // picture.
        const uint32_t hash = Hash(static_cast<uint32_t>(at), seed, 0);
        sequence[at] = (hash & 0x100U) != 0 ? 255 : 0;
    }
    return sequence;
}
