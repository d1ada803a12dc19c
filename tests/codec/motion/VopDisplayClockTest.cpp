#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codec/motion/VopDisplayClock.h"

namespace {

// A VOP in decoding order: its coding type, time stamp and where it must be placed.
struct Vop {
    VopType type;
    int32_t modulo;
    int32_t increment;
    int64_t position;
    int64_t forwardDistance;
};

VideoObjectLayer FixedRateLayer(int32_t resolution, int32_t increment) {
    VideoObjectLayer layer;
    layer.timeIncrementResolution = resolution;
    layer.fixedVopRate = true;
    layer.fixedTimeIncrement = increment;
    return layer;
}

void ExpectPlaced(VopDisplayClock& clock, const std::vector<Vop>& vops) {
    for (size_t k = 0; k < vops.size(); ++k) {
        const Vop& vop = vops[k];
        const VopPlacement placed = clock.Place({vop.type, vop.modulo, vop.increment});
        EXPECT_EQ(placed.position, vop.position) << "VOP " << k;
        EXPECT_EQ(placed.forwardDistance, vop.forwardDistance) << "VOP " << k;
    }
}

TEST(VopDisplayClock, PlacesVopsByTheirTimeStampsAcrossSeconds) {
    using enum VopType;
    const struct {
        const char* name;
        VideoObjectLayer layer;
        std::vector<Vop> vops;
    } cases[] = {
        {"I P P at 25 a second",
         FixedRateLayer(25, 1),
         {{I, 0, 0, 0, 0}, {P, 0, 1, 1, 1}, {P, 0, 2, 2, 1}}},
        // The P-VOP at 1 s + 2 counts its second from the P-VOP before it; the B-VOPs after
        // it count theirs from the time base of the reference shown before them (that
        // P-VOP's, in second 0), so they too code the second they cross into.
        {"I B B P over a second's end",
         FixedRateLayer(25, 1),
         {{I, 0, 21, 0, 0},
          {P, 0, 24, 3, 3},
          {B, 0, 22, 1, 0},
          {B, 0, 23, 2, 0},
          {P, 1, 2, 6, 3},
          {B, 1, 0, 4, 0},
          {B, 1, 1, 5, 0},
          {P, 0, 5, 9, 3}}},
        // 29.97 pictures a second, in increments of 1001.
        {"I B P at 30000/1001",
         FixedRateLayer(30000, 1001),
         {{I, 0, 0, 0, 0}, {P, 0, 2002, 2, 2}, {B, 0, 1001, 1, 0}, {P, 0, 4004, 4, 2}}},
        // A not-coded VOP that repeats its P-VOP's time, as packed streams carry.
        {"packed N-VOP",
         FixedRateLayer(25, 1),
         {{I, 0, 0, 0, 0}, {P, 0, 2, 2, 2}, {B, 0, 1, 1, 0}, {P, 0, 2, 2, 0}, {P, 0, 4, 4, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VopDisplayClock clock;
        clock.StartLayer(c.layer, nullptr, 0);
        ExpectPlaced(clock, c.vops);
    }
}

TEST(VopDisplayClock, AGroupOfVopSetsTheTimeBaseAnew) {
    using enum VopType;
    VopDisplayClock clock;
    clock.StartLayer(FixedRateLayer(25, 1), nullptr, 0);
    ExpectPlaced(clock, {{I, 0, 0, 0, 0}, {P, 0, 24, 24, 24}});
    // The group's time code says 1 s: the I-VOP after it lies at 1 s + 1 without a modulo.
    clock.StartGroup(1);
    ExpectPlaced(clock, {{I, 0, 1, 26, 2}, {P, 0, 2, 27, 1}});
}

// Bits of VOP headers that are not coded (vop_coded 0), each after its start code.
class VopBytes {
public:
    void NotCoded(VopType type, int32_t modulo, uint32_t increment, unsigned incrementBits) {
        Align();
        for (const int byte : {0, 0, 1, 0xB6}) {
            bytes_.push_back(static_cast<uint8_t>(byte));
        }
        Put(static_cast<uint32_t>(type), 2);
        for (int32_t s = 0; s < modulo; ++s) {
            Put(1, 1);
        }
        Put(0, 1);
        Put(1, 1);  // marker
        Put(increment, incrementBits);
        Put(1, 1);  // marker
        Put(0, 1);  // vop_coded
    }
    const std::vector<uint8_t>& Bytes() {
        Align();
        return bytes_;
    }

private:
    void Put(uint32_t value, unsigned count) {
        for (unsigned bit = count; bit-- > 0;) {
            if (used_ % 8 == 0) {
                bytes_.push_back(0);
            }
            bytes_.back() |= static_cast<uint8_t>(((value >> bit) & 1U) << (7 - used_ % 8));
            ++used_;
        }
    }
    void Align() { used_ = (used_ + 7) / 8 * 8; }

    std::vector<uint8_t> bytes_;
    unsigned used_ = 0;
};

TEST(VopDisplayClock, ALayerWithoutFixedRateLearnsAPicturesLengthFromTheVopsAhead) {
    using enum VopType;
    VideoObjectLayer layer;
    layer.timeIncrementResolution = 30000;
    layer.timeIncrementBits = 15;
    layer.fixedVopRate = false;
    // I B B P in increments of 1001: the steps ahead are 3, -2 and 1 pictures.
    VopBytes ahead;
    ahead.NotCoded(I, 0, 0, 15);
    ahead.NotCoded(P, 0, 3003, 15);
    ahead.NotCoded(B, 0, 1001, 15);
    ahead.NotCoded(B, 0, 2002, 15);
    VopDisplayClock clock;
    clock.StartLayer(layer, ahead.Bytes().data(), ahead.Bytes().size());
    EXPECT_EQ(clock.PictureTicks(), 1001);
    ExpectPlaced(clock, {{I, 0, 0, 0, 0}, {P, 0, 3003, 3, 3}, {B, 0, 1001, 1, 0}});
    // The layer header again, before an I-VOP that is all the bytes at hand hold: the
    // length learned stays, and the pictures go on from where they were.
    VopBytes alone;
    alone.NotCoded(I, 0, 6006, 15);
    clock.StartLayer(layer, alone.Bytes().data(), alone.Bytes().size());
    EXPECT_EQ(clock.PictureTicks(), 1001);
    ExpectPlaced(clock, {{I, 0, 6006, 6, 3}});
}

}  // namespace
