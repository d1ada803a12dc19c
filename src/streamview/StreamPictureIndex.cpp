/*
 * Scans an MPEG-4 Visual stream's start codes once and works out which picture the decoder shows
 * at which position, decoding nothing. Build walks the bytes in order and carries the version id,
 * the display clock and the open run of headers from one start code to the next, so each VOP is
 * read under the layer in force at its place. OrderForDisplay then replays the decoder's output
 * rules over the finished VOP list and fills the lookup tables. The queries read those tables, so
 * they give answers only after Build has run.
 */
#include "streamview/StreamPictureIndex.h"

#include <algorithm>

#include "codec/motion/MotionBitReader.h"
#include "codec/motion/StartCode.h"
#include "codec/motion/VopDisplayClock.h"

namespace {

constexpr uint8_t kVisualObjectSequenceStart = 0xB0;

// The quantiser of an I- or B-VOP header, read past the fields before it; 0 where the
// layer puts fields there that are not followed (shapes, complexity estimates, NEWPRED).
int32_t IntraOrBidirectionalQuant(MotionBitReader& bits, const VideoObjectLayer& layer,
                                  VopType type) {
    if (layer.shape != kShapeRectangular || layer.pComplexityBytes > 0 || layer.newpred) {
        return 0;
    }
    // The skips follow the order of the fields in the bitstream and start where ReadVopHeader
    // stopped; leaving one out would shift the quantiser read.
    if (type == VopType::I && layer.reducedResolution) {
        bits.Skip(1);  // vop_reduced_resolution
    }
    bits.Skip(3);  // intra_dc_vlc_thr
    if (layer.interlaced) {
        bits.Skip(2);  // top_field_first, alternate_vertical_scan_flag
    }
    // Exhausted is asked after the read, so a header that ends inside the quantiser gives 0. A
    // coded 0 is raised to 1, since 0 means that the header does not tell it.
    const auto quant = static_cast<int32_t>(bits.Read(static_cast<unsigned>(layer.quantBits)));
    return bits.Exhausted() ? 0 : std::max(quant, 1);
}

// Reads the coding type and quantiser of a VOP after its start code; false when the
// header is cut short.
bool ReadVopSummary(const uint8_t* payload, size_t length, const VideoObjectLayer& layer,
                    VopDisplayClock& clock, IndexedVop& vop) {
    MotionBitReader bits(payload, length);
    VopHeader header;
    if (!ReadVopHeader(bits, layer, header)) {
        return false;
    }
    // The clock is shared by the VOPs of the stream, so they have to reach it in decoding order. A
    // VOP with an unreadable header returns above and is not placed.
    const VopPlacement placement = clock.Place(header.stamp);
    vop.timePosition = placement.position;
    vop.forwardDistance = placement.forwardDistance;
    vop.type = header.type;
    if (header.type == VopType::P) {
        vop.quant = header.quant;
    } else if (header.type == VopType::I || header.type == VopType::B) {
        vop.quant = IntraOrBidirectionalQuant(bits, layer, header.type);
    }
    return true;
}

}  // namespace

// Matches the text up to its first zero byte, piece by piece. "DivX503b1393p" passes as "DivX",
// 503, "b", 1393, 'p'; without the final 'p' it fails.
bool MarksPackedBVops(const uint8_t* data, size_t length) {
    const size_t end = static_cast<size_t>(std::find(data, data + length, 0) - data);
    size_t at = 0;
    // Moves on only after a full match, so when "Build" fails, "b" is tried at the same place.
    const auto take = [&](const char* text) {
        size_t k = 0;
        while (text[k] != 0 && at + k < end && data[at + k] == static_cast<uint8_t>(text[k])) {
            ++k;
        }
        if (text[k] != 0) {
            return false;
        }
        at += k;
        return true;
    };
    const auto digits = [&] {
        const size_t first = at;
        while (at < end && data[at] >= '0' && data[at] <= '9') {
            ++at;
        }
        return at > first;
    };
    if (!take("DivX") || !digits()) {
        return false;
    }
    if (!take("Build") && !take("b")) {
        return false;
    }
    return digits() && at < end && data[at] == 'p';
}

