/*
 * Gives the decoded picture of any VOP by running the library's decoder from a suitable start and
 * matching what comes out with what went in. PictureOfVop looks among the kept pictures first,
 * then continues the running session or starts another, and feeds VOPs until the wanted one is
 * kept. FeedNext queues the VOPs the library is due to show, Deliver takes them off that queue as
 * pictures appear, and Keep stores pictures and failures alike. A session that cannot continue
 * says why in broken, which ends the loops.
 */
#include "streamview/StreamPictureDecoder.h"

#include <algorithm>

namespace {

// Decoded pictures kept for stepping back: as many as fit this budget, and at least a GOP's
// worth of small ones.
constexpr size_t kKeptBytes = size_t{160} << 20;
constexpr size_t kLeastKept = 8;

// The library's type number for each coding type; N-VOPs come out under the type of the
// reference they repeat.
int32_t LibraryType(VopType type) {
    switch (type) {
        case VopType::I:
            return XVID_TYPE_IVOP;
        case VopType::P:
            return XVID_TYPE_PVOP;
        case VopType::B:
            return XVID_TYPE_BVOP;
        case VopType::S:
            return XVID_TYPE_SVOP;
        case VopType::N:
            break;
    }
    return 0;
}

}  // namespace

// Pictures of 622,080 bytes (720 x 576 in 4:2:0) give a capacity of 167,772,160 / 622,080 = 269;
// above 20 MiB a picture, the minimum of 8 takes over. The inner max avoids a division by zero for
// an empty size.
StreamPictureDecoder::StreamPictureDecoder(std::span<const uint8_t> stream,
                                           const StreamPictureIndex& index, FrameGeometry size)
    : stream_(stream),
      index_(index),
      size_(size),
      pictureBytes_(static_cast<size_t>(size.frameSize())),
      capacity_(std::max(kLeastKept, kKeptBytes / std::max<size_t>(pictureBytes_, 1))),
      output_(static_cast<size_t>(DecodedPictureBytes(size, size.width))) {}

StreamPictureDecoder::~StreamPictureDecoder() {
    CloseSession();
}

void StreamPictureDecoder::CloseSession() {
    if (session_ != nullptr && session_->open) {
        session_->filter.CloseDecoder();
    }
    session_.reset();
}

void StreamPictureDecoder::StartSession(int32_t start) {
    CloseSession();
    session_ = std::make_unique<Session>();
    Session& session = *session_;
    XvidSettings settings;
    settings.width = size_.width;
    settings.height = size_.height;
    session.filter.SetSettings(settings);
    session.open = session.filter.OpenDecoder() == 0;
    session.start = start;
    session.next = start;
    ++decodersStarted_;
    if (!session.open) {
        session.broken = "the decoder could not be started";
        return;
    }
    // A decoder that starts within the stream takes the layer's headers first.
    const IndexedVop& first = index_.vops()[static_cast<size_t>(start)];
    if (first.layer >= 0) {
        const IndexedLayer& layer = index_.layers()[static_cast<size_t>(first.layer)];
        // The -1 marks bytes that belong to no VOP, so the B-VOP step at the end of Decode is
        // passed over.
        Decode(stream_.data() + layer.headersOffset, layer.headersEnd - layer.headersOffset, -1);
    }
}

