#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "viewer/CSequenceDoc.h"

// An MPEG-4 elementary stream held open for a processing job; the MPEG-4 video of an MP4
// or AVI container is held as that stream. It is not decoded: stepping
// reads the stream's bytes as consecutive 352 x 288 4:2:0 frames.
class CMPEG4Doc : public CSequenceDoc {
    Q_OBJECT

public:
    CMPEG4Doc(ProfileStore& profile, IUserMessages& messages, QObject* parent = nullptr);

    // Opens the stream without asking anything and without reading a frame; a container of
    // another codec is refused with a message.
    bool OnOpenDocument(const QString& path) override;

    // The whole stream (a container's video track as the elementary stream), followed by
    // the decoder's input padding; none, with the user told, when it cannot be read.
    std::optional<std::vector<uint8_t>> ReadWholeStream();
};
