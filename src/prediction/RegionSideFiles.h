#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "prediction/MacroblockMotion.h"
#include "prediction/PaddedPlane.h"

// One region of a picture's segmentation, as the region side file describes it, with the
// figures region mode derives from it.
struct RegionRecord {
    int32_t area = 0;
    // Drawing rank: 1 for the region with the most motion relative to the background,
    // 0 when not ranked.
    int32_t rank = 0;
    // Half-sample units.
    MotionVector motion;
    MotionVector relativeMotion;
    MotionVector scaledMotion;
    // 2 marks a background region.
    int32_t regionClass = 0;
};

// Entry 0 is never used, so a block keeps at most 99 regions.
inline constexpr int32_t kRegionTableEntries = 100;
inline constexpr int32_t kBackgroundRegionClass = 2;

struct RegionTable {
    // As the block's first line gives it.
    int32_t regionCount = 0;
    std::array<RegionRecord, kRegionTableEntries> regions{};

    // One past the last region of the latest block that the table holds.
    int32_t RegionEnd() const;
};

// A text file read line by line, each line whole whatever its length, counting lines
// for messages.
class RegionTextFile {
public:
    // Takes the file over; name is what messages call it.
    RegionTextFile(std::FILE* file, std::string name);
    RegionTextFile(const RegionTextFile&) = delete;
    RegionTextFile& operator=(const RegionTextFile&) = delete;
    ~RegionTextFile();

    // The next line without its line break, cut at a NUL byte as a C string would be;
    // valid until the next call. None at the end of the file or on a read error.
    std::optional<std::string_view> NextLine();
    // The number of the line NextLine gave last, from 1.
    int64_t LineNumber() const { return lineNumber_; }
    const std::string& name() const { return name_; }
    // Whether no further block can be read: the file ended, or a count was lost.
    bool Exhausted() const { return lost || std::feof(file_) != 0 || std::ferror(file_) != 0; }

    // Set once a block's count line does not parse: no later block can be found then.
    bool lost = false;

private:
    std::FILE* file_;
    std::string name_;
    char* buffer_ = nullptr;
    size_t capacity_ = 0;
    int64_t lineNumber_ = 0;
};

// Reads the next block of a region side file: the region count, one line per region
// ("x, y, class, area,") and height run-length label rows ("idx: L, num: N," items) that
// set the first width samples of each labels row; a row whose runs stop short of width
// leaves the rest 0. Regions past the table's last entry are skipped. The block's lines
// are always consumed to its end as its count gives it, so a damaged block costs that
// block alone. Answers why the block cannot be used, if it cannot.
std::optional<std::string> ReadRegionBlock(RegionTextFile& file, int32_t width, int32_t height,
                                           RegionTable& table, PaddedPlane& labels);

// The two side files of region mode, opened for reading only. One instance serves every
// decoder of a program run, so that a decoder reads on where the previous one stopped.
class RegionSideFiles {
public:
    static std::string RegionPath(const std::string& sequenceFolder);
    static std::string BackgroundPath(const std::string& sequenceFolder);

    // Closes any open side file and opens both in the folder; answers what could not be
    // opened, one message per file.
    std::vector<std::string> Open(const std::string& sequenceFolder);
    void Close();
    // Reads from files opened elsewhere (in memory, for instance) as if Open had opened
    // them; either may be null.
    void Adopt(std::unique_ptr<RegionTextFile> regions, std::FILE* background,
               std::string backgroundName);

    // Reads the next block of the region side file; answers the problem, if any.
    std::optional<std::string> ReadBlock(int32_t width, int32_t height, RegionTable& table,
                                         PaddedPlane& labels);
    bool BackgroundOpen() const { return background_ != nullptr; }
    // Whether the region side file can give no further block (or none is open).
    bool RegionFileExhausted() const { return regions_ == nullptr || regions_->Exhausted(); }
    // Reads the next width x height picture of the background file into the planes'
    // displayed areas; answers the problem, if any.
    std::optional<std::string> ReadBackground(int32_t width, int32_t height,
                                              PaddedPicture& background);

private:
    struct CloseFile {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    std::unique_ptr<RegionTextFile> regions_;
    std::unique_ptr<std::FILE, CloseFile> background_;
    std::string backgroundPath_;
    // Set once a short read was met: the file ends, and later pictures find nothing.
    bool backgroundEnded_ = false;
};
