/*
 * Runs whole sequences through the encoder and decoder and gathers the results for tests to
 * compare. EncodeSequence feeds raw pictures one at a time and then drains those the encoder held
 * back; DecodeStream does the same in the other direction. SequencePsnr measures how far two
 * sequences differ, and the remaining helpers prepare altered or file-mapped input.
 */
#include "codec/CodecRoundTrip.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "codec/CXvidDecoder.h"
#include "codec/CXvidEncoder.h"
#include "codec/DecoderEntry.h"
#include "codec/Psnr.h"

namespace {

// 1048576 bytes. In decoding, a picture has to fit whole; a 352 x 288 one takes 152064.
constexpr int32_t kOutputBytes = 1 << 20;

// Copies only the first length bytes, as the buffer is reused and may hold older data behind them.
// Bytes and type are added together, so writtenTypes has one entry per coded picture.
void Append(EncodedStream& stream, const std::vector<uint8_t>& output, int32_t length,
            int32_t type) {
    stream.bytes.insert(stream.bytes.end(), output.begin(), output.begin() + length);
    stream.writtenTypes.push_back(type);
}

}  // namespace

XvidEncoderParams ParamsFor(FrameGeometry geometry) {
    XvidEncoderParams params;
    params.width = geometry.width;
    params.height = geometry.height;
    return params;
}

EncodedStream EncodeSequence(const XvidEncoderParams& params, const std::vector<uint8_t>& sequence,
                             int32_t outputBytes) {
    EncodedStream stream;
    CXvidEncoder encoder;
    encoder.SetParams(params);
    const int32_t bufferBytes = outputBytes > 0 ? outputBytes : kOutputBytes;
    // Zero or less keeps the encoder's own capacity and uses the default buffer. A positive value
    // sets both, so the encoder's limit matches the buffer.
    if (outputBytes > 0) {
        encoder.SetOutputCapacity(outputBytes);
    }
    encoder.PrepareCampaignStep(0, 0);
    stream.started = encoder.Start(0);
    if (!stream.started) {
        return stream;
    }
    const FrameGeometry geometry{params.width, params.height};
    const auto frameBytes = static_cast<size_t>(geometry.frameSize());
    std::vector<uint8_t> picture(frameBytes);
    std::vector<uint8_t> output(static_cast<size_t>(bufferBytes));
    // The samples point into these vectors, which must therefore not be resized while encoding.
    MediaSample input{0, picture.data(), geometry.frameSize()};
    MediaSample coded{0, output.data(), bufferBytes};
    MediaSample none;
    // An incomplete picture at the end is left out: 100000 bytes at 176 x 144 give two pictures of
    // 38016 and 23968 unused bytes.
    for (size_t offset = 0; offset + frameBytes <= sequence.size(); offset += frameBytes) {
        std::copy_n(sequence.begin() + static_cast<ptrdiff_t>(offset), frameBytes, picture.begin());
        encoder.Process(&input, &coded, &none);
        ++stream.processCalls;
        // A positive length is a coded picture and a negative one a failure. Zero is neither: the
        // encoder has taken the picture and may deliver it later.
        if (coded.length > 0) {
            Append(stream, output, coded.length, *encoder.LastFrameType());
        }
        stream.failedCalls += coded.length < 0 ? 1 : 0;
    }
    for (encoder.Drain(&coded); coded.length > 0; encoder.Drain(&coded)) {
        Append(stream, output, coded.length, *encoder.LastFrameType());
        ++stream.drainedPictures;
    }
    // The drain loop also ends on a negative length, which is counted here as one more failed
    // call.
    stream.failedCalls += coded.length < 0 ? 1 : 0;
    stream.psnr = encoder.GetPsnr();
    return stream;
}

