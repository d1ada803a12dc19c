/*
 * Adds the Decoded View command to the sequence view, announcing the choice by a signal, and
 * passes other commands on to CSequenceView.
 */
#include "app/CMPEG4View.h"

#include "app/CMPEG4Doc.h"
#include "viewer/CommandIds.h"

CMPEG4View::CMPEG4View(CMPEG4Doc* document, IProcessingHost* host, QWidget* parent)
    : CSequenceView(document, host, parent) {}

const char* CMPEG4View::SourceTypeTag() const {
    return "VIDEO_MP4U_FILE";
}

bool CMPEG4View::OnCommand(int command, bool execute) {
    if (command != Command::kDecodedView) {
        return CSequenceView::OnCommand(command, execute);
    }
    auto* document = qobject_cast<CMPEG4Doc*>(GetDocument());
    if (document == nullptr) {
        return false;
    }
    if (execute) {
        emit DecodedViewRequested(document);
    }
    // A query with execute false gets true as well, which keeps the command enabled.
    return true;
}
