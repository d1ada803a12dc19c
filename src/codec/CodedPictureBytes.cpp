/*
 * Splits the consumed stream into pictures by following start codes byte by byte across calls.
 * Each byte is added first and judged afterwards, so the four bytes of a start code are booked
 * before their meaning is known and are moved when they prove to open new headers or a VOP.
 * TakeFor only marks an entry as taken; StartCode drops it later, because the newest entry may
 * still be growing.
 */
#include "codec/CodedPictureBytes.h"

#include <algorithm>

#include "codec/motion/StartCode.h"

namespace {

constexpr uint8_t kVopCode = 0xB6;
constexpr uint8_t kUserDataCode = 0xB2;
constexpr int64_t kPrefixBytes = 3;
// vop_coding_type 2, in the two bits after a VOP start code.
constexpr uint8_t kBVopType = 2;

}  // namespace

void CodedPictureBytes::Consumed(const uint8_t* bytes, size_t count, const uint8_t* ahead,
                                 size_t aheadCount) {
    for (size_t k = 0; k < count; ++k) {
        const uint8_t byte = bytes[k];
        if (counted_ > 0) {
            // A byte counted ahead adds nothing here but still passes the checks below, or the
            // next prefix would be missed.
            --counted_;
        } else if (inVop_) {
            ++read_.back().bytes;
        } else {
            ++leading_;
        }
        if (typeNext_) {
            typeNext_ = false;
            read_.back().b = (byte >> 6) == kBVopType;
        }
        if (codeNext_) {
            codeNext_ = false;
            StartCode(byte);
        }
        window_ = ((window_ << 8) | byte) & 0xFFFFFF;
        codeNext_ = window_ == 0x000001;
    }
    // A prefix that began in the bytes consumed would go unseen in those ahead.
    if (inVop_ && counted_ == 0 && !codeNext_ && (window_ & 0xFF) != 0) {
        counted_ = FindStartCode(ahead, aheadCount, 0);
        read_.back().bytes += static_cast<int64_t>(counted_);
    }
}

void CodedPictureBytes::StartCode(uint8_t code) {
    // User data and the codes inside a VOP belong to what they follow.
    const bool header = code != kUserDataCode && (code >= 0xB0 || code <= 0x2F);
    if (!header) {
        return;
    }
    const int64_t codeBytes = kPrefixBytes + 1;
    if (inVop_) {
        // A VOP of 4 start code bytes and 100 more stands at 108 when the next code is seen; 4 go
        // back, leaving 104, and open the next picture's leading_.
        read_.back().bytes -= codeBytes;
        leading_ = codeBytes;
        inVop_ = false;
    }
    if (code != kVopCode) {
        return;
    }
    while (read_.size() >= kMostWaiting || (!read_.empty() && read_.front().taken)) {
        read_.erase(read_.begin());
    }
    read_.push_back({false, false, leading_});
    leading_ = 0;
    inVop_ = true;
    typeNext_ = true;
}

int64_t CodedPictureBytes::TakeFor(char type) {
    const bool b = type == 'B';
    const auto untaken = [b](const Picture& p) { return !p.taken && p.b == b; };
    Picture* picture = nullptr;
    if (b) {
        const auto found = std::find_if(read_.rbegin(), read_.rend(), untaken);
        picture = found == read_.rend() ? nullptr : &*found;
    } else {
        const auto found = std::find_if(read_.begin(), read_.end(), untaken);
        picture = found == read_.end() ? nullptr : &*found;
    }
    if (picture == nullptr) {
        return 0;
    }
    picture->taken = true;
    return picture->bytes;
}

void CodedPictureBytes::Reset() {
    read_.clear();
    leading_ = 0;
    inVop_ = false;
    // All ones, since zeros would make a first byte of 1 look like a complete prefix.
    window_ = 0xFFFFFF;
    codeNext_ = false;
    typeNext_ = false;
}
