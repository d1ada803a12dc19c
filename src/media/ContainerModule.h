#pragma once

#include <string>

// What the module that reads containers offers the core. The module holds the demuxer and
// its libraries, which only a command reading a container needs; the core opens every
// other stream without it.

inline constexpr char kContainerModuleFile[] = "tavelin-containers.so";
inline constexpr char kContainerModuleEntry[] = "tavelin_demux_mpeg4_video";

enum class DemuxOutcome : int {
    // No demuxer recognises the file for sure: it is read as it is.
    NotAContainer = 0,
    // fd is an anonymous file holding the MPEG-4 video track, decoder configuration first,
    // exactly as its elementary stream would read; it is positioned at its start.
    Demuxed = 1,
    // The container cannot give an MPEG-4 video track; refusal says why, naming path.
    Refused = 2,
    // As Demuxed, but the track holds fewer pictures than the container's index lists;
    // refusal says so, naming path.
    DemuxedShort = 3,
};

// The entry point: looks at the regular file path and demuxes it when it is a container.
extern "C" {
using DemuxMpeg4VideoFunction = DemuxOutcome (*)(const std::string& path, int& fd,
                                                 std::string& refusal);
}
