// Region mode (motion preparation 4) on a real stream, with side files written the way a
// segmentation program writes them. A block of the region file, for a 176 x 144 picture
// whose background stands still and whose square of 32 x 32 samples moves 4 samples left:
//
//   3,                      <- the region count: regions 1 and 2 follow
//   0, 0, 2, 24320,         <- region 1: vector (0, 0) in half samples, class 2
//                              (background), area
//   8, 0, 1, 1024,          <- region 2: vector (8, 0), class 1, area
//   idx: 1, num: 176,       <- label row 0: 176 samples of region 1
//   ...
//   idx: 1, num: 64, idx: 2, num: 32, idx: 1, num: 80,   <- a row through the square
//   ...                     (144 label rows in all)
//
// The background file holds one raw 4:2:0 picture per predicted picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "codec/CodecRoundTrip.h"
#include "codec/DecoderEntry.h"
#include "codec/GopPattern.h"
#include "codec/SyntheticSequence.h"
#include "prediction/PredictionEngine.h"
#include "prediction/RegionSideFolder.h"

namespace {

constexpr FrameGeometry kQcif{176, 144};
constexpr int32_t kBlocks = 6;

// Block k moves the square by k + 1 samples to the left.
std::string RegionFile() {
    std::string text;
    for (int32_t k = 0; k < kBlocks; ++k) {
        text += RegionBlock({{0, 0, 2, 176 * 144 - 32 * 32}, {2 * (k + 1), 0, 1, 32 * 32}},
                            SquareRows(kQcif.width, kQcif.height, 64, 48, 32));
    }
    return text;
}

std::vector<uint8_t> Encode(const char* pattern) {
    XvidEncoderParams params = ParamsFor(kQcif);
    params.gopMode = 1;
    params.gopPatterns[0] = ParseGopPattern(pattern, 0);
    const EncodedStream stream = EncodeSequence(params, MakeMovingSequence(kQcif, 6));
    EXPECT_TRUE(stream.started);
    return stream.bytes;
}

std::vector<uint8_t> Picture(const DecodedStream& decoded, int32_t index) {
    const std::ptrdiff_t bytes = kQcif.frameSize();
    const auto at = decoded.pictures.begin() + index * bytes;
    return {at, at + bytes};
}

class RegionDecodingTest : public testing::Test {
protected:
    RegionDecodingTest() {
        folder_.WriteRegionFile(RegionFile());
        folder_.WriteBackground(
            std::vector<uint8_t>(static_cast<size_t>(kQcif.frameSize() * kBlocks), 128));
        settings_.predictionMode = 1;
        settings_.framesAhead = 1;
        settings_.mvAlgorithm = MvRegionFiles;
        settings_.sequenceFolder = folder_.path();
        files_.Open(folder_.path());
    }

    // What the engine predicts from a plainly decoded picture with the next block of the
    // test's own copy of the side files.
    std::vector<uint8_t> Expected(const std::vector<uint8_t>& decoded) {
        MotionHistory history;
        PredictionEngine engine(11, 9, kQcif.width, kQcif.height, settings_.Prediction(), history);
        engine.UseRegionSideFiles(&files_, folder_.path());
        const uint8_t* y = decoded.data();
        engine.Predict({{y, kQcif.width},
                        {y + kQcif.uOffset(), kQcif.width / 2},
                        {y + kQcif.vOffset(), kQcif.width / 2}},
                       {}, nullptr);
        std::vector<uint8_t> out(decoded.size());
        engine.CopyPredictedI420(out);
        return out;
    }