StreamPictureIndex StreamPictureIndex::Build(std::span<const uint8_t> stream) {
    StreamPictureIndex index;
    const uint8_t* data = stream.data();
    const size_t length = stream.size();
    int32_t verId = 1;
    VopDisplayClock clock;
    // Where the run of headers since the latest VOP begins, or none inside no such run.
    std::optional<size_t> headersStart;
    size_t previousVopEnd = 0;
    // A start code takes four bytes, so the loop ends when fewer are left. Each unit runs to the
    // next start code, which is where the following round begins.
    for (size_t start = FindStartCode(data, length, 0); start + 4 <= length;) {
        const size_t payload = start + 4;
        const size_t end = FindStartCode(data, length, payload);
        const uint8_t code = data[start + 3];
        MotionBitReader bits(data + payload, end - payload);
        if (code == kVopStart) {
            // The first VOP after a layer header closes that layer's run of headers; headersEnd 0
            // marks a run still open.
            if (headersStart && !index.layers_.empty() && index.layers_.back().headersEnd == 0) {
                index.layers_.back().headersEnd = static_cast<int64_t>(start);
            }
            headersStart.reset();
            IndexedVop vop;
            vop.offset = static_cast<int64_t>(start);
            vop.bytes = static_cast<int64_t>(end - start);
            // With one VOP ending at byte 500 and the next starting at 540, feedOffset is 500, so
            // the 40 bytes of headers between them go along with the second.
            vop.feedOffset = static_cast<int64_t>(previousVopEnd);
            vop.layer = static_cast<int32_t>(index.layers_.size()) - 1;
            vop.headerRead =
                vop.layer >= 0 &&
                ReadVopSummary(data + payload, end - payload,
                               index.layers_[static_cast<size_t>(vop.layer)].layer, clock, vop);
            index.vops_.push_back(vop);
            previousVopEnd = end;
        } else {
            if (!headersStart) {
                headersStart = start;
            }
            if (code >= kVideoObjectLayerFirst && code <= kVideoObjectLayerLast) {
                VideoObjectLayer layer;
                if (ReadVideoObjectLayer(bits, verId, layer)) {
                    // The run starts at its first header, not at the layer's own start code, so
                    // that the sequence and object headers before it are included.
                    index.layers_.push_back({static_cast<int64_t>(*headersStart), 0, layer});
                    clock.StartLayer(layer, data + start, length - start);
                }
            } else if (code == kGroupOfVopStart) {
                if (const std::optional<int32_t> seconds = ReadGroupOfVopSeconds(bits)) {
                    clock.StartGroup(*seconds);
                }
            } else if (code == kVisualObjectStart) {
                ReadVisualObject(bits, verId);
            } else if (code == kVisualObjectSequenceStart) {
                // A new sequence falls back to version 1 until a visual object header says
                // otherwise; the layer header is parsed by this value.
                verId = 1;
            } else if (code == kUserDataStart && MarksPackedBVops(data + payload, end - payload)) {
                index.packed_ = true;
            }
        }
        start = end;
    }
    // A layer that no VOP has closed extends to the end of the stream.
    for (IndexedLayer& layer : index.layers_) {
        if (layer.headersEnd == 0) {
            layer.headersEnd = static_cast<int64_t>(length);
        }
    }
    index.OrderForDisplay();
    return index;
}

// The caller must pass a valid index, as it is not checked here.
bool StreamPictureIndex::IsReference(int32_t vop) const {
    const IndexedVop& v = vops_[static_cast<size_t>(vop)];
    if (!v.headerRead || v.type == VopType::B) {
        return false;
    }
    return v.type != VopType::N || !packed_;
}

