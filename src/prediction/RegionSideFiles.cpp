/*
 * Reads the two side files that accompany a sequence: a text file of region blocks and a raw file
 * of background pictures. RegionSideFiles owns both handles and passes block reads to
 * ReadRegionBlock, which pulls lines from RegionTextFile and parses them with FormatScanner and
 * ReadLabelRow. Both files are read strictly forward, so calls have to follow the order of the
 * pictures in the files. Problems with the data come back as message strings, and an empty
 * optional means success.
 */
#include "prediction/RegionSideFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a line the way the file's formats are meant for sscanf: white space in a format
// skips any white space, other format characters must match, a number skips white space
// and takes an optional sign. A number beyond 32 bits does not parse.
class FormatScanner {
public:
    explicit FormatScanner(std::string_view text, size_t from = 0) : text_(text), at_(from) {}

    // White space in the format also matches none at all, so "idx: " accepts "idx:5" and "idx:
    // 5" but not "idx :5". A mismatch leaves the position where it occurred, with no rewinding.
    bool Literal(std::string_view format) {
        for (const char f : format) {
            if (IsSpace(f)) {
                SkipSpace();
            } else if (at_ < text_.size() && text_[at_] == f) {
                ++at_;
            } else {
                return false;
            }
        }
        return true;
    }

    // The digits must follow the sign directly, so "- 5" gives none.
    std::optional<int32_t> Number() {
        SkipSpace();
        bool negative = false;
        if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) {
            negative = text_[at_] == '-';
            ++at_;
        }
        int64_t value = 0;
        size_t digits = 0;
        // 2147483648, the magnitude of the smallest 32-bit value.
        constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            // Saturates one above kLimit, which is out of range with either sign, so a digit
            // string of any length is consumed without overflowing value. For example, -2147483648
            // still parses while -2147483649 does not.
            value = std::min(value * 10 + (text_[at_] - '0'), kLimit + 1);
            ++at_;
            ++digits;
        }
        if (digits == 0) {
            return std::nullopt;
        }
        value = negative ? -value : value;
        if (value < std::numeric_limits<int32_t>::min() ||
            value > std::numeric_limits<int32_t>::max()) {
            return std::nullopt;
        }
        return static_cast<int32_t>(value);
    }

    // Numbers separated by the separator literal; none unless all of them parse.
    template <size_t N>
    std::optional<std::array<int32_t, N>> Numbers(std::string_view separator) {
        // Text after the last number is not looked at, so the comma that closes a region line may
        // be absent.
        std::array<int32_t, N> numbers{};
        for (size_t i = 0; i < N; ++i) {
            if (i > 0 && !Literal(separator)) {
                return std::nullopt;
            }
            const std::optional<int32_t> number = Number();
            if (!number) {
                return std::nullopt;
            }
            numbers[i] = *number;
        }
        return numbers;
    }

private:
    void SkipSpace() {
        while (at_ < text_.size() && IsSpace(text_[at_])) {
            ++at_;
        }
    }

    // A view only: the scanned line must outlive the scanner.
    std::string_view text_;
    size_t at_;
};

// Names the line read last, so it has to be called before the next NextLine.
std::string Where(const RegionTextFile& file) {
    return file.name() + " line " + std::to_string(file.LineNumber());
}