// Feeds the bytes in as many calls as the library needs, since one call may consume only part of
// them, as when headers precede a VOP. False means that the library refused the data or the
// picture size changed; only the latter also sets broken.
bool StreamPictureDecoder::Decode(const uint8_t* bytes, int64_t length, int32_t vop) {
    Session& session = *session_;
    bool delivered = false;
    while (length > 0 && session.broken.empty()) {
        xvid_dec_stats_t stats{};
        const auto piece = static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX));
        const int32_t result = session.filter.DecodeFrame(bytes, output_.data(), piece, &stats);
        // output_ was allocated for size_ alone, so the session ends at a layer of another size.
        if (stats.type == XVID_TYPE_VOL &&
            (stats.data.vol.width != size_.width || stats.data.vol.height != size_.height)) {
            session.broken = "the stream changes its picture size to " +
                             std::to_string(stats.data.vol.width) + " x " +
                             std::to_string(stats.data.vol.height) + " before this picture";
            return false;
        }
        if (result < 0) {
            return false;
        }
        // Picture types are above 0; the library reports a layer header or no output with values
        // that are not.
        if (stats.type > 0) {
            Deliver(stats.type);
            delivered = true;
        }
        // The cap keeps length from going negative should the library report more bytes than it
        // was given, and the test for 0 stops a loop that would make no progress.
        const int64_t consumed = std::min<int64_t>(result, length);
        if (consumed == 0) {
            break;
        }
        bytes += consumed;
        length -= consumed;
    }
    // The library shows nothing for a B-VOP it cannot predict (a broken time stamp).
    if (!delivered && vop >= 0 && !session.expected.empty() && session.expected.back().vop == vop &&
        index_.vops()[static_cast<size_t>(vop)].type == VopType::B) {
        // Left in the queue, this entry would be matched with the next picture to come out, and
        // those after it would be shifted by one.
        session.expected.pop_back();
        Keep(vop, {nullptr, "the decoder gives no picture for this B-VOP"});
    }
    return true;
}

void StreamPictureDecoder::FeedNext() {
    Session& session = *session_;
    // Advanced before any return, so a damaged VOP cannot hold up the loop in PictureOfVop.
    const int32_t vop = session.next++;
    const IndexedVop& coded = index_.vops()[static_cast<size_t>(vop)];
    if (!coded.headerRead) {
        Keep(vop, {nullptr, "the VOP header is damaged"});
        return;
    }
    // What the decoder will show for this VOP, in the order it shows it.
    if (coded.type == VopType::B) {
        // References come out one step late, B-VOPs at once. For I0 P3 B1 B2 P6, P3 queues I0, B1
        // and B2 queue themselves, and P6 queues P3. Started at I0 and followed directly by two
        // B-VOPs, the first finds counted 1 and queues nothing; the second finds 2 but a single
        // reference, so it is queued as not whole.
        if (session.counted >= 2) {
            session.expected.push_back({vop, session.references >= 2});
        }
        ++session.counted;
    } else if (index_.IsReference(vop) && (session.counted > 0 || coded.type == VopType::I)) {
        if (session.held) {
            session.expected.push_back({*session.held, true});
        }
        session.held = vop;
        ++session.references;
        ++session.counted;
    }
    // StartSession has already fed the headers before the start VOP. With offset 1000, 200 bytes
    // and feedOffset 960, a start VOP feeds 200 bytes from 1000, any other 240 from 960.
    const int64_t from = vop == session.start ? coded.offset : coded.feedOffset;
    ++vopsDecoded_;
    // A broken session is not recorded against this VOP, since a kept failure would be returned
    // again without a new attempt.
    if (!Decode(stream_.data() + from, coded.offset + coded.bytes - from, vop) &&
        session.broken.empty()) {
        // Nothing of it was decoded: neither it nor what it would have shown comes out.
        Keep(vop, {nullptr, "the decoder refused this VOP"});
    }
}

void StreamPictureDecoder::Deliver(int32_t libraryType) {
    Session& session = *session_;
    Expected next{};
    if (!session.expected.empty()) {
        next = session.expected.front();
        session.expected.pop_front();
    } else if (session.held) {
        // A low-delay stream, or the end of the stream: the latest reference comes out
        // before another reference has followed it.
        next = {*session.held, true};
        // Cleared so that FeedNext does not queue the same reference again when the next one
        // arrives.
        session.held.reset();
    } else {
        return;
    }
    // Moves on even if the picture is turned down below: this session will not show it again, so
    // PictureOfVop has to start another one for it.
    session.lastDelivered =
        std::max(session.lastDelivered, index_.DisplayPosition(next.vop).value_or(-1));
    const VopType type = index_.vops()[static_cast<size_t>(next.vop)].type;
    if (LibraryType(type) != 0 && LibraryType(type) != libraryType) {
        Keep(next.vop, {nullptr, "the decoder put out another picture than this one here"});
        return;
    }
    if (!next.whole) {
        // Its references lie before this decoder's start; a decoder that starts earlier
        // gives it whole.
        return;
    }
    // Copied because the next decode overwrites output_; shared so that a returned picture
    // outlives its removal from kept_.
    auto planes = std::make_shared<std::vector<uint8_t>>(
        output_.begin(), output_.begin() + static_cast<ptrdiff_t>(pictureBytes_));
    Keep(next.vop, {std::move(planes), {}});
}

