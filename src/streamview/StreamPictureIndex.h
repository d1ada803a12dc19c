#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "codec/motion/StreamHeaders.h"

// One VOP as the index found it, in decoding order.
struct IndexedVop {
    // Where its start code begins and how many bytes it has, up to the next start code.
    int64_t offset = 0;
    int64_t bytes = 0;
    // Where the bytes a decoder must be handed for it begin: the end of the previous VOP,
    // so that headers between two VOPs (a new layer, user data) go with the next one.
    int64_t feedOffset = 0;
    VopType type = VopType::I;
    // The quantiser of its header; 0 when the header does not tell it (not coded, cut short,
    // or a layer whose headers carry complexity estimates or sprite points before it).
    int32_t quant = 0;
    // The layer in force, an index into StreamPictureIndex::layers(); -1 before any.
    int32_t layer = -1;
    // False when its header could not be read; such a VOP is given to no decoder.
    bool headerRead = false;
    // Where its time stamp places it among the pictures the stream was coded from, and for
    // an I-, P- or S-VOP the pictures back to the reference decoded before it (3 in
    // I B B P); as the decoder's prediction mode measures predictions by them.
    int64_t timePosition = 0;
    int64_t forwardDistance = 0;
};

// A video object layer header and the run of headers around it (visual object sequence,
// visual object, user data), which a reader that starts within the stream takes first.
struct IndexedLayer {
    int64_t headersOffset = 0;
    int64_t headersEnd = 0;
    VideoObjectLayer layer;
};

// The pictures of an MPEG-4 Visual elementary stream, found in one pass over its start
// codes without decoding: every VOP's place, size, coding type and quantiser, the layers,
// and the order in which the decoder shows them.
//
// Display order is the decoder's output order, taken from the coding types in the stream:
// a B-VOP is shown as it is decoded, a reference VOP (I, P, S, or N outside packed streams)
// once the next reference has been decoded, and the last one at the end. VOPs before the
// first I-VOP, B-VOPs decoded before two references, and the N-VOPs that packed streams
// put after their packed B-VOPs give no picture, as the decoder gives none for them. A
// VOP whose header cannot be read is listed where it was decoded, so that it can be shown
// as damaged.
class StreamPictureIndex {
public:
    static StreamPictureIndex Build(std::span<const uint8_t> stream);

    const std::vector<IndexedVop>& vops() const { return vops_; }
    const std::vector<IndexedLayer>& layers() const { return layers_; }
    // Display position -> decoding index into vops().
    const std::vector<int32_t>& displayOrder() const { return displayOrder_; }
    int32_t pictureCount() const { return static_cast<int32_t>(displayOrder_.size()); }
    // The display position of a VOP, or none when it gives no picture.
    std::optional<int32_t> DisplayPosition(int32_t vop) const;
    // Whether the stream's user data marks its B-VOPs as packed.
    bool packed() const { return packed_; }
    // Whether the decoder counts the VOP as a reference picture.
    bool IsReference(int32_t vop) const;

    // The I-VOP a decoder that starts afresh has to begin at for the VOP's picture to come
    // out right: the latest one at or before every reference the VOP depends on. None when
    // no I-VOP comes early enough.
    std::optional<int32_t> DecodingStart(int32_t vop) const;
    // The display position of the picture whose time stamp places it at timePosition; none
    // when the stream has no such picture.
    std::optional<int32_t> PictureAtTime(int64_t timePosition) const;
    // The reference VOP a P- or S-VOP's motion points to: the previous reference in
    // decoding order. None for other VOPs and for the first reference.
    std::optional<int32_t> ForwardReference(int32_t vop) const;

private:
    void OrderForDisplay();

    std::vector<IndexedVop> vops_;
    std::vector<IndexedLayer> layers_;
    std::vector<int32_t> displayOrder_;
    std::vector<int32_t> displayOfVop_;
    // For each VOP, the previous reference in decoding order (-1 for none).
    std::vector<int32_t> previousReference_;
    // (time position, display position) of every picture, by time position.
    std::vector<std::pair<int64_t, int32_t>> byTime_;
    bool packed_ = false;
};

// Whether user data text is a DivX-style signature ("DivX503b1393p", "DivX500Build413p")
// that marks packed B-VOPs.
bool MarksPackedBVops(const uint8_t* data, size_t length);
