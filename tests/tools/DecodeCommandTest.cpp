/*
 * Runs the decode command as a user would and checks its exit code, its printed summary and the
 * files it leaves. The fixture encodes a ten-picture clip once per test, and Decode builds the
 * command line that most tests extend with their own flags. Results are held against independent
 * sources where there is one: ffmpeg for the PSNR, the encoder's CSV for types and bytes, the
 * program's own tables for names. Refused options are expected to give exit code 2, and a run that
 * fails at its job 1.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <map>

#include "BatchProcess.h"
#include "codec/StreamProbe.h"
#include "prediction/MotionPreparationNames.h"
#include "prediction/RegionSideFolder.h"
#include "workbench/SampleSequence.h"

namespace {

constexpr FrameGeometry kQcif{176, 144};
// Expected texts such as "Overall frames: 10", "Frs: 010" and "(10 pictures)" repeat this number
// and must change with it.
constexpr int kPictures = 10;
// A profile file must exist to be named by --profile; this one holds no value.
constexpr char kEmptyProfile[] = R"({"format": "Tavelin profile 1", "sections": {}})";

void WriteEmptyProfile(const QString& path) {
    // The file closes when the function returns, which flushes it before a command is started. An
    // ASSERT here leaves only this function: the test is marked failed, but the caller goes on.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_GT(file.write(kEmptyProfile), 0);
}

// Gives each test a temporary folder of its own with a profile, a raw clip and its encoded stream.
// The folder goes with the fixture, so nothing carries over between tests.
class DecodeCommandTest : public testing::Test {
protected:
    void SetUp() override {
        WriteEmptyProfile(Path("profile.json"));
        ASSERT_TRUE(SampleSequence(kQcif).WriteFile(Path("clip.yuv").toStdString(), kPictures));
        const BatchResult encoded =
            RunBatch({"encode", Path("clip.yuv"), "--size", "176x144", "--rate", "120000", "--dst",
                      Path("clip.mp4"), "--profile", Path("profile.json")});
        ASSERT_EQ(encoded.exitCode, 0) << encoded.err.toStdString();
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    // Every run built here writes to the same out.yuv. A test that needs the pictures of two runs
    // must give one of them another destination, as the region test does with plain.yuv.
    QStringList Decode(const QStringList& more) const {
        return QStringList{"decode",        Path("clip.mp4"), "--dst",
                           Path("out.yuv"), "--profile",      Path("profile.json")} +
               more;
    }

    QTemporaryDir dir_;
};

// ffmpeg's per-picture PSNR of the decoded file against the source, averaged per plane.
std::optional<std::array<double, 3>> FfmpegAveragePsnr(const QString& decoded,
                                                       const QString& source,
                                                       const QString& statsFile) {
    // Answers no value when ffmpeg is missing, fails, needs more than a minute, or lists another
    // number of pictures than expected, so a caller never gets an average over part of the clip.
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty()) {
        return std::nullopt;
    }
    QProcess process;
    // Raw video has no header, so size and pixel format are stated before each of the two inputs;
    // ffmpeg applies such options only to the input that follows them.
    process.start(ffmpeg, {"-hide_banner", "-loglevel", "error",
                           "-f",           "rawvideo",  "-pix_fmt",
                           "yuv420p",      "-s",        "176x144",
                           "-i",           decoded,     "-f",
                           "rawvideo",     "-pix_fmt",  "yuv420p",
                           "-s",           "176x144",   "-i",
                           source,         "-lavfi",    "psnr=stats_file=" + statsFile,
                           "-f",           "null",      "-"});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        return std::nullopt;
    }
    QFile stats(statsFile);
    if (!stats.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Matches psnr_y, psnr_u and psnr_v but not psnr_avg, which stands on the same line of the
    // statistics.
    static const QRegularExpression value(R"(psnr_([yuv]):([0-9.]+))");
    std::array<double, 3> sums{};
    int pictures = 0;
    for (const QByteArray& line : stats.readAll().split('\n')) {
        if (line.trimmed().isEmpty()) {
            continue;
        }
        auto matches = value.globalMatch(QString::fromUtf8(line));
        while (matches.hasNext()) {
            const auto m = matches.next();
            const int plane = m.captured(1) == "y" ? 0 : m.captured(1) == "u" ? 1 : 2;
            sums[static_cast<size_t>(plane)] += m.captured(2).toDouble();
        }
        ++pictures;
    }
    // A decoder that dropped a picture would otherwise be averaged over the remaining ones and
    // could still look right.
    if (pictures != kPictures) {
        return std::nullopt;
    }
    for (double& sum : sums) {
        // This is the mean of the decibel values, not the PSNR of the mean error: pictures of 30
        // and 40 dB give 35 dB.
        sum /= pictures;
    }
    return sums;
}

TEST_F(DecodeCommandTest, PsnrAgreesWithFfmpegAndEveryPictureIsWritten) {
    const BatchResult result = RunBatch(Decode({"--reference", Path("clip.yuv")}));
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.startsWith("XVID Decoder information \n")) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains("\nOverall frames: 10\n\nFrs: 010 \n"));
    // Ten pictures of 38016 bytes make 380160, so a picture missing from the file shows even if
    // the summary counts it.
    EXPECT_EQ(QFileInfo(Path("out.yuv")).size(), int64_t{kPictures} * kQcif.frameSize());

    static const QRegularExpression line(
        R"(Average PSNR: Y = ([0-9.]+) dB, U = ([0-9.]+) dB, V = ([0-9.]+) dB)");
    const auto printed = line.match(result.out);
    ASSERT_TRUE(printed.hasMatch()) << result.out.toStdString();
    const auto oracle = FfmpegAveragePsnr(Path("out.yuv"), Path("clip.yuv"), Path("psnr.log"));
    if (!oracle) {
        // Only the comparison is given up without ffmpeg; the checks of the summary and the file
        // size have already run.
        GTEST_SKIP() << "ffmpeg is not available";
    }
    // Capture 0 is the whole match, so plane 0 (Y) is read from capture 1, and so on up to V in
    // capture 3.
    for (int plane = 0; plane < 3; ++plane) {
        // The summary prints two decimals; the rounding costs up to 0.005 dB.
        EXPECT_NEAR(printed.captured(plane + 1).toDouble(), (*oracle)[static_cast<size_t>(plane)],
                    0.01)
            << "plane " << plane;
    }
}

TEST_F(DecodeCommandTest, FlagsSetTheLimitPredictionAndComplexityForThisRunOnly) {
    const BatchResult limited = RunBatch(Decode({"--max-frames", "3"}));
    ASSERT_EQ(limited.exitCode, 0) << limited.err.toStdString();
    EXPECT_TRUE(limited.out.contains("\nOverall frames: 3\n"));
    // The limit must hold for the file as well as for the summary: 3 x 38016 = 114048 bytes.
    EXPECT_EQ(QFileInfo(Path("out.yuv")).size(), 3 * int64_t{kQcif.frameSize()});

    const BatchResult predicted =
        RunBatch(Decode({"--predict-ahead", "2", "--mv-algo", "1", "--complexity", "--reference",
                         Path("clip.yuv"), "--frame-csv"}));
    ASSERT_EQ(predicted.exitCode, 0) << predicted.err.toStdString();
    EXPECT_TRUE(predicted.out.contains("\nComplexity analysis (ms):\n\nSTD Decoder = "));
    EXPECT_TRUE(predicted.out.contains("\n  Post-Pro (Empty) = "));
    // The table, its plain figures, then the gain over frame repeat and what it measured.
    static const QRegularExpression gain(
        "\n  Post-Pro \\(Empty\\) = [^\n]*\n\nDecoding \\d+\\.\\d\\d ms per picture \\(10 "
        "pictures\\), prediction \\d+\\.\\d\\d ms per predicted picture \\(\\d+ pictures\\)[^\n]*"
        "\n\nGain over frame repeat: [+-]\\d+\\.\\d\\d dB \\(Y: predicted [^\n]*\n\n"
        "Predicted pictures measured in display order: ");
    // Each [^\n]* stays within its line, so the pattern fixes the order of the parts and the blank
    // lines between them while leaving the measured times open. The gain must carry a sign, plus
    // included.
    EXPECT_TRUE(gain.match(predicted.out).hasMatch()) << predicted.out.toStdString();
    // The table is named after the destination with .csv added, so it lands beside out.yuv.
    QFile csv(Path("out.yuv.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(csv.readLine().startsWith("picture,type,bytes,psnr_y,psnr_u,psnr_v,pred_total_ms"));
    QFile profile(Path("profile.json"));
    ASSERT_TRUE(profile.open(QIODevice::ReadOnly));
    // Byte for byte the text SetUp wrote: flags given on the command line must not be saved into
    // the profile.
    EXPECT_EQ(profile.readAll(), kEmptyProfile);

    // The last value of each range is taken and the one after it refused.
    const struct {
        QStringList flags;
        int exitCode;
        const char* says;
    } bounds[] = {
        {{"--predict-ahead", "6", "--mv-algo", "7"}, 0, "Overall frames: 10"},
        {{"--predict-ahead", "7"}, 2, "--predict-ahead wants 0 to 6"},
        {{"--predict-ahead", "1", "--mv-algo", "8"}, 2, "--mv-algo wants 0 to 7"},
        // The display switches are the encoder's.
        {{"--show", "avgpsnr"}, 2, "Unknown option 'show'"},
    };
    for (const auto& b : bounds) {
        const BatchResult result = RunBatch(Decode(b.flags));
        EXPECT_EQ(result.exitCode, b.exitCode) << b.says << ": " << result.err.toStdString();
        // Both outputs are searched together because the accepted case is recognised by its
        // summary on standard output, the refused ones by a message on standard error.
        EXPECT_TRUE((result.out + result.err).contains(b.says)) << b.says;
    }
}

TEST_F(DecodeCommandTest, AMissingReferenceIsAFailure) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    const struct {
        const char* reference;
        const char* reason;
    } cases[] = {{"none.yuv", "No such file or directory"}, {"folder", "Is a directory"}};
    for (const auto& c : cases) {
        const BatchResult result = RunBatch(Decode({"--reference", Path(c.reference)}));
        EXPECT_EQ(result.exitCode, 1) << c.reference;
        // The reason is the system's own error text, so a path that is missing and a path that is
        // a folder can be told apart by the user.
        EXPECT_TRUE(result.err.contains("Failed to open the original sequence file!\n" +
                                        Path(c.reference) + ": " + c.reason + "\n"))
            << result.err.toStdString();
        // No summary means that the reference is opened before any decoding; a failure found
        // afterwards would have printed one.
        EXPECT_FALSE(result.out.contains("Overall frames")) << c.reference;
    }
}

TEST_F(DecodeCommandTest, AnEmptyStreamFailsWithItsSummary) {
    QFile empty(Path("empty.mp4"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    const BatchResult result = RunBatch(
        {"decode", Path("empty.mp4"), "--dst", Path("out.yuv"), "--profile", Path("profile.json")});
    EXPECT_EQ(result.exitCode, 1);
    // Unlike the missing reference, this run gets as far as its summary, which must then say 0
    // pictures; the explanation goes to standard error.
    EXPECT_TRUE(result.out.contains("\nOverall frames: 0\n")) << result.out.toStdString();
    EXPECT_TRUE(result.err.contains("The stream " + Path("empty.mp4") +
                                    " holds no picture the decoder could decode!"))
        << result.err.toStdString();
    EXPECT_FALSE(result.err.contains("Multi-Media Conversion is done!"));
}

TEST_F(DecodeCommandTest, AMissingProfileOrAFolderIsRefused) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    const struct {
        QString profile;
        const char* says;
    } cases[] = {{Path("none.json"), "does not exist"}, {Path("folder"), "is a folder"}};
    for (const auto& c : cases) {
        const BatchResult result = RunBatch(
            {"decode", Path("clip.mp4"), "--dst", Path("out.yuv"), "--profile", c.profile});
        // A profile that cannot be used counts as a wrong command line, hence 2 and not 1, and the
        // destination must not have been touched.
        EXPECT_EQ(result.exitCode, 2) << c.says;
        EXPECT_TRUE(result.err.contains("the profile " + c.profile + " " + c.says))
            << result.err.toStdString();
        EXPECT_FALSE(QFile::exists(Path("out.yuv"))) << c.says;
    }
    // Naming a profile that does not exist must not create it either.
    EXPECT_FALSE(QFile::exists(Path("none.json")));
}

TEST_F(DecodeCommandTest, ARunWithoutADestinationSaysSoAndWritesNothing) {
    // The run below also starts in this folder, so a file written under a relative name would turn
    // up in the second listing.
    const QStringList before = QDir(dir_.path()).entryList(QDir::Files);
    const BatchResult result =
        RunBatch({"decode", Path("clip.mp4"), "--profile", Path("profile.json")}, dir_.path());
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // Counted rather than searched for, so that a message printed twice fails too.
    EXPECT_EQ(result.err.count("tavelin-batch decode: no destination"), 1)
        << result.err.toStdString();
    EXPECT_TRUE(result.out.contains("\nOverall frames: 10\n")) << result.out.toStdString();
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), before);
}

// The rows of a per-picture CSV by their display position, each as its type and bytes.
std::map<int, QString> RowsByDisplay(const QString& path, int typeColumn) {
    // Keys are display positions and values are texts such as "P 812", made of the type column and
    // the column after it. The caller passes typeColumn because the two tables place it
    // differently: 2 for the encoder, 1 for the decoder. A file that cannot be opened gives an
    // empty map, which the callers catch by its size.
    std::map<int, QString> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return rows;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // Found by its heading, so columns may be added before it. Without the heading the index is -1
    // and the loop below does not run.
    const qsizetype column = lines.value(0).split(',').indexOf("display_picture");
    EXPECT_GE(column, 0) << path.toStdString() << ": " << lines.value(0).toStdString();
    for (qsizetype k = 1; k < lines.size() && column >= 0; ++k) {
        const QStringList fields = lines[k].split(',');
        bool known = false;
        // A row too short for the column gives an empty text, which is not a number and is
        // reported with the whole line.
        const int display = fields.value(column).toInt(&known);
        EXPECT_TRUE(known) << path.toStdString() << ": " << lines[k].toStdString();
        // A position may occur once only; otherwise the later row would silently replace the
        // earlier one and the byte sum would come out too small.
        EXPECT_EQ(rows.count(display), 0U) << path.toStdString() << ": " << display << " twice";
        rows[display] = fields[typeColumn] + ' ' + fields[typeColumn + 1];
    }
    return rows;
}

TEST_F(DecodeCommandTest, DecodingRowsJoinTheEncodingRowsByDisplayPositionWithTheirCodedBytes) {
    const struct {
        QStringList coding;
        QStringList decoding;
    } cases[] = {
        {{"--gop", "IPPP"}, {}},
        {{"--gop", "IBBP"}, {}},
        {{"--gop", "IBP:5"}, {}},
        // Predicting brings the pictures out in decoding order.
        {{"--gop", "IBBP"}, {"--predict-ahead", "1"}},
        {{"--gop", "IPPP"}, {"--predict-ahead", "2", "--mv-algo", "3"}},
    };
    for (const auto& c : cases) {
        const std::string name = (c.coding + c.decoding).join(' ').toStdString();
        // The encoder writes the same file name for every case, so a table left from the case
        // before could be mistaken for the new one.
        QFile::remove(Path("Frames.csv"));
        const BatchResult encoded = RunBatch(
            QStringList{"encode", Path("clip.yuv"), "--size", "176x144", "--dst", Path("clip.m4v"),
                        "--profile", Path("profile.json"), "--frame-csv"} +
            c.coding);
        ASSERT_EQ(encoded.exitCode, 0) << name << encoded.err.toStdString();
        const BatchResult decoded =
            RunBatch(QStringList{"decode", Path("clip.m4v"), "--dst", Path("clip.out"), "--profile",
                                 Path("profile.json"), "--frame-csv"} +
                     c.decoding);
        ASSERT_EQ(decoded.exitCode, 0) << name << decoded.err.toStdString();
        const std::map<int, QString> coded = RowsByDisplay(Path("Frames.csv"), 2);
        const std::map<int, QString> shown = RowsByDisplay(Path("clip.out.csv"), 1);
        ASSERT_EQ(coded.size(), static_cast<size_t>(kPictures)) << name;
        // With ten distinct positions on both sides, and each one shown looked up among the coded
        // ones, the two tables cover the same pictures.
        ASSERT_EQ(shown.size(), static_cast<size_t>(kPictures)) << name;
        int64_t bytes = 0;
        for (const auto& [display, row] : shown) {
            // A predicted P-picture is still the coded P-picture of its bytes.
            EXPECT_EQ(row, coded.at(display)) << name << ", shown at " << display;
            // Takes what follows the space: "P 812" adds 812.
            bytes += row.section(' ', 1).toLongLong();
        }
        // The pictures together account for the whole stream, so bytes outside the VOPs, such as
        // the headers, must be charged to some picture too.
        EXPECT_EQ(bytes, QFileInfo(Path("clip.m4v")).size()) << name;
    }
}

TEST(DecodeCommand, HelpAndReadmeNameTheMotionPreparationsAsTheDecoderDialogDoes) {
    const BatchResult help = RunBatch({"decode", "--help"});
    ASSERT_EQ(help.exitCode, 0) << help.err.toStdString();
    QFile readme(TAVELIN_README_PATH);
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString readmeText = QString::fromUtf8(readme.readAll());
    // The help wraps its lines; only the words and their order count.
    const QString text = help.out.simplified();
    // The place in the table is the number given to --mv-algo. Reordering the entries therefore
    // changes the meaning of that option, and the help and the README have to follow.
    for (size_t value = 0; value < kMotionPreparations.size(); ++value) {
        const QString number = QString::number(value);
        const QString name = QString::fromUtf8(kMotionPreparations[value].name);
        const QString description = QString::fromUtf8(kMotionPreparations[value].description);
        const QString entry = number + ' ' + name + " (" + description + ")";
        EXPECT_TRUE(text.contains(entry)) << entry.toStdString();
        // The line breaks make this a complete table row, so the README needs exactly these three
        // cells with single spaces around them.
        const QString row = "\n| " + number + " | " + name + " | " + description + " |\n";
        EXPECT_TRUE(readmeText.contains(row)) << row.toStdString();
    }
}

TEST(DecodeCommand, AnEndlessDeviceOfZerosEnds) {
    if (!QFile::exists("/dev/zero")) {
        GTEST_SKIP() << "no /dev/zero";
    }
    QTemporaryDir dir;
    WriteEmptyProfile(dir.filePath("profile.json"));
    // The input never ends, so the command has to give up by itself. The limit of 20 seconds
    // replaces the usual 600; a run killed at that point answers -1, which the check for exit code
    // 1 tells from a proper end.
    const BatchResult result = RunBatch({"decode", "/dev/zero", "--dst", dir.filePath("out.yuv"),
                                         "--profile", dir.filePath("profile.json")},
                                        {}, 20000);
    EXPECT_EQ(result.exitCode, 1);
    // The expected message comes from the program's own function, so a change of its wording does
    // not break this test.
    EXPECT_TRUE(
        result.err.contains(QString::fromStdString(StretchWithoutStartCodeText("/dev/zero", 0))))
        << result.err.toStdString();
    EXPECT_FALSE(result.err.contains("Multi-Media Conversion is done!"));
}

}  // namespace

namespace {

TEST_F(DecodeCommandTest, RegionModeReadsTheSideFilesOfTheSequenceFolder) {
    const QString plainOut = Path("plain.yuv");
    // Decoded without prediction and under its own name, as the picture data that the last region
    // run is compared with.
    const BatchResult plain = RunBatch(
        {"decode", Path("clip.mp4"), "--dst", plainOut, "--profile", Path("profile.json")});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();

    // The folder is never created, so no side file can be found in it.
    const QString nowhere = Path("nowhere");
    const BatchResult missing =
        RunBatch(Decode({"--predict-ahead", "1", "--mv-algo", "4", "--sequence-folder", nowhere}));
    // Not one picture predicted is a failure of the job, said after the summary.
    EXPECT_EQ(missing.exitCode, 1) << missing.err.toStdString();
    // The cause is a warning on standard output beside the summary, while standard error says that
    // the job failed and which files it wanted.
    EXPECT_TRUE(missing.out.contains("Warning: region mode: cannot open the side file " + nowhere +
                                     "/c2f_seg/RegMVInfo.txt"))
        << missing.out.toStdString();
    EXPECT_TRUE(missing.out.contains(" P-VOPs went out as decoded and 0 were predicted"));
    EXPECT_TRUE(missing.err.contains("Region mode predicted none of the "));
    EXPECT_TRUE(
        missing.err.contains("c2f_seg/RegMVInfo.txt and colorSeg/img_background.yuv in "
                             "the sequence folder " +
                             nowhere))
        << missing.err.toStdString();
    EXPECT_FALSE(missing.err.contains("is done")) << missing.err.toStdString();

    // Side files for only the first pictures: the others went out as decoded, said beside
    // how many were predicted, and the job did what it could.
    RegionSideFolder some;
    // The last figures of the two regions add up to the picture: the square covers 32 x 32 = 1024
    // pixels and the rest is 25344 - 1024 = 24320. Only one block is written, which is why exactly
    // one picture is predicted.
    some.WriteRegionFile(RegionBlock({{0, 0, 2, 176 * 144 - 1024}, {-8, 6, 1, 1024}},
                                     SquareRows(kQcif.width, kQcif.height, 64, 48, 32)));
    const BatchResult partly =
        RunBatch(Decode({"--predict-ahead", "1", "--mv-algo", "4", "--sequence-folder",
                         QString::fromStdString(some.path())}));
    // One predicted picture is enough for success; only a run that predicted none fails.
    EXPECT_EQ(partly.exitCode, 0) << partly.err.toStdString();
    EXPECT_TRUE(
        partly.out.contains(" P-VOPs went out as decoded and 1 was predicted from the "
                            "side files."))
        << partly.out.toStdString();

    // A fresh folder, so that the single block written above does not mix with the complete set.
    RegionSideFolder folder;
    WriteMovingSquareSideFiles(folder, kPictures);
    const BatchResult predicted =
        RunBatch(Decode({"--predict-ahead", "1", "--mv-algo", "4", "--sequence-folder",
                         QString::fromStdString(folder.path())}));
    ASSERT_EQ(predicted.exitCode, 0) << predicted.err.toStdString();
    EXPECT_FALSE(predicted.out.contains("region mode")) << predicted.out.toStdString();
    // Opened only now because each region run overwrote out.yuv; it holds the pictures of the last
    // one.
    QFile a(Path("out.yuv"));
    QFile b(plainOut);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray out = a.readAll();
    EXPECT_EQ(out.size(), b.size());
    // Equal size with different content shows that predicted pictures took the place of decoded
    // ones instead of being added or left out.
    EXPECT_NE(out, b.readAll());

    const BatchResult empty = RunBatch(Decode({"--sequence-folder", ""}));
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_TRUE(empty.err.contains("--sequence-folder wants a folder"));
}

}  // namespace
