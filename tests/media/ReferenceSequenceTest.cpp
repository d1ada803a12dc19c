#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <string>

#include "media/ReferenceSequence.h"
#include "media/SourceFile.h"

namespace {

constexpr FrameGeometry kTiny{4, 2};  // 12 bytes a picture

// Picture k of a test sequence: every byte is 10 * k plus its place.
std::string Picture(int k) {
    std::string bytes(12, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(10 * k + static_cast<int>(i));
    }
    return bytes;
}

class ReferenceSequenceTest : public testing::Test {
protected:
    std::optional<ReferenceSequence> MapFile(const std::string& name, const std::string& bytes,
                                             std::string& why) {
        const QString path = dir_.filePath(QString::fromStdString(name));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes.data(), static_cast<qint64>(bytes.size()));
        out.close();
        EXPECT_EQ(file_.Open(path.toStdString()), FileOk);
        return ReferenceSequence::Map(file_, why);
    }

    QTemporaryDir dir_;
    SourceFile file_;
};

TEST_F(ReferenceSequenceTest, AnyWholePictureIsAtHandByItsPlace) {
    const struct {
        const char* name;
        std::string bytes;
        // Pictures 0, 1 and 2 as the file holds them, or none.
        bool whole[3];
    } cases[] = {
        {"raw.yuv", Picture(0) + Picture(1) + Picture(2), {true, true, true}},
        {"cut.yuv", Picture(0) + Picture(1) + Picture(2).substr(0, 8), {true, true, false}},
        {"plain.y4m",
         "YUV4MPEG2 W4 H2\nFRAME\n" + Picture(0) + "FRAME\n" + Picture(1),
         {true, true, false}},
        // A FRAME line of another length ends what can be had at that picture.
        {"damaged.y4m",
         "YUV4MPEG2 W4 H2\nFRAME\n" + Picture(0) + "FRAMX\n" + Picture(1) + "FRAME\n" + Picture(2),
         {true, false, true}},
        {"empty.yuv", "", {false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        const std::optional<ReferenceSequence> sequence = MapFile(c.name, c.bytes, why);
        ASSERT_TRUE(sequence) << why;
        // Out of order, as pictures are asked for with B-VOPs and predictions.
        for (const int k : {2, 0, 1}) {
            const uint8_t* picture = sequence->Picture(k, kTiny);
            ASSERT_EQ(picture != nullptr, c.whole[k]) << "picture " << k;
            if (picture != nullptr) {
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(picture), 12), Picture(k));
            }
        }
        EXPECT_EQ(sequence->Picture(-1, kTiny), nullptr);
        EXPECT_EQ(sequence->Picture(3, kTiny), nullptr);
    }
}

TEST_F(ReferenceSequenceTest, AY4mFileGivesPicturesOfItsOwnSizeOnly) {
    std::string why;
    const std::optional<ReferenceSequence> sequence =
        MapFile("clip.y4m", "YUV4MPEG2 W4 H2\nFRAME\n" + Picture(0) + "FRAME\n" + Picture(1), why);
    ASSERT_TRUE(sequence) << why;
    EXPECT_NE(sequence->Picture(0, kTiny), nullptr);
    // The same bytes would hold two pictures of 2 x 4 read as a raw file.
    EXPECT_EQ(sequence->Picture(0, FrameGeometry{2, 4}), nullptr);
}

TEST_F(ReferenceSequenceTest, AFileThatCannotBeReadAnywhereIsRefusedWithTheReason) {
    SourceFile device;
    ASSERT_EQ(device.Open("/dev/null"), FileOk);
    std::string why;
    EXPECT_FALSE(ReferenceSequence::Map(device, why));
    EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;

    SourceFile closed;
    EXPECT_FALSE(ReferenceSequence::Map(closed, why));
    EXPECT_FALSE(why.empty());
}

// Resident kilobytes of the process's mappings of the file at path.
int64_t ResidentKilobytes(const QString& path) {
    QFile maps("/proc/self/smaps");
    EXPECT_TRUE(maps.open(QIODevice::ReadOnly | QIODevice::Text));
    int64_t total = 0;
    bool inFile = false;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // A mapping's header starts with its address range; its fields follow it.
        if (line.split(' ').first().contains('-')) {
            inFile = line.trimmed().endsWith(path.toUtf8());
        } else if (inFile && line.startsWith("Rss:")) {
            total += line.mid(4).trimmed().split(' ').first().toLongLong();
        }
    }
    return total;
}

TEST_F(ReferenceSequenceTest, PicturesReleasedBehindTheRunLeaveMemory) {
    constexpr FrameGeometry kCif{352, 288};
    constexpr int kPictures = 40;
    const std::string bytes(static_cast<size_t>(kCif.frameSize()) * kPictures, '\x5a');
    std::string why;
    const std::optional<ReferenceSequence> sequence = MapFile("long.yuv", bytes, why);
    ASSERT_TRUE(sequence) << why;
    const QString path = dir_.filePath("long.yuv");
    int64_t sum = 0;
    for (int k = 0; k < kPictures; ++k) {
        const uint8_t* picture = sequence->Picture(k, kCif);
        ASSERT_NE(picture, nullptr);
        for (int32_t i = 0; i < kCif.frameSize(); i += 4096) {
            sum += picture[i];
        }
        sequence->ReleaseBefore(k, kCif);
    }
    EXPECT_EQ(sum, int64_t{0x5a} * kPictures * ((kCif.frameSize() + 4095) / 4096));
    // Two pictures at most stay mapped in: the last and the page it shares with the one
    // before; the file's 5.9 MB were all read.
    EXPECT_LE(ResidentKilobytes(path), 2 * kCif.frameSize() / 1024 + 8);
    // A released picture is read again from the file.
    EXPECT_EQ(sequence->Picture(0, kCif)[0], 0x5a);
}

}  // namespace
