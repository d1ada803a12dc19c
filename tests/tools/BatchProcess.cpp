/*
 * Runs the batch program for the tests in two ways. RunBatch and RunBatchWith go through Run,
 * which waits for the end and collects both outputs as text. HeldBackBatch spawns the program
 * directly, because it needs a small pipe that is read only on demand; its ReadUntil and Finish
 * both take bytes through ReadSome into out.
 */
#include "BatchProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <array>
#include <csignal>
#include <vector>

extern char** environ;

namespace {

BatchResult Run(QProcess& process, const QStringList& arguments, int timeoutMs) {
    process.start(TAVELIN_BATCH_PATH, arguments);
    BatchResult result;
    if (!process.waitForFinished(timeoutMs)) {
        // A run out of time, or one that never started, answers the defaults: exit code -1 and no
        // text. The second wait lets the killed process end before its QProcess goes.
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

}  // namespace

BatchResult RunBatch(const QStringList& arguments, const QString& workingDirectory, int timeoutMs) {
    QProcess process;
    if (!workingDirectory.isEmpty()) {
        process.setWorkingDirectory(workingDirectory);
    }
    return Run(process, arguments, timeoutMs);
}

BatchResult RunBatchWith(const QStringList& environment, const QStringList& arguments,
                         int timeoutMs) {
    QProcess process;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const QString& variable : environment) {
        // Splits at the first equals sign, so "A=b=c" sets A to "b=c".
        const qsizetype equals = variable.indexOf('=');
        variables.insert(variable.left(equals), variable.mid(equals + 1));
    }
    process.setProcessEnvironment(variables);
    return Run(process, arguments, timeoutMs);
}

QString WriteFileIn(const QString& folder, const QString& name, const QByteArray& content) {
    const QString path = folder + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    EXPECT_EQ(file.write(content), content.size()) << path.toStdString();
    return path;
}

HeldBackBatch::HeldBackBatch(const QStringList& arguments, const QString& errPath) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return;
    }
    ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
    std::vector<std::string> words{TAVELIN_BATCH_PATH};
    for (const QString& argument : arguments) {
        words.push_back(argument.toStdString());
    }
    std::vector<char*> argv;
    // The pointers are taken only once words has stopped growing; a later push_back could move the
    // strings and leave argv dangling.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const std::string err = errPath.toStdString();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::posix_spawn(&pid_, TAVELIN_BATCH_PATH, &actions, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // Our copy of the write end is closed by now, so reading meets the end of the output once the
    // command's own copy is gone.
    output_ = fds[0];
}

HeldBackBatch::~HeldBackBatch() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) {
        ::close(output_);
    }
}

int HeldBackBatch::PipeCapacity() const {
    return ::fcntl(output_, F_GETPIPE_SZ);
}

bool HeldBackBatch::ReadSome() {
    std::array<char, 256> bytes{};
    const ssize_t got = ::read(output_, bytes.data(), bytes.size());
    if (got <= 0) {
        return false;
    }
    out.append(bytes.data(), static_cast<qsizetype>(got));
    return true;
}

bool HeldBackBatch::ReadUntil(const QByteArray& text) {
    while (!out.contains(text)) {
        if (!ReadSome()) {
            return false;
        }
    }
    return true;
}

void HeldBackBatch::Signal(int signal) const {
    ::kill(pid_, signal);
}

int HeldBackBatch::Finish() {
    // Draining comes first: a command blocked on a full pipe would never exit, and waitpid would
    // wait forever.
    while (ReadSome()) {
    }
    int status = 0;
    const pid_t waited = ::waitpid(pid_, &status, 0);
    // The process number may be reused once waited for, so the destructor must not kill it.
    pid_ = -1;
    return waited > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
