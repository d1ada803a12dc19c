/*
 * Turns a choice in a selection dialog into a consistent set of fields: all four flags are
 * lowered, then one is raised with its index and work mode.
 */
#include "workbench/AlgorithmSelection.h"

#include "workbench/AlgorithmNames.h"

namespace {

// The indices are left as they were, so an index tells nothing unless its flag is set.
void ClearSelected(AlgorithmSelection& selection) {
    selection.videoEncoderSelected = false;
    selection.audioEncoderSelected = false;
    selection.videoDecoderSelected = false;
    selection.audioDecoderSelected = false;
}

}  // namespace

void SelectMpeg4Encoder(AlgorithmSelection& selection) {
    ClearSelected(selection);
    selection.videoEncoderSelected = true;
    selection.videoEncoderIndex = 0;
    selection.workMode = kWorkModeEncoder;
    selection.selectionMark = 1;
}

void SelectMpeg4Decoder(AlgorithmSelection& selection) {
    ClearSelected(selection);
    selection.videoDecoderSelected = true;
    selection.videoDecoderIndex = 0;
    selection.workMode = kWorkModeDecoder;
    selection.selectionMark = 1;
}