// Holds each reference back until the next one arrives. Decoded as I0 P1 B2 B3 P4, the stream is
// shown as 0, 2, 3, 1, 4, and the previous references come out as -1, 0, 1, 1, 1.
void StreamPictureIndex::OrderForDisplay() {
    const auto count = static_cast<int32_t>(vops_.size());
    displayOfVop_.assign(vops_.size(), -1);
    previousReference_.assign(vops_.size(), -1);
    std::optional<int32_t> held;
    int32_t lastReference = -1;
    // Pictures the decoder has counted, B-VOPs included: it shows a B-VOP only from the
    // third on.
    int32_t decoded = 0;
    const auto show = [this](int32_t vop) {
        displayOfVop_[static_cast<size_t>(vop)] = static_cast<int32_t>(displayOrder_.size());
        displayOrder_.push_back(vop);
    };
    for (int32_t k = 0; k < count; ++k) {
        const IndexedVop& vop = vops_[static_cast<size_t>(k)];
        // Stored before this VOP can become lastReference, so that no VOP names itself; skipped
        // VOPs get their entry too.
        previousReference_[static_cast<size_t>(k)] = lastReference;
        if (!vop.headerRead) {
            if (decoded > 0) {
                show(k);
            }
            continue;
        }
        if (decoded == 0 && vop.type != VopType::I) {
            continue;
        }
        if (vop.type == VopType::B) {
            // A B-VOP straight after the first I-VOP is not shown but raises the count to 2, so
            // another B-VOP after it is shown.
            if (decoded >= 2) {
                show(k);
            }
            ++decoded;
            continue;
        }
        if (!IsReference(k)) {
            continue;
        }
        if (held) {
            show(*held);
        }
        held = k;
        lastReference = k;
        ++decoded;
    }
    if (held) {
        show(*held);
    }
    // VOPs with unread headers stay out: their time position is still the default 0 and would pass
    // for a real one.
    for (size_t position = 0; position < displayOrder_.size(); ++position) {
        const IndexedVop& vop = vops_[static_cast<size_t>(displayOrder_[position])];
        if (vop.headerRead) {
            byTime_.emplace_back(vop.timePosition, static_cast<int32_t>(position));
        }
    }
    // The stable sort keeps pictures of equal time in display order, so PictureAtTime finds the
    // one shown first.
    std::stable_sort(byTime_.begin(), byTime_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::optional<int32_t> StreamPictureIndex::PictureAtTime(int64_t timePosition) const {
    const auto found = std::lower_bound(
        byTime_.begin(), byTime_.end(), timePosition,
        [](const std::pair<int64_t, int32_t>& entry, int64_t time) { return entry.first < time; });
    if (found == byTime_.end() || found->first != timePosition) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<int32_t> StreamPictureIndex::DisplayPosition(int32_t vop) const {
    if (vop < 0 || static_cast<size_t>(vop) >= displayOfVop_.size() ||
        displayOfVop_[static_cast<size_t>(vop)] < 0) {
        return std::nullopt;
    }
    return displayOfVop_[static_cast<size_t>(vop)];
}

// The previous reference is recorded for VOPs of every type, so the type has to be tested before
// it is given out.
std::optional<int32_t> StreamPictureIndex::ForwardReference(int32_t vop) const {
    if (vop < 0 || static_cast<size_t>(vop) >= vops_.size()) {
        return std::nullopt;
    }
    const VopType type = vops_[static_cast<size_t>(vop)].type;
    const int32_t previous = previousReference_[static_cast<size_t>(vop)];
    if ((type != VopType::P && type != VopType::S) || previous < 0) {
        return std::nullopt;
    }
    return previous;
}

// For I0 P1 P2 I3 B4, the B-VOP's references are 3 and 2. The search therefore starts at 2 and
// gives 0, as a start at 3 would lack the older reference.
std::optional<int32_t> StreamPictureIndex::DecodingStart(int32_t vop) const {
    if (vop < 0 || static_cast<size_t>(vop) >= vops_.size()) {
        return std::nullopt;
    }
    // A B-VOP needs both references before it; the older is the earliest it depends on.
    int32_t needed = vop;
    if (vops_[static_cast<size_t>(vop)].type == VopType::B) {
        const int32_t newer = previousReference_[static_cast<size_t>(vop)];
        needed = newer < 0 ? -1 : previousReference_[static_cast<size_t>(newer)];
        if (needed < 0) {
            return std::nullopt;
        }
    }
    for (int32_t k = needed; k >= 0; --k) {
        // An unread header leaves the type at its default, I, so headerRead must be tested as
        // well. An I-VOP asked about itself is found in the first round.
        const IndexedVop& candidate = vops_[static_cast<size_t>(k)];
        if (candidate.headerRead && candidate.type == VopType::I) {
            return k;
        }
    }
    return std::nullopt;
}
