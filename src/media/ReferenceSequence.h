#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "media/FrameGeometry.h"
#include "media/SequenceLayout.h"
#include "media/SourceFile.h"

// The sequence a decoding run measures its pictures against, mapped into memory so that
// any picture is at hand by its display position, at no cost for the pictures never
// asked for: a prediction stands for a picture several places ahead of the one decoded,
// and with B-VOPs pictures are decoded out of their display order. A raw 4:2:0 file takes
// the size of the stream's pictures; a .y4m file is read at its header's size only, with
// every FRAME line as long as the first.
class ReferenceSequence {
public:
    // Maps the whole open file, which must be a regular file. On failure answers none and
    // sets error to a sentence saying why.
    static std::optional<ReferenceSequence> Map(SourceFile& file, std::string& error);

    ReferenceSequence(const ReferenceSequence&) = delete;
    ReferenceSequence& operator=(const ReferenceSequence&) = delete;
    ReferenceSequence(ReferenceSequence&& other) noexcept;
    ReferenceSequence& operator=(ReferenceSequence&& other) noexcept;
    ~ReferenceSequence();

    // Picture k's Y, U and V planes, rows without gaps; null when the file holds no whole
    // picture k of this size (k out of range, a .y4m of another size, a FRAME line that
    // differs).
    const uint8_t* Picture(int64_t k, FrameGeometry geometry) const;
    // Lets the pages of the pictures before picture k go from the process's memory, so that
    // a long reference does not stay resident behind the run. Only a hint: a picture asked
    // for again is read anew from the file, which it is mapped from unchanged.
    void ReleaseBefore(int64_t k, FrameGeometry geometry) const;

private:
    ReferenceSequence() = default;
    void Release();

    const uint8_t* bytes_ = nullptr;
    size_t length_ = 0;
    // Bytes from the start already let go.
    mutable size_t released_ = 0;
    // A .y4m file's header size and layout.
    std::optional<FrameGeometry> y4mGeometry_;
    SequenceLayout y4mLayout_;
};
