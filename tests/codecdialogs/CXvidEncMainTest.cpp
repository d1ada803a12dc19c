/*
 * Checks the encoder configuration dialog: how stored values appear when it opens, how the preset
 * list controls the size fields, and what OK writes. The preset index, the size, the display
 * switches and the frame limit stay in the dialog until OK and are dropped by Escape. A table ties
 * each switch to its control number, caption and key, so the tests loop over it and use the
 * position in the table to build tick patterns. The advanced dialog is run as a modal child and
 * must leave this one open.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <climits>

#include "CXvidAdvPageTestSupport.h"
#include "DialogTestSupport.h"
#include "codecdialogs/CXvidAdvanceOpt.h"
#include "codecdialogs/CXvidEncMain.h"
#include "workbench/ProfileKeys.h"

namespace {

namespace keys = profile_keys;
using Dialog = CXvidEncMain;

// The display switches: check box, text and key.
struct Switch {
    int number;
    const char* text;
    std::string_view key;
};
// The tests tick or store by position, odd against even, and "GoP Info" stands at the odd position
// 7. Adding or moving an entry changes these patterns, and the last switch test depends on them.
constexpr Switch kSwitches[] = {
    {1071, "Input source Info.", keys::kShowInput},
    {1072, "Output Options", keys::kShowOutput},
    {1073, "B Frame Setting Info.", keys::kShowBFrame},
    {1074, "Rate Control Info.", keys::kShowRateControl},
    {1075, "Other setting Info.", keys::kShowOtherSetting},
    {1082, "Average PSNR Info.", keys::kShowAveragePsnr},
    {1083, "Average Bit Rate", keys::kShowAverageBitRate},
    {1091, "GoP Info", keys::kShowGopTrace},
    {1092, "Output information to file", keys::kShowToFile},
};

// Every key the dialog can store.
const std::string_view kStoredKeys[] = {keys::kImageResolution, keys::kWidth,
                                        keys::kHeight,          keys::kShowInput,
                                        keys::kShowOutput,      keys::kShowBFrame,
                                        keys::kShowRateControl, keys::kShowOtherSetting,
                                        keys::kShowAveragePsnr, keys::kShowAverageBitRate,
                                        keys::kShowGopTrace,    keys::kShowToFile,
                                        keys::kMaxFramesEncode};

class CXvidEncMainTest : public testing::Test {
protected:
    static QComboBox* Presets(const Dialog& dialog) {
        return dialog.Control<QComboBox>(Dialog::kPresetList);
    }
    static QLineEdit* Field(const Dialog& dialog, int number) {
        return dialog.Control<QLineEdit>(number);
    }
    // The index is the position in kSwitches, not the control number.
    static QCheckBox* SwitchBox(const Dialog& dialog, size_t index) {
        return dialog.Control<QCheckBox>(kSwitches[index].number);
    }
    // Width and height as shown, and whether they can be edited.
    static void ExpectSize(const Dialog& dialog, const QString& width, const QString& height,
                           bool editable) {
        EXPECT_EQ(Field(dialog, Dialog::kWidthEdit)->text(), width);
        EXPECT_EQ(Field(dialog, Dialog::kHeightEdit)->text(), height);
        EXPECT_EQ(Field(dialog, Dialog::kWidthEdit)->isEnabled(), editable);
        EXPECT_EQ(Field(dialog, Dialog::kHeightEdit)->isEnabled(), editable);
    }

    DialogWorld world;
};

TEST_F(CXvidEncMainTest, OpensFromAnEmptyProfileWithCifAndNothingShown) {
    Dialog dialog(world.Services());
    EXPECT_EQ(dialog.windowTitle(), "XVID Encoder Configuration");
    QStringList presets;
    for (int i = 0; i < Presets(dialog)->count(); ++i) {
        presets << Presets(dialog)->itemText(i);
    }
    // The order matters as well as the texts, since the position in the list is the value stored
    // for the preset: 0, 1 and 2.
    EXPECT_EQ(presets, QStringList({"CIF(352x288)", "Others", "QCIF(176x144)"}));
    EXPECT_EQ(Presets(dialog)->currentText(), "CIF(352x288)");
    EXPECT_EQ(dialog.Control<QComboBox>(Dialog::kFormatList)->currentText(), "YUV 4:2:0 (.YUV)");
    ExpectSize(dialog, "352", "288", false);
    for (size_t i = 0; i < std::size(kSwitches); ++i) {
        EXPECT_EQ(SwitchBox(dialog, i)->text(), kSwitches[i].text);
        EXPECT_FALSE(SwitchBox(dialog, i)->isChecked()) << kSwitches[i].text;
    }
    EXPECT_EQ(Field(dialog, Dialog::kMaxFramesEdit)->text(), "9999");
    EXPECT_EQ(dialog.Control<QPushButton>(Dialog::kAdvanceButton)->text(), "Advance options...");
    EXPECT_EQ(dialog.Control<QPushButton>(2), nullptr) << "the dialog has no Cancel button";
    for (const std::string_view key : kStoredKeys) {
        EXPECT_EQ(world.StoredInt(key), kAbsent) << key << ": opening stores nothing";
    }
}

TEST_F(CXvidEncMainTest, OpensWithTheStoredChoices) {
    struct Case {
        int32_t resolution;
        QString preset;  // empty: no entry stands for the stored value
        QString width, height;
        bool editable;
    };
    // A size that matches neither preset, so it is clear whether the fields show the stored size
    // or the preset's own.
    world.StoreInt(keys::kWidth, 640);
    world.StoreInt(keys::kHeight, 480);
    world.StoreInt(keys::kMaxFramesEncode, -7);
    for (size_t i = 0; i < std::size(kSwitches); ++i) {
        // Alternating 0 and 1 makes a switch that reads its neighbour's key show the wrong state.
        world.StoreInt(kSwitches[i].key, static_cast<int32_t>(i % 2));
    }
    // 0 and 2 show their fixed sizes and ignore the stored 640x480. 7 has no entry, so the list
    // shows no text, but the size fields act as for "Others": stored size, open for editing.
    for (const Case& c :
         {Case{0, "CIF(352x288)", "352", "288", false}, Case{1, "Others", "640", "480", true},
          Case{2, "QCIF(176x144)", "176", "144", false}, Case{7, "", "640", "480", true}}) {
        SCOPED_TRACE(c.resolution);
        world.StoreInt(keys::kImageResolution, c.resolution);
        Dialog dialog(world.Services());
        EXPECT_EQ(Presets(dialog)->currentText(), c.preset);
        ExpectSize(dialog, c.width, c.height, c.editable);
        for (size_t i = 0; i < std::size(kSwitches); ++i) {
            EXPECT_EQ(SwitchBox(dialog, i)->isChecked(), i % 2 == 1) << kSwitches[i].text;
        }
        EXPECT_EQ(Field(dialog, Dialog::kMaxFramesEdit)->text(), "-7");
    }
}

TEST_F(CXvidEncMainTest, EveryPresetChoiceShowsItsSizeAtOnce) {
    world.StoreInt(keys::kWidth, 640);
    world.StoreInt(keys::kHeight, 480);
    Dialog dialog(world.Services());
    dialog.show();
    SelectEntry(Presets(dialog), "Others");
    ExpectSize(dialog, "640", "480", true);
    // Typed only to be lost: the return to "Others" at the end must show 640 again and not 800.
    TypeOver(Field(dialog, Dialog::kWidthEdit), "800");
    SelectEntry(Presets(dialog), "QCIF(176x144)");
    ExpectSize(dialog, "176", "144", false);
    SelectEntry(Presets(dialog), "CIF(352x288)");
    ExpectSize(dialog, "352", "288", false);
    // "Others" offers the size kept since the dialog opened; a text typed before is gone.
    SelectEntry(Presets(dialog), "Others");
    ExpectSize(dialog, "640", "480", true);
}

TEST_F(CXvidEncMainTest, OkStoresThePresetSizeOrTheTypedOne) {
    struct Case {
        QString preset;
        QString width, height;  // typed for "Others"
        int32_t resolution, storedWidth, storedHeight;
    };
    // Typed sizes are read as numbers the way a frame limit is: 0x280 is 2*256 + 8*16 = 640, and "
    // 64 px" gives 64 because blanks before and text after the number are skipped. "wide" and the
    // empty text hold no number and are stored as INT32_MIN, without keeping the dialog open.
    for (const Case& c :
         {Case{"QCIF(176x144)", "", "", 2, 176, 144}, Case{"CIF(352x288)", "", "", 0, 352, 288},
          Case{"Others", "720", "576", 1, 720, 576},
          Case{"Others", "0x280", "wide", 1, 640, INT32_MIN},
          Case{"Others", " 64 px", "", 1, 64, INT32_MIN}}) {
        SCOPED_TRACE(c.preset.toStdString() + " " + c.width.toStdString());
        DialogWorld fresh;
        // 1000 is in none of the expected results, so a preset that failed to write its own size
        // would be noticed.
        fresh.StoreInt(keys::kWidth, 1000);
        fresh.StoreInt(keys::kHeight, 1000);
        Dialog dialog(fresh.Services());
        dialog.show();
        SelectEntry(Presets(dialog), c.preset);
        // With the other presets the size fields are disabled, so there is nothing to type and the
        // preset supplies the size.
        if (c.preset == "Others") {
            TypeOver(Field(dialog, Dialog::kWidthEdit), c.width);
            TypeOver(Field(dialog, Dialog::kHeightEdit), c.height);
        }
        ClickButton(dialog.Control<QPushButton>(1));
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(fresh.StoredInt(keys::kImageResolution), c.resolution);
        EXPECT_EQ(fresh.StoredInt(keys::kWidth), c.storedWidth);
        EXPECT_EQ(fresh.StoredInt(keys::kHeight), c.storedHeight);
        // The format list is shown but OK leaves its key alone, which is why this key is not in
        // kStoredKeys.
        EXPECT_EQ(fresh.StoredInt(keys::kImageFormat), kAbsent) << "the format is never stored";
    }
}

TEST_F(CXvidEncMainTest, OkStoresTheSwitchesAndTheFrameLimit) {
    // Stored before the dialog is built, because the boxes take their state from the profile at
    // that moment.
    world.StoreInt(keys::kShowGopTrace, 1);
    Dialog dialog(world.Services());
    dialog.show();
    // Ticks the odd switches; "GoP Info", ticked from the profile, is cleared.
    for (size_t i = 0; i < std::size(kSwitches); ++i) {
        if (i % 2 == 1) {
            // A click toggles the box, so the one for "GoP Info" goes from ticked to clear while
            // the other odd ones become ticked.
            ClickButton(SwitchBox(dialog, i));
        }
    }
    for (const auto& [typed, stored] :
         {std::pair<QString, int32_t>{"250", 250}, {"0x10", 16}, {"all of them", INT32_MIN}}) {
        // OK hides the dialog, so each pass shows the same object again. The ticks set before the
        // loop carry over and are stored on every pass.
        dialog.show();
        TypeOver(Field(dialog, Dialog::kMaxFramesEdit), typed);
        ClickButton(dialog.Control<QPushButton>(1));
        EXPECT_EQ(world.StoredInt(keys::kMaxFramesEncode), stored) << typed.toStdString();
    }
    for (size_t i = 0; i < std::size(kSwitches); ++i) {
        // The two conditions are joined by "not equal". Position 1 is odd and not "GoP Info",
        // giving 1; position 0 is neither, giving 0; position 7 is both, giving 0, as its click
        // cleared it.
        const int32_t expected = (i % 2 == 1) != (kSwitches[i].key == keys::kShowGopTrace) ? 1 : 0;
        EXPECT_EQ(world.StoredInt(kSwitches[i].key), expected) << kSwitches[i].text;
    }
}

TEST_F(CXvidEncMainTest, EscapeStoresNothing) {
    Dialog dialog(world.Services());
    dialog.show();
    // "Others" is chosen first because the width can be typed only while that preset is selected.
    SelectEntry(Presets(dialog), "Others");
    TypeOver(Field(dialog, Dialog::kWidthEdit), "720");
    ClickButton(SwitchBox(dialog, 0));
    TypeOver(Field(dialog, Dialog::kMaxFramesEdit), "12");
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    for (const std::string_view key : kStoredKeys) {
        EXPECT_EQ(world.StoredInt(key), kAbsent) << key;
    }
}

TEST_F(CXvidEncMainTest, AdvanceOptionsRunsTheAdvancedDialog) {
    Dialog dialog(world.Services());
    dialog.show();
    QString shown;
    // Set up before the click, which does not return until the modal dialog closes.
    WhenModalAppears([&](QWidget* modal) {
        if (auto* advanced = qobject_cast<CXvidAdvanceOpt*>(modal)) {
            shown = advanced->windowTitle();
            EXPECT_EQ(advanced->parentWidget(), &dialog);
        }
        // Runs for a dialog of another type too, so the modal loop ends and the test can go on. In
        // that case the title stays empty and the comparison below fails.
        qobject_cast<QDialog*>(modal)->reject();
    });
    ClickButton(dialog.Control<QPushButton>(Dialog::kAdvanceButton));
    EXPECT_EQ(shown, "XVID Advance setting");
    EXPECT_TRUE(dialog.isVisible()) << "the configuration dialog stays open";
}

TEST_F(CXvidEncMainTest, LayoutIsTidy) {
    Dialog dialog(world.Services());
    ExpectTidyLayout(dialog);
}

}  // namespace
