#include "media/Mpeg4StreamOpener.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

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
    SourceFile file;
    if (file.Open(path) != FileOk) {
        return nullptr;
    }
    const int32_t got = file.Read(head.data(), kProbeBytes);
    if (got <= 0) {
        return nullptr;
    }
    AVProbeData probe{};
    probe.filename = "";
    probe.buf = head.data();
    probe.buf_size = got;
    int score = 0;
    const AVInputFormat* format = av_probe_input_format3(&probe, 1, &score);
    return format != nullptr && score >= AVPROBE_SCORE_MAX / 2 ? format : nullptr;
}

// Only regular files are probed: probing reads ahead, which a pipe or device cannot give
// back, and an endless device would never be recognised anyway.
bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Writes the video track into an anonymous file; the empty string on success, else why not.
std::string Demux(AVFormatContext* input, const std::string& path, int& fdOut) {
    const int index = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        return path + " holds no video stream";
    }
    const AVCodecParameters* parameters = input->streams[index]->codecpar;
    if (parameters->codec_id != AV_CODEC_ID_MPEG4) {
        return path + " holds " + avcodec_get_name(parameters->codec_id) +
               " video, not MPEG-4 Part 2";
    }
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
    fdOut = fd.release();
    return {};
}

}  // namespace

FileStatus OpenMpeg4Stream(const std::string& path, SourceFile& file, std::string& refusal) {
    refusal.clear();
    file.Close();
    // The caller reports every failure in its own words; the library's lines would only
    // repeat them in another voice.
    av_log_set_level(AV_LOG_QUIET);
    const AVInputFormat* format = IsRegularFile(path) ? ConfidentFormat(path) : nullptr;
    if (format != nullptr && std::strcmp(format->name, "m4v") != 0) {
        AVFormatContext* opened = nullptr;
        if (avformat_open_input(&opened, path.c_str(), format, nullptr) != 0) {
            refusal = "cannot read " + path + " as " + format->name;
            return FileIoError;
        }
        Input input(opened);
        int fd = -1;
        refusal = Demux(input.get(), path, fd);
        if (!refusal.empty()) {
            return FileIoError;
        }
        file.Adopt(fd, path);
        return FileOk;
    }
    return file.Open(path);
}
