#pragma once

#include "codecdialogs/DialogServices.h"
#include "widgets/TableDialog.h"

// "XVID Decoder Configuration": the options of a decoder run — the frame limit, frames
// predicted ahead, the motion preparation, the statistics to print and the reference
// sequence for PSNR. Run it modally; it shows what the profile holds, and OK stores the
// options there before closing. With "Average PSNR Info." ticked, OK keeps the dialog open
// (the options already stored) until the reference sequence can be opened. "..." stores a
// chosen reference at once; "Advanced..." runs CXvidAdvDec.
class CXvidDecMain : public TableDialog {
    Q_OBJECT

public:
    static constexpr int kMaxFrames = 1093;
    static constexpr int kFramesAheadLabel = 1028;
    static constexpr int kFramesAhead = 1033;
    static constexpr int kMvAlgorithmLabel = 1029;
    static constexpr int kMvAlgorithm = 1017;
    static constexpr int kAveragePsnr = 1084;
    static constexpr int kComplexity = 1085;
    static constexpr int kOriginalSequenceLabel = 1095;
    static constexpr int kOriginalSequence = 1096;
    static constexpr int kBrowse = 1097;
    static constexpr int kAdvanced = 1098;

    explicit CXvidDecMain(DialogServices services, QWidget* parent = nullptr);

private:
    void Opening();
    void ShowFramesAhead();
    void EnableOriginalSequence();
    void Browse();
    void Advanced();
    void OnOK() override;
    bool OriginalSequenceOpens() const;

    DialogServices services_;
};
