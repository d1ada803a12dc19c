#include "prediction/GrowthFrontier.h"

#include <algorithm>
#include <bit>

namespace {

constexpr int32_t kNone = -1;
constexpr size_t kClassWords = (GrowthFrontier::kClasses + 63) / 64;

}  // namespace

GrowthFrontier::GrowthFrontier(int32_t blocks, int32_t segments)
    : head_(static_cast<size_t>(segments), kNone),
      classOf_(static_cast<size_t>(blocks), kNone),
      classPrevious_(static_cast<size_t>(blocks), kNone),
      classNext_(static_cast<size_t>(blocks), kNone),
      classHead_(kClasses, kNone),
      classUsed_(kClassWords, 0),
      dueBits_((static_cast<size_t>(blocks) + 63) / 64, 0),
      dueWords_((dueBits_.size() + 63) / 64, 0),
      nextMark_(static_cast<size_t>(blocks), 0),
      changedMark_(static_cast<size_t>(segments), 0),
      changedSlot_(static_cast<size_t>(segments), 0) {
    // A block has four neighbours, so it joins at most four frontiers; the lists are
    // reserved rather than filled, as most of them stay unused.
    nodeBlock_.reserve(4 * static_cast<size_t>(blocks));
    nodeNext_.reserve(4 * static_cast<size_t>(blocks));
    dueNext_.reserve(static_cast<size_t>(blocks));
    changed_.reserve(static_cast<size_t>(segments));
    anchors_.reserve(static_cast<size_t>(segments));
}

void GrowthFrontier::Reset() {
    nodeBlock_.clear();
    nodeNext_.clear();
    std::fill(classOf_.begin(), classOf_.end(), kNone);
    std::fill(classHead_.begin(), classHead_.end(), kNone);
    std::fill(classUsed_.begin(), classUsed_.end(), 0);
    std::fill(dueBits_.begin(), dueBits_.end(), 0);
    std::fill(dueWords_.begin(), dueWords_.end(), 0);
    scanFrom_ = 0;
    pass_ = 0;
    std::fill(nextMark_.begin(), nextMark_.end(), 0);
    std::fill(changedMark_.begin(), changedMark_.end(), 0);
    dueNext_.clear();
    changed_.clear();
    anchors_.clear();
}

void GrowthFrontier::AddToFrontier(int32_t segment, int32_t block) {
    int32_t& first = head_[static_cast<size_t>(segment)];
    nodeBlock_.push_back(block);
    nodeNext_.push_back(first);
    first = static_cast<int32_t>(nodeBlock_.size()) - 1;
}

void GrowthFrontier::Unlink(int32_t block) {
    const auto b = static_cast<size_t>(block);
    const int32_t distanceClass = classOf_[b];
    const int32_t previous = classPrevious_[b];
    const int32_t next = classNext_[b];
    if (previous != kNone) {
        classNext_[static_cast<size_t>(previous)] = next;
    } else {
        classHead_[static_cast<size_t>(distanceClass)] = next;
        if (next == kNone) {
            classUsed_[static_cast<size_t>(distanceClass) / 64] &=
                ~(uint64_t{1} << (distanceClass % 64));
        }
    }
    if (next != kNone) {
        classPrevious_[static_cast<size_t>(next)] = previous;
    }
    classOf_[b] = kNone;
}

void GrowthFrontier::SetDistanceClass(int32_t block, int32_t distanceClass) {
    const auto b = static_cast<size_t>(block);
    if (classOf_[b] == distanceClass) {
        return;
    }
    if (classOf_[b] != kNone) {
        Unlink(block);
    }
    const auto c = static_cast<size_t>(distanceClass);
    classOf_[b] = distanceClass;
    classPrevious_[b] = kNone;
    classNext_[b] = classHead_[c];
    if (classHead_[c] != kNone) {
        classPrevious_[static_cast<size_t>(classHead_[c])] = block;
    }
    classHead_[c] = block;
    classUsed_[c / 64] |= uint64_t{1} << (c % 64);
}

void GrowthFrontier::ClearDistanceClass(int32_t block) {
    if (classOf_[static_cast<size_t>(block)] != kNone) {
        Unlink(block);
    }
}

void GrowthFrontier::LowerDistanceClass(int32_t block, int32_t distanceClass) {
    const int32_t current = classOf_[static_cast<size_t>(block)];
    if (current == kNone || distanceClass < current) {
        SetDistanceClass(block, distanceClass);
    }
}

void GrowthFrontier::MakeDueUpTo(int64_t threshold) {
    const int64_t last = std::min<int64_t>(threshold, kClasses - 1);
    for (int64_t word = 0; word * 64 <= last; ++word) {
        uint64_t used = classUsed_[static_cast<size_t>(word)];
        while (used != 0) {
            const int64_t distanceClass = word * 64 + std::countr_zero(used);
            if (distanceClass > last) {
                return;
            }
            used &= used - 1;
            for (int32_t block = classHead_[static_cast<size_t>(distanceClass)]; block != kNone;
                 block = classNext_[static_cast<size_t>(block)]) {
                MakeDue(block);
            }
        }
    }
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
    ++pass_;
    scanFrom_ = 0;
    for (const int32_t block : dueNext_) {
        MakeDue(block);
    }
    dueNext_.clear();
    changed_.clear();
    anchors_.clear();
}

void GrowthFrontier::MakeDue(int32_t block) {
    const auto word = static_cast<size_t>(block) / 64;
    dueBits_[word] |= uint64_t{1} << (static_cast<size_t>(block) % 64);
    dueWords_[word / 64] |= uint64_t{1} << (word % 64);
}

void GrowthFrontier::MakeDueNext(int32_t block) {
    uint32_t& mark = nextMark_[static_cast<size_t>(block)];
    if (mark != pass_ + 1) {
        mark = pass_ + 1;
        dueNext_.push_back(block);
    }
}

bool GrowthFrontier::TakeDue(int32_t& block) {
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

GrowthFrontier::Anchor& GrowthFrontier::MarkChanged(int32_t segment) {
    const auto s = static_cast<size_t>(segment);
    if (changedMark_[s] != pass_) {
        changedMark_[s] = pass_;
        changedSlot_[s] = static_cast<int32_t>(changed_.size());
        changed_.push_back(segment);
        anchors_.emplace_back();
    }
    return anchors_[static_cast<size_t>(changedSlot_[s])];
}
