#pragma once

// SIGINT, SIGTERM and SIGHUP while it lives, as bytes on a pipe an event loop can watch:
// the handler only writes to the pipe. A signal the program was started with ignored
// (nohup) stays ignored; the earlier handlers come back when it ends.
class StopSignalPipe {
public:
    StopSignalPipe();
    StopSignalPipe(const StopSignalPipe&) = delete;
    StopSignalPipe& operator=(const StopSignalPipe&) = delete;
    ~StopSignalPipe();

    // The end to watch for reading, -1 when no pipe could be made.
    int readEnd() const { return readEnd_; }
    // Takes what the signals wrote.
    void Drain() const;

private:
    int readEnd_ = -1;
};
