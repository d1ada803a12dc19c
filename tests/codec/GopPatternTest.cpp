/*
 * Checks how a text becomes a fixed-size table of picture types and how an encoder run steps
 * through that table. Helpers turn both the table and the forced sequence into letters, so that
 * each expectation reads like the pattern text itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/GopPattern.h"

namespace {

std::string Letters(const GopPattern& pattern) {
    std::string letters;
    for (const int32_t entry : pattern) {
        // Entries 1 to 4 index I, P, B and S; the leading blank only fills index 0. Empty entries
        // show as a dot.
        letters += entry == kGopEmptyEntry ? '.' : " IPBS"[entry];
    }
    return letters;
}

std::string ForcedSequence(const GopPattern& pattern, int32_t length, int pictures) {
    std::string letters;
    int32_t position = 0;
    for (int picture = 0; picture < pictures; ++picture) {
        // Type 0 prints as A, meaning no type is forced. The call also advances position, which
        // carries the state from one picture to the next.
        letters += "AIPBS"[NextForcedPictureType(pattern, length, position)];
    }
    return letters;
}

struct ParseCase {
    const char* text;
    int32_t count;
    const char* expected;
};

TEST(GopPatternTest, ParsesTextsWithTheirCounts) {
    // Count 0 takes the text's own length, a negative count gives an empty table, and other counts
    // pad with I: 12 letters with count 15 gain three. Unknown letters also become I, and nothing
    // goes beyond 20 entries.
    const std::vector<ParseCase> cases = {
        {"IBBPBBPBBPBB", 0, "IBBPBBPBBPBB........"},
        {"IBBPBBPBBPBB", 4, "IBBP................"},
        {"IBBPBBPBBPBB", 15, "IBBPBBPBBPBBIII....."},
        {"ipbs", 0, "IPBS................"},
        {"IPBPXPZP", 0, "IPBPIPIP............"},
        {"IPPPPPPPPPPPPPPPPPPPPPPPB", 0, "IPPPPPPPPPPPPPPPPPPP"},
        {"IPB", 40, "IPBIIIIIIIIIIIIIIIII"},
        {"IPB", -1, "...................."},
        {"", 0, "...................."},
        {"", 2, "II.................."},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(Letters(ParseGopPattern(c.text, c.count)), c.expected)
            << c.text << " with count " << c.count;
    }
}

TEST(GopPatternTest, PositiveLengthCyclesThroughItsEntries) {
    const GopPattern pattern = ParseGopPattern("IBBPIPPP", 8);
    EXPECT_EQ(ForcedSequence(pattern, 4, 9), "IBBPIBBPI");
}

TEST(GopPatternTest, LengthZeroRepeatsFromTheSecondEntry) {
    const GopPattern pattern = ParseGopPattern("IBBPBBPBBPBB", 0);
    EXPECT_EQ(ForcedSequence(pattern, 0, 18), "IBBPBBPBBPBBBBPBBP");
    EXPECT_EQ(ForcedSequence(ParseGopPattern("IBBP", 0), 0, 10), "IBBPBBPBBP");
}

TEST(GopPatternTest, EmptyPatternLeavesEveryChoiceToTheLibrary) {
    EXPECT_EQ(ForcedSequence(EmptyGopPattern(), 0, 5), "AAAAA");
}

TEST(GopPatternTest, FullPatternWithLengthZeroNeverReadsPastItsLastEntry) {
    const GopPattern pattern = ParseGopPattern("IPPPPPPPPPPPPPPPPPPB", 0);
    int32_t position = 0;
    std::string letters;
    for (int picture = 0; picture < 45; ++picture) {
        letters += "AIPBS"[NextForcedPictureType(pattern, 0, position)];
        ASSERT_GE(position, 1);
        ASSERT_LE(position, kGopPatternEntries);
    }
    const std::string repetition = "PPPPPPPPPPPPPPPPPPB";
    // 45 pictures are the 20 entries, one repetition of 19 and the first 6 of the next.
    EXPECT_EQ(letters, "IPPPPPPPPPPPPPPPPPPB" + repetition + repetition.substr(0, 6));
}

TEST(GopPatternTest, EntryWithoutPictureTypeIsNotForced) {
    // A single-letter pattern has no second entry to restart at.
    EXPECT_EQ(ForcedSequence(ParseGopPattern("I", 0), 0, 4), "IAAA");
    // Lengths beyond the pattern's entries stay inside it.
    EXPECT_EQ(ForcedSequence(ParseGopPattern("IP", 2), 25, 4), "IPAA");
}

}  // namespace
