/*
 * Checks how StatisticsReport derives its path from a destination, writes bytes and reports
 * refusals through its return values. The path test runs a table of inputs; the other two drive a
 * report object through Create and Write, on a temporary folder and on paths that refuse.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "workbench/StatisticsReport.h"

namespace {

TEST(StatisticsReport, PathIsCutAtTheLastSlash) {
    const struct {
        const char* destination;
        const char* report;
    } cases[] = {
        {"/data/out/clip.mp4", "/data/out/Stat.txt"},
        {"", "Stat.txt"},
        // A bare name lies in the current folder.
        {"out.mp4", "Stat.txt"},
        {"/clip.mp4", "/Stat.txt"},
        {"a/b/", "a/b/Stat.txt"},
        // A backslash is an ordinary file-name character on this host.
        {"D:\\out\\clip.mp4", "Stat.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatisticsReport::PathBeside(c.destination), c.report) << c.destination;
    }
}

TEST(StatisticsReport, WritesTextUnchangedInByteModeAndReplacesAnOldFile) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("Stat.txt").toStdString();
    {
        // The block closes the old file before Create opens the same path, so its buffered bytes
        // cannot land after the new text.
        QFile old(QString::fromStdString(path));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content that must go away");
    }
    StatisticsReport report;
    ASSERT_TRUE(report.Create(path));
    // The percent signs would change if the text were taken as a format string.
    EXPECT_TRUE(report.Write("100% %d %s\n"));
    EXPECT_TRUE(report.Write(""));
    EXPECT_TRUE(report.Close());
    EXPECT_FALSE(report.IsOpen());
    QFile written(QString::fromStdString(path));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("100% %d %s\n"));
}

TEST(StatisticsReport, RefusedWritesAreReported) {
    StatisticsReport report;
    EXPECT_FALSE(report.Write("not open"));
    EXPECT_FALSE(report.Create("/nonexistent-folder/Stat.txt"));
    if (!QFile::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    ASSERT_TRUE(report.Create("/dev/full"));
    // Opening /dev/full works but writing to it fails for lack of space, so the text must leave
    // any buffer within Write to give false here.
    EXPECT_FALSE(report.Write("The Statistic Information File: \n\n"));
    report.Close();
}

}  // namespace
