/*
 * Runs the batch program's demo command once into a fresh folder and judges it from outside, by
 * its exit code, its two output streams and the files it leaves. Later checks read the same
 * captured result, so a failed exit code stops the test at once.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "BatchProcess.h"

namespace {

TEST(DemoCommand, MakesItsSampleRunsEveryJobAndSaysWhereEverythingWent) {
    QTemporaryDir dir;
    const QString out = dir.filePath("demo");
    const BatchResult result = RunBatch({"demo", "--dir", out});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // One 4:2:0 picture of 352 x 288: 101376 luma bytes plus two chroma planes of 25344 make
    // 152064.
    constexpr int64_t kCifFrame = 152064;
    EXPECT_EQ(QFileInfo(out + "/sample.yuv").size(), 60 * kCifFrame);
    for (const char* name : {"decoded", "predicted-1", "predicted-3", "ippp-predicted-1"}) {
        const QString pictures = out + "/" + name + ".yuv";
        EXPECT_EQ(QFileInfo(pictures).size(), 60 * kCifFrame) << name;
        EXPECT_TRUE(result.out.contains(pictures)) << name;
        const QString plots = out + "/plots/" + name;
        EXPECT_TRUE(result.out.contains(plots)) << name;
        EXPECT_GT(QFileInfo(plots + "/pictures.png").size(), 0) << name;
    }
    EXPECT_GT(QFileInfo(out + "/plots/campaign/rd.svg").size(), 0);
    // Every run's stream is kept; the decodings take both GOP structures at 1 Mbit/s.
    for (const char* name : {"campaign.gop01.1000kbps.mp4", "campaign.gop02.1000kbps.mp4"}) {
        EXPECT_GT(QFileInfo(out + "/" + name).size(), 0) << name;
    }
    for (int run = 0; run < 6; ++run) {
        EXPECT_TRUE(result.out.contains(QString("Frame index: %1 / 5 \n").arg(run)));
    }
    EXPECT_EQ(result.out.count("Complexity analysis (ms):"), 3);
    // The prediction decodings of a stream with B-VOPs and of one without are both measured
    // against the pictures they stand for.
    EXPECT_EQ(result.out.count("\nGain over frame repeat: +"), 3) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains("against the picture 3 pictures ahead (1 step of 3 pictures)"));
    EXPECT_TRUE(result.out.contains("against the picture 1 picture ahead (1 step of 1 picture)"));
    QFile report(out + "/Stat.txt");
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray text = report.readAll();
    // Three runs for each of two GOP structures add up to the six run indexes checked above.
    EXPECT_EQ(text.count("GoP: 01 Frs: 060 "), 3);
    EXPECT_EQ(text.count("GoP: 02 Frs: 060 "), 3);
    EXPECT_EQ(result.err.count("Multi-Media Conversion is done!"), 5);
    // The list at the end names the campaign's result files.
    const qsizetype list = result.out.indexOf("==== Where everything went ====");
    // Stops here if the heading is missing: mid(-1) would give the whole output, where a name
    // printed earlier could pass for a listed one.
    ASSERT_GE(list, 0) << result.out.toStdString();
    const QString listed = result.out.mid(list);
    for (const char* name : {"Stat.txt", "RD.csv", "BD.csv"}) {
        EXPECT_TRUE(QFile::exists(out + "/" + name)) << name;
        EXPECT_TRUE(listed.contains(" " + out + "/" + name + "\n")) << name;
    }
}

}  // namespace
