#pragma once

#include <array>
#include <cstdint>

// The 96-byte settings block the audio processors hand to the job. Its first two words
// serve the job as the audio input and output buffer sizes.
using G729SettingsBlock = std::array<uint8_t, 96>;
