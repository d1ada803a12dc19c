/*
 * Checks the motion read from a stream in two ways. The first test formats each macroblock as text
 * and compares it, VOP by VOP, with what the batch program prints for the same bytes written to a
 * temporary file. The second builds a picture of four macroblocks by hand and checks the position
 * and length of the arrows drawn from it.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

#include "streamview/CodedStreams.h"
#include "streamview/PictureMotion.h"
#include "tools/BatchProcess.h"

namespace {

// Macroblocks are stored row by row, so the division gives the row and the remainder the column:
// with 11 columns, index 13 is printed as "mb 1 2". The text has to match the batch output
// character for character.
std::string MacroblockLine(const PictureMotion& motion, size_t index) {
    const MacroblockMotion& mb = motion.macroblocks[index];
    const auto columns = static_cast<size_t>(motion.mbWidth);
    char line[160];
    std::snprintf(line, sizeof line, "mb %zu %zu %d %d %d %d %d %d %d %d %d %d %d", index / columns,
                  index % columns, mb.mode, mb.blockMv[0].x, mb.blockMv[0].y, mb.blockMv[1].x,
                  mb.blockMv[1].y, mb.blockMv[2].x, mb.blockMv[2].y, mb.blockMv[3].x,
                  mb.blockMv[3].y, mb.chromaMv.x, mb.chromaMv.y);
    return line;
}

// The lines `tavelin-batch motion` prints after each VOP's own line, by VOP index.
std::map<int32_t, std::vector<std::string>> BatchMotionLines(const CodedStream& stream) {
    QTemporaryDir folder;
    // Only length bytes are written, so the padding does not become part of the file.
    const QString path = WriteFileIn(folder.path(), "stream.m4v",
                                     QByteArray(reinterpret_cast<const char*>(stream.bytes.data()),
                                                static_cast<qsizetype>(stream.length)));
    const BatchResult run = RunBatch({"motion", path});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    std::map<int32_t, std::vector<std::string>> lines;
    // A line printed ahead of the first "vop " line would be filed under -1 and make the map
    // larger than the index.
    int32_t vop = -1;
    for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith("vop ")) {
            vop = line.section(' ', 1, 1).toInt();
            // The bare lookup creates an empty entry, so a VOP without macroblock lines still
            // counts in size() and is found by at().
            lines[vop];
        } else {
            lines[vop].push_back(line.toStdString());
        }
    }
    return lines;
}

TEST(PictureMotion, EveryPVopsMotionIsWhatTheBatchMotionCommandPrints) {
    for (const CodedStream& stream : CodedStreams()) {
        SCOPED_TRACE(stream.name);
        const std::span<const uint8_t> bytes(stream.bytes.data(), stream.length);
        const StreamPictureIndex index = StreamPictureIndex::Build(bytes);
        const std::map<int32_t, std::vector<std::string>> batch = BatchMotionLines(stream);
        ASSERT_EQ(batch.size(), index.vops().size());
        int32_t pVops = 0;
        for (int32_t vop = 0; vop < static_cast<int32_t>(index.vops().size()); ++vop) {
            const PictureMotion motion = ReadPictureMotion(bytes, index, vop);
            std::vector<std::string> lines;
            for (size_t k = 0; k < motion.macroblocks.size(); ++k) {
                lines.push_back(MacroblockLine(motion, k));
            }
            EXPECT_EQ(lines, batch.at(vop)) << "VOP " << vop;
            pVops += index.vops()[static_cast<size_t>(vop)].type == VopType::P ? 1 : 0;
            EXPECT_EQ(motion.read(), index.vops()[static_cast<size_t>(vop)].type == VopType::P);
        }
        // Keeps the comparison from passing on a stream with hardly any motion to compare.
        EXPECT_GT(pVops, 3);
    }
}

TEST(PictureMotion, ArrowsStartAtBlockCentresAndSpanTheVectorInSamples) {
    PictureMotion motion;
    motion.mbWidth = 2;
    motion.mbHeight = 2;
    motion.macroblocks = {
        {kModeInter, {{{3, -4}, {3, -4}, {3, -4}, {3, -4}}}, {}},
        {kModeInter4V, {{{2, 0}, {0, 0}, {-2, 6}, {8, 8}}}, {}},
        {kModeIntra, {}, {}},
        {kModeNotCoded, {}, {}},
    };
    struct Expected {
        double x, y, dx, dy;
    };
    // In half samples, (3, -4) becomes (1.5, -2) from the centre of the first macroblock, (8, 8).
    // The second macroblock begins at x = 16, so its 8x8 blocks have centres at x = 20 and 28, y =
    // 4 and 12; its block at (28, 4) has a zero vector and gives no arrow.
    const std::vector<Expected> halfSample = {
        {8, 8, 1.5, -2}, {20, 4, 1, 0}, {20, 12, -1, 3}, {28, 12, 4, 4}};
    for (const bool quarter : {false, true}) {
        motion.quarterSample = quarter;
        // In quarter samples the same numbers span half as far, 3 giving 0.75, while the starting
        // points stay.
        const double scale = quarter ? 0.5 : 1.0;
        const std::vector<MotionArrow> arrows = MotionArrows(motion);
        ASSERT_EQ(arrows.size(), halfSample.size()) << "zero, intra and not-coded draw none";
        for (size_t k = 0; k < arrows.size(); ++k) {
            EXPECT_DOUBLE_EQ(arrows[k].x, halfSample[k].x) << k;
            EXPECT_DOUBLE_EQ(arrows[k].y, halfSample[k].y) << k;
            EXPECT_DOUBLE_EQ(arrows[k].dx, halfSample[k].dx * scale) << k;
            EXPECT_DOUBLE_EQ(arrows[k].dy, halfSample[k].dy * scale) << k;
        }
    }
    EXPECT_EQ(ClassOfMode(kModeInterQuant), MotionModeClass::Inter);
    EXPECT_EQ(ClassOfMode(kModeIntraQuant), MotionModeClass::Intra);
}

}  // namespace
