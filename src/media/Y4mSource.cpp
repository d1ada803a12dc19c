/*
 * Reads the first bytes of an open file and works out where its pictures lie. ReadY4mSource takes
 * the sizes from the header and the first FRAME line; SequenceLayoutOf uses it for files with the
 * signature and treats others as bare pictures. The signature test and ReadY4mSource both move the
 * file's read position, and only SequenceLayoutOf seeks back to the start afterwards.
 */
#include "media/Y4mSource.h"

#include <algorithm>

namespace {

// The header and a FRAME line with parameters both fit.
constexpr int64_t kProbeBytes = Y4mHeader::kLongestLine * 2;

std::string ReadStart(SourceFile& file, int64_t count) {
    std::string bytes;
    // A failure and an empty file both come back as an empty string. The count must fit int32_t
    // for Read, as the 9 and 8192 passed here do.
    const int64_t length = file.GetLength();
    if (length <= 0 || !file.SeekToStart()) {
        return bytes;
    }
    bytes.resize(static_cast<size_t>(std::min(length, count)));
    const int32_t got = file.Read(bytes.data(), static_cast<int32_t>(bytes.size()));
    bytes.resize(static_cast<size_t>(std::max(got, 0)));
    return bytes;
}

}  // namespace

bool StartsWithY4mSignature(SourceFile& file) {
    return ReadStart(file, static_cast<int64_t>(Y4mHeader::kSignature.size())) ==
           Y4mHeader::kSignature;
}

std::optional<Y4mSource> ReadY4mSource(SourceFile& file, std::string& error) {
    const std::string start = ReadStart(file, kProbeBytes);
    std::optional<Y4mHeader> header = ParseY4mHeader(start, error);
    if (!header) {
        return std::nullopt;
    }
    Y4mSource source{*header, {}};
    source.layout.headerBytes = header->headerBytes;
    source.layout.pictureBytes = header->geometry().frameSize();
    const std::string_view rest =
        std::string_view(start).substr(static_cast<size_t>(header->headerBytes));
    constexpr std::string_view kPlainFrameLine = "FRAME\n";
    // begun holds at most the five letters of FRAME. After a bare header it is empty, which counts
    // as a prefix too, so a file without pictures still gets a layout.
    const std::string_view begun =
        rest.substr(0, std::min(rest.size(), kPlainFrameLine.size() - 1));
    if (rest.find('\n') == std::string_view::npos && kPlainFrameLine.starts_with(begun)) {
        // No picture yet, or a file cut inside the first FRAME line: the plain line its
        // writer would put, and no whole picture.
        source.layout.pictureHeaderBytes = static_cast<int32_t>(kPlainFrameLine.size());
        return source;
    }
    const std::optional<int32_t> frameLine = Y4mFrameHeaderLength(rest);
    if (!frameLine && rest.starts_with("FRAME ") && rest.size() >= Y4mHeader::kLongestLine) {
        error = "the y4m file's first FRAME line does not end within its first " +
                std::to_string(Y4mHeader::kLongestLine) + " bytes";
        return std::nullopt;
    }
    if (!frameLine) {
        error = "the y4m file's first picture does not start with a FRAME line";
        return std::nullopt;
    }
    source.layout.pictureHeaderBytes = *frameLine;
    return source;
}

SequenceLayout SequenceLayoutOf(SourceFile& file, int32_t pictureBytes) {
    SequenceLayout layout{0, 0, pictureBytes};
    if (StartsWithY4mSignature(file)) {
        std::string error;
        const std::optional<Y4mSource> y4m = ReadY4mSource(file, error);
        // A y4m file that cannot be parsed, or whose pictures have another size, gets the default
        // layout and not the bare one, which would take header text for samples.
        layout = y4m && y4m->layout.pictureBytes == pictureBytes ? y4m->layout : SequenceLayout{};
    }
    file.SeekToStart();
    return layout;
}

bool IsY4mPictureHeader(const SequenceLayout& layout, std::string_view bytes) {
    const std::optional<int32_t> length = Y4mFrameHeaderLength(bytes);
    // Both sizes must agree, so the line feed is the last of the bytes: with a length of 6,
    // "FRAME\n" passes and "FRAME " does not.
    return length && *length == layout.pictureHeaderBytes &&
           bytes.size() == static_cast<size_t>(layout.pictureHeaderBytes);
}
