/*
 * Runs the command-line program as a separate process, so that tests see the exit code and output
 * a shell user would get, and writes its input files.
 */
#include "BatchProcess.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

BatchResult RunBatch(const QStringList& arguments, const QString& workingDirectory, int timeoutMs) {
    QProcess process;
    if (!workingDirectory.isEmpty()) {
        process.setWorkingDirectory(workingDirectory);
    }
    process.start(TAVELIN_BATCH_PATH, arguments);
    BatchResult result;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        // Still -1 with empty texts; a program that could not be started ends here too.
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString WriteFileIn(const QString& folder, const QString& name, const QByteArray& content) {
    const QString path = folder + "/" + name;
    QFile file(path);
    // EXPECT is used because a failing ASSERT can't return from a non-void function.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    EXPECT_EQ(file.write(content), content.size()) << path.toStdString();
    return path;
}
