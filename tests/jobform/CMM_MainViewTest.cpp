#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>

#include "codecdialogs/CXvidAdvDec.h"
#include "codecdialogs/CXvidAdvPage.h"
#include "codecdialogs/CXvidAdvSinglePass.h"
#include "codecdialogs/CXvidAdvanceOpt.h"
#include "codecdialogs/CXvidDecMain.h"
#include "codecdialogs/CXvidEncMain.h"
#include "codecdialogs/CXvidFeatureGroup.h"
#include "jobform/JobFormFixture.h"
#include "widgets/DialogUnits.h"
#include "widgets/TableDialog.h"
#include "workbench/ProcessingJob.h"

namespace {

namespace keys = profile_keys;

constexpr const char* kYuv = "VIDEO_YUV_FILE";
constexpr const char* kMp4 = "VIDEO_MP4U_FILE";
constexpr const char* kDone = "Multi-Media Conversion is done!";

template <typename Widget>
Widget* InDialog(QDialog* dialog, int number) {
    auto* table = qobject_cast<TableDialog*>(dialog);
    return table == nullptr ? nullptr : table->Control<Widget>(number);
}

void Tick(QDialog* dialog, int number) {
    auto* box = InDialog<QCheckBox>(dialog, number);
    ASSERT_NE(box, nullptr) << number;
    if (!box->isChecked()) {
        QTest::mouseClick(box, Qt::LeftButton);
    }
}

void PressOk(QDialog* dialog) {
    QTest::mouseClick(InDialog<QAbstractButton>(dialog, 1), Qt::LeftButton);
}

TEST_F(JobFormTest, OpensWithTheSourceTheStoredDestinationAndNoAlgorithm) {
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
    for (const int number : {1032, 1012, 1039, 1040, 1003}) {
        EXPECT_TRUE(view->Control(number)->isEnabled()) << number;
    }
}

TEST_F(JobFormTest, EveryControlSitsAtItsPlaceAndCanBeFoundByItsName) {
    const auto view = OpenJob(WriteSource("clip.yuv", 1), kYuv);
    QWidget* form = view->form();
    const DialogUnits units(form->font());
    EXPECT_EQ(form->size(), units.Size(275, 385));
    EXPECT_EQ(view->Control(1039)->geometry(), units.Rect(189, 151, 37, 14));
    EXPECT_EQ(view->Control(1042)->geometry(), units.Rect(7, 189, 258, 189));
    for (QWidget* child : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(form->rect().contains(child->geometry()))
            << child->accessibleName().toStdString();
        if (child->focusPolicy() != Qt::NoFocus) {
            EXPECT_FALSE(child->accessibleName().isEmpty()) << child->metaObject()->className();
        }
    }
    // The window asks for the whole form, so nothing of it needs scrolling.
    EXPECT_GE(view->sizeHint().width(), form->width());
    EXPECT_GE(view->sizeHint().height(), form->height());
}

TEST_F(JobFormTest, DestinationIsChosenWithAFileToWriteAndStored) {
    const auto view = OpenJob(WriteSource("clip.yuv", 1), kYuv);
    QTest::keyClicks(view->Control(1032), "/typed/path.yuv");
    chosenDestination = "";
    Click(*view, 1012);
    ASSERT_EQ(destinationQuestions.size(), 1u);
    EXPECT_EQ(destinationQuestions[0].initialPath, "/typed/path.yuv");
    EXPECT_EQ(destinationQuestions[0].filter,
              "YUV source files (*.yuv)|*.yuv|All files (*.*)|*.*||");
    EXPECT_EQ(destinationQuestions[0].defaultExtension, "*.yuv");
    EXPECT_EQ(Text(*view, 1032), "/typed/path.yuv") << "a cancelled choice changes nothing";
    EXPECT_EQ(profile.store.GetProfileString(keys::kJobSection, keys::kDestinationFile, "none"),
              "none");

    chosenDestination = QString::fromStdString(Path("new.mp4"));
    Click(*view, 1012);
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

    const auto none = OpenJob("", "");
    bool asked = false;
    QObject* answer = WhenModalAppears([&asked](QWidget* modal) {
        asked = true;
        modal->close();
    });
    Click(*none, 1003);
    QTest::qWait(20);
    EXPECT_FALSE(asked);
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
    EXPECT_EQ(profile.store.GetProfileInt(keys::kAdvanceSection, keys::kShowToFile, 0), 1);
    EXPECT_EQ(Text(*view, 1038), "MPEG-4 XVID ");
    EXPECT_EQ(Text(*view, 1041), "MM Encoder");
    EXPECT_EQ(Text(*view, 1044), "VIDEO_MP4U_FILE");

    std::vector<QString> frameLabels;
    std::vector<int> positions;
    QTimer* sampler = DuringTheRun([&] {
        frameLabels.push_back(Text(*view, 1001));
        positions.push_back(view->progressBar()->GetPos());
        return false;
    });
    Click(*view, 1039);
    delete sampler;
    EXPECT_FALSE(view->IsRunning());
    EXPECT_EQ(messages.texts, std::vector<std::string>{kDone});
    EXPECT_TRUE(Logged(*view, "Frame index: 0 / 0 "));
    EXPECT_TRUE(Logged(*view, "Overall frames: 30"));
    EXPECT_EQ(CountLines(*view, "Average PSNR"), 1);
    // The form showed the run while it went on, and is idle again.
    EXPECT_TRUE(std::any_of(frameLabels.begin(), frameLabels.end(), [](const QString& label) {
        return label.startsWith("Frame ") && label != "Frame 0";
    }));
    EXPECT_TRUE(std::any_of(positions.begin(), positions.end(), [](int p) { return p > 0; }));
    EXPECT_EQ(Text(*view, 1001), "Frame 0");
    EXPECT_EQ(view->progressBar()->GetPos(), 0);
    EXPECT_GT(QFileInfo(QString::fromStdString(Path("out.mp4"))).size(), 0);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(Path("Stat.txt"))));
}

