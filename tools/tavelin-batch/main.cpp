#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "BatchCommand.h"

namespace {

void PrintUsage(std::FILE* stream) {
    std::fprintf(stream,
                 "Usage: tavelin-batch COMMAND [ARGUMENTS]\n"
                 "       tavelin-batch COMMAND --help\n\n"
                 "Commands:\n");
    for (const BatchCommand& command : BatchCommands()) {
        std::fprintf(stream, "  %-10.*s %.*s\n", static_cast<int>(command.name.size()),
                     command.name.data(), static_cast<int>(command.summary.size()),
                     command.summary.data());
    }
    std::fprintf(stream,
                 "\nOptions:\n"
                 "  --help     show this help\n"
                 "  --version  show the version\n");
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("tavelin-batch");
    QCoreApplication::setApplicationVersion(TAVELIN_VERSION);
    QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        PrintUsage(stderr);
        return kExitUsage;
    }
    const QString first = arguments.at(1);
    if (first == "--help" || first == "-h" || first == "help") {
        PrintUsage(stdout);
        return kExitSuccess;
    }
    if (first == "--version") {
        std::printf("tavelin-batch %s\n", TAVELIN_VERSION);
        return kExitSuccess;
    }
    for (const BatchCommand& command : BatchCommands()) {
        if (first.toStdString() == command.name) {
            arguments.removeAt(1);
            return command.run(arguments);
        }
    }
    std::fprintf(stderr, "tavelin-batch: unknown command \"%s\"\n\n", qPrintable(first));
    PrintUsage(stderr);
    return kExitUsage;
}
