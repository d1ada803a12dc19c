#include "viewer/CSeqResolutionFrm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings/ParseIntegerText.h"
#include "settings/ProfileStore.h"
#include "viewer/CSequenceDoc.h"
#include "workbench/UserMessages.h"

namespace {

constexpr const char* kQcifText = "176 x 144 - QCIF";
constexpr const char* kCifText = "352 x 288 - CIF";
constexpr const char* kOtherText = "other";

struct Preset {
    const char* text;
    int32_t width;
    int32_t height;
};

constexpr Preset kPresets[] = {{kQcifText, 176, 144}, {kCifText, 352, 288}};

const Preset* FindPreset(const QString& text) {
    for (const Preset& preset : kPresets) {
        if (text == preset.text) {
            return &preset;
        }
    }
    return nullptr;
}

QComboBox* SortedEditableCombo(QStringList entries, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    entries.sort();
    box->addItems(entries);
    // Wide enough for the longest entry; an editable box would not widen by itself.
    box->setMinimumContentsLength(18);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return box;
}

int32_t ParseField(const QLineEdit* field) {
    return ParseIntegerText(field->text().toStdString());
}

// The entry chosen from the list; what the user may have typed over it does not count.
QString SelectedEntry(const QComboBox* box) {
    return box->itemText(box->currentIndex());
}

}  // namespace

CSeqResolutionFrm::CSeqResolutionFrm(SequenceFormat& target, ProfileStore& profile,
                                     IUserMessages& messages, QWidget* parent)
    : QDialog(parent), target_(target), profile_(profile), messages_(messages) {
    setWindowTitle("Enter Sequence Dimensions and Format");
    preset_ = SortedEditableCombo({kQcifText, kCifText, kOtherText}, this);
    width_ = new QLineEdit(this);
    height_ = new QLineEdit(this);
    format_ = SortedEditableCombo({kYuv420Text}, this);
    header_ = new QLineEdit(this);

    auto* fields = new QFormLayout;
    fields->addRow("Preset", preset_);
    fields->addRow("&Width:", width_);
    fields->addRow("&Height:", height_);
    fields->addRow("&Format:", format_);
    fields->addRow("&Header:", header_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSeqResolutionFrm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSeqResolutionFrm::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);

    preset_->setCurrentIndex(profile_.GetProfileInt(kSection, kResolutionKey, 0));
    ApplyPreset();
    format_->setCurrentIndex(profile_.GetProfileInt(kSection, kColourSpaceKey, 0));
    header_->setText(QString::fromStdString(profile_.GetProfileString(kSection, kHeaderKey, "0")));
    connect(preset_, &QComboBox::currentIndexChanged, this, &CSeqResolutionFrm::ApplyPreset);
}

void CSeqResolutionFrm::ApplyPreset() {
    const Preset* preset = FindPreset(SelectedEntry(preset_));
    if (preset != nullptr) {
        width_->setText(QString::number(preset->width));
        height_->setText(QString::number(preset->height));
    }
    // Only "other" lets the user type dimensions.
    const bool typed = SelectedEntry(preset_) == kOtherText;
    width_->setEnabled(typed);
    height_->setEnabled(typed);
}

void CSeqResolutionFrm::accept() {
    const Preset* preset = FindPreset(SelectedEntry(preset_));
    const int32_t width = preset != nullptr ? preset->width : ParseField(width_);
    const int32_t height = preset != nullptr ? preset->height : ParseField(height_);
    if (!CSequenceDoc::AcceptsDimensions(width, height)) {
        messages_.ShowMessage(
            "Width and height must be even numbers greater than 0, and a frame may hold at most "
            "4096 x 2304 pixels.");
        width_->setFocus();
        return;
    }
    profile_.WriteProfileInt(kSection, kResolutionKey, preset_->currentIndex());
    profile_.WriteProfileInt(kSection, kColourSpaceKey, format_->currentIndex());
    profile_.WriteProfileString(kSection, kHeaderKey, header_->text().toStdString());
    target_.width = width;
    target_.height = height;
    if (SelectedEntry(format_) == kYuv420Text) {
        target_.formatCode = SequenceFormat::kYuv420;
    }
    // The Header text is remembered but not applied: frames are read from the file's start.
    target_.headerBytes = 0;
    QDialog::accept();
}
