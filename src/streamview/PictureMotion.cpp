/*
 * Turns one coded P-VOP into per-macroblock motion, and that motion into arrows for drawing.
 * ReadPictureMotion checks the index, gives a fresh reader the layer headers and then the VOP's
 * bytes, and copies the result out. MotionArrows works from that copy alone and lets ClassOfMode
 * decide how many vectors a macroblock contributes. No state passes from one call to the next, so
 * VOPs may be read in any order.
 */
#include "streamview/PictureMotion.h"

#include "codec/motion/CCodedMotionReader.h"

PictureMotion ReadPictureMotion(std::span<const uint8_t> stream, const StreamPictureIndex& index,
                                int32_t vop) {
    PictureMotion motion;
    if (vop < 0 || static_cast<size_t>(vop) >= index.vops().size()) {
        return motion;
    }
    const IndexedVop& coded = index.vops()[static_cast<size_t>(vop)];
    // A VOP whose header was not read goes on whatever its recorded type, so that the reader
    // decides and a reason can be given below.
    if (coded.type != VopType::P && coded.headerRead) {
        return motion;
    }
    CCodedMotionReader reader;
    if (coded.layer >= 0) {
        const IndexedLayer& layer = index.layers()[static_cast<size_t>(coded.layer)];
        reader.Read(stream.data() + layer.headersOffset,
                    static_cast<size_t>(layer.headersEnd - layer.headersOffset));
    }
    const CodedMotionResult result =
        reader.Read(stream.data() + coded.offset, static_cast<size_t>(coded.bytes));
    if (result.vopType != VopType::P) {
        motion.skipReason = coded.headerRead ? std::string() : "the VOP header is damaged";
        return motion;
    }
    motion.mbWidth = result.mbWidth;
    motion.mbHeight = result.mbHeight;
    // Layer() is asked only once HasLayer() holds, as a VOP with a negative layer index reaches
    // the reader without headers.
    motion.quarterSample = reader.HasLayer() && reader.Layer().quarterSample;
    motion.macroblocks.assign(result.motion.begin(), result.motion.end());
    motion.skipReason = result.skipReason;
    // Keeps the rule that a P-VOP without macroblocks carries a reason, even when the reader gave
    // none.
    if (!motion.read() && motion.skipReason.empty()) {
        motion.skipReason = "no motion was read for this P-VOP";
    }
    return motion;
}

MotionModeClass ClassOfMode(int32_t mode) {
    if (IsIntraMode(mode)) {
        return MotionModeClass::Intra;
    }
    if (mode == kModeNotCoded) {
        return MotionModeClass::NotCoded;
    }
    return mode == kModeInter4V ? MotionModeClass::FourVectors : MotionModeClass::Inter;
}

std::vector<MotionArrow> MotionArrows(const PictureMotion& motion) {
    std::vector<MotionArrow> arrows;
    if (!motion.read()) {
        return arrows;
    }
    // A stored 6 is 1.5 samples in quarter units and 3 samples in half units.
    const double unit = motion.quarterSample ? 0.25 : 0.5;
    const auto add = [&](double x, double y, MotionVector v) {
        if (v.x != 0 || v.y != 0) {
            arrows.push_back({x, y, v.x * unit, v.y * unit});
        }
    };
    for (int32_t row = 0; row < motion.mbHeight; ++row) {
        for (int32_t column = 0; column < motion.mbWidth; ++column) {
            const MacroblockMotion& mb =
                motion.macroblocks[static_cast<size_t>(row) * static_cast<size_t>(motion.mbWidth) +
                                   static_cast<size_t>(column)];
            const double left = 16.0 * column;
            const double top = 16.0 * row;
            switch (ClassOfMode(mb.mode)) {
                case MotionModeClass::Inter:
                    add(left + 8, top + 8, mb.blockMv[0]);
                    break;
                case MotionModeClass::FourVectors:
                    // Blocks in the order top-left, top-right, bottom-left, bottom-right.
                    for (size_t block = 0; block < 4; ++block) {
                        // Block 3 of the macroblock in column 2, row 1 starts its arrow at (32 + 4
                        // + 8, 16 + 4 + 8) = (44, 28).
                        const double right = block % 2 == 1 ? 8 : 0;
                        const double below = block >= 2 ? 8 : 0;
                        add(left + 4 + right, top + 4 + below, mb.blockMv[block]);
                    }
                    break;
                case MotionModeClass::Intra:
                case MotionModeClass::NotCoded:
                    break;
            }
        }
    }
    return arrows;
}
