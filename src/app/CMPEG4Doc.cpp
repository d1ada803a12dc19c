#include "app/CMPEG4Doc.h"

#include "media/Mpeg4StreamOpener.h"
#include "workbench/UserMessages.h"

CMPEG4Doc::CMPEG4Doc(ProfileStore& profile, IUserMessages& messages, QObject* parent)
    : CSequenceDoc(profile, messages, parent) {}

bool CMPEG4Doc::OnOpenDocument(const QString& path) {
    if (!AttachFile(path)) {
        return false;
    }
    // The job reads the document's file, so a container is demuxed into it here.
    std::string refusal;
    if (OpenMpeg4Stream(path.toStdString(), *sourceFile(), refusal) != FileOk) {
        if (!refusal.empty()) {
            messages().ShowMessage(refusal);
        }
        DeleteContents();
        return false;
    }
    return true;
}
