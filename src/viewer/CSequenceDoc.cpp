/*
 * Reads uncompressed 4:2:0 pictures from a file, one at a time, and keeps the current one
 * converted for display. Opening either takes the size from a .y4m header or asks for it;
 * SetFormat then derives the record layout and sizes the buffers, and the first picture is read.
 * Stepping, jumping and playback all go through ReadNextFrame, which starts at readPosition_ and
 * leaves it just behind the picture shown. The open file is shared with processing jobs, so its
 * own offset is never relied on between reads.
 */
#include "viewer/CSequenceDoc.h"

#include <QApplication>
#include <algorithm>

#include "media/FrameGeometry.h"
#include "media/SizeFromFileName.h"
#include "media/Y4mSource.h"
#include "viewer/CSeqResolutionFrm.h"
#include "viewer/CommandDispatch.h"
#include "viewer/CommandIds.h"
#include "viewer/Rgb565Image.h"
#include "widgets/ModalDialog.h"
#include "workbench/UserMessages.h"

namespace {

FrameGeometry GeometryOf(const SequenceFormat& format) {
    return FrameGeometry{format.width, format.height};
}

// Reads one record at the file's offset: a .y4m FRAME line, checked, then the picture.
bool ReadRecord(SourceFile& file, const SequenceLayout& layout, std::vector<uint8_t>& picture) {
    if (layout.pictureHeaderBytes > 0) {
        // A short read or a line that fails the check rejects the whole record, so picture data is
        // not taken from the wrong place.
        std::string line(static_cast<size_t>(layout.pictureHeaderBytes), '\0');
        if (file.Read(line.data(), layout.pictureHeaderBytes) != layout.pictureHeaderBytes ||
            !IsY4mPictureHeader(layout, line)) {
            return false;
        }
    }
    // The caller has already seeked to the record and sized the buffer to pictureBytes. A failed
    // read may leave the buffer partly overwritten.
    return file.Read(picture.data(), layout.pictureBytes) == layout.pictureBytes;
}

}  // namespace

CSequenceDoc::CSequenceDoc(ProfileStore& profile, IUserMessages& messages, QObject* parent)
    : CDocument(parent), profile_(profile), messages_(messages), tables_(BuildConversionTables()) {
    // Gives the layout and buffers a valid size before any file is open: CIF, with 101376 display
    // pixels.
    SetFormat(SequenceFormat{SequenceFormat::kYuv420, 352, 288, 0});
}

bool CSequenceDoc::OnOpenDocument(const QString& path) {
    // A file that cannot be read is reported before its dimensions are asked for.
    if (!RecordPath(path, messages_)) {
        return false;
    }
    SourceFile probe;
    // The signature decides, not the file's extension. If the probe cannot be opened, the raw path
    // goes on and AttachFile has the last word.
    if (probe.Open(path.toStdString()) == FileOk && StartsWithY4mSignature(probe)) {
        return OpenY4m(path);
    }
    const std::optional<SequenceFormat> chosen =
        AskDimensions(GuessSizeFromFileName(path.toStdString()));
    // The file is looked at again: it may have gone while the dialog was open.
    if (!chosen || !SetFormat(*chosen) || !AttachFile(path)) {
        return false;
    }
    // The result does not decide the opening: a file shorter than one picture still opens, with
    // the display buffer at zeros.
    SeekFirstFrame();
    PointOutLeftover();
    return true;
}

std::optional<SequenceFormat> CSequenceDoc::AskDimensions(std::optional<FrameGeometry> size) {
    // The dialog writes to a copy, so format_ changes only when the caller passes the result to
    // SetFormat.
    SequenceFormat chosen = format_;
    CSeqResolutionFrm dialog(chosen, profile_, messages_, title(), QApplication::activeWindow());
    if (size) {
        dialog.Prefill(size->width, size->height);
    }
    if (RunModal(dialog) != QDialog::Accepted) {
        return std::nullopt;
    }
    return chosen;
}

