/*
 * Runs the bd command on small hand-made result tables and checks its printed lines, its CSV
 * output and its refusals. The fixture puts the tables into a temporary folder; the first file on
 * the command line is the anchor and the second the test curve.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "BatchProcess.h"

namespace {

// The rows below leave target_kbps and stream empty, hence their double comma and their trailing
// one.
const QByteArray kHeader =
    "gop,pattern,target_kbps,rate_kbps,psnr_y,psnr_u,psnr_v,pictures,stream\n";

class BdCommandTest : public testing::Test {
protected:
    QString Write(const QString& name, const QByteArray& content) {
        return WriteFileIn(dir_.path(), name, content);
    }

    QTemporaryDir dir_;
};

TEST_F(BdCommandTest, ComparesEachGopStructureWithTheSameOneOfTheAnchor) {
    const QString a = Write("a.csv", kHeader +
                                         "1,IBBP,,100,30,40,40,8,\n1,IBBP,,200,33,40,40,8,\n"
                                         "1,IBBP,,400,35,40,40,8,\n2,IPPP,,100,29,40,40,8,\n"
                                         "2,IPPP,,300,34,40,40,8,\n");
    // Structure 1 at 0.9 times the rate for the same PSNR; structure 2 with one run only.
    const QString b = Write("b.csv", kHeader +
                                         "1,IBBP,,90,30,40,40,8,\n1,IBBP,,180,33,40,40,8,\n"
                                         "1,IBBP,,360,35,40,40,8,\n2,IPPP,,150,31,40,40,8,\n");
    const QString csv = dir_.filePath("bd.csv");
    const BatchResult result = RunBatch({"bd", a, b, "--csv", csv});
    // A structure that can't be compared doesn't fail the command as a whole.
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QStringList lines = result.out.split('\n');
    ASSERT_GE(lines.size(), 4) << result.out.toStdString();
    // 90/100, 180/200 and 360/400 are all 0.9 at equal PSNR, which makes a rate difference of 0.9
    // - 1 = -10 %.
    EXPECT_TRUE(lines[2].contains("-10.00 %")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].contains("not computable: the test curve has fewer than 2 points"))
        << lines[3].toStdString();
    QFile written(csv);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("\n1,IBBP,1,IBBP,-10.0000,"));
}

TEST_F(BdCommandTest, RefusesADamagedFileNamingItsLine) {
    const QString a =
        Write("a.csv", kHeader + "1,IBBP,,100,30,40,40,8,\n1,IBBP,,200,33,40,40,8,\n");
    const QString b =
        Write("b.csv", kHeader + "1,IBBP,,100,30,40,40,8,\n1,IBBP,,2x0,33,40,40,8,\n");
    const BatchResult result = RunBatch({"bd", a, b});
    EXPECT_EQ(result.exitCode, 1);
    // The first file is sound, yet no partial result may be printed.
    EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
    EXPECT_EQ(result.err.trimmed(),
              "tavelin-batch bd: " + b + ":3: rate_kbps \"2x0\" is no number");
}

TEST_F(BdCommandTest, WantsTwoFiles) {
    const QString a = Write("a.csv", kHeader + "1,IBBP,,100,30,40,40,8,\n");
    const BatchResult result = RunBatch({"bd", a});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains("expected two RD.csv files")) << result.err.toStdString();
}

}  // namespace
