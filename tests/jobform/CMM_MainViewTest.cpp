/*
 * Runs the job form from end to end: a test writes a source file, opens a job on it, chooses and
 * configures a codec through the real dialogs, presses Start and reads the form, the log, the
 * messages and the files written. A click on Start returns when the run is over, so anything that
 * must happen during a run is posted from the hand-driven clock, which the form reads as the
 * pictures go by. Modal dialogs likewise block the click that opens them, and their answers are
 * arranged beforehand. Profile and messages belong to the fixture and are shared by the jobs of
 * one test.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QSplitter>
#include <optional>
#include <ostream>

#include "codecdialogs/CXvidAdvDec.h"
#include "codecdialogs/CXvidAdvPage.h"
#include "codecdialogs/CXvidAdvSinglePass.h"
#include "codecdialogs/CXvidAdvanceOpt.h"
#include "codecdialogs/CXvidDecMain.h"
#include "codecdialogs/CXvidEncMain.h"
#include "codecdialogs/CXvidFeatureGroup.h"
#include "jobform/FormJobPorts.h"
#include "jobform/JobFormFixture.h"
#include "widgets/DialogUnits.h"
#include "widgets/TableDialog.h"
#include "workbench/ProcessingJob.h"

namespace {

namespace keys = profile_keys;

// The source types as OpenJob takes them; the form shows the same text in field 1043.
constexpr const char* kYuv = "VIDEO_YUV_FILE";
constexpr const char* kMp4 = "VIDEO_MP4U_FILE";
// The one message box of a run that ends well, so comparing the whole list with it also rules out
// any error message.
constexpr const char* kDone = "Multi-Media Conversion is done!";

// Gives null for a dialog that is not a TableDialog, for a null dialog, and when the number is not
// a control of the type asked for.
template <typename Widget>
Widget* InDialog(QDialog* dialog, int number) {
    auto* table = qobject_cast<TableDialog*>(dialog);
    return table == nullptr ? nullptr : table->Control<Widget>(number);
}

// Leaves a box that is already ticked alone. The dialogs open with stored values, and an
// unconditional click would switch such an option off.
void Tick(QDialog* dialog, int number) {
    auto* box = InDialog<QCheckBox>(dialog, number);
    ASSERT_NE(box, nullptr) << number;
    if (!box->isChecked()) {
        QTest::mouseClick(box, Qt::LeftButton);
    }
}

// Button 1 is OK in these dialogs. The click closes the dialog if it accepts its values, so
// callers do this last.
void PressOk(QDialog* dialog) {
    QTest::mouseClick(InDialog<QAbstractButton>(dialog, 1), Qt::LeftButton);
}

// The frame label and the bar's position as the form shows them.
struct Shown {
    QString frame;
    int position;
    // Serves both the search for changes, through the != it implies, and the comparison of whole
    // sequences.
    bool operator==(const Shown&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failed comparison would print raw bytes.
void PrintTo(const Shown& shown, std::ostream* out) {
    *out << shown.frame.toStdString() << " at " << shown.position;
}

// Keeps what the form shows at each reading of its clock, each change once.
void WatchTheForm(const CMM_MainView& view, HandClock& clock, std::vector<Shown>& seen) {
    // Holds references to the form and the list, so both must outlive the last reading of the
    // clock.
    clock.onReading = [&view, &seen](int) {
        // Taken as the clock is read, before the refresh that this reading may lead to, so it
        // records what the previous refresh left on the form.
        const Shown now{Text(view, 1001), view.progressBar()->GetPos()};
        if (seen.empty() || seen.back() != now) {
            seen.push_back(now);
        }
    };
}

// What an encoding run of `pictures` shows when its form is refreshed at every `every`-th
// reading of the clock (0: never during the run), counted from the refresh before the run.
// The refresh before picture n shows picture n - 1 with the bar at n; the idle form comes
// first.
std::vector<Shown> ShownWhenRefreshedEvery(int every, int pictures) {
    // With every = 4 and 12 pictures the loop visits 3, 7 and 11 and gives, after the idle form,
    // "Frame 2" at 3, "Frame 6" at 7 and "Frame 10" at 11. With every = 0 its condition fails at
    // once and the idle form stands alone.
    std::vector<Shown> shown{{"Frame 0", 0}};
    for (int picture = every - 1; every > 0 && picture < pictures; picture += every) {
        // Before picture 0 no picture has been coded, so a refresh there would show the idle form
        // again.
        if (picture > 0) {
            shown.push_back({"Frame " + QString::number(picture - 1), picture});
        }
    }
    return shown;
}

TEST_F(JobFormTest, OpensWithTheSourceTheStoredDestinationAndNoAlgorithm) {
    // Written before the job is opened, because the form takes its destination from the profile at
    // that moment.
    profile.store.WriteProfileString(keys::kJobSection, keys::kDestinationFile, "/data/out.mp4");
    const std::string source = WriteSource("clip.yuv", 2);
    const auto view = OpenJob(source, kYuv);
    const std::pair<int, QString> texts[] = {
        {1001, "Frame 0"},
        {1031, QString::fromStdString(source)},
        {1032, "/data/out.mp4"},
        {1037, "N/A"},
        {1038, "N/A"},
        {1041, "N/A"},
        {1043, kYuv},
        {1044, "TBD"},
    };
    for (const auto& [number, text] : texts) {
        EXPECT_EQ(Text(*view, number), text) << number;
    }
    EXPECT_EQ(Log(*view), std::vector<std::string>{"No algorithms is specified!"});
    EXPECT_EQ(view->progressBar()->GetPos(), 0);
    EXPECT_EQ(view->progressBar()->DisplayText(), "0%");
    // Only the source field is read-only; every button stays usable.
    EXPECT_FALSE(view->Control(1031)->isEnabled());
    // The destination edit, "Dst...", Start, Stop and Setting, in that order; the tests below
    // press them by these numbers.
    for (const int number : {1032, 1012, 1039, 1040, 1003}) {
        EXPECT_TRUE(view->Control(number)->isEnabled()) << number;
    }
}

TEST_F(JobFormTest, EveryControlSitsAtItsPlaceAndCanBeFoundByItsName) {
    const auto view = OpenJob(WriteSource("clip.yuv", 1), kYuv);
    // The window has to be given its preferred size and the events processed before the layout has
    // placed the controls.
    view->resize(view->sizeHint());
    QCoreApplication::processEvents();
    QWidget* form = view->form();
    // Dialog units depend on the font, so the expected rectangles are converted with the form's
    // own font and hold on a machine with other fonts.
    const DialogUnits units(form->font());
    EXPECT_EQ(form->size(), units.Size(275, 385));
    EXPECT_EQ(view->Control(1039)->geometry(), units.Rect(189, 151, 37, 14));
    EXPECT_EQ(view->Control(1042)->geometry(), units.Rect(7, 189, 258, 189));
    for (QWidget* child : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(form->rect().contains(child->geometry()))
            << child->accessibleName().toStdString();
        // Whatever can take the keyboard focus must have a name to be announced by; plain labels
        // are exempt.
        if (child->focusPolicy() != Qt::NoFocus) {
            EXPECT_FALSE(child->accessibleName().isEmpty()) << child->metaObject()->className();
        }
    }
    // The window asks for the whole form, so nothing of it needs scrolling.
    EXPECT_GE(view->sizeHint().width(), form->width());
    EXPECT_GE(view->sizeHint().height(), form->height());
}

TEST_F(JobFormTest, TheLogTakesTheRoomTheWindowGivesAndTheOtherControlsStay) {
    const auto view = OpenJob(WriteSource("clip.yuv", 1), kYuv);
    const DialogUnits units(view->form()->font());
    const QRect start = units.Rect(189, 151, 37, 14);
    const QRect log = units.Rect(7, 189, 258, 189);
    const QSize whole = view->sizeHint();
    struct Case {
        QSize window;
        // In pixels. The log is 189 units high in the layout and may shrink to 60; a window 1000
        // pixels too short reaches that floor, while one 100 too short just takes 100 from the
        // log.
        int logHeight;  // from the layout's
    } cases[] = {
        {whole, log.height()},
        {whole + QSize(0, 150), log.height() + 150},
        // Short: the log gives up height first, down to its least, before anything scrolls.
        {whole - QSize(0, 100), log.height() - 100},
        {whole - QSize(0, 1000), units.Size(0, 60).height()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height());
        view->resize(c.window);
        QCoreApplication::processEvents();
        EXPECT_EQ(view->Control(1039)->geometry(), start);
        EXPECT_EQ(view->Control(1042)->pos(), log.topLeft());
        EXPECT_EQ(view->Control(1042)->height(), c.logHeight);
        EXPECT_EQ(view->Control(1042)->width(), log.width());
    }
    // A form widened by the handle beside it widens the log for long result lines.
    auto* splitter = qobject_cast<QSplitter*>(view->widget());
    ASSERT_NE(splitter, nullptr);
    view->resize(whole);
    // What the form gains the pane beside it loses, so the sum stays the same and the splitter has
    // no reason to redistribute the sizes.
    splitter->setSizes({view->form()->width() + 200, splitter->sizes()[1] - 200});
    QCoreApplication::processEvents();
    EXPECT_EQ(view->Control(1042)->width(), log.width() + 200);
    EXPECT_EQ(view->Control(1039)->geometry(), start);
}

TEST_F(JobFormTest, DestinationIsChosenWithAFileToWriteAndStored) {
    const auto view = OpenJob(WriteSource("clip.yuv", 1), kYuv);
    // The profile is empty here, so the edit starts without text and the typed path stands alone
    // in it.
    QTest::keyClicks(view->Control(1032), "/typed/path.yuv");
    chosenDestination = "";
    Click(*view, 1012);
    ASSERT_EQ(destinationQuestions.size(), 1u);
    EXPECT_EQ(destinationQuestions[0].initialPath, "/typed/path.yuv");
    EXPECT_EQ(destinationQuestions[0].filter,
              "YUV source files (*.yuv)|*.yuv|All files (*.*)|*.*||");
    EXPECT_EQ(destinationQuestions[0].defaultExtension, "*.yuv");
    EXPECT_EQ(Text(*view, 1032), "/typed/path.yuv") << "a cancelled choice changes nothing";
    // Neither the typing nor the cancelled choice reached the profile. A typed path is stored
    // later, when a run starts.
    EXPECT_EQ(profile.store.GetProfileString(keys::kJobSection, keys::kDestinationFile, "none"),
              "none");

    chosenDestination = QString::fromStdString(Path("new.mp4"));
    Click(*view, 1012);
    // A confirmed choice goes to the edit and to the profile at once, without waiting for Start.
    EXPECT_EQ(Text(*view, 1032), chosenDestination);
    EXPECT_EQ(profile.store.GetProfileString(keys::kJobSection, keys::kDestinationFile, ""),
              Path("new.mp4"));
}

TEST_F(JobFormTest, SettingOnAStreamOffersTheDecodersAndOnNoSourceNothing) {
    const auto stream = OpenJob(WriteSource("clip.mp4", 1), kMp4);
    ChooseFirstCodec(*stream, CVideoDecoderMain::kCodecList);
    EXPECT_EQ(Text(*stream, 1038), "MPEG-4 XVID ");
    EXPECT_EQ(Text(*stream, 1041), "MM Decoder");
    EXPECT_EQ(Text(*stream, 1044), "VIDEO_YUV_FILE");

    // With neither a source nor a type there is nothing to offer a codec for, so Setting must
    // return without a dialog.
    const auto none = OpenJob("", "");
    bool asked = false;
    // Should a dialog appear after all, this closes it; otherwise the click would wait for an
    // answer for ever.
    QObject* answer = WhenModalAppears([&asked](QWidget* modal) {
        asked = true;
        modal->close();
    });
    // A selection dialog would come up inside the click, and the answer close it there.
    Click(*none, 1003);
    EXPECT_FALSE(asked);
    // It is expected not to have fired, and left alive it could close a dialog that something
    // later opens.
    delete answer;
    EXPECT_EQ(Text(*none, 1038), "N/A");
    EXPECT_EQ(Log(*none), std::vector<std::string>{"No algorithms is specified!"});
}

TEST_F(JobFormTest, AnEncoderChosenAndConfiguredRunsFromStart) {
    const std::string source = WriteSource("clip.yuv", 30);
    const auto view = OpenJob(source, kYuv);
    chosenDestination = QString::fromStdString(Path("out.mp4"));
    Click(*view, 1012);
    ChooseFirstCodec(*view, CVideoEncoderMain::kCodecList, [](QDialog* config) {
        Tick(config, 1082);  // "Average PSNR Info."
        Tick(config, 1092);  // "Output information to file"
        PressOk(config);
    });
    // The tick on 1092 went through the configuration dialog into the profile; it is what makes
    // the run write the Stat.txt looked for below.
    EXPECT_EQ(profile.store.GetProfileInt(keys::kAdvanceSection, keys::kShowToFile, 0), 1);
    EXPECT_EQ(Text(*view, 1038), "MPEG-4 XVID ");
    EXPECT_EQ(Text(*view, 1041), "MM Encoder");
    EXPECT_EQ(Text(*view, 1044), "VIDEO_MP4U_FILE");

    // A refresh after every picture: the form shows each picture's number and the bar's
    // growth, one picture behind the coding.
    HandClock clock(FormJobPorts::kRefreshMilliseconds);
    view->SetRefreshClock(clock.Clock());
    std::vector<Shown> seen;
    WatchTheForm(*view, clock, seen);
    Click(*view, 1039);
    // Holds right after the click because Start works through the whole run before returning.
    EXPECT_FALSE(view->IsRunning());
    EXPECT_EQ(messages.texts, std::vector<std::string>{kDone});
    EXPECT_TRUE(Logged(*view, "Frame index: 0 / 0 "));
    EXPECT_TRUE(Logged(*view, "Overall frames: 30"));
    EXPECT_EQ(CountLines(*view, "Average PSNR"), 1);
    // Thirty entries: the idle form, then "Frame 0" at 1 and so on up to "Frame 28" at 29.
    EXPECT_EQ(seen, ShownWhenRefreshedEvery(1, 30));
    // The form is idle again.
    EXPECT_EQ(Text(*view, 1001), "Frame 0");
    EXPECT_EQ(view->progressBar()->GetPos(), 0);
    EXPECT_GT(QFileInfo(QString::fromStdString(Path("out.mp4"))).size(), 0);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(Path("Stat.txt"))));
}

TEST_F(JobFormTest, DuringARunTheFormIsRefreshedOnceFortyMillisecondsHavePassedOnItsClock) {
    constexpr int kPictures = 12;
    struct Case {
        int64_t step;  // milliseconds the clock moves on between pictures
        int every;     // readings between refreshes
    };
    // A refresh is due once 40 ms have added up. Steps of 20 get there at the second reading;
    // steps of 13 stand at 39 after three and pass it at the fourth with 52. A step of 100 still
    // gives just one refresh per reading, and a clock that stands still gives none.
    for (const Case& c : {Case{40, 1}, Case{100, 1}, Case{20, 2}, Case{13, 4}, Case{0, 0}}) {
        const auto view = OpenJob(WriteSource("clip.yuv", kPictures), kYuv);
        ChooseFirstCodec(*view, CVideoEncoderMain::kCodecList);
        HandClock clock(c.step);
        view->SetRefreshClock(clock.Clock());
        std::vector<Shown> seen;
        WatchTheForm(*view, clock, seen);
        Click(*view, 1039);
        EXPECT_TRUE(Logged(*view, "Overall frames: " + std::to_string(kPictures)));
        EXPECT_EQ(seen, ShownWhenRefreshedEvery(c.every, kPictures)) << "step " << c.step;
        // Twelve pictures and two more readings make 14. Reading the clock more often would also
        // shift the reading numbers other tests use to time their input.
        EXPECT_EQ(clock.readings(), kPictures + 2) << "one reading per picture and run";
    }
}

TEST_F(JobFormTest, ABitRateCampaignSetOnTheSinglePassPageRunsEveryRate) {
    const auto view = OpenJob(WriteSource("clip.yuv", 10), kYuv);
    // Set directly on the edit, which is enough for Start to write there; the file chooser is not
    // needed.
    qobject_cast<QLineEdit*>(view->Control(1032))->setText(QString::fromStdString(Path("c.mp4")));
    ChooseFirstCodec(*view, CVideoEncoderMain::kCodecList, [](QDialog* config) {
        Tick(config, 1083);  // "Average Bit Rate"
        Tick(config, 1092);  // "Output information to file"
        // Armed inside the answer to the configuration dialog, since the advanced dialog opens on
        // top of it and blocks the click that follows.
        WhenModalAppears([](QWidget* modal) {
            auto* advanced = qobject_cast<CXvidAdvanceOpt*>(modal);
            ASSERT_NE(advanced, nullptr);
            CXvidFeatureGroup* tabs = advanced->features();
            QTest::mouseClick(tabs, Qt::LeftButton, {},
                              tabs->tabRect(CXvidFeatureGroup::kSinglePass).center());
            const ControlMap& page = tabs->page(CXvidFeatureGroup::kSinglePass)->controls();
            QTest::mouseClick(page[CXvidAdvSinglePass::kMultiRateButton], Qt::LeftButton);
            SelectEntry(page.Get<QComboBox>(CXvidAdvSinglePass::kAmountList), "3");
            // Each rate is four times the one before, so the measured rates should keep their
            // order even in a clip of ten pictures.
            const char* rates[] = {"40000", "160000", "640000"};
            for (size_t i = 0; i < 3; ++i) {
                auto* edit = page.Get<QLineEdit>(CXvidAdvSinglePass::kCampaignRateEdits[i]);
                edit->clear();
                QTest::keyClicks(edit, rates[i]);
            }
            QTest::mouseClick(page[CXvidAdvSinglePass::kApplyButton], Qt::LeftButton);
            PressOk(advanced);
        });
        QTest::mouseClick(InDialog<QAbstractButton>(config, CXvidEncMain::kAdvanceButton),
                          Qt::LeftButton);
        PressOk(config);
    });
    // The amount picked on the page has reached the job before Start is pressed.
    EXPECT_EQ(view->job().bitRateRunCount(), 3);
    Click(*view, 1039);
    // One message for the whole campaign, although the log shows a start line for each of its
    // three runs.
    EXPECT_EQ(messages.texts, std::vector<std::string>{kDone});
    EXPECT_EQ(CountLines(*view, "Frame index: "), 3);
    QFile report(QString::fromStdString(Path("Stat.txt")));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = report.readAll().split('\n');
    std::vector<double> kbps;
    for (const QByteArray& line : lines) {
        // Picks the line of each run that covers its ten pictures. "Avg BR: " is 8 characters
        // long, so the text from there on begins with the figure, and the split at the next space
        // cuts off the rest.
        if (line.startsWith("GoP: 01 Frs: 010")) {
            kbps.push_back(line.mid(line.indexOf("Avg BR: ") + 8).split(' ')[0].toDouble());
        }
    }
    // Stops here if a run is missing, because the comparisons below index three values.
    ASSERT_EQ(kbps.size(), 3u);
    // Compares the rates with each other and not with their targets, which so short a clip need
    // not meet.
    EXPECT_LT(kbps[0], kbps[1]);
    EXPECT_LT(kbps[1], kbps[2]);
}

TEST_F(JobFormTest, AStreamDecodesWithPredictionSwitchedOnInTheAdvancedDialog) {
    constexpr int kPictures = 12;
    // The source is encoded first and then serves as the reference the decoded pictures are
    // measured against.
    const std::string source = WriteSource("clip.yuv", kPictures);
    const auto encoder = OpenJob(source, kYuv);
    ChooseFirstCodec(*encoder, CVideoEncoderMain::kCodecList);
    qobject_cast<QLineEdit*>(encoder->Control(1032))
        ->setText(QString::fromStdString(Path("s.mp4")));
    Click(*encoder, 1039);
    ASSERT_EQ(messages.texts, std::vector<std::string>{kDone});
    // Both jobs report into the same list, so the encoder's message must go before the decoder's
    // is checked.
    messages.texts.clear();

    const auto decoder = OpenJob(Path("s.mp4"), kMp4);
    ChooseFirstCodec(*decoder, CVideoDecoderMain::kCodecList, [&source](QDialog* config) {
        // With this box ticked, OK accepts the dialog only if the reference file opens, so the
        // path set next has to be a real file.
        Tick(config, CXvidDecMain::kAveragePsnr);
        InDialog<QLineEdit>(config, CXvidDecMain::kOriginalSequence)
            ->setText(QString::fromStdString(source));
        // The inner dialog is answered and closed while the outer click on the advanced button is
        // still in progress; the outer OK follows afterwards.
        WhenModalAppears([](QWidget* modal) {
            auto* advanced = qobject_cast<QDialog*>(modal);
            QTest::mouseClick(InDialog<QAbstractButton>(advanced, CXvidAdvDec::kFuturePrediction),
                              Qt::LeftButton);
            SelectEntry(InDialog<QComboBox>(advanced, CXvidAdvDec::kFramesAhead), "2");
            PressOk(advanced);
        });
        QTest::mouseClick(InDialog<QAbstractButton>(config, CXvidDecMain::kAdvanced),
                          Qt::LeftButton);
        PressOk(config);
    });
    // Settings from both dialogs meet here: the prediction mode and frames ahead from the advanced
    // one, the PSNR switch from the main one.
    const XvidSettings& settings = decoder->job().codecBlock().decoder;
    EXPECT_EQ(settings.predictionMode, 1);
    EXPECT_EQ(settings.framesAhead, 2);
    EXPECT_EQ(settings.psnrEnabled, 1);

    qobject_cast<QLineEdit*>(decoder->Control(1032))
        ->setText(QString::fromStdString(Path("d.yuv")));
    Click(*decoder, 1039);
    EXPECT_EQ(messages.texts, std::vector<std::string>{kDone});
    EXPECT_TRUE(Logged(*decoder, "Overall frames: " + std::to_string(kPictures)));
    EXPECT_EQ(CountLines(*decoder, "Average PSNR"), 1);
    // The output is raw pictures and nothing else, so twelve frames give exactly twelve times the
    // frame size, also with prediction switched on.
    EXPECT_EQ(QFileInfo(QString::fromStdString(Path("d.yuv"))).size(),
              int64_t{kPictures} * kQcif.frameSize());
}

TEST_F(JobFormTest, ATypedDestinationIsWrittenAndStoredByTheRun) {
    const auto view = OpenJob(WriteSource("clip.yuv", 3), kYuv);
    ChooseFirstCodec(*view, CVideoEncoderMain::kCodecList);
    QLineEdit* destination = qobject_cast<QLineEdit*>(view->Control(1032));
    // Empties the edit without a file question, so the run has just the typed text to go by.
    destination->clear();
    QTest::keyClicks(destination, QString::fromStdString(Path("typed.mp4")));
    Click(*view, 1039);
    EXPECT_EQ(messages.texts, std::vector<std::string>{kDone});
    EXPECT_GT(QFileInfo(QString::fromStdString(Path("typed.mp4"))).size(), 0);
    // Start itself stored the path, since "Dst..." was not used in this test.
    EXPECT_EQ(profile.store.GetProfileString(keys::kJobSection, keys::kDestinationFile, ""),
              Path("typed.mp4"));
}

TEST_F(JobFormTest, StopEndsTheRunAfterThePictureWithItsStatistics) {
    const auto view = OpenJob(WriteSource("clip.yuv", 40), kYuv);
    chosenDestination = QString::fromStdString(Path("out.mp4"));
    Click(*view, 1012);
    ChooseFirstCodec(*view, CVideoEncoderMain::kCodecList);
    HandClock clock(FormJobPorts::kRefreshMilliseconds);
    view->SetRefreshClock(clock.Clock());
    // Stop is pressed while picture 1 is coded; the form hands it over before picture 2.
    clock.onReading = [&view](int reading) {
        // Reading 1 comes before the first picture, so reading 3 belongs to picture 1. The press
        // is posted, not made here, so it arrives as user input when the form next handles its
        // events.
        if (reading == 3) {
            PostInput([&view] { Click(*view, 1040); });
        }
    };
    Click(*view, 1039);
    EXPECT_EQ(messages.texts, std::vector<std::string>{kDone});
    EXPECT_EQ(CountLines(*view, "Overall frames: "), 1);
    // Pictures 0 and 1 of the forty. The run finishes in good order, with its statistics, the
    // usual message and a file that is not empty.
    EXPECT_TRUE(Logged(*view, "Overall frames: 2"));
    EXPECT_GT(QFileInfo(QString::fromStdString(Path("out.mp4"))).size(), 0);
}

TEST_F(JobFormTest, StartAndSettingDuringItsRunStartNothingMore) {
    const auto view = OpenJob(WriteSource("clip.yuv", 30), kYuv);
    ChooseFirstCodec(*view, CVideoEncoderMain::kCodecList);
    // A dialog that came up would be a selection inside the run.
    int dialogs = 0;
    // Closes what it counts, so a dialog opened by mistake fails the test instead of hanging it.
    QObject* guard = WhenModalAppears(
        [&dialogs](QWidget* modal) {
            ++dialogs;
            modal->close();
        },
        100);
    HandClock clock(FormJobPorts::kRefreshMilliseconds);
    view->SetRefreshClock(clock.Clock());
    int presses = 0;
    clock.onReading = [&](int reading) {
        // Readings 2, 3 and 4 each post one round of presses, which gives the three counted below.
        if (reading >= 2 && reading < 5) {
            PostInput([&] {
                Click(*view, 1039);
                Click(*view, 1003);
                // Counted after both clicks have returned, so the total proves that the presses
                // were really delivered during the run.
                ++presses;
            });
        }
    };
    Click(*view, 1039);
    // No dialog should have used it up, so it is removed by hand once the run is over.
    delete guard;
    EXPECT_EQ(presses, 3);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(CountLines(*view, "Frame index: "), 1);
    EXPECT_TRUE(Logged(*view, "Overall frames: 30"));
    EXPECT_EQ(messages.texts, std::vector<std::string>{kDone});
}

TEST_F(JobFormTest, ASecondJobCannotStartWhileOneRuns) {
    const auto first = OpenJob(WriteSource("a.yuv", 20), kYuv);
    const auto second = OpenJob(WriteSource("b.yuv", 2), kYuv);
    // Both jobs are ready to run before the first starts, so the refusal can come from nothing but
    // the running job.
    ChooseFirstCodec(*first, CVideoEncoderMain::kCodecList);
    ChooseFirstCodec(*second, CVideoEncoderMain::kCodecList);
    HandClock clock(FormJobPorts::kRefreshMilliseconds);
    first->SetRefreshClock(clock.Clock());
    bool pressed = false;
    clock.onReading = [&](int reading) {
        if (reading == 2) {
            PostInput([&] {
                Click(*second, 1039);
                pressed = true;
            });
        }
    };
    Click(*first, 1039);
    ASSERT_TRUE(pressed);
    // The order matters: the refusal appears while the first job is still coding, and its
    // completion message follows.
    EXPECT_EQ(messages.texts,
              (std::vector<std::string>{
                  "Another processing job is running; start this one when it has ended.", kDone}));
    // The refused Start left no trace in the second job's log, so the later run starts from a
    // clean form.
    EXPECT_EQ(CountLines(*second, "Frame index: "), 0);
    // Once the first has ended the second runs.
    Click(*second, 1039);
    EXPECT_TRUE(Logged(*second, "Overall frames: 2"));
}

TEST_F(JobFormTest, AfterDstTheEditShowsTheChosenFileAndStartWritesTheFileTheEditShows) {
    struct Case {
        const char* stored;  // the destination in the profile when the job opens
        std::optional<const char*> typed;
        const char* chosen;  // with "Dst...", "" when cancelled
        const char* edit;    // what the edit shows after "Dst...": the file Start writes
        const char* job;     // the job's destination after "Dst..."
    };
    // In the first row the file chosen is the one the job already has, yet the edit must still
    // lose the typed name. In the cancelled row edit and job differ until Start: the edit keeps
    // two.mp4, the job one.mp4, and two.mp4 is written.
    const Case cases[] = {
        {"one.mp4", "two.mp4", "one.mp4", "one.mp4", "one.mp4"},
        {"one.mp4", "two.mp4", "three.mp4", "three.mp4", "three.mp4"},
        {"one.mp4", std::nullopt, "two.mp4", "two.mp4", "two.mp4"},
        {"one.mp4", "two.mp4", "", "two.mp4", "one.mp4"},
        {"one.mp4", std::nullopt, "one.mp4", "one.mp4", "one.mp4"},
    };
    const std::string source = WriteSource("clip.yuv", 2);
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "stored " << c.stored << ", typed " << c.typed.value_or("nothing")
                     << ", chosen \"" << c.chosen << "\"");
        // Each row writes into a folder of its own.
        const QString folder = QString::fromStdString(Path("row" + std::to_string(row++)));
        ASSERT_TRUE(QDir().mkpath(folder));
        const auto in = [&folder](const char* name) { return (folder + "/" + name).toStdString(); };
        profile.store.WriteProfileString(keys::kJobSection, keys::kDestinationFile, in(c.stored));
        const auto view = OpenJob(source, kYuv);
        ChooseFirstCodec(*view, CVideoEncoderMain::kCodecList);
        if (c.typed) {
            auto* edit = qobject_cast<QLineEdit*>(view->Control(1032));
            // Typing over the selection replaces the stored path; without it the new path would be
            // joined to the old one.
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromStdString(in(*c.typed)));
        }
        // A null path stands for a cancelled question; other names are placed in the folder of
        // this row.
        chosenDestination = *c.chosen == '\0' ? QString() : QString::fromStdString(in(c.chosen));
        Click(*view, 1012);
        EXPECT_EQ(Text(*view, 1032).toStdString(), in(c.edit));
        // The job's own destination, which can still differ from the edit at this point.
        EXPECT_EQ(view->job().texts().destinationPath, in(c.job));
        messages.texts.clear();
        Click(*view, 1039);
        EXPECT_EQ(messages.texts, std::vector<std::string>{kDone});
        // The folder was new, so a single entry proves both that the right file was written and
        // that the other names were not touched.
        EXPECT_EQ(QDir(folder).entryList({"*.mp4"}, QDir::Files), QStringList{c.edit});
        // Start brings the profile into line with the edit, also in the row where the choice was
        // cancelled.
        EXPECT_EQ(profile.store.GetProfileString(keys::kJobSection, keys::kDestinationFile, ""),
                  in(c.edit));
        EXPECT_EQ(Text(*view, 1032).toStdString(), in(c.edit));
    }
}

TEST_F(JobFormTest, ADestinationChosenDuringACampaignIsWrittenFromTheNextStart) {
    // Sets the campaign through the profile instead of the dialogs; the stored amount 2 makes
    // three runs, as checked below.
    profile.SetInt(keys::kSinglePassMode, 2);
    profile.SetInt(keys::kSinglePassAmount, 2);
    const auto view = OpenJob(WriteSource("clip.yuv", 6), kYuv);
    chosenDestination = QString::fromStdString(Path("first.mp4"));
    Click(*view, 1012);
    ChooseFirstCodec(*view, CVideoEncoderMain::kCodecList);
    ASSERT_EQ(view->job().bitRateRunCount(), 3);
    HandClock clock(FormJobPorts::kRefreshMilliseconds);
    view->SetRefreshClock(clock.Clock());
    // "Dst..." while the campaign's first run codes its second picture.
    chosenDestination = QString::fromStdString(Path("next.mp4"));
    // By now the chooser answers next.mp4, so the press posted at reading 3 changes the
    // destination while first.mp4 is being written.
    clock.onReading = [&view](int reading) {
        if (reading == 3) {
            PostInput([&view] { Click(*view, 1012); });
        }
    };
    Click(*view, 1039);
    EXPECT_EQ(messages.texts, std::vector<std::string>{kDone});
    EXPECT_EQ(CountLines(*view, "Overall frames: 6"), 3) << "every run went on";
    EXPECT_TRUE(Logged(*view, "The next Start writes " + Path("next.mp4") +
                                  "; this one goes on writing " + Path("first.mp4") + "."));
    EXPECT_GT(QFileInfo(QString::fromStdString(Path("first.mp4"))).size(), 0);
    // The two later runs of the campaign also kept to the first file, although edit, job and
    // profile already name the next one.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Path("next.mp4"))));
    EXPECT_EQ(Text(*view, 1032), chosenDestination);
    EXPECT_EQ(view->job().texts().destinationPath, Path("next.mp4"));
    EXPECT_EQ(profile.store.GetProfileString(keys::kJobSection, keys::kDestinationFile, ""),
              Path("next.mp4"));

    // Without the handler the second Start runs undisturbed, and no further "Dst..." is pressed.
    clock.onReading = nullptr;
    Click(*view, 1039);
    EXPECT_GT(QFileInfo(QString::fromStdString(Path("next.mp4"))).size(), 0);
}

TEST_F(JobFormTest, AMissingReferenceAndAnUnwritableDestinationAreSaidInTheirWords) {
    const auto view = OpenJob(WriteSource("clip.mp4", 1), kMp4);
    // With the statistics on, a decoding run needs the reference sequence, and the path stored
    // next leads to no file.
    profile.SetInt(keys::kDecoderStatistics, 1);
    profile.SetText(keys::kOriginalSequence, Path("missing.yuv"));
    ChooseFirstCodec(*view, CVideoDecoderMain::kCodecList);
    Click(*view, 1039);
    // Each message is followed by a line naming the file and the reason.
    EXPECT_EQ(messages.texts,
              std::vector<std::string>{"Failed to open the original sequence file!\n" +
                                       Path("missing.yuv") + ": No such file or directory"});

    messages.texts.clear();
    // The reference is still missing, but with the statistics off it is not needed, so the run
    // gets as far as creating its destination.
    profile.SetInt(keys::kDecoderStatistics, 0);
    ChooseFirstCodec(*view, CVideoDecoderMain::kCodecList);
    QLineEdit* destination = qobject_cast<QLineEdit*>(view->Control(1032));
    // Folders on the way are not created, so a path through missing ones fails when the file is
    // opened for writing.
    destination->setText(QString::fromStdString(Path("no/such/folder/out.yuv")));
    Click(*view, 1039);
    EXPECT_EQ(messages.texts,
              std::vector<std::string>{"Create Dst File error\n" + Path("no/such/folder/out.yuv") +
                                       ": No such file or directory"});
}

}  // namespace
