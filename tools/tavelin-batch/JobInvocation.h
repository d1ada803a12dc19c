#pragma once

#include <QCommandLineParser>
#include <QString>
#include <cstdint>
#include <string>

#include "JobFlags.h"
#include "media/FrameGeometry.h"
#include "workbench/ProfileOverlay.h"

enum class JobKind { Encode, Decode };

// Runs one job over a source file exactly as the job form's Start does: an encoder
// campaign over a raw sequence of the given size, or a decoding run over an MPEG-4 stream.
// Answers the batch command's exit status: success only when every run succeeded.
// campaignWorkers: how many runs of a campaign go at once (0: one per core).
// With a plotFolder, the job's plots are drawn into it afterwards.
int RunJob(JobKind kind, const QString& commandName, const std::string& sourcePath,
           FrameGeometry geometry, ProfileOverlay& profile, int32_t campaignWorkers = 1,
           const QString& plotFolder = {});

// The common part of the job subcommands after parsing: one positional source, the profile
// with the flags laid over it, then the job. Answers the exit status.
int RunJobCommand(JobKind kind, const QString& commandName, const QCommandLineParser& parser,
                  const JobFlags& flags, FrameGeometry geometry);
