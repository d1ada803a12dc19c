/*
 * Feeds small hand-made runs to the rate-distortion plot, the per-picture plots and the image
 * writer, then checks the series, titles, notes and files that result. The plots get their data
 * through Show, which replaces whatever was displayed before, so several tests call it repeatedly
 * on one object. The image writer reads a RunPlotModel instead, filled by the same sequence of
 * events as a job: start, pictures, end of campaign. Expected numbers follow from the shared rows
 * and the generated prediction run, so changing either means recalculating them.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QSet>
#include <QTableWidget>
#include <QTemporaryDir>
#include <cmath>

#include "plots/PicturePlots.h"
#include "plots/PlotImages.h"
#include "plots/RdPlot.h"

namespace {

// Two structures of three runs, the second at 0.9 times the rate for the same PSNR, and a
// third of one run only.
const std::vector<RdRow> kRows{
    {1, "IBBP", 100.0, 100.0, 30.0, 40.0, 40.0, 8, "", false},
    {1, "IBBP", 200.0, 200.0, 33.0, 40.0, 40.0, 8, "", false},
    {1, "IBBP", 400.0, 400.0, 35.0, 40.0, 40.0, 8, "", false},
    {2, "IPPP:4", 100.0, 90.0, 30.0, 40.0, 40.0, 8, "", false},
    {2, "IPPP:4", 200.0, 180.0, 33.0, 40.0, 40.0, 8, "", false},
    {2, "IPPP:4", 400.0, 360.0, 35.0, 40.0, 40.0, 8, "", false},
    {3, "IIII:4", 100.0, 300.0, 31.0, 40.0, 40.0, 8, "", false},
};

// Ten pictures with bytes rising from 1000 to 1900 and PSNR from 30.0 to 34.5. Only the odd
// pictures carry repeat values, which is why the repeat series hold 5 points, the first at picture
// 1 with 29.0 + 0.4 = 29.4.
RunSeries PredictionRun() {
    RunSeries run{0, PictureCsv::Kind::Prediction, {}, {}};
    for (int32_t p = 0; p < 10; ++p) {
        PicturePoint point{
            p, 1000 + 100 * p, 30.0 + p * 0.5, std::nullopt, 0.9 - p * 0.01, std::nullopt};
        if (p % 2 == 1) {
            point.repeatPsnrY = 29.0 + p * 0.4;
            point.repeatSsimY = 0.8 - p * 0.01;
        }
        run.points.push_back(point);
    }
    return run;
}

TEST(RdPlot, DrawsOneCurvePerStructureWithTheDeltasBeside) {
    RdPlot plot;
    plot.Show(kRows);
    const QList<QAbstractSeries*> series = plot.chart().series();
    // The size is asserted, not just expected, because the indexing and casts below need these
    // series to exist.
    ASSERT_EQ(series.size(), 3);
    EXPECT_EQ(series[0]->name(), "GoP 1 IBBP");
    EXPECT_EQ(static_cast<QLineSeries*>(series[1])->count(), 3);
    const QTableWidget& table = plot.bdTable();
    // Three structures give two rows: the first structure is the one the others are compared with
    // and gets no row of its own.
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.item(0, 0)->text(), "2");
    // Structure 2 reaches each PSNR at 90, 180 and 360 instead of 100, 200 and 400, so its rate is
    // 10 % lower all along the curve.
    EXPECT_EQ(table.item(0, 2)->text(), "-10.00 %");
    EXPECT_EQ(table.item(1, 2)->text(), "n/a");
    EXPECT_EQ(plot.notes().text(), "Not computable: GoP 3: the test curve has fewer than 2 points");
    // A new campaign replaces the old one.
    plot.Show({kRows[0], kRows[1]});
    EXPECT_EQ(plot.chart().series().size(), 1);
    EXPECT_EQ(plot.bdTable().rowCount(), 0);
    EXPECT_EQ(plot.notes().text(), "Bjontegaard deltas need a second GOP structure.");
    // Runs without the average switches measure neither rate nor PSNR.
    const double none = std::nan("");
    // The target rate of 100 is still present; it must not stand in for the missing measured rate.
    plot.Show({{1, "IBBP", 100.0, none, none, none, none, 8, "", false}});
    EXPECT_TRUE(plot.notes().text().startsWith("No run measured its rate and PSNR"))
        << plot.notes().text().toStdString();
}

TEST(PicturePlots, APredictionRunShowsBothPsnrsBothSsimsAndTheBytes) {
    PicturePlots plots;
    const RunSeries run = PredictionRun();
    plots.Show(&run);
    EXPECT_EQ(plots.psnrSeries().count(), 10);
    EXPECT_EQ(plots.psnrSeries().name(), "Predicted PSNR Y");
    EXPECT_TRUE(plots.repeatSeries().isVisible());
    EXPECT_EQ(plots.repeatSeries().count(), 5);
    EXPECT_EQ(plots.repeatSeries().at(0), QPointF(1.0, 29.4));
    EXPECT_EQ(plots.bytesSeries().at(9), QPointF(9.0, 1900.0));
    EXPECT_EQ(plots.psnrTitle(), "PSNR Y per picture");
    EXPECT_TRUE(plots.ssimShown());
    EXPECT_EQ(plots.ssimSeries().name(), "Predicted SSIM Y");
    EXPECT_EQ(plots.ssimSeries().count(), 10);
    EXPECT_EQ(plots.repeatSsimSeries().count(), 5);
    // QPointF compares its coordinates with a tolerance, so the rounding in 0.8 - 0.01 does no
    // harm here.
    EXPECT_EQ(plots.repeatSsimSeries().at(0), QPointF(1.0, 0.79));
    plots.Show(nullptr);
    EXPECT_EQ(plots.psnrSeries().count(), 0);
    EXPECT_FALSE(plots.repeatSeries().isVisible());
    EXPECT_FALSE(plots.repeatSsimSeries().isVisible());
    // An encoding run measures no structural similarity: its chart goes.
    RunSeries encoding{0, PictureCsv::Kind::Encoding, run.points, {}};
    // The points are copied from the prediction run and still hold SSIM values, so it is the kind
    // of run that hides the chart, not a lack of data.
    plots.Show(&encoding);
    EXPECT_FALSE(plots.ssimShown());
}

TEST(PicturePlots, TheTitleNamesTheRunAsTheLogCountsItWithItsStructureAndRate) {
    RdRow settings{2, "IBBP:12", 500.0, 0, 0, 0, 0, 0, "", false};
    RdRow chosen{1, "", std::nullopt, 0, 0, 0, 0, 0, "", false};
    const std::optional<float> unmeasured;
    struct Case {
        std::optional<RdRow> settings;
        std::optional<float> psnr;
        const char* title;
    } cases[] = {
        {settings, 31.0F, "PSNR Y per picture, run 6: GoP 2 IBBP:12, 500 kbps"},
        {chosen, 31.0F, "PSNR Y per picture, run 6: GoP 1 (codec's choice)"},
        {std::nullopt, 31.0F, "PSNR Y per picture, run 6"},
        {settings, unmeasured, "PSNR Y per picture, run 6: GoP 2 IBBP:12, 500 kbps (not measured)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        PicturePlots plots;
        // The run index counts from 0 and the title from 1, so index 5 reads "run 6".
        RunSeries run{5,
                      PictureCsv::Kind::Encoding,
                      {{0, 5000, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
                      {}};
        // Without a value the single picture keeps an empty PSNR, which brings "(not measured)"
        // into the title.
        if (c.psnr) {
            run.points[0].psnrY = *c.psnr;
        }
        run.settings = c.settings;
        plots.Show(&run);
        EXPECT_EQ(plots.psnrTitle(), c.title);
        // The coded bytes are plotted whether or not the picture has a PSNR.
        EXPECT_EQ(plots.bytesSeries().count(), 1);
    }
}

TEST(Plots, EmptyChartsSayThereIsNothingYetAndShowNoScale) {
    PicturePlots plots;
    plots.Show(nullptr);
    EXPECT_EQ(plots.psnrTitle(), "PSNR Y per picture: no pictures yet");
    EXPECT_EQ(plots.bytesTitle(), "Coded bytes per picture: no pictures yet");
    RdPlot rd;
    rd.Show({});
    EXPECT_EQ(rd.chart().title(), "Rate-distortion curves: no campaign yet");
    for (QAbstractAxis* axis : rd.chart().axes()) {
        EXPECT_FALSE(axis->isVisible()) << "a scale of nothing";
    }
    // The widget is never put on screen, so isVisible() would be false in any case; isVisibleTo
    // tells whether the notes themselves were hidden.
    EXPECT_FALSE(rd.notes().isVisibleTo(&rd));
    rd.Show(kRows);
    EXPECT_EQ(rd.chart().title(), "Rate-distortion curves");
    for (QAbstractAxis* axis : rd.chart().axes()) {
        EXPECT_TRUE(axis->isVisible());
    }
    const RunSeries run = PredictionRun();
    plots.Show(&run);
    EXPECT_EQ(plots.bytesTitle(), "Coded bytes per picture");
}

TEST(RdPlot, ARunEndedByStopIsShownApartAndLeftOutOfTheDeltas) {
    // The first six rows are the two complete structures; the single-run third would add a note of
    // its own.
    std::vector<RdRow> rows(kRows.begin(), kRows.begin() + 6);
    // Far off its structure's curve: joined to it, it would move the deltas.
    rows.push_back({2, "IPPP:4", 800.0, 300.0, 38.0, 40.0, 40.0, 3, "", true});
    RdPlot plot;
    plot.Show(rows);
    const QList<QAbstractSeries*> series = plot.chart().series();
    ASSERT_EQ(series.size(), 3);
    // Still three points: the stopped run shares this structure's number but is not joined to its
    // curve.
    EXPECT_EQ(static_cast<QLineSeries*>(series[1])->count(), 3);
    EXPECT_EQ(series[2]->name(), "Ended by Stop (left out of the curves and deltas)");
    // The point sits at the measured rate of 300, not at the target of 800.
    EXPECT_EQ(static_cast<QXYSeries*>(series[2])->at(0), QPointF(300.0, 38.0));
    EXPECT_EQ(plot.bdTable().item(0, 2)->text(), "-10.00 %");
    EXPECT_EQ(plot.notes().text(), "GoP 2 against GoP 1 leaves out 1 run ended by Stop.");
}

// Distinct colours in the picture: a blank image has one, a drawn chart many.
int Colours(const QImage& image) {
    QSet<QRgb> colours;
    // Looking at every third pixel in both directions can only undercount the colours, which is
    // enough for a lower bound.
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            colours.insert(image.pixel(x, y));
        }
    }
    return static_cast<int>(colours.size());
}

TEST(PlotImages, WritesThePicturesAndAfterACampaignTheRdPlotAsPngAndSvg) {
    QTemporaryDir dir;
    RunPlotModel model;
    model.JobStarted();
    // Binding directly to a member of the returned temporary keeps the whole run alive for the
    // loop; going through a function that returns a reference might not.
    for (const PicturePoint& p : PredictionRun().points) {
        PictureCsv::Row row;
        row.picture = p.picture;
        row.bytes = p.bytes;
        row.psnrY = static_cast<float>(*p.psnrY);
        row.repeatPsnrY = p.repeatPsnrY;
        model.PictureMeasured(PictureCsv::Kind::Prediction, row);
    }
    // The result holds an error message on failure, so false means the files were written.
    ASSERT_FALSE(WritePlotImages(model, dir.path()));
    EXPECT_FALSE(QFile::exists(dir.filePath("rd.png"))) << "no campaign, no RD plot";
    model.CampaignEnded(kRows);
    // The second call writes into the same folder, where the picture plots already exist from the
    // first.
    ASSERT_FALSE(WritePlotImages(model, dir.path()));
    for (const char* name : {"pictures", "rd"}) {
        const QImage png(dir.filePath(QString(name) + ".png"));
        ASSERT_FALSE(png.isNull()) << name;
        EXPECT_EQ(png.size(), QSize(kPlotImageWidth, kPlotImageHeight)) << name;
        EXPECT_GT(Colours(png), 20) << name;
        QFile svg(dir.filePath(QString(name) + ".svg"));
        ASSERT_TRUE(svg.open(QIODevice::ReadOnly)) << name;
        const QByteArray text = svg.readAll();
        EXPECT_TRUE(text.contains("<svg")) << name;
        // Either element will do as proof of drawn lines, since a bare "<svg" would also be found
        // in an empty drawing.
        EXPECT_TRUE(text.contains("<polyline") || text.contains("<path")) << name;
    }
}

TEST(PlotImages, AFolderThatCannotTakeThemIsNamed) {
    QTemporaryDir dir;
    // This subfolder is never created, so opening a file in it fails.
    const QString missing = dir.filePath("missing");
    const auto error = WritePlotImages(RunPlotModel(), missing);
    ASSERT_TRUE(error);
    // Even a model without any job attempts the picture plots, and the message names the first
    // file that failed.
    EXPECT_EQ(*error, "cannot write " + missing + "/pictures.png");
}

}  // namespace
