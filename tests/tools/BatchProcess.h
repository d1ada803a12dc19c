#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct BatchResult {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built tavelin-batch with the arguments and waits for it, at most timeoutMs; a
// run that takes longer is killed and answers exit code -1.
BatchResult RunBatch(const QStringList& arguments, const QString& workingDirectory = {},
                     int timeoutMs = 600000);

// A profile file for --profile that holds no value.
inline constexpr char kEmptyProfileText[] = R"({"format": "Tavelin profile 1", "sections": {}})";

// Writes content to the file name in folder and answers its path.
QString WriteFileIn(const QString& folder, const QString& name, const QByteArray& content);
