#include "codec/DecoderEntry.h"

#include <mutex>
#include <unordered_map>

#include "codec/XvidGlobal.h"

namespace {

struct DecoderInstance {
    void* library = nullptr;
    PredictionSettings prediction;
};

// Records carry 32-bit handles, too narrow for the library's pointer, so instances are
// looked up by number.
class DecoderInstances {
public:
    DecoderHandle Add(const DecoderInstance& instance) {
        const std::lock_guard lock(mutex_);
        do {
            ++lastHandle_;
        } while (lastHandle_ == 0 || instances_.contains(lastHandle_));
        instances_.emplace(lastHandle_, instance);
        return lastHandle_;
    }

    void* Library(DecoderHandle handle) const {
        const std::lock_guard lock(mutex_);
        const auto found = instances_.find(handle);
        return found == instances_.end() ? nullptr : found->second.library;
    }

    void* Remove(DecoderHandle handle) {
        const std::lock_guard lock(mutex_);
        const auto found = instances_.find(handle);
        if (found == instances_.end()) {
            return nullptr;
        }
        void* library = found->second.library;
        instances_.erase(found);
        return library;
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<DecoderHandle, DecoderInstance> instances_;
    DecoderHandle lastHandle_ = 0;
};

DecoderInstances& Instances() {
    static DecoderInstances instances;
    return instances;
}

int Create(DecoderCreateRecord& record) {
    EnsureXvidInitialised();
    xvid_dec_create_t create{};
    create.version = record.version;
    create.width = record.width;
    create.height = record.height;
    const int result = xvid_decore(nullptr, XVID_DEC_CREATE, &create, nullptr);
    if (result < 0) {
        return result;
    }
    record.handle =
        Instances().Add({create.handle,
                         {record.predictionMode, record.framesAhead, record.linearInterp,
                          record.mvAlgorithm, record.temporalMode, record.spatialMode,
                          record.textureMode, record.codingModePrediction}});
    return result;
}

}  // namespace

int DecoderEntry(DecoderHandle handle, int operation, void* record, void* stats) {
    switch (operation) {
        case XVID_DEC_CREATE:
            return record == nullptr ? XVID_ERR_FAIL
                                     : Create(*static_cast<DecoderCreateRecord*>(record));
        case XVID_DEC_DECODE: {
            void* library = Instances().Library(handle);
            if (library == nullptr || record == nullptr) {
                return XVID_ERR_FAIL;
            }
            return xvid_decore(library, XVID_DEC_DECODE,
                               &static_cast<DecodeCallRecord*>(record)->frame, stats);
        }
        case XVID_DEC_DESTROY: {
            void* library = Instances().Remove(handle);
            return library == nullptr ? XVID_ERR_FAIL
                                      : xvid_decore(library, XVID_DEC_DESTROY, nullptr, nullptr);
        }
        default:
            return XVID_ERR_FAIL;
    }
}
