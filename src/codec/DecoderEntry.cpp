/*
 * Maps handles to decoder instances and dispatches the create, decode and destroy operations to
 * them. Create opens the library's decoder and wraps it in a PredictingDecoder that the registry
 * owns; the wrapper does not release the library's side, so Destroy and the failure path of Create
 * call XVID_DEC_DESTROY themselves. The registry's mutex covers the map alone: a pointer from Find
 * is used after the lock is gone, so a handle must not be destroyed while another call on it is
 * running.
 */
#include "codec/DecoderEntry.h"

#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include "codec/PredictingDecoder.h"
#include "codec/XvidGlobal.h"

namespace {

// Records carry 32-bit handles, too narrow for a pointer, so instances are looked up by
// number. The registry lives as long as the program and owns the one motion history and
// the region side files that every predicting decoder shares, so that a decoder reads the
// side files on where the previous one stopped.
class DecoderInstances {
public:
    // Counts handles upwards, passing over 0, the value in a record not yet filled in, and numbers
    // still in use, so that a live instance keeps its number to itself.
    DecoderHandle Add(std::unique_ptr<PredictingDecoder> instance) {
        const std::lock_guard lock(mutex_);
        do {
            ++lastHandle_;
        } while (lastHandle_ == 0 || instances_.contains(lastHandle_));
        instances_.emplace(lastHandle_, std::move(instance));
        return lastHandle_;
    }

    PredictingDecoder* Find(DecoderHandle handle) const {
        const std::lock_guard lock(mutex_);
        const auto found = instances_.find(handle);
        return found == instances_.end() ? nullptr : found->second.get();
    }

    // Hands the instance to the caller, so its destructor runs after the lock is released.
    std::unique_ptr<PredictingDecoder> Remove(DecoderHandle handle) {
        const std::lock_guard lock(mutex_);
        const auto found = instances_.find(handle);
        if (found == instances_.end()) {
            return nullptr;
        }
        std::unique_ptr<PredictingDecoder> instance = std::move(found->second);
        instances_.erase(found);
        return instance;
    }

    MotionHistory& history() { return history_; }
    RegionSideFiles& regionFiles() { return regionFiles_; }

private:
    mutable std::mutex mutex_;
    std::unordered_map<DecoderHandle, std::unique_ptr<PredictingDecoder>> instances_;
    DecoderHandle lastHandle_ = 0;
    MotionHistory history_;
    RegionSideFiles regionFiles_;
};

DecoderInstances& Instances() {
    static DecoderInstances instances;
    return instances;
}

int Create(DecoderCreateRecord& record) {
    EnsureXvidInitialised();
    // The library's record has no prediction fields and its handle is a pointer, so the values are
    // copied across instead of passing our record on.
    xvid_dec_create_t create{};
    create.version = record.version;
    create.width = record.width;
    create.height = record.height;
    const int result = xvid_decore(nullptr, XVID_DEC_CREATE, &create, nullptr);
    if (result < 0) {
        return result;
    }
    // Filled by position: the order here has to follow the declaration of PredictionSettings.
    const PredictionSettings prediction{record.predictionMode, record.framesAhead,
                                        record.linearInterp,   record.mvAlgorithm,
                                        record.temporalMode,   record.spatialMode,
                                        record.textureMode,    record.codingModePrediction};
    try {
        record.handle = Instances().Add(std::make_unique<PredictingDecoder>(
            create.handle, prediction, Instances().history(), Instances().regionFiles()));
    } catch (const std::bad_alloc&) {
        // Neither the registry nor record.handle knows the library's decoder at this point, so it
        // would leak if not destroyed here.
        xvid_decore(create.handle, XVID_DEC_DESTROY, nullptr, nullptr);
        return XVID_ERR_MEMORY;
    }
    return result;
}

int Destroy(DecoderHandle handle) {
    // Taken out of the map first, so no later lookup finds it while the library releases its
    // decoder; a second destroy answers XVID_ERR_FAIL.
    const std::unique_ptr<PredictingDecoder> instance = Instances().Remove(handle);
    return instance == nullptr
               ? XVID_ERR_FAIL
               : xvid_decore(instance->library(), XVID_DEC_DESTROY, nullptr, nullptr);
}

int Decode(DecoderHandle handle, DecodeCallRecord& call, void* stats) {
    PredictingDecoder* instance = Instances().Find(handle);
    if (instance == nullptr) {
        return XVID_ERR_FAIL;
    }
    const int result = instance->Decode(call, static_cast<xvid_dec_stats_t*>(stats));
    // The same result from the library itself ends the instance too; later calls with this handle
    // answer XVID_ERR_FAIL.
    if (result == XVID_ERR_MEMORY) {
        // The prediction's storage could not be had: the instance goes, as when the
        // library cannot allocate its own pictures.
        Destroy(handle);
    }
    return result;
}

}  // namespace

int DecoderEntry(DecoderHandle handle, int operation, void* record, void* stats) {
    switch (operation) {
        case XVID_DEC_CREATE:
            return record == nullptr ? XVID_ERR_FAIL
                                     : Create(*static_cast<DecoderCreateRecord*>(record));
        case XVID_DEC_DECODE:
            return record == nullptr
                       ? XVID_ERR_FAIL
                       : Decode(handle, *static_cast<DecodeCallRecord*>(record), stats);
        case XVID_DEC_DESTROY:
            return Destroy(handle);
        default:
            return XVID_ERR_FAIL;
    }
}

MotionHistory& DecoderMotionHistory() {
    return Instances().history();
}

int DecoderUseSequenceFolder(DecoderHandle handle, const std::string& sequenceFolder) {
    PredictingDecoder* instance = Instances().Find(handle);
    if (instance == nullptr) {
        return XVID_ERR_FAIL;
    }
    instance->UseSequenceFolder(sequenceFolder);
    return 0;
}

RegionModeReport DecoderRegionReport(DecoderHandle handle) {
    const PredictingDecoder* instance = Instances().Find(handle);
    // An unknown handle gets a default report instead of an error.
    return instance == nullptr ? RegionModeReport{} : instance->RegionReport();
}
