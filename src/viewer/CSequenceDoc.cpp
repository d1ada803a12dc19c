#include "viewer/CSequenceDoc.h"

#include <QApplication>
#include <cstring>

#include "media/FrameGeometry.h"
#include "viewer/CSeqResolutionFrm.h"
#include "viewer/CommandDispatch.h"
#include "viewer/CommandIds.h"

namespace {

FrameGeometry GeometryOf(const SequenceFormat& format) {
    return FrameGeometry{format.width, format.height};
}

}  // namespace

CSequenceDoc::CSequenceDoc(ProfileStore& profile, IUserMessages& messages, QObject* parent)
    : CDocument(parent), profile_(profile), messages_(messages), tables_(BuildConversionTables()) {
    SetFormat(SequenceFormat{SequenceFormat::kYuv420, 352, 288, 0});
}

bool CSequenceDoc::OnOpenDocument(const QString& path) {
    // A file that cannot be read is reported before its dimensions are asked for.
    if (!RecordPath(path, messages_)) {
        return false;
    }
    SequenceFormat chosen = format_;
    CSeqResolutionFrm dialog(chosen, profile_, messages_, title(), QApplication::activeWindow());
    // The file is looked at again: it may have gone while the dialog was open.
    if (dialog.exec() != QDialog::Accepted || !SetFormat(chosen) || !AttachFile(path)) {
        return false;
    }
    SeekFirstFrame();
    return true;
}

void CSequenceDoc::DeleteContents() {
    // A processing job may still hold the file; it closes when its last holder lets go.
    sourceFile_.reset();
}

bool CSequenceDoc::OnCommand(int command, bool execute) {
    static constexpr CommandHandler<CSequenceDoc> kHandlers[] = {
        {Command::kJogForward, &CSequenceDoc::JogForward},
        {Command::kJogBackward, &CSequenceDoc::JogBackward},
    };
    return DispatchCommand<CSequenceDoc>(*this, kHandlers, command, execute) ||
           CDocument::OnCommand(command, execute);
}

bool CSequenceDoc::AcceptsDimensions(int32_t width, int32_t height) {
    return width > 0 && height > 0 && width % 2 == 0 && height % 2 == 0 &&
           int64_t{width} * height <= kMaxLumaSamples;
}

bool CSequenceDoc::SetFormat(const SequenceFormat& format) {
    if (!AcceptsDimensions(format.width, format.height) || format.headerBytes < 0) {
        return false;
    }
    format_ = format;
    const FrameGeometry geometry = GeometryOf(format_);
    frame_.assign(static_cast<size_t>(geometry.frameSize()), 0);
    display_.assign(static_cast<size_t>(geometry.lumaSize()), 0);
    return true;
}

bool CSequenceDoc::AttachFile(const QString& path) {
    if (!RecordPath(path, messages_)) {
        return false;
    }
    auto file = std::make_shared<SourceFile>();
    if (file->Open(path.toStdString()) != FileOk) {
        return false;
    }
    sourceFile_ = std::move(file);
    return true;
}

bool CSequenceDoc::ReadNextFrame() {
    const int64_t frameBytes = GeometryOf(format_).frameSize();
    if (!sourceFile_ || readPosition_ + frameBytes > sourceFile_->GetLength()) {
        return false;
    }
    // A processing job reads through the same open file and moves its offset, so every
    // read starts from the document's own position.
    if (!sourceFile_->Seek(readPosition_) ||
        sourceFile_->Read(frame_.data(), static_cast<int32_t>(frameBytes)) != frameBytes) {
        return false;
    }
    readPosition_ += frameBytes;
    ConvertToRgb565();
    return true;
}

bool CSequenceDoc::SeekFirstFrame() {
    readPosition_ = format_.headerBytes;
    if (!sourceFile_ || format_.headerBytes > sourceFile_->GetLength()) {
        return false;
    }
    if (format_.formatCode == SequenceFormat::kYuv420 && !ReadNextFrame()) {
        return false;
    }
    return true;
}

void CSequenceDoc::JogForward() {
    if (format_.formatCode == SequenceFormat::kYuv420) {
        ReadNextFrame();
    }
    UpdateAllViews();
}

void CSequenceDoc::JogBackward() {
    if (format_.formatCode != SequenceFormat::kYuv420) {
        UpdateAllViews();
        return;
    }
    const int64_t twoFrames = int64_t{GeometryOf(format_).frameSize()} * 2;
    if (readPosition_ < twoFrames) {
        return;
    }
    readPosition_ -= twoFrames;
    ReadNextFrame();
    UpdateAllViews();
}

bool CSequenceDoc::StepForPlayback() {
    if (format_.formatCode == SequenceFormat::kYuv420 && !ReadNextFrame()) {
        return false;
    }
    UpdateAllViews();
    return true;
}

void CSequenceDoc::RewindToFirstFrame() {
    SeekFirstFrame();
    UpdateAllViews();
}

QImage CSequenceDoc::DisplayImage() const {
    QImage image(format_.width, format_.height, QImage::Format_RGB16);
    const size_t rowPixels = static_cast<size_t>(format_.width);
    for (int32_t row = 0; row < format_.height; ++row) {
        const uint16_t* stored =
            display_.data() + static_cast<size_t>(format_.height - 1 - row) * rowPixels;
        std::memcpy(image.scanLine(row), stored, rowPixels * sizeof(uint16_t));
    }
    return image;
}

void CSequenceDoc::ConvertToRgb565() {
    const FrameGeometry geometry = GeometryOf(format_);
    const uint8_t* luma = frame_.data();
    ::ConvertToRgb565(tables_, luma, luma + geometry.uOffset(), luma + geometry.vOffset(),
                      format_.width, format_.height, display_.data());
}
