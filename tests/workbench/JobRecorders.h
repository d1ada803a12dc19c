/*
 * Stands in for a job's user interface and keeps what the job sends it, so that a test can run a
 * job without windows and then look at plain public fields. The doubles are independent of each
 * other and are handed over together as one set of ports. Two of them also act back on the job:
 * the form can replace a path while the job reads its texts, and the hook can run a test's
 * callback in the middle of a run.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "workbench/JobPorts.h"

// Front-end doubles that remember what a job showed.
class RecordingLog : public IJobLog {
public:
    void AddLine(const std::string& line) override { lines.push_back(line); }
    void Clear() override {
        lines.clear();
        ++clears;
    }
    void ScrollToEnd() override { ++scrolls; }

    std::vector<std::string> lines;
    int clears = 0;
    int scrolls = 0;
};

class RecordingProgress : public IProgressBar {
public:
    // The setters just overwrite, so a test sees the last value given, not the history.
    void SetColours(const ProgressColours& value) override { colours = value; }
    void SetRange(int32_t lower, int32_t upper) override {
        rangeLower = lower;
        rangeUpper = upper;
    }
    void SetStep(int32_t value) override { step = value; }
    void SetPos(int32_t value) override { position = value; }
    void StepIt() override {
        // Nothing holds the position inside the range: from 0 with step 10, three calls give 30
        // whatever rangeUpper is.
        position += step;
        ++steps;
    }

    ProgressColours colours{};
    int32_t rangeLower = -1;
    int32_t rangeUpper = -1;
    int32_t step = 0;
    int32_t position = -1;
    int steps = 0;
};

class RecordingForm : public IJobForm {
public:
    void ShowTexts(const JobTexts& texts) override {
        shown = texts;
        // A label equal to the last one kept is skipped, so repeated refreshes add one entry,
        // while A, B, A is kept as three.
        if (labels.empty() || labels.back() != texts.frameLabel) {
            labels.push_back(texts.frameLabel);
        }
    }
    void TakeTexts(JobTexts& texts) override {
        if (editedDestination) {
            texts.destinationPath = *editedDestination;
        }
    }

    JobTexts shown;
    std::vector<std::string> labels;
    // Not owned: the string must outlive the calls to TakeTexts. Null leaves the job's own
    // destination as it is.
    const std::string* editedDestination = nullptr;
};

class RecordingMessages : public IUserMessages {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

class CountingCursor : public IWaitCursor {
public:
    void Begin() override { ++begun; }
    void End() override { ++ended; }
    int begun = 0;
    int ended = 0;
};

class CallbackHook : public IRunHook {
public:
    void BetweenPictures() override {
        ++calls;
        if (action) {
            action();
        }
    }
    void BetweenRuns() override {
        if (betweenRuns) {
            betweenRuns();
        }
    }
    // An empty callback is skipped, but calls counts the visit all the same.
    std::function<void()> action;
    std::function<void()> betweenRuns;
    int calls = 0;
};

// All doubles together, handed to a job as its ports.
struct RecordingFrontEnd {
    RecordingLog log;
    RecordingProgress progress;
    RecordingForm form;
    RecordingMessages messages;
    CountingCursor cursor;
    CallbackHook hook;

    JobPorts Ports() { return {log, progress, form, messages, cursor, hook}; }
};
