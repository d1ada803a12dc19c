#pragma once

#include <string>

#include "media/FileStatus.h"
#include "media/SourceFile.h"

// Opens path for the MPEG-4 stream readers. A container (MP4, AVI, ...) is demuxed: its
// MPEG-4 video track, decoder configuration first, becomes an in-memory file that
// reads exactly as the elementary stream would. Elementary streams and files no demuxer
// recognises open as they are. On a refused container the status is FileIoError and
// refusal says why, naming the file; when the plain open fails, refusal stays empty and
// errno is that open's. A container whose MPEG-4 track holds fewer pictures than its index
// lists (cut short, or with empty entries) opens with the pictures it holds, and shortfall,
// when given, is set to a sentence saying so.
FileStatus OpenMpeg4Stream(const std::string& path, SourceFile& file, std::string& refusal,
                           std::string* shortfall = nullptr);
