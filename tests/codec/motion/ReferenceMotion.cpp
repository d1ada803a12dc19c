/*
 * Decodes an MPEG-4 elementary stream with libavcodec and gathers the motion vectors of its P
 * pictures. A parser cuts the bytes into packets, the decoder turns packets into frames, and
 * CollectVectors copies the vectors out of each P frame's side data. The deleters let the early
 * returns leave without freeing by hand.
 */
#include "ReferenceMotion.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/motion_vector.h>
}

#include <memory>

namespace {

struct CodecContextDeleter {
    // The libavcodec call wants the address of a pointer so that it can null it; here that is the
    // parameter, a copy of the one unique_ptr held.
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct ParserDeleter {
    void operator()(AVCodecParserContext* parser) const { av_parser_close(parser); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

ReferencePicture CollectVectors(const AVFrame& frame) {
    ReferencePicture picture;
    const AVFrameSideData* side = av_frame_get_side_data(&frame, AV_FRAME_DATA_MOTION_VECTORS);
    if (side == nullptr) {
        return picture;
    }
    // Set even when the side data holds no vectors, which keeps an empty list apart from no side
    // data.
    picture.exported = true;
    const auto* vectors = reinterpret_cast<const AVMotionVector*>(side->data);
    const size_t count = side->size / sizeof(AVMotionVector);
    for (size_t i = 0; i < count; ++i) {
        const AVMotionVector& v = vectors[i];
        ReferenceVector out;
        out.mbColumn = v.dst_x / 16;
        out.mbRow = v.dst_y / 16;
        out.width = v.w;
        out.height = v.h;
        // The offset inside the macroblock picks the block. An 8-wide vector at (28, 20) lies in
        // column 1, row 1; 28 % 16 = 12 gives right = 1 and 20 % 16 = 4 gives lower = 0, so it is
        // block 1. Wider vectors use only the vertical half.
        const int right = (v.dst_x % 16) >= 8 ? 1 : 0;
        const int lower = (v.dst_y % 16) >= 8 ? 1 : 0;
        out.block = v.w == 8 ? right + 2 * lower : lower;
        out.x = v.motion_x;
        out.y = v.motion_y;
        picture.vectors.push_back(out);
    }
    return picture;
}

}  // namespace

std::vector<ReferencePicture> DecodeReferenceMotion(const std::vector<uint8_t>& stream,
                                                    std::string& error) {
    std::vector<ReferencePicture> pictures;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG4);
    std::unique_ptr<AVCodecContext, CodecContextDeleter> context(avcodec_alloc_context3(codec));
    std::unique_ptr<AVCodecParserContext, ParserDeleter> parser(av_parser_init(codec->id));
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    if (!context || !parser || !frame || !packet) {
        error = "libavcodec could not be set up";
        return {};
    }
    // Must be set before the decoder is opened; without this flag the frames carry no vectors.
    context->flags2 |= AV_CODEC_FLAG2_EXPORT_MVS;
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) {
        error = "libavcodec could not open its MPEG-4 decoder";
        return {};
    }
    auto drain = [&]() {
        while (avcodec_receive_frame(context.get(), frame.get()) == 0) {
            // B pictures change the output order, but not the order of the P pictures among
            // themselves.
            if (frame->pict_type == AV_PICTURE_TYPE_P) {
                pictures.push_back(CollectVectors(*frame));
            }
            av_frame_unref(frame.get());
        }
    };
    const uint8_t* data = stream.data();
    int remaining = static_cast<int>(stream.size());
    bool flushing = false;
    while (!flushing) {
        // The parser holds a picture back until it sees the next one begin, so one more pass with
        // no bytes left makes it give out the last.
        flushing = remaining == 0;
        const int used = av_parser_parse2(parser.get(), context.get(), &packet->data, &packet->size,
                                          data, remaining, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        data += used;
        remaining -= used;
        if (packet->size > 0) {
            if (avcodec_send_packet(context.get(), packet.get()) < 0) {
                error = "libavcodec rejected a packet";
                // Pictures gathered before the rejected packet are dropped too.
                return {};
            }
            drain();
        }
    }
    // A null packet tells the decoder that the stream has ended, so that it releases the frames it
    // still delays.
    avcodec_send_packet(context.get(), nullptr);
    drain();
    return pictures;
}
