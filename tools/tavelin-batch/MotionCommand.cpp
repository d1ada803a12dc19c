/*
 * Reads an MPEG-4 stream piece by piece and prints the coded motion of its VOPs to standard
 * output. RunMotionCommand opens the source and hands it to ChunkedMotionReading, whose Run fills
 * a buffer and lets ReadUpTo decode and print as much of it as is whole. When Run is over, the
 * command asks the same object for its stretch state and VOP count to choose the exit status. VOPs
 * are printed as they are read, so lines already printed stay even when the command ends in
 * failure.
 */
#include <QCommandLineParser>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "BatchCommand.h"
#include "CommandLine.h"
#include "codec/StreamProbe.h"
#include "codec/motion/CCodedMotionReader.h"
#include "media/Mpeg4StreamOpener.h"
#include "media/SourceFile.h"

namespace {

// Row and column come from the raster index: with mbWidth 22, index 25 is row 1, column 3. An
// empty motion list prints nothing and never reaches the division.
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

// The order is part of the dump's format: the vop line, then a skip line if there is a reason,
// then whatever macroblocks the result holds.
void PrintVop(const CodedMotionResult& result, long long index) {
    std::printf("vop %lld %c %d %d\n", index, VopTypeLetter(result.vopType), result.mbWidth,
                result.mbHeight);
    if (!result.skipReason.empty()) {
        std::printf("skip %s\n", result.skipReason.c_str());
    }
    PrintMacroblocks(result);
}

// Bytes read from the stream at a time.
constexpr int32_t kReadBytes = 1 << 20;

// Reads the stream in pieces of kReadBytes and hands the motion reader what lies before the
// latest start code read, where every header and VOP is whole; only the rest of the file
// may end a VOP. Memory stays bounded: a stretch without start code ends the reading.
class ChunkedMotionReading {
public:
    // Keeps a reference, so the file must outlive this object.
    explicit ChunkedMotionReading(SourceFile& file) : file_(file) {}

    // Prints every VOP; false when reading the file failed.
    bool Run() {
        std::vector<uint8_t> chunk(static_cast<size_t>(kReadBytes));
        for (;;) {
            const int32_t got = file_.Read(chunk.data(), kReadBytes);
            // A negative count is a failed read, zero the end of the file; zero still passes
            // through the steps below so that the rest of the buffer is read.
            if (got < 0) {
                return false;
            }
            // Take may accept less than was read; only the accepted bytes enter the buffer.
            const size_t taken = stretch_.Take(chunk.data(), static_cast<size_t>(got));
            buffer_.insert(buffer_.end(), chunk.begin(),
                           chunk.begin() + static_cast<ptrdiff_t>(taken));
            // After the end of the file or an overlong stretch no later start code is waited for,
            // so the whole buffer is read.
            const bool ended = got == 0 || stretch_.TooLong();
            // Turns a file offset into a buffer index: with base_ 1000000 and a start code at
            // 1048000, the first 48000 bytes are read and the rest waits for the next chunk. The
            // clamp turns an offset before the buffer into 0, which reads nothing.
            const int64_t latest = stretch_.LatestStartCode() - base_;
            ReadUpTo(ended ? buffer_.size()
                           : static_cast<size_t>(std::clamp<int64_t>(
                                 latest, 0, static_cast<int64_t>(buffer_.size()))));
            if (ended) {
                return true;
            }
        }
    }

    const StartCodeStretch& stretch() const { return stretch_; }
    long long vops() const { return index_; }

private:
    // Reads the buffer up to end and lets go of what it read.
    void ReadUpTo(size_t end) {
        size_t position = 0;
        while (position < end) {
            const CodedMotionResult result =
                reader_.Read(buffer_.data() + position, end - position);
            // Advances also when the result has no VOP; the loop moves on by consumed alone.
            position += result.consumed;
            if (result.hasVop) {
                PrintVop(result, index_++);
            }
        }
        // Erases by position, what the reader really consumed, and moves base_ by the same amount,
        // so that base_ plus a buffer index stays the offset in the file.
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(position));
        base_ += static_cast<int64_t>(position);
    }

    SourceFile& file_;
    CCodedMotionReader reader_;
    StartCodeStretch stretch_;
    std::vector<uint8_t> buffer_;
    // Offset in the file of the buffer's first byte.
    int64_t base_ = 0;
    // Number of the next VOP, from 0, and therefore also the count of those printed.
    long long index_ = 0;
};

// Mistakes in the arguments answer kExitUsage; trouble with the stream itself answers
// kExitFailure.
int RunMotionCommand(const QStringList& arguments) {
    const QString name = "motion";
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Prints the coded motion of every P-VOP of an MPEG-4 elementary stream, or of the "
        "MPEG-4 Part 2 video of an MP4 or AVI container: a line per "
        "VOP in decoding order, \"vop INDEX TYPE MBW MBH\", then for a P-VOP a line per "
        "macroblock in raster order, \"mb ROW COL MODE X0 Y0 X1 Y1 X2 Y2 X3 Y3 CX CY\", or "
        "\"skip REASON\" when its motion could not be read.");
    parser.addPositionalArgument("STREAM", "MPEG-4 elementary stream or container to read.");
    if (!ParseSubcommand(parser, name, arguments)) {
        return kExitUsage;
    }
    if (parser.positionalArguments().size() != 1) {
        PrintError(name, "expected exactly one STREAM");
        return kExitUsage;
    }
    const QString path = parser.positionalArguments().front();
    SourceFile file;
    std::string refusal;
    std::string shortfall;
    if (OpenMpeg4Stream(path.toStdString(), file, refusal, &shortfall) != FileOk) {
        if (!refusal.empty()) {
            PrintError(name, QString::fromStdString(refusal));
            return kExitFailure;
        }
        // Saved before the message is built, since the calls that build it may change errno.
        const int error = errno;
        PrintError(name, QString("cannot read %1: %2").arg(path, OpenFailureReason(path, error)));
        return kExitFailure;
    }
    ChunkedMotionReading reading(file);
    if (!reading.Run()) {
        PrintError(name, QString("cannot read %1").arg(path));
        return kExitFailure;
    }
    // Run answers true for an overlong stretch too, so it has to be told apart here, before the
    // VOP count is looked at.
    if (reading.stretch().TooLong()) {
        PrintError(name, QString::fromStdString(StretchWithoutStartCodeText(
                             path.toStdString(), reading.stretch().StretchStart())));
        return kExitFailure;
    }
    // As decode fails on it: a file that is no MPEG-4 video is no empty one.
    if (reading.vops() == 0) {
        PrintError(name, QString("%1 holds no MPEG-4 video object plane (VOP)").arg(path));
        return kExitFailure;
    }
    // The source can open and still leave a shortfall text. What could be read has been printed by
    // now; the status then tells that it was not everything.
    if (!shortfall.empty()) {
        PrintError(name, QString::fromStdString(shortfall));
        return kExitFailure;
    }
    return kExitSuccess;
}

TAVELIN_BATCH_COMMAND("motion",
                      "print the coded motion of every P-VOP of an MPEG-4 elementary stream",
                      RunMotionCommand);

}  // namespace
