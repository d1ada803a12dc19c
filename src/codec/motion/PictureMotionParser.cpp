/*
 * Walks the macroblocks of one P-VOP in raster order and turns their codes into motion records.
 * For each macroblock, Parse steps over stuffing, takes in a video packet header if one starts
 * there, reads the macroblock header, rebuilds the vectors from prediction plus difference, and
 * steps over the texture to reach the next macroblock. PacketState carries quantizer, fcode and DC
 * threshold from one macroblock to the next, and a packet header may replace them. Prediction
 * reads predictors_, which is filled as the walk goes on, so macroblocks cannot be handled out of
 * order.
 */
#include "codec/motion/PictureMotionParser.h"

#include <algorithm>

#include "codec/motion/MotionVlc.h"

namespace {

// Length of the marker at fcode 1. Each further fcode step puts one more zero in front of its
// final one, so fcode 3 gives 19 bits.
constexpr int32_t kResyncMarkerBits = 17;
// Indexed by the two bits that follow CBPY in the macroblock modes that change the quantizer.
constexpr int32_t kDquantSteps[4] = {-1, -2, 1, 2};

// The coding state that video packet headers may change inside one picture.
struct PacketState {
    // Runs on from macroblock to macroblock, so a missed change would upset the DC decision of
    // later intra macroblocks.
    int32_t quant = 1;
    int32_t fcode = 1;
    int32_t intraDcThreshold = 32;
};

// Margin for telling a cut from damage. With 1000 bits of data, a failure at bit 969 counts as the
// data's end and one at bit 968 as an invalid code.
constexpr size_t kLongestCodeWord = 32;

std::string AtMacroblock(const char* what, int32_t index) {
    return std::string(what) + " at macroblock " + std::to_string(index);
}

// Why reading stopped at a macroblock: bits that start no code word close to the end of
// the data mean the picture was cut short rather than damaged.
std::string Failure(const MotionBitReader& bits, const char* what, int32_t index) {
    if (bits.BitPosition() + kLongestCodeWord > bits.BitLength()) {
        return AtMacroblock("the picture's data ends", index);
    }
    return AtMacroblock(what, index);
}

// A resync marker follows when the bits up to the next byte boundary are stuffing (a zero
// and then ones) and the marker itself starts at that boundary.
bool AtResyncMarker(const MotionBitReader& bits, int32_t fcode) {
    // The stuffing is toAlign bits long, so with 3 bits left it must read 011, which is (1 << 2) -
    // 1. The shift needs toAlign to be at least 1.
    const unsigned toAlign = bits.BitsToByteAlign();
    if (bits.Peek(toAlign) != (1u << (toAlign - 1)) - 1u) {
        return false;
    }
    return bits.PeekFromByteAlign(static_cast<unsigned>(kResyncMarkerBits + fcode - 1)) == 1u;
}

// Reads a video packet header of a rectangular layer; answers the first macroblock's number.
bool ReadPacketHeader(MotionBitReader& bits, const VideoObjectLayer& layer, int32_t macroblocks,
                      PacketState& state, int32_t& firstMacroblock) {
    // AtResyncMarker only peeked, so stuffing and marker are still ahead. The marker's length
    // follows the fcode in force before this header, which is why both are skipped before a new
    // fcode is read.
    bits.Skip(bits.BitsToByteAlign());
    bits.Skip(static_cast<unsigned>(kResyncMarkerBits + state.fcode - 1));
    firstMacroblock = static_cast<int32_t>(bits.Read(MacroblockNumberBits(macroblocks)));
    state.quant = static_cast<int32_t>(bits.Read(static_cast<unsigned>(layer.quantBits)));
    if (bits.ReadBit()) {  // header_extension_code
        // A run of ones closed by a zero; the Exhausted test ends the loop if the data runs out
        // first.
        while (bits.ReadBit() && !bits.Exhausted()) {
        }
        bits.Skip(1);
        bits.Skip(static_cast<unsigned>(layer.timeIncrementBits));
        bits.Skip(1);
        const auto coding = static_cast<VopType>(bits.Read(2));
        state.intraDcThreshold = IntraDcThreshold(bits.Read(3));
        if (layer.reducedResolution && (coding == VopType::P || coding == VopType::I)) {
            bits.Skip(1);
        }
        if (coding != VopType::I) {
            // Can come out as 0, which Parse turns down before the value reaches a shift.
            state.fcode = static_cast<int32_t>(bits.Read(3));
        }
        if (coding == VopType::B) {
            bits.Skip(3);
        }
    }
    if (layer.newpred) {
        SkipNewpredIds(bits, layer);
    }
    return !bits.Exhausted();
}

// Brings a vector component back into -32 * scale to 32 * scale - 1 by adding or taking away one
// span of 64 * scale. At fcode 1 a sum of 33 becomes -31; at fcode 2 the range is -64 to 63 and 70
// becomes -58.
int32_t Wrap(int32_t value, int32_t fcode) {
    const int32_t scale = 1 << (fcode - 1);
    if (value < -32 * scale) {
        return value + 64 * scale;
    }
    if (value > 32 * scale - 1) {
        return value - 64 * scale;
    }
    return value;
}

// On failure nothing is consumed and `difference` stays as it was, so Failure judges the position
// where the bad code starts.
bool ReadDifference(MotionBitReader& bits, int32_t fcode, MotionVector& difference) {
    int x = 0;
    int y = 0;
    if (!DecodeMotionDifference(bits, fcode, x, y)) {
        return false;
    }
    difference = {x, y};
    return true;
}

// The median is the smallest of the three pairwise maxima: for 3, 9 and 5 these are 9, 9 and 5,
// which gives 5.
int32_t Median(int32_t a, int32_t b, int32_t c) {
    return std::min(std::max(a, b), std::min(std::max(b, c), std::max(a, c)));
}

// Halves the sum of two field vectors so that an odd sum always gives an odd result: 5 and 7 both
// become 3, 6 becomes 3, and -3 becomes -1.
int32_t HalveKeepingLowBit(int32_t v) {
    return (v >> 1) | (v & 1);
}

// Blocks 0 to 3 are luma, 4 and 5 chroma, and block 0 owns the highest of the six `cbp` bits. With
// `dcApart` each block carries a DC size and difference even when its `cbp` bit is clear, and its
// coefficients then start at scan position 1.
bool SkipIntraBlocks(MotionBitReader& bits, int32_t cbp, bool dcApart) {
    for (int32_t block = 0; block < 6; ++block) {
        int32_t first = 0;
        if (dcApart) {
            const int size = DecodeDcSize(bits, block < 4);
            if (size == kInvalidCode) {
                return false;
            }
            bits.Skip(static_cast<unsigned>(size));
            // The marker is present only after differences longer than 8 bits; missing it would
            // shift every later read by one bit.
            if (size > 8) {
                bits.Skip(1);  // marker
            }
            first = 1;
        }
        if ((cbp & (1 << (5 - block))) != 0 && !SkipBlockCoefficients(bits, true, first)) {
            return false;
        }
    }
    return true;
}

// Inter blocks have no separate DC, so a block whose bit is clear takes no bits. A `cbp` of 33
// reads blocks 0 and 5 only.
bool SkipInterBlocks(MotionBitReader& bits, int32_t cbp) {
    for (int32_t block = 0; block < 6; ++block) {
        if ((cbp & (1 << (5 - block))) != 0 && !SkipBlockCoefficients(bits, false, 0)) {
            return false;
        }
    }
    return true;
}

}  // namespace

