/*
 * Runs the ffmpeg program as a child process and exchanges data with it through files. The stream
 * is written to a scratch directory named after the process id, the command turns it into raw
 * planar pictures, and these are read back whole before the directory is removed. The command's
 * exit status alone decides whether pictures are returned.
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
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("codec-oracle-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    return directory;
}

}  // namespace

bool FfmpegAvailable() {
    // The static keeps the first answer, so the probe process is started once per test program.
    static const bool available = std::system("ffmpeg -version > /dev/null 2>&1") == 0;
    return available;
}

std::optional<std::vector<uint8_t>> DecodeWithFfmpeg(const std::vector<uint8_t>& stream) {
    const std::filesystem::path directory = ScratchDirectory();
    const std::filesystem::path input = directory / "stream.m4v";
    const std::filesystem::path output = directory / "pictures.yuv";
    {
        // The enclosing scope closes and thereby flushes the file before the command opens it.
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
        pictures.emplace(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove_all(directory);
    return pictures;
}
