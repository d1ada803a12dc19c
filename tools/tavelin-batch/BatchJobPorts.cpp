#include "BatchJobPorts.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iterator>

namespace {

volatile std::sig_atomic_t interrupted = 0;

void NoteInterrupt(int /*signal*/) {
    interrupted = 1;
}

// Ctrl-C, and what time limits, `timeout` and service managers send (SIGTERM) or a closed
// terminal does (SIGHUP): each stops the job as Ctrl-C does, and a second of the same ends
// the program. One the program was started with ignored (nohup) stays ignored.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previousActions[std::size(kStopSignals)];

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = NoteInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(SA_RESTART | SA_RESETHAND);
    for (size_t k = 0; k < std::size(kStopSignals); ++k) {
        sigaction(kStopSignals[k], nullptr, &previousActions[k]);
        if (previousActions[k].sa_handler != SIG_IGN) {
            sigaction(kStopSignals[k], &action, nullptr);
        }
    }
}

void RestoreStopSignals() {
    for (size_t k = 0; k < std::size(kStopSignals); ++k) {
        sigaction(kStopSignals[k], &previousActions[k], nullptr);
    }
}

constexpr auto kQuietRun = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

}  // namespace

BatchJobPorts::BatchJobPorts() : terminal_(::isatty(STDERR_FILENO) == 1) {
    interrupted = 0;
    CatchStopSignals();
}

BatchJobPorts::~BatchJobPorts() {
    EraseProgressLine();
    RestoreStopSignals();
}

void BatchJobPorts::AddLine(const std::string& line) {
    if (!printing_) {
        return;
    }
    EraseProgressLine();
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
}

void BatchJobPorts::ScrollToEnd() {
    std::fflush(stdout);
}

void BatchJobPorts::SetRange(int32_t /*lower*/, int32_t upper) {
    upper_ = upper;
    runStart_ = std::chrono::steady_clock::now();
    lastShown_ = runStart_;
}

void BatchJobPorts::SetPos(int32_t position) {
    position_ = position;
    if (position == 0) {
        EraseProgressLine();
    }
}

void BatchJobPorts::StepIt() {
    position_ += step_;
    if (!terminal_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // Steps are counted even when nothing is drawn. With steps at 1.05, 1.10 and 1.16 seconds
    // after SetRange, the first and third are drawn; the second comes only 0.05 seconds after a
    // redraw.
    if (now - runStart_ < kQuietRun || now - lastShown_ < kRedrawEvery) {
        return;
    }
    lastShown_ = now;
    // Buffered log lines must appear before the progress line, not in the middle of it.
    std::fflush(stdout);
    std::fprintf(stderr, "\r%d of %d done", position_, upper_);
    std::fflush(stderr);
    progressShown_ = true;
}

void BatchJobPorts::EraseProgressLine() {
    if (progressShown_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        progressShown_ = false;
    }
}

void BatchJobPorts::ShowMessage(const std::string& text) {
    messageShown_ = true;
    EraseProgressLine();
    std::fflush(stdout);
    std::fputs(text.c_str(), stderr);
    if (text.empty() || text.back() != '\n') {
        std::fputc('\n', stderr);
    }
    std::fflush(stderr);
}

void BatchJobPorts::BetweenPictures() {
    // Once interrupted, every later run of a campaign stops at once as well.
    if (interrupted != 0 && stop_ != nullptr) {
        stopped_ = true;
        stop_(stopTarget_);
    }
}