MotionVector CPictureMotionParser::Candidate(Neighbour neighbour, bool interlacedRule) const {
    const Predictor& p =
        predictors_[static_cast<size_t>(neighbour.row * columns_ + neighbour.column)];
    // The average stands in for a field-predicted neighbour only under the interlaced rule.
    // Without it the stored blocks are used as they are: field vectors in 0 and 1, zero vectors in
    // 2 and 3.
    if (interlacedRule && p.fieldPredicted) {
        return p.fieldAverage;
    }
    return p.blocks[static_cast<size_t>(neighbour.block)];
}

// Blocks 1 to 3 also look at earlier blocks of their own macroblock, so the caller must store each
// block's vector before it predicts the next.
MotionVector CPictureMotionParser::PredictVector(int32_t column, int32_t row, int32_t block,
                                                 int32_t bound, bool interlacedRule) const {
    // Left, above and above-right candidates of each 8x8 block.
    static constexpr Neighbour kNeighbours[4][3] = {
        {{-1, 0, 1}, {0, -1, 2}, {1, -1, 2}},
        {{0, 0, 0}, {0, -1, 3}, {1, -1, 2}},
        {{-1, 0, 3}, {0, 0, 0}, {0, 0, 1}},
        {{0, 0, 2}, {0, 0, 0}, {0, 0, 1}},
    };
    const int32_t index = row * columns_ + column;
    // `bound` is not negative, so the last test also proves there is a row above. The left and
    // above-right macroblocks have higher numbers than the one above, so they lie inside the
    // packet too.
    if (block == 0 && column > 0 && column + 1 < columns_ && index - columns_ >= bound) {
        // Inside the picture and the video packet, the common case, all three are there.
        const MotionVector a = Candidate({column - 1, row, 1}, interlacedRule);
        const MotionVector b = Candidate({column, row - 1, 2}, interlacedRule);
        const MotionVector c = Candidate({column + 1, row - 1, 2}, interlacedRule);
        return {Median(a.x, b.x, c.x), Median(a.y, b.y, c.y)};
    }
    MotionVector candidates[3]{};
    MotionVector lastAvailable{};
    int available = 0;
    for (int i = 0; i < 3; ++i) {
        const Neighbour offset = kNeighbours[block][i];
        const Neighbour n{column + offset.column, row + offset.row, offset.block};
        // A candidate outside the picture or before the current video packet counts as
        // absent.
        if (n.column < 0 || n.column >= columns_ || n.row < 0 ||
            n.row * columns_ + n.column < bound) {
            continue;
        }
        candidates[i] = Candidate(n, interlacedRule);
        lastAvailable = candidates[i];
        ++available;
    }
    // With one candidate absent, its zero vector takes part in the median: 4, absent and 6 give 4.
    // A single available candidate is taken unchanged, and with none the prediction is zero.
    if (available > 1) {
        return {Median(candidates[0].x, candidates[1].x, candidates[2].x),
                Median(candidates[0].y, candidates[1].y, candidates[2].y)};
    }
    return lastAvailable;
}

