#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "ViewerTestSupport.h"
#include "settings/ProfileStore.h"
#include "viewer/CSeqResolutionFrm.h"

namespace {

constexpr const char* kSection = "SEQUENCE OPT";

class SeqResolutionFrmTest : public testing::Test {
protected:
    SeqResolutionFrmTest() : profile(folder.filePath("profile.json").toStdString()) {
        target.formatCode = 7;
        target.width = 11;
        target.height = 13;
        target.headerBytes = 17;
    }

    QTemporaryDir folder;
    ProfileStore profile;
    RecordingMessages messages;
    SequenceFormat target;
};

TEST_F(SeqResolutionFrmTest, OffersSortedPresetsAndStartsFromTheProfile) {
    {
        CSeqResolutionFrm dialog(target, profile, messages);
        EXPECT_EQ(dialog.windowTitle(), "Enter Sequence Dimensions and Format");
        ASSERT_EQ(dialog.presetBox()->count(), 3);
        EXPECT_EQ(dialog.presetBox()->itemText(0), "176 x 144 - QCIF");
        EXPECT_EQ(dialog.presetBox()->itemText(1), "352 x 288 - CIF");
        EXPECT_EQ(dialog.presetBox()->itemText(2), "other");
        EXPECT_EQ(dialog.presetBox()->currentIndex(), 0);
        EXPECT_EQ(dialog.widthEdit()->text(), "176");
        EXPECT_EQ(dialog.formatBox()->currentText(), "YUV 4:2:0 (.YUV)");
        EXPECT_EQ(dialog.headerEdit()->text(), "0");
    }
    profile.WriteProfileInt(kSection, "Sequence Resolution", 1);
    profile.WriteProfileString(kSection, "Sequence header", "64");
    CSeqResolutionFrm dialog(target, profile, messages);
    EXPECT_EQ(dialog.presetBox()->currentText(), "352 x 288 - CIF");
    EXPECT_EQ(dialog.widthEdit()->text(), "352");
    EXPECT_EQ(dialog.heightEdit()->text(), "288");
    EXPECT_FALSE(dialog.widthEdit()->isEnabled());
    EXPECT_FALSE(dialog.heightEdit()->isEnabled());
    EXPECT_EQ(dialog.headerEdit()->text(), "64");
}

TEST_F(SeqResolutionFrmTest, OtherTakesTypedHexadecimalAndStoresTheChoice) {
    CSeqResolutionFrm dialog(target, profile, messages);
    SelectEntry(dialog.presetBox(), "other");
    // Switching to "other" keeps the texts and lets the user edit them.
    EXPECT_TRUE(dialog.widthEdit()->isEnabled());
    EXPECT_EQ(dialog.widthEdit()->text(), "176");
    dialog.widthEdit()->setText("0xB0");
    dialog.heightEdit()->setText("144");
    dialog.headerEdit()->setText("512");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(target.width, 176);
    EXPECT_EQ(target.height, 144);
    EXPECT_EQ(target.formatCode, 2);
    // The Header text is remembered, not applied.
    EXPECT_EQ(target.headerBytes, 0);
    EXPECT_EQ(profile.GetProfileInt(kSection, "Sequence Resolution", -1), 2);
    EXPECT_EQ(profile.GetProfileInt(kSection, "Sequence color space", -1), 0);
    EXPECT_EQ(profile.GetProfileString(kSection, "Sequence header", ""), "512");
}

TEST_F(SeqResolutionFrmTest, RefusesDimensionsTheDocumentCannotHold) {
    const std::pair<const char*, const char*> refused[] = {
        {"0", "144"},     {"-176", "144"},  {"abc", "144"},
        {"", ""},         {"177", "144"},   {"176", "145"},
        {"4098", "2304"}, {"4096", "2306"}, {"0x7fffffff", "2"},
    };
    for (const auto& [width, height] : refused) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        messages.texts.clear();
        CSeqResolutionFrm dialog(target, profile, messages);
        dialog.show();
        SelectEntry(dialog.presetBox(), "other");
        dialog.widthEdit()->setText(width);
        dialog.heightEdit()->setText(height);
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_NE(messages.texts[0].find("even numbers greater than 0"), std::string::npos);
        EXPECT_EQ(target.width, 11);
        EXPECT_EQ(target.headerBytes, 17);
        EXPECT_EQ(profile.GetProfileInt(kSection, "Sequence Resolution", -1), -1);
    }
}

TEST_F(SeqResolutionFrmTest, LargestAcceptedPictureIsTakenAsTyped) {
    CSeqResolutionFrm dialog(target, profile, messages);
    SelectEntry(dialog.presetBox(), "other");
    dialog.widthEdit()->setText("4096");
    dialog.heightEdit()->setText("2304");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(target.width, 4096);
    EXPECT_EQ(target.height, 2304);
}

}  // namespace
