/*
 * Makes repeatable test pictures and turns them into MPEG-4 streams, either in process through
 * xvidcore or with an ffmpeg child process. Two seeded textures are sampled at positions that
 * shift from picture to picture, which fills one buffer of 4:2:0 pictures laid end to end without
 * padding. Both encoders take such a buffer together with the width and height it was made with,
 * and return the raw stream bytes. An empty vector is their sign of failure, so a caller has to
 * test for it before decoding.
 */
#include "TestStreams.h"

#include <xvid.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

// Textures wrap at this side in both directions: column 255 and column 0 are neighbours, for the
// blur as well as for Sample.
constexpr int kTextureSide = 256;

// A smooth random texture: white noise blurred twice with a 5x5 box.
std::vector<double> MakeTexture(uint32_t seed) {
    // The seed fixes the engine's sequence by the C++ standard, but the mapping to doubles is left
    // to the library, so pictures repeat from run to run yet may differ between standard
    // libraries.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> noise(0.0, 255.0);
    std::vector<double> texture(static_cast<size_t>(kTextureSide * kTextureSide));
    for (double& v : texture) {
        v = noise(random);
    }
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass writes to a second buffer, because blurring in place would mix finished values
        // into the sums of later neighbours.
        std::vector<double> blurred(texture.size());
        for (int y = 0; y < kTextureSide; ++y) {
            for (int x = 0; x < kTextureSide; ++x) {
                double sum = 0;
                for (int dy = -2; dy <= 2; ++dy) {
                    for (int dx = -2; dx <= 2; ++dx) {
                        // Adding the side first keeps the remainder from going negative: x = 0
                        // with dx = -2 gives 254.
                        const int sx = (x + dx + kTextureSide) % kTextureSide;
                        const int sy = (y + dy + kTextureSide) % kTextureSide;
                        sum += texture[static_cast<size_t>(sy * kTextureSide + sx)];
                    }
                }
                blurred[static_cast<size_t>(y * kTextureSide + x)] = sum / 25.0;
            }
        }
        texture.swap(blurred);
    }
    // Stretch the contrast the blur took away.
    for (double& v : texture) {
        // Distances from the middle grow sixfold: 140 becomes 128 + 12.5 * 6 = 203, while values
        // below about 106 or above about 149 end at 0 or 255.
        v = std::clamp(128.0 + (v - 127.5) * 6.0, 0.0, 255.0);
    }
    return texture;
}

// Bilinear interpolation between the four texels around the point. The weights add up to one, so
// the result stays in the texture's range of 0 to 255, and luma can be rounded to a byte without a
// clamp.
double Sample(const std::vector<double>& texture, double x, double y) {
    // Floor, not truncation, because the pan makes y negative: -0.75 lies in cell -1 with weight
    // 0.25, where truncation would give cell 0 and a negative weight.
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int x0 = static_cast<int>(fx);
    const int y0 = static_cast<int>(fy);
    auto at = [&](int px, int py) {
        // The remainder of a negative number is negative in C++, hence the second step: -1 gives
        // -1, then 255.
        px = ((px % kTextureSide) + kTextureSide) % kTextureSide;
        py = ((py % kTextureSide) + kTextureSide) % kTextureSide;
        return texture[static_cast<size_t>(py * kTextureSide + px)];
    };
    const double ax = x - fx;
    const double ay = y - fy;
    return (at(x0, y0) * (1 - ax) + at(x0 + 1, y0) * ax) * (1 - ay) +
           (at(x0, y0 + 1) * (1 - ax) + at(x0 + 1, y0 + 1) * ax) * ay;
}

std::filesystem::path MakeTempDirectory() {
    std::random_device device;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto path = base / ("motion-test-" + std::to_string(device()));
        // False means that the name is already taken, and the loop draws another number. Other
        // errors throw, so they cannot keep the loop spinning.
        if (std::filesystem::create_directory(path)) {
            return path;
        }
    }
}

}  // namespace

