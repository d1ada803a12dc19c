#pragma once

#include <QString>
#include <optional>

#include "media/FrameGeometry.h"
#include "media/SequenceLayout.h"

// The largest picture side the batch command accepts.
inline constexpr int kMaxPictureSide = kLargestPictureSide;

// The largest side the encoder codes: the stream's header holds a side in 13 bits, and 4:2:0
// chroma wants both sides even.
inline constexpr int kLargestEncodedSide = 8190;

// Whether the encoder codes pictures of this size: both sides even, from 2 to
// kLargestEncodedSide.
bool IsEncodableSize(FrameGeometry geometry);

// Reads "WIDTHxHEIGHT" with both sides positive and at most kMaxPictureSide.
std::optional<FrameGeometry> ParseSizeArgument(const QString& text);

// The same for the --size flag of subcommand name; says what is wrong when it answers none.
std::optional<FrameGeometry> ParseSizeFlag(const QString& name, const QString& text);

class QCommandLineParser;
class QCommandLineOption;

// The picture size of subcommand name's SOURCE: the header's for a .y4m file (a --size
// that disagrees with it is refused), else --size, else the size the file name tells,
// which is then said on standard error. When there is none, the reason is printed and
// exitStatus says how the subcommand ends.
struct SourceSize {
    std::optional<FrameGeometry> geometry;
    // Where the pictures lie in SOURCE.
    SequenceLayout layout;
    int exitStatus = 0;
};
SourceSize FindSourceSize(const QString& name, const QCommandLineParser& parser,
                          const QCommandLineOption& sizeOption, const QString& sourcePath);
