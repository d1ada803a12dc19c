/*
 * Predicts a later picture from one raw picture and either a motion dump or region side files, and
 * writes it as I420. RunPredictCommand settles the options first, then ReadMotion turns the dump
 * into a grid with one entry per macroblock, the first picture is read, and the engine runs on
 * both. Option mistakes answer kExitUsage, trouble with files or memory kExitFailure. The
 * destination is opened only after the prediction has succeeded, so an earlier failure leaves an
 * existing file there as it was.
 */
#include <QCommandLineParser>
#include <QFile>
#include <QTextStream>
#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "BatchCommand.h"
#include "CommandLine.h"
#include "SizeArgument.h"
#include "media/SourceFile.h"
#include "prediction/PredictionEngine.h"

namespace {

// Longer vectors than the engine's contract; no codec produces them.
constexpr int32_t kLargestComponent = 1 << 20;

// The modes a dump may carry. ReadMotion's message spells them out as numbers, so a change here
// needs one there.
bool KnownMode(int32_t mode) {
    switch (mode) {
        case kModeInter:
        case kModeInterQuant:
        case kModeInter4V:
        case kModeIntra:
        case kModeIntraQuant:
        case kModeNotCoded:
            return true;
        default:
            return false;
    }
}

// Reads the "mb ROW COL MODE X0 Y0 X1 Y1 X2 Y2 X3 Y3 CX CY" lines of a motion dump into
// a raster-order grid; every other line is skipped. On a mistake error says why.
std::optional<std::vector<MacroblockMotion>> ReadMotion(const QString& path, int32_t mbw,
                                                        int32_t mbh, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // Saved first, as building the message may change errno.
        const int openError = errno;
        error = QString("cannot open %1: %2").arg(path, OpenFailureReason(path, openError));
        return std::nullopt;
    }
    std::vector<MacroblockMotion> motion(static_cast<size_t>(mbw) * static_cast<size_t>(mbh));
    // Marks the macroblocks that had a line. The grid alone cannot tell, because a line full of
    // zeros is valid; the marks find both duplicates and gaps.
    std::vector<bool> seen(motion.size(), false);
    QTextStream in(&file);
    int64_t lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Counts skipped lines too, so that the number in a message is the line's place in the
        // file.
        ++lineNumber;
        // Runs of spaces count as one separator, and leading spaces do not hide the mb word.
        const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
        if (fields.isEmpty() || fields.front() != "mb") {
            continue;
        }
        const QString where = QString("%1 line %2").arg(path).arg(lineNumber);
        // 14 fields are the word mb and its 13 numbers; a line with 12 numbers has 13 fields and
        // is reported as 12.
        if (fields.size() != 14) {
            error = QString("%1: an mb line has 13 numbers, this one %2")
                        .arg(where)
                        .arg(fields.size() - 1);
            return std::nullopt;
        }
        int32_t numbers[13];
        for (int i = 0; i < 13; ++i) {
            bool ok = false;
            // Field 0 is the word mb, so number i stands in field i + 1. toInt also refuses
            // fractions and values that do not fit an int.
            numbers[i] = fields[i + 1].toInt(&ok);
            if (!ok) {
                error = QString("%1: \"%2\" is not a whole number").arg(where, fields[i + 1]);
                return std::nullopt;
            }
        }
        const int32_t row = numbers[0];
        const int32_t column = numbers[1];
        // Must come before the index is computed: a negative row or column would turn into a huge
        // size_t, and a column past the edge would land in the next row.
        if (row < 0 || row >= mbh || column < 0 || column >= mbw) {
            error = QString("%1: macroblock (%2, %3) lies outside the %4 x %5 grid of the picture")
                        .arg(where)
                        .arg(row)
                        .arg(column)
                        .arg(mbh)
                        .arg(mbw);
            return std::nullopt;
        }
        // Raster order: for a 352x288 picture mbw is 22, so row 2, column 5 is entry 2 * 22 + 5 =
        // 49.
        const size_t index =
            static_cast<size_t>(row) * static_cast<size_t>(mbw) + static_cast<size_t>(column);
        // A dump of several P-VOPs is caught here: the second VOP's line for macroblock (0, 0)
        // finds its entry already taken.
        if (seen[index]) {
            error = QString(
                        "%1: macroblock (%2, %3) is given twice; give the mb lines of one "
                        "P-VOP")
                        .arg(where)
                        .arg(row)
                        .arg(column);
            return std::nullopt;
        }
        if (!KnownMode(numbers[2])) {
            error = QString("%1: mode %2 is none of 0, 1, 2, 3, 4, 16").arg(where).arg(numbers[2]);
            return std::nullopt;
        }
        // Numbers 3 to 12 are the ten vector components, four luma pairs and the chroma pair. Both
        // limits, -1048576 and 1048576, are still allowed.
        for (int i = 3; i < 13; ++i) {
            if (numbers[i] < -kLargestComponent || numbers[i] > kLargestComponent) {
                error = QString("%1: vector component %2 is beyond +-%3")
                            .arg(where)
                            .arg(numbers[i])
                            .arg(kLargestComponent);
                return std::nullopt;
            }
        }
        MacroblockMotion& m = motion[index];
        m.mode = numbers[2];
        for (size_t b = 0; b < 4; ++b) {
            // Block b has its x at 3 + 2b and its y at 4 + 2b: block 0 takes numbers 3 and 4,
            // block 3 takes 9 and 10, which leaves 11 and 12 for chroma.
            m.blockMv[b] = {numbers[3 + 2 * b], numbers[4 + 2 * b]};
        }
        m.chromaMv = {numbers[11], numbers[12]};
        seen[index] = true;
    }
    // A failed read can end the loop just as the end of the file does. Asked before the search for
    // gaps, or a disk error would be reported as a missing macroblock.
    if (file.error() != QFileDevice::NoError) {
        error = QString("reading %1 failed: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // Stops at the first gap and turns the index back into a position: 49 with mbw 22 gives row 2,
    // column 5. After this loop each entry of the grid comes from exactly one line.
    for (size_t index = 0; index < seen.size(); ++index) {
        if (!seen[index]) {
            error = QString(
                        "%1: macroblock (%2, %3) has no mb line; every macroblock of the "
                        "%4 x %5 grid needs one")
                        .arg(path)
                        .arg(index / static_cast<size_t>(mbw))
                        .arg(index % static_cast<size_t>(mbw))
                        .arg(mbh)
                        .arg(mbw);
            return std::nullopt;
        }
    }
    return motion;
}

// Answers the number only when the whole text is one and it is in the list: with 1 to 6 allowed,
// "3" gives 3, while "7", "3x" and an empty text all give nothing. The caller words the message,
// as the reason is not told apart.
std::optional<int32_t> ParseChoice(const QString& text, std::initializer_list<int32_t> allowed) {
    bool ok = false;
    const int32_t value = text.toInt(&ok);
    if (!ok) {
        return std::nullopt;
    }
    for (const int32_t a : allowed) {
        if (a == value) {
            return value;
        }
    }
    return std::nullopt;
}

// Region mode reads its side files instead of a motion file; the other preparations need
// the motion file and have no side files.
std::optional<QString> RegionOptionRefusal(const QCommandLineParser& parser, bool regionMode,
                                           const QCommandLineOption& motion,
                                           const QCommandLineOption& folder,
                                           const QCommandLineOption& block) {
    // Answers the text of the refusal, or nothing when the options fit together.
    if (!regionMode) {
        if (!parser.isSet(motion)) {
            return QString("--motion is required unless --mv-algo is 4");
        }
        if (parser.isSet(folder) || parser.isSet(block)) {
            return QString("--sequence-folder and --block belong to region mode, --mv-algo 4");
        }
        return std::nullopt;
    }
    if (parser.isSet(motion)) {
        return QString("region mode, --mv-algo 4, reads no --motion file");
    }
    // isSet alone would let an empty folder name through.
    if (!parser.isSet(folder) || parser.value(folder).isEmpty()) {
        return QString("region mode, --mv-algo 4, needs --sequence-folder");
    }
    bool ok = false;
    // Without --block the value is the option's default "0", which passes. RunPredictCommand later
    // converts the same text without a check and relies on this one.
    if (const int value = parser.value(block).toInt(&ok); !ok || value < 0) {
        return "--block wants a number from 0 up, not \"" + parser.value(block) + "\"";
    }
    return std::nullopt;
}

int RunPredictCommand(const QStringList& arguments) {
    const QString name = "predict";
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Runs the future frame prediction engine on one decoded picture (the first picture "
        "of --picture) and the coded motion of one P-VOP (the \"mb\" lines of the motion "
        "subcommand's output, one per macroblock; other lines are ignored), and writes the "
        "picture predicted --ahead pictures later. Region mode (--mv-algo 4) takes block "
        "--block of the side files in --sequence-folder instead of the motion.");
    const QCommandLineOption pictureOption("picture", "Raw YUV 4:2:0 file; its first picture.",
                                           "FILE");
    const QCommandLineOption sizeOption("size", "Picture size, for example 352x288.", "WxH");
    const QCommandLineOption motionOption(
        "motion", "Motion dump with the P-VOP's mb lines (not in region mode).", "FILE");
    const QCommandLineOption aheadOption("ahead", "Pictures to predict ahead, 1 to 6.", "K");
    const QCommandLineOption algorithmOption(
        "mv-algo", "Motion preparation: 0 to 7 (default 0); 4 is region mode.", "A", "0");
    const QCommandLineOption folderOption(
        "sequence-folder",
        "Region mode: the folder of c2f_seg/RegMVInfo.txt and colorSeg/img_background.yuv.", "DIR");
    const QCommandLineOption blockOption(
        "block", "Region mode: the block of the region file to use, from 0 (default 0).", "N", "0");
    const QCommandLineOption outOption("out", "File to write the predicted picture to.", "FILE");
    parser.addOptions({pictureOption, sizeOption, motionOption, aheadOption, algorithmOption,
                       folderOption, blockOption, outOption});
    if (!ParseSubcommand(parser, name, arguments)) {
        return kExitUsage;
    }
    // These four have no default; --motion is missing from the list because whether it is needed
    // depends on --mv-algo.
    for (const auto* required : {&pictureOption, &sizeOption, &aheadOption, &outOption}) {
        if (!parser.isSet(*required)) {
            PrintError(name, "--picture, --size, --ahead and --out are required");
            return kExitUsage;
        }
    }
    const auto geometry = ParseSizeFlag(name, parser.value(sizeOption));
    if (!geometry) {
        return kExitUsage;
    }
    const auto ahead = ParseChoice(parser.value(aheadOption), {1, 2, 3, 4, 5, 6});
    if (!ahead) {
        PrintError(name,
                   QString("--ahead wants 1 to 6, not \"%1\"").arg(parser.value(aheadOption)));
        return kExitUsage;
    }
    const auto algorithm = ParseChoice(parser.value(algorithmOption), {0, 1, 2, 3, 4, 5, 6, 7});
    if (!algorithm) {
        PrintError(
            name, QString("--mv-algo wants 0 to 7, not \"%1\"").arg(parser.value(algorithmOption)));
        return kExitUsage;
    }
    // Decides the rest of the run: side files instead of a motion grid, and a check of the
    // engine's region results after the prediction.
    const bool regionMode = *algorithm == MvRegionFiles;
    if (auto refusal =
            RegionOptionRefusal(parser, regionMode, motionOption, folderOption, blockOption)) {
        PrintError(name, *refusal);
        return kExitUsage;
    }

    const QString outPath = parser.value(outOption);
    // Writing the prediction would truncate an input that the destination names.
    for (const auto& [option, what] : {std::pair{&pictureOption, "the picture "},
                                       std::pair{&motionOption, "the motion file "}}) {
        // In region mode --motion is not set, so only the picture is compared with the
        // destination.
        if (!parser.isSet(*option)) {
            continue;
        }
        const QString input = parser.value(*option);
        if (PathsNameTheSameFile(outPath.toStdString(), input.toStdString())) {
            PrintError(name, InputAsDestinationText(outPath, what + input));
            return kExitFailure;
        }
    }

    const int32_t width = geometry->width;
    const int32_t height = geometry->height;
    // Rounds up, so that a partly filled macroblock at the right or bottom edge counts: width 352
    // gives 22, width 360 gives 375 / 16 = 23. The motion grid and the engine must be given the
    // same two counts.
    const int32_t mbw = (width + 15) / 16;
    const int32_t mbh = (height + 15) / 16;
    QString error;
    std::optional<std::vector<MacroblockMotion>> motion;
    if (!regionMode) {
        motion = ReadMotion(parser.value(motionOption), mbw, mbh, error);
        if (!motion) {
            PrintError(name, error);
            return kExitFailure;
        }
    }

    QFile pictureFile(parser.value(pictureOption));
    if (!pictureFile.open(QIODevice::ReadOnly)) {
        const int openError = errno;
        PrintError(name, QString("cannot open %1: %2")
                             .arg(parser.value(pictureOption),
                                  OpenFailureReason(parser.value(pictureOption), openError)));
        return kExitFailure;
    }
    // Takes the first picture only; whatever follows it in the file is ignored. A 352x288 picture
    // in 4:2:0 is 152064 bytes, and a file one byte shorter is refused below.
    const QByteArray picture = pictureFile.read(geometry->frameSize());
    if (picture.size() != geometry->frameSize()) {
        PrintError(name, QString("%1 holds no whole %2x%3 picture (%4 of %5 bytes)")
                             .arg(parser.value(pictureOption))
                             .arg(width)
                             .arg(height)
                             .arg(picture.size())
                             .arg(geometry->frameSize()));
        return kExitFailure;
    }

    PredictionSettings settings;
    settings.predictionMode = 1;
    settings.framesAhead = *ahead;
    settings.mvAlgorithm = *algorithm;
    // Declared ahead of the engine that is built with it, and so destroyed after it.
    MotionHistory history;
    // An optional, so that the engine can be built inside the try block and still be there after
    // it.
    std::optional<PredictionEngine> engine;
    try {
        engine.emplace(mbw, mbh, width, height, settings, history);
    } catch (const std::bad_alloc&) {
        PrintError(name,
                   QString("not enough memory to predict %1x%2 pictures").arg(width).arg(height));
        return kExitFailure;
    }
    const auto* samples = reinterpret_cast<const uint8_t*>(picture.constData());
    // The planes point into picture's bytes, luma rows width apart and chroma rows chromaWidth
    // apart. picture must therefore stay alive and unchanged until Predict has returned.
    const DecodedPicture decoded{{samples, width},
                                 {samples + geometry->uOffset(), geometry->chromaWidth()},
                                 {samples + geometry->vOffset(), geometry->chromaWidth()}};
    PredictionTimes times;
    // Declared outside the region branch because the engine is given its address there and Predict
    // runs after that branch.
    RegionSideFiles regionFiles;
    if (regionMode) {
        const std::string folder = parser.value(folderOption).toStdString();
        // Problems on opening are printed but do not end the run; the engine's count of
        // unpredicted pictures decides about failure later.
        for (const std::string& problem : regionFiles.Open(folder)) {
            std::fprintf(stderr, "tavelin-batch predict: %s\n", problem.c_str());
        }
        // Blocks before the one asked for are read as a decoder would read them; a
        // damaged one among them does not matter.
        const int32_t wanted = parser.value(blockOption).toInt();
        // With --block 2, blocks 0 and 1 are read and the files then stand at block 2. Region file
        // and background advance together, one read each per round, so that they stay on the same
        // block. The end of the region file stops the loop early, however large the number. The
        // engine's own buffers receive the skipped data.
        for (int32_t block = 0; block < wanted && !regionFiles.RegionFileExhausted(); ++block) {
            regionFiles.ReadBlock(width, height, engine->regionTable(), engine->labelPlane().y);
            regionFiles.ReadBackground(width, height, engine->background());
        }
        engine->UseRegionSideFiles(&regionFiles, folder);
    }
    // In region mode the motion is an empty span. Otherwise the span refers to the grid in motion
    // without copying it.
    engine->Predict(
        decoded,
        motion ? std::span<const MacroblockMotion>(*motion) : std::span<const MacroblockMotion>(),
        &times);
    // The problems are only reported; a picture left unpredicted is what makes the command fail,
    // and it does so before the destination is created.
    if (regionMode) {
        for (const std::string& problem : engine->regionProblems()) {
            PrintError(name, QString::fromStdString(problem));
        }
        if (engine->unpredictedRegionPictures() != 0) {
            return kExitFailure;
        }
    }
    // Sized by the engine's own count, which CopyPredictedI420 then fills.
    std::vector<uint8_t> predicted(static_cast<size_t>(engine->I420Size()));
    engine->CopyPredictedI420(predicted);

    QFile out(outPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const int openError = errno;
        PrintError(
            name,
            QString("cannot create %1: %2").arg(outPath, OpenFailureReason(outPath, openError)));
        return kExitFailure;
    }
    const auto size = static_cast<qint64>(predicted.size());
    // QFile buffers its output, so a full disk may show only in flush; the write's count alone
    // does not prove that the bytes arrived.
    if (out.write(reinterpret_cast<const char*>(predicted.data()), size) != size || !out.flush()) {
        PrintError(name, QString("writing %1 failed: %2").arg(outPath, out.errorString()));
        return kExitFailure;
    }
    out.close();
    // The temporary byte array with the path lives until the end of this statement, so its pointer
    // is valid for the whole printf.
    std::printf(
        "Predicted %d pictures ahead of %dx%d with mvAlgorithm %d to %s in %.3f ms "
        "(last step: motion %.3f, projection %.3f, overlaps %.3f, holes %.3f ms)\n",
        *ahead, width, height, *algorithm, outPath.toLocal8Bit().constData(), times.predTotalMs,
        times.mvPredictionMs, times.temporalMs, times.overlapMs, times.holeFillMs);
    return kExitSuccess;
}

// Ties the subcommand's name and help text to the function, which has no linkage outside this
// file.
TAVELIN_BATCH_COMMAND("predict",
                      "predict a picture ahead from one decoded picture and its coded motion",
                      RunPredictCommand);

}  // namespace