// Appends the luma plane and then two chroma planes of half the width and height for each picture.
// Both sides must be even, or the halves round down and a picture no longer has the width * height
// * 3 / 2 bytes that EncodeWithXvid steps by.
std::vector<uint8_t> MakeMovingPictures(int count, int width, int height) {
    static const std::vector<double> background = MakeTexture(7);
    static const std::vector<double> object = MakeTexture(11);
    const int lumaSize = width * height;
    const int chromaWidth = width / 2;
    const int chromaHeight = height / 2;
    std::vector<uint8_t> pictures;
    pictures.reserve(static_cast<size_t>(count) * static_cast<size_t>(lumaSize * 3 / 2));
    for (int t = 0; t < count; ++t) {
        // Adding the pan to the sampling position moves the background left by 1.75 and down by
        // 0.75 samples a picture, while the square goes right by 3.25 and down by 1.5.
        const double panX = 1.75 * t;
        const double panY = -0.75 * t;
        const double objectX = 20.0 + 3.25 * t;
        const double objectY = 30.0 + 1.5 * t;
        auto luma = [&](double x, double y) {
            const bool inObject =
                x >= objectX && x < objectX + 56 && y >= objectY && y < objectY + 48;
            if (inObject) {
                // Coordinates count from the square's corner, so its pattern travels with it.
                return Sample(object, x - objectX, y - objectY);
            }
            // The top rows stay still, so that some macroblocks are not coded.
            return y < 32 ? Sample(background, x, y + 100) : Sample(background, x + panX, y + panY);
        };
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                pictures.push_back(static_cast<uint8_t>(std::lround(luma(x, y))));
            }
        }
        for (int plane = 0; plane < 2; ++plane) {
            for (int y = 0; y < chromaHeight; ++y) {
                for (int x = 0; x < chromaWidth; ++x) {
                    // Takes the middle of the 2x2 luma block: chroma column 3 samples at 6.5,
                    // between luma columns 6 and 7.
                    const double v = luma(2.0 * x + 0.5, 2.0 * y + 0.5);
                    const double c = plane == 0 ? 128 + (v - 128) * 0.4 : 200 - v * 0.5;
                    pictures.push_back(
                        static_cast<uint8_t>(std::lround(std::clamp(c, 0.0, 255.0))));
                }
            }
        }
    }
    return pictures;
}

