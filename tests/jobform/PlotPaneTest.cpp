/*
 * Encodes small clips through a complete job window and checks the plot pane beside its form:
 * where it sits, what its charts and table hold, which tabs show and what its Save buttons write.
 * Three tests start from RunCampaign, which returns once the run is over and the pane has redrawn,
 * so they look at a settled state. Messages and files belong to the base fixture, whose recorded
 * messages pile up over a whole test.
 */
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QImage>
#include <QLineSeries>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "jobform/JobFormFixture.h"
#include "jobform/PlotPane.h"
#include "plots/PicturePlots.h"
#include "plots/RdPlot.h"

namespace {

namespace keys = profile_keys;
constexpr const char* kYuv = "VIDEO_YUV_FILE";
constexpr const char* kDone = "Multi-Media Conversion is done!";

// Searches the descendants at every depth and compares the whole label, dots included; null when
// none matches.
QPushButton* Button(PlotPane& pane, const QString& text) {
    for (QPushButton* button : pane.findChildren<QPushButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

class PlotPaneTest : public JobFormTest {
protected:
    // A campaign of two GOP structures at three rates, started from the window.
    std::unique_ptr<CMM_MainView> RunCampaign() {
        // Two structures times three rates make the six runs the tests count on, each over the
        // eight pictures written below.
        profile.SetTwoGopsAtThreeRates();
        profile.SetInt(keys::kShowAveragePsnr, 1);
        auto view = OpenJob(WriteSource("clip.yuv", 8), kYuv);
        qobject_cast<QLineEdit*>(view->Control(1032))
            ->setText(QString::fromStdString(Path("c.mp4")));
        ChooseFirstCodec(*view, CVideoEncoderMain::kCodecList);
        // The destination and the codec have to be set before this click, which runs the campaign
        // to its end before it returns.
        Click(*view, 1039);
        // The pane redraws the end of a run once the window's event loop turns again.
        QCoreApplication::processEvents();
        // Comparing the whole list also proves that no other message came up. Since the list is
        // never cleared, a second RunCampaign in one test would fail here.
        EXPECT_EQ(messages.texts, std::vector<std::string>{kDone});
        return view;
    }
};

TEST_F(PlotPaneTest, SitsBesideTheFormWhichKeepsItsPlace) {
    const auto view = OpenJob(WriteSource("clip.yuv", 1), kYuv);
    PlotPane* pane = view->plots();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(view->form()->pos(), QPoint(0, 0));
    EXPECT_GE(pane->x(), view->form()->width());
    EXPECT_GE(view->sizeHint().width(), view->form()->width() + pane->width());
    // Each visible child that can take the focus must have something a screen reader can say: an
    // accessible name or, for a button, its text.
    for (QWidget* child : pane->findChildren<QWidget*>()) {
        // A scroll area's viewport takes the focus for its area, which carries the name.
        const auto* area = qobject_cast<QAbstractScrollArea*>(child->parentWidget());
        const bool viewport = area != nullptr && area->viewport() == child;
        if (child->focusPolicy() != Qt::NoFocus && child->isVisibleTo(pane) && !viewport) {
            const auto* button = qobject_cast<QAbstractButton*>(child);
            EXPECT_TRUE(!child->accessibleName().isEmpty() ||
                        (button != nullptr && !button->text().isEmpty()))
                << child->metaObject()->className();
        }
    }
}

TEST_F(PlotPaneTest, ACampaignShowsItsPicturesAndThenItsRdCurvesWithTheDeltas) {
    const auto view = RunCampaign();
    PlotPane& pane = *view->plots();
    EXPECT_EQ(pane.model().runs().size(), 6U);
    // The picture plot holds one run at a time: 8 points, not the 48 of all six runs.
    EXPECT_EQ(pane.pictures().psnrSeries().count(), 8);
    EXPECT_EQ(pane.pictures().bytesSeries().count(), 8);
    EXPECT_EQ(pane.tabs().currentWidget(), &pane.rd());
    // The three rates of a structure are points on one curve, so six runs give two curves, and two
    // curves give a single row of comparison.
    EXPECT_EQ(pane.rd().chart().series().size(), 2);
    ASSERT_EQ(pane.rd().bdTable().rowCount(), 1);
    EXPECT_EQ(pane.rd().bdTable().item(0, 1)->text(), "IPPP:4");
}

TEST_F(PlotPaneTest, ASecondStartShowsNoneOfTheFirstCampaignsCurvesUntilItsOwnEnd) {
    const auto view = RunCampaign();
    PlotPane& pane = *view->plots();
    // The next step calls JobStarted directly because a click on 1039 returns only after the run,
    // when the emptied charts are already filled again.
    ASSERT_EQ(pane.rd().chart().series().size(), 2);
    // What a Start tells the pane first.
    pane.JobStarted();
    EXPECT_TRUE(pane.rd().chart().series().isEmpty());
    EXPECT_EQ(pane.rd().bdTable().rowCount(), 0);
    EXPECT_EQ(pane.rd().chart().title(), "Rate-distortion curves: no campaign yet");
    Click(*view, 1039);
    QCoreApplication::processEvents();
    // Two and not four: the new curves replace the old ones instead of joining them.
    EXPECT_EQ(pane.rd().chart().series().size(), 2) << "its own curves at its end";
}

TEST_F(PlotPaneTest, ADecodingJobHasNoRateDistortionTab) {
    struct Case {
        const char* tag;
        bool rdTab;
    } cases[] = {{kYuv, true}, {"VIDEO_MP4U_FILE", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const auto view = OpenJob(WriteSource("clip.yuv", 1), c.tag);
        QTabWidget& tabs = view->plots()->tabs();
        // indexOf gives -1 for a page that is not in the tabs, and isTabVisible answers false for
        // that, so the check holds for a hidden tab and for a removed one.
        EXPECT_EQ(tabs.isTabVisible(tabs.indexOf(&view->plots()->rd())), c.rdTab);
        EXPECT_TRUE(tabs.isTabVisible(tabs.indexOf(&view->plots()->pictures())));
    }
}

TEST_F(PlotPaneTest, SavesTheTabShownAsPngOrSvgAndSaysWhenItCannot) {
    const auto view = RunCampaign();
    PlotPane& pane = *view->plots();
    QString answer;
    std::vector<QString> suggested;
    // The chooser holds references, so changing answer before a click is enough to steer the next
    // save, and suggested gathers the name offered each time.
    pane.SetFileChooser([&answer, &suggested](QWidget*, const FileQuestion& question) {
        suggested.push_back(question.initialPath);
        return answer;
    });
    answer = QString::fromStdString(Path("rd.png"));
    QTest::mouseClick(Button(pane, "Save PNG..."), Qt::LeftButton);
    const QImage image(answer);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), pane.rd().size() * image.devicePixelRatio());
    answer = QString::fromStdString(Path("rd.svg"));
    QTest::mouseClick(Button(pane, "Save SVG..."), Qt::LeftButton);
    QFile svg(answer);
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(svg.readAll().contains("<svg"));
    // Successful saves are silent: the campaign's own message is still the only one.
    EXPECT_EQ(messages.texts, std::vector<std::string>{kDone});

    // The folder "missing" is never created, so the write must fail, and the message must carry
    // the full path.
    answer = QString::fromStdString(Path("missing/rd.svg"));
    QTest::mouseClick(Button(pane, "Save SVG..."), Qt::LeftButton);
    EXPECT_EQ(messages.texts.back(), "Failed to write the file " + Path("missing/rd.svg") + "!");

    pane.SetJobName([] { return QString("MultiMediaPro2"); });
    pane.tabs().setCurrentWidget(&pane.pictures());
    QTest::mouseClick(Button(pane, "Save PNG..."), Qt::LeftButton);
    // One name for each of the four clicks, the failed save included. The name starts with "plot"
    // until a job name is set, then follows the tab shown; the pictures tab adds the number of its
    // run, here the last of six.
    const std::vector<QString> names = {"plot-rd.png", "plot-rd.svg", "plot-rd.svg",
                                        "MultiMediaPro2-pictures-run6.png"};
    EXPECT_EQ(suggested, names);
}

}  // namespace
