#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// Parses a subcommand's arguments; on a mistake prints the reason and the subcommand's
// usage to standard error and answers false.
bool ParseSubcommand(QCommandLineParser& parser, const QString& name, const QStringList& arguments);

// Prints "tavelin-batch NAME: MESSAGE" to standard error.
void PrintError(const QString& name, const QString& message);

// What keeps path from being opened, for the person who named it: a folder, or a file in a
// folder that does not exist, is told as such; otherwise error, the host's error number
// from the failed open, is put in words.
QString OpenFailureReason(const QString& path, int error);

// The refusal of a destination that names an input: "the destination D is INPUT; ...",
// where input says which one, as "the source S".
QString InputAsDestinationText(const QString& destination, const QString& input);
