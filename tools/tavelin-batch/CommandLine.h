#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// Parses a subcommand's arguments; on a mistake prints the reason and the subcommand's
// usage to standard error and answers false.
bool ParseSubcommand(QCommandLineParser& parser, const QString& name, const QStringList& arguments);

// Prints "tavelin-batch NAME: MESSAGE" to standard error.
void PrintError(const QString& name, const QString& message);
