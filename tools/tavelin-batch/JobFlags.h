#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <optional>

#include "workbench/ProfileOverlay.h"

// The options of the job subcommands. Each flag lays its profile values over the store
// for this invocation only; nothing is written to the profile.
class JobFlags {
public:
    enum class Kind { Encode, Decode };

    explicit JobFlags(Kind kind);

    void AddTo(QCommandLineParser& parser) const;
    // The profile file the job reads: --profile, or the user's own.
    std::string ProfilePath(const QCommandLineParser& parser) const;
    // Why the file --profile names cannot be read, if it cannot. The user's own profile is
    // never refused: it is created by the first write.
    std::optional<QString> ProfileRefusal(const QCommandLineParser& parser) const;
    // Lays the flags' values over the profile; on a bad value answers why.
    std::optional<QString> Apply(const QCommandLineParser& parser, ProfileOverlay& profile) const;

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
    QCommandLineOption maxFrames_;
    QCommandLineOption frameCsv_;
    QCommandLineOption reference_;
    QCommandLineOption complexity_;
    QCommandLineOption predictAhead_;
    QCommandLineOption mvAlgorithm_;
    QCommandLineOption sequenceFolder_;
};
