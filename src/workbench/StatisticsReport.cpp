/*
 * Keeps one stdio file open for the report and flushes it after each write, so that a failure
 * shows in the result of that very call.
 */
#include "workbench/StatisticsReport.h"

#include "workbench/CloseStdioFile.h"

// The result is dropped here; a caller who needs to know calls Close first.
StatisticsReport::~StatisticsReport() {
    Close();
}

std::string StatisticsReport::FileBeside(const std::string& destinationPath,
                                         const std::string& name) {
    const size_t slash = destinationPath.rfind('/');
    if (slash == std::string::npos) {
        return name;
    }
    return destinationPath.substr(0, slash + 1) + name;
}

std::string StatisticsReport::PathBeside(const std::string& destinationPath) {
    return FileBeside(destinationPath, "Stat.txt");
}

bool StatisticsReport::Create(const std::string& path) {
    // Ends an earlier report before its handle is overwritten.
    Close();
    file_ = std::fopen(path.c_str(), "wb");
    // Set even when opening failed, so path() can name the file in a message.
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
