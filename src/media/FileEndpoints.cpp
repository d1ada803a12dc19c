/*
 * Chooses the reader or render for a file, looking at content for sources and at the path for
 * destinations. A source's name therefore plays no part, while a destination, which has no content
 * yet, is judged by its extension.
 */
#include "media/FileEndpoints.h"

#include <algorithm>
#include <cctype>

#include "media/G_MMFileReader.h"
#include "media/G_MMFileRender.h"
#include "media/Y4mFileReader.h"

std::unique_ptr<AVFileReader> OpenFileReader(SourceFile& source, MediaFileType fileType,
                                             int32_t width, int32_t height) {
    const bool pictures = fileType == VIDEO_YUV_FILE || fileType == VIDEO_RAW_FILE;
    if (pictures && StartsWithY4mSignature(source)) {
        std::string error;
        // A damaged header yields a default Y4mSource instead of a failure here, and the error
        // text is dropped.
        const Y4mSource y4m = ReadY4mSource(source, error).value_or(Y4mSource{});
        // Checking the signature and header moves the source, so it is rewound before a reader
        // gets it; the plain path below does the same.
        source.SeekToStart();
        return std::make_unique<Y4mFileReader>(source, y4m, fileType, width, height);
    }
    source.SeekToStart();
    auto reader = std::make_unique<G_MMFileReader>(source);
    reader->Init(fileType, width, height);
    return reader;
}

std::unique_ptr<AVFileWriter> OpenFileRender(IFileOps& destination, bool videoOnly,
                                             MediaFileType fileType, const std::string& path,
                                             Y4mFileRender::GeometrySource geometry) {
    // Only VIDEO_YUV_FILE qualifies; VIDEO_RAW_FILE goes to the plain render whatever its path.
    if (fileType == VIDEO_YUV_FILE && HasY4mExtension(path)) {
        return std::make_unique<Y4mFileRender>(destination, std::move(geometry));
    }
    auto render = std::make_unique<G_MMFileRender>(destination, videoOnly);
    render->SetType(fileType);
    return render;
}

bool HasY4mExtension(const std::string& path) {
    constexpr std::string_view kExtension = ".y4m";
    // A bare .y4m has no name before the extension and is refused; a.Y4M passes.
    if (path.size() <= kExtension.size()) {
        return false;
    }
    // The cast matters because tolower is undefined for negative char values.
    return std::equal(
        kExtension.begin(), kExtension.end(), path.end() - kExtension.size(),
        [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}
