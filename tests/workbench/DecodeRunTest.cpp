/*
 * Encodes sample pictures into a stream, decodes it through JobHarness and compares the written
 * pictures, log lines and messages with the source and with separately computed PSNR values and
 * display positions. Stream() makes the input and leaves its source beside it, which then serves
 * as the reference; Decoder() builds the job, and OnStart runs it to its end. Settings go into the
 * shared profile before Decoder() and stay there for later jobs of the same test, so a case has to
 * overwrite or reset what the next must not see. Failing runs are checked both for their message
 * and for what they had written until then.
 */
#include <gtest/gtest.h>

#include <QList>
#include <algorithm>

#include "codec/DisplayOrderOracle.h"
#include "codec/StreamProbe.h"
#include "workbench/JobHarness.h"
#include "workbench/PsnrOracle.h"

namespace {

namespace keys = profile_keys;

class DecodeRunTest : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return profile_.Folder() + "/" + name; }

    // Encodes `pictures` sample pictures of the given size; answers the stream's path.
    std::string Stream(FrameGeometry geometry, int32_t pictures, const std::string& name) {
        const std::string source = Path(name + ".yuv");
        EXPECT_TRUE(SampleSequence(geometry).WriteFile(source, pictures));
        // A profile of its own keeps decoder settings a test has put into profile_, such as a
        // frame limit, out of the encoding, so Stream() may be called before or after them.
        TempProfile encoderProfile;
        JobHarness h(encoderProfile, source, kYuv, geometry);
        h.ChooseEncoder();
        h.job->OnDestination(Path(name + ".mp4"));
        h.job->OnStart();
        EXPECT_TRUE(h.job->LastStartSucceeded());
        return Path(name + ".mp4");
    }

    // Replaces the previous harness, which ends references returned earlier; loops therefore take
    // a new one in each round.
    JobHarness& Decoder(const std::string& stream, const std::string& destination) {
        harness_ = std::make_unique<JobHarness>(profile_, stream, kMp4);
        harness_->ChooseDecoder();
        harness_->job->OnDestination(destination);
        return *harness_;
    }

    // Has to outlive harness_, and does, because members are destroyed in reverse order of
    // declaration.
    TempProfile profile_;
    std::unique_ptr<JobHarness> harness_;
};

TEST_F(DecodeRunTest, ARunWritesAtMostTheLimitAndReportsWhatItWrote) {
    const std::string stream = Stream(kQcif, 10, "ten");
    // With 10 pictures in the stream, a limit of 4 cuts the run, 10 fits exactly, 89 is more than
    // there is, and 0 means no pictures rather than no limit.
    const struct {
        int32_t limit;
        int32_t written;
    } cases[] = {{4, 4}, {10, 10}, {89, 10}, {0, 0}};
    for (const auto& c : cases) {
        profile_.SetInt(keys::kMaxFramesDecode, c.limit);
        JobHarness& h = Decoder(stream, Path("out.yuv"));
        h.job->OnStart();
        EXPECT_TRUE(h.job->LastStartSucceeded()) << c.limit;
        EXPECT_TRUE(h.Logged("Overall frames: " + std::to_string(c.written))) << c.limit;
        // All cases write to the same file, so the last one, 0 bytes after a run of 10 pictures,
        // also shows that old content is dropped.
        EXPECT_EQ(FileBytes(Path("out.yuv")), int64_t{c.written} * kQcif.frameSize()) << c.limit;
        // The range follows the limit and the steps follow the pictures written: at limit 89 the
        // progress stops at 10 of 89.
        EXPECT_EQ(h.frontEnd.progress.rangeUpper, c.limit);
        EXPECT_EQ(h.frontEnd.progress.steps, c.written);
        EXPECT_EQ(h.Messages(), std::vector<std::string>{kDone});
    }
}

