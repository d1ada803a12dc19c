// The module that reads containers: libavformat finds the video track, which is handed to
// the core as an anonymous file holding its elementary stream.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "media/ContainerModule.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace {

// A demuxed stream is held in memory whole; past this it is refused rather than risking
// the machine's memory.
constexpr int64_t kMaxDemuxedBytes = int64_t{1} << 30;

struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

bool WriteAll(int fd, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        const ssize_t done = ::write(fd, bytes, count);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += done;
        count -= static_cast<size_t>(done);
    }
    return true;
}

class FdGuard {
public:
    explicit FdGuard(int fd) : fd_(fd) {}
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    ~FdGuard() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// The demuxer a file's first bytes leave no doubt about, or none. Its name is not looked at,
// so that an elementary stream called .mp4 stays one, and a weak guess (raw YUV can look
// like an audio format) leaves the file as it is.
const AVInputFormat* ConfidentFormat(const std::string& path) {
    constexpr int kProbeBytes = 4096;
    std::vector<uint8_t> head(kProbeBytes + AVPROBE_PADDING_SIZE, 0);
    FdGuard file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        return nullptr;
    }
    ssize_t got = 0;
    while (got < kProbeBytes) {
        const ssize_t done =
            ::read(file.get(), head.data() + got, static_cast<size_t>(kProbeBytes - got));
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            break;
        }
        got += done;
    }
    if (got <= 0) {
        return nullptr;
    }
    AVProbeData probe{};
    probe.filename = "";
    probe.buf = head.data();
    probe.buf_size = static_cast<int>(got);
    int score = 0;
    const AVInputFormat* format = av_probe_input_format3(&probe, 1, &score);
    return format != nullptr && score >= AVPROBE_SCORE_MAX / 2 ? format : nullptr;
}

// The first MPEG-4 Part 2 video track, whatever tracks come before it; none when there is
// none, and why.
int Mpeg4Track(AVFormatContext* input, const std::string& path, std::string& refusal) {
    for (unsigned k = 0; k < input->nb_streams; ++k) {
        const AVCodecParameters* parameters = input->streams[k]->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO &&
            parameters->codec_id == AV_CODEC_ID_MPEG4) {
            return static_cast<int>(k);
        }
    }
    const int best = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    refusal = best < 0
                  ? path + " holds no video stream"
                  : path + " holds " + avcodec_get_name(input->streams[best]->codecpar->codec_id) +
                        " video, not MPEG-4 Part 2";
    return -1;
}

// Writes the video track into an anonymous file; the empty string on success, else why not.
// shortfall says when the track holds fewer pictures than the container's index lists.
std::string Demux(AVFormatContext* input, const std::string& path, int& fdOut,
                  std::string& shortfall) {
    std::string refusal;
    const int index = Mpeg4Track(input, path, refusal);
    if (index < 0) {
        return refusal;
    }
    const AVCodecParameters* parameters = input->streams[index]->codecpar;
    FdGuard fd(::memfd_create("tavelin-stream", MFD_CLOEXEC));
    if (fd.get() < 0) {
        return "cannot hold the video of " + path + " in memory: " + std::strerror(errno);
    }
    const std::string tooLarge = "the video of " + path + " is larger than 1 GiB";
    const std::string readFailure = "cannot read the video of " + path;
    const std::string writeFailure = "cannot hold the video of " + path + " in memory";
    const uint8_t* configuration = parameters->extradata;
    const size_t configurationBytes = configuration != nullptr && parameters->extradata_size > 0
                                          ? static_cast<size_t>(parameters->extradata_size)
                                          : 0;
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    if (!packet) {
        return writeFailure;
    }
    int64_t total = 0;
    int64_t pictures = 0;
    bool first = true;
    for (;;) {
        const int status = av_read_frame(input, packet.get());
        if (status == AVERROR_EOF) {
            break;
        }
        if (status < 0) {
            return readFailure;
        }
        if (packet->stream_index == index && packet->size > 0) {
            const auto bytes = static_cast<size_t>(packet->size);
            // Some muxers keep the headers in the first picture's packet as well; writing
            // them twice would make the stream differ from the one that was wrapped.
            if (first && configurationBytes > 0 &&
                !(bytes >= configurationBytes &&
                  std::memcmp(packet->data, configuration, configurationBytes) == 0)) {
                total += static_cast<int64_t>(configurationBytes);
                if (!WriteAll(fd.get(), configuration, configurationBytes)) {
                    return writeFailure;
                }
            }
            first = false;
            ++pictures;
            total += packet->size;
            if (total > kMaxDemuxedBytes) {
                return tooLarge;
            }
            if (!WriteAll(fd.get(), packet->data, bytes)) {
                return writeFailure;
            }
        }
        av_packet_unref(packet.get());
    }
    if (first && configurationBytes > 0 && !WriteAll(fd.get(), configuration, configurationBytes)) {
        return writeFailure;
    }
    if (::lseek(fd.get(), 0, SEEK_SET) != 0) {
        return writeFailure;
    }
    // An index that lists more pictures than came out: the file was cut short after its
    // index was written, or the index lists empty entries. Only an MP4's sample table
    // counts every picture; an AVI's or a Matroska file's count is a duration estimate.
    const bool countsPictures = std::strstr(input->iformat->name, "mp4") != nullptr;
    if (const int64_t listed = input->streams[index]->nb_frames;
        countsPictures && listed > pictures) {
        shortfall = path + " holds " + std::to_string(pictures) + " of the " +
                    std::to_string(listed) + " pictures its index lists";
    }
    fdOut = fd.release();
    return {};
}

}  // namespace

extern "C" __attribute__((visibility("default"))) DemuxOutcome tavelin_demux_mpeg4_video(
    const std::string& path, int& fd, std::string& refusal) {
    // The caller reports every failure in its own words; the library's lines would only
    // repeat them in another voice.
    av_log_set_level(AV_LOG_QUIET);
    const AVInputFormat* format = ConfidentFormat(path);
    if (format == nullptr || std::strcmp(format->name, "m4v") == 0) {
        return DemuxOutcome::NotAContainer;
    }
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path.c_str(), format, nullptr) != 0) {
        refusal = "cannot read " + path + " as " + format->name;
        return DemuxOutcome::Refused;
    }
    Input input(opened);
    std::string shortfall;
    refusal = Demux(input.get(), path, fd, shortfall);
    if (!refusal.empty()) {
        return DemuxOutcome::Refused;
    }
    if (!shortfall.empty()) {
        refusal = shortfall;
        return DemuxOutcome::DemuxedShort;
    }
    return DemuxOutcome::Demuxed;
}

static_assert(std::is_same_v<decltype(&tavelin_demux_mpeg4_video), DemuxMpeg4VideoFunction>,
              "the entry point has the type the core calls it by");
