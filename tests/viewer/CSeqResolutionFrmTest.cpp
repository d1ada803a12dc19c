/*
 * Exercises the dialog that asks for the size, format and header length of a sequence. It is built
 * from the profile, the test then picks a preset or types into the fields, and accept() decides.
 * On success the target and the profile are written and the dialog is accepted; on refusal both
 * stay as they were, one message is recorded and the dialog remains open. The fixture shares one
 * profile among the dialogs of a test, so a choice stored by one is there for the next.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <vector>

#include "ViewerTestSupport.h"
#include "settings/ProfileStore.h"
#include "viewer/CSeqResolutionFrm.h"
#include "viewer/CSequenceDoc.h"

namespace {

constexpr const char* kSection = "SEQUENCE OPT";

class SeqResolutionFrmTest : public testing::Test {
protected:
    SeqResolutionFrmTest() : profile(folder.filePath("profile.json").toStdString()) {
        // The start values are ones the accepted cases below do not produce, so a field that still
        // holds 11 or 17 shows that a refusal left the target alone.
        target.formatCode = 7;
        target.width = 11;
        target.height = 13;
        target.headerBytes = 17;
    }

    // folder must stay ahead of profile: members are initialised in the order of declaration, and
    // the profile's path is taken from folder. In the reverse order of destruction, the profile
    // also goes before its directory is removed.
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
    // The stored number is a position in the sorted list, so 1 means CIF. A preset fixes both
    // sides, which is why their edits are disabled below.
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
    // 0xB0 is 11 * 16 = 176, so the hexadecimal width and the decimal height together give QCIF.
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
    // 2 is the position of "other" in the preset list. The colour space is stored as 0 although
    // the target received format code 2, so the two numbers must not be mixed up.
    EXPECT_EQ(profile.GetProfileInt(kSection, "Sequence Resolution", -1), 2);
    EXPECT_EQ(profile.GetProfileInt(kSection, "Sequence color space", -1), 0);
    EXPECT_EQ(profile.GetProfileString(kSection, "Sequence header", ""), "512");
}

TEST_F(SeqResolutionFrmTest, RefusesDimensionsTheDocumentCannotHold) {
    // The pairs cover zero, negative, non-numeric, empty and odd input, then sizes with too many
    // samples: 4098 * 2304 = 9441792 against a limit of 9437184. The last pair has an odd width,
    // and its product of 4294967294 would also overflow a signed 32-bit integer.
    const std::pair<const char*, const char*> refused[] = {
        {"0", "144"},     {"-176", "144"},  {"abc", "144"},
        {"", ""},         {"177", "144"},   {"176", "145"},
        {"4098", "2304"}, {"4096", "2306"}, {"0x7fffffff", "2"},
    };
    for (const auto& [width, height] : refused) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        messages.texts.clear();
        CSeqResolutionFrm dialog(target, profile, messages);
        // The dialog has to be shown first, or isVisible() would be false whatever accept() did.
        dialog.show();
        SelectEntry(dialog.presetBox(), "other");
        dialog.widthEdit()->setText(width);
        dialog.heightEdit()->setText(height);
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        // Exactly one message is expected, even where both fields are unusable, as in the pair of
        // empty texts.
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_NE(messages.texts[0].find("even numbers greater than 0"), std::string::npos);
        EXPECT_EQ(target.width, 11);
        EXPECT_EQ(target.headerBytes, 17);
        // The default of -1 comes back only if nothing was stored. The profile is shared by the
        // whole loop, so this also covers the pairs before.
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

TEST_F(SeqResolutionFrmTest, TheTitleNamesTheFileBeforeTheQuestion) {
    CSeqResolutionFrm dialog(target, profile, messages, "clip.yuv");
    EXPECT_EQ(dialog.windowTitle(), "clip.yuv - Enter Sequence Dimensions and Format");
}

TEST_F(SeqResolutionFrmTest, TheDialogIsAsWideAsItsTitleAndEveryFieldHasAMnemonic) {
    for (const QString name : {"", "a_rather_long_sequence_name_1920x1080_50.yuv"}) {
        CSeqResolutionFrm dialog(target, profile, messages, name);
        dialog.show();
        // The width is compared with the title's text width, so a long file name has to widen the
        // dialog. It is measured after show(), once the layout has been applied.
        EXPECT_GT(dialog.width(), dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()))
            << name.toStdString();
        const std::vector<QWidget*> fields = {dialog.presetBox(), dialog.widthEdit(),
                                              dialog.heightEdit(), dialog.formatBox(),
                                              dialog.headerEdit()};
        for (QWidget* field : fields) {
            // A label's mnemonic moves the focus to its buddy, so each field needs a label that
            // names it as buddy and has an '&' in its text. The search covers nested children too.
            const QLabel* label = nullptr;
            for (const QLabel* candidate : dialog.findChildren<QLabel*>()) {
                label = candidate->buddy() == field ? candidate : label;
            }
            ASSERT_NE(label, nullptr);
            EXPECT_TRUE(label->text().contains('&')) << label->text().toStdString();
        }
    }
}

TEST_F(SeqResolutionFrmTest, TheRefusalSaysTheLimitIsOnWidthTimesHeight) {
    const std::string limit = "width times height may be at most " +
                              std::to_string(CSequenceDoc::kMaxLumaSamples) + " luma samples";
    const struct {
        const char* width;
        const char* height;
        bool accepted;
    } cases[] = {
        {"4098", "2304", false}, {"4096", "2306", false}, {"8194", "1152", false},
        {"2304", "4096", true},  {"8192", "1152", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        messages.texts.clear();
        CSeqResolutionFrm dialog(target, profile, messages);
        SelectEntry(dialog.presetBox(), "other");
        dialog.widthEdit()->setText(c.width);
        dialog.heightEdit()->setText(c.height);
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(messages.texts.empty());
            // The product is widened to 64 bits before the comparison, and equality shows that the
            // limit itself is still allowed.
            EXPECT_EQ(int64_t{target.width} * target.height, CSequenceDoc::kMaxLumaSamples);
            continue;
        }
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_NE(messages.texts[0].find(limit), std::string::npos) << messages.texts[0];
        // The message must repeat the typed sides with their product, for example "4098 x 2304
        // makes 9441792", so the expected number is worked out here from the same texts.
        const int64_t samples = std::stoll(c.width) * std::stoll(c.height);
        const QString typed = QString("%1 x %2 makes %3").arg(c.width, c.height).arg(samples);
        EXPECT_TRUE(QString::fromStdString(messages.texts[0]).contains(typed)) << messages.texts[0];
    }
}

TEST_F(SeqResolutionFrmTest, ATypedPresetMustNameOneOfTheList) {
    const struct {
        const char* typed;
        int32_t width;  // 0: refused
        int32_t index;
    } cases[] = {
        {"foo", 0, -1},
        {"", 0, -1},
        {" 352 x 288 - cif ", 352, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.texts.clear();
        CSeqResolutionFrm dialog(target, profile, messages);
        dialog.show();
        // setEditText() changes the text and leaves the selected entry as it was, so the dialog
        // has to judge what was typed. Otherwise "foo" would pass as the preset selected at the
        // start.
        dialog.presetBox()->setEditText(c.typed);
        dialog.accept();
        EXPECT_EQ(profile.GetProfileInt(kSection, "Sequence Resolution", -1), c.index);
        if (c.width != 0) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_TRUE(messages.texts.empty());
            EXPECT_EQ(target.width, c.width);
            continue;
        }
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(messages.texts.size(), 1u);
        // The refusal quotes the text as typed, so empty input appears as a pair of quotation
        // marks with nothing between them.
        const QString says = QString("\"%1\" is none of the presets").arg(c.typed);
        EXPECT_TRUE(QString::fromStdString(messages.texts[0]).contains(says)) << messages.texts[0];
        EXPECT_EQ(target.width, 11);
    }
}

}  // namespace