TEST_F(DecodeRunTest, EveryWrittenPictureIsTheOneDecodedNeverAStaleCopy) {
    const std::string stream = Stream(kQcif, 7, "seven");
    JobHarness& h = Decoder(stream, Path("out.yuv"));
    h.job->OnStart();
    const QByteArray decoded = FileContent(Path("out.yuv"));
    const QByteArray source = FileContent(Path("seven.yuv"));
    // Seven pictures of 38016 bytes each. Asserted first, because the loop picks pictures by
    // position and needs all seven to be there.
    ASSERT_EQ(decoded.size(), 7 * kQcif.frameSize());
    for (int i = 0; i < 7; ++i) {
        // The pictures move, so a repeated or missing picture matches its source badly.
        EXPECT_GT(PlanePsnrOf(decoded, i, source, i, kQcif, 0), 28.0) << i;
    }
}

TEST_F(DecodeRunTest, MeasuredPsnrIsTheAverageOfEveryPicturesPsnr) {
    const std::string stream = Stream(kQcif, 6, "six");
    profile_.SetInt(keys::kDecoderStatistics, 1);
    profile_.SetText(keys::kOriginalSequence, Path("six.yuv"));
    JobHarness& h = Decoder(stream, Path("out.yuv"));
    h.job->OnStart();
    ASSERT_TRUE(h.job->LastStartSucceeded());
    const QByteArray decoded = FileContent(Path("out.yuv"));
    const QByteArray source = FileContent(Path("six.yuv"));
    double sums[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < 6; ++i) {
        for (int plane = 0; plane < 3; ++plane) {
            // PSNR is averaged per picture and plane, not derived from the pooled error: pictures
            // of 30 and 40 dB average to 35 dB, while their pooled error would give about 32.6 dB.
            sums[plane] += PlanePsnrOf(decoded, i, source, i, kQcif, plane);
        }
    }
    char expected[128];
    // The expected line uses two decimals like the logged one, so both must agree after rounding,
    // digit for digit.
    std::snprintf(expected, sizeof expected,
                  "Average PSNR: Y = %2.2f dB, U = %2.2f dB, V = %2.2f dB", sums[0] / 6,
                  sums[1] / 6, sums[2] / 6);
    EXPECT_TRUE(h.Logged(expected)) << expected;
}

TEST_F(DecodeRunTest, BytesAfterTheLastPictureLeaveTheMeasurementAsItIs) {
    constexpr int kPictures = 6;
    const QByteArray stream = FileContent(Stream(kQcif, kPictures, "six"));
    // The length is given because the bytes begin with zeros; without it the array would end at
    // the first one and be empty.
    const QByteArray endCode("\0\0\1\xb1", 4);
    const QByteArray zeros(32, '\0');
    profile_.SetInt(keys::kDecoderStatistics, 1);
    profile_.SetText(keys::kOriginalSequence, Path("six.yuv"));
    const QByteArray source = FileContent(Path("six.yuv"));
    // The tails are 0, 4, 32 and 36 bytes long, so the size alone tells in a failure message which
    // case it was.
    for (const QByteArray& tail : {QByteArray(), endCode, zeros, endCode + zeros}) {
        SCOPED_TRACE(tail.size());
        const std::string path = Path("tailed.mp4");
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(stream + tail), stream.size() + tail.size());
        // Closing writes out buffered bytes; the job opens the file by its path and would
        // otherwise find it incomplete.
        file.close();
        JobHarness& h = Decoder(path, Path("out.yuv"));
        h.job->OnStart();
        ASSERT_TRUE(h.job->LastStartSucceeded());
        const QByteArray decoded = FileContent(Path("out.yuv"));
        // A tail taken for one more picture, or one that makes the decoder hand out the last
        // picture again, would give 7 pictures instead of 6 and shift the averages below.
        ASSERT_EQ(decoded.size(), kPictures * kQcif.frameSize());
        double sums[3] = {0.0, 0.0, 0.0};
        for (int i = 0; i < kPictures; ++i) {
            for (int plane = 0; plane < 3; ++plane) {
                sums[plane] += PlanePsnrOf(decoded, i, source, i, kQcif, plane);
            }
        }
        char expected[128];
        std::snprintf(expected, sizeof expected,
                      "Average PSNR: Y = %2.2f dB, U = %2.2f dB, V = %2.2f dB", sums[0] / kPictures,
                      sums[1] / kPictures, sums[2] / kPictures);
        EXPECT_TRUE(h.Logged(expected)) << expected;
    }
}

