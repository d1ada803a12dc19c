/*
 * Turns a container's success flag and byte count into the single number a reader answers.
 */
#include "media/StreamEndpoints.h"

// Defined here, where the endpoint types that the unique_ptr members delete are complete.
AVFileReader::AVFileReader() = default;
AVFileReader::~AVFileReader() = default;
AVFileWriter::AVFileWriter() = default;
AVFileWriter::~AVFileWriter() = default;

int32_t AudFileReader::Read(uint8_t* buffer, int32_t requested) {
    int32_t count = requested;
    return owner_->ReadAudio(buffer, &count) ? count : -1;
}

int32_t VidFileReader::Read(uint8_t* buffer, int32_t requested) {
    int32_t count = requested;
    return owner_->ReadVideo(buffer, &count) ? count : -1;
}
