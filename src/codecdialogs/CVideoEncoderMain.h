#pragma once

#include "codecdialogs/CCodecSelectionDlg.h"
#include "codecdialogs/DialogServices.h"

// The encoder selection of a job whose source is a raw sequence.
class CVideoEncoderMain : public CCodecSelectionDlg {
    Q_OBJECT

public:
    static constexpr int kCodecList = 1004;
    static constexpr int kDetailList = 1005;

    CVideoEncoderMain(AlgorithmSelection& selection, DialogServices services,
                      QWidget* parent = nullptr);

private:
    void Configure() override;

    DialogServices services_;
};
