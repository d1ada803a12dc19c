/*
 * Registers the decode subcommand: it accepts one stream and the decoding flags of JobFlags, turns
 * a bad command line away with the usage status, and leaves the profile, the job and the final
 * exit status to RunJobCommand.
 */
#include <QCommandLineParser>

#include "BatchCommand.h"
#include "CommandLine.h"
#include "JobFlags.h"
#include "JobInvocation.h"

namespace {

int RunDecodeCommand(const QStringList& arguments) {
    const QString name = "decode";
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Decodes an MPEG-4 stream to a raw YUV 4:2:0 sequence as the job form's Start does, "
        "optionally measuring PSNR against a reference and with future frame prediction. "
        "Options come from the profile; the flags override them for this run without "
        "changing the profile.");
    parser.addPositionalArgument("STREAM", "MPEG-4 elementary stream or container to decode.");
    const JobFlags flags(JobFlags::Kind::Decode);
    flags.AddTo(parser);
    if (!ParseSubcommand(parser, name, arguments)) {
        return kExitUsage;
    }
    if (parser.positionalArguments().size() != 1) {
        PrintError(name, "expected exactly one STREAM");
        return kExitUsage;
    }
    // Decoding offers no size option, so the geometry is left empty here; RunJob passes it on
    // unchanged as the source format.
    return RunJobCommand(JobKind::Decode, name, parser, flags, {});
}

TAVELIN_BATCH_COMMAND("decode",
                      "decode an MPEG-4 stream, with PSNR and future frame prediction if asked",
                      RunDecodeCommand);

}  // namespace