bool CSequenceDoc::OpenY4m(const QString& path) {
    // The header is read through sourceFile_, so the file is attached before anything is known
    // about it; each later refusal has to let go of it again.
    if (!AttachFile(path)) {
        return false;
    }
    std::string error;
    const std::optional<Y4mSource> y4m = ReadY4mSource(*sourceFile_, error);
    const auto refuse = [this](const std::string& why) {
        messages_.ShowMessage(title().toStdString() + ": " + why + ".");
        DeleteContents();
        return false;
    };
    if (!y4m) {
        return refuse(error);
    }
    const Y4mHeader& header = y4m->header;
    if (!AcceptsDimensions(header.width, header.height)) {
        return refuse("its pictures of " + std::to_string(header.width) + " x " +
                      std::to_string(header.height) + " are larger than the " +
                      std::to_string(kMaxLumaSamples) + " luma samples a window shows");
    }
    // Must come before SetFormat, which takes the length of the FRAME line from y4m_. Otherwise
    // the layout would treat the pictures as lying back to back.
    y4m_ = y4m;
    SetFormat(
        SequenceFormat{SequenceFormat::kYuv420, header.width, header.height, header.headerBytes});
    SeekFirstFrame();
    PointOutLeftover();
    return true;
}

bool CSequenceDoc::ChangeSize() {
    if (y4m_) {
        messages_.ShowMessage(title().toStdString() +
                              ": a .y4m file names its own size in its header.");
        return false;
    }
    // Taken before the size changes, because currentPicture() divides by the record size of the
    // present layout.
    const int64_t shown = currentPicture();
    const std::optional<SequenceFormat> chosen = AskDimensions(GeometryOf(format_));
    if (!chosen || !SetFormat(*chosen)) {
        return false;
    }
    // The picture number is kept, not the byte position. In a file of 1520640 bytes, QCIF gives 40
    // pictures and CIF 10, so going from QCIF picture 20 to CIF falls back to the first picture.
    if (shown < 0 || !GoToPicture(shown)) {
        SeekFirstFrame();
    }
    PointOutLeftover();
    UpdateAllViews();
    return true;
}

void CSequenceDoc::PointOutLeftover() {
    // A file of 400000 bytes read as CIF holds two pictures of 152064 bytes and leaves 95872 over,
    // a hint that the size may be wrong.
    const int64_t leftover = leftoverBytes();
    if (!sourceFile_ || leftover == 0) {
        return;
    }
    messages_.ShowMessage(title().toStdString() + ": " + std::to_string(leftover) +
                          " bytes are left over after the last whole picture of " +
                          std::to_string(format_.width) + " x " + std::to_string(format_.height) +
                          " (" + std::to_string(pictureCount()) +
                          " pictures); they are not shown. Is the size right?");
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
    // Both dimensions are even because 4:2:0 chroma has half the width and half the height: 176 x
    // 144 goes with 88 x 72. The product is widened first so that large values cannot overflow
    // past the limit.
    return width > 0 && height > 0 && width % 2 == 0 && height % 2 == 0 &&
           int64_t{width} * height <= kMaxLumaSamples;
}

// A refused format changes nothing. An accepted one clears the picture but leaves readPosition_
// alone, so callers follow it with SeekFirstFrame or GoToPicture.
bool CSequenceDoc::SetFormat(const SequenceFormat& format) {
    if (!AcceptsDimensions(format.width, format.height) || format.headerBytes < 0) {
        return false;
    }
    format_ = format;
    const FrameGeometry geometry = GeometryOf(format_);
    // Raw pictures lie back to back; a .y4m picture follows its FRAME line.
    layout_ = SequenceLayout{format_.headerBytes, y4m_ ? y4m_->layout.pictureHeaderBytes : 0,
                             geometry.frameSize()};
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
    // Replaced only after the new file has opened, so a failure leaves the previous one attached.
    sourceFile_ = std::move(file);
    return true;
}