TEST_F(DecodeRunTest, AReferenceOfNoWholeNumberOfPicturesIsWarnedOf) {
    const std::string stream = Stream(kQcif, 3, "three");
    ASSERT_TRUE(SampleSequence({160, 120}).WriteFile(Path("small.yuv"), 3));
    const QByteArray source = FileContent(Path("three.yuv"));
    QFile longer(QString::fromStdString(Path("longer.yuv")));
    ASSERT_TRUE(longer.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(longer.write(source + QByteArray(100, '\x80')), source.size() + 100);
    longer.close();
    // A value of 0 in bytes means that no warning is expected, not that the file is empty. A 176 x
    // 144 picture takes 38016 bytes: small.yuv has 3 x 28800 = 86400, about 2.27 pictures, and
    // longer.yuv has 3 pictures and 100 bytes over.
    const struct {
        const char* name;
        int64_t bytes;
    } cases[] = {{"three.yuv", 0}, {"small.yuv", 86400}, {"longer.yuv", 3 * 38016 + 100}};
    profile_.SetInt(keys::kDecoderStatistics, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        profile_.SetText(keys::kOriginalSequence, Path(c.name));
        JobHarness& h = Decoder(stream, Path("out.yuv"));
        h.job->OnStart();
        // The odd size only leads to a warning; the run still counts as a success.
        EXPECT_TRUE(h.job->LastStartSucceeded());
        const auto lines = h.LinesFrom("Overall frames: 3");
        ASSERT_FALSE(lines.empty());
        const std::string warning = "Warning: the reference sequence " + Path(c.name) + " holds " +
                                    std::to_string(c.bytes) +
                                    " bytes, no whole number of 176 x 144 pictures; it may be of "
                                    "another size, and its PSNR then means nothing.";
        EXPECT_EQ(std::count(lines.begin(), lines.end(), warning), c.bytes > 0 ? 1 : 0);
        // The count above looks for the exact text. This one catches any other warning, so a
        // matching reference must bring none and the others just one.
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.rfind("Warning: ", 0) == 0; }),
            c.bytes > 0 ? 1 : 0);
    }
}

TEST_F(DecodeRunTest, ADataPartitionedStreamIsWarnedOf) {
    const std::string warning =
        "Warning: the stream is data-partitioned, which the decoder library does not decode "
        "whole; pictures may be missing or damaged.";
    // The second case is an ordinary stream that must not set off the warning.
    const struct {
        std::string stream;
        int expected;
    } cases[] = {{PARTITIONED_STREAM, 1}, {Stream(kQcif, 2, "plain"), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stream);
        JobHarness& h = Decoder(c.stream, Path("out.yuv"));
        // Only the warning is checked afterwards, not the success or the pictures, since the text
        // itself says that some may be missing.
        h.job->OnStart();
        const auto lines = h.LinesFrom();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), warning), c.expected);
    }
}

