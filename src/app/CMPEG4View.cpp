/*
 * Adapts the sequence view to MPEG-4 documents by supplying its own source type tag.
 */
#include "app/CMPEG4View.h"

#include "app/CMPEG4Doc.h"

CMPEG4View::CMPEG4View(CMPEG4Doc* document, IProcessingHost* host, QWidget* parent)
    : CSequenceView(document, host, parent) {}

const char* CMPEG4View::SourceTypeTag() const {
    return "VIDEO_MP4U_FILE";
}
