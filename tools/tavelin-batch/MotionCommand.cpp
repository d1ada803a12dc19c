#include <QCommandLineParser>
#include <cstdio>
#include <string>
#include <vector>

#include "BatchCommand.h"
#include "CommandLine.h"
#include "codec/motion/CCodedMotionReader.h"
#include "media/SourceFile.h"

namespace {

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    SourceFile file;
    if (file.Open(path) != FileOk) {
        return false;
    }
    std::vector<uint8_t> buffer(1 << 16);
    for (;;) {
        const int32_t read = file.Read(buffer.data(), static_cast<int32_t>(buffer.size()));
        if (read < 0) {
            return false;
        }
        if (read == 0) {
            return true;
        }
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + read);
    }
}

void PrintMacroblocks(const CodedMotionResult& result) {
    for (size_t index = 0; index < result.motion.size(); ++index) {
        const MacroblockMotion& mb = result.motion[index];
        const size_t columns = static_cast<size_t>(result.mbWidth);
        std::printf("mb %zu %zu %d %d %d %d %d %d %d %d %d %d %d\n", index / columns,
                    index % columns, mb.mode, mb.blockMv[0].x, mb.blockMv[0].y, mb.blockMv[1].x,
                    mb.blockMv[1].y, mb.blockMv[2].x, mb.blockMv[2].y, mb.blockMv[3].x,
                    mb.blockMv[3].y, mb.chromaMv.x, mb.chromaMv.y);
    }
}

int RunMotionCommand(const QStringList& arguments) {
    const QString name = "motion";
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Prints the coded motion of every P-VOP of an MPEG-4 elementary stream: a line per "
        "VOP in decoding order, \"vop INDEX TYPE MBW MBH\", then for a P-VOP a line per "
        "macroblock in raster order, \"mb ROW COL MODE X0 Y0 X1 Y1 X2 Y2 X3 Y3 CX CY\", or "
        "\"skip REASON\" when its motion could not be read.");
    parser.addPositionalArgument("STREAM", "MPEG-4 elementary stream to read.");
    if (!ParseSubcommand(parser, name, arguments)) {
        return kExitUsage;
    }
    if (parser.positionalArguments().size() != 1) {
        PrintError(name, "expected exactly one STREAM");
        return kExitUsage;
    }
    const std::string path = parser.positionalArguments().front().toStdString();
    std::vector<uint8_t> stream;
    if (!ReadWholeFile(path, stream)) {
        PrintError(name, QString("cannot read %1").arg(QString::fromStdString(path)));
        return kExitFailure;
    }

    CCodedMotionReader reader;
    size_t position = 0;
    long long index = 0;
    while (position < stream.size()) {
        const CodedMotionResult result =
            reader.Read(stream.data() + position, stream.size() - position);
        position += result.consumed;
        if (!result.hasVop) {
            break;
        }
        std::printf("vop %lld %c %d %d\n", index++, VopTypeLetter(result.vopType), result.mbWidth,
                    result.mbHeight);
        if (!result.skipReason.empty()) {
            std::printf("skip %s\n", result.skipReason.c_str());
        }
        PrintMacroblocks(result);
    }
    return kExitSuccess;
}

const BatchCommandRegistration kRegistration(
    "motion", "print the coded motion of every P-VOP of an MPEG-4 elementary stream",
    RunMotionCommand);

}  // namespace
