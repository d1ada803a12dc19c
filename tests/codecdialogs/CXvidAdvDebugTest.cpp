/*
 * Checks the "Debug" page of the advanced options, first alone and then inside CXvidAdvanceOpt.
 * Forcing optimizations opens the "Vision Processor 8" switch, and ticking that switch opens the
 * path of the ROM code file and its "..." button. Clicks on the page store nothing except a file
 * picked through "...", which goes to the profile at once. The other values are stored by the
 * advanced dialog's OK, and only if the file opens.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include "CXvidAdvPageTestSupport.h"
#include "DialogTestSupport.h"
#include "codecdialogs/CXvidAdvDebug.h"
#include "codecdialogs/CXvidAdvanceOpt.h"
#include "codecdialogs/CXvidFeatureGroup.h"
#include "workbench/ProfileKeys.h"

namespace {

namespace keys = profile_keys;
using Page = CXvidAdvDebug;

// The world holds the profile, the answers of the file chooser and the messages, so tests prepare
// it before they build a page and read it afterwards.
class CXvidAdvDebugTest : public testing::Test {
protected:
    // Whether "Vision Processor 8" can be clicked, and the path and "..." can be used.
    static void ExpectOpen(const Page& page, bool visionProcessor, bool romCode) {
        EXPECT_EQ(Button(page, Page::kVisionProcessorCheck)->isEnabled(), visionProcessor);
        EXPECT_EQ(Path(page)->isEnabled(), romCode);
        EXPECT_EQ(Button(page, Page::kBrowseButton)->isEnabled(), romCode);
    }
    // The common base class lets one helper reach the two optimization buttons, the check box and
    // "...".
    static QAbstractButton* Button(const Page& page, int number) {
        return PageControl<QAbstractButton>(page, number);
    }
    static QLineEdit* Path(const Page& page) {
        return PageControl<QLineEdit>(page, Page::kRomCodeEdit);
    }

    DialogWorld world;
};

TEST_F(CXvidAdvDebugTest, OpensFromAnEmptyProfileWithoutOptimizations) {
    Page page(world.Services(), nullptr);
    EXPECT_TRUE(Button(page, Page::kNoOptimizationButton)->isChecked());
    EXPECT_FALSE(Button(page, Page::kForceOptimizationButton)->isChecked());
    EXPECT_FALSE(Button(page, Page::kVisionProcessorCheck)->isChecked());
    EXPECT_EQ(Path(page)->text(), "");
    ExpectOpen(page, false, false);
    // The switch is left out because ExpectOpen has already checked it; the remaining check boxes
    // must be closed.
    for (QCheckBox* feature : page.findChildren<QCheckBox*>()) {
        if (feature != Button(page, Page::kVisionProcessorCheck)) {
            EXPECT_FALSE(feature->isEnabled()) << feature->text().toStdString();
        }
    }
}

TEST_F(CXvidAdvDebugTest, OpensWithTheStoredChoice) {
    struct Case {
        int32_t optimization, visionProcessor;
        bool switchOpen, fileOpen;
    };
    // The path is the same in each case and must be shown even where it is closed to editing.
    StoreText(world, keys::kRomCodeFile, "/opt/vp8/rom.bin");
    for (const Case& c : {Case{1, 1, true, true}, Case{1, 0, true, false},
                          // A tick kept from before keeps the file open to edit.
                          Case{0, 1, false, true}}) {
        // Shows both values as digits: optimization 1 without the switch reads 10, and the reverse
        // reads 1.
        SCOPED_TRACE(c.optimization * 10 + c.visionProcessor);
        world.StoreInt(keys::kOptimization, c.optimization);
        world.StoreInt(keys::kVisionProcessor, c.visionProcessor);
        Page page(world.Services(), nullptr);
        EXPECT_EQ(Button(page, Page::kForceOptimizationButton)->isChecked(), c.optimization == 1);
        EXPECT_EQ(Button(page, Page::kVisionProcessorCheck)->isChecked(), c.visionProcessor == 1);
        EXPECT_EQ(Path(page)->text(), "/opt/vp8/rom.bin");
        ExpectOpen(page, c.switchOpen, c.fileOpen);
    }
}

TEST_F(CXvidAdvDebugTest, ClicksOpenTheSwitchAndTheFile) {
    Page page(world.Services(), nullptr);
    page.show();
    struct Step {
        int button;
        bool switchOpen, fileOpen;
    };
    // The steps build on each other on a single page. The switch follows the optimization button,
    // while the file follows the tick alone, so the last step closes the file by taking the tick
    // away.
    for (const Step& step : {Step{Page::kForceOptimizationButton, true, false},
                             Step{Page::kVisionProcessorCheck, true, true},
                             // The tick stays, and so does the file.
                             Step{Page::kNoOptimizationButton, false, true},
                             Step{Page::kForceOptimizationButton, true, true},
                             Step{Page::kVisionProcessorCheck, true, false}}) {
        SCOPED_TRACE(step.button);
        ClickButton(Button(page, step.button));
        ExpectOpen(page, step.switchOpen, step.fileOpen);
    }
    // kAbsent is the answer for a key that was never stored.
    EXPECT_EQ(world.StoredInt(keys::kOptimization), kAbsent) << "clicks store nothing";
}

TEST_F(CXvidAdvDebugTest, APickedFileIsShownAndStoredAtOnce) {
    // The stored tick opens the path and "...", although optimizations are not forced.
    world.StoreInt(keys::kVisionProcessor, 1);
    StoreText(world, keys::kRomCodeFile, "/old/rom.bin");
    Page page(world.Services(), nullptr);
    page.show();
    // Differs from the stored path, so that the request below shows which of the two the chooser
    // starts from: the text in the field.
    TypeOver(Path(page), "/typed/rom.bin");
    world.chosenFile = "";
    ClickButton(Button(page, Page::kBrowseButton));
    ASSERT_EQ(world.asked.size(), 1u);
    EXPECT_EQ(world.asked[0].initialPath, "/typed/rom.bin");
    EXPECT_EQ(world.asked[0].filter, "ROMCODE files (*.*)|*.*||");
    EXPECT_EQ(world.asked[0].defaultExtension, "*.*");
    EXPECT_EQ(Path(page)->text(), "/typed/rom.bin") << "a cancelled choice changes nothing";
    EXPECT_EQ(StoredText(world, keys::kRomCodeFile), "/old/rom.bin");

    // This time the chooser answers with a file, and both the field and the profile take it
    // without any OK.
    world.chosenFile = "/picked/rom.bin";
    ClickButton(Button(page, Page::kBrowseButton));
    EXPECT_EQ(Path(page)->text(), "/picked/rom.bin");
    EXPECT_EQ(StoredText(world, keys::kRomCodeFile), "/picked/rom.bin");
    EXPECT_EQ(world.StoredInt(keys::kVisionProcessor), 1);
    // Picking a file writes the path alone; the optimization choice on the page is not stored
    // along with it.
    EXPECT_EQ(world.StoredInt(keys::kOptimization), kAbsent);
}

// Adds the way into the page through the advanced dialog, whose OK decides whether the page's
// values are stored.
class CXvidAdvDebugLeaveTest : public CXvidAdvDebugTest {
protected:
    // The advanced dialog on its "Debug" page with optimizations forced and the path typed.
    void OpenWithPath(CXvidAdvanceOpt& dialog, const QString& path, bool visionProcessor) {
        dialog.show();
        // The cast answers null if the tab shows another kind of page. The assertion after it
        // leaves only this helper, not the calling test.
        page_ = qobject_cast<Page*>(&ClickTab(dialog, CXvidFeatureGroup::kDebug));
        ASSERT_NE(page_, nullptr);
        // The order follows what the page allows: the switch can be clicked only once
        // optimizations are forced, and the path takes text only once the switch is ticked.
        ClickButton(Button(*page_, Page::kForceOptimizationButton));
        if (visionProcessor) {
            ClickButton(Button(*page_, Page::kVisionProcessorCheck));
            TypeOver(Path(*page_), path);
        }
    }

    // Points into the dialog last given to OpenWithPath, so it may be used only while that dialog
    // lives.
    Page* page_ = nullptr;
};

TEST_F(CXvidAdvDebugLeaveTest, ARomCodeFileThatDoesNotOpenKeepsTheDialogOpen) {
    // No path at all, a file that does not exist, and a folder, which exists but cannot be opened
    // as a file.
    for (const QString& path :
         {QString(), world.folder.filePath("missing.bin"), world.folder.path()}) {
        SCOPED_TRACE(path.toStdString());
        // The world is shared by the three rounds, and messages of an earlier one would spoil the
        // comparison with exactly one text.
        world.messages.texts.clear();
        CXvidAdvanceOpt dialog(world.Services());
        OpenWithPath(dialog, path, true);
        ClickButton(dialog.Control<QPushButton>(1));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(world.messages.texts,
                  std::vector<std::string>({"Failed to open the ROM CODE file!"}));
        // The failed file holds back the other values as well: neither the optimization choice nor
        // the tick is stored.
        EXPECT_EQ(world.StoredInt(keys::kOptimization), kAbsent);
        EXPECT_EQ(world.StoredInt(keys::kVisionProcessor), kAbsent);
        EXPECT_EQ(StoredText(world, keys::kRomCodeFile), kAbsentText);
        EXPECT_EQ(dialog.features()->shownPage(), CXvidFeatureGroup::kDebug)
            << "the pages stay as they were";
        EXPECT_TRUE(Button(*page_, Page::kVisionProcessorCheck)->isChecked());
    }
}

TEST_F(CXvidAdvDebugLeaveTest, OkStoresTheChoiceAndAFileThatOpensCancelNothing) {
    struct Case {
        bool visionProcessor;
        int button;
        QDialog::DialogCode result;
        int32_t optimization, tick;
        bool romStored;
    };
    // Button 1 is OK and 2 is Cancel. With OK an unticked switch is stored as 0, whereas Cancel
    // leaves all keys absent.
    for (const Case& c : {Case{true, 1, QDialog::Accepted, 1, 1, true},
                          // Without the switch the path is neither checked nor stored.
                          Case{false, 1, QDialog::Accepted, 1, 0, false},
                          Case{true, 2, QDialog::Rejected, kAbsent, kAbsent, false}}) {
        SCOPED_TRACE(c.button * 10 + c.visionProcessor);
        // A new world for each case, because values stored by one OK would otherwise still be
        // there when the next case expects them absent.
        DialogWorld fresh;
        const QString rom = fresh.folder.filePath("rom.bin");
        QFile file(rom);
        // Opening for writing creates the file. It stays empty, so being able to open it is enough
        // for OK.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        CXvidAdvanceOpt dialog(fresh.Services());
        OpenWithPath(dialog, rom, c.visionProcessor);
        ClickButton(dialog.Control<QPushButton>(c.button));
        EXPECT_EQ(dialog.result(), c.result);
        EXPECT_TRUE(fresh.messages.texts.empty());
        EXPECT_EQ(fresh.StoredInt(keys::kOptimization), c.optimization);
        EXPECT_EQ(fresh.StoredInt(keys::kVisionProcessor), c.tick);
        EXPECT_EQ(StoredText(fresh, keys::kRomCodeFile),
                  c.romStored ? rom.toStdString() : std::string(kAbsentText));
    }
}

}  // namespace
