#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <cstdint>
#include <optional>

#include "workbench/ProfileOverlay.h"

// The options of the job subcommands. Each flag lays its profile values over the store
// for this invocation only; nothing is written to the profile.
class JobFlags {
public:
    enum class Kind { Encode, Decode };

    explicit JobFlags(Kind kind);

    void AddTo(QCommandLineParser& parser) const;
    // The profile the job reads: the file --profile names, only read, or the user's own.
    ProfileStore Profile(const QCommandLineParser& parser) const;
    // Why the job cannot read that profile, if it cannot: it is no regular file or cannot
    // be read, or --profile names nothing, a missing file or a damaged one. The user's own
    // may be missing (the first write creates it) or damaged (it is set aside).
    std::optional<QString> ProfileRefusal(const QCommandLineParser& parser,
                                          const ProfileStore& profile) const;
    // The folder --plot names, or empty without the flag.
    QString PlotFolder(const QCommandLineParser& parser) const;
    // Lays the flags' values over the profile; on a bad value answers why.
    std::optional<QString> Apply(const QCommandLineParser& parser, ProfileOverlay& profile) const;
    // How many runs of a campaign go at once (--jobs; 0 for one per core), 1 without the
    // flag. Apply has refused a bad value.
    int32_t CampaignWorkers(const QCommandLineParser& parser) const;

private:
    std::optional<QString> ApplyRates(const QCommandLineParser& parser,
                                      ProfileOverlay& profile) const;
    std::optional<QString> ApplyGops(const QCommandLineParser& parser,
                                     ProfileOverlay& profile) const;
    std::optional<QString> ApplyShow(const QCommandLineParser& parser,
                                     ProfileOverlay& profile) const;
    std::optional<QString> ApplyDecoding(const QCommandLineParser& parser,
                                         ProfileOverlay& profile) const;

    Kind kind_;
    QCommandLineOption dst_;
    QCommandLineOption profile_;
    QCommandLineOption rate_;
    QCommandLineOption rates_;
    QCommandLineOption gop_;
    QCommandLineOption show_;
    QCommandLineOption optimize_;
    QCommandLineOption keepStreams_;
    QCommandLineOption jobs_;
    QCommandLineOption maxFrames_;
    QCommandLineOption frameCsv_;
    QCommandLineOption plot_;
    QCommandLineOption reference_;
    QCommandLineOption complexity_;
    QCommandLineOption predictAhead_;
    QCommandLineOption mvAlgorithm_;
    QCommandLineOption sequenceFolder_;
};
