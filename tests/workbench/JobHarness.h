#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "workbench/HandoverOf.h"
#include "workbench/JobRecorders.h"
#include "workbench/ProcessingJob.h"
#include "workbench/SampleSequence.h"
#include "workbench/TempProfile.h"

// What the job tests share: their picture size, the windows' type tags, and the message
// of a Start whose every run succeeded.
constexpr FrameGeometry kQcif{176, 144};
constexpr const char* kYuv = "VIDEO_YUV_FILE";
constexpr const char* kMp4 = "VIDEO_MP4U_FILE";
constexpr const char* kDone = "Multi-Media Conversion is done!";

// One job over a source file, with a profile and a front end of its own.
class JobHarness {
public:
    // A job opened from a window that shows `sourcePath` with the given tag and size.
    JobHarness(TempProfile& profile, const std::string& sourcePath, const std::string& tag,
               FrameGeometry geometry = {})
        : handover_(HandoverOf(sourcePath, tag, geometry)) {
        job = std::make_unique<ProcessingJob>(frontEnd.Ports(), profile.overlay, handover_);
        job->OnInitialUpdate();
    }

    // What the selection dialogs do for their first entry, then the confirmation.
    void ChooseEncoder() {
        SelectMpeg4Encoder(job->selection());
        job->OnSettingConfirmed();
    }
    void ChooseDecoder() {
        SelectMpeg4Decoder(job->selection());
        job->OnSettingConfirmed();
    }

    // Log lines from the first one equal to `from`, or all when it is empty.
    std::vector<std::string> LinesFrom(const std::string& from = {}) const {
        const auto& lines = frontEnd.log.lines;
        auto start = from.empty() ? lines.begin() : std::find(lines.begin(), lines.end(), from);
        return {start, lines.end()};
    }
    bool Logged(const std::string& line) const {
        const auto& lines = frontEnd.log.lines;
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    const std::vector<std::string>& Messages() const { return frontEnd.messages.messages; }

    RecordingFrontEnd frontEnd;
    std::unique_ptr<ProcessingJob> job;

private:
    SourceHandover handover_;
};

inline int64_t FileBytes(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    return info.exists() ? info.size() : -1;
}

inline QByteArray FileContent(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
