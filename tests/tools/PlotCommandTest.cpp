/*
 * Runs the batch program's encode and decode commands with --plot and judges them by the files
 * they leave. Every test starts in its own temporary folder holding a profile and a small clip; a
 * run goes through RunBatch, its exit code and messages are checked, and ExpectDrawn opens the
 * images. The tests tell two failures apart: exit code 2 for an argument that makes no sense, 1
 * for a job that ran into trouble.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include "BatchProcess.h"
#include "workbench/SampleSequence.h"

namespace {

// --plot draws without a display: the batch command forces the offscreen platform.
class PlotCommandTest : public testing::Test {
protected:
    void SetUp() override {
        // Clears the variable in the test's own environment, so a run that inherits it cannot lean
        // on the display of the machine running the tests.
        qunsetenv("DISPLAY");
        WriteFileIn(dir_.path(), "profile.json", kEmptyProfileText);
        ASSERT_TRUE(SampleSequence({176, 144}).WriteFile(Path("clip.yuv").toStdString(), 8));
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }

    // The PNG at path is the size the plots are drawn at and shows more than a blank page.
    static void ExpectDrawn(const QString& path) {
        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        EXPECT_EQ(image.size(), QSize(1000, 900)) << path.toStdString();
        QSet<QRgb> colours;
        // Every third pixel both ways is enough: 334 x 300 samples of the 1000 x 900 image. A
        // blank page would give one colour.
        for (int y = 0; y < image.height(); y += 3) {
            for (int x = 0; x < image.width(); x += 3) {
                colours.insert(image.pixel(x, y));
            }
        }
        EXPECT_GT(colours.size(), 20) << path.toStdString();
        // Each plot is written twice under one base name, so the SVG is looked for beside the PNG.
        QFile svg(QString(path).replace(".png", ".svg"));
        ASSERT_TRUE(svg.open(QIODevice::ReadOnly)) << svg.fileName().toStdString();
        EXPECT_TRUE(svg.readAll().contains("<svg"));
    }

    QTemporaryDir dir_;
};

TEST_F(PlotCommandTest, EncodeDrawsThePicturesAndTheRdCurves) {
    const BatchResult result = RunBatch(
        {"encode", Path("clip.yuv"), "--size", "176x144", "--profile", Path("profile.json"),
         "--dst", Path("clip.mp4"), "--rates", "50000,200000", "--gop", "IBBP", "--gop", "IPPP:4",
         "--show", "avgpsnr", "--plot", Path("plots/encode")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    ExpectDrawn(Path("plots/encode/pictures.png"));
    ExpectDrawn(Path("plots/encode/rd.png"));
}

TEST_F(PlotCommandTest, DecodeDrawsThePicturesOnly) {
    // This encode has no --plot, so a picture sheet in plots can only come from the decode below.
    ASSERT_EQ(RunBatch({"encode", Path("clip.yuv"), "--size", "176x144", "--profile",
                        Path("profile.json"), "--dst", Path("clip.mp4")})
                  .exitCode,
              0);
    const BatchResult result = RunBatch(
        {"decode", Path("clip.mp4"), "--profile", Path("profile.json"), "--dst", Path("out.yuv"),
         "--reference", Path("clip.yuv"), "--predict-ahead", "1", "--plot", Path("plots")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    ExpectDrawn(Path("plots/pictures.png"));
    EXPECT_FALSE(QFile::exists(Path("plots/rd.png")));
}

TEST_F(PlotCommandTest, AnEmptyFolderIsAUsageError) {
    const BatchResult result = RunBatch({"encode", Path("clip.yuv"), "--size", "176x144",
                                         "--profile", Path("profile.json"), "--plot="});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains("--plot wants a folder")) << result.err.toStdString();
}

TEST_F(PlotCommandTest, AFolderThatCannotBeMadeFailsNamingIt) {
    // A plain file already holds the name, so no folder can be made there.
    WriteFileIn(dir_.path(), "taken", "a file");
    const BatchResult result =
        RunBatch({"encode", Path("clip.yuv"), "--size", "176x144", "--profile",
                  Path("profile.json"), "--dst", Path("clip.mp4"), "--plot", Path("taken")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains("cannot make the folder " + Path("taken") + " for the plots"))
        << result.err.toStdString();
    EXPECT_TRUE(QFile::exists(Path("clip.mp4"))) << "the job's own output stays";
}

}  // namespace
