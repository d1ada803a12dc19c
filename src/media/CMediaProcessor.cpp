/*
 * Supplies the answers of an algorithm that does nothing, so a derived class overrides only the
 * operations it offers. The sample operations check their arguments first: two valid samples get
 * NotSupported, anything else InvalidSample.
 */
#include "media/CMediaProcessor.h"

namespace {

bool BothValid(const MediaSample* input, const MediaSample* output) {
    return input != nullptr && output != nullptr && IsValidSample(*input) && IsValidSample(*output);
}

}  // namespace

ProcessStatus CMediaProcessor::Transform(MediaSample* input, MediaSample* output, int32_t /*first*/,
                                         int32_t /*second*/) {
    return BothValid(input, output) ? NotSupported : InvalidSample;
}

ProcessStatus CMediaProcessor::Process(MediaSample* input, MediaSample* output,
                                       MediaSample* /*auxiliary*/) {
    return BothValid(input, output) ? NotSupported : InvalidSample;
}

ProcessStatus CMediaProcessor::Decode(MediaSample* input, MediaSample* output, int32_t first,
                                      int32_t second) {
    // A zero first with a nonzero second is also refused as invalid: 0 and 5 give InvalidSample, 0
    // and 0 give NotSupported.
    return BothValid(input, output) && (first != 0 || second == 0) ? NotSupported : InvalidSample;
}

bool CMediaProcessor::Query(int32_t /*what*/, int32_t* answer) {
    // The answer is set even though the query fails, so a caller does not read a stale value.
    if (answer != nullptr) {
        *answer = 0;
    }
    return false;
}

bool CMediaProcessor::Start(int32_t /*argument*/) {
    return false;
}