bool CSequenceDoc::ReadNextFrame() {
    const int64_t recordBytes = layout_.recordBytes();
    // A record that ends exactly at the end of the file is still read; an incomplete one is not.
    if (!sourceFile_ || readPosition_ + recordBytes > sourceFile_->GetLength()) {
        return false;
    }
    // A processing job reads through the same open file and moves its offset, so every
    // read starts from the document's own position.
    if (!sourceFile_->Seek(readPosition_) || !ReadRecord(*sourceFile_, layout_, frame_)) {
        return false;
    }
    // Advanced only after a full read, so after a failure the position still belongs to the
    // picture shown. The conversion comes before the signal so that listeners find the new picture
    // ready. Repainting is left to the callers.
    readPosition_ += recordBytes;
    ConvertToRgb565();
    emit PictureChanged(this);
    return true;
}

// Fetches a picture without changing the one shown: readPosition_ and the display stay as they
// are. The shared file's offset does move, which ReadNextFrame allows for by seeking first.
bool CSequenceDoc::ReadPicture(int64_t k, std::vector<uint8_t>& picture) const {
    if (!sourceFile_ || k < 0 || k >= pictureCount()) {
        return false;
    }
    picture.resize(frame_.size());
    return sourceFile_->Seek(layout_.RecordOffset(k)) && ReadRecord(*sourceFile_, layout_, picture);
}

bool CSequenceDoc::GoToPicture(int64_t k) {
    if (k < 0 || k >= pictureCount()) {
        return false;
    }
    // Restored when the read fails, so that currentPicture() keeps naming the picture still on
    // display.
    const int64_t before = readPosition_;
    readPosition_ = layout_.RecordOffset(k);
    if (!ReadNextFrame()) {
        readPosition_ = before;
        return false;
    }
    UpdateAllViews();
    return true;
}

int64_t CSequenceDoc::currentPicture() const {
    // The position lies behind the picture shown, hence the -1: for raw CIF, 456192 / 152064 - 1
    // is picture 2. Before the first read the result is -1, which ChangeSize tests for.
    return (readPosition_ - layout_.headerBytes) / std::max<int64_t>(1, layout_.recordBytes()) - 1;
}

int64_t CSequenceDoc::fileLength() const {
    return sourceFile_ ? std::max<int64_t>(0, sourceFile_->GetLength()) : 0;
}

int64_t CSequenceDoc::pictureCount() const {
    return layout_.PictureCount(fileLength());
}

int64_t CSequenceDoc::leftoverBytes() const {
    return layout_.LeftoverBytes(fileLength());
}

bool CSequenceDoc::SeekFirstFrame() {
    // Set even when the read below fails, so the document then stands before its first picture.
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
        // At the end of the file this reads nothing and the last picture stays.
        ReadNextFrame();
    }
    UpdateAllViews();
}

void CSequenceDoc::JogBackward() {
    if (format_.formatCode != SequenceFormat::kYuv420) {
        UpdateAllViews();
        return;
    }
    const int64_t twoFrames = layout_.recordBytes() * 2;
    // Going back one picture means skipping two records and reading one. In raw CIF, picture 2 has
    // position 456192; less 304128 that is 152064, where picture 1 starts. On picture 0 the
    // position is only 152064, so nothing happens.
    if (readPosition_ < layout_.headerBytes + twoFrames) {
        return;
    }
    readPosition_ -= twoFrames;
    ReadNextFrame();
    UpdateAllViews();
}

bool CSequenceDoc::StepForPlayback() {
    if (format_.formatCode == SequenceFormat::kYuv420 && !ReadNextFrame()) {
        // False tells the caller that no further picture could be read; the views are then not
        // repainted.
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
    return Rgb565Image(display_.data(), format_.width, format_.height);
}

void CSequenceDoc::ConvertToRgb565() {
    const FrameGeometry geometry = GeometryOf(format_);
    // The chroma planes lie in the same buffer as the luma, at the offsets the geometry gives. The
    // leading :: below is needed to reach the free function, as the plain name would find this
    // method.
    const uint8_t* luma = frame_.data();
    ::ConvertToRgb565(tables_, luma, luma + geometry.uOffset(), luma + geometry.vOffset(),
                      format_.width, format_.height, display_.data());
}
