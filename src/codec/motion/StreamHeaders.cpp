/*
 * Turns the bits after a start code into the layer, object, group and VOP values that motion
 * reading and display timing need, and takes an encoder build number out of user data text. The
 * functions keep no state of their own: the reader's position and the structures passed in carry
 * everything. A layer header has to be read before its VOPs, because it decides which VOP fields
 * are present and how wide some of them are. Since nothing marks where a field begins, one bit
 * skipped too many or too few shifts every value after it.
 */
#include "codec/motion/StreamHeaders.h"

#include <algorithm>
#include <limits>

namespace {

// Bits needed to write `value`: 0 for 0, 1 for 1, 2 for 2 and 3, and so on.
unsigned BitsFor(uint32_t value) {
    // Counts the shifts until nothing is left: 29 (binary 11101) takes five, so the answer is 5.
    unsigned bits = 0;
    while (value != 0) {
        ++bits;
        value >>= 1;
    }
    return bits;
}

// Steps over a marker whatever its value; it still has to be consumed to keep the following fields
// aligned.
void SkipMarker(MotionBitReader& bits) {
    bits.Skip(1);
}

// Counts the estimates a P-VOP header carries for the flags that follow in the layer.
void ReadComplexityEstimation(MotionBitReader& bits, VideoObjectLayer& layer) {
    // The method decides which groups of flags exist: 0 and 1 have the shape and first texture
    // set, and only 1 has the version 2 pair.
    const uint32_t method = bits.Read(2);
    int32_t shapeAndSet1 = 0;  // opaque ... upsampling, intra, inter, inter4v, not coded
    if (method == 0 || method == 1) {
        // The bit in front of each group is a disable flag, so a zero means that the group's flags
        // follow.
        if (!bits.ReadBit()) {
            for (int i = 0; i < 6; ++i) {
                shapeAndSet1 += bits.ReadBit() ? 1 : 0;
            }
        }
        if (!bits.ReadBit()) {
            for (int i = 0; i < 4; ++i) {
                shapeAndSet1 += bits.ReadBit() ? 1 : 0;
            }
        }
    }
    SkipMarker(bits);
    int32_t set2 = 0;
    if (!bits.ReadBit()) {
        for (int i = 0; i < 4; ++i) {
            set2 += bits.ReadBit() ? 1 : 0;
        }
    }
    // apm, npm, interpolate_mc_q, forw_back_mc_q, halfpel2, halfpel4; P-VOPs carry all
    // but interpolate_mc_q.
    int32_t motion = 0;
    if (!bits.ReadBit()) {
        for (int i = 0; i < 6; ++i) {
            // Read before the index is tested, as the flag left out of the count still takes up
            // its bit.
            const bool present = bits.ReadBit();
            if (present && i != 2) {
                ++motion;
            }
        }
    }
    SkipMarker(bits);
    int32_t version2 = 0;  // sadct, quarterpel
    if (method == 1 && !bits.ReadBit()) {
        version2 += bits.ReadBit() ? 1 : 0;
        version2 += bits.ReadBit() ? 1 : 0;
    }
    const bool estimatesInVop = method == 0 || method == 1;
    // Each counted estimate is one byte in the VOP header. With method 0 and every flag set this
    // gives 10 + 4 + 5 = 19; methods 2 and 3 give 0.
    layer.pComplexityBytes = estimatesInVop ? shapeAndSet1 + set2 + motion + version2 : 0;
}

void SkipQuantMatrix(MotionBitReader& bits) {
    // Up to 64 values, ended early by a zero.
    for (int i = 0; i < 64; ++i) {
        // The zero that ends a short matrix is consumed with it. The exhaustion test stops the
        // loop once the input has run out.
        if (bits.Read(8) == 0 || bits.Exhausted()) {
            return;
        }
    }
}

}  // namespace

