/*
 * Settles the picture size of a source. FindSourceSize checks a typed --size first, then lets a
 * y4m header, the flag or the file name decide, in that order. Each result carries a geometry with
 * its layout, or no geometry and the exit status to end with.
 */
#include "SizeArgument.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include "BatchCommand.h"
#include "CommandLine.h"
#include "media/SizeFromFileName.h"
#include "media/SourceFile.h"
#include "media/Y4mSource.h"

bool IsEncodableSize(FrameGeometry geometry) {
    // 1920x1080 passes; 1919x1080 fails for its odd width and 8192x1080 for a width above the
    // limit.
    const auto fits = [](int side) {
        return side >= 2 && side <= kLargestEncodedSide && side % 2 == 0;
    };
    return fits(geometry.width) && fits(geometry.height);
}

std::optional<FrameGeometry> ParseSizeArgument(const QString& text) {
    // Five digits at most keep toInt far from overflow. Zero still matches, so the range test
    // below has to refuse it.
    static const QRegularExpression pattern(R"(^\s*(\d{1,5})\s*[xX]\s*(\d{1,5})\s*$)");
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const int width = match.captured(1).toInt();
    const int height = match.captured(2).toInt();
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) {
        return std::nullopt;
    }
    return FrameGeometry{width, height};
}

std::optional<FrameGeometry> ParseSizeFlag(const QString& name, const QString& text) {
    const auto geometry = ParseSizeArgument(text);
    if (!geometry) {
        // The typed text goes in last, so a percent sign followed by a digit in it is not taken
        // for a placeholder.
        PrintError(name, QString("--size wants WIDTHxHEIGHT with sides from 1 to %1, not \"%2\"")
                             .arg(kMaxPictureSide)
                             .arg(text));
    }
    return geometry;
}

SourceSize FindSourceSize(const QString& name, const QCommandLineParser& parser,
                          const QCommandLineOption& sizeOption, const QString& sourcePath) {
    std::optional<FrameGeometry> typed;
    // Parsed before the file is opened, so a malformed flag is refused for a y4m source too.
    if (parser.isSet(sizeOption)) {
        typed = ParseSizeFlag(name, parser.value(sizeOption));
        if (!typed) {
            return {std::nullopt, {}, kExitUsage};
        }
    }
    SourceFile source;
    // A file that does not open gets no message here and goes on to the flag and the file name, as
    // raw video does.
    if (source.Open(sourcePath.toStdString()) == FileOk && StartsWithY4mSignature(source)) {
        std::string error;
        const std::optional<Y4mSource> y4m = ReadY4mSource(source, error);
        if (!y4m) {
            PrintError(name, sourcePath + ": " + QString::fromStdString(error));
            return {std::nullopt, {}, kExitFailure};
        }
        const FrameGeometry header = y4m->header.geometry();
        if (typed && (typed->width != header.width || typed->height != header.height)) {
            PrintError(name, QString("--size %1x%2 disagrees with the y4m header's %3x%4")
                                 .arg(typed->width)
                                 .arg(typed->height)
                                 .arg(header.width)
                                 .arg(header.height));
            return {std::nullopt, {}, kExitUsage};
        }
        return {header, y4m->layout, kExitSuccess};
    }
    // Without a header the layout follows from the picture size alone.
    const auto raw = [](FrameGeometry geometry) {
        return SequenceLayout{0, 0, geometry.frameSize()};
    };
    if (typed) {
        return {typed, raw(*typed), kExitSuccess};
    }
    const std::optional<FrameGeometry> guessed = GuessSizeFromFileName(sourcePath.toStdString());
    if (!guessed) {
        PrintError(name, "--size is required: the file name " + sourcePath + " tells no size");
        return {std::nullopt, {}, kExitUsage};
    }
    // Only a notice: the status returned below is still success.
    PrintError(
        name,
        QString("size %1x%2 taken from the file name").arg(guessed->width).arg(guessed->height));
    return {guessed, raw(*guessed), kExitSuccess};
}
