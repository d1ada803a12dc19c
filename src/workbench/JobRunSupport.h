// What the encoder campaign, the decoding run and the file copy share inside the job.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "codec/CodecStats.h"
#include "workbench/PictureCsv.h"

namespace job_runs {

inline constexpr const char* kConversionDone = "Multi-Media Conversion is done!";

// A reader answers a negative count for a failed read, which is no bytes.
inline int32_t ReadCount(int32_t answer) {
    return answer < 0 ? 0 : answer;
}

// A message the job's texts give for a file it could not open, followed by a line naming
// the file and the host's reason (error, an errno value).
inline std::string NamingTheFile(const std::string& message, const std::string& path, int error) {
    const std::string line = path + ": " + std::strerror(error);
    return message.ends_with('\n') ? message + line : message + "\n" + line;
}

// The PSNR of the one picture between two readings of an accumulator, when it was counted.
inline void SetPictureStats(const CodecStats& before, const CodecStats& after,
                            PictureCsv::Row& row) {
    if (after.frames == before.frames + 1) {
        row.psnrY = after.sumY - before.sumY;
        row.psnrU = after.sumU - before.sumU;
        row.psnrV = after.sumV - before.sumV;
    }
}

}  // namespace job_runs
