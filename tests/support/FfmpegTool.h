#pragma once

#include <QStringList>

// Runs the ffmpeg tool quietly with the arguments, overwriting outputs; false when it is
// missing or fails. Tests use it to wrap streams in containers.
bool RunFfmpeg(const QStringList& arguments);
