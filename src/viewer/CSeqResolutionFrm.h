#pragma once

#include <QDialog>

#include "media/SequenceFormat.h"

class QComboBox;
class QLineEdit;
class ProfileStore;
class IUserMessages;

// "Enter Sequence Dimensions and Format": picks a preset or typed width and height and
// the colour format, remembers the choice in the profile, and fills the target format on
// OK. Dimensions the sequence document cannot hold, and a typed preset that names none of
// the list, are refused and the dialog stays open. With a file name the title is
// "NAME - ...", so that dialogs for several files opened together tell which is which.
class CSeqResolutionFrm : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kSection = "SEQUENCE OPT";
    static constexpr const char* kResolutionKey = "Sequence Resolution";
    static constexpr const char* kColourSpaceKey = "Sequence color space";
    static constexpr const char* kHeaderKey = "Sequence header";
    static constexpr const char* kYuv420Text = "YUV 4:2:0 (.YUV)";

    CSeqResolutionFrm(SequenceFormat& target, ProfileStore& profile, IUserMessages& messages,
                      const QString& fileName = {}, QWidget* parent = nullptr);

    QComboBox* presetBox() const { return preset_; }
    QComboBox* formatBox() const { return format_; }
    QLineEdit* widthEdit() const { return width_; }
    QLineEdit* heightEdit() const { return height_; }
    QLineEdit* headerEdit() const { return header_; }

    // Shows this size: its preset when one has it, otherwise "other" with the typed
    // width and height.
    void Prefill(int32_t width, int32_t height);

    void accept() override;

private:
    void ApplyPreset();
    // Takes the list entry that the preset text names, typed or chosen; false, with the
    // user told, when it names none.
    bool TakeTypedPreset();

    SequenceFormat& target_;
    ProfileStore& profile_;
    IUserMessages& messages_;
    QComboBox* preset_;
    QLineEdit* width_;
    QLineEdit* height_;
    QComboBox* format_;
    QLineEdit* header_;
};
