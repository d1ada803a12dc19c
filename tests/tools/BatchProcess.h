#pragma once

#include <QString>
#include <QStringList>

struct BatchResult {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built tavelin-batch with the arguments and waits for it.
BatchResult RunBatch(const QStringList& arguments, const QString& workingDirectory = {});
