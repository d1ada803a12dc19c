/*
 * Runs the predict command on a tiny generated picture and compares the file it writes with the
 * picture itself or with a PredictionEngine set up by hand in the test. The fixture writes the
 * picture, MotionText and Arguments make a run that works, and the tests of bad input spoil a part
 * of it. Motion reaches the command in one of two ways: a text file named by --motion or, with
 * --mv-algo 4, the side files of a sequence folder. A refused run has to say why.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "BatchProcess.h"
#include "prediction/PredictionEngine.h"
#include "prediction/RegionSideFolder.h"

namespace {

// 48 x 32 luma samples make the grid of 3 x 2 macroblocks that MotionText writes and the engines
// below are built with, so these have to change together.
constexpr int32_t kWidth = 48;
constexpr int32_t kHeight = 32;
// One I420 picture in bytes: 1536 of luma and 384 for each chroma plane, 2304 together.
constexpr int32_t kFrame = kWidth * kHeight * 3 / 2;

class PredictCommandTest : public testing::Test {
protected:
    PredictCommandTest() {
        picture_.resize(kFrame);
        for (int i = 0; i < kFrame; ++i) {
            // Luma neighbours differ by 37 along a row and by 30 down a column, both modulo 251,
            // so a prediction shifted by one sample looks different. Sample 48, the first of the
            // second row, is (1776 + 11) % 251 = 30.
            picture_[i] = static_cast<char>((i * 37 + (i / kWidth) * 11) % 251);
        }
        // A second picture that must not be read.
        Write("picture.yuv", picture_ + QByteArray(kFrame, '\x7f'));
    }

    // Replaces an existing file of that name. The QFile closes on return, which flushes the bytes
    // before a command reads them.
    QString Write(const QString& name, const QByteArray& content) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // The mb lines of a 3 x 2 grid with one vector everywhere, with a vop line first.
    static QByteArray MotionText(int x, int y) {
        QByteArray text = "vop 1 P 3 2\n";
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < 3; ++c) {
                // Each arg() fills every place of the lowest number left, so one x and one y serve
                // all four block vectors, and the last two calls fill the chroma vector. With (-6,
                // 4) the first line is "mb 0 0 0 -6 4 -6 4 -6 4 -6 4 -3 2": thirteen numbers after
                // the word mb.
                text += QString("mb %1 %2 0 %3 %4 %3 %4 %3 %4 %3 %4 %5 %6\n")
                            .arg(r)
                            .arg(c)
                            .arg(x)
                            .arg(y)
                            .arg(x / 2)
                            .arg(y / 2)
                            .toUtf8();
            }
        }
        return text;
    }

    QStringList Arguments(const QString& motion, const QString& ahead = "2",
                          const QString& algorithm = "0") {
        // Tests patch this list by position: 2 is the picture, 3 and 4 are the size option and its
        // value, and the last entry is the destination. A new option put among them would break
        // those tests.
        return {"predict",
                "--picture",
                dir_.filePath("picture.yuv"),
                "--size",
                "48x32",
                "--motion",
                motion,
                "--ahead",
                ahead,
                "--mv-algo",
                algorithm,
                "--out",
                dir_.filePath("out.yuv")};
    }

    QByteArray Output() { return Content(dir_.filePath("out.yuv")); }

    static QByteArray Content(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }

    QTemporaryDir dir_;
    QByteArray picture_;
};

TEST_F(PredictCommandTest, ZeroMotionGivesThePictureBack) {
    const QString motion = Write("motion.txt", MotionText(0, 0));
    // With zero vectors every block is predicted from its own place, so the result cannot depend
    // on the preparation. Algorithm 4 is left out because it takes no motion file.
    for (const QString algorithm : {"0", "1", "2", "3", "7"}) {
        const BatchResult result = RunBatch(Arguments(motion, "3", algorithm));
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_TRUE(result.out.contains("Predicted 3 pictures ahead")) << result.out.toStdString();
        // The length is compared too: the file holds one picture although three steps were asked
        // for, and nothing of the second input picture.
        EXPECT_EQ(Output(), picture_) << algorithm.toStdString();
    }
}

TEST_F(PredictCommandTest, WritesWhatTheEngineWouldPredict) {
    const QString motion = Write("motion.txt", MotionText(-6, 4));
    const BatchResult result = RunBatch(Arguments(motion, "2", "2"));
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();

    MotionHistory history;
    // The same settings as the command's: --ahead 2 and, in the fourth place, --mv-algo 2. A
    // change on one side must be made on the other.
    PredictionEngine engine(3, 2, kWidth, kHeight, {1, 2, 0, 2, 0, 0, 0, 0}, history);
    MacroblockMotion m;
    m.mode = kModeInter;
    // The vector MotionText wrote for each macroblock, with chroma halved in the same way: (-6, 4)
    // becomes (-3, 2).
    m.blockMv = {MotionVector{-6, 4}, MotionVector{-6, 4}, MotionVector{-6, 4},
                 MotionVector{-6, 4}};
    m.chromaMv = {-3, 2};
    const std::vector<MacroblockMotion> field(6, m);
    const auto* samples = reinterpret_cast<const uint8_t*>(picture_.constData());
    // The planes lie one after another in picture_: luma at 0, chroma at 1536 and at 1536 * 5 / 4
    // = 1920, with chroma rows of 24 samples. These are bare pointers, so picture_ must stay alive
    // and unchanged through the call.
    engine.Predict({{samples, kWidth},
                    {samples + kWidth * kHeight, kWidth / 2},
                    {samples + kWidth * kHeight * 5 / 4, kWidth / 2}},
                   field, nullptr);
    std::vector<uint8_t> expected(static_cast<size_t>(engine.I420Size()));
    engine.CopyPredictedI420(expected);
    const QByteArray out = Output();
    ASSERT_EQ(out.size(), kFrame);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), expected);
    // Without this, a command and an engine that both just copied the picture would pass.
    EXPECT_NE(out, picture_);
}

TEST_F(PredictCommandTest, BadMotionAndArgumentsAreRefusedWithTheReason) {
    const QByteArray good = MotionText(0, 0);
    QByteArray missing = good;
    // A line that begins with another word is passed over like the vop line, so macroblock (1, 2)
    // is simply never given.
    missing.replace("mb 1 2 ", "xx 1 2 ");
    QByteArray twice = good + "mb 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
    // Faults inside the motion file end with 1, bad option values with 2. The replaced texts keep
    // thirteen numbers on the line, so the checks of the mode and the vector range are reached and
    // not the check of the count.
    const struct {
        QByteArray motion;
        QString ahead;
        QString algorithm;
        int exitCode;
        const char* says;
    } cases[] = {
        {missing, "1", "0", 1, "macroblock (1, 2) has no mb line"},
        {twice, "1", "0", 1, "is given twice"},
        {good + "mb 2 0 0 0 0 0 0 0 0 0 0 0 0\n", "1", "0", 1, "outside the 2 x 3 grid"},
        {good + "mb 0 0 0 0 0\n", "1", "0", 1, "has 13 numbers"},
        {good + "mb 0 x 0 0 0 0 0 0 0 0 0 0 0\n", "1", "0", 1, "\"x\" is not a whole number"},
        {QByteArray(good).replace("mb 0 1 0 ", "mb 0 1 9 "), "1", "0", 1, "mode 9"},
        {QByteArray(good).replace("mb 0 1 0 0 0", "mb 0 1 0 2000000 0"), "1", "0", 1, "beyond"},
        {good, "0", "0", 2, "--ahead wants 1 to 6"},
        {good, "7", "0", 2, "--ahead wants 1 to 6"},
        {good, "1", "4", 2, "reads no --motion file"},
        {good, "1", "8", 2, "--mv-algo wants"},
        {good, "1", "9", 2, "--mv-algo wants"},
        {good, "1", "x", 2, "--mv-algo wants"},
    };
    for (const auto& c : cases) {
        const QString motion = Write("motion.txt", c.motion);
        const BatchResult result = RunBatch(Arguments(motion, c.ahead, c.algorithm));
        EXPECT_EQ(result.exitCode, c.exitCode) << c.says;
        EXPECT_TRUE(result.err.contains(c.says)) << c.says << ": " << result.err.toStdString();
        EXPECT_FALSE(result.out.contains("Predicted"));
    }
}

TEST_F(PredictCommandTest, FileProblemsAreFailuresWithAClearMessage) {
    const QString motion = Write("motion.txt", MotionText(0, 0));
    QStringList shortPicture = Arguments(motion);
    shortPicture[2] = Write("short.yuv", QByteArray(100, '\0'));
    QStringList noPicture = Arguments(motion);
    noPicture[2] = dir_.filePath("none.yuv");
    QStringList noMotion = Arguments(dir_.filePath("none.txt"));
    QStringList noSize = Arguments(motion);
    // Dropping --size moves its value into place 3, so the same call twice removes both.
    noSize.removeAt(3);
    noSize.removeAt(3);
    const struct {
        QStringList arguments;
        int exitCode;
        const char* says;
    } cases[] = {
        {shortPicture, 1, "holds no whole 48x32 picture"},
        {noPicture, 1, "cannot open"},
        {noMotion, 1, "cannot open"},
        {noSize, 2, "are required"},
    };
    for (const auto& c : cases) {
        const BatchResult result = RunBatch(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.says;
        EXPECT_TRUE(result.err.contains(c.says)) << c.says << ": " << result.err.toStdString();
    }
    // /dev/full opens like a normal file but fails writes as a full disk would, so this reaches
    // the check on writing and not the one on opening. It is left out where the device does not
    // exist.
    if (QFile::exists("/dev/full")) {
        QStringList full = Arguments(motion);
        full[full.size() - 1] = "/dev/full";
        const BatchResult result = RunBatch(full);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.err.contains("writing /dev/full failed")) << result.err.toStdString();
    }
}

TEST_F(PredictCommandTest, ADestinationThatIsAnInputIsRefusedAndTheInputKept) {
    const QString motion = Write("motion.txt", MotionText(0, 0));
    const QString picture = dir_.filePath("picture.yuv");
    const QByteArray pictureBytes = Content(picture);
    const QByteArray motionBytes = Content(motion);
    ASSERT_TRUE(QDir(dir_.path()).mkdir("sub"));
    ASSERT_TRUE(QFile::link(picture, dir_.filePath("link.yuv")));
    // The inputs are reached by their own name, through a symbolic link and through a detour over
    // sub, which has to exist for that. Comparing the path texts would catch only the first.
    const struct {
        QString out;
        QString input;
    } cases[] = {
        {picture, "the picture " + picture},
        {dir_.filePath("link.yuv"), "the picture " + picture},
        {dir_.filePath("sub/../picture.yuv"), "the picture " + picture},
        {dir_.filePath("sub/../motion.txt"), "the motion file " + motion},
    };
    for (const auto& c : cases) {
        QStringList arguments = Arguments(motion);
        arguments.last() = c.out;
        const BatchResult result = RunBatch(arguments);
        EXPECT_EQ(result.exitCode, 1) << c.out.toStdString();
        EXPECT_TRUE(result.err.contains("the destination " + c.out + " is " + c.input))
            << result.err.toStdString();
        EXPECT_FALSE(result.out.contains("Predicted")) << c.out.toStdString();
        // Opening a file for writing would empty it, so a refusal that came too late shows here
        // even when its message is right.
        EXPECT_EQ(Content(picture), pictureBytes) << c.out.toStdString();
        EXPECT_EQ(Content(motion), motionBytes) << c.out.toStdString();
    }
}

TEST_F(PredictCommandTest, FileProblemsSayWhatIsWrong) {
    const QString motion = Write("motion.txt", MotionText(0, 0));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    const QString folder = dir_.filePath("folder");
    const QString missing = dir_.filePath("no/dir/out.yuv");
    QStringList pictureFolder = Arguments(motion);
    pictureFolder[2] = folder;
    QStringList outFolder = Arguments(motion);
    outFolder.last() = folder;
    QStringList outMissingFolder = Arguments(motion);
    outMissingFolder.last() = missing;
    // Each message gives the path as it was passed and then the reason. For the missing folder the
    // reason names no/dir, the part that is absent.
    const struct {
        QStringList arguments;
        QString says;
    } cases[] = {
        {Arguments(folder), "cannot open " + folder + ": it is a folder"},
        {pictureFolder, "cannot open " + folder + ": it is a folder"},
        {outFolder, "cannot create " + folder + ": it is a folder"},
        {outMissingFolder, "cannot create " + missing + ": the folder " + dir_.filePath("no/dir") +
                               " does not exist"},
    };
    for (const auto& c : cases) {
        const BatchResult result = RunBatch(c.arguments);
        EXPECT_EQ(result.exitCode, 1) << c.says.toStdString();
        EXPECT_TRUE(result.err.contains(c.says))
            << c.says.toStdString() << ": " << result.err.toStdString();
    }
}

}  // namespace

namespace {

// Region mode offline: block N of the region file and picture N of the background file.
TEST_F(PredictCommandTest, RegionModePredictsWithTheChosenBlockOfTheSideFiles) {
    RegionSideFolder folder;
    const std::vector<std::string> rows = SquareRows(kWidth, kHeight, 16, 8, 16);
    // Two blocks with the same label rows: in block 0 both regions stand still, in block 1 the 16
    // x 16 square moves by (12, -4). The sizes 1280 and 256 add up to the 1536 luma samples.
    folder.WriteRegionFile(RegionBlock({{0, 0, 2, 1280}, {0, 0, 1, 256}}, rows) +
                           RegionBlock({{0, 0, 2, 1280}, {12, -4, 1, 256}}, rows));
    folder.WriteBackground(std::vector<uint8_t>(2 * kFrame, 128));
    const auto arguments = [&](const QString& block) {
        return QStringList{"predict",
                           "--picture",
                           dir_.filePath("picture.yuv"),
                           "--size",
                           "48x32",
                           "--ahead",
                           "2",
                           "--mv-algo",
                           "4",
                           "--sequence-folder",
                           QString::fromStdString(folder.path()),
                           "--block",
                           block,
                           "--out",
                           dir_.filePath("out.yuv")};
    };
    const BatchResult still = RunBatch(arguments("0"));
    ASSERT_EQ(still.exitCode, 0) << still.err.toStdString();
    EXPECT_EQ(Output(), picture_);

    const BatchResult moved = RunBatch(arguments("1"));
    ASSERT_EQ(moved.exitCode, 0) << moved.err.toStdString();
    EXPECT_TRUE(moved.out.contains("with mvAlgorithm 4")) << moved.out.toStdString();
    MotionHistory history;
    PredictionEngine engine(3, 2, kWidth, kHeight, {1, 2, 0, MvRegionFiles, 0, 0, 0, 0}, history);
    RegionSideFiles files;
    files.Open(folder.path());
    // Reading block 0 and its background by hand leaves the files at block 1, the one the command
    // was told to use, before the engine is given them.
    files.ReadBlock(kWidth, kHeight, engine.regionTable(), engine.labelPlane().y);
    files.ReadBackground(kWidth, kHeight, engine.background());
    engine.UseRegionSideFiles(&files, folder.path());
    const auto* samples = reinterpret_cast<const uint8_t*>(picture_.constData());
    // The field is empty because this mode takes its motion from the side files.
    engine.Predict({{samples, kWidth},
                    {samples + kWidth * kHeight, kWidth / 2},
                    {samples + kWidth * kHeight * 5 / 4, kWidth / 2}},
                   {}, nullptr);
    std::vector<uint8_t> expected(static_cast<size_t>(engine.I420Size()));
    engine.CopyPredictedI420(expected);
    const QByteArray out = Output();
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), expected);
    // Two pictures ahead, the vector (12, -4) scales to (24, -8) half samples, and content
    // moves by minus that in whole samples: 12 left and 4 down.
    EXPECT_EQ(out[12 * kWidth + 4], picture_[8 * kWidth + 16]);

    // Skipping stops where the file ends, however far the block lies; the two blocks take
    // 35 lines each.
    for (const QString block : {"2", "2000000000"}) {
        const BatchResult past = RunBatch(arguments(block));
        EXPECT_EQ(past.exitCode, 1);
        EXPECT_TRUE(past.err.contains("ends after line 70: no block is left"))
            << past.err.toStdString();
        EXPECT_FALSE(past.out.contains("Predicted"));
    }

    QStringList missing = arguments("0");
    missing[missing.indexOf("--sequence-folder") + 1] = dir_.filePath("nowhere");
    const BatchResult none = RunBatch(missing);
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains("cannot open the side file")) << none.err.toStdString();
}

TEST_F(PredictCommandTest, RegionModeOptionsAreCheckedAgainstTheMode) {
    const QString motion = Write("motion.txt", MotionText(0, 0));
    QStringList withMotion = Arguments(motion, "1", "4");
    withMotion << "--sequence-folder" << dir_.path();
    QStringList withoutFolder = Arguments(motion, "1", "4");
    // The value goes first, found through its option. With --motion already removed, indexOf would
    // give -1 and removeAt(0) would drop the word predict.
    withoutFolder.removeAt(withoutFolder.indexOf("--motion") + 1);
    withoutFolder.removeAll("--motion");
    QStringList negativeBlock = withoutFolder;
    negativeBlock << "--sequence-folder" << dir_.path() << "--block"
                  << "-1";
    QStringList blockWithoutRegions = Arguments(motion, "1", "0");
    blockWithoutRegions << "--block"
                        << "1";
    QStringList noMotion = Arguments(motion, "1", "0");
    noMotion.removeAt(noMotion.indexOf("--motion") + 1);
    noMotion.removeAll("--motion");
    const struct {
        QStringList arguments;
        const char* says;
    } cases[] = {
        {withMotion, "reads no --motion file"},
        {withoutFolder, "needs --sequence-folder"},
        {negativeBlock, "--block wants a number from 0 up"},
        {blockWithoutRegions, "belong to region mode"},
        {noMotion, "--motion is required unless --mv-algo is 4"},
    };
    for (const auto& c : cases) {
        const BatchResult result = RunBatch(c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.says;
        EXPECT_TRUE(result.err.contains(c.says)) << c.says << ": " << result.err.toStdString();
    }
}

}  // namespace
