/*
 * Looks ffmpeg up on the search path, runs it to its end and reports a missing, slow, crashed or
 * failing tool alike as false.
 */
#include "support/FfmpegTool.h"

#include <QProcess>
#include <QStandardPaths>

bool RunFfmpeg(const QStringList& arguments) {
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty()) {
        return false;
    }
    QProcess process;
    process.start(ffmpeg, QStringList{"-hide_banner", "-loglevel", "error", "-y"} + arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}
