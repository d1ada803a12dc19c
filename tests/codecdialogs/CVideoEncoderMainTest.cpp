/*
 * Checks the encoder selection dialog: the details of each entry, the configuration behind Config,
 * and the selection that OK makes. The fixture opens the dialog on a fresh DialogWorld and
 * AlgorithmSelection, and the tests work it by choosing a row and clicking buttons. Results are
 * read from the world's stored profile values and from the selection.
 */
#include <gtest/gtest.h>

#include <QPushButton>

#include "CXvidAdvPageTestSupport.h"
#include "DialogTestSupport.h"
#include "codecdialogs/CVideoEncoderMain.h"
#include "codecdialogs/CXvidEncMain.h"
#include "widgets/CHScrollListBox.h"
#include "workbench/AlgorithmNames.h"
#include "workbench/AlgorithmSelection.h"

namespace {

using Dialog = CVideoEncoderMain;

class CVideoEncoderMainTest : public testing::Test {
protected:
    CHScrollListBox* Codecs() const { return dialog.Control<CHScrollListBox>(Dialog::kCodecList); }
    void ExpectDetails(const QStringList& lines) const {
        const auto* details = dialog.Control<CHScrollListBox>(Dialog::kDetailList);
        // Ends the helper on a wrong count, since the loop would otherwise index `lines` beyond
        // its end. It does not end the test that called it.
        ASSERT_EQ(details->count(), lines.size());
        for (int i = 0; i < details->count(); ++i) {
            EXPECT_EQ(details->item(i)->text(), lines[i]);
        }
    }

    // The order matters: the dialog is built from the selection and the world, so both must be
    // declared before it, and they outlive it.
    DialogWorld world;
    AlgorithmSelection selection;
    Dialog dialog{selection, world.Services()};
};

TEST_F(CVideoEncoderMainTest, OffersTheEncodersAndDetailsTheMpeg4One) {
    const QStringList encoders = {"MPEG4 XVID Video Encoder", "H264 Video Encoder",
                                  "H263 Video Encoder", "H261 Video Encoder"};
    ASSERT_EQ(Codecs()->count(), encoders.size());
    for (int row = 0; row < Codecs()->count(); ++row) {
        EXPECT_EQ(Codecs()->item(row)->text(), encoders[row]);
        // Each row replaces the details of the one before; only the first has a description of its
        // own.
        Codecs()->setCurrentRow(row);
        ExpectDetails(row == 0 ? QStringList{"MPEG4 XVID codec", "Video Encoder", "Version 1.1.0"}
                               : QStringList{"Coming soon"});
    }
}

TEST_F(CVideoEncoderMainTest, ConfigRunsTheEncoderConfigurationOnTheSameProfile) {
    dialog.show();
    Codecs()->setCurrentRow(0);
    // Must be in place before Config is clicked, since that click does not return until the modal
    // dialog is closed. Button 1 in the handler closes it.
    WhenModalAppears([](QWidget* modal) {
        auto* configuration = qobject_cast<CXvidEncMain*>(modal);
        ASSERT_NE(configuration, nullptr);
        ClickButton(configuration->Control<QPushButton>(1));
    });
    ClickButton(dialog.Control<QPushButton>(CCodecSelectionDlg::kConfigButton));
    EXPECT_EQ(world.StoredInt(profile_keys::kMaxFramesEncode), 9999) << "its OK stored here";
    EXPECT_FALSE(selection.videoEncoderSelected) << "configuring selects nothing";
}

TEST_F(CVideoEncoderMainTest, OkSelectsTheMpeg4EncoderOnlyForTheFirstEntry) {
    // The decoder starts out selected, so the test can tell an untouched selection from one that
    // the encoder has taken over.
    selection.videoDecoderSelected = true;
    dialog.show();
    Codecs()->setCurrentRow(1);
    ClickButton(dialog.Control<QPushButton>(1));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(selection.videoDecoderSelected) << "H264 leaves the selection as it was";
    EXPECT_FALSE(selection.videoEncoderSelected);

    // OK has closed the dialog, so it is shown again. The selection carries over from the first
    // half, and now the decoder's flag has to go.
    dialog.show();
    Codecs()->setCurrentRow(0);
    ClickButton(dialog.Control<QPushButton>(1));
    EXPECT_TRUE(selection.videoEncoderSelected);
    EXPECT_EQ(selection.videoEncoderIndex, 0);
    EXPECT_FALSE(selection.videoDecoderSelected);
    EXPECT_EQ(selection.workMode, kWorkModeEncoder);
    EXPECT_EQ(selection.selectionMark, 1);
}

}  // namespace
