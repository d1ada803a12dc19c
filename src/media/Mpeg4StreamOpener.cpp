#include "media/Mpeg4StreamOpener.h"

#include <sys/stat.h>

#include <array>
#include <cstdint>

#include "media/ContainerModule.h"
#include "media/RuntimeModule.h"
#include "media/StreamSignature.h"

namespace {

// Only regular files are probed: probing reads ahead, which a pipe or device cannot give
// back, and an endless device would never be recognised anyway.
bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The first bytes of path; fewer (or none) when it is shorter or cannot be read.
std::array<uint8_t, kSignatureBytes> ReadHead(const std::string& path, size_t& got) {
    std::array<uint8_t, kSignatureBytes> head{};
    got = 0;
    SourceFile file;
    if (file.Open(path) == FileOk) {
        const int32_t read = file.Read(head.data(), static_cast<int32_t>(head.size()));
        got = read > 0 ? static_cast<size_t>(read) : 0;
    }
    return head;
}

}  // namespace

FileStatus OpenMpeg4Stream(const std::string& path, SourceFile& file, std::string& refusal,
                           std::string* shortfall) {
    refusal.clear();
    file.Close();
    if (!IsRegularFile(path)) {
        return file.Open(path);
    }
    size_t got = 0;
    const std::array<uint8_t, kSignatureBytes> head = ReadHead(path, got);
    const std::span<const uint8_t> start(head.data(), got);
    // The streams of our own encoder begin so, and are read without loading the demuxer.
    if (StartsAsMpeg4ElementaryStream(start)) {
        return file.Open(path);
    }
    const RuntimeModule module = LoadRuntimeModule(kContainerModuleFile, kContainerModuleEntry);
    if (module.handle == nullptr) {
        const std::string_view container = ContainerSignature(start);
        if (container.empty()) {
            // Nothing says it is a container: the demuxer would most likely have left it as
            // it is too.
            return file.Open(path);
        }
        refusal = "cannot read the " + std::string(container) + " container " + path + ": " +
                  module.failure;
        return FileIoError;
    }
    const auto demux =
        reinterpret_cast<DemuxMpeg4VideoFunction>(module.Entry(kContainerModuleEntry));
    int fd = -1;
    switch (demux(path, fd, refusal)) {
        case DemuxOutcome::NotAContainer:
            return file.Open(path);
        case DemuxOutcome::Demuxed:
            file.Adopt(fd, path);
            return FileOk;
        case DemuxOutcome::DemuxedShort:
            file.Adopt(fd, path);
            if (shortfall != nullptr) {
                *shortfall = refusal;
            }
            refusal.clear();
            return FileOk;
        case DemuxOutcome::Refused:
            break;
    }
    if (refusal.empty()) {
        refusal = "cannot read " + path;
    }
    return FileIoError;
}
