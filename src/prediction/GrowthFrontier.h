#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

// Bookkeeping that lets the region growing of the segmentation visit, in each pass, only
// the blocks whose join could come out differently from their last try, in the raster
// order a full pass would visit them:
//  - per segment the blocks next to it (its frontier), since a change of its mean can
//    change their nearest segment. The frontier is kept in two parts: the near one is
//    looked at whenever the segment changes, the far one only when the owner regroups
//    it, having found its blocks too far from the segment for any change to matter
//    (the owner's reasoning, not this class's);
//  - per block that failed to join, the class of its last distance (its ceiling), since
//    with nothing around it changed it joins exactly once the threshold reaches it;
//  - the blocks due in the current pass (taken in raster order, more may be added ahead
//    of the one being visited) and those due in the next.
// The due and class tables number blocks in raster order over the picture; a frontier
// keeps whatever number its owner gives a block. Everything is sized once; the larger
// tables are lent by the owner (LentTables).
class GrowthFrontier {
public:
    // Distances of a nearest segment lie below the join bound of 9999.
    static constexpr int32_t kClasses = 10000;

    // Tables lent by the owner for one segmentation, which other stages use between
    // segmentations: heads and change slots hold an entry per segment number, the class tables
    // one per block.
    struct LentTables {
        std::span<int32_t> heads;
        std::span<int32_t> changeSlots;
        std::span<int32_t> classOf;
        std::span<int32_t> classPrevious;
        std::span<int32_t> classNext;
        // Frontier nodes, a block and the next node of its list, within the capacity the
        // vector has: a block is in at most four frontiers at a time.
        std::vector<std::pair<int32_t, int32_t>>* nodes = nullptr;
    };

    // segments bounds the segment numbers; the tables of the far parts are reserved for
    // that many and filled by each segmentation alone.
    GrowthFrontier(int32_t blocks, int32_t segments);

    // Empties every list for a new segmentation over the lent tables.
    void Reset(const LentTables& tables);

    void StartSegment(int32_t segment) {
        tables_.heads[static_cast<size_t>(segment)] = kNone;
        farHeads_[static_cast<size_t>(segment)] = kNone;
    }
    void AddToFrontier(int32_t segment, int32_t block, bool far);
    // Calls visit(block) for every block of the near part of the segment's frontier that
    // keep(block) still accepts, and drops the others for good.
    template <typename Keep, typename Visit>
    void VisitFrontier(int32_t segment, const Keep& keep, const Visit& visit);
    // Sorts every block of the segment's frontier that keep(block) still accepts anew
    // into the near part, where near(block) says so, or the far one, and drops the others.
    template <typename Keep, typename Near>
    void Regroup(int32_t segment, const Keep& keep, const Near& near);
    // Calls action(segment) for every segment whose far part holds blocks.
    template <typename Action>
    void ForEachSegmentWithFar(const Action& action);
    // Whether any segment's far part holds a block.
    bool AnyFar();

    void SetDistanceClass(int32_t block, int32_t distanceClass);
    void ClearDistanceClass(int32_t block);
    // Gives the block distanceClass unless it holds a lower one.
    void LowerDistanceClass(int32_t block, int32_t distanceClass);
    // Makes every block whose class is at most threshold due in the current pass.
    void MakeDueUpTo(int64_t threshold);
    // The least class any block holds, or -1.
    int32_t LowestClass() const;

    // Begins a pass with the blocks made due for it.
    void StartPass();
    // Makes a block due in the current pass; only blocks after the one being visited
    // may be added once the pass runs.
    void MakeDue(int32_t block);
    void MakeDueNext(int32_t block);
    // Takes the first due block in raster order; false when none is left.
    bool TakeDue(int32_t& block);
    // Where a changed segment's mean was when its frontier was last looked at in the
    // current pass; fresh until then.
    struct Anchor {
        double x = 0.0;
        double y = 0.0;
        bool fresh = true;
    };
    // Records a change of the segment in the current pass.
    Anchor& MarkChanged(int32_t segment);
    const std::vector<int32_t>& ChangedSegments() const { return changed_; }

private:
    // No block, list or node.
    static constexpr int32_t kNone = -1;

    void Unlink(int32_t block);
    void ListFar(int32_t segment) {
        if (farListed_[static_cast<size_t>(segment)] == 0) {
            farListed_[static_cast<size_t>(segment)] = 1;
            farSegments_.push_back(segment);
        }
    }
    static void SetBit(std::vector<uint64_t>& bits, size_t index) {
        bits[index / 64] |= uint64_t{1} << (index % 64);
    }

    LentTables tables_;

    // Dropped frontier nodes are reused first.
    int32_t freeNodes_ = -1;

    // The head of each segment's far part, and the segments whose far part may hold
    // blocks, each listed once (farListed_).
    std::vector<int32_t> farHeads_;
    std::vector<uint8_t> farListed_;
    std::vector<int32_t> farSegments_;

    std::vector<int32_t> classHead_;
    std::vector<uint64_t> classUsed_;

    // The blocks due now, one bit each, and one bit per word of them that is not empty:
    // blocks are only added after the one taken last, so taking the lowest is a scan
    // that never turns back.
    std::vector<uint64_t> dueBits_;
    std::vector<uint64_t> dueWords_;
    size_t scanFrom_ = 0;
    std::vector<uint64_t> dueNextBits_;
    std::vector<int32_t> dueNext_;
    // The segments changed in the current pass, a segment's slot naming its entry here.
    std::vector<int32_t> changed_;
    std::vector<Anchor> anchors_;
};

