#include "SizeArgument.h"

#include <QRegularExpression>

#include "CommandLine.h"

std::optional<FrameGeometry> ParseSizeArgument(const QString& text) {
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
        PrintError(name, QString("--size wants WIDTHxHEIGHT with sides from 1 to %1, not \"%2\"")
                             .arg(kMaxPictureSide)
                             .arg(text));
    }
    return geometry;
}
