/*
 * Runs the demo command once in a new folder and checks that its files, its printed text and its
 * report agree on 60 pictures and six encoder runs.
 */
#include <gtest/gtest.h>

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
    // 352 x 288 x 3/2 bytes, one 4:2:0 picture.
    constexpr int64_t kCifFrame = 152064;
    EXPECT_EQ(QFileInfo(out + "/sample.yuv").size(), 60 * kCifFrame);
    for (const char* name : {"decoded.yuv", "predicted-1.yuv", "predicted-3.yuv"}) {
        EXPECT_EQ(QFileInfo(out + "/" + name).size(), 60 * kCifFrame) << name;
        EXPECT_TRUE(result.out.contains(out + "/" + name)) << name;
    }
    EXPECT_GT(QFileInfo(out + "/campaign.mp4").size(), 0);
    for (int run = 0; run < 6; ++run) {
        EXPECT_TRUE(result.out.contains(QString("Frame index: %1 / 5 \n").arg(run)));
    }
    EXPECT_EQ(result.out.count("Complexity analysis (ms):"), 2);
    QFile report(out + "/Stat.txt");
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray text = report.readAll();
    // Two GoP structures with three rows each account for the six runs above.
    EXPECT_EQ(text.count("GoP: 01 Frs: 060 "), 3);
    EXPECT_EQ(text.count("GoP: 02 Frs: 060 "), 3);
    // One for the campaign and one for each of the three decoded files.
    EXPECT_EQ(result.err.count("Multi-Media Conversion is done!"), 4);
}

}  // namespace