bool ReadVideoObjectLayer(MotionBitReader& bits, int32_t visualObjectVerId,
                          VideoObjectLayer& layer) {
    // Collected in a local copy, so that a header cut short leaves the caller's layer as it was.
    VideoObjectLayer read;
    bits.Skip(1);  // random_accessible_vol
    bits.Skip(8);  // video_object_type_indication
    // The layer's own version replaces the visual object's when present. Several fields below
    // exist, or change width, only for versions other than 1.
    int32_t verId = visualObjectVerId;
    if (bits.ReadBit()) {
        verId = static_cast<int32_t>(bits.Read(4));
        bits.Skip(3);  // priority
    }
    if (bits.Read(4) == 15) {  // extended pixel aspect ratio
        bits.Skip(16);
    }
    if (bits.ReadBit()) {  // vol_control_parameters
        bits.Skip(3);      // chroma_format, low_delay
        if (bits.ReadBit()) {
            bits.Skip(79);  // bit rate, buffer size and occupancy with their markers
        }
    }
    read.shape = static_cast<int32_t>(bits.Read(2));
    if (read.shape == kShapeGrey && verId != 1) {
        bits.Skip(4);
    }
    SkipMarker(bits);
    const uint32_t resolution = bits.Read(16);
    read.timeIncrementResolution = static_cast<int32_t>(resolution);
    // The width that holds increments from 0 to resolution - 1, but at least one bit: 25 gives
    // BitsFor(24) = 5, and 1 gives 1 rather than 0. Zero is handled apart because resolution - 1
    // would wrap to the largest unsigned value.
    read.timeIncrementBits =
        resolution > 0 ? static_cast<int32_t>(std::max(BitsFor(resolution - 1), 1u)) : 1;
    SkipMarker(bits);
    read.fixedVopRate = bits.ReadBit();
    if (read.fixedVopRate) {
        read.fixedTimeIncrement =
            static_cast<int32_t>(bits.Read(static_cast<unsigned>(read.timeIncrementBits)));
    }
    if (read.shape != kShapeBinaryOnly) {
        if (read.shape == kShapeRectangular) {
            SkipMarker(bits);
            read.width = static_cast<int32_t>(bits.Read(13));
            SkipMarker(bits);
            read.height = static_cast<int32_t>(bits.Read(13));
            SkipMarker(bits);
        }
        read.interlaced = bits.ReadBit();
        bits.Skip(1);  // obmc_disable
        // Version 1 has a single bit here, so it can announce a static sprite but not GMC, which
        // is 2.
        read.sprite = static_cast<int32_t>(bits.Read(verId == 1 ? 1 : 2));
        if (read.sprite == kSpriteStatic || read.sprite == kSpriteGmc) {
            if (read.sprite != kSpriteGmc) {
                bits.Skip(56);  // sprite width, height, left, top with markers
            }
            read.spriteWarpingPoints = static_cast<int32_t>(bits.Read(6));
            bits.Skip(3);  // warping accuracy, brightness change
            if (read.sprite != kSpriteGmc) {
                bits.Skip(1);  // low_latency_sprite_enable
            }
        }
        if (verId != 1 && read.shape != kShapeRectangular) {
            bits.Skip(1);  // sadct_disable
        }
        if (bits.ReadBit()) {  // not_8_bit
            read.quantBits = static_cast<int32_t>(bits.Read(4));
            bits.Skip(4);
        }
        if (read.shape == kShapeGrey) {
            bits.Skip(3);
        }
        read.mpegQuant = bits.ReadBit();
        if (read.mpegQuant) {
            read.customIntraMatrix = bits.ReadBit();
            if (read.customIntraMatrix) {
                SkipQuantMatrix(bits);
            }
            read.customInterMatrix = bits.ReadBit();
            if (read.customInterMatrix) {
                SkipQuantMatrix(bits);
            }
        }
        // The short circuit matters: in version 1 the bit is not in the stream and must not be
        // read.
        read.quarterSample = verId != 1 && bits.ReadBit();
        if (!bits.ReadBit()) {  // complexity_estimation_disable
            ReadComplexityEstimation(bits, read);
        }
        bits.Skip(1);  // resync_marker_disable
        read.dataPartitioned = bits.ReadBit();
        if (read.dataPartitioned) {
            read.reversibleVlc = bits.ReadBit();
        }
        if (verId != 1) {
            read.newpred = bits.ReadBit();
            if (read.newpred) {
                bits.Skip(3);
            }
            read.reducedResolution = bits.ReadBit();
        }
        read.scalable = bits.ReadBit();
    } else if (verId != 1) {
        read.scalable = bits.ReadBit();
    }
    // One test at the end covers all the reads above; until it passes, the values in the local
    // copy may be meaningless.
    if (bits.Exhausted()) {
        return false;
    }
    layer = read;
    return true;
}

void ReadVisualObject(MotionBitReader& bits, int32_t& verId) {
    int32_t read = 1;
    if (bits.ReadBit()) {
        read = static_cast<int32_t>(bits.Read(4));
    }
    if (!bits.Exhausted()) {
        verId = read;
    }
}

// Accepts the prefix, then optional blanks, one optional sign and at least one digit; text after
// the digits is ignored. "XviD0046" gives 46, while "XviD" alone gives `current`.
int32_t EncoderBuildFromUserData(const uint8_t* data, size_t length, int32_t current) {
    // The text ends at its first zero byte, as the next start code begins with one.
    const size_t end = static_cast<size_t>(std::find(data, data + length, 0) - data);
    static constexpr char kPrefix[] = {'X', 'v', 'i', 'D'};
    if (end < sizeof(kPrefix) || !std::equal(kPrefix, kPrefix + sizeof(kPrefix), data)) {
        return current;
    }
    size_t position = sizeof(kPrefix);
    while (position < end && (data[position] == ' ' || data[position] == '\t')) {
        ++position;
    }
    bool negative = false;
    if (position < end && (data[position] == '-' || data[position] == '+')) {
        negative = data[position] == '-';
        ++position;
    }
    if (position >= end || data[position] < '0' || data[position] > '9') {
        return current;
    }
    int64_t value = 0;
    for (; position < end && data[position] >= '0' && data[position] <= '9'; ++position) {
        // Capped at every digit, so a long run of digits stays at 2147483647 and the product never
        // leaves 64 bits. The negated cap also fits the 32-bit result.
        value = std::min<int64_t>(value * 10 + (data[position] - '0'),
                                  std::numeric_limits<int32_t>::max());
    }
    return static_cast<int32_t>(negative ? -value : value);
}

