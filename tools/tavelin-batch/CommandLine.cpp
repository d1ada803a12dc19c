#include "CommandLine.h"

#include <cstdio>

void PrintError(const QString& name, const QString& message) {
    std::fprintf(stderr, "tavelin-batch %s: %s\n", qPrintable(name), qPrintable(message));
}

bool ParseSubcommand(QCommandLineParser& parser, const QString& name,
                     const QStringList& arguments) {
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({"h", "help"}, "Show this help.");
    parser.addOption(help);
    if (!parser.parse(arguments)) {
        PrintError(name, parser.errorText());
        std::fprintf(stderr, "%s", qPrintable(parser.helpText()));
        return false;
    }
    if (parser.isSet(help)) {
        std::printf("%s", qPrintable(parser.helpText()));
        std::exit(0);
    }
    return true;
}
