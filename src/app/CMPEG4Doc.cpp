#include "app/CMPEG4Doc.h"

#include "codec/DecoderEntry.h"
#include "media/Mpeg4StreamOpener.h"
#include "media/SourceFile.h"
#include "workbench/UserMessages.h"

CMPEG4Doc::CMPEG4Doc(ProfileStore& profile, IUserMessages& messages, QObject* parent)
    : CSequenceDoc(profile, messages, parent) {}

bool CMPEG4Doc::OnOpenDocument(const QString& path) {
    if (!AttachFile(path)) {
        return false;
    }
    // The job reads the document's file, so a container is demuxed into it here.
    std::string refusal;
    std::string shortfall;
    if (OpenMpeg4Stream(path.toStdString(), *sourceFile(), refusal, &shortfall) != FileOk) {
        if (!refusal.empty()) {
            messages().ShowMessage(refusal);
        }
        DeleteContents();
        return false;
    }
    // The window opens with the pictures there are; the user learns that some are missing.
    if (!shortfall.empty()) {
        messages().ShowMessage(shortfall + ".");
    }
    return true;
}

std::optional<std::vector<uint8_t>> CMPEG4Doc::ReadWholeStream() {
    // A reading of its own, so that the position a processing job reads from stays put.
    SourceFile file;
    const std::shared_ptr<SourceFile>& source = sourceFile();
    std::vector<uint8_t> bytes;
    if (source != nullptr && source->OpenAnother(file) == FileOk) {
        constexpr int32_t kPiece = 1 << 20;
        for (;;) {
            const size_t at = bytes.size();
            bytes.resize(at + kPiece);
            const int32_t got = file.Read(bytes.data() + at, kPiece);
            if (got < 0) {
                bytes.clear();
                break;
            }
            bytes.resize(at + static_cast<size_t>(got));
            if (got == 0) {
                bytes.resize(bytes.size() + kDecoderInputPadding);
                return bytes;
            }
        }
    }
    messages().ShowMessage("The stream " + pathName().toStdString() + " could not be read.");
    return std::nullopt;
}
