#pragma once

#include <cstdint>

#include "media/IFileOps.h"
#include "media/MediaFileType.h"
#include "media/StreamEndpoints.h"

// Appends output samples to a destination that the job opens and closes.
class G_MMFileRender final : public AVFileWriter {
public:
    G_MMFileRender(IFileOps& destination, bool videoOnly);
    ~G_MMFileRender() override;

    bool SetType(MediaFileType fileType);
    bool WriteAudio(const uint8_t* bytes, int32_t count) override;
    bool WriteVideo(const uint8_t* bytes, int32_t count) override;

private:
    bool WriteThrough(const uint8_t* bytes, int32_t count);

    IFileOps& destination_;
    // Unset until SetType, so that nothing is written for a job whose type is still open.
    int32_t fileType_ = -1;
};