// Lays the runs of one label row into row, which holds width samples. Answers the
// problem, if any.
std::optional<std::string> ReadLabelRow(std::string_view line, uint8_t* row, int32_t width) {
    // Only the first item is tied to the start of the line; later ones are searched for, so text
    // between items is passed over.
    if (!line.starts_with("idx")) {
        return std::string("the label row does not start with an \"idx\" item");
    }
    // 64 bits wide, so that adding a run close to the 32-bit maximum cannot overflow.
    int64_t covered = 0;
    size_t item = 0;
    while (true) {
        FormatScanner scan(line, item);
        std::optional<int32_t> label;
        std::optional<int32_t> run;
        if (scan.Literal("idx: ")) {
            label = scan.Number();
        }
        // The run is read only after a label was found, so the single check of run below also
        // guarantees that label holds a value.
        if (label && scan.Literal(", num: ")) {
            run = scan.Number();
        }
        const std::string column = " at column " + std::to_string(item + 1);
        if (!run) {
            return "the item" + column + " does not give both idx and num";
        }
        // memset stores just the low byte, so a label outside this range would silently turn into
        // another one.
        if (*label < 0 || *label > 255) {
            return "label " + std::to_string(*label) + column + " lies outside 0 to 255";
        }
        if (*run < 0) {
            return "run length " + std::to_string(*run) + column + " is negative";
        }
        // Clips the run to the row: with width 10 and 6 samples covered, a run of 7 ends at 10 and
        // sets 4 samples.
        const int64_t end = std::min<int64_t>(covered + *run, width);
        std::memset(row + covered, *label, static_cast<size_t>(end - covered));
        covered = end;
        // Once the row is full, the rest of the line is ignored, even if it is malformed.
        if (covered >= width) {
            return std::nullopt;
        }
        item = line.find("idx", std::min(item + 3, line.size()));
        if (item == std::string_view::npos) {
            // Clears what the row held before, which would otherwise show up as labels of this
            // picture.
            std::memset(row + covered, 0, static_cast<size_t>(width - covered));
            return std::nullopt;
        }
    }
}

}  // namespace

// Entry 0 is unused, so loops run from 1 up to this value: a count of 5 covers regions 1 to 4, a
// count of 250 stops at 100, and a count of 0 or less gives 1, an empty loop.
int32_t RegionTable::RegionEnd() const {
    return std::clamp(regionCount, 1, kRegionTableEntries);
}

RegionTextFile::RegionTextFile(std::FILE* file, std::string name)
    : file_(file), name_(std::move(name)) {}

RegionTextFile::~RegionTextFile() {
    // getline allocates this buffer with malloc, hence free; it is still null if no line was read.
    std::free(buffer_);
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

std::optional<std::string_view> RegionTextFile::NextLine() {
    // May move the buffer as it grows it, which is why an earlier view becomes invalid.
    const ssize_t length = getline(&buffer_, &capacity_, file_);
    if (length < 0) {
        return std::nullopt;
    }
    ++lineNumber_;
    std::string_view line(buffer_, static_cast<size_t>(length));
    // Without a NUL, find gives npos and min keeps the whole line.
    line = line.substr(0, std::min(line.find('\0'), line.size()));
    if (line.ends_with('\n')) {
        line.remove_suffix(1);
    }
    return line;
}

std::optional<std::string> ReadRegionBlock(RegionTextFile& file, int32_t width, int32_t height,
                                           RegionTable& table, PaddedPlane& labels) {
    if (file.lost) {
        return file.name() + ": no block can be found after the count line that did not parse";
    }
    const std::optional<std::string_view> countLine = file.NextLine();
    if (!countLine) {
        return file.name() + " ends after line " + std::to_string(file.LineNumber()) +
               ": no block is left for this picture";
    }
    const std::optional<int32_t> count = FormatScanner(*countLine).Number();
    if (!count) {
        // Without the count the length of the block is unknown, so the start of the next one is
        // too.
        file.lost = true;
        return Where(file) + ": the region count does not parse";
    }
    // Holds the first problem met. The loops below then keep reading lines without parsing them,
    // which leaves the file at the next block's count line.
    std::optional<std::string> problem;
    if (*count < 1) {
        problem = Where(file) + ": the region count " + std::to_string(*count) + " is below 1";
    }
    table.regionCount = *count;
    // The count includes the unused entry 0, so a count of 4 is followed by three region lines. A
    // count below 1 means no region lines, but the label rows are still consumed. Widening comes
    // before the subtraction so that the smallest count cannot overflow.
    const int64_t regionLines = std::max<int64_t>(int64_t{*count} - 1, 0);
    for (int64_t region = 1; region <= regionLines; ++region) {
        const std::optional<std::string_view> line = file.NextLine();
        if (!line) {
            return problem ? problem : file.name() + " ends in the region lines of the block";
        }
        // Lines beyond the table are read but not parsed, so a malformed one there is no problem.
        if (problem || region >= kRegionTableEntries) {
            continue;
        }
        const auto numbers = FormatScanner(*line).Numbers<4>(", ");
        if (!numbers) {
            problem = Where(file) + ": a region line wants four numbers \"x, y, class, area,\"";
            continue;
        }
        RegionRecord& record = table.regions[static_cast<size_t>(region)];
        // Also clears rank, relativeMotion and scaledMotion left from an earlier block. Entries
        // past the new count keep their old contents, so readers must stop at RegionEnd.
        record = RegionRecord{};
        record.motion = {(*numbers)[0], (*numbers)[1]};
        record.regionClass = (*numbers)[2];
        record.area = (*numbers)[3];
    }
    for (int32_t r = 0; r < height; ++r) {
        const std::optional<std::string_view> line = file.NextLine();
        if (!line) {
            return problem ? problem : file.name() + " ends in the label rows of the block";
        }
        if (problem) {
            continue;
        }
        // On failure the rows above, and possibly part of this one, already hold new labels, so
        // labels is a mixture whenever a problem is returned.
        if (std::optional<std::string> rowProblem = ReadLabelRow(*line, labels.Row(r), width)) {
            problem = Where(file) + ": " + *rowProblem;
        }
    }
    return problem;
}

std::string RegionSideFiles::RegionPath(const std::string& sequenceFolder) {
    return sequenceFolder + "/c2f_seg/RegMVInfo.txt";
}

std::string RegionSideFiles::BackgroundPath(const std::string& sequenceFolder) {
    return sequenceFolder + "/colorSeg/img_background.yuv";
}

// The files open independently: if one is missing, the other stays open and usable.
std::vector<std::string> RegionSideFiles::Open(const std::string& sequenceFolder) {
    Close();
    std::vector<std::string> problems;
    const auto open = [&problems](const std::string& path) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) {
            problems.push_back("cannot open the side file " + path + ": " + std::strerror(errno));
        }
        return file;
    };
    const std::string regionPath = RegionPath(sequenceFolder);
    if (std::FILE* file = open(regionPath)) {
        regions_ = std::make_unique<RegionTextFile>(file, regionPath);
    }
    backgroundPath_ = BackgroundPath(sequenceFolder);
    background_.reset(open(backgroundPath_));
    return problems;
}

