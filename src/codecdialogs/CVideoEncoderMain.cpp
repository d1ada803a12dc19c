/*
 * Supplies the encoder's control numbers, texts and selection function to the shared codec dialog,
 * whose button handler reaches the encoder's options through Configure.
 */
#include "codecdialogs/CVideoEncoderMain.h"

#include <utility>

#include "codecdialogs/CXvidEncMain.h"
#include "widgets/ModalDialog.h"
#include "workbench/AlgorithmSelection.h"

namespace {

// It has to outlive each dialog, because the base class stores a reference and reads it again on
// every selection change.
constexpr CodecSelectionTexts kTexts{
    CVideoEncoderMain::kCodecList,
    CVideoEncoderMain::kDetailList,
    {"MPEG4 XVID Video Encoder", "H264 Video Encoder", "H263 Video Encoder", "H261 Video Encoder"},
    {"MPEG4 XVID codec", "Video Encoder", "Version 1.1.0"},
    SelectMpeg4Encoder,
};

}  // namespace

CVideoEncoderMain::CVideoEncoderMain(AlgorithmSelection& selection, DialogServices services,
                                     QWidget* parent)
    : CCodecSelectionDlg(kTexts, selection, parent), services_(std::move(services)) {}

void CVideoEncoderMain::Configure() {
    CXvidEncMain dialog(services_, this);
    RunModal(dialog);
}
