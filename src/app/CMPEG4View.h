#pragma once

#include "viewer/CSequenceView.h"

class CMPEG4Doc;

// Shows what raw-frame stepping reads from a stream and hands the stream to processing
// jobs as an MPEG-4 source.
class CMPEG4View : public CSequenceView {
    Q_OBJECT

public:
    CMPEG4View(CMPEG4Doc* document, IProcessingHost* host, QWidget* parent = nullptr);

    // Decoded View, beside the commands of a sequence view.
    bool OnCommand(int command, bool execute) override;

signals:
    // Decoded View was chosen: the application opens the decoded view of the document.
    void DecodedViewRequested(CMPEG4Doc* document);

protected:
    const char* SourceTypeTag() const override;
};