// Each decoded picture stands for one that lies kAhead further on in display order. The test works
// out that position from the picture types in the CSV and then checks the job's chosen reference,
// its PSNR and the blank fields where the reference has no such picture.
TEST_F(DecodeRunTest, PredictionMeasuresAgainstThePictureItStandsForAndSkipsThoseWithoutOne) {
    // VGA pictures ahead of the decoded one lie beyond what one read of the default buffers
    // would hold; the library's own choice of B-VOPs puts pictures out of display order.
    constexpr FrameGeometry kVga{640, 480};
    constexpr int kPictures = 12;
    constexpr int kAhead = 3;
    const std::string stream = Stream(kVga, kPictures, "vga");
    profile_.SetInt(keys::kDecoderStatistics, 1);
    profile_.SetText(keys::kOriginalSequence, Path("vga.yuv"));
    profile_.SetInt(keys::kPredictionMode, 1);
    profile_.SetInt(keys::kFramesAhead, kAhead);
    profile_.SetInt(keys::kPictureCsv, 1);
    JobHarness& h = Decoder(stream, Path("out.yuv"));
    h.job->OnStart();
    ASSERT_TRUE(h.job->LastStartSucceeded());
    const QByteArray decoded = FileContent(Path("out.yuv"));
    const QByteArray source = FileContent(Path("vga.yuv"));
    const QList<QByteArray> rows = FileContent(Path("out.yuv.csv")).trimmed().split('\n');
    ASSERT_EQ(rows.size(), 1 + kPictures);
    EXPECT_TRUE(
        rows[0].endsWith(",repeat_psnr_y,display_picture,measured_picture,ssim_y,"
                         "ssim_all,repeat_ssim_y,repeat_ssim_all"));
    std::vector<char> types;
    for (int i = 0; i < kPictures; ++i) {
        // In this CSV the type is field 1; in the encoder's Frames.csv it is field 2.
        types.push_back(rows[i + 1].split(',')[1].at(0));
    }
    // Without a B-VOP, stream order and display order are the same, and the test would pass
    // without showing that the reordering is handled.
    ASSERT_GT(std::count(types.begin(), types.end(), 'B'), 0) << "the stream needs B-VOPs";
    // Holds for every picture in stream order the position in the source it is to be measured
    // against.
    const std::vector<int> measured = MeasuredPositions(types, kAhead);
    int unmeasured = 0;
    for (int i = 0; i < kPictures; ++i) {
        const QList<QByteArray> fields = rows[i + 1].split(',');
        // The heading checked above fixes the last seven names, so with 19 fields measured_picture
        // is field 14. The count also keeps the indexes below in range.
        ASSERT_EQ(fields.size(), 19) << rows[i + 1].toStdString();
        const int reference = measured[static_cast<size_t>(i)];
        // The source ends at picture 11, so a position of 12 or more has nothing to compare with.
        // PSNR and position must then be blank; a 0 would look like a measured value.
        if (reference >= kPictures) {
            EXPECT_TRUE(fields[3].isEmpty()) << rows[i + 1].toStdString();
            EXPECT_TRUE(fields[14].isEmpty()) << rows[i + 1].toStdString();
            ++unmeasured;
            continue;
        }
        ASSERT_FALSE(fields[3].isEmpty()) << "picture " << i << " has a reference";
        EXPECT_EQ(fields[14].toInt(), reference) << rows[i + 1].toStdString();
        // Compares decoded picture i with source picture reference, not with source picture i. The
        // tolerance leaves room for the rounding of the number as text.
        EXPECT_NEAR(fields[3].toDouble(), PlanePsnrOf(decoded, i, source, reference, kVga, 0), 0.01)
            << rows[i + 1].toStdString();
    }
    // At least one picture has to fall beyond the end, or the branch for blank fields would have
    // gone untested.
    EXPECT_GE(unmeasured, 1);
    const std::string leftOut = "; " + std::to_string(unmeasured) +
                                " left out, their picture lies beyond the reference's end";
    const auto lines = h.LinesFrom();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        // Only the start and the end of the line are fixed, so the average between them may change
        // without touching this test.
        return line.starts_with("Predicted pictures measured in display order: ") &&
               line.ends_with(leftOut);
    }));
}

