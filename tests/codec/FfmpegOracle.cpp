/*
 * Hands streams and raw pictures to the ffmpeg command-line tool through files in a scratch
 * directory and reads its results back, as a second opinion on the codec. Both working functions
 * follow the same path: write the inputs, run one shell command, parse its output only if it
 * exited with 0, then remove the directory. A failed command therefore shows up as an empty
 * optional, not as an empty result.
 */
#include "codec/FfmpegOracle.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::filesystem::path ScratchDirectory() {
    // The process number keeps test processes running at once apart. Calls within one process
    // share the directory and each removes it at the end, so they must not overlap.
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("codec-oracle-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    return directory;
}

}  // namespace

bool FfmpegAvailable() {
    // The static runs the tool once per process; later calls answer from the stored result.
    static const bool available = std::system("ffmpeg -version > /dev/null 2>&1") == 0;
    return available;
}

std::optional<std::vector<uint8_t>> DecodeWithFfmpeg(const std::vector<uint8_t>& stream) {
    const std::filesystem::path directory = ScratchDirectory();
    const std::filesystem::path input = directory / "stream.m4v";
    const std::filesystem::path output = directory / "pictures.yuv";
    {
        // The inner scope closes the file, and so flushes it, before ffmpeg opens it.
        std::ofstream file(input, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(stream.data()),
                   static_cast<std::streamsize>(stream.size()));
    }
    const std::string command = "ffmpeg -nostdin -v error -f m4v -i '" + input.string() +
                                "' -f rawvideo -pix_fmt yuv420p -y '" + output.string() + "'";
    const int status = std::system(command.c_str());
    std::optional<std::vector<uint8_t>> pictures;
    if (status == 0) {
        std::ifstream file(output, std::ios::binary);
        // The extra braces end the reader's life before the directory is removed, and the pictures
        // are in memory by then.
        pictures.emplace(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove_all(directory);
    return pictures;
}

std::optional<std::vector<std::array<double, 4>>> SsimWithFfmpeg(const std::vector<uint8_t>& a,
                                                                 const std::vector<uint8_t>& b,
                                                                 int32_t width, int32_t height) {
    const std::filesystem::path directory = ScratchDirectory();
    const auto write = [&directory](const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream file(directory / name, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        // The stream closes as the lambda returns, so the bytes are on file before the command
        // names the path.
        return (directory / name).string();
    };
    const std::string first = write("a.yuv", a);
    const std::string second = write("b.yuv", b);
    const std::filesystem::path stats = directory / "ssim.txt";
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // Raw video carries no header, so size and pixel format are stated ahead of each input.
    const std::string raw = " -f rawvideo -pix_fmt yuv420p -s " + size + " -i '";
    // Without processor-specific code: the filter's x86 end-of-row routine works in single
    // precision and differs from its own C code by up to 0.01 on content with sharp edges.
    const std::string command = "ffmpeg -cpuflags 0 -nostdin -v error" + raw + first + "'" + raw +
                                second + "' -lavfi \"ssim=stats_file='" + stats.string() +
                                "'\" -f null - > /dev/null 2>&1";
    std::optional<std::vector<std::array<double, 4>>> pictures;
    if (std::system(command.c_str()) == 0) {
        // Lines "n:1 Y:0.991 U:0.994 V:0.993 All:0.992 (20.9)".
        std::ifstream file(stats);
        pictures.emplace();
        for (std::string line; std::getline(file, line);) {
            std::array<double, 4> values{};
            const char* keys[] = {" Y:", " U:", " V:", " All:"};
            for (size_t k = 0; k < values.size(); ++k) {
                const size_t at = line.find(keys[k]);
                // A missing key gives -1, which a caller can tell from a parsed value. For "
                // Y:0.991 U:" parsing starts three characters after the match and stops at the
                // blank, giving 0.991.
                values[k] =
                    at == std::string::npos
                        ? -1.0
                        : std::strtod(line.c_str() + at + std::string(keys[k]).size(), nullptr);
            }
            pictures->push_back(values);
        }
    }
    std::filesystem::remove_all(directory);
    return pictures;
}
