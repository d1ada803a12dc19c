#pragma once

#include <QString>
#include <optional>

#include "media/FrameGeometry.h"

// The largest picture side the batch command accepts.
inline constexpr int kMaxPictureSide = 8192;

// Reads "WIDTHxHEIGHT" with both sides positive and at most kMaxPictureSide.
std::optional<FrameGeometry> ParseSizeArgument(const QString& text);

// The same for the --size flag of subcommand name; says what is wrong when it answers none.
std::optional<FrameGeometry> ParseSizeFlag(const QString& name, const QString& text);
