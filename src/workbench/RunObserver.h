#pragma once

#include <vector>

#include "workbench/PictureCsv.h"
#include "workbench/RdResults.h"

// Receives what a job measures while it runs, for a front end that shows it as it comes. The
// job calls it on its own thread, between pictures; nothing may call back into the job.
class IRunObserver {
public:
    IRunObserver() = default;
    IRunObserver(const IRunObserver&) = delete;
    IRunObserver& operator=(const IRunObserver&) = delete;
    virtual ~IRunObserver() = default;

    // A Start begins: whatever an earlier one measured is over.
    virtual void JobStarted() = 0;
    // An encoding run of a campaign begins (its number counted from 0), with its GOP
    // structure and target rate; its measured figures are not known yet. Runs that go at
    // once begin here when their turn comes, just before their pictures.
    virtual void RunBegins(int32_t run, const RdRow& settings) = 0;
    // One picture that reached the output, with the figures the per-picture CSV shows, in
    // picture order. An encoding run reports a picture once the codec has told its PSNR,
    // which for a reference picture before B-pictures comes with the next reference; runs
    // of a campaign that go at once report theirs when their turn comes.
    virtual void PictureMeasured(PictureCsv::Kind kind, const PictureCsv::Row& row) = 0;
    // A run has ended.
    virtual void RunEnded() = 0;
    // An encoder campaign has ended with these runs.
    virtual void CampaignEnded(const std::vector<RdRow>& rows) = 0;
};
