/*
 * Checks how region mode's two side files are read: text blocks of regions and label rows, and
 * pictures of background samples. Most tests hand text to a ReadFixture, which reads one block per
 * call from memory, so a second call shows where the first one left the file. The tests of Open
 * and ReadBackground use real files in a RegionSideFolder instead, and the last test runs damaged
 * seeds through the fuzz entry. Reads answer nullopt on success and a text naming the problem
 * otherwise.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "RegionReaderFuzzEntry.h"
#include "RegionSideFolder.h"
#include "prediction/RegionSideFiles.h"

namespace {

constexpr int32_t kWidth = 16;
constexpr int32_t kHeight = 2;

// A region file in memory with the labels plane it is read into.
struct ReadFixture {
    explicit ReadFixture(const std::string& text, int32_t width = kWidth)
        : bytes(text), labels(width, 16, 8) {
        file = std::make_unique<RegionTextFile>(fmemopen(bytes.data(), bytes.size(), "rb"),
                                                "RegMVInfo.txt");
        // The fill reaches the margins too, so a sample the read never wrote, inside or outside
        // the picture, still shows 0xEE.
        labels.FillAll(0xEE);
    }

    // Goes on from where the last call stopped in the file and reuses the same table and labels,
    // so a test must look at one block's results before it reads the next.
    std::optional<std::string> Read(int32_t width = kWidth, int32_t height = kHeight) {
        return ReadRegionBlock(*file, width, height, table, labels);
    }
    // Built with an explicit length, so a label 0 does not end the string; the margins are left
    // out.
    std::string Row(int32_t y, int32_t width = kWidth) const {
        return {reinterpret_cast<const char*>(labels.Row(y)), static_cast<size_t>(width)};
    }

    // fmemopen reads this buffer in place, so it must stay unchanged while the file is in use.
    // Declared before the file, it is destroyed after it.
    std::string bytes;
    std::unique_ptr<RegionTextFile> file;
    RegionTable table;
    PaddedPlane labels;
};

// Gives the expected row as raw bytes, in the form Row() returns: {{0, 3}, {255, 13}} becomes
// three zero bytes and thirteen 0xFF bytes.
std::string Labels(std::initializer_list<std::pair<int, int>> runs) {
    std::string row;
    for (const auto& [label, length] : runs) {
        row.append(static_cast<size_t>(length), static_cast<char>(label));
    }
    return row;
}

// Five lines: the count 3, two region lines and two label rows. The areas 24 and 8 differ from the
// 28 and 4 samples the rows give the labels, so a test can tell an area read from the line from
// one counted in the rows.
const std::string kGoodBlock = RegionBlock({{4, -2, 2, 24}, {-6, 0, 1, 8}},
                                           {LabelRow({{1, 12}, {2, 4}}), LabelRow({{1, 16}})});

TEST(RegionSideFiles, ReadsTheRegionsAndLaysTheRunsIntoTheRows) {
    ReadFixture f(kGoodBlock);
    ASSERT_EQ(f.Read(), std::nullopt);
    // Region 0 has no line but is counted: two region lines give 3, and the first line lands in
    // regions[1].
    EXPECT_EQ(f.table.regionCount, 3);
    EXPECT_EQ(f.table.RegionEnd(), 3);
    const RegionRecord& first = f.table.regions[1];
    EXPECT_EQ(first.motion, (MotionVector{4, -2}));
    EXPECT_EQ(first.regionClass, 2);
    EXPECT_EQ(first.area, 24);
    EXPECT_EQ(f.table.regions[2].motion, (MotionVector{-6, 0}));
    EXPECT_EQ(f.Row(0), Labels({{1, 12}, {2, 4}}));
    EXPECT_EQ(f.Row(1), Labels({{1, 16}}));
    // The margins stay untouched.
    EXPECT_EQ(f.labels.At(-1, 0), 0xEE);
    EXPECT_EQ(f.labels.At(kWidth, 0), 0xEE);
}

TEST(RegionSideFiles, LabelRowsFollowTheFormatsLooseWhiteSpaceAndSigns) {
    // Runs past the width are cut at it, a row stopping short leaves label 0, items are
    // found by "idx" anywhere after the previous one, white space and signs are taken as
    // sscanf takes them, and labels run from 0 to 255 inclusive.
    const std::string text =
        "  +2 ,\n"
        "\t-4,+6,  1,\t16, trailing words\n"
        "idx:3,num:  10, junk idx:  +4, num: 99,\r\n"
        "idx: 0, num: 3,idx: 255, num: 13,\n";
    ReadFixture f(text);
    ASSERT_EQ(f.Read(), std::nullopt);
    EXPECT_EQ(f.table.regionCount, 2);
    EXPECT_EQ(f.table.regions[1].motion, (MotionVector{-4, 6}));
    // 10 samples of label 3 leave 6 of the 16, so only 6 of the second run's 99 are laid.
    EXPECT_EQ(f.Row(0), Labels({{3, 10}, {4, 6}}));
    EXPECT_EQ(f.Row(1), Labels({{0, 3}, {255, 13}}));
    // A row whose runs stop short of the width leaves the rest label 0.
    ReadFixture g("1,\nidx: 5, num: 3,\nidx: 7, num: 16,\n");
    ASSERT_EQ(g.Read(), std::nullopt);
    EXPECT_EQ(g.Row(0), Labels({{5, 3}, {0, 13}}));
}

TEST(RegionSideFiles, ALineLongerThanAnyFixedBufferIsReadWhole) {
    // A fragmented segmentation: 700 runs of one sample need about 12000 characters.
    constexpr int32_t kWide = 700;
    // Labels alternate 1, 2 from column 0, so column 699 holds 2.
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (int32_t x = 0; x < kWide; ++x) {
        runs.emplace_back(1 + x % 2, 1);
    }
    const std::string row = LabelRow(runs);
    ASSERT_GT(row.size(), 10000u);
    // The long row comes first in one block and last in the next: a row read in pieces would shift
    // the rows after it, and the second Read would miss its count line.
    ReadFixture f(RegionBlock({{0, 0, 2, kWide}, {2, 0, 1, kWide}}, {row, LabelRow({{2, kWide}})}) +
                      RegionBlock({{0, 0, 2, kWide}}, {LabelRow({{1, kWide}}), row}),
                  kWide);
    ASSERT_EQ(f.Read(kWide), std::nullopt);
    EXPECT_EQ(f.labels.At(0, 0), 1);
    EXPECT_EQ(f.labels.At(kWide - 1, 0), 2);
    EXPECT_EQ(f.Row(1, kWide), std::string(kWide, '\2'));
    ASSERT_EQ(f.Read(kWide), std::nullopt);
    EXPECT_EQ(f.table.regionCount, 2);
    EXPECT_EQ(f.Row(0, kWide), std::string(kWide, '\1'));
}

TEST(RegionSideFiles, ABrokenBlockCostsItselfOnlyAndNamesItsLine) {
    const std::string good = kGoodBlock;
    // Every broken text still holds its count line, the region lines that count calls for and two
    // label rows, so the good block starts right after it. Columns count from 1: "idx: 1, num: 4,
    // " is 16 characters, which puts the item with label 256 at column 17.
    const struct {
        std::string broken;
        const char* says;
    } cases[] = {
        {"0,\n" + LabelRow({{1, 16}}) + LabelRow({{1, 16}}),
         "line 1: the region count 0 is below 1"},
        {"2,\n4, 0, 1\n" + LabelRow({{1, 16}}) + LabelRow({{1, 16}}), "line 2: a region line"},
        {"2,\n4, 0, 1, 5,\n" + LabelRow({{1, 16}}) + " idx: 1, num: 16,\n",
         "line 4: the label row does not start"},
        {"1,\n" + LabelRow({{1, 16}}) + "idx: 1, num 16,\n", "line 3: the item at column 1"},
        {"1,\nidx: 1, num: 4, idx: 256, num: 12,\n" + LabelRow({{1, 16}}),
         "line 2: label 256 at column 17 lies outside 0 to 255"},
        {"1,\nidx: -1, num: 16,\n" + LabelRow({{1, 16}}), "label -1"},
        {"1,\nidx: 1, num: -3, idx: 1, num: 20,\n" + LabelRow({{1, 16}}), "run length -3"},
        {"2,\n4, 0, 1, 99999999999,\n" + LabelRow({{1, 16}}) + LabelRow({{1, 16}}),
         "line 2: a region line"},
    };
    for (const auto& c : cases) {
        ReadFixture f(c.broken + good);
        const std::optional<std::string> problem = f.Read();
        ASSERT_TRUE(problem.has_value()) << c.says;
        EXPECT_NE(problem->find("RegMVInfo.txt"), std::string::npos) << *problem;
        EXPECT_NE(problem->find(c.says), std::string::npos) << *problem;
        EXPECT_EQ(f.Read(), std::nullopt) << c.says;
        EXPECT_EQ(f.table.regionCount, 3) << c.says;
        EXPECT_EQ(f.Row(0), Labels({{1, 12}, {2, 4}})) << c.says;
    }
}

TEST(RegionSideFiles, AfterACountThatDoesNotParseNoBlockIsFound) {
    // The count says how many region lines to pass over. Without it the end of the block is
    // unknown, so the second read refuses too, although a good block follows.
    ReadFixture f("two,\n" + kGoodBlock);
    const auto first = f.Read();
    ASSERT_TRUE(first.has_value());
    EXPECT_NE(first->find("line 1: the region count does not parse"), std::string::npos);
    const auto second = f.Read();
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(second->find("no block can be found"), std::string::npos);
}

TEST(RegionSideFiles, ABlockEndingEarlyOrMissingIsAProblem) {
    // A count of 3 calls for two region lines and the file has one. The next fixture has one label
    // row where kHeight asks for two.
    ReadFixture cut("3,\n1, 1, 2, 5,\n");
    EXPECT_NE(cut.Read().value_or("").find("ends in the region lines"), std::string::npos);
    ReadFixture rows("1,\n" + LabelRow({{1, 16}}));
    EXPECT_NE(rows.Read().value_or("").find("ends in the label rows"), std::string::npos);
    ReadFixture past(kGoodBlock);
    ASSERT_EQ(past.Read(), std::nullopt);
    EXPECT_NE(past.Read().value_or("").find("ends after line 5"), std::string::npos);
}

TEST(RegionSideFiles, RegionsBeyondTheTableAreSkippedAndTheNextBlockIsFound) {
    std::vector<RegionLine> many;
    for (int32_t j = 1; j <= 120; ++j) {
        many.push_back({j, -j, 1, 1});
    }
    ReadFixture f(RegionBlock(many, {LabelRow({{99, 8}, {100, 8}}), LabelRow({{1, 16}})}) +
                  kGoodBlock);
    ASSERT_EQ(f.Read(), std::nullopt);
    // The count stays as the file states it, 120 lines plus region 0, while RegionEnd stops at the
    // table's size; indexing regions up to regionCount would run past the table.
    EXPECT_EQ(f.table.regionCount, 121);
    EXPECT_EQ(f.table.RegionEnd(), kRegionTableEntries);
    EXPECT_EQ(f.table.regions[99].motion, (MotionVector{99, -99}));
    ASSERT_EQ(f.Read(), std::nullopt);
    EXPECT_EQ(f.table.regionCount, 3);
}

TEST(RegionSideFiles, OpenReadsBothFilesOfTheFolderAndSaysWhichAreMissing) {
    RegionSideFolder folder;
    RegionSideFiles files;
    const std::vector<std::string> problems = files.Open(folder.path());
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find(folder.path() + "/c2f_seg/RegMVInfo.txt"), std::string::npos);
    EXPECT_NE(problems[1].find(folder.path() + "/colorSeg/img_background.yuv"), std::string::npos);

    folder.WriteRegionFile(kGoodBlock);
    folder.WriteBackground(std::vector<uint8_t>(kWidth * kHeight * 3 / 2, 7));
    // Research data is often read-only; reading asks for no more.
    std::filesystem::permissions(RegionSideFiles::RegionPath(folder.path()),
                                 std::filesystem::perms::owner_read);
    EXPECT_TRUE(files.Open(folder.path()).empty());
    RegionTable table;
    PaddedPlane labels(kWidth, 16, 8);
    EXPECT_EQ(files.ReadBlock(kWidth, kHeight, table, labels), std::nullopt);
    PaddedPicture background(kWidth, 16, 8);
    EXPECT_EQ(files.ReadBackground(kWidth, kHeight, background), std::nullopt);
    // The V plane is 8 x 1 here, so this is the last of the picture's 48 bytes; the read after it
    // finds no second picture.
    EXPECT_EQ(background.v.At(kWidth / 2 - 1, 0), 7);
    EXPECT_TRUE(files.ReadBackground(kWidth, kHeight, background).has_value());
}

TEST(RegionSideFiles, ABackgroundFileEndingInsideAPictureSaysSoWhereverItIsCut) {
    // A picture is 32 luma bytes, 8 of U and 8 of V. The last case leaves 32 + 8 = 40 of these 48,
    // so the file is 88 bytes and stops just before V.
    constexpr int32_t kLuma = kWidth * kHeight;
    const struct {
        int32_t left;  // bytes of the second picture in the file
        const char* says;
    } cases[] = {
        {0, "holds no further background picture"},
        {3, "ends within a background picture"},
        // At the boundary of a row, of the luma plane, and of the U plane.
        {kWidth, "ends within a background picture"},
        {kLuma, "ends within a background picture"},
        {kLuma + kLuma / 4, "ends within a background picture"},
    };
    for (const auto& c : cases) {
        RegionSideFolder folder;
        folder.WriteRegionFile(kGoodBlock);
        folder.WriteBackground(
            std::vector<uint8_t>(static_cast<size_t>(kLuma * 3 / 2 + c.left), 7));
        RegionSideFiles files;
        ASSERT_TRUE(files.Open(folder.path()).empty());
        PaddedPicture background(kWidth, 16, 8);
        ASSERT_EQ(files.ReadBackground(kWidth, kHeight, background), std::nullopt) << c.left;
        const std::optional<std::string> second = files.ReadBackground(kWidth, kHeight, background);
        ASSERT_TRUE(second.has_value()) << c.left;
        EXPECT_EQ(*second, RegionSideFiles::BackgroundPath(folder.path()) + " " + c.says) << c.left;
        // Once ended, the file has no picture left to give.
        EXPECT_EQ(files.ReadBackground(kWidth, kHeight, background).value_or(""),
                  RegionSideFiles::BackgroundPath(folder.path()) +
                      " holds no further background picture");
    }
}

// A short run of the fuzz target's entry over its seeds and damaged copies of them; the
// entry aborts on a broken promise and the sanitizer builds catch any stray access.
TEST(RegionSideFiles, DamagedSeedsKeepRegionModeSound) {
    int32_t used = 0;
    int32_t unpredicted = 0;
    // A fixed start makes the numbers repeat, but they run on from seed to seed and directory
    // order is unspecified, so the damage done to one seed can differ between machines.
    uint32_t state = 12345;
    for (const auto& entry : std::filesystem::directory_iterator(REGION_SEED_CORPUS)) {
        std::string seed(static_cast<size_t>(std::filesystem::file_size(entry.path())), '\0');
        std::ifstream(entry.path(), std::ios::binary)
            .read(seed.data(), static_cast<std::streamsize>(seed.size()));
        for (int32_t round = 0; round < 200; ++round) {
            std::string damaged = seed;
            for (int32_t k = 0; k < 1 + round % 4; ++k) {
                state = state * 1103515245u + 12345u;
                const size_t at = (state >> 8) % damaged.size();
                // Replacements come from 21 characters the format is written in, indices 0 to 20,
                // which keeps the damaged files close to the format.
                damaged[at] = static_cast<char>(" ,:-0123456789idxnum\n"[(state >> 3) % 21]);
            }
            const RegionReadSummary summary = PredictFromAnyRegionFile(
                reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size());
            used += summary.blocksUsed;
            unpredicted += summary.picturesUnpredicted;
        }
    }
    // Guards against a run in which every damaged file is turned away at once and nothing is
    // predicted.
    EXPECT_GT(used, 100);
    EXPECT_GT(unpredicted, 100);
}

}  // namespace
