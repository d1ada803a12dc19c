#include "codecdialogs/CCodecSelectionDlg.h"

#include <QPushButton>
#include <array>

#include "widgets/CHScrollListBox.h"

namespace {

// The rightmost controls end at 245 (191 + 54 for Cancel), so 252 leaves the same margin of 7 as
// on the left.
constexpr int kWidth = 252;
constexpr int kHeight = 148;

// The layout, with the numbers of the two lists left to the dialog.
std::array<ControlItem, 8> Layout(const CodecSelectionTexts& texts) {
    return {{
        ControlItem{ControlKind::Label, 0, "Video Encoder Available:", 7, 7, 110, 8}.Naming(
            texts.availableList),
        {ControlKind::ListBox, texts.availableList, "", 7, 18, 110, 100},
        {ControlKind::GroupBox, 0, "Video codec information", 124, 7, 121, 111},
        ControlItem{ControlKind::Label, 0, "Detail spec:", 131, 20, 107, 8}.Naming(
            texts.detailList),
        {ControlKind::ListBox, texts.detailList, "", 131, 31, 107, 80},
        {ControlKind::Button, CCodecSelectionDlg::kConfigButton, "Config ...", 7, 126, 60, 14},
        {ControlKind::Button, 1, "OK", 131, 126, 54, 14},
        {ControlKind::Button, 2, "Cancel", 191, 126, 54, 14},
    }};
}

}  // namespace

CCodecSelectionDlg::CCodecSelectionDlg(const CodecSelectionTexts& texts,
                                       AlgorithmSelection& selection, QWidget* parent)
    : TableDialog(parent, "Select video compression", kWidth, kHeight, Layout(texts)),
      texts_(texts),
      selection_(selection) {
    auto* available = Control<CHScrollListBox>(texts.availableList);
    for (const std::string_view codec : texts.codecs) {
        available->AddString(QString::fromUtf8(codec.data(), static_cast<qsizetype>(codec.size())));
    }
    // A list view makes its first entry current when it takes the focus, unless it has been
    // told a current entry before; telling it "none" keeps the opening state (nothing chosen)
    // until the user picks an entry with the mouse, the arrow keys or by typing.
    available->setCurrentIndex(QModelIndex());
    Control<CHScrollListBox>(texts.detailList)->ResetContent();
    Control<QPushButton>(kConfigButton)->setEnabled(false);
    connect(available, &QListWidget::currentRowChanged, this, [this] { OnSelectionChange(); });
    controls().OnClicked(kConfigButton, [this] {
        if (chosenIndex_ == 0) {
            Configure();
        }
    });
}

void CCodecSelectionDlg::OnSelectionChange() {
    chosenIndex_ = Control<CHScrollListBox>(texts_.availableList)->currentRow();
    auto* config = Control<QPushButton>(kConfigButton);
    auto* details = Control<CHScrollListBox>(texts_.detailList);
    // Starting from disabled and empty means that a row of -1, which matches neither branch below,
    // leaves no stale details behind.
    config->setEnabled(false);
    details->ResetContent();
    if (chosenIndex_ == 0) {
        config->setEnabled(true);
        for (const std::string_view line : texts_.firstCodecDetails) {
            details->AddString(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
        }
    } else if (chosenIndex_ >= 1 && chosenIndex_ <= 3) {
        details->AddString("Coming soon");
    }
}

// With row 2 chosen, or none, the dialog still closes as accepted, but the selection keeps what it
// held.
void CCodecSelectionDlg::OnOK() {
    if (chosenIndex_ == 0) {
        texts_.selectFirstCodec(selection_);
    }
    accept();
}
