#pragma once

#include <array>
#include <string_view>

#include "widgets/TableDialog.h"

struct AlgorithmSelection;

// What tells the encoder and the decoder selection dialogs apart.
struct CodecSelectionTexts {
    int availableList = 0;  // the list of codecs
    int detailList = 0;     // the details of the chosen codec
    std::array<std::string_view, 4> codecs;
    // The details of the first codec, the only one that exists.
    std::array<std::string_view, 3> firstCodecDetails;
    // What OK with the first codec chosen sets in the job's selection.
    void (*selectFirstCodec)(AlgorithmSelection& selection) = nullptr;
};

// "Select video compression": a list of codecs, the details of the chosen one, "Config ..."
// for its options, and OK, which selects the first codec for the job. Only the first entry
// exists; the others say "Coming soon".
class CCodecSelectionDlg : public TableDialog {
    Q_OBJECT

public:
    static constexpr int kConfigButton = 1012;

    // The entry chosen in the list, -1 before any choice.
    int chosenIndex() const { return chosenIndex_; }

protected:
    CCodecSelectionDlg(const CodecSelectionTexts& texts, AlgorithmSelection& selection,
                       QWidget* parent);

    // "Config ..." with the first codec chosen.
    virtual void Configure() = 0;

private:
    void OnSelectionChange();
    void OnOK() override;

    const CodecSelectionTexts& texts_;
    AlgorithmSelection& selection_;
    int chosenIndex_ = -1;
};
