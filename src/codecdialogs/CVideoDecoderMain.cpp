/*
 * Supplies the decoder's control numbers, texts and selection function to the shared codec dialog,
 * and opens the decoder's options when the base class calls Configure.
 */
#include "codecdialogs/CVideoDecoderMain.h"

#include <utility>

#include "codecdialogs/CXvidDecMain.h"
#include "widgets/ModalDialog.h"
#include "workbench/AlgorithmSelection.h"

namespace {

// The base class keeps a reference to this table, so it needs static storage.
constexpr CodecSelectionTexts kTexts{
    CVideoDecoderMain::kCodecList,
    CVideoDecoderMain::kDetailList,
    {"MPEG4 XVID Video Decoder", "H264 Video Decoder", "H263 Video Decoder", "H261 Video Decoder"},
    {"MPEG4 XVID codec", "Video Decoder", "Version 1.1.0"},
    SelectMpeg4Decoder,
};

}  // namespace

CVideoDecoderMain::CVideoDecoderMain(AlgorithmSelection& selection, DialogServices services,
                                     QWidget* parent)
    : CCodecSelectionDlg(kTexts, selection, parent), services_(std::move(services)) {}

// The base class calls this from its button handler, and only while row 0 is chosen.
void CVideoDecoderMain::Configure() {
    CXvidDecMain dialog(services_, this);
    RunModal(dialog);
}
