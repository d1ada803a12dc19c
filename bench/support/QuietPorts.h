#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "workbench/SilentJobPorts.h"

// A job's front end that shows nothing, as the batch command's is without a terminal; it
// keeps the latest message so a benchmark can tell a failed job.
class QuietPorts final : public SilentJobPorts {
public:
    void ShowTexts(const JobTexts& texts) override { benchmark::DoNotOptimize(texts.frameLabel); }
    void ShowMessage(const std::string& text) override { lastMessage = text; }
    std::string lastMessage;
};
