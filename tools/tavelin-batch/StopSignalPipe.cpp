/*
 * Turns stop signals into bytes on a non-blocking pipe. The handler can reach only file-scope
 * state, so one object may live at a time: a second would overwrite the write end and the saved
 * actions.
 */
#include "StopSignalPipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <iterator>

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousActions[std::size(kStopSignals)];
int writeEnd = -1;

void WriteSignal(int /*signal*/) {
    const char byte = 1;
    // A full pipe already says that a signal came.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
}

}  // namespace

StopSignalPipe::StopSignalPipe() {
    int ends[2];
    // Non-blocking at both ends: the handler must not hang on a full pipe, nor Drain on an empty
    // one.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    readEnd_ = ends[0];
    writeEnd = ends[1];
    struct sigaction action {};
    action.sa_handler = WriteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t k = 0; k < std::size(kStopSignals); ++k) {
        sigaction(kStopSignals[k], nullptr, &previousActions[k]);
        if (previousActions[k].sa_handler != SIG_IGN) {
            sigaction(kStopSignals[k], &action, nullptr);
        }
    }
}

StopSignalPipe::~StopSignalPipe() {
    if (readEnd_ < 0) {
        return;
    }
    // Handlers go back before the pipe closes, so that none writes to a closed descriptor.
    for (size_t k = 0; k < std::size(kStopSignals); ++k) {
        sigaction(kStopSignals[k], &previousActions[k], nullptr);
    }
    ::close(writeEnd);
    ::close(readEnd_);
    writeEnd = -1;
}

void StopSignalPipe::Drain() const {
    char bytes[64];
    while (::read(readEnd_, bytes, sizeof(bytes)) > 0) {
    }
}