// Needs a forward fcode of at least 1, since Wrap shifts by fcode - 1. columns_ is set first
// because PredictVector and Candidate turn positions into indices with it.
std::string CPictureMotionParser::Parse(MotionBitReader& bits, const VideoObjectLayer& layer,
                                        const VopHeader& header, ChromaRounding rounding,
                                        std::vector<MacroblockMotion>& motion,
                                        std::vector<int32_t>& packetStarts) {
    columns_ = layer.MacroblockColumns();
    const int32_t rows = layer.MacroblockRows();
    const int32_t macroblocks = columns_ * rows;
    // Every macroblock writes its record and predictor before any later one reads them.
    motion.resize(static_cast<size_t>(macroblocks));
    predictors_.resize(static_cast<size_t>(macroblocks));
    packetStarts.clear();

    PacketState state{header.quant, header.fcodeForward, header.intraDcThreshold};
    // Number of the current packet's first macroblock; prediction does not look at anything before
    // it.
    int32_t bound = 0;
    for (int32_t index = 0; index < macroblocks; ++index) {
        const int32_t column = index % columns_;
        const int32_t row = index / columns_;
        if (bits.Exhausted()) {
            return AtMacroblock("the picture's data ends", index);
        }
        // One look at the next 10 bits serves the stuffing, the resync marker's first test,
        // not_coded and MCBPC.
        uint32_t head = bits.Peek(10);
        while (head == 1) {  // not_coded 0 followed by MCBPC stuffing
            bits.Skip(10);
            head = bits.Peek(10);
        }
        const unsigned toAlign = bits.BitsToByteAlign();
        // The top toAlign bits of `head` are tested first, so the full marker test runs only where
        // the stuffing pattern already fits.
        if ((head >> (10 - toAlign)) == (1u << (toAlign - 1)) - 1u &&
            AtResyncMarker(bits, state.fcode)) {
            int32_t first = 0;
            if (!ReadPacketHeader(bits, layer, macroblocks, state, first)) {
                return AtMacroblock("a video packet header is cut short", index);
            }
            // A packet has to go on exactly where the last one stopped; a gap would leave
            // macroblocks without records or predictors.
            if (first != index) {
                return AtMacroblock(
                    ("a video packet claims to start at macroblock " + std::to_string(first))
                        .c_str(),
                    index);
            }
            // Wrap and the vector decoder shift by amounts derived from fcode - 1, which 0 would
            // make invalid.
            if (state.fcode < 1) {
                return AtMacroblock("a video packet header gives fcode 0", index);
            }
            bound = index;
            packetStarts.push_back(index);
            // The packet header has been consumed, so the earlier look at the bits no longer
            // matches the position.
            head = bits.Peek(10);
        }
        MacroblockMotion& record = motion[static_cast<size_t>(index)];
        Predictor& predictor = predictors_[static_cast<size_t>(index)];
        if ((head >> 9) != 0) {  // not_coded
            bits.Skip(1);
            // A macroblock that is not coded has zero vectors, yet it still counts as an available
            // candidate for its neighbours.
            record = MacroblockMotion{};
            predictor = Predictor{};
            continue;
        }
        const VlcEntry mcbpcCode = motion_vlc_tables::kInterMcbpc[head & 0x1FFu];
        if (mcbpcCode.length == 0) {
            // Steps over not_coded so that Failure measures from the start of the bad MCBPC code.
            bits.Skip(1);
            return Failure(bits, "invalid MCBPC code", index);
        }
        bits.Skip(1u + mcbpcCode.length);
        const int mcbpc = mcbpcCode.value;
        const int32_t mode = mcbpc & 7;
        const bool intra = IsIntraMode(mode);
        if (intra) {
            bits.Skip(1);  // ac_pred_flag
        }
        const int cbpy = DecodeCbpy(bits, intra);
        if (cbpy == kInvalidCode) {
            return Failure(bits, "invalid CBPY code", index);
        }
        // Four luma bits above two chroma bits: a luma pattern of 9 and a chroma pattern of 2 give
        // 38, which marks blocks 0, 3 and 4.
        const int32_t cbp = cbpy << 2 | mcbpc >> 4;
        if (mode == kModeInterQuant || mode == kModeIntraQuant) {
            state.quant = std::clamp(state.quant + kDquantSteps[bits.Read(2)], 1, 31);
        }
        bool fieldPredicted = false;
        if (layer.interlaced) {
            // The bit is present only when the macroblock has texture, which an intra macroblock
            // has even with an empty pattern.
            if (cbp != 0 || intra) {
                bits.Skip(1);  // dct_type
            }
            if (mode == kModeInter || mode == kModeInterQuant) {
                fieldPredicted = bits.ReadBit();
                if (fieldPredicted) {
                    bits.Skip(2);  // reference fields of the top and bottom field
                }
            }
        }

        record = MacroblockMotion{};
        record.mode = mode;
        // Clears what an earlier picture may have left here. Intra macroblocks keep these zero
        // vectors as their contribution to later predictions.
        predictor = Predictor{};
        if (intra) {
            // Uses the quantizer after any change in this macroblock. With a threshold of 13,
            // quantizer 12 has its DC coded apart and 13 does not.
            if (!SkipIntraBlocks(bits, cbp, state.quant < state.intraDcThreshold)) {
                return Failure(bits, "invalid intra texture", index);
            }
            continue;
        }
        if (mode == kModeInter4V) {
            for (int32_t block = 0; block < 4; ++block) {
                MotionVector difference;
                if (!ReadDifference(bits, state.fcode, difference)) {
                    return Failure(bits, "invalid motion vector code", index);
                }
                const MotionVector prediction = PredictVector(column, row, block, bound, false);
                predictor.blocks[static_cast<size_t>(block)] = {
                    Wrap(prediction.x + difference.x, state.fcode),
                    Wrap(prediction.y + difference.y, state.fcode)};
            }
            // The record keeps the unclamped vectors; the clamped copies serve only to derive the
            // chroma vector.
            record.blockMv = predictor.blocks;
            std::array<MotionVector, 4> reach;
            for (size_t block = 0; block < 4; ++block) {
                reach[block] = ClampToPictureReach(predictor.blocks[block], column, row, columns_,
                                                   rows, rounding.quarterSample);
            }
            record.chromaMv = ChromaVectorFromFour(reach, rounding);
        } else {
            const MotionVector prediction = PredictVector(column, row, 0, bound, layer.interlaced);
            MotionVector vector;
            if (!fieldPredicted) {
                MotionVector difference;
                if (!ReadDifference(bits, state.fcode, difference)) {
                    return Failure(bits, "invalid motion vector code", index);
                }
                vector = {Wrap(prediction.x + difference.x, state.fcode),
                          Wrap(prediction.y + difference.y, state.fcode)};
                // Neighbours ask for different block numbers, so all four get the one vector.
                predictor.blocks.fill(vector);
            } else {
                // Field vectors: the vertical part is coded in field lines and kept in
                // frame lines, predicted from half the frame prediction.
                for (size_t field = 0; field < 2; ++field) {
                    MotionVector difference;
                    if (!ReadDifference(bits, state.fcode, difference)) {
                        return Failure(bits, "invalid motion vector code", index);
                    }
                    // Both fields start from the same prediction. A vertical prediction of 7
                    // halves to 3, and with a difference of 2 the field vector becomes 2 * (2 + 3)
                    // = 10.
                    predictor.blocks[field] = {
                        Wrap(prediction.x + difference.x, state.fcode),
                        Wrap(2 * (difference.y + prediction.y / 2), state.fcode)};
                }
                predictor.fieldPredicted = true;
                predictor.fieldAverage = {
                    HalveKeepingLowBit(predictor.blocks[0].x + predictor.blocks[1].x),
                    HalveKeepingLowBit(predictor.blocks[0].y + predictor.blocks[1].y)};
                vector = predictor.fieldAverage;
            }
            record.blockMv.fill(vector);
            record.chromaMv = ChromaVectorFromOne(
                ClampToPictureReach(vector, column, row, columns_, rows, rounding.quarterSample),
                rounding);
        }
        // The texture has no length field, so decoding its code words is the only way to find the
        // next macroblock.
        if (!SkipInterBlocks(bits, cbp)) {
            return Failure(bits, "invalid inter texture", index);
        }
    }
    // The test at the top of the loop catches a shortage one macroblock later, which the last
    // macroblock does not have.
    if (bits.Exhausted()) {
        return "the picture's data ends inside its last macroblock";
    }
    return {};
}
