/*
 * Records an opened file's path and, only when that succeeds, announces the document by a signal.
 */
#include "jobform/CMM_MainDoc.h"

CMM_MainDoc::CMM_MainDoc(IUserMessages& messages, QObject* parent)
    : CDocument(parent), messages_(messages) {}

bool CMM_MainDoc::OnOpenDocument(const QString& path) {
    if (!RecordPath(path, messages_)) {
        return false;
    }
    emit OpenedFromFile(this);
    return true;
}
