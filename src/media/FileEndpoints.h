#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "media/IFileOps.h"
#include "media/MediaFileType.h"
#include "media/SourceFile.h"
#include "media/StreamEndpoints.h"
#include "media/Y4mFileRender.h"

// The reader for a source of the given type: a picture source that starts with the .y4m
// signature gets the y4m reader (which reads nothing when the header is damaged), any other
// source the plain reader, initialised as a run's source or reference.
std::unique_ptr<AVFileReader> OpenFileReader(SourceFile& source, MediaFileType fileType,
                                             int32_t width, int32_t height);

// The render for a destination: raw pictures to a path ending in ".y4m" (any case) get the
// y4m render, which asks geometry for the picture size; everything else the plain render.
std::unique_ptr<AVFileWriter> OpenFileRender(IFileOps& destination, bool videoOnly,
                                             MediaFileType fileType, const std::string& path,
                                             Y4mFileRender::GeometrySource geometry);

// Whether a path names a .y4m file, by its extension in any case.
bool HasY4mExtension(const std::string& path);
