/*
 * Keeps blocks in doubly linked lists by distance class and hands the blocks put off in one pass
 * over to the next. The links run through the lent per-block tables, while classHead_ and one bit
 * per non-empty class in classUsed_ change with them, so searches skip empty classes. Reset must
 * come before any other call, as the constructor leaves the class heads unfilled and the lent
 * tables unset.
 */
#include "prediction/GrowthFrontier.h"

#include <algorithm>
#include <bit>

namespace {

// Rounded up: 10000 classes take 157 words, and the last word's spare bits stay 0.
constexpr size_t kClassWords = (GrowthFrontier::kClasses + 63) / 64;

}  // namespace

GrowthFrontier::GrowthFrontier(int32_t blocks, int32_t segments)
    : classUsed_(kClassWords, 0),
      dueBits_((static_cast<size_t>(blocks) + 63) / 64, 0),
      dueWords_((dueBits_.size() + 63) / 64, 0),
      dueNextBits_(dueBits_.size(), 0) {
    // Reserved rather than filled: only the preparations that segment use them, and only
    // in part.
    classHead_.reserve(kClasses);
    dueNext_.reserve(static_cast<size_t>(blocks));
    farHeads_.reserve(static_cast<size_t>(segments));
    farListed_.reserve(static_cast<size_t>(segments));
    farSegments_.reserve(static_cast<size_t>(segments));
    changed_.reserve(static_cast<size_t>(blocks) + 3);
    anchors_.reserve(static_cast<size_t>(blocks) + 3);
}

void GrowthFrontier::Reset(const LentTables& tables) {
    // The change slots and class links may keep stale values: MarkChanged checks a slot against
    // changed_, and links are read only for blocks holding a class.
    tables_ = tables;
    std::fill(tables_.heads.begin(), tables_.heads.end(), kNone);
    std::fill(tables_.classOf.begin(), tables_.classOf.end(), kNone);
    tables_.nodes->clear();
    // Must go with the nodes, or AddToFrontier would reuse an index into the emptied vector.
    freeNodes_ = kNone;
    farHeads_.assign(tables_.heads.size(), kNone);
    farListed_.assign(tables_.heads.size(), 0);
    farSegments_.clear();
    classHead_.assign(kClasses, kNone);
    std::fill(classUsed_.begin(), classUsed_.end(), 0);
    std::fill(dueBits_.begin(), dueBits_.end(), 0);
    std::fill(dueWords_.begin(), dueWords_.end(), 0);
    scanFrom_ = 0;
    std::fill(dueNextBits_.begin(), dueNextBits_.end(), 0);
    dueNext_.clear();
    changed_.clear();
    anchors_.clear();
}

// The block must hold a class, since classOf is used as an index here.
void GrowthFrontier::Unlink(int32_t block) {
    const auto b = static_cast<size_t>(block);
    const int32_t distanceClass = tables_.classOf[b];
    const int32_t previous = tables_.classPrevious[b];
    const int32_t next = tables_.classNext[b];
    if (previous != kNone) {
        tables_.classNext[static_cast<size_t>(previous)] = next;
    } else {
        classHead_[static_cast<size_t>(distanceClass)] = next;
        if (next == kNone) {
            classUsed_[static_cast<size_t>(distanceClass) / 64] &=
                ~(uint64_t{1} << (distanceClass % 64));
        }
    }
    if (next != kNone) {
        tables_.classPrevious[static_cast<size_t>(next)] = previous;
    }
    tables_.classOf[b] = kNone;
}

void GrowthFrontier::SetDistanceClass(int32_t block, int32_t distanceClass) {
    const auto b = static_cast<size_t>(block);
    if (tables_.classOf[b] == distanceClass) {
        return;
    }
    // Leaving the old list first keeps its neighbours from pointing into the new one.
    if (tables_.classOf[b] != kNone) {
        Unlink(block);
    }
    const auto c = static_cast<size_t>(distanceClass);
    tables_.classOf[b] = distanceClass;
    tables_.classPrevious[b] = kNone;
    tables_.classNext[b] = classHead_[c];
    if (classHead_[c] != kNone) {
        tables_.classPrevious[static_cast<size_t>(classHead_[c])] = block;
    }
    classHead_[c] = block;
    classUsed_[c / 64] |= uint64_t{1} << (c % 64);
}

void GrowthFrontier::MakeDueUpTo(int64_t threshold) {
    // The cap keeps the word index inside classUsed_; a negative threshold makes nothing due.
    const int64_t last = std::min<int64_t>(threshold, kClasses - 1);
    for (int64_t word = 0; word * 64 <= last; ++word) {
        uint64_t used = classUsed_[static_cast<size_t>(word)];
        while (used != 0) {
            const int64_t distanceClass = word * 64 + std::countr_zero(used);
            if (distanceClass > last) {
                // Classes come in ascending order, so the rest lie above the threshold too.
                return;
            }
            used &= used - 1;
            for (int32_t block = classHead_[static_cast<size_t>(distanceClass)]; block != kNone;
                 block = tables_.classNext[static_cast<size_t>(block)]) {
                MakeDue(block);
            }
        }
    }
}

bool GrowthFrontier::AnyFar() {
    // The empty action is enough: the walk itself drops segments whose far part ran empty, which
    // farSegments_ may still list.
    ForEachSegmentWithFar([](int32_t) {});
    return !farSegments_.empty();
}

int32_t GrowthFrontier::LowestClass() const {
    for (size_t word = 0; word < classUsed_.size(); ++word) {
        if (classUsed_[word] != 0) {
            return static_cast<int32_t>(word * 64) + std::countr_zero(classUsed_[word]);
        }
    }
    return kNone;
}

void GrowthFrontier::StartPass() {
    // Rewound so that TakeDue finds low blocks again; bits already due are kept.
    scanFrom_ = 0;
    for (const int32_t block : dueNext_) {
        const auto b = static_cast<size_t>(block);
        // Cleared so that MakeDueNext can list the block again during this pass.
        dueNextBits_[b / 64] &= ~(uint64_t{1} << (b % 64));
        MakeDue(block);
    }
    dueNext_.clear();
    changed_.clear();
    anchors_.clear();
}
