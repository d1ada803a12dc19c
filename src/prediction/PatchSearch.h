#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The search for the reference patch that best continues the samples around a hole (the
// template). Candidates come in rows of sixteen side by side, lane i starting i samples
// to the right of the row's first; a candidate costs the sum of the squared differences
// between each template sample and the reference sample at that sample's offset from
// the candidate.
//
// Use: Start with the template's size, write every sample's value and offset into the
// room it returns, then call Best. The constructor reserves room for templates of up to
// capacity samples, so that a search allocates nothing. Costs are summed in 32 bits, so a
// template holds at most kMaxSamples samples.
class PatchSearch {
public:
    static constexpr int32_t kLanes = 16;
    // 66 000 squares of 255 stay below the largest cost, which marks the lanes that may
    // not be chosen.
    static constexpr int32_t kMaxSamples = 66000;

    // How the costs of a row of candidates are summed: with the processor's 32-byte
    // vectors where it has them, else in portable code the compiler vectorises. Both give
    // the same costs; the choice only changes the speed.
    enum class Kernel { kPortable, kAvx2 };
    static bool Supported(Kernel kernel);
    static Kernel Fastest();

    struct Match {
        bool found = false;
        // Counted from the first row searched.
        int32_t row = 0;
        int32_t lane = 0;
    };

    explicit PatchSearch(int32_t capacity, Kernel kernel = Fastest());

    struct Room {
        std::span<uint8_t> values;
        std::span<ptrdiff_t> offsets;
    };
    Room Start(int32_t count);
    // Weighs `rows` rows of candidates, the first starting at firstRow and each further
    // one a stride below; lanes outside lowLane to highLane are never chosen. Returns
    // the cheapest candidate, the first in row-then-lane order among equals. Every load
    // reads the sixteen samples from a candidate's lane 0 at a template offset.
    Match Best(const uint8_t* firstRow, ptrdiff_t stride, int32_t rows, int32_t lowLane,
               int32_t highLane);

private:
    Kernel kernel_;
    int32_t count_ = 0;
    std::vector<uint8_t> values_;
    std::vector<ptrdiff_t> offsets_;
    std::vector<uint32_t> pairs_;
    std::vector<uint16_t> valueLanes_;
};
