#pragma once

#include "viewer/CDocument.h"

class IUserMessages;

// A processing job's document. It carries no data; the job lives in its view.
class CMM_MainDoc : public CDocument {
    Q_OBJECT

public:
    explicit CMM_MainDoc(IUserMessages& messages, QObject* parent = nullptr);

    // Reads nothing from the file; the document becomes the current processing document.
    bool OnOpenDocument(const QString& path) override;

signals:
    void OpenedFromFile(CDocument* document);

private:
    IUserMessages& messages_;
};