TEST_F(DecodeRunTest, PicturesLargerThanHalfTheDefaultBuffersDecode) {
    // 1600 x 1200 pictures take 2880000 bytes, more than the default 2 MiB buffers.
    constexpr FrameGeometry kLarge{1600, 1200};
    const std::string stream = Stream(kLarge, 3, "large");
    profile_.SetInt(keys::kDecoderStatistics, 1);
    profile_.SetText(keys::kOriginalSequence, Path("large.yuv"));
    JobHarness& h = Decoder(stream, Path("out.yuv"));
    h.job->OnStart();
    EXPECT_TRUE(h.job->LastStartSucceeded()) << (h.Messages().empty() ? "" : h.Messages()[0]);
    EXPECT_TRUE(h.Logged("Overall frames: 3"));
    EXPECT_EQ(FileBytes(Path("out.yuv")), 3 * int64_t{kLarge.frameSize()});
    // Both values stay at 460800 and 2 MiB although one picture here takes 2880000 bytes: the run
    // copes with the larger size without changing the configured ones.
    EXPECT_EQ(h.job->frameBytes(), 460800);
    EXPECT_EQ(h.job->codecBlock().inputBufferBytes, 2097152);
    const QByteArray decoded = FileContent(Path("out.yuv"));
    // The last of the three is measured, so damage passed on from picture to picture would show
    // here too.
    EXPECT_GT(PlanePsnrOf(decoded, 2, FileContent(Path("large.yuv")), 2, kLarge, 0), 25.0);
}

TEST_F(DecodeRunTest, AStreamWithoutAPictureFailsSayingSo) {
    const QByteArray whole = FileContent(Stream(kQcif, 2, "two"));
    QByteArray noise(4096, '\0');
    uint32_t state = 2024;
    for (char& byte : noise) {
        // The seed is fixed and unsigned arithmetic wraps by definition, so the noise is the same
        // on every run and platform. The top byte is used because the low bits of such a generator
        // repeat after short periods.
        state = state * 1664525U + 1013904223U;
        byte = static_cast<char>(state >> 24);
    }
    // left() stops just before the start code that was found, so the code itself is not part of
    // the cut stream. The search patterns carry their length because they begin with zero bytes.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"noise", noise},
        // Cut before the layer header, and before the first picture.
        {"objects", whole.left(whole.indexOf(QByteArray("\0\0\1\x20", 4)))},
        {"headers", whole.left(whole.indexOf(QByteArray("\0\0\1\xb6", 4)))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path(std::string(c.what) + ".mp4");
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(c.bytes), c.bytes.size());
        file.close();
        JobHarness& h = Decoder(path, Path("out.yuv"));
        h.job->OnStart();
        EXPECT_FALSE(h.job->LastStartSucceeded());
        EXPECT_EQ(h.Messages(), std::vector<std::string>{"The stream " + path +
                                                         " holds no picture the decoder could "
                                                         "decode!"});
        // The run gets as far as its summary, with 0 pictures, before it fails; a file that cannot
        // be opened stops it earlier, without that line.
        EXPECT_TRUE(h.Logged("Overall frames: 0"));
        EXPECT_EQ(FileBytes(Path("out.yuv")), 0);
    }
}

TEST_F(DecodeRunTest, AStopBeforeTheFirstPictureIsNoFailure) {
    JobHarness& h = Decoder(Stream(kQcif, 2, "two"), Path("out.yuv"));
    // The hook has to be set before OnStart, as OnStart returns only when the run is over. The
    // stop is requested from within the run, before a picture has been written.
    h.frontEnd.hook.action = [&h] { h.job->OnStop(); };
    h.job->OnStart();
    // Zero pictures alone are therefore no error: a stopped run ends with the usual message, while
    // a stream read to its end without a picture fails.
    EXPECT_TRUE(h.job->LastStartSucceeded());
    EXPECT_TRUE(h.Logged("Overall frames: 0"));
    EXPECT_EQ(h.Messages(), std::vector<std::string>{kDone});
}

