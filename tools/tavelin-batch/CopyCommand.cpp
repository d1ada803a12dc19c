/*
 * Copies the whole pictures of a raw or y4m sequence into a new file. Size, source and picture
 * count are settled before the destination is created, so a refusal up to that point leaves an
 * existing destination untouched. Pictures then pass one at a time through a single buffer from
 * reader to render, and the exit status is decided after the destination is closed, by the close
 * status and the number of pictures copied.
 */
#include <QCommandLineParser>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "BatchCommand.h"
#include "CommandLine.h"
#include "SizeArgument.h"
#include "media/CEFileSys.h"
#include "media/FileEndpoints.h"
#include "media/SourceFile.h"

namespace {

// Called only with a status other than FileOk; a status without a case of its own is told as a
// general input/output error.
const char* DescribeStatus(FileStatus status) {
    switch (status) {
        case FileAccessDenied:
            return "access denied";
        case FileNotFound:
            return "no such file";
        case FileDiskFull:
            return "the disk is full";
        case FileNotOpen:
            return "the file is not open";
        default:
            return "input/output error";
    }
}

int RunCopyCommand(const QStringList& arguments) {
    const QString name = "copy";
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Cuts a raw YUV 4:2:0 sequence into pictures and writes every whole picture to the "
        "destination.");
    parser.addPositionalArgument("SOURCE", "Raw YUV 4:2:0 or .y4m sequence to read.");
    const QCommandLineOption sizeOption(
        "size", "Picture size, for example 352x288; without it, the name's or the y4m header's.",
        "WxH");
    const QCommandLineOption dstOption("dst", "File to write; a name ending in .y4m gets y4m.",
                                       "FILE");
    parser.addOption(sizeOption);
    parser.addOption(dstOption);
    if (!ParseSubcommand(parser, name, arguments)) {
        return kExitUsage;
    }
    if (parser.positionalArguments().size() != 1) {
        PrintError(name, "expected exactly one SOURCE");
        return kExitUsage;
    }
    if (!parser.isSet(dstOption)) {
        PrintError(name, "--dst is required");
        return kExitUsage;
    }
    const QString sourceName = parser.positionalArguments().front();
    const SourceSize size = FindSourceSize(name, parser, sizeOption, sourceName);
    // FindSourceSize chooses the exit status for a missing geometry, and this passes it on
    // unchanged.
    if (!size.geometry) {
        return size.exitStatus;
    }
    // Points into size, which must therefore outlive the render's callback below that reads the
    // geometry through this pointer.
    const FrameGeometry* geometry = &*size.geometry;
    const QString destinationName = parser.value(dstOption);
    const std::string sourcePath = sourceName.toStdString();
    const std::string destinationPath = destinationName.toStdString();

    SourceFile source;
    if (source.Open(sourcePath) != FileOk) {
        // errno is saved before the message is built, since the string and file calls made for it
        // may overwrite the value.
        const int error = errno;
        PrintError(
            name,
            QString("cannot open %1: %2").arg(sourceName, OpenFailureReason(sourceName, error)));
        return kExitFailure;
    }
    // Creating the destination would truncate the source when both name one file.
    if (source.IsSameFile(destinationPath)) {
        PrintError(name, InputAsDestinationText(destinationName, "the source " + sourceName));
        return kExitFailure;
    }
    const int32_t frameSize = geometry->frameSize();
    const int64_t length = source.GetLength();
    // The layout turns the file length into a count of whole pictures. This count bounds the copy
    // loop and later tells a complete copy from a short one.
    const int64_t pictures = size.layout.PictureCount(length);
    // As encode does: a source without a whole picture is a mistake, and nothing is written.
    if (pictures == 0) {
        PrintError(name, QString("the source %1 holds no whole picture of %2 x %3 (%4 bytes)")
                             .arg(sourceName)
                             .arg(geometry->width)
                             .arg(geometry->height)
                             .arg(length));
        return kExitFailure;
    }
    CEFileSys destination(false);
    if (destination.Open(destinationPath, true) != FileOk) {
        const int error = errno;
        PrintError(name, QString("cannot create %1: %2")
                             .arg(destinationName, OpenFailureReason(destinationName, error)));
        return kExitFailure;
    }

    // One picture's worth of bytes, reused for each turn of the loop, so memory use does not grow
    // with the length of the sequence.
    std::vector<uint8_t> picture(static_cast<size_t>(frameSize));
    int64_t copied = 0;
    std::string readFailure;
    {
        // Reader and render live only in this block: both are destroyed before destination is
        // closed, as they were opened on files that must still be there for them.
        const auto reader =
            OpenFileReader(source, VIDEO_YUV_FILE, geometry->width, geometry->height);
        const auto render = OpenFileRender(destination, true, VIDEO_YUV_FILE, destinationPath,
                                           [geometry] { return *geometry; });
        // Only whole pictures are copied; a partial tail is left behind.
        while (copied < pictures &&
               reader->videoReader()->Read(picture.data(), frameSize) == frameSize) {
            // A failed write leaves the loop without counting the picture or printing anything;
            // the status of Close is looked at before the count is.
            if (!render->VideoRender()->Write(picture.data(), frameSize)) {
                break;
            }
            ++copied;
        }
        // Taken while the reader still exists, because the message about a short copy is printed
        // after the block has ended.
        readFailure = reader->ReadFailure();
    }
    // Closed explicitly, because the result decides whether the copy counts as complete; it is
    // checked before success is printed.
    const FileStatus closed = destination.Close();
    if (closed != FileOk) {
        PrintError(name, QString("writing %1 failed (%2); the copy is incomplete")
                             .arg(QString::fromStdString(destinationPath), DescribeStatus(closed)));
        return kExitFailure;
    }
    // The cast comes before the multiplication so that the product is formed in 64 bits: 15000
    // pictures of 152064 bytes make 2280960000, more than an int32_t holds.
    std::printf("Copied %lld pictures of %dx%d (%lld bytes) to %s\n",
                static_cast<long long>(copied), geometry->width, geometry->height,
                static_cast<long long>(copied) * frameSize, destinationPath.c_str());
    if (const int64_t left = size.layout.LeftoverBytes(length); left > 0) {
        std::printf("The last %lld bytes of %s are no whole picture and were left out.\n",
                    static_cast<long long>(left), sourcePath.c_str());
    }
    // A short copy still prints its summary above, then ends with kExitFailure. The number shown
    // is the count already copied: if the fourth read of ten fails, copied is 3 and the message
    // says "picture 3 of 10".
    if (copied < pictures) {
        PrintError(name, QString("reading the source %1 failed at picture %2 of %3: %4")
                             .arg(sourceName)
                             .arg(copied)
                             .arg(pictures)
                             .arg(readFailure.empty() ? QString("it ends early")
                                                      : QString::fromStdString(readFailure)));
        return kExitFailure;
    }
    return kExitSuccess;
}

// The macro defines constants with fixed names, so it can stand only once in a source file; inside
// the unnamed namespace they do not clash with those of another subcommand.
TAVELIN_BATCH_COMMAND("copy",
                      "cut a raw YUV 4:2:0 file into pictures and write them to another file",
                      RunCopyCommand);

}  // namespace