char VopTypeLetter(VopType type) {
    // Indexed by the enumerator's value, so the letters must keep the order of VopType.
    static constexpr char kLetters[] = {'I', 'P', 'B', 'S', 'N'};
    return kLetters[static_cast<size_t>(type)];
}

int32_t IntraDcThreshold(uint32_t code) {
    // Code 0 gives 32, above every 5-bit quantiser; code 7 gives 1, which no quantiser from
    // ReadVopHeader lies below, as that is at least 1.
    static constexpr int32_t kThresholds[8] = {32, 13, 15, 17, 19, 21, 23, 1};
    return kThresholds[code & 7u];
}

unsigned MacroblockNumberBits(int32_t macroblocks) {
    // Numbers run from 0, so the largest one sets the width: 99 macroblocks need BitsFor(98) = 7
    // bits. A single macroblock needs none.
    return macroblocks > 1 ? BitsFor(static_cast<uint32_t>(macroblocks - 1)) : 0;
}

void SkipNewpredIds(MotionBitReader& bits, const VideoObjectLayer& layer) {
    // An id is three bits wider than the time increment, up to 15: 5 increment bits give 8, and 13
    // or more give 15.
    const unsigned idBits =
        static_cast<unsigned>(std::min(layer.timeIncrementBits + 3, int32_t{15}));
    bits.Skip(idBits);
    if (bits.ReadBit()) {
        bits.Skip(idBits);
    }
    SkipMarker(bits);
}

std::optional<int32_t> ReadGroupOfVopSeconds(MotionBitReader& bits) {
    const auto hours = static_cast<int32_t>(bits.Read(5));
    const auto minutes = static_cast<int32_t>(bits.Read(6));
    SkipMarker(bits);
    const auto seconds = static_cast<int32_t>(bits.Read(6));
    if (bits.Exhausted()) {
        return std::nullopt;
    }
    // For example, 1 h 2 min 3 s gives (60 + 2) * 60 + 3 = 3723.
    return (hours * 60 + minutes) * 60 + seconds;
}

// Fills `header` in place, so after a false result it may hold a mixture of new and old values.
bool ReadVopHeader(MotionBitReader& bits, const VideoObjectLayer& layer, VopHeader& header) {
    // Two bits give only I, P, B or S; N is never read from the stream but set below.
    const auto coding = static_cast<VopType>(bits.Read(2));
    header.stamp = VopTimeStamp{coding, 0, 0};
    // Bits 1, 1, 0 count two seconds, and the zero is consumed too. The exhaustion test ends the
    // loop even if the reader went on answering ones past the end.
    while (bits.ReadBit() && !bits.Exhausted()) {
        ++header.stamp.moduloTimeBase;  // modulo_time_base: one bit per elapsed second
    }
    SkipMarker(bits);
    header.stamp.timeIncrement =
        static_cast<int32_t>(bits.Read(static_cast<unsigned>(layer.timeIncrementBits)));
    SkipMarker(bits);
    header.type = coding;
    // A zero here means not coded, and the header ends. The exhaustion test keeps a missing bit
    // from passing for that zero. The stamp keeps the coding type, which the display clock needs
    // to choose a time base.
    if (!bits.ReadBit()) {
        if (bits.Exhausted()) {
            return false;
        }
        header.type = VopType::N;
        return true;
    }
    if (coding != VopType::P) {
        return !bits.Exhausted();
    }
    if (layer.newpred) {
        SkipNewpredIds(bits, layer);
    }
    if (layer.shape != kShapeBinaryOnly) {
        bits.Skip(1);  // rounding_type
    }
    // The flag is read only when both layer conditions hold; reordering the operands would consume
    // a bit that belongs to the next field.
    header.reducedResolution =
        layer.reducedResolution && layer.shape == kShapeRectangular && bits.ReadBit();
    if (layer.shape != kShapeRectangular) {
        bits.Skip(56);  // width, height and spatial references with markers
        bits.Skip(1);   // change_conv_ratio_disable
        if (bits.ReadBit()) {
            bits.Skip(8);  // vop_constant_alpha_value
        }
    }
    if (layer.shape != kShapeBinaryOnly) {
        // Relies on the count made from the layer header; a wrong count would misplace the
        // threshold, the quantiser and the fcode.
        bits.Skip(static_cast<unsigned>(layer.pComplexityBytes) * 8u);
        header.intraDcThreshold = IntraDcThreshold(bits.Read(3));
        if (layer.interlaced) {
            bits.Skip(2);  // top_field_first, alternate_vertical_scan_flag
        }
    }
    // A coded quantiser of 0 is raised to 1.
    header.quant = std::max<int32_t>(
        static_cast<int32_t>(bits.Read(static_cast<unsigned>(layer.quantBits))), 1);
    header.fcodeForward = static_cast<int32_t>(bits.Read(3));
    return !bits.Exhausted();
}
