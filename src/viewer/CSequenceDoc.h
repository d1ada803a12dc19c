#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "media/SequenceFormat.h"
#include "media/SequenceLayout.h"
#include "media/SourceFile.h"
#include "media/Y4mSource.h"
#include "viewer/CDocument.h"
#include "viewer/ConversionTables.h"

class ProfileStore;
class IUserMessages;

// A raw YUV 4:2:0 or .y4m sequence file shown one frame at a time. The document never
// writes its file; it keeps it open for its whole life and shares it with processing jobs.
// A .y4m file tells its own size; a raw file's size is asked for, pre-filled with what
// its name tells.
class CSequenceDoc : public CDocument {
    Q_OBJECT

public:
    // The largest picture the document takes: 4096 x 2304 luma samples.
    static constexpr int64_t kMaxLumaSamples = int64_t{4096} * 2304;

    CSequenceDoc(ProfileStore& profile, IUserMessages& messages, QObject* parent = nullptr);

    // Asks for the dimensions (or reads them from a .y4m header), opens the file and shows
    // its first frame; bytes left over after the last whole picture are pointed out.
    bool OnOpenDocument(const QString& path) override;
    // Asks for new dimensions, starting from the current ones, and reads the file at the
    // new size, at the same picture when the file still has it. False when cancelled.
    bool ChangeSize();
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

    // Shows picture k (from 0) and redraws; false, with nothing changed, when the file has
    // no such picture.
    bool GoToPicture(int64_t k);
    // Reads picture k's Y, U and V planes into picture without moving the document.
    bool ReadPicture(int64_t k, std::vector<uint8_t>& picture) const;
    // The picture shown, from 0; -1 before the first has been read.
    int64_t currentPicture() const;
    int64_t pictureCount() const;
    int64_t fileLength() const;
    // Bytes after the last whole picture of the current size.
    int64_t leftoverBytes() const;
    const SequenceLayout& layout() const { return layout_; }
    // The header of a .y4m document; none for a raw one.
    const Y4mHeader* y4mHeader() const { return y4m_ ? &y4m_->header : nullptr; }
    // The current picture's Y, then U, then V plane.
    const std::vector<uint8_t>& picture() const { return frame_; }
    IUserMessages& messages() { return messages_; }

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

signals:
    // The picture shown changed (a step, a rewind, a jump, playback).
    void PictureChanged(CSequenceDoc* document);

private:
    void ConvertToRgb565();
    bool OpenY4m(const QString& path);
    // Runs the dimensions dialog, showing size when there is one (otherwise what the
    // profile remembers); the chosen format, or none on cancel.
    std::optional<SequenceFormat> AskDimensions(std::optional<FrameGeometry> size);
    void PointOutLeftover();

    ProfileStore& profile_;
    IUserMessages& messages_;
    std::shared_ptr<SourceFile> sourceFile_;
    // 64-bit so that stepping through a file beyond 2 GiB cannot wrap.
    int64_t readPosition_ = 0;
    // Y, then U, then V of the current frame, read in one piece.
    std::vector<uint8_t> frame_;
    std::vector<uint16_t> display_;
    SequenceFormat format_;
    SequenceLayout layout_;
    std::optional<Y4mSource> y4m_;
    ConversionTables tables_;
};
