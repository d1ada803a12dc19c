#pragma once

#include <functional>

class ProcessingJob;

// The job run in progress in this program, if any. Runs happen one at a time: a run
// hands the window its input between pictures, and a second Start then would run inside
// the first, while the prediction engine's motion history belongs to the whole program.
// A run marks itself by holding a RunningJob for its duration.
class RunningJob {
public:
    explicit RunningJob(ProcessingJob& job);
    RunningJob(const RunningJob&) = delete;
    RunningJob& operator=(const RunningJob&) = delete;
    // Hands the actions waiting for the end of the run to the event loop, in the order
    // they were asked for.
    ~RunningJob();

    static bool Active();
    // Cancels the running job (it ends after its current picture and starts no further
    // run) and runs `then` once it has ended, from the event loop. Without a running job
    // `then` runs at once.
    static void CancelThen(std::function<void()> then);
};
