/*
 * Finds a help or version request among the arguments and supplies the text that answers it. Both
 * functions work on their parameters alone and need no QApplication, so main calls them before
 * creating one and goes on to start-up only for kRun.
 */
#include "app/StartupOptions.h"

StartupRequest FindStartupRequest(const QStringList& arguments) {
    // Index 0 is the program name, so a list with nothing after it gives kRun. The first match
    // decides: "-v --help" asks for the version.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == "--help" || argument == "-h") {
            return StartupRequest::kHelp;
        }
        if (argument == "--version" || argument == "-v") {
            return StartupRequest::kVersion;
        }
    }
    return StartupRequest::kRun;
}

QString StartupRequestText(StartupRequest request) {
    // Every request but kVersion, kRun included, gets the usage text.
    if (request == StartupRequest::kVersion) {
        // TAVELIN_VERSION must expand to a string literal, since the compiler joins it with its
        // neighbours.
        return QStringLiteral("tavelin " TAVELIN_VERSION "\n");
    }
    return QStringLiteral(
        "Usage: tavelin [OPTIONS]\n"
        "The desktop workbench for video-coding research: views raw YUV 4:2:0 sequences,\n"
        "encodes them to MPEG-4 Part 2 (Advanced Simple Profile) with xvidcore, alone or as\n"
        "campaigns over bit rates and GOP structures, and decodes MPEG-4 streams with PSNR\n"
        "against a reference and with future frame prediction.\n"
        "\n"
        "It opens no file named on its command line: files are opened from the File menu,\n"
        "the recent-file list or by dropping them on the main window. tavelin-batch runs\n"
        "the same jobs from a terminal.\n"
        "\n"
        "Options:\n"
        "  -h, --help     Show this help.\n"
        "  -v, --version  Show the version.\n"
        "\n"
        "The options of Qt applications (-platform, -display, -style, ...) are taken too.\n"
        "\n"
        "Environment:\n"
        "  TAVELIN_PROFILE  The settings file to use instead of the user's own\n"
        "                   profile.json.\n");
}
