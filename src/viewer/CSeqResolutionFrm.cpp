/*
 * Lets the user settle the size of a raw picture file and hands it back through a reference to the
 * caller's format. The constructor restores the last choice from the profile, and Prefill may then
 * override it with a size the caller suggests. From there the preset box drives the width and
 * height fields through ApplyPreset. On OK, accept resolves the preset text first, then takes and
 * checks the dimensions, and writes the profile and the target last, so a refused or cancelled
 * dialog leaves both untouched.
 */
#include "viewer/CSeqResolutionFrm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "settings/ParseIntegerText.h"
#include "settings/ProfileStore.h"
#include "viewer/CSequenceDoc.h"
#include "widgets/AccessibleControls.h"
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

// Both the fill-in of the fields and the reverse lookup in Prefill use this table. "other" is
// deliberately no row here: a failed lookup is what makes accept read the typed fields.
constexpr Preset kPresets[] = {{kQcifText, 176, 144}, {kCifText, 352, 288}};

// The match is exact, so callers pass a list entry rather than typed text. The result points into
// the constant table and stays valid; null means "other" or no entry.
const Preset* FindPreset(const QString& text) {
    for (const Preset& preset : kPresets) {
        if (text == preset.text) {
            return &preset;
        }
    }
    return nullptr;
}

// Entries are sorted before they are added, and the profile stores plain indexes into that order:
// 0 is QCIF, 1 is CIF, 2 is "other". A new entry that sorts between them would shift the meaning
// of saved values. NoInsert keeps typed text from becoming an entry and doing the same.
QComboBox* SortedEditableCombo(QStringList entries, QWidget* parent) {
    auto* box = new CDropDownList(parent);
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
    // With nothing selected the index is -1 and the text is empty, which equals no preset and no
    // format.
    return box->itemText(box->currentIndex());
}

// What a window manager's title bar keeps beside the title: its icon and three buttons.
constexpr int kTitleBarButtonsWidth = 120;

}  // namespace

CSeqResolutionFrm::CSeqResolutionFrm(SequenceFormat& target, ProfileStore& profile,
                                     IUserMessages& messages, const QString& fileName,
                                     QWidget* parent)
    : QDialog(parent), target_(target), profile_(profile), messages_(messages) {
    // The name goes first: a title bar as narrow as this dialog cuts off the end.
    const QString title = "Enter Sequence Dimensions and Format";
    setWindowTitle(fileName.isEmpty() ? title : fileName + " - " + title);
    preset_ = SortedEditableCombo({kQcifText, kCifText, kOtherText}, this);
    width_ = new QLineEdit(this);
    height_ = new QLineEdit(this);
    format_ = SortedEditableCombo({kYuv420Text}, this);
    header_ = new QLineEdit(this);

    auto* fields = new QFormLayout;
    fields->addRow("&Preset:", preset_);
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
    // The title bar shows the whole title, with room for the window's buttons beside it.
    const int titleWidth = fontMetrics().horizontalAdvance(windowTitle());
    // The layout must be filled by now, since sizeHint() is computed from it. A title 300 pixels
    // wide, for example, asks for at least 420.
    setMinimumWidth(std::max(sizeHint().width(), titleWidth + kTitleBarButtonsWidth));

    preset_->setCurrentIndex(profile_.GetProfileInt(kSection, kResolutionKey, 0));
    // The change signal is not connected yet, so the restored preset has to be applied by hand;
    // otherwise the fields would start empty and enabled.
    ApplyPreset();
    format_->setCurrentIndex(profile_.GetProfileInt(kSection, kColourSpaceKey, 0));
    header_->setText(QString::fromStdString(profile_.GetProfileString(kSection, kHeaderKey, "0")));
    connect(preset_, &QComboBox::currentIndexChanged, this, &CSeqResolutionFrm::ApplyPreset);
}

// Choosing "other" leaves the numbers in place: after CIF the fields still read 352 and 288 and
// can be edited from there.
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

void CSeqResolutionFrm::Prefill(int32_t width, int32_t height) {
    for (const Preset& preset : kPresets) {
        if (preset.width == width && preset.height == height) {
            // The change signal fills in the fields. If this preset is already current no signal
            // comes, but the fields then hold its numbers already.
            preset_->setCurrentIndex(preset_->findText(preset.text));
            return;
        }
    }
    // 640 x 480, for example, ends up here. Selecting "other" enables the fields but does not
    // write to them, so the numbers are set separately.
    preset_->setCurrentIndex(preset_->findText(kOtherText));
    width_->setText(QString::number(width));
    height_->setText(QString::number(height));
}

bool CSeqResolutionFrm::TakeTypedPreset() {
    const QString typed = preset_->currentText();
    // MatchFixedString compares whole entries without regard to case, so " OTHER " finds index 2,
    // while "oth" finds nothing.
    const int named = preset_->findText(typed.trimmed(), Qt::MatchFixedString);
    if (named < 0) {
        QStringList entries;
        for (int i = 0; i < preset_->count(); ++i) {
            entries << "\"" + preset_->itemText(i) + "\"";
        }
        const QString last = entries.takeLast();
        // The three-argument arg() replaces all markers in one pass, so a "%2" typed by the user
        // is shown as it is and not filled in.
        messages_.ShowMessage(
            QString("\"%1\" is none of the presets; choose %2 or %3 from the list.")
                .arg(typed, entries.join(", "), last)
                .toStdString());
        preset_->setFocus();
        preset_->lineEdit()->selectAll();
        return false;
    }
    preset_->setCurrentIndex(named);
    // The entry's own text replaces a typed variant of it.
    preset_->setEditText(preset_->itemText(named));
    return true;
}

void CSeqResolutionFrm::accept() {
    if (!TakeTypedPreset()) {
        return;
    }
    const Preset* preset = FindPreset(SelectedEntry(preset_));
    // A preset's size comes from the table and not from the fields, so only "other" depends on
    // parsing text.
    const int32_t width = preset != nullptr ? preset->width : ParseField(width_);
    const int32_t height = preset != nullptr ? preset->height : ParseField(height_);
    if (!CSequenceDoc::AcceptsDimensions(width, height)) {
        std::string text =
            "Width and height must be even numbers greater than 0, and width times height may "
            "be at most " +
            std::to_string(CSequenceDoc::kMaxLumaSamples) +
            " luma samples (4096 x 2304, for example)";
        // The product is added only when it is the limit that was broken. It is computed in 64
        // bits because 65536 x 65536 makes 4294967296, more than an int32_t holds.
        if (const int64_t samples = int64_t{width} * height;
            width > 0 && height > 0 && samples > CSequenceDoc::kMaxLumaSamples) {
            text += "; " + std::to_string(width) + " x " + std::to_string(height) + " makes " +
                    std::to_string(samples);
        }
        messages_.ShowMessage(text + ".");
        width_->setFocus();
        return;
    }
    // Of the size, only the preset's index is kept; typed dimensions are not remembered for the
    // next dialog.
    profile_.WriteProfileInt(kSection, kResolutionKey, preset_->currentIndex());
    profile_.WriteProfileInt(kSection, kColourSpaceKey, format_->currentIndex());
    profile_.WriteProfileString(kSection, kHeaderKey, header_->text().toStdString());
    target_.width = width;
    target_.height = height;
    // Text typed over the format has no effect here. Without a selected entry the target keeps the
    // format code it came with.
    if (SelectedEntry(format_) == kYuv420Text) {
        target_.formatCode = SequenceFormat::kYuv420;
    }
    // The Header text is remembered but not applied: frames are read from the file's start.
    target_.headerBytes = 0;
    QDialog::accept();
}
