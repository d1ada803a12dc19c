#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "BatchProcess.h"
#include "codec/StreamProbe.h"
#include "codec/motion/SyntheticStream.h"

namespace {

QByteArray ToQByteArray(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}

QByteArray MakeStream() {
    StreamWriter w;
    WriteLayer(w);
    WriteVopHeader(w, 0, true);  // an I-VOP; its macroblocks are not read
    w.Bits(0xA5A5, 16);
    WriteVopHeader(w, 1, true);
    w.Code("0");                  // coded
    w.Code("1");                  // MCBPC: inter, no chroma coded
    w.Code("11");                 // CBPY: no luma coded
    w.Code("00010");              // horizontal difference +3
    w.Code("0011");               // vertical difference -2
    w.Code("1");                  // the second macroblock is not coded
    WriteVopHeader(w, 1, false);  // an N-VOP
    WriteVopHeader(w, 1, true);
    w.Code("0");
    w.Code("000000000");  // no MCBPC code word starts with nine zeros
    w.Bits(0xFFFFFFFF, 32);
    w.Bits(0xFFFFFFFF, 32);
    WriteVopHeader(w, 2, true);  // B- and S-VOPs: only their type is read
    w.Bits(0x5A5A, 16);
    WriteVopHeader(w, 3, true);
    w.Bits(0x5A5A, 16);
    return ToQByteArray(w.Bytes());
}

// An interlaced P-VOP: a field-predicted macroblock, then a four-vector one whose first
// block is predicted from its left neighbour. The decoder predicts four-vector blocks from
// the neighbour's stored block vectors, which for a field-predicted macroblock are its
// top and bottom field vectors and two zero vectors, not from the fields' average.
QByteArray MakeInterlacedStream() {
    StreamWriter w;
    const SyntheticLayer layer{.interlaced = true};
    WriteLayer(w, layer);
    WriteVopHeader(w, 1, true, layer);
    w.Code("0");      // coded
    w.Code("1");      // MCBPC: inter, no chroma coded
    w.Code("11");     // CBPY: no luma coded, so no dct_type
    w.Code("1");      // field_prediction
    w.Code("01");     // reference fields of the top and bottom field
    w.Code("00010");  // top field: +3
    w.Code("010");    // +1 field line: 2 frame lines
    w.Code("011");    // bottom field: -1
    w.Code("0011");   // -2 field lines: -4 frame lines
    w.Code("0");      // coded
    w.Code("010");    // MCBPC: four vectors, no chroma coded
    w.Code("11");     // CBPY
    w.Code("1");      // block 0: (0, 0) from the bottom field vector (-1, -4)
    w.Code("1");
    w.Code("010");  // block 1: (+1, 0) from block 0
    w.Code("1");
    w.Code("1");  // block 2: (0, 0) from the median of 0, block 0 and block 1
    w.Code("1");
    w.Code("1");  // block 3: (0, 0)
    w.Code("1");
    return ToQByteArray(w.Bytes());
}

class MotionCommandTest : public testing::Test {
protected:
    // zeros: bytes of zeros after the given ones, left as a hole in the file so that it
    // takes no room on the disk.
    QString Write(const QByteArray& bytes, int64_t zeros = 0) {
        const QString path = dir_.filePath("stream.m4v");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        EXPECT_TRUE(file.resize(bytes.size() + zeros));
        return path;
    }

    QTemporaryDir dir_;
};

// What motion prints for MakeStream.
constexpr const char* kMakeStreamMotion =
    "vop 0 I 2 1\n"
    "vop 1 P 2 1\n"
    "mb 0 0 0 3 -2 3 -2 3 -2 3 -2 1 -1\n"
    "mb 0 1 16 0 0 0 0 0 0 0 0 0 0\n"
    "vop 2 N 2 1\n"
    "vop 3 P 2 1\n"
    "skip invalid MCBPC code at macroblock 0\n"
    "vop 4 B 2 1\n"
    "vop 5 S 2 1\n";

TEST_F(MotionCommandTest, PrintsEveryVopAndTheMotionOfPictures) {
    const BatchResult result = RunBatch({"motion", Write(MakeStream())});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The coded (+3, -2) in half samples gives the chroma vector (1, -1): 3/4 of a sample
    // rounds to 1/2, -1/2 stays.
    EXPECT_EQ(result.out.toStdString(), kMakeStreamMotion);
}

TEST_F(MotionCommandTest, FieldVectorsAndTheirUseInPrediction) {
    const BatchResult result = RunBatch({"motion", Write(MakeInterlacedStream())});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // Field vectors (3, 2) and (-1, -4) average to (1, -1), recorded four times with the
    // chroma vector derived from it. The four-vector chroma vector comes from the sum
    // (-1, -16) of its blocks.
    EXPECT_EQ(result.out.toStdString(),
              "vop 0 P 2 1\n"
              "mb 0 0 0 1 -1 1 -1 1 -1 1 -1 1 -1\n"
              "mb 0 1 2 -1 -4 0 -4 0 -4 0 -4 0 -2\n");
}

// As decode fails on such a file, so does motion, instead of printing nothing as for a
// stream without P-VOPs.
TEST_F(MotionCommandTest, AFileWithoutVopsFailsSayingSo) {
    const QByteArray files[] = {QByteArray("no start code here"),
                                QByteArray("\0\0\1\xB2 only user data", 19)};
    for (const QByteArray& bytes : files) {
        const QString path = Write(bytes);
        const BatchResult result = RunBatch({"motion", path});
        EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
        EXPECT_TRUE(result.err.contains(path + " holds no MPEG-4 video object plane (VOP)"))
            << result.err.toStdString();
    }
}

TEST_F(MotionCommandTest, AStretchWithoutStartCodeEndsTheReadingNamingTheFileAndOffset) {
    // User data before the stream puts its VOPs across the first mebibyte boundary, where a
    // reader that takes the stream in pieces has to join them.
    QByteArray bytes("\0\0\1\xB2", 4);
    bytes += QByteArray((1 << 20) - 20, 'x') + MakeStream();
    const int64_t stretch = bytes.lastIndexOf(QByteArray("\0\0\1", 3)) + 3;
    const QString path = Write(bytes, kLongestStretchWithoutStartCode + (1 << 20));
    const BatchResult result = RunBatch({"motion", path});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out.toStdString(), kMakeStreamMotion);
    EXPECT_TRUE(result.err.contains(
        QString::fromStdString(StretchWithoutStartCodeText(path.toStdString(), stretch))))
        << result.err.toStdString();
}

TEST(MotionCommand, AnEndlessDeviceOfZerosEnds) {
    if (!QFile::exists("/dev/zero")) {
        GTEST_SKIP() << "no /dev/zero";
    }
    const BatchResult result = RunBatch({"motion", "/dev/zero"}, {}, 20000);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(
        result.err.contains(QString::fromStdString(StretchWithoutStartCodeText("/dev/zero", 0))))
        << result.err.toStdString();
    EXPECT_TRUE(result.out.isEmpty());
}

TEST_F(MotionCommandTest, WrongCommandLinesAndMissingFilesFail) {
    EXPECT_EQ(RunBatch({"motion"}).exitCode, 2);
    EXPECT_EQ(RunBatch({"motion", "a.m4v", "b.m4v"}).exitCode, 2);
    const BatchResult missing = RunBatch({"motion", dir_.filePath("missing.m4v")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("cannot read")) << missing.err.toStdString();
    EXPECT_TRUE(missing.out.isEmpty());
}

}  // namespace
