#pragma once

#include "codecdialogs/DialogServices.h"
#include "widgets/TableDialog.h"

// "Advanced Option for Decoder": switches the decoder between plain decoding and future
// frame prediction and holds the prediction options. Run it modally; it shows what the
// profile holds, and OK stores the mode, and only in prediction mode the options too, so
// choosing "Original Decoder" keeps the options stored for the next time prediction is on.
// "The frame number of MV tracing:" is shown but cannot be changed. Whether decoding may use
// processor-specific code is stored by OK in either mode.
class CXvidAdvDec : public TableDialog {
    Q_OBJECT

public:
    static constexpr int kOriginalDecoder = 1013;
    static constexpr int kFuturePrediction = 1012;
    static constexpr int kFramesAheadLabel = 1028;
    static constexpr int kFramesAhead = 1016;
    static constexpr int kMvTracing = 1100;
    static constexpr int kOptimization = 1101;
    // Where region mode finds its side files.
    static constexpr int kSequenceFolderLabel = 1102;
    static constexpr int kSequenceFolder = 1103;
    // The radio groups, with the value of each button its place in the group.
    enum Group {
        kModeGroup = 1,
        kMvPredictionGroup,
        kTemporalGroup,
        kSpatialGroup,
        kTextureGroup,
        kCodingModeGroup,
    };

    explicit CXvidAdvDec(DialogServices services, QWidget* parent = nullptr);

    // Whether OK stored the prediction options, "FRAMES TO PREDICT AHEAD" among them: only
    // in prediction mode.
    bool StoredPredictionOptions() const { return storedPredictionOptions_; }

private:
    void Opening();
    void EnableFramesAhead(bool predicting);
    void OnOK() override;

    DialogServices services_;
    bool storedPredictionOptions_ = false;
};
