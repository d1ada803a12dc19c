/*
 * Tests .y4m reading and writing, from the header text up to whole files. ParseY4mHeader turns the
 * first line into fields or an error, SequenceLayout does the arithmetic that places pictures
 * behind that header and their FRAME lines, and ReadY4mSource gives both for an open file. The
 * Y4mFileTest cases build small files in a temporary folder, read them through OpenFileReader and
 * write through OpenFileRender. Damaged or cut files are expected to give an error or fewer
 * pictures.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "media/CEFileSys.h"
#include "media/FileEndpoints.h"
#include "media/SequenceLayout.h"
#include "media/SourceFile.h"
#include "media/Y4mHeader.h"
#include "media/Y4mSource.h"

namespace {

TEST(Y4mHeader, ReadsEveryFieldOfAValidHeader) {
    std::string error;
    const std::string text =
        "YUV4MPEG2 W352 H288 F30000:1001 It A128:117 C420mpeg2 XYSCSS=420MPEG2\nFRAME\n";
    const auto header = ParseY4mHeader(text, error);
    ASSERT_TRUE(header) << error;
    EXPECT_EQ(header->width, 352);
    EXPECT_EQ(header->height, 288);
    EXPECT_EQ(header->rateNumerator, 30000);
    EXPECT_EQ(header->rateDenominator, 1001);
    EXPECT_EQ(header->interlacing, 't');
    EXPECT_EQ(header->aspectNumerator, 128);
    EXPECT_EQ(header->aspectDenominator, 117);
    EXPECT_EQ(header->chroma, "420mpeg2");
    ASSERT_EQ(header->extensions.size(), 1u);
    // The X that marks an extension is dropped: XYSCSS becomes YSCSS.
    EXPECT_EQ(header->extensions[0], "YSCSS=420MPEG2");
    EXPECT_EQ(header->headerBytes, static_cast<int32_t>(text.find('\n') + 1));
}

TEST(Y4mHeader, AHeaderWithoutChromaIs420AndMayHaveDoubleSpaces) {
    std::string error;
    const auto header = ParseY4mHeader("YUV4MPEG2  W176 H144\n", error);
    ASSERT_TRUE(header) << error;
    EXPECT_EQ(header->chroma, "420jpeg");
    EXPECT_EQ(header->rateNumerator, 0);
    EXPECT_EQ(header->interlacing, '?');
}

// The same limit as a typed size: the largest side is taken, one more is not, and the
// largest picture's sizes still fit their 32 bits.
TEST(Y4mHeader, SidesUpToTheLargestPictureSideAreTaken) {
    std::string error;
    const auto largest = ParseY4mHeader("YUV4MPEG2 W8192 H8192\n", error);
    ASSERT_TRUE(largest) << error;
    EXPECT_EQ(largest->geometry().frameSize(), 8192 * 8192 * 3 / 2);
    // Unchecked, the last two would wrap in 32 bits: 65536 x 65536 comes to 0, and 43692 x 32768 x
    // 3 to 131072, which would pass for a small picture.
    for (const char* text : {"YUV4MPEG2 W8193 H2\n", "YUV4MPEG2 W2 H8193\n",
                             "YUV4MPEG2 W65536 H65536\n", "YUV4MPEG2 W43692 H32768\n"}) {
        EXPECT_FALSE(ParseY4mHeader(text, error)) << text;
        EXPECT_NE(error.find("is no size from 1 to 8192"), std::string::npos) << error;
    }
}

struct DamagedCase {
    std::string bytes;
    const char* error;
};

TEST(Y4mHeader, RefusesDamagedHeadersSayingWhy) {
    // The case with a NUL gives its length, 27, because a string made from the literal alone would
    // stop at the NUL and lose the rest of the rate.
    const DamagedCase cases[] = {
        {"", "does not start with YUV4MPEG2"},
        {"YUV4MPEG", "does not start with YUV4MPEG2"},
        {"YUV4MPEG2W176 H144\n", "does not start with YUV4MPEG2"},
        {"YUV4MPEG2 W176 H144", "ends inside its y4m header"},
        {"YUV4MPEG2 W176 " + std::string(5000, 'X'), "does not end within its first 4096"},
        {"YUV4MPEG2 H144\n", "no width (W)"},
        {"YUV4MPEG2 W176\n", "no height (H)"},
        {"YUV4MPEG2 W-176 H144\n", "width \"-176\""},
        {"YUV4MPEG2 W17x H144\n", "width \"17x\""},
        {"YUV4MPEG2 W176 H0\n", "height \"0\""},
        {"YUV4MPEG2 W99999999999 H144\n", "width \"99999999999\""},
        {"YUV4MPEG2 W176 H144 F25\n", "picture rate \"25\""},
        {"YUV4MPEG2 W176 H144 F25:0\n", "picture rate \"25:0\""},
        {"YUV4MPEG2 W176 H144 A1\n", "sample aspect \"1\""},
        {"YUV4MPEG2 W176 H144 Iz\n", "interlacing \"z\""},
        {"YUV4MPEG2 W176 H144 Q7\n", "unknown field \"Q7\""},
        {"YUV4MPEG2 W175 H144\n", "175 x 144 is odd"},
        {"YUV4MPEG2 W176 H144 C422\n", "chroma format 422 is not supported: only 4:2:0"},
        {"YUV4MPEG2 W176 H144 C444\n", "chroma format 444 is not supported"},
        {"YUV4MPEG2 W176 H144 Cmono\n", "chroma format mono is not supported"},
        {"YUV4MPEG2 W176 H144 W352\n", "names its width (W) twice"},
        {"YUV4MPEG2 W176 H144 F25:1 F30:1\n", "names its picture rate (F) twice"},
        {"YUV4MPEG2 W176 H144 F25:1\r\n", "ends in CR LF; y4m lines end in LF alone"},
        // Control bytes are written out, so that the message shows them and goes on.
        {std::string("YUV4MPEG2 W176 H144 F25\0:1\n", 27), "picture rate \"25\\0:1\" is no"},
        {"YUV4MPEG2 W176 H144 Ip\x1b\n", "interlacing \"p\\x1b\" is none"},
    };
    for (const DamagedCase& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseY4mHeader(c.bytes, error)) << c.bytes;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.bytes << ": " << error;
    }
}

TEST(Y4mHeader, NothingPastTheGivenBytesIsRead) {
    // The view ends before the line feed that follows it in memory.
    const std::string text = "YUV4MPEG2 W176 H144\n";
    std::string error;
    EXPECT_FALSE(ParseY4mHeader(std::string_view(text).substr(0, text.size() - 1), error));
    // A FRAME line counts only with its line feed: five bytes give no length, while FRAME Ixyz
    // gives 11, the line feed included.
    EXPECT_FALSE(Y4mFrameHeaderLength(std::string_view("FRAME\n").substr(0, 5)));
    EXPECT_EQ(Y4mFrameHeaderLength("FRAME Ixyz\nrest"), 11);
    EXPECT_FALSE(Y4mFrameHeaderLength("FRAMES\n"));
}

TEST(SequenceLayout, CountsWholePicturesAndTheBytesLeftOver) {
    // The three values are the bytes of the file header, those before each picture and those of
    // the picture itself. A raw file has neither kind of header, so 37000 bytes hold no whole
    // picture and are all left over.
    const SequenceLayout raw{0, 0, 38016};
    EXPECT_EQ(raw.PictureCount(10 * 38016), 10);
    EXPECT_EQ(raw.LeftoverBytes(10 * 38016), 0);
    EXPECT_EQ(raw.PictureCount(10 * 38016 + 100), 10);
    EXPECT_EQ(raw.LeftoverBytes(10 * 38016 + 100), 100);
    EXPECT_EQ(raw.LeftoverBytes(37000), 37000);
    const SequenceLayout y4m{21, 6, 38016};
    EXPECT_EQ(y4m.RecordOffset(2), 21 + 2 * 38022);
    EXPECT_EQ(y4m.PictureCount(21 + 3 * 38022 + 5), 3);
    EXPECT_EQ(y4m.LeftoverBytes(21 + 3 * 38022 + 5), 5);
    // Shorter than its own header, a file holds no picture and all its bytes are left over, rather
    // than a negative count.
    EXPECT_EQ(y4m.LeftoverBytes(10), 10);
    EXPECT_EQ(y4m.PictureCount(10), 0);
}

class Y4mFileTest : public testing::Test {
protected:
    static constexpr int32_t kWidth = 16;
    static constexpr int32_t kHeight = 8;
    // 192 bytes: 128 of luma and 64 of chroma. With the 6 bytes of a plain FRAME line, a record
    // takes 198.
    static constexpr int32_t kPicture = kWidth * kHeight * 3 / 2;

    static std::vector<uint8_t> Picture(int k) {
        std::vector<uint8_t> bytes(kPicture);
        for (size_t i = 0; i < bytes.size(); ++i) {
            // Pictures 0, 1 and 2 span 0 to 6, 40 to 46 and 80 to 86, so a picture out of place
            // shows, and the period of 7 reveals a shift by a few bytes.
            bytes[i] = static_cast<uint8_t>(k * 40 + static_cast<int>(i % 7));
        }
        return bytes;
    }

    // QFile closes the file on return, so the path names finished contents. Writing a name again
    // replaces the old file.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir_.filePath(QString::fromStdString(name)).toStdString();
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }

    static std::string Y4m(int pictures, const std::string& frameLine = "FRAME\n") {
        std::string bytes = "YUV4MPEG2 W16 H8 F25:1 Ip\n";
        for (int k = 0; k < pictures; ++k) {
            const std::vector<uint8_t> picture = Picture(k);
            bytes += frameLine;
            bytes.append(picture.begin(), picture.end());
        }
        return bytes;
    }

    std::vector<std::vector<uint8_t>> ReadAll(const std::string& path) {
        SourceFile source;
        EXPECT_EQ(source.Open(path), FileOk);
        const auto reader = OpenFileReader(source, VIDEO_YUV_FILE, kWidth, kHeight);
        std::vector<std::vector<uint8_t>> pictures;
        std::vector<uint8_t> buffer(kPicture);
        while (reader->videoReader()->Read(buffer.data(), kPicture) == kPicture) {
            pictures.push_back(buffer);
            // Ends the loop if a reader never reports the end; the files here hold three pictures
            // at most.
            if (pictures.size() > 10) {
                break;
            }
        }
        return pictures;
    }

    QTemporaryDir dir_;
};

TEST_F(Y4mFileTest, ReadsThePicturesWithoutTheirFrameLines) {
    // This frame line has 9 bytes instead of 6, so assuming a length of 6 would put its last 3
    // into the picture.
    const auto pictures = ReadAll(Write("clip.y4m", Y4m(3, "FRAME Ip\n")));
    ASSERT_EQ(pictures.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(pictures[static_cast<size_t>(k)], Picture(k)) << k;
    }
}

TEST_F(Y4mFileTest, ADamagedFrameLineEndsTheReadingBeforeIt) {
    std::string bytes = Y4m(3);
    const size_t second = bytes.find("FRAME", bytes.find("FRAME") + 1);
    bytes[second] = 'X';
    // The third picture is whole but stays unread: reading does not go on to the next good FRAME
    // line.
    EXPECT_EQ(ReadAll(Write("clip.y4m", bytes)).size(), 1u);
}

TEST_F(Y4mFileTest, AFileCutInsideItsHeaderReadsNothing) {
    // These 16 bytes start with the signature, so they are not taken for a short raw picture,
    // which would count as one.
    EXPECT_TRUE(ReadAll(Write("clip.y4m", "YUV4MPEG2 W16 H8")).empty());
}

TEST_F(Y4mFileTest, EveryCutOfTheFileReadsOnlyTheWholePicturesBeforeTheCut) {
    const std::string whole = Y4m(2);
    const size_t header = whole.find('\n') + 1;
    // Shorter than the signature, a file is no .y4m file but a short raw one.
    for (size_t length = Y4mHeader::kSignature.size(); length <= whole.size(); ++length) {
        const std::string path = Write("cut.y4m", whole.substr(0, length));
        SourceFile source;
        ASSERT_EQ(source.Open(path), FileOk);
        std::string error;
        const auto y4m = ReadY4mSource(source, error);
        EXPECT_EQ(y4m.has_value(), length >= header) << length;
        EXPECT_EQ(error.empty(), length >= header) << length;
        // A picture cut short still counts as read, as in a raw file, once one of its bytes
        // is there; a FRAME line alone is no picture.
        const size_t pictures = ReadAll(path).size();
        // The header takes 26 bytes, and a record counts as started at its seventh byte: a length
        // of 32 gives (6 + 191) / 198 = 0, and 33 gives (7 + 191) / 198 = 1. Comparing length with
        // header first keeps the unsigned subtraction from wrapping.
        const size_t started =
            length <= header ? 0 : (length - header + kPicture - 1) / (kPicture + 6);
        EXPECT_EQ(pictures, std::min<size_t>(started, 2)) << length;
        if (y4m) {
            // The layout counts whole records only, so 223 bytes give 0 and 224 give 1, while the
            // reader already counts a picture from 33 on.
            EXPECT_EQ(y4m->layout.PictureCount(static_cast<int64_t>(length)),
                      static_cast<int64_t>((length - header) / (kPicture + 6)))
                << length;
        }
    }
}

TEST_F(Y4mFileTest, AJobOfAnotherSizeReadsNothing) {
    SourceFile source;
    ASSERT_EQ(source.Open(Write("clip.y4m", Y4m(2))), FileOk);
    const auto reader = OpenFileReader(source, VIDEO_YUV_FILE, 8, 8);
    std::vector<uint8_t> buffer(kPicture);
    // The reader is made all the same; the mismatch between 16 x 8 and 8 x 8 shows only in its
    // Read.
    EXPECT_EQ(reader->videoReader()->Read(buffer.data(), kPicture), -1);
}

TEST_F(Y4mFileTest, AsAByteStreamItYieldsThePictureBytesBackToBack) {
    SourceFile source;
    ASSERT_EQ(source.Open(Write("clip.y4m", Y4m(3))), FileOk);
    const auto reader = OpenFileReader(source, VIDEO_RAW_FILE, kWidth, kHeight);
    std::vector<uint8_t> all(4 * kPicture);
    // One call runs across all three FRAME lines: 768 bytes are asked for and 576 come back, the
    // picture bytes alone.
    EXPECT_EQ(reader->videoReader()->Read(all.data(), 4 * kPicture), 3 * kPicture);
    for (int k = 0; k < 3; ++k) {
        const auto begin = all.begin() + k * kPicture;
        EXPECT_EQ(std::vector<uint8_t>(begin, begin + kPicture), Picture(k)) << k;
    }
}

TEST_F(Y4mFileTest, TheRenderWritesWhatTheReaderReadsBack) {
    // The capitals in the extension must not matter to the choice of a y4m render.
    const std::string path = dir_.filePath("out.Y4M").toStdString();
    {
        CEFileSys destination(false);
        ASSERT_EQ(destination.Open(path, true), FileOk);
        const auto render = OpenFileRender(destination, true, VIDEO_YUV_FILE, path, [] {
            return FrameGeometry{kWidth, kHeight};
        });
        for (int k = 0; k < 2; ++k) {
            EXPECT_TRUE(render->VideoRender()->Write(Picture(k).data(), kPicture));
        }
        // A picture of another size has no place in the file.
        EXPECT_FALSE(render->VideoRender()->Write(Picture(2).data(), kPicture - 2));
        destination.Close();
    }
    SourceFile written;
    ASSERT_EQ(written.Open(path), FileOk);
    std::string error;
    const auto y4m = ReadY4mSource(written, error);
    ASSERT_TRUE(y4m) << error;
    EXPECT_EQ(y4m->header.width, kWidth);
    // No rate was passed in, so the 25 comes from the render's side.
    EXPECT_EQ(y4m->header.rateNumerator, 25);
    EXPECT_EQ(y4m->layout.pictureHeaderBytes, 6);
    EXPECT_EQ(y4m->layout.LeftoverBytes(written.GetLength()), 0);
    const auto pictures = ReadAll(path);
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[1], Picture(1));
}

TEST_F(Y4mFileTest, ARawDestinationGetsThePlainRender) {
    const std::string path = dir_.filePath("out.yuv").toStdString();
    CEFileSys destination(false);
    ASSERT_EQ(destination.Open(path, true), FileOk);
    const auto render = OpenFileRender(destination, true, VIDEO_YUV_FILE, path, [] {
        return FrameGeometry{kWidth, kHeight};
    });
    EXPECT_TRUE(render->VideoRender()->Write(Picture(0).data(), kPicture));
    // 192 bytes exactly: a y4m header or a FRAME line would have added to them.
    EXPECT_EQ(destination.GetSize(), kPicture);
}

}  // namespace