// Creates an encoder, feeds it one picture per call, flushes it with empty input and destroys it.
// Width and height must be positive, since the picture count comes from a division by their
// product; trailing bytes short of a whole picture are ignored.
std::vector<uint8_t> EncodeWithXvid(const std::vector<uint8_t>& pictures, int width, int height,
                                    const XvidOptions& options) {
    xvid_gbl_init_t init{};
    init.version = XVID_VERSION;
    xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr);

    xvid_enc_create_t create{};
    create.version = XVID_VERSION;
    create.profile = XVID_PROFILE_AS_L4;
    create.width = width;
    create.height = height;
    create.fincr = 1;
    create.fbase = options.timeBase;
    create.max_key_interval = 300;
    create.max_bframes = options.maxBFrames;
    create.bquant_ratio = 150;
    create.bquant_offset = 100;
    create.global = options.globalFlags;
    xvid_plugin_single_t single{};
    single.version = XVID_VERSION;
    single.bitrate = options.bitrate;
    xvid_enc_plugin_t plugin{xvid_plugin_single, &single};
    // Without a bitrate no rate control plugin is attached, and each frame carries options.quant
    // instead. With one, the frame's quant of 0 leaves the choice to the plugin.
    if (options.bitrate > 0) {
        create.plugins = &plugin;
        create.num_plugins = 1;
    }
    if (xvid_encore(nullptr, XVID_ENC_CREATE, &create, nullptr) < 0) {
        return {};
    }
    const size_t pictureSize = static_cast<size_t>(width * height * 3 / 2);
    const size_t count = pictures.size() / pictureSize;
    std::vector<uint8_t> stream;
    // The library is not told this size (length is -1 below), so the buffer itself has to be roomy
    // enough for one call's output.
    std::vector<uint8_t> output(pictureSize * 4);
    bool failed = false;
    // Runs past the last picture to collect delayed B-frames: 10 pictures and maxBFrames 2 make up
    // to 13 calls, the last three without input.
    for (size_t index = 0; index <= count + static_cast<size_t>(options.maxBFrames) && !failed;
         ++index) {
        xvid_enc_frame_t frame{};
        frame.version = XVID_VERSION;
        frame.vol_flags = options.volFlags;
        frame.vop_flags = options.vopFlags;
        frame.motion = options.motionFlags;
        frame.type = XVID_TYPE_AUTO;
        frame.quant = options.bitrate > 0 ? 0 : options.quant;
        // Matrices with a zero-free tail, so the layer header codes all 64 entries.
        static uint8_t intraMatrix[64];
        static uint8_t interMatrix[64];
        // Intra entries run from 8 to 39 and inter entries from 16 to 30, so they all fit a byte.
        for (int i = 0; i < 64; ++i) {
            intraMatrix[i] = static_cast<uint8_t>(8 + i / 2);
            interMatrix[i] = static_cast<uint8_t>(16 + (i % 8) + i / 8);
        }
        if (options.customMatrices) {
            frame.quant_intra_matrix = intraMatrix;
            frame.quant_inter_matrix = interMatrix;
        }
        frame.bitstream = output.data();
        frame.length = -1;
        if (index < count) {
            uint8_t* picture = const_cast<uint8_t*>(pictures.data()) + index * pictureSize;
            frame.input.csp = XVID_CSP_I420;
            // For I420 the library finds both chroma planes behind the luma plane by itself, which
            // is why one pointer and one stride are enough.
            frame.input.plane[0] = picture;
            frame.input.stride[0] = width;
        } else {
            frame.input.csp = XVID_CSP_NULL;
        }
        const int written = xvid_encore(create.handle, XVID_ENC_ENCODE, &frame, nullptr);
        if (written < 0) {
            // Once the input has ended, a negative answer means nothing is left to flush.
            failed = index < count;
            break;
        } else {
            // Zero bytes is a normal answer while the encoder holds pictures back for B-frames;
            // nothing is appended then.
            stream.insert(stream.end(), output.begin(), output.begin() + written);
        }
    }
    xvid_encore(create.handle, XVID_ENC_DESTROY, nullptr, nullptr);
    return failed ? std::vector<uint8_t>{} : stream;
}

// Opening at the end makes tellg give the size. A short read sets the stream's fail state and
// yields an empty result, which looks the same as an empty file.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return {};
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(file.tellg()));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file ? bytes : std::vector<uint8_t>{};
}

bool FfmpegAvailable() {
    return std::system("ffmpeg -version > /dev/null 2>&1") == 0;
}

std::vector<uint8_t> EncodeWithFfmpeg(const std::vector<uint8_t>& pictures, int width, int height,
                                      const std::string& options, std::string& error) {
    const auto directory = MakeTempDirectory();
    const auto input = directory / "in.yuv";
    const auto output = directory / "out.m4v";
    {
        // The inner scope closes and so flushes the file before ffmpeg opens it.
        std::ofstream file(input, std::ios::binary);
        file.write(reinterpret_cast<const char*>(pictures.data()),
                   static_cast<std::streamsize>(pictures.size()));
    }
    // The options go in unquoted, so that the shell splits them into separate arguments.
    const std::string command =
        "ffmpeg -nostdin -y -loglevel error -f rawvideo -pix_fmt yuv420p -s " +
        std::to_string(width) + "x" + std::to_string(height) + " -r 25 -i '" + input.string() +
        "' -c:v mpeg4 -q:v 4 " + options + " -f m4v '" + output.string() + "'";
    std::vector<uint8_t> stream;
    if (std::system(command.c_str()) != 0) {
        error = "ffmpeg failed: " + command;
    } else {
        stream = ReadFileBytes(output.string());
    }
    // Runs after success and failure alike; by now the stream is in memory.
    std::filesystem::remove_all(directory);
    return stream;
}