void RegionSideFiles::Close() {
    regions_.reset();
    background_.reset();
    // Otherwise the next file opened would be reported as ended before its first read.
    backgroundEnded_ = false;
}

// Takes ownership of background too, which is closed with fclose on Close, on replacement or on
// destruction.
void RegionSideFiles::Adopt(std::unique_ptr<RegionTextFile> regions, std::FILE* background,
                            std::string backgroundName) {
    Close();
    regions_ = std::move(regions);
    background_.reset(background);
    backgroundPath_ = std::move(backgroundName);
}

std::optional<std::string> RegionSideFiles::ReadBlock(int32_t width, int32_t height,
                                                      RegionTable& table, PaddedPlane& labels) {
    if (regions_ == nullptr) {
        return std::string("no region side file is open");
    }
    return ReadRegionBlock(*regions_, width, height, table, labels);
}

std::optional<std::string> RegionSideFiles::ReadBackground(int32_t width, int32_t height,
                                                           PaddedPicture& background) {
    if (background_ == nullptr) {
        return std::string("no background side file is open");
    }
    if (backgroundEnded_) {
        return backgroundPath_ + " holds no further background picture";
    }
    for (int32_t plane = 0; plane < 3; ++plane) {
        // One full-size plane is followed by two of half the width and height, a byte per sample:
        // 352 x 288 takes 101376 + 2 x 25344 = 152064 bytes.
        const int32_t w = plane == 0 ? width : width / 2;
        const int32_t h = plane == 0 ? height : height / 2;
        PaddedPlane& target = background.plane(plane);
        for (int32_t y = 0; y < h; ++y) {
            const size_t got =
                std::fread(target.Row(y), 1, static_cast<size_t>(w), background_.get());
            if (got != static_cast<size_t>(w)) {
                // A short read leaves the file in the middle of a picture, so every later call is
                // refused until files are opened or adopted anew. Rows read so far stay
                // overwritten.
                backgroundEnded_ = true;
                // Getting no byte for the very first row means the file ended between pictures;
                // any other shortfall means a truncated picture.
                const bool nothing = got == 0 && plane == 0 && y == 0;
                return backgroundPath_ + (nothing ? " holds no further background picture"
                                                  : " ends within a background picture");
            }
        }
    }
    return std::nullopt;
}