TEST_F(DecodeRunTest, APictureSizeChangeEndsTheRunKeepingThePicturesBefore) {
    constexpr FrameGeometry kSmall{160, 120};
    constexpr int kFirst = 5;
    // The two streams are simply put one after the other, so the second brings its own headers
    // with the new size in the middle of the file.
    const QByteArray joined =
        FileContent(Stream(kQcif, kFirst, "first")) + FileContent(Stream(kSmall, 4, "second"));
    const std::string path = Path("joined.mp4");
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(joined), joined.size());
    file.close();
    JobHarness& h = Decoder(path, Path("out.yuv"));
    h.job->OnStart();
    EXPECT_FALSE(h.job->LastStartSucceeded());
    // Pictures count from 0: the five of the first size are 0 to 4, so the change is reported at
    // picture 5.
    EXPECT_EQ(h.Messages(), std::vector<std::string>{"The stream changes its picture size from "
                                                     "176 x 144 to 160 x 120 at picture 5, where "
                                                     "the run ends!"});
    EXPECT_TRUE(h.Logged("Overall frames: 5"));
    const QByteArray decoded = FileContent(Path("out.yuv"));
    // Exactly 5 x 38016 = 190080 bytes, so nothing of the smaller pictures may reach the file,
    // where it would shift everything behind it.
    ASSERT_EQ(decoded.size(), kFirst * kQcif.frameSize());
    const QByteArray source = FileContent(Path("first.yuv"));
    // Includes picture 4, the last before the change, which must not be lost or overwritten when
    // the new headers arrive.
    for (int i = 0; i < kFirst; ++i) {
        EXPECT_GT(PlanePsnrOf(decoded, i, source, i, kQcif, 0), 28.0) << i;
    }
}

TEST_F(DecodeRunTest, FilesThatCannotBeOpenedStopTheRunWithTheirMessage) {
    const std::string stream = Stream(kQcif, 2, "two");
    {
        profile_.SetInt(keys::kDecoderStatistics, 1);
        profile_.SetText(keys::kOriginalSequence, Path("missing.yuv"));
        JobHarness& h = Decoder(stream, Path("out.yuv"));
        h.job->OnStart();
        EXPECT_EQ(h.Messages(),
                  std::vector<std::string>{"Failed to open the original sequence file!\n" +
                                           Path("missing.yuv") + ": No such file or directory"});
        EXPECT_FALSE(h.job->LastStartSucceeded());
        // The run stops before decoding starts, so there is no summary line at all, not even one
        // for 0 pictures.
        EXPECT_FALSE(h.Logged("Overall frames: 0"));
        // profile_ outlives this block; with the setting left on, later blocks could fail over the
        // reference instead of what they test.
        profile_.SetInt(keys::kDecoderStatistics, 0);
    }
    {
        // Opened, but no file to measure against: one message says both.
        profile_.SetInt(keys::kDecoderStatistics, 1);
        // The device can be opened, so a check of the open call alone would let it through; the
        // message has to give the reason that it is no regular file.
        profile_.SetText(keys::kOriginalSequence, "/dev/null");
        JobHarness& h = Decoder(stream, Path("out.yuv"));
        h.job->OnStart();
        ASSERT_EQ(h.Messages().size(), 1U);
        EXPECT_TRUE(
            h.Messages()[0].starts_with("Failed to open the original sequence file!\n"
                                        "/dev/null: "))
            << h.Messages()[0];
        EXPECT_NE(h.Messages()[0].find("not a regular file"), std::string::npos);
        EXPECT_FALSE(h.job->LastStartSucceeded());
        profile_.SetInt(keys::kDecoderStatistics, 0);
    }
    {
        // Statistics are off by now and the stream is good, which leaves the missing folder as the
        // only cause of failure.
        JobHarness& h = Decoder(stream, Path("missing/folder/out.yuv"));
        h.job->OnStart();
        EXPECT_EQ(h.Messages(), std::vector<std::string>{"Create Dst File error\n" +
                                                         Path("missing/folder/out.yuv") +
                                                         ": No such file or directory"});
        EXPECT_FALSE(h.job->LastStartSucceeded());
    }
}

