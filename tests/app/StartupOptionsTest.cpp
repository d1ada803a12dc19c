/*
 * Checks the command-line requests that replace a normal start, and the texts printed for them. A
 * table pairs argument lists with the request they should give; the second test looks at the
 * version and help texts.
 */
#include <gtest/gtest.h>

#include "app/StartupOptions.h"

namespace {

struct RequestCase {
    QStringList arguments;
    StartupRequest expected = StartupRequest::kRun;
};

TEST(StartupOptionsTest, HelpAndVersionAreFoundAnywhereAndNothingElseStopsTheStart) {
    // The first argument is the program's name. Options match as whole words: "--helpful.yuv"
    // begins like "--help" and is still a file to open.
    const RequestCase cases[] = {
        {{"tavelin"}, StartupRequest::kRun},
        {{"tavelin", "clip.yuv"}, StartupRequest::kRun},
        {{"tavelin", "-platform", "offscreen"}, StartupRequest::kRun},
        {{"tavelin", "--helpful.yuv"}, StartupRequest::kRun},
        {{"tavelin", "--help"}, StartupRequest::kHelp},
        {{"tavelin", "-h"}, StartupRequest::kHelp},
        {{"tavelin", "clip.yuv", "--version"}, StartupRequest::kVersion},
        {{"tavelin", "-platform", "offscreen", "-v"}, StartupRequest::kVersion},
        // The program's own name is no request, whatever it is called.
        {{"--help"}, StartupRequest::kRun},
    };
    for (const RequestCase& c : cases) {
        EXPECT_EQ(FindStartupRequest(c.arguments), c.expected)
            << c.arguments.join(' ').toStdString();
    }
}

TEST(StartupOptionsTest, VersionLineCarriesTheProjectVersionAndHelpNamesEveryOption) {
    // TAVELIN_VERSION is a string literal, which the compiler joins with its neighbours into one
    // line.
    EXPECT_EQ(StartupRequestText(StartupRequest::kVersion), "tavelin " TAVELIN_VERSION "\n");
    const QString help = StartupRequestText(StartupRequest::kHelp);
    EXPECT_TRUE(help.startsWith("Usage: tavelin"));
    for (const char* option : {"--help", "--version", "TAVELIN_PROFILE"}) {
        EXPECT_TRUE(help.contains(option)) << option;
    }
    EXPECT_TRUE(help.endsWith('\n'));
}

}  // namespace
