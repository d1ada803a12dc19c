#include "app/CMPEG4Doc.h"

CMPEG4Doc::CMPEG4Doc(ProfileStore& profile, IUserMessages& messages, QObject* parent)
    : CSequenceDoc(profile, messages, parent) {}

bool CMPEG4Doc::OnOpenDocument(const QString& path) {
    return AttachFile(path);
}
