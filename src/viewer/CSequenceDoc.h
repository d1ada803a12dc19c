#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

#include "media/SequenceFormat.h"
#include "media/SourceFile.h"
#include "viewer/CDocument.h"
#include "viewer/ConversionTables.h"

class ProfileStore;
class IUserMessages;

// A raw YUV 4:2:0 sequence file shown one frame at a time. The document never writes its
// file; it keeps it open for its whole life and shares it with processing jobs.
class CSequenceDoc : public CDocument {
    Q_OBJECT

public:
    // The largest picture the document takes: 4096 x 2304 luma samples.
    static constexpr int64_t kMaxLumaSamples = int64_t{4096} * 2304;

    CSequenceDoc(ProfileStore& profile, IUserMessages& messages, QObject* parent = nullptr);

    // Asks for the dimensions, opens the file and shows its first frame.
    bool OnOpenDocument(const QString& path) override;
    void DeleteContents() override;
    bool OnCommand(int command, bool execute) override;

    // Whether a picture of this size can be held: positive, even, and within the buffers.
    static bool AcceptsDimensions(int32_t width, int32_t height);
    // Takes a new format and sizes the buffers for it; false (and nothing changed) for
    // dimensions the document cannot hold. The picture starts black.
    bool SetFormat(const SequenceFormat& format);
    const SequenceFormat& format() const { return format_; }

    bool ReadNextFrame();
    bool SeekFirstFrame();
    void JogForward();
    void JogBackward();
    bool StepForPlayback();
    void RewindToFirstFrame();

    int64_t readPosition() const { return readPosition_; }
    const std::shared_ptr<SourceFile>& sourceFile() const { return sourceFile_; }
    // The current frame as 5:6:5 pixels, bottom row first.
    const std::vector<uint16_t>& displayPicture() const { return display_; }
    // The display picture in the toolkit's top-down 5:6:5 layout, made afresh each call.
    QImage DisplayImage() const;

protected:
    // Records the path and opens the file for reading; false (no window) on failure.
    bool AttachFile(const QString& path);
    ProfileStore& profile() { return profile_; }
    IUserMessages& messages() { return messages_; }

private:
    void ConvertToRgb565();

    ProfileStore& profile_;
    IUserMessages& messages_;
    std::shared_ptr<SourceFile> sourceFile_;
    // 64-bit so that stepping through a file beyond 2 GiB cannot wrap.
    int64_t readPosition_ = 0;
    // Y, then U, then V of the current frame, read in one piece.
    std::vector<uint8_t> frame_;
    std::vector<uint16_t> display_;
    SequenceFormat format_;
    ConversionTables tables_;
};