template <typename Keep, typename Visit>
void GrowthFrontier::VisitFrontier(int32_t segment, const Keep& keep, const Visit& visit) {
    int32_t* link = &tables_.heads[static_cast<size_t>(segment)];
    while (*link >= 0) {
        auto& [block, next] = (*tables_.nodes)[static_cast<size_t>(*link)];
        if (!keep(block)) {
            const int32_t node = *link;
            *link = next;
            next = freeNodes_;
            freeNodes_ = node;
            continue;
        }
        visit(block);
        link = &next;
    }
}

template <typename Keep, typename Near>
void GrowthFrontier::Regroup(int32_t segment, const Keep& keep, const Near& near) {
    std::vector<std::pair<int32_t, int32_t>>& nodes = *tables_.nodes;
    int32_t& nearHead = tables_.heads[static_cast<size_t>(segment)];
    int32_t& farHead = farHeads_[static_cast<size_t>(segment)];
    // The order within a part does not matter: every look at a frontier only marks blocks.
    int32_t pending[2] = {nearHead, farHead};
    nearHead = kNone;
    farHead = kNone;
    for (int32_t node : pending) {
        while (node != kNone) {
            auto& [block, next] = nodes[static_cast<size_t>(node)];
            const int32_t following = next;
            if (!keep(block)) {
                next = freeNodes_;
                freeNodes_ = node;
            } else if (near(block)) {
                next = nearHead;
                nearHead = node;
            } else {
                next = farHead;
                farHead = node;
            }
            node = following;
        }
    }
    if (farHead != kNone) {
        ListFar(segment);
    }
}

template <typename Action>
void GrowthFrontier::ForEachSegmentWithFar(const Action& action) {
    // A segment whose far part ran empty leaves the list.
    size_t kept = 0;
    for (size_t i = 0; i < farSegments_.size(); ++i) {
        const int32_t segment = farSegments_[i];
        if (farHeads_[static_cast<size_t>(segment)] != kNone) {
            action(segment);
        }
        if (farHeads_[static_cast<size_t>(segment)] != kNone) {
            farSegments_[kept++] = segment;
        } else {
            farListed_[static_cast<size_t>(segment)] = 0;
        }
    }
    farSegments_.resize(kept);
}

// The calls the growth makes per block are defined here, so that they inline.
inline void GrowthFrontier::AddToFrontier(int32_t segment, int32_t block, bool far) {
    int32_t& first =
        far ? farHeads_[static_cast<size_t>(segment)] : tables_.heads[static_cast<size_t>(segment)];
    if (far) {
        ListFar(segment);
    }
    std::vector<std::pair<int32_t, int32_t>>& nodes = *tables_.nodes;
    int32_t node = freeNodes_;
    if (node != kNone) {
        freeNodes_ = nodes[static_cast<size_t>(node)].second;
        nodes[static_cast<size_t>(node)] = {block, first};
    } else {
        node = static_cast<int32_t>(nodes.size());
        nodes.emplace_back(block, first);
    }
    first = node;
}

inline void GrowthFrontier::ClearDistanceClass(int32_t block) {
    if (tables_.classOf[static_cast<size_t>(block)] != kNone) {
        Unlink(block);
    }
}

inline void GrowthFrontier::LowerDistanceClass(int32_t block, int32_t distanceClass) {
    const int32_t current = tables_.classOf[static_cast<size_t>(block)];
    if (current == kNone || distanceClass < current) {
        SetDistanceClass(block, distanceClass);
    }
}

inline void GrowthFrontier::MakeDue(int32_t block) {
    const auto word = static_cast<size_t>(block) / 64;
    SetBit(dueBits_, static_cast<size_t>(block));
    SetBit(dueWords_, word);
}

inline void GrowthFrontier::MakeDueNext(int32_t block) {
    const auto b = static_cast<size_t>(block);
    if ((dueNextBits_[b / 64] & (uint64_t{1} << (b % 64))) == 0) {
        SetBit(dueNextBits_, b);
        dueNext_.push_back(block);
    }
}

inline bool GrowthFrontier::TakeDue(int32_t& block) {
    for (; scanFrom_ < dueWords_.size(); ++scanFrom_) {
        uint64_t& words = dueWords_[scanFrom_];
        if (words == 0) {
            continue;
        }
        const size_t word = scanFrom_ * 64 + static_cast<size_t>(std::countr_zero(words));
        uint64_t& bits = dueBits_[word];
        block = static_cast<int32_t>(word * 64) + std::countr_zero(bits);
        bits &= bits - 1;
        if (bits == 0) {
            words &= words - 1;
        }
        return true;
    }
    return false;
}

inline GrowthFrontier::Anchor& GrowthFrontier::MarkChanged(int32_t segment) {
    int32_t& slot = tables_.changeSlots[static_cast<size_t>(segment)];
    const auto index = static_cast<size_t>(slot);
    if (slot < 0 || index >= changed_.size() || changed_[index] != segment) {
        slot = static_cast<int32_t>(changed_.size());
        changed_.push_back(segment);
        anchors_.emplace_back();
    }
    return anchors_[static_cast<size_t>(slot)];
}
