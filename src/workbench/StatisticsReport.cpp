/*
 * Sends report text through one stdio handle: Create opens it, Write flushes after each text so a
 * refused write shows in its result, and Close, which the destructor also runs, ends it.
 */
#include "workbench/StatisticsReport.h"

#include "workbench/CloseStdioFile.h"

StatisticsReport::~StatisticsReport() {
    Close();
}

std::string StatisticsReport::PathBeside(const std::string& destinationPath) {
    const size_t slash = destinationPath.rfind('/');
    if (slash == std::string::npos) {
        return destinationPath + "Stat.txt";
    }
    return destinationPath.substr(0, slash + 1) + "Stat.txt";
}

bool StatisticsReport::Create(const std::string& path) {
    // Without this, a second Create would lose the handle still open.
    Close();
    file_ = std::fopen(path.c_str(), "wb");
    path_ = path;
    return file_ != nullptr;
}

bool StatisticsReport::Write(std::string_view text) {
    if (file_ == nullptr) {
        return false;
    }
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        return false;
    }
    return std::fflush(file_) == 0;
}

bool StatisticsReport::Close() {
    return CloseStdioFile(file_);
}
