#pragma once

#include <cstdint>
#include <string>

// Where a campaign run writes its stream when every run keeps its own: beside the
// destination, its name the destination's with the GOP structure (counted from 1, as the
// report counts it) and the target rate put in before the extension. "out/clip.mp4", GOP
// index 1 and 450000 bits per second give "out/clip.gop02.450kbps.mp4"; a rate that is no
// whole number of kbps keeps its fraction, 95500 giving "95.5kbps". A destination without an
// extension gets the two parts at its end.
std::string KeptStreamPath(const std::string& destination, int32_t gopIndex, int32_t bitRateBps);
