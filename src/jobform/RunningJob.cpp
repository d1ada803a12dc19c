/*
 * Keeps one program-wide pointer to the current job and a queue of actions that wait for its end.
 * CancelThen fills the queue, and the destructor empties it.
 */
#include "jobform/RunningJob.h"

#include <QCoreApplication>
#include <QTimer>
#include <vector>

#include "workbench/ProcessingJob.h"

namespace {

ProcessingJob* gRunning = nullptr;
std::vector<std::function<void()>> gWhenEnded;

}  // namespace

RunningJob::RunningJob(ProcessingJob& job) {
    Q_ASSERT(gRunning == nullptr);
    gRunning = &job;
}

RunningJob::~RunningJob() {
    // Cleared before the actions are queued, so each of them finds no run active unless a new one
    // has begun.
    gRunning = nullptr;
    for (std::function<void()>& action : gWhenEnded) {
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(action));
    }
    gWhenEnded.clear();
}

bool RunningJob::Active() {
    return gRunning != nullptr;
}

void RunningJob::CancelThen(std::function<void()> then) {
    if (gRunning == nullptr) {
        then();
        return;
    }
    gRunning->OnCancel();
    gWhenEnded.push_back(std::move(then));
}
