#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "codec/motion/MotionBitReader.h"

// Start code values (the byte after the 00 00 01 prefix).
inline constexpr uint8_t kVideoObjectLayerFirst = 0x20;
inline constexpr uint8_t kVideoObjectLayerLast = 0x2F;
inline constexpr uint8_t kUserDataStart = 0xB2;
inline constexpr uint8_t kVisualObjectStart = 0xB5;
inline constexpr uint8_t kVopStart = 0xB6;

// The encoder build assumed until an "XviD" user data string names one: a stream of no
// known build is decoded as free of the old builds' faults.
inline constexpr int kUnknownEncoderBuild = 0xFFFF;
// Streams of builds up to this one round quarter-sample chroma vectors the old way.
inline constexpr int kLastLegacyChromaBuild = 1;

enum VolShape : int {
    kShapeRectangular = 0,
    kShapeBinary = 1,
    kShapeBinaryOnly = 2,
    kShapeGrey = 3
};
enum SpriteMode : int { kSpriteNone = 0, kSpriteStatic = 1, kSpriteGmc = 2 };

// The video object layer fields that the picture layers depend on.
struct VideoObjectLayer {
    int32_t width = 0;
    int32_t height = 0;
    int32_t shape = kShapeRectangular;
    int32_t timeIncrementResolution = 0;
    int32_t timeIncrementBits = 1;
    bool fixedVopRate = false;
    // Meaningful only with fixedVopRate.
    int32_t fixedTimeIncrement = 0;
    bool interlaced = false;
    bool quarterSample = false;
    int32_t sprite = kSpriteNone;
    int32_t spriteWarpingPoints = 0;
    int32_t quantBits = 5;
    bool mpegQuant = false;
    bool customIntraMatrix = false;
    bool customInterMatrix = false;
    // Bytes of complexity estimates a P-VOP header carries.
    int32_t pComplexityBytes = 0;
    bool dataPartitioned = false;
    bool reversibleVlc = false;
    bool newpred = false;
    bool reducedResolution = false;
    bool scalable = false;

    int32_t MacroblockColumns() const { return (width + 15) / 16; }
    int32_t MacroblockRows() const { return (height + 15) / 16; }
};

// Reads a video object layer header after its start code; false when its bits run out.
bool ReadVideoObjectLayer(MotionBitReader& bits, int32_t visualObjectVerId,
                          VideoObjectLayer& layer);

// Reads a visual object header after its start code and answers its version id (1 when
// the object carries none); `verId` is left unchanged when the header is cut short.
void ReadVisualObject(MotionBitReader& bits, int32_t& verId);

// The encoder build named by user data text ("XviD" and a number), or `current` when the
// text names none.
int32_t EncoderBuildFromUserData(const uint8_t* data, size_t length, int32_t current);

enum class VopType : uint8_t { I = 0, P = 1, B = 2, S = 3, N = 4 };

char VopTypeLetter(VopType type);

// When a VOP is to be shown, as its header codes it.
struct VopTimeStamp {
    // The coding type the header names (I, P, B or S), also for a VOP that is not coded:
    // a B-VOP counts its seconds from another time base than the other types.
    VopType codingType = VopType::I;
    // Whole seconds since the time base (modulo_time_base), and the time within that second
    // in units of the layer's time increment resolution.
    int32_t moduloTimeBase = 0;
    int32_t timeIncrement = 0;
};

// The fields of a VOP header that the macroblock layer and the display order depend on.
struct VopHeader {
    // N for a VOP that is not coded, whatever its coding type.
    VopType type = VopType::I;
    VopTimeStamp stamp;
    bool reducedResolution = false;
    int32_t intraDcThreshold = 32;
    int32_t quant = 1;
    int32_t fcodeForward = 1;
};

// The quantiser below which intra DC coefficients are coded apart, by intra_dc_vlc_thr.
int32_t IntraDcThreshold(uint32_t code);

// Bits of a macroblock number in a video packet header for `macroblocks` macroblocks.
unsigned MacroblockNumberBits(int32_t macroblocks);

// Skips what a layer with NEWPRED puts in a VOP or video packet header: vop_id, the flag
// for vop_id_for_prediction and that id when the flag is set, and a marker bit.
void SkipNewpredIds(MotionBitReader& bits, const VideoObjectLayer& layer);

// Reads a VOP header after its start code, up to and including the forward fcode of a
// P-VOP; for other coding types only as far as their type is known. False when its bits
// run out.
bool ReadVopHeader(MotionBitReader& bits, const VideoObjectLayer& layer, VopHeader& header);

inline constexpr uint8_t kGroupOfVopStart = 0xB3;

// The time code of a group of VOP header after its start code, in seconds; none when its
// bits run out.
std::optional<int32_t> ReadGroupOfVopSeconds(MotionBitReader& bits);
