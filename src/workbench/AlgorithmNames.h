#pragma once

#include <cstdint>
#include <string_view>

// Work modes of a job, indices into the work mode names.
enum WorkMode : int32_t {
    kWorkModeNone = -1,
    kWorkModeDecoder = 0,
    kWorkModeEncoder = 1,
    kWorkModeJpegEncoder = 2,
    kWorkModeFileCopy = 3,
};

// The names the job form shows; each algorithm table has the one entry 0.
inline constexpr std::string_view kVideoEncoderNames[] = {"MPEG-4 XVID "};
inline constexpr std::string_view kVideoDecoderNames[] = {"MPEG-4 XVID "};
inline constexpr std::string_view kAudioEncoderNames[] = {"ITU G729 a/b"};
inline constexpr std::string_view kAudioDecoderNames[] = {"ITU G729 a/b"};
inline constexpr std::string_view kWorkModeNames[] = {"MM Decoder", "MM Encoder", "MM Jpeg Encoder",
                                                      "File Copy"};

// The shown text for an entry of a name table: "N/A" for an index outside it.
template <size_t N>
std::string_view NameAt(const std::string_view (&table)[N], int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= N) {
        return "N/A";
    }
    return table[static_cast<size_t>(index)];
}
