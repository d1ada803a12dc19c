/*
 * Registers the encode subcommand: it parses one source and the encoding flags, settles the
 * picture size and refuses one the encoder cannot take. Only then does RunJobCommand read the
 * profile and start the job, so a bad size is reported before either is touched.
 */
#include <QCommandLineParser>

#include "BatchCommand.h"
#include "CommandLine.h"
#include "JobFlags.h"
#include "JobInvocation.h"
#include "SizeArgument.h"

namespace {

int RunEncodeCommand(const QStringList& arguments) {
    const QString name = "encode";
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Encodes a raw YUV 4:2:0 sequence to an MPEG-4 stream as the job form's Start does: "
        "one run for every combination of GOP structure and bit rate. Options come from the "
        "profile; the flags override them for this run without changing the profile.");
    parser.addPositionalArgument("SOURCE", "Raw YUV 4:2:0 or .y4m sequence to encode.");
    const QCommandLineOption sizeOption(
        "size",
        "Picture size, for example 352x288: width and height even, from 2 to 8190; without it, "
        "the name's or the y4m header's.",
        "WxH");
    parser.addOption(sizeOption);
    const JobFlags flags(JobFlags::Kind::Encode);
    flags.AddTo(parser);
    if (!ParseSubcommand(parser, name, arguments)) {
        return kExitUsage;
    }
    if (parser.positionalArguments().size() != 1) {
        PrintError(name, "expected exactly one SOURCE");
        return kExitUsage;
    }
    const SourceSize size =
        FindSourceSize(name, parser, sizeOption, parser.positionalArguments().front());
    // Without a geometry the status FindSourceSize chose is passed on, and no further message is
    // added here.
    if (!size.geometry) {
        return size.exitStatus;
    }
    if (!IsEncodableSize(*size.geometry)) {
        PrintError(name, QString("cannot encode pictures of %1x%2: width and height must be even, "
                                 "from 2 to %3")
                             .arg(size.geometry->width)
                             .arg(size.geometry->height)
                             .arg(kLargestEncodedSide));
        // A size typed with --size is a mistake in the command line, while one taken from the
        // source is a property of the input. A y4m header saying 353x288 therefore ends with
        // kExitFailure, since 353 is odd.
        return parser.isSet(sizeOption) ? kExitUsage : kExitFailure;
    }
    return RunJobCommand(JobKind::Encode, name, parser, flags, *size.geometry);
}

TAVELIN_BATCH_COMMAND("encode",
                      "encode a raw YUV 4:2:0 sequence to MPEG-4, as one run or a campaign",
                      RunEncodeCommand);

}  // namespace
