#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>

struct BatchResult {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built tavelin-batch with the arguments and waits for it, at most timeoutMs; a
// run that takes longer is killed and answers exit code -1.
BatchResult RunBatch(const QStringList& arguments, const QString& workingDirectory = {},
                     int timeoutMs = 600000);

// RunBatch with these variables ("NAME=VALUE") added to the environment it inherits.
BatchResult RunBatchWith(const QStringList& environment, const QStringList& arguments,
                         int timeoutMs = 600000);

// A profile file for --profile that holds no value.
inline constexpr char kEmptyProfileText[] = R"({"format": "Tavelin profile 1", "sections": {}})";

// Writes content to the file name in folder and answers its path.
QString WriteFileIn(const QString& folder, const QString& name, const QByteArray& content);

// tavelin-batch started with its standard output into a pipe of one page that the test
// drains only when it chooses. Once the pipe and the command's own buffer are full, the
// command waits in its next write, so it gets no further than about 8 KiB beyond what the
// test has read, however fast the machine: a point to interrupt it at.
class HeldBackBatch {
public:
    // Standard error goes to the file errPath.
    HeldBackBatch(const QStringList& arguments, const QString& errPath);
    HeldBackBatch(const HeldBackBatch&) = delete;
    HeldBackBatch& operator=(const HeldBackBatch&) = delete;
    ~HeldBackBatch();

    bool Started() const { return pid_ > 0; }
    // How many bytes the output pipe holds.
    int PipeCapacity() const;
    // Reads the output until it holds text; false when it ends first.
    bool ReadUntil(const QByteArray& text);
    void Signal(int signal) const;
    // Reads the rest of the output and waits for the command: its exit code, or -1 when it
    // did not exit by itself.
    int Finish();

    QByteArray out;

private:
    bool ReadSome();

    pid_t pid_ = -1;
    int output_ = -1;
};
