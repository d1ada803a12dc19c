#pragma once

#include "codecdialogs/CCodecSelectionDlg.h"
#include "codecdialogs/DialogServices.h"

// The decoder selection of a job whose source is a MPEG-4 stream.
class CVideoDecoderMain : public CCodecSelectionDlg {
    Q_OBJECT

public:
    static constexpr int kCodecList = 1006;
    static constexpr int kDetailList = 1007;

    CVideoDecoderMain(AlgorithmSelection& selection, DialogServices services,
                      QWidget* parent = nullptr);

private:
    void Configure() override;

    DialogServices services_;
};
