/*
 * Feeds arbitrary bytes to CCodedMotionReader and aborts as soon as a result breaks one of the
 * rules its callers depend on. The input is read twice, each time with a new reader: once with all
 * remaining bytes offered at each call, once in small chunks. Only the first pass is summed up for
 * the caller.
 */
#include "MotionReaderFuzzEntry.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "codec/motion/CCodedMotionReader.h"

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void CheckResult(const CodedMotionResult& result, size_t length) {
    Require(result.consumed <= length);
    // A VOP that consumed nothing would keep ReadInChunks at the same position forever.
    Require(!result.hasVop || result.consumed > 0);
    Require(!result.hasVop || result.vopOffset < result.consumed);
    if (result.motion.empty()) {
        return;
    }
    // Motion is given only for a P-VOP that was read without a skip reason, and then for the whole
    // picture.
    Require(result.hasVop && result.vopType == VopType::P && result.skipReason.empty());
    Require(result.motion.size() ==
            static_cast<size_t>(result.mbWidth) * static_cast<size_t>(result.mbHeight));
    for (const MacroblockMotion& mb : result.motion) {
        Require((mb.mode >= kModeInter && mb.mode <= kModeIntraQuant) || mb.mode == kModeNotCoded);
    }
    // Starts must rise strictly from 1, since the packet at macroblock 0 is not listed: 12, 30
    // passes, while 0 or 12, 12 aborts.
    int32_t previous = 0;
    for (const int32_t start : result.packetStarts) {
        Require(start > previous && static_cast<size_t>(start) < result.motion.size());
        previous = start;
    }
}

// Reads `size` bytes from `data` as a decoder would be handed them: `nextChunk` answers
// the length of each chunk.
template <typename NextChunk>
MotionReadSummary ReadInChunks(const uint8_t* data, size_t size, NextChunk nextChunk) {
    MotionReadSummary summary;
    CCodedMotionReader reader;
    size_t position = 0;
    while (position < size) {
        // `nextChunk` must not answer zero, or the position would stand still.
        const size_t chunk = std::min(nextChunk(), size - position);
        // A buffer of exactly the chunk's size lets a sanitizer notice reads past its end.
        std::vector<uint8_t> copy(data + position, data + position + chunk);
        const CodedMotionResult result = reader.Read(copy.data(), copy.size());
        CheckResult(result, copy.size());
        summary.vops += result.hasVop ? 1u : 0u;
        summary.picturesWithMotion += result.motion.empty() ? 0u : 1u;
        summary.picturesSkipped += result.skipReason.empty() ? 0u : 1u;
        // A chunk without a VOP is used up whole; otherwise reading resumes after the VOP.
        position += result.hasVop ? result.consumed : chunk;
    }
    return summary;
}

}  // namespace

MotionReadSummary ReadMotionOfAnyBytes(const uint8_t* data, size_t size) {
    const MotionReadSummary whole = ReadInChunks(data, size, [size]() { return size; });
    // The first byte seeds the chunk lengths, so the same input is cut the same way each time,
    // into pieces of 1 to 512 bytes.
    uint32_t state = size > 0 ? data[0] : 0;
    ReadInChunks(data, size, [&state]() {
        state = state * 1103515245u + 12345u;
        return static_cast<size_t>(1 + (state >> 16) % 512);
    });
    return whole;
}
