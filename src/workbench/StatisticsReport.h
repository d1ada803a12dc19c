#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// The statistics report "Stat.txt" of an encoder campaign, written in byte mode. A write
// that the host refuses is remembered, so that the campaign can end instead of losing
// report lines silently.
class StatisticsReport {
public:
    StatisticsReport() = default;
    StatisticsReport(const StatisticsReport&) = delete;
    StatisticsReport& operator=(const StatisticsReport&) = delete;
    ~StatisticsReport();

    // The file name in the destination's folder: everything up to and including the last
    // "/", then name; a destination without a "/" lies in the current folder, so its files
    // are named alone.
    static std::string FileBeside(const std::string& destinationPath, const std::string& name);
    // The report "Stat.txt" beside the destination.
    static std::string PathBeside(const std::string& destinationPath);

    // Creates (or replaces) the file; false when it cannot be created.
    bool Create(const std::string& path);
    // Writes text unchanged and hands it to the host at once; false when that fails.
    bool Write(std::string_view text);
    // Closes the file; false when the last bytes could not be written.
    bool Close();

    bool IsOpen() const { return file_ != nullptr; }
    const std::string& path() const { return path_; }

private:
    std::FILE* file_ = nullptr;
    std::string path_;
};
