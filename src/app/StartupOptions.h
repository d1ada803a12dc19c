#pragma once

#include <QString>
#include <QStringList>

// What a command line can ask of the desktop program before any window opens. Nothing
// else on it is acted on: start-up opens no file named there.
enum class StartupRequest { kRun, kHelp, kVersion };

// arguments include the program name first, as the toolkit passes them.
StartupRequest FindStartupRequest(const QStringList& arguments);

// The text that answers a request for help or the version, ending with a line break.
QString StartupRequestText(StartupRequest request);