// kept_ and recency_ hold the same VOPs, the latest used in front, and each entry carries its own
// list position. An existing entry is removed from both first, so a VOP never appears twice.
void StreamPictureDecoder::Keep(int32_t vop, StreamPicture picture) {
    if (const auto found = kept_.find(vop); found != kept_.end()) {
        recency_.erase(found->second.second);
        kept_.erase(found);
    }
    recency_.push_front(vop);
    kept_.emplace(vop, std::make_pair(std::move(picture), recency_.begin()));
    while (kept_.size() > capacity_) {
        kept_.erase(recency_.back());
        recency_.pop_back();
    }
}

// A hit also moves the VOP to the front. The pointer serves only until Keep removes the entry, so
// callers copy the picture at once.
const StreamPicture* StreamPictureDecoder::Kept(int32_t vop) {
    const auto found = kept_.find(vop);
    if (found == kept_.end()) {
        return nullptr;
    }
    recency_.splice(recency_.begin(), recency_, found->second.second);
    return &found->second.first;
}

StreamPicture StreamPictureDecoder::Picture(int32_t display) {
    if (display < 0 || display >= index_.pictureCount()) {
        return {nullptr, "there is no such picture"};
    }
    return PictureOfVop(index_.displayOrder()[static_cast<size_t>(display)]);
}

StreamPicture StreamPictureDecoder::PictureOfVop(int32_t vop) {
    if (const StreamPicture* kept = Kept(vop)) {
        return *kept;
    }
    const std::optional<int32_t> display = index_.DisplayPosition(vop);
    if (!display) {
        return {nullptr, "this VOP gives no picture"};
    }
    const IndexedVop& coded = index_.vops()[static_cast<size_t>(vop)];
    if (!coded.headerRead) {
        return {nullptr, "the VOP header is damaged"};
    }
    if (coded.layer < 0 ||
        index_.layers()[static_cast<size_t>(coded.layer)].layer.width != size_.width ||
        index_.layers()[static_cast<size_t>(coded.layer)].layer.height != size_.height) {
        return {nullptr, "this picture is of another size than the stream's first"};
    }
    const std::optional<int32_t> start = index_.DecodingStart(vop);
    if (!start) {
        return {nullptr, "no I-VOP comes before this picture's references"};
    }
    // Going on costs less than starting again once the running decoder is past the start
    // and has not yet shown the picture.
    const bool goOn = session_ != nullptr && session_->broken.empty() &&
                      *display > session_->lastDelivered && session_->next >= *start;
    // With lastDelivered 10 and next 14, display position 12 with start 0 goes on. Position 8 was
    // already passed and needs a new session, and so does a picture with start 24, which spares
    // decoding 14 to 23.
    if (!goOn) {
        StartSession(*start);
    }
    const auto total = static_cast<int32_t>(index_.vops().size());
    while (Kept(vop) == nullptr && session_->broken.empty()) {
        if (session_->next < total) {
            FeedNext();
        } else if (!session_->ended) {
            // A null buffer with length -1 asks the library for a picture it still holds back,
            // such as the last reference. The flag limits this to once a session; the next pass
            // then leaves the loop.
            session_->ended = true;
            xvid_dec_stats_t stats{};
            if (session_->filter.DecodeFrame(nullptr, output_.data(), -1, &stats) >= 0 &&
                stats.type > 0) {
                Deliver(stats.type);
            }
        } else {
            break;
        }
    }
    if (const StreamPicture* kept = Kept(vop)) {
        return *kept;
    }
    std::string why =
        session_->broken.empty() ? "the decoder gave no picture for this VOP" : session_->broken;
    return {nullptr, std::move(why)};
}
