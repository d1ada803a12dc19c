#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "media/FrameGeometry.h"

// Picture size announced by the first video object layer header in the stream's opening
// bytes, read without a decoder, so that buffers can be sized before a run starts. None
// when the bytes hold no complete rectangular header or announce an empty picture.
std::optional<FrameGeometry> ProbeStreamGeometry(const uint8_t* bytes, int32_t length);

// Every coded picture of an MPEG-4 stream begins with a start code prefix (00 00 01), and a
// coded picture stays below two raw ones: below 27 MiB for the largest picture the desktop
// opens (4096 x 2304). Input with no prefix over this many bytes, such as a device of
// zeros, is no stream, and readers stop there rather than read it without end.
inline constexpr int64_t kLongestStretchWithoutStartCode = int64_t{32} << 20;

// Follows a stream handed over in consecutive pieces and finds where a stretch of
// kLongestStretchWithoutStartCode bytes without a start code prefix ends it.
class StartCodeStretch {
public:
    // Takes the next count bytes; answers how many of them come before the end of the
    // stream so found: count until then, and 0 once it has been found.
    size_t Take(const uint8_t* bytes, size_t count);
    bool TooLong() const { return tooLong_; }
    // Offset of the latest start code prefix taken, or -1 before the first.
    int64_t LatestStartCode() const { return latest_; }
    // Where the stretch without a prefix begins: just behind the latest prefix, or 0.
    int64_t StretchStart() const { return latest_ < 0 ? 0 : latest_ + 3; }

private:
    int64_t taken_ = 0;
    int64_t latest_ = -1;
    // The last bytes taken, in which a prefix may begin that the next piece completes.
    uint8_t tail_[2] = {};
    size_t tailLength_ = 0;
    bool tooLong_ = false;
};

// What a reader that stopped at such a stretch says, naming the file and where it begins.
std::string StretchWithoutStartCodeText(const std::string& path, int64_t stretchStart);
