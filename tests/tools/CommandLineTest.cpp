/*
 * Checks the wording OpenFailureReason gives for a path and an error number. The numbers are
 * passed in and no open is tried, so a full disk or a read-only file system can be covered without
 * having one.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cerrno>

#include "CommandLine.h"

namespace {

TEST(CommandLine, OpenFailuresSayWhatIsWrong) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    // Never created; its folder exists, so here the error number decides the wording.
    const QString inFolder = dir.filePath("file.yuv");
    const struct {
        QString path;
        int error;
        QString says;
    } cases[] = {
        {inFolder, EROFS, "the file system is read-only"},
        {inFolder, EACCES, "access denied"},
        {inFolder, ENOSPC, "the disk is full"},
        {inFolder, ENOENT, "no such file"},
        // What the path shows outweighs the number, which says little for these.
        {dir.filePath("folder"), EISDIR, "it is a folder"},
        {dir.filePath("folder"), EIO, "it is a folder"},
        {dir.filePath("gone/file.yuv"), ENOENT,
         "the folder " + dir.filePath("gone") + " does not exist"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpenFailureReason(c.path, c.error), c.says) << c.error;
    }
}

}  // namespace