TEST_F(DecodeRunTest, ADestinationThatIsAnInputIsRefusedAndTheInputKept) {
    const std::string stream = Stream(kQcif, 3, "three");
    const std::string reference = Path("three.yuv");
    // The folder must exist, since the system resolves "sub/.." only through a real folder.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("sub"))));
    ASSERT_TRUE(
        QFile::link(QString::fromStdString(stream), QString::fromStdString(Path("link.mp4"))));
    // Both inputs are read before the first attempt, so that each refusal can be checked against
    // their original bytes.
    const QByteArray streamBytes = FileContent(stream);
    const QByteArray referenceBytes = FileContent(reference);
    profile_.SetInt(keys::kDecoderStatistics, 1);
    profile_.SetText(keys::kOriginalSequence, reference);
    struct Case {
        std::string destination;
        std::string input;
    };
    // The same file is reached by its own path, by a link and by a detour through a folder;
    // comparing the path texts would catch only the first. The last case does the same with the
    // reference. The message quotes the destination as it was given, but the input by its own
    // path.
    const Case cases[] = {
        {stream, "the source " + stream},
        {Path("link.mp4"), "the source " + stream},
        {Path("sub/../three.mp4"), "the source " + stream},
        {Path("sub/../three.yuv"), "the original sequence " + reference},
    };
    for (const Case& c : cases) {
        JobHarness& h = Decoder(stream, c.destination);
        h.job->OnStart();
        EXPECT_EQ(h.Messages(),
                  std::vector<std::string>{"The destination " + c.destination + " is " + c.input +
                                           "! Choose another destination."});
        EXPECT_FALSE(h.job->LastStartSucceeded());
        // Opening a file for writing empties it, so the refusal has to come before the destination
        // is opened. Unchanged bytes prove that order.
        EXPECT_EQ(FileContent(stream), streamBytes) << c.destination;
        EXPECT_EQ(FileContent(reference), referenceBytes) << c.destination;
    }
}

TEST_F(DecodeRunTest, AFullDeviceEndsTheRunNamingTheFile) {
    if (!QFile::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    const std::string stream = Stream(kQcif, 4, "four");
    // The device opens normally and fails only when data is written, so this reaches the error
    // handling of the writes, not that of the open call tested above.
    JobHarness& h = Decoder(stream, "/dev/full");
    h.job->OnStart();
    EXPECT_FALSE(h.job->LastStartSucceeded());
    // One failure must give one message, not one for each picture that could not be written.
    ASSERT_EQ(h.Messages().size(), 1U);
    EXPECT_NE(h.Messages()[0].find("/dev/full"), std::string::npos) << h.Messages()[0];
}

TEST_F(DecodeRunTest, AStretchWithoutStartCodeEndsTheRunNamingTheFileAndOffset) {
    const QByteArray stream = FileContent(Stream(kQcif, 3, "three"));
    // The stretch is counted from just behind the last start code's three bytes, not from where
    // the zeros begin: with the last code at offset 1000 it starts at 1003. A file of nothing but
    // zeros starts it at 0.
    const struct {
        QByteArray head;
        int32_t written;
        int64_t stretch;
    } cases[] = {
        {{}, 0, 0},
        {stream, 3, stream.lastIndexOf(QByteArray("\0\0\1", 3)) + 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        // The zeros are a hole in the file, which takes no room on the disk.
        const std::string path = Path("zeros.mp4");
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.head);
        // The zeros exceed the permitted length by 1 MiB (1 << 20 = 1048576 bytes), so the limit
        // is passed clearly before the file ends.
        ASSERT_TRUE(file.resize(c.head.size() + kLongestStretchWithoutStartCode + (1 << 20)));
        file.close();
        JobHarness& h = Decoder(path, Path("out.yuv"));
        h.job->OnStart();
        EXPECT_FALSE(h.job->LastStartSucceeded());
        EXPECT_EQ(h.Messages(),
                  std::vector<std::string>{StretchWithoutStartCodeText(path, c.stretch) + "!"});
        // Pictures ahead of the stretch are kept although the run fails: in the second case 3 x
        // 38016 = 114048 bytes.
        EXPECT_TRUE(h.Logged("Overall frames: " + std::to_string(c.written)));
        EXPECT_EQ(FileBytes(Path("out.yuv")), int64_t{c.written} * kQcif.frameSize());
    }
}

}  // namespace
