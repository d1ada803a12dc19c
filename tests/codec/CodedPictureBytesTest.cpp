#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/CodedPictureBytes.h"

namespace {

// A stream of units: a header (VOL, start code 0x20) or a VOP of a type letter, each of
// the given size in bytes with its start code, and ending in a stuffing byte.
struct Unit {
    char kind;  // 'H' for a header, else the VOP's type letter
    size_t size;
};

std::vector<uint8_t> StreamOf(const std::vector<Unit>& units) {
    std::vector<uint8_t> bytes;
    for (const Unit& u : units) {
        bytes.insert(bytes.end(), {0x00, 0x00, 0x01});
        if (u.kind == 'H') {
            bytes.push_back(0x20);
        } else {
            bytes.push_back(0xB6);
            const uint8_t type = u.kind == 'I' ? 0 : u.kind == 'P' ? 1 : u.kind == 'B' ? 2 : 3;
            bytes.push_back(static_cast<uint8_t>(type << 6 | 0x10));
        }
        bytes.resize(bytes.size() + (u.size - (u.kind == 'H' ? 4 : 5)) - 1, 0x55);
        bytes.push_back(0x7F);
    }
    return bytes;
}

TEST(CodedPictureBytes, GivesEachPictureItsOwnBytesInTheOrderADecoderShowsThem) {
    // A header, then I P B B P B in decoding order.
    const std::vector<Unit> units = {{'H', 18}, {'I', 900}, {'P', 300}, {'B', 80},
                                     {'B', 70}, {'P', 250}, {'B', 60}};
    const std::vector<uint8_t> stream = StreamOf(units);
    const auto end = [&units](size_t unit) {
        size_t at = 0;
        for (size_t k = 0; k <= unit; ++k) {
            at += units[k].size;
        }
        return at;
    };
    const struct {
        const char* name;
        // After consuming through the end of each unit named, the picture brought out,
        // if any, and the bytes it should get.
        std::vector<std::pair<size_t, std::string>> steps;
        std::vector<int64_t> expected;
    } cases[] = {
        // Decoding order, as a predicting decoder brings pictures out: the header goes
        // with the I-VOP after it.
        {"decoding order",
         {{1, "I"}, {2, "P"}, {3, "B"}, {4, "B"}, {5, "P"}, {6, "B"}},
         {918, 300, 80, 70, 250, 60}},
        // Display order: a reference picture comes out once the next one has been read.
        {"display order",
         {{1, ""}, {2, "I"}, {3, "B"}, {4, "B"}, {5, "P"}, {6, "B"}, {6, "P"}},
         {918, 80, 70, 300, 60, 250}},
    };
    for (const auto& c : cases) {
        CodedPictureBytes counter;
        std::vector<int64_t> got;
        size_t consumed = 0;
        for (const auto& [unit, shown] : c.steps) {
            // The decoder leaves a VOP's last byte to the next call, which the bytes
            // ahead still give to the VOP.
            const size_t upTo =
                std::min(end(unit) - (unit + 1 < units.size() ? 1 : 0), stream.size());
            if (upTo > consumed) {
                counter.Consumed(stream.data() + consumed, upTo - consumed, stream.data() + upTo,
                                 stream.size() - upTo);
                consumed = upTo;
            }
            if (!shown.empty()) {
                got.push_back(counter.TakeFor(shown[0]));
            }
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(CodedPictureBytes, APictureWithNothingReadForItGetsNoBytes) {
    CodedPictureBytes counter;
    EXPECT_EQ(counter.TakeFor('P'), 0);
    const std::vector<uint8_t> stream = StreamOf({{'I', 40}});
    counter.Consumed(stream.data(), stream.size(), nullptr, 0);
    EXPECT_EQ(counter.TakeFor('B'), 0);
    EXPECT_EQ(counter.TakeFor('I'), 40);
    EXPECT_EQ(counter.TakeFor('I'), 0);
}

}  // namespace