    RegionSideFolder folder_;
    RegionSideFiles files_;
    XvidSettings settings_;
};

TEST_F(RegionDecodingTest, EveryPVopIsPredictedFromTheNextBlockAndDecodersReadOn) {
    const std::vector<uint8_t> stream = Encode("IPPPPP");
    const DecodedStream plain = DecodeStream(stream);
    ASSERT_EQ(plain.count, 6);

    // The first decoder opens the files at its second VOP and stops after three pictures.
    const DecodedStream first = DecodeStream(stream, &settings_, 3);
    ASSERT_EQ(first.count, 3);
    EXPECT_EQ(Picture(first, 0), Picture(plain, 0));
    for (int32_t k = 1; k < 3; ++k) {
        const std::vector<uint8_t> predicted = Picture(first, k);
        EXPECT_EQ(predicted, Expected(Picture(plain, k))) << k;
        EXPECT_NE(predicted, Picture(plain, k)) << k;
    }
    EXPECT_TRUE(first.regionProblems.empty());

    // A stream whose second VOP is an I-VOP opens nothing: its decoder reads on with
    // block 2.
    const std::vector<uint8_t> twoIntra = Encode("IIPPPP");
    const DecodedStream plainTwo = DecodeStream(twoIntra);
    const DecodedStream second = DecodeStream(twoIntra, &settings_);
    ASSERT_EQ(second.count, 6);
    for (int32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(Picture(second, k), k < 2 ? Picture(plainTwo, k) : Expected(Picture(plainTwo, k)))
            << k;
    }
    // Four P-VOPs read blocks 2 to 5, the last of the file.
    EXPECT_TRUE(second.regionProblems.empty());

    // The next stream opens the files anew at its second VOP.
    const DecodedStream again = DecodeStream(stream, &settings_, 2);
    files_.Open(folder_.path());
    EXPECT_EQ(Picture(again, 1), Expected(Picture(plain, 1)));
}

TEST_F(RegionDecodingTest, ADamagedBlockCostsOnePictureAndTheLogIsTold) {
    std::string damaged = RegionFile();
    // Block 1's second label row gets a label that does not fit a byte. Blocks take 147
    // lines, so that row is line 147 + 5, after the count, two regions and row 0.
    constexpr int32_t kBlockLines = 1 + 2 + 144;
    const size_t block = damaged.find("3,\n", 1);
    const size_t row = damaged.find("idx: 1, num: 176,", damaged.find("idx", block) + 3);
    damaged.replace(row, 6, "idx: 999");
    folder_.WriteRegionFile(damaged);
    files_.Open(folder_.path());

    const std::vector<uint8_t> stream = Encode("IPPPPP");
    const DecodedStream plain = DecodeStream(stream);
    const DecodedStream decoded = DecodeStream(stream, &settings_);
    ASSERT_EQ(decoded.count, 6);
    for (int32_t k = 1; k < 6; ++k) {
        const std::vector<uint8_t> expected = Expected(Picture(plain, k));
        EXPECT_EQ(Picture(decoded, k), k == 2 ? Picture(plain, k) : expected) << k;
    }
    ASSERT_EQ(decoded.regionProblems.size(), 2u);
    const std::string& told = decoded.regionProblems[0];
    EXPECT_NE(told.find(RegionSideFiles::RegionPath(folder_.path()) + " line " +
                        std::to_string(kBlockLines + 5) + ": label 999"),
              std::string::npos)
        << told;
    EXPECT_EQ(decoded.regionProblems[1],
              "1 of the 5 P-VOPs went out as decoded and 4 were predicted from the side files");
    EXPECT_FALSE(decoded.region.PredictedNone());
}

TEST_F(RegionDecodingTest, WithoutSideFilesThePicturesGoOutAsDecoded) {
    settings_.sequenceFolder = folder_.path() + "/nothing-here";
    const std::vector<uint8_t> stream = Encode("IPPPPP");
    const DecodedStream plain = DecodeStream(stream);
    const DecodedStream decoded = DecodeStream(stream, &settings_);
    EXPECT_EQ(decoded.pictures, plain.pictures);
    ASSERT_EQ(decoded.regionProblems.size(), 4u);
    EXPECT_NE(decoded.regionProblems[0].find("nothing-here/c2f_seg/RegMVInfo.txt"),
              std::string::npos);
    EXPECT_EQ(decoded.regionProblems[3],
              "5 of the 5 P-VOPs went out as decoded and 0 were predicted from the side files");
    EXPECT_TRUE(decoded.region.PredictedNone());
    EXPECT_EQ(decoded.region.sequenceFolder, folder_.path() + "/nothing-here");
}

TEST_F(RegionDecodingTest, AMissingBackgroundFileIsToldAndChangesNothing) {
    const std::vector<uint8_t> stream = Encode("IPPPPP");
    const DecodedStream with = DecodeStream(stream, &settings_);
    std::filesystem::remove(RegionSideFiles::BackgroundPath(folder_.path()));
    const DecodedStream without = DecodeStream(stream, &settings_);
    EXPECT_EQ(without.pictures, with.pictures);
    ASSERT_EQ(without.regionProblems.size(), 1u);
    EXPECT_NE(without.regionProblems[0].find("cannot open the side file " +
                                             RegionSideFiles::BackgroundPath(folder_.path())),
              std::string::npos)
        << without.regionProblems[0];
}

}  // namespace