DecodedStream DecodeStream(const std::vector<uint8_t>& stream, const XvidSettings* settings,
                           int32_t mostPictures) {
    DecodedStream decoded;
    std::vector<uint8_t> input(stream);
    // The decoder needs room behind the data, so the stream is copied and extended with zeros. The
    // sample below still gives the real length, which keeps the padding from counting as stream.
    input.resize(stream.size() + kDecoderInputPadding);
    std::vector<uint8_t> output(kOutputBytes);
    CXvidDecoder decoder;
    if (settings != nullptr) {
        decoder.SetSettings(*settings);
    }
    decoder.SetOutputCapacity(kOutputBytes);
    if (!decoder.Start(0)) {
        return decoded;
    }
    MediaSample in{0, input.data(), static_cast<int32_t>(stream.size())};
    MediaSample out{0, output.data(), kOutputBytes};
    MediaSample none;
    // Has to run before the next decoder call, which reuses the output buffer. It captures by
    // reference and so sees the length of the latest call.
    auto take = [&] {
        decoded.pictures.insert(decoded.pictures.end(), output.begin(),
                                output.begin() + out.length);
        ++decoded.count;
    };
    while (in.length > 0 && decoded.count < mostPictures) {
        // Process moves the input sample forward itself; nothing else in the loop changes its
        // length. A call may use up data without giving a picture, hence the check of the picture
        // type.
        decoder.Process(&in, &out, &none);
        if (decoder.LastPictureType() > 0) {
            take();
        }
    }
    for (decoder.Drain(&out); out.length > 0 && decoded.count < mostPictures; decoder.Drain(&out)) {
        take();
        ++decoded.drainedPictures;
    }
    // Read after decoding, so the geometry is the size the decoder ended up with and not just what
    // the caller passed in.
    const XvidSettings used = decoder.GetSettings();
    decoded.geometry = {used.width, used.height};
    decoded.region = decoder.RegionReport();
    decoded.regionProblems = decoded.region.problems;
    return decoded;
}

// Pools the squared error of all compared pictures before taking the logarithm, which differs from
// averaging the PSNR of each. A mean squared error of 1 gives about 48.13 dB. Identical input
// gives infinity, and so does input without one whole picture.
double SequencePsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                    FrameGeometry geometry, bool lumaOnly) {
    const auto frameBytes = static_cast<size_t>(geometry.frameSize());
    const size_t pictures = std::min(a.size(), b.size()) / frameBytes;
    const int32_t compared = lumaOnly ? geometry.lumaSize() : geometry.frameSize();
    uint64_t sse = 0;
    for (size_t picture = 0; picture < pictures; ++picture) {
        const uint8_t* pa = a.data() + picture * frameBytes;
        const uint8_t* pb = b.data() + picture * frameBytes;
        // The planes of a picture are contiguous, so it is compared as one long row. With lumaOnly
        // the row ends before the chroma, while the step to the next picture stays a full frame.
        sse += PlaneSse(pa, pb, compared, compared, 1);
    }
    if (sse == 0) {
        return INFINITY;
    }
    const double samples = static_cast<double>(compared) * static_cast<double>(pictures);
    return 10.0 * std::log10(255.0 * 255.0 / (static_cast<double>(sse) / samples));
}

std::vector<uint8_t> SwapChromaPlanes(const std::vector<uint8_t>& sequence,
                                      FrameGeometry geometry) {
    std::vector<uint8_t> swapped(sequence);
    const auto frameBytes = static_cast<size_t>(geometry.frameSize());
    const auto chroma = static_cast<ptrdiff_t>(geometry.chromaSize());
    for (size_t offset = 0; offset + frameBytes <= swapped.size(); offset += frameBytes) {
        const auto u = swapped.begin() + static_cast<ptrdiff_t>(offset) + geometry.uOffset();
        // The second chroma plane follows the first directly and has the same size. At 176 x 144
        // this swaps 6336 bytes at 25344 with those at 31680; a second call restores the original.
        std::swap_ranges(u, u + chroma, u + chroma);
    }
    return swapped;
}

std::unique_ptr<MappedReference> MapReference(const std::vector<uint8_t>& bytes,
                                              const std::string& name) {
    const std::string path =
        (std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()) + ".yuv"))
            .string();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return nullptr;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a short write. It
    // also reports errors that show up only when buffered data is flushed.
    if (std::fclose(out) != 0 || !written) {
        return nullptr;
    }
    auto mapped = std::make_unique<MappedReference>();
    std::string why;
    // Mapping is tried only once the file has opened.
    const bool opened = mapped->file.Open(path) == FileOk &&
                        (mapped->sequence = ReferenceSequence::Map(mapped->file, why));
    // On POSIX systems an open or mapped file stays readable after its name is removed, so the
    // result remains usable and no temporary file is left for the caller to delete.
    std::remove(path.c_str());
    return opened ? std::move(mapped) : nullptr;
}
