#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <memory>

#include "BatchCommand.h"
#include "PlotModule.h"

namespace {

void PrintUsage(std::FILE* stream) {
    std::fprintf(stream,
                 "Usage: tavelin-batch COMMAND [ARGUMENTS]\n"
                 "       tavelin-batch COMMAND --help\n\n"
                 "Commands:\n");
    for (const BatchCommand& command : BatchCommands()) {
        // The names and summaries are printed by length, which needs no terminating zero; printf
        // wants that length as an int.
        std::fprintf(stream, "  %-10.*s %.*s\n", static_cast<int>(command.name.size()),
                     command.name.data(), static_cast<int>(command.summary.size()),
                     command.summary.data());
    }
    std::fprintf(stream,
                 "\nOptions:\n"
                 "  --help     show this help\n"
                 "  --version  show the version\n");
}

// Plots are drawn with widgets, which need their own application object; it comes with the
// plot module, so that only --plot and the demo, which draws the plots of its jobs, map the
// widget libraries.
bool DrawsPlots(int argc, char* argv[]) {
    if (argc > 1 && std::strcmp(argv[1], "demo") == 0) {
        return true;
    }
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plot") == 0 || std::strncmp(argv[i], "--plot=", 7) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    std::unique_ptr<QCoreApplication> application;
    // A module that cannot be loaded is told by the job command, once its arguments are
    // known to be right.
    std::string plotModuleFailure;
    if (DrawsPlots(argc, argv)) {
        if (const PlotDrawing* drawing = LoadPlotDrawing(plotModuleFailure)) {
            application = drawing->makeApplication(argc, argv);
        }
    }
    if (!application) {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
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