TEST_F(JobFormTest, ABitRateCampaignSetOnTheSinglePassPageRunsEveryRate) {
    const auto view = OpenJob(WriteSource("clip.yuv", 10), kYuv);
    qobject_cast<QLineEdit*>(view->Control(1032))->setText(QString::fromStdString(Path("c.mp4")));
    ChooseFirstCodec(*view, CVideoEncoderMain::kCodecList, [](QDialog* config) {
        Tick(config, 1083);  // "Average Bit Rate"
        Tick(config, 1092);  // "Output information to file"
        WhenModalAppears([](QWidget* modal) {
            auto* advanced = qobject_cast<CXvidAdvanceOpt*>(modal);
            ASSERT_NE(advanced, nullptr);
            CXvidFeatureGroup* tabs = advanced->features();
            QTest::mouseClick(tabs, Qt::LeftButton, {},
                              tabs->tabRect(CXvidFeatureGroup::kSinglePass).center());
            const ControlMap& page = tabs->page(CXvidFeatureGroup::kSinglePass)->controls();
            QTest::mouseClick(page[CXvidAdvSinglePass::kMultiRateButton], Qt::LeftButton);
            SelectEntry(page.Get<QComboBox>(CXvidAdvSinglePass::kAmountList), "3");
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
    EXPECT_EQ(view->job().bitRateRunCount(), 3);
    Click(*view, 1039);
    EXPECT_EQ(messages.texts, std::vector<std::string>{kDone});
    EXPECT_EQ(CountLines(*view, "Frame index: "), 3);
    QFile report(QString::fromStdString(Path("Stat.txt")));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = report.readAll().split('\n');
    std::vector<double> kbps;
    for (const QByteArray& line : lines) {
        if (line.startsWith("GoP: 01 Frs: 010")) {
            kbps.push_back(line.mid(line.indexOf("Avg BR: ") + 8).split(' ')[0].toDouble());
        }
    }
    ASSERT_EQ(kbps.size(), 3u);
    EXPECT_LT(kbps[0], kbps[1]);
    EXPECT_LT(kbps[1], kbps[2]);
}

TEST_F(JobFormTest, AStreamDecodesWithPredictionSwitchedOnInTheAdvancedDialog) {
    constexpr int kPictures = 12;
    const std::string source = WriteSource("clip.yuv", kPictures);
    const auto encoder = OpenJob(source, kYuv);
    ChooseFirstCodec(*encoder, CVideoEncoderMain::kCodecList);
    qobject_cast<QLineEdit*>(encoder->Control(1032))
        ->setText(QString::fromStdString(Path("s.mp4")));
    Click(*encoder, 1039);
    ASSERT_EQ(messages.texts, std::vector<std::string>{kDone});
    messages.texts.clear();

    const auto decoder = OpenJob(Path("s.mp4"), kMp4);
    ChooseFirstCodec(*decoder, CVideoDecoderMain::kCodecList, [&source](QDialog* config) {
        Tick(config, CXvidDecMain::kAveragePsnr);
        InDialog<QLineEdit>(config, CXvidDecMain::kOriginalSequence)
            ->setText(QString::fromStdString(source));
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
    EXPECT_EQ(QFileInfo(QString::fromStdString(Path("d.yuv"))).size(),
              int64_t{kPictures} * kQcif.frameSize());
}

TEST_F(JobFormTest, ATypedDestinationIsWrittenAndStoredByTheRun) {
    const auto view = OpenJob(WriteSource("clip.yuv", 3), kYuv);
    ChooseFirstCodec(*view, CVideoEncoderMain::kCodecList);
    QLineEdit* destination = qobject_cast<QLineEdit*>(view->Control(1032));
    destination->clear();
    QTest::keyClicks(destination, QString::fromStdString(Path("typed.mp4")));
    Click(*view, 1039);
    EXPECT_EQ(messages.texts, std::vector<std::string>{kDone});
    EXPECT_GT(QFileInfo(QString::fromStdString(Path("typed.mp4"))).size(), 0);
    EXPECT_EQ(profile.store.GetProfileString(keys::kJobSection, keys::kDestinationFile, ""),
              Path("typed.mp4"));
}

TEST_F(JobFormTest, StopEndsTheRunAfterThePictureWithItsStatistics) {
    const auto view = OpenJob(WriteSource("clip.yuv", 400), kYuv);
    chosenDestination = QString::fromStdString(Path("out.mp4"));
    Click(*view, 1012);
    ChooseFirstCodec(*view, CVideoEncoderMain::kCodecList);
    DuringTheRun([&view] {
        if (view->progressBar()->GetPos() < 2) {
            return false;
        }
        Click(*view, 1040);
        return true;
    });
    Click(*view, 1039);
    EXPECT_EQ(messages.texts, std::vector<std::string>{kDone});
    ASSERT_EQ(CountLines(*view, "Overall frames: "), 1);
    EXPECT_FALSE(Logged(*view, "Overall frames: 400"));
    EXPECT_GT(QFileInfo(QString::fromStdString(Path("out.mp4"))).size(), 0);
}

TEST_F(JobFormTest, StartAndSettingDuringItsRunStartNothingMore) {
    const auto view = OpenJob(WriteSource("clip.yuv", 300), kYuv);
    ChooseFirstCodec(*view, CVideoEncoderMain::kCodecList);
    // A dialog that came up would be a selection inside the run.
    int dialogs = 0;
    QObject* guard = WhenModalAppears(
        [&dialogs](QWidget* modal) {
            ++dialogs;
            modal->close();
        },
        100);
    int presses = 0;
    DuringTheRun([&] {
        if (view->progressBar()->GetPos() < 1) {
            return false;
        }
        Click(*view, 1039);
        Click(*view, 1003);
        return ++presses == 3;
    });
    Click(*view, 1039);
    delete guard;
    EXPECT_EQ(presses, 3);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(CountLines(*view, "Frame index: "), 1);
    EXPECT_TRUE(Logged(*view, "Overall frames: 300"));
    EXPECT_EQ(messages.texts, std::vector<std::string>{kDone});
}

TEST_F(JobFormTest, ASecondJobCannotStartWhileOneRuns) {
    const auto first = OpenJob(WriteSource("a.yuv", 200), kYuv);
    const auto second = OpenJob(WriteSource("b.yuv", 2), kYuv);
    ChooseFirstCodec(*first, CVideoEncoderMain::kCodecList);
    ChooseFirstCodec(*second, CVideoEncoderMain::kCodecList);
    bool pressed = false;
    DuringTheRun([&] {
        if (first->progressBar()->GetPos() < 1) {
            return false;
        }
        Click(*second, 1039);
        pressed = true;
        return true;
    });
    Click(*first, 1039);
    ASSERT_TRUE(pressed);
    EXPECT_EQ(messages.texts,
              (std::vector<std::string>{
                  "Another processing job is running; start this one when it has ended.", kDone}));
    EXPECT_EQ(CountLines(*second, "Frame index: "), 0);
    // Once the first has ended the second runs.
    Click(*second, 1039);
    EXPECT_TRUE(Logged(*second, "Overall frames: 2"));
}

TEST_F(JobFormTest, AMissingReferenceAndAnUnwritableDestinationAreSaidInTheirWords) {
    const auto view = OpenJob(WriteSource("clip.mp4", 1), kMp4);
    profile.SetInt(keys::kDecoderStatistics, 1);
    profile.SetText(keys::kOriginalSequence, Path("missing.yuv"));
    ChooseFirstCodec(*view, CVideoDecoderMain::kCodecList);
    Click(*view, 1039);
    EXPECT_EQ(messages.texts,
              std::vector<std::string>{"Failed to open the original sequence file!"});

    messages.texts.clear();
    profile.SetInt(keys::kDecoderStatistics, 0);
    ChooseFirstCodec(*view, CVideoDecoderMain::kCodecList);
    QLineEdit* destination = qobject_cast<QLineEdit*>(view->Control(1032));
    destination->setText(QString::fromStdString(Path("no/such/folder/out.yuv")));
    Click(*view, 1039);
    EXPECT_EQ(messages.texts, std::vector<std::string>{"Create Dst File error\n"});
}

}  // namespace
