/*
 * Turns what is known about an open sequence into name and value text pairs. The rows that apply
 * to any file come first, with the picture count and left-over bytes worked out by the layout from
 * the file length. A null header then ends the list with the raw format row; otherwise the
 * header's fields follow, formatted by the two helpers.
 */
#include "viewer/SequenceProperties.h"

namespace {

// Only 0:0 counts as missing, so 25 and 1 give "25:1" and 0 and 1 still give "0:1".
std::string Ratio(int32_t numerator, int32_t denominator) {
    if (numerator == 0 && denominator == 0) {
        return "not given";
    }
    return std::to_string(numerator) + ":" + std::to_string(denominator);
}

std::string Interlacing(char code) {
    switch (code) {
        case 'p':
            return "progressive";
        case 't':
            return "top field first";
        case 'b':
            return "bottom field first";
        case 'm':
            return "mixed";
        default:
            return "not given";
    }
}

}  // namespace

std::vector<std::pair<std::string, std::string>> SequenceProperties(const std::string& path,
                                                                    FrameGeometry size,
                                                                    int64_t fileLength,
                                                                    const SequenceLayout& layout,
                                                                    const Y4mHeader* y4m) {
    std::vector<std::pair<std::string, std::string>> rows{
        {"Path", path},
        {"Size", std::to_string(size.width) + " x " + std::to_string(size.height)},
        {"Pictures", std::to_string(layout.PictureCount(fileLength))},
        {"File size", std::to_string(fileLength) + " bytes"},
        {"Left over",
         std::to_string(layout.LeftoverBytes(fileLength)) + " bytes after the last whole picture"},
    };
    // Must come before the rows below, which read through the pointer.
    if (y4m == nullptr) {
        rows.emplace_back("Format", "raw YUV 4:2:0");
        return rows;
    }
    rows.emplace_back("Format", "YUV4MPEG2 (.y4m)");
    rows.emplace_back("Header", std::to_string(y4m->headerBytes) + " bytes");
    rows.emplace_back("Picture rate", Ratio(y4m->rateNumerator, y4m->rateDenominator));
    rows.emplace_back("Interlacing", Interlacing(y4m->interlacing));
    rows.emplace_back("Sample aspect", Ratio(y4m->aspectNumerator, y4m->aspectDenominator));
    rows.emplace_back("Chroma", y4m->chroma);
    // One row per extension, all under the same name, so the rows can't be keyed by name.
    for (const std::string& extension : y4m->extensions) {
        rows.emplace_back("Extension", "X" + extension);
    }
    return rows;
}
