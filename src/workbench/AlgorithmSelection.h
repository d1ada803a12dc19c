#pragma once

#include <cstdint>

// The algorithms chosen for a job, filled by the selection dialogs through a pointer.
struct AlgorithmSelection {
    bool videoEncoderSelected = false;
    int32_t videoEncoderIndex = 0;
    bool audioEncoderSelected = false;
    int32_t audioEncoderIndex = 0;
    bool videoDecoderSelected = false;
    int32_t videoDecoderIndex = 0;
    bool audioDecoderSelected = false;
    int32_t audioDecoderIndex = 0;
    int32_t workMode = -1;
    int32_t selectionMark = 0;
};

// What confirming the first entry of the encoder selection dialog sets: the MPEG-4 video
// encoder, the other algorithms cleared, the encoder work mode.
void SelectMpeg4Encoder(AlgorithmSelection& selection);
// The same for the decoder selection dialog and the MPEG-4 video decoder.
void SelectMpeg4Decoder(AlgorithmSelection& selection);
