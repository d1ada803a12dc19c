/*
 * Gives the subcommands one way to parse arguments, show help and word their errors. Mistakes go
 * to standard error and return to the caller, whereas requested help goes to standard output and
 * ends the program.
 */
#include "CommandLine.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The toolkit's help starts with "Usage: PROGRAM"; a subcommand is called with its name.
QString SubcommandHelp(const QCommandLineParser& parser, const QString& name) {
    QString text = parser.helpText();
    // For copy, "Usage: ./tavelin-batch [options] SOURCE" becomes "Usage: tavelin-batch copy
    // [options] SOURCE". Text with another beginning is left as it is.
    const QString program = "Usage: " + QCoreApplication::arguments().value(0);
    if (text.startsWith(program)) {
        text.replace(0, program.size(), "Usage: tavelin-batch " + name);
    }
    return text;
}

}  // namespace

void PrintError(const QString& name, const QString& message) {
    std::fprintf(stderr, "tavelin-batch %s: %s\n", qPrintable(name), qPrintable(message));
}

bool ParseSubcommand(QCommandLineParser& parser, const QString& name,
                     const QStringList& arguments) {
    // Makes -dst mean --dst instead of the three short options -d, -s and -t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({"h", "help"}, "Show this help.");
    parser.addOption(help);
    // Unlike process(), parse() returns on a mistake, so the caller can choose the exit status. An
    // unknown option is refused even beside --help.
    if (!parser.parse(arguments)) {
        PrintError(name, parser.errorText());
        std::fprintf(stderr, "%s", qPrintable(SubcommandHelp(parser, name)));
        return false;
    }
    if (parser.isSet(help)) {
        std::printf("%s", qPrintable(SubcommandHelp(parser, name)));
        std::exit(0);
    }
    return true;
}

QString OpenFailureReason(const QString& path, int error) {
    const QFileInfo info(path);
    if (info.isDir()) {
        return "it is a folder";
    }
    // For "out/clip.mp4" this looks at "out". When that is an existing folder, the error number
    // decides below.
    if (!info.exists()) {
        const QFileInfo folder(info.path());
        if (!folder.exists()) {
            return QString("the folder %1 does not exist").arg(info.path());
        }
        if (!folder.isDir()) {
            return QString("%1 is not a folder").arg(info.path());
        }
    }
    switch (error) {
        case ENOENT:
            return "no such file";
        case EACCES:
        case EPERM:
            return "access denied";
        case EROFS:
            return "the file system is read-only";
        case ENOSPC:
        case EDQUOT:
            return "the disk is full";
        default:
            return QString::fromLocal8Bit(std::strerror(error));
    }
}

QString InputAsDestinationText(const QString& destination, const QString& input) {
    return QString("the destination %1 is %2; choose another destination").arg(destination, input);
}
