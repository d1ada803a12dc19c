/*
 * Checks the decoder selection dialog: its lists and label, the configuration it opens, and what
 * OK writes. Each test builds its own DialogWorld, whose services the dialog uses and whose stored
 * profile values can be read back, next to an AlgorithmSelection that receives the choice. Config
 * and OK are kept apart: the first touches the profile, the second the selection.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "DialogTestSupport.h"
#include "codecdialogs/CVideoDecoderMain.h"
#include "codecdialogs/CXvidDecMain.h"
#include "widgets/CHScrollListBox.h"
#include "workbench/AlgorithmSelection.h"
#include "workbench/ProfileKeys.h"

namespace {

using V = CVideoDecoderMain;

// Every line of a list, top to bottom.
QStringList Lines(const CHScrollListBox* list) {
    QStringList lines;
    for (const QListWidgetItem* item : list->findItems("", Qt::MatchContains)) {
        lines << item->text();
    }
    return lines;
}

TEST(CVideoDecoderMain, ListsTheDecodersAndDetailsTheMpeg4One) {
    DialogWorld world;
    AlgorithmSelection selection;
    CVideoDecoderMain dialog(selection, world.Services());
    EXPECT_EQ(dialog.windowTitle(), "Select video compression");
    auto* decoders = dialog.Control<CHScrollListBox>(V::kCodecList);
    EXPECT_EQ(Lines(decoders), QStringList({"MPEG4 XVID Video Decoder", "H264 Video Decoder",
                                            "H263 Video Decoder", "H261 Video Decoder"}));
    // The list keeps the label the encoder selection has.
    QStringList labels;
    // A label belongs to the list when the list is its buddy. Collecting the texts makes the check
    // fail both when no label is tied to the list and when several are.
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->buddy() == decoders) {
            labels << label->text();
        }
    }
    EXPECT_EQ(labels, QStringList{"Video Encoder Available:"});
    decoders->setCurrentRow(0);
    EXPECT_EQ(Lines(dialog.Control<CHScrollListBox>(V::kDetailList)),
              QStringList({"MPEG4 XVID codec", "Video Decoder", "Version 1.1.0"}));
}

TEST(CVideoDecoderMain, ConfigRunsTheDecoderConfigurationOnItsProfile) {
    DialogWorld world;
    AlgorithmSelection selection;
    CVideoDecoderMain dialog(selection, world.Services());
    dialog.show();
    dialog.Control<CHScrollListBox>(V::kCodecList)->setCurrentRow(0);
    QString shown;
    // Set up before the click, because the click runs the modal configuration and comes back only
    // when that has closed. If no such dialog appears, `shown` stays empty and the title check
    // below fails.
    WhenModalAppears([&](QWidget* modal) {
        auto* configuration = qobject_cast<CXvidDecMain*>(modal);
        ASSERT_NE(configuration, nullptr);
        shown = configuration->windowTitle();
        // Confirms the configuration, which closes it and stores its values in the profile.
        ClickControl(*configuration, 1);
    });
    ClickControl(dialog, CCodecSelectionDlg::kConfigButton);
    EXPECT_EQ(shown, "XVID Decoder Configuration");
    // Nothing was stored beforehand, so the value comes from the configuration's OK and shows that
    // both dialogs use the same profile.
    EXPECT_EQ(world.StoredInt(profile_keys::kMaxFramesDecode), 9999);
    EXPECT_FALSE(selection.videoDecoderSelected) << "only OK of the selection selects";
}

TEST(CVideoDecoderMain, OkWithTheMpeg4DecoderSelectsItForTheJob) {
    DialogWorld world;
    AlgorithmSelection selection;
    // Starts with the encoder selected, so that OK has something to clear: a job has either the
    // encoder or the decoder.
    selection.videoEncoderSelected = true;
    CVideoDecoderMain dialog(selection, world.Services());
    dialog.show();
    dialog.Control<CHScrollListBox>(V::kCodecList)->setCurrentRow(0);
    ClickControl(dialog, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(selection.videoDecoderSelected);
    EXPECT_EQ(selection.videoDecoderIndex, 0);
    EXPECT_FALSE(selection.videoEncoderSelected);
    EXPECT_EQ(selection.workMode, 0);
    EXPECT_EQ(selection.selectionMark, 1);
}

}  // namespace
